#include "CVision.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <visp3/core/vpDisplay.h>
#include <visp3/core/vpImagePoint.h>

#include "Console.h"
#include "RechercheDots.h"
#include "TraceErreur.h"

pthread_mutex_t gMutexSuivi = PTHREAD_MUTEX_INITIALIZER;
pthread_t gBoucleSuivi;

namespace
{
const char* const kModule = "CVision";

const int kPositionFenetre = 100;
const char* const kTitreFenetre = "Display...";
const unsigned int kTailleCroix = 10;
const double kPrecisionNiveauGris = 0.85;
const double kPrecisionTaille = 0.65;
const double kPrecisionForme = 0.8;
const std::chrono::milliseconds kAttenteClic{20};

// The object whose tracking thread gBoucleSuivi is, from the thread's creation to its join.
// Used by the main thread only.
const CVision* gVisionSuivie = nullptr;

// gMutexSuivi held for the lifetime of the object, released also when an exception leaves.
class CVerrouSuivi
{
public:
  CVerrouSuivi() { pthread_mutex_lock(&gMutexSuivi); }
  ~CVerrouSuivi() { pthread_mutex_unlock(&gMutexSuivi); }
  CVerrouSuivi(const CVerrouSuivi&) = delete;
  CVerrouSuivi& operator=(const CVerrouSuivi&) = delete;
};

// ViSP's dot tracker follows a dot's outline to the next row and column: in a frame of one row
// or one column it leaves the image or never ends. Two of each are the fewest it handles.
const unsigned int kTailleMinImage = 2;

std::string Taille(unsigned int largeur, unsigned int hauteur)
{
  return std::to_string(largeur) + "x" + std::to_string(hauteur);
}

// A header whose width x height does not fit ViSP's pixel count gives a smaller buffer.
bool EstEntiere(const vpImage<unsigned char>& I)
{
  return static_cast<unsigned long long>(I.getWidth()) * I.getHeight() == I.getSize();
}

// True for a frame the tracker can work on; otherwise a line on standard error says why.
bool EstSuivable(const vpImage<unsigned char>& I)
{
  if (I.getWidth() < kTailleMinImage || I.getHeight() < kTailleMinImage || !EstEntiere(I)) {
    EcrireEtVider(stderr, "Frame of " + Taille(I.getWidth(), I.getHeight()) + " pixels: cannot be tracked (" +
                            Taille(kTailleMinImage, kTailleMinImage) + " at least)\n");
    return false;
  }
  return true;
}

// copie becomes a copy of the pixels of origine, reusing its buffer.
void CopierPixels(const vpImage<unsigned char>& origine, vpImage<unsigned char>& copie)
{
  copie.resize(origine.getHeight(), origine.getWidth());
  std::copy(origine.bitmap, origine.bitmap + origine.getSize(), copie.bitmap);
}

// True for a frame of the size of the previous one (the window's); otherwise a line on standard
// error says why.
bool ALaTaille(const vpImage<unsigned char>& I, const vpImage<unsigned char>& precedente)
{
  if (I.getWidth() == precedente.getWidth() && I.getHeight() == precedente.getHeight() && EstEntiere(I)) {
    return true;
  }
  EcrireEtVider(stderr, "Frame of " + Taille(I.getWidth(), I.getHeight()) + " pixels, not the " +
                          Taille(precedente.getWidth(), precedente.getHeight()) + " of the first frame\n");
  return false;
}

// The dot's centre as a pixel, each coordinate truncated toward zero.
vpImagePoint PixelDuCentre(const vpDot2& dot)
{
  const int u = static_cast<int>(dot.getCog().get_u());
  const int v = static_cast<int>(dot.getCog().get_v());
  return vpImagePoint(v, u);
}
} // namespace

CVision::CVision(std::unique_ptr<CCamera> camera)
  : mGrabber(std::move(camera)), mImage(), mImagePrecedente(), mDisplay(), mCameraInitialisee(false), mDotReference(),
    mDots(), mArretSuivi(true)
{
}

CVision::~CVision()
{
  if (gVisionSuivie == this) {
    ArreterSuivi();
  }
}

