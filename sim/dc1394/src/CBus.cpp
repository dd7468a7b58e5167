/*
 * Hands out the contexts, camera lists and camera handles of a simulated IEEE-1394 bus and traces
 * each later call back to one of them. Entries are marked freed but stay in their vectors, so a
 * stale or unknown pointer is found by comparing addresses and reported, not followed. Two handles
 * may share one camera. mMutex guards these tables and mMutexRapport the report, which is written
 * when a handle is freed and again at exit.
 */
#include "CBus.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dc1394sim
{
namespace
{
// The process's umask, read without changing it (umask() would, for every thread at once).
mode_t LireMasque()
{
  FILE* etat = std::fopen("/proc/self/status", "re");
  unsigned masque = 022;
  if (etat != nullptr) {
    char ligne[256];
    while (std::fgets(ligne, sizeof ligne, etat) != nullptr) {
      // %o reads octal and the blank in the format also matches a tab, so "Umask: 0027" yields
      // 027. Without such a line masque keeps 022.
      if (std::sscanf(ligne, "Umask: %o", &masque) == 1) {
        break;
      }
    }
    std::fclose(etat);
  }
  return static_cast<mode_t>(masque);
}

// The report appears whole: written under an unpredictable name beside it, then renamed over it.
// Only a regular file is replaced, never a device or what a link names. "" or what went wrong.
std::string RemplacerFichier(const std::string& chemin, const std::string& texte)
{
  struct stat etat;
  // lstat looks at the link itself, where stat would follow it. A path that does not exist fails
  // here and goes on to be created.
  if (lstat(chemin.c_str(), &etat) == 0 && !S_ISREG(etat.st_mode)) {
    return S_ISLNK(etat.st_mode) ? "a symbolic link" : "not a regular file";
  }
  const std::string::size_type barre = chemin.find_last_of('/');
  // The temporary file shares the target's directory because rename cannot cross file systems:
  // "/tmp/r.txt" gives "/tmp/.dc1394sim-report-XXXXXX".
  std::string modele =
    (barre == std::string::npos ? std::string() : chemin.substr(0, barre + 1)) + ".dc1394sim-report-XXXXXX";
  // mkostemp writes the chosen name over the X's in modele, so the unlink and rename below act on
  // the real file.
  const int fd = mkostemp(modele.data(), O_CLOEXEC);
  if (fd < 0) {
    return std::strerror(errno);
  }
  // mkostemp creates the file as 0600 and fchmod ignores the umask, so it is applied by hand: 0666
  // with 022 gives 0644.
  fchmod(fd, 0666 & ~LireMasque());
  const bool ecrit = write(fd, texte.data(), texte.size()) == static_cast<ssize_t>(texte.size());
  const int erreur = errno;
  if (close(fd) != 0 || !ecrit) {
    unlink(modele.c_str());
    return std::strerror(ecrit ? errno : erreur);
  }
  if (std::rename(modele.c_str(), chemin.c_str()) != 0) {
    // The text is taken before unlink, which may change errno.
    const std::string raison = std::strerror(errno);
    unlink(modele.c_str());
    return raison;
  }
  return "";
}

void TerminerBus()
{
  CBus::Acceder().Terminer();
}
} // namespace

CBus& CBus::Acceder()
{
  // Built in place and never destroyed: threads of the program may still call while it exits.
  alignas(CBus) static unsigned char stockage[sizeof(CBus)];
  // A static's initialiser runs once even when several threads arrive together, so there is one
  // bus and one exit handler.
  static CBus* const bus = [] {
    CBus* b = ::new (stockage) CBus();
    std::atexit(TerminerBus);
    return b;
  }();
  return *bus;
}

// The order matters: cameras keep references to the clock and the journal, and the first also a
// pointer to the scene, so all three must exist before the loop. A lab that fails leaves mScene
// null, and CreerContexte then refuses every context.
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
    // Set before the failure test, so that a process whose dc1394_new fails still gets its report.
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
  // VerifierContexte takes and releases mMutex itself; locking before this call would deadlock, as
  // the mutex is not recursive.
  if (VerifierContexte(contexte, "dc1394_free")) {
    std::lock_guard<std::mutex> verrou(mMutex);
    int ouvertes = 0;
    for (const auto& p : mPoignees) {
      ouvertes += p->contexte == contexte && !p->libre ? 1 : 0;
    }
    if (ouvertes > 0) {
      mJournal.SignalerAbus("dc1394_free with " + std::to_string(ouvertes) + " camera(s) of the context not freed");
    }
    // Freed even with cameras open: their handles keep working, since TrouverCamera does not look
    // at the context.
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
  // Taken after the last push_back, which could have moved the array. Moving the CListe pointer
  // into mListes leaves it in place. An empty bus gives num 0 and null ids.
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
      // Each handle is a separate allocation, so the address returned stays valid when the vector
      // grows.
      mPoignees.push_back(std::make_unique<CPoignee>(CPoignee{c->Description(), c.get(), contexte}));
      return &mPoignees.back()->description;
    }
  }
  return nullptr;
}

void CBus::LibererPoignee(dc1394camera_t* camera)
{
  if (CCameraVirtuelle* c = TrouverCamera(camera, "dc1394_camera_free")) {
    // The camera drops the handle's capture first, so the report that follows counts it as
    // stopped. mMutex is not held across either call.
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
      // Still usable once the lock is gone: cameras are created with the bus and not removed.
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
  std::lock_guard<std::mutex> verrou(mMutexRapport);
  if (mReglages.rapport.empty()) {
    return;
  }
  int captures = 0;
  int transmissions = 0;
  for (const auto& c : mCameras) {
    captures += c->EstEnCapture() ? 1 : 0;
    transmissions += c->EstEnTransmission() ? 1 : 0;
  }
  const std::string texte = "captures still set up: " + std::to_string(captures) +
                            "\ntransmissions still on: " + std::to_string(transmissions) + "\n" +
                            mJournal.RedigerRapport();
  const std::string raison = RemplacerFichier(mReglages.rapport, texte);
  if (!raison.empty()) {
    std::fprintf(stderr, "dc1394sim: DC1394SIM_REPORT=%s: %s; no report is written\n", mReglages.rapport.c_str(),
                 raison.c_str());
    // With the path cleared, later calls return at the top and the message is printed once.
    mReglages.rapport.clear();
  }
}

} // namespace dc1394sim
