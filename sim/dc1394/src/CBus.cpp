#include "CBus.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

namespace dc1394sim
{
namespace
{
void TerminerBus()
{
  CBus::Acceder().Terminer();
}
} // namespace

CBus& CBus::Acceder()
{
  // Built in place and never destroyed: threads of the program may still call while it exits.
  alignas(CBus) static unsigned char stockage[sizeof(CBus)];
  static CBus* const bus = [] {
    CBus* b = ::new (stockage) CBus();
    std::atexit(TerminerBus);
    return b;
  }();
  return *bus;
}

CBus::CBus() : mReglages(LireEnvironnement())
{
  if (mReglages.horlogeVirtuelle) {
    // A lab's virtual time is the legs', from their zero.
    mHorloge = std::make_unique<CHorlogeVirtuelle>(mReglages.lab.lab.empty() ? 1000.0 : 0.0);
  } else {
    mHorloge = std::make_unique<CHorlogeReelle>();
  }
  if (!mReglages.lab.lab.empty() && mReglages.cameras > 0) {
    try {
      mScene = std::make_unique<CSceneLab>(mReglages.lab, mReglages.horlogeVirtuelle, mJournal);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "dc1394sim: %s; no IEEE-1394 bus\n", e.what());
      mJournal.Noter(std::string("lab ") + mReglages.lab.lab + " cannot be used: " + e.what());
      mLabEnPanne = true;
    }
  }
  for (int i = 0; i < mReglages.cameras; ++i) {
    mCameras.push_back(std::make_unique<CCameraVirtuelle>(mReglages.camera, static_cast<unsigned>(i), *mHorloge,
                                                          mJournal, i == 0 ? mScene.get() : nullptr));
  }
}

dc1394_t* CBus::CreerContexte()
{
  {
    std::lock_guard<std::mutex> verrou(mMutex);
    mUtilise = true;
  }
  if (mReglages.echecNew || mLabEnPanne) {
    mJournal.Noter(mLabEnPanne ? "dc1394_new failed (the lab cannot be used)"
                               : "dc1394_new failed (no IEEE-1394 support in the kernel)");
    return nullptr;
  }
  std::lock_guard<std::mutex> verrou(mMutex);
  mContextes.push_back(std::make_unique<dc1394_t>());
  return mContextes.back().get();
}

dc1394_t* CBus::VerifierContexte(dc1394_t* contexte, const char* fonction)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  for (const auto& c : mContextes) {
    if (c.get() == contexte) {
      if (c->libre) {
        mJournal.SignalerAbus(std::string(fonction) + " on a context already freed");
        return nullptr;
      }
      return contexte;
    }
  }
  mJournal.SignalerAbus(std::string(fonction) + (contexte ? " on an unknown context" : " on a null context"));
  return nullptr;
}

void CBus::LibererContexte(dc1394_t* contexte)
{
  if (VerifierContexte(contexte, "dc1394_free")) {
    std::lock_guard<std::mutex> verrou(mMutex);
    int ouvertes = 0;
    for (const auto& p : mPoignees) {
      ouvertes += p->contexte == contexte && !p->libre ? 1 : 0;
    }
    if (ouvertes > 0) {
      mJournal.SignalerAbus("dc1394_free with " + std::to_string(ouvertes) + " camera(s) of the context not freed");
    }
    contexte->libre = true;
  }
}

dc1394camera_list_t* CBus::CreerListe()
{
  auto l = std::make_unique<CListe>();
  for (const auto& c : mCameras) {
    dc1394camera_id_t id{};
    id.guid = c->LireGuid();
    id.unit = 0;
    l->ids.push_back(id);
  }
  l->liste = std::make_unique<dc1394camera_list_t>();
  l->liste->num = static_cast<uint32_t>(l->ids.size());
  l->liste->ids = l->ids.empty() ? nullptr : l->ids.data();
  std::lock_guard<std::mutex> verrou(mMutex);
  mListes.push_back(std::move(l));
  return mListes.back()->liste.get();
}

void CBus::LibererListe(dc1394camera_list_t* liste)
{
  if (liste == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> verrou(mMutex);
  for (const auto& l : mListes) {
    if (l->liste.get() == liste) {
      if (l->libre) {
        mJournal.SignalerAbus("dc1394_camera_free_list of a list already freed");
      }
      l->libre = true;
      return;
    }
  }
  mJournal.SignalerAbus("dc1394_camera_free_list of a list not given by dc1394_camera_enumerate");
}

dc1394camera_t* CBus::CreerPoignee(dc1394_t* contexte, uint64_t guid)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  for (const auto& c : mCameras) {
    if (c->LireGuid() == guid) {
      mPoignees.push_back(std::make_unique<CPoignee>(CPoignee{c->Description(), c.get(), contexte}));
      return &mPoignees.back()->description;
    }
  }
  return nullptr;
}

void CBus::LibererPoignee(dc1394camera_t* camera)
{
  if (CCameraVirtuelle* c = TrouverCamera(camera, "dc1394_camera_free")) {
    c->Liberer(camera);
    EcrireRapport();
    std::lock_guard<std::mutex> verrou(mMutex);
    for (const auto& p : mPoignees) {
      if (&p->description == camera) {
        p->libre = true;
      }
    }
  }
}

CCameraVirtuelle* CBus::TrouverCamera(dc1394camera_t* camera, const char* fonction)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  for (const auto& p : mPoignees) {
    if (&p->description == camera) {
      if (p->libre) {
        mJournal.SignalerAbus(std::string(fonction) + " on a camera already freed");
        return nullptr;
      }
      return p->camera;
    }
  }
  mJournal.SignalerAbus(std::string(fonction) + (camera ? " on an unknown camera" : " on a null camera"));
  return nullptr;
}

void CBus::Terminer()
{
  {
    std::lock_guard<std::mutex> verrou(mMutex);
    if (!mUtilise) {
      return;
    }
  }
  for (const auto& c : mCameras) {
    c->Terminer();
  }
  {
    std::lock_guard<std::mutex> verrou(mMutex);
    for (const auto& c : mContextes) {
      if (!c->libre) {
        mJournal.Noter("a context was not freed");
      }
    }
  }
  EcrireRapport();
}

void CBus::EcrireRapport()
{
  if (mReglages.rapport.empty()) {
    return;
  }
  std::lock_guard<std::mutex> verrou(mMutexRapport);
  int captures = 0;
  for (const auto& c : mCameras) {
    captures += c->EstEnCapture() ? 1 : 0;
  }
  const std::string provisoire = mReglages.rapport + ".part";
  std::ofstream(provisoire) << "captures set up: " << captures << "\n" << mJournal.RedigerRapport();
  std::rename(provisoire.c_str(), mReglages.rapport.c_str());
}

} // namespace dc1394sim