int CVision::InitCamera()
{
  if (mCameraInitialisee) {
    return 0;
  }
  try {
    if (!mGrabber) {
      throw std::invalid_argument("no camera");
    }
    mGrabber->Ouvrir(mImage);
  } catch (...) {
    EcrireEtVider(stdout, "Impossible de detecter la camera\n");
    return -1;
  }
  try {
    mGrabber->FixerCadenceStandard();
  } catch (...) {
    TraceErreur(kModule, "InitCamera", 33, "Mauvaise frequence");
    return -2;
  }
  bool acquise = false;
  try {
    mGrabber->Acquerir(mImage);
    acquise = EstSuivable(mImage);
  } catch (...) {
  }
  if (!acquise) {
    TraceErreur(kModule, "InitCamera", 41, " Error caught during acquiring");
    return -3;
  }
  try {
    mDisplay.init(mImage, kPositionFenetre, kPositionFenetre, kTitreFenetre);
    vpDisplay::display(mImage);
    vpDisplay::flush(mImage);
  } catch (...) {
    TraceErreur(kModule, "InitCamera", 58, "Error while displaying the image");
    return -4;
  }
  mCameraInitialisee = true;
  return 0;
}

int CVision::LancerSuivi()
{
  if (!mCameraInitialisee) {
    TraceErreur(kModule, "LancerSuivi", 167, " Camera non initialisee.");
    TraceErreur(kModule, "LancerSuivi", 168, " Appel de CVision::InitCamera() necessaire");
    return -1;
  }
  // The tracking thread uses the image, the window and the reference dot without a lock:
  // while it may run (or has ended by an error and is not joined yet), they are not touched.
  if (!mArretSuivi) {
    TraceErreur(kModule, "LancerSuivi", 172, " Suivi deja lance.");
    TraceErreur(kModule, "LancerSuivi", 173, " Appel de CVision::ArreterSuivi() necessaire");
    return 0;
  }
  if (gVisionSuivie != nullptr) {
    TraceErreur(kModule, "LancerSuivi", 176, " Un autre suivi est en cours.");
    return -1;
  }

  try {
    mDotReference.setGraphics(true);
    mDotReference.setGrayLevelPrecision(kPrecisionNiveauGris);
    // Clicks left in the window's queue (made while tracking ran, or before this prompt) are not
    // the operator's answer to it; the dot tracker would take the oldest one.
    while (vpDisplay::getClick(mImage, false)) {
    }
    EcrireEtVider(stdout, "Please click on a dot to initialize detection\n");
    mDotReference.initTracking(mImage, AttendreClic(), 0);
    vpDisplay::displayCross(mImage, PixelDuCentre(mDotReference), kTailleCroix, vpColor::green);
    vpDisplay::flush(mImage);
    mDotReference.setSizePrecision(kPrecisionTaille);
    mDotReference.setEllipsoidShapePrecision(kPrecisionForme);
    std::printf("Dot characteristics: \n");
    std::printf("  width : %lf\n", mDotReference.getWidth());
    std::printf("  height: %lf\n", mDotReference.getHeight());
    std::printf("  surface: %lf\n", mDotReference.getArea());
    std::printf("  gray level min: %d\n", static_cast<int>(mDotReference.getGrayLevelMin()));
    std::printf("  gray level max: %d\n", static_cast<int>(mDotReference.getGrayLevelMax()));
    std::printf("  grayLevelPrecision: %lf\n", mDotReference.getGrayLevelPrecision());
    std::printf("  sizePrecision: %lf\n", mDotReference.getSizePrecision());
    std::printf("  ellipsoidShapePrecision: %lf\n", mDotReference.getEllipsoidShapePrecision());
  } catch (...) {
    EcrireEtVider(stderr, "Cannot initialize the tracking...\n");
    return -1;
  }

  mArretSuivi = false;
  EcrireEtVider(stderr, "ok ? ... ");
  if (pthread_create(&gBoucleSuivi, nullptr, LancerBoucleSuivi, this) != 0) {
    mArretSuivi = true;
    EcrireEtVider(stderr, "\n");
    TraceErreur(kModule, "LancerSuivi", 226, " Creation du thread de suivi impossible");
    return -1;
  }
  gVisionSuivie = this;
  EcrireEtVider(stderr, "ok\n");
  return 0;
}

// Waits as ViSP's click wait does, but ends the process when the window is lost meanwhile:
// no click can come any more.
vpImagePoint CVision::AttendreClic()
{
  vpImagePoint clic;
  while (!vpDisplay::getClick(mImage, clic, false)) {
    vpDisplay::flush(mImage); // a request on the window: a window destroyed makes it fail
    if (mDisplay.EstPerdue()) {
      EcrireEtVider(stderr, "The window \"" + std::string(kTitreFenetre) +
                              "\" was closed, or its X server lost, before a dot was clicked\n");
      std::exit(kStatutFenetrePerdue);
    }
    std::this_thread::sleep_for(kAttenteClic);
  }
  return clic;
}

int CVision::BoucleSuivi()
{
  while (!mArretSuivi) {
    bool acquise = false;
    try {
      CopierPixels(mImage, mImagePrecedente);
      mGrabber->Acquerir(mImage);
      acquise = ALaTaille(mImage, mImagePrecedente);
    } catch (...) {
    }
    if (!acquise) {
      // The previous frame back: the window, the search and a new click then stay inside it.
      CopierPixels(mImagePrecedente, mImage);
      TraceErreur(kModule, "BoucleSuivi", 98, " Error caught during acquiring");
      return -3;
    }
    try {
      vpDisplay::display(mImage);
    } catch (...) {
      TraceErreur(kModule, "BoucleSuivi", 108, "Error while displaying the image");
      return -4;
    }
    if (!TraiterImage()) {
      return -5;
    }
    // Only this thread replaces mDots: it may read them outside the lock.
    if (mObservateur) {
      mObservateur(*mDots, mGrabber->InstantTrame());
    }
  }
  return 0;
}

// One frame's work under the lock: publish the dots found, print them, mark them, show them.
bool CVision::TraiterImage()
{
  CVerrouSuivi verrou;
  try {
    mDots.reset();
    mDots = RechercherDotsSimilaires(mDotReference, true, mImage);
    if (mDots->empty()) {
      EcrireEtVider(stdout, "Dot auto detection did not work.\n");
      std::exit(-1);
    }
    if (!mObservateur) {
      EcrireEtVider(stdout, "\n");
      EcrireEtVider(stdout, std::to_string(mDots->size()) + " dots are detected\n");
    }
    int i = 0;
    for (const vpDot2& dot : *mDots) {
      if (!mObservateur) {
        std::ostringstream ligne;
        ligne << "Dot " << i << " : " << dot.getCog().get_u() << " " << dot.getCog().get_v() << "\n";
        EcrireEtVider(stdout, ligne.str());
      }
      vpDisplay::displayCross(mImage, PixelDuCentre(dot), kTailleCroix, vpColor::red);
      ++i;
    }
    vpDisplay::flush(mImage);
  } catch (...) {
    TraceErreur(kModule, "BoucleSuivi", 131, " Error caught during the dot search");
    return false;
  }
  return true;
}

std::unique_ptr<std::list<vpDot2>> CVision::Points()
{
  auto copie = std::make_unique<std::list<vpDot2>>();
  CVerrouSuivi verrou;
  if (mDots) {
    *copie = *mDots;
  }
  return copie;
}

int CVision::ArreterSuivi()
{
  mArretSuivi = true;
  if (gVisionSuivie != this) {
    return 0;
  }
  const int statut = pthread_join(gBoucleSuivi, nullptr);
  gVisionSuivie = nullptr;
  return statut;
}

void* LancerBoucleSuivi(void* argument)
{
  CVision* vision = static_cast<CVision*>(argument);
  if (vision->BoucleSuivi() != 0) {
    TraceErreur(kModule, "LancerBoucleSuivi", 83, " Erreur durant la boucle de suivi");
    vision->mSuiviTermine = true;
  }
  pthread_exit(nullptr);
}

void CVision::FixerObservateur(CObservateurTrame observateur)
{
  mObservateur = std::move(observateur);
}
