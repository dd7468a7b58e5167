// How fast the tracking loop runs on the dot-target footage when frames come as fast as they can
// be read, and how long one whole-image search of similar dots takes.
//   bench_boucle_suivi [SECONDS]   (default 5; needs Xvfb and xdotool, starts its own X server)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>
#include <visp3/io/vpImageIo.h>

#include "CCameraRelecture.h"
#include "CVision.h"
#include "RechercheDots.h"
#include "support/CCaptureSorties.h"
#include "support/CCliqueur.h"
#include "support/Constantes.h"
#include "support/ImagesFilm.h"
#include "support/ReferenceCliquee.h"
#include "support/Statistiques.h"
#include "support/CServeurX.h"

namespace
{
using Horloge = std::chrono::steady_clock;

// Counts the grabs of the camera it wraps.
class CCameraComptee final : public CCamera
{
public:
  // Takes sole ownership of the wrapped camera; every call is forwarded to it, so it must not be
  // null.
  explicit CCameraComptee(std::unique_ptr<CCamera> camera) : mCamera(std::move(camera)) {}
  void Ouvrir(vpImage<unsigned char>& I) override { mCamera->Ouvrir(I); }
  void FixerCadenceStandard() override { mCamera->FixerCadenceStandard(); }
  void Acquerir(vpImage<unsigned char>& I) override
  {
    // The count goes up only once the grab has returned, so a grab in progress or one that throws
    // is not counted.
    mCamera->Acquerir(I);
    ++mAcquisitions;
  }
  int Acquisitions() const { return mAcquisitions; }

private:
  std::unique_ptr<CCamera> mCamera;
  // Atomic because the benchmark reads it while the tracking loop is still grabbing.
  std::atomic<int> mAcquisitions{0};
};

void MesurerRecherche()
{
  std::vector<vpImage<unsigned char>> images;
  // All images are loaded before any timing, which keeps file reading and decoding out of the
  // durations.
  for (int k = 1; k <= kImagesFilm; ++k) {
    images.emplace_back();
    vpImageIo::read(images.back(), ConstruireCheminImage(k));
  }
  // The same reference serves every search; front() requires at least one image to have been
  // loaded.
  const vpDot2 reference = CreerReferenceCliquee(images.front(), kClicU, kClicV, false);

  std::vector<double> durees;
  size_t dots = 0;
  for (const auto& image : images) {
    const auto debut = Horloge::now();
    dots += RechercherDotsSimilaires(reference, false, image)->size();
    durees.push_back(std::chrono::duration<double, std::milli>(Horloge::now() - debut).count());
  }
  double somme = 0;
  for (double d : durees) {
    somme += d;
  }
  // Quantiles 0 and 1 of the durations are their minimum and maximum.
  std::fprintf(stderr,
               "whole-image search (384x288, no overlays), all %zu frames: median %.2f ms, mean %.2f ms, "
               "min %.2f ms, max %.2f ms, %.2f dots per frame\n",
               images.size(), CalculerQuantile(durees, 0.5), somme / durees.size(), CalculerQuantile(durees, 0),
               CalculerQuantile(durees, 1), static_cast<double>(dots) / images.size());
}

void MesurerBoucle(double secondes)
{
  CServeurX serveur;
  auto camera = std::make_unique<CCameraComptee>(std::make_unique<CCameraRelecture>(kMotifFilm, 1e6, true));
  // Taken before the move below empties the unique_ptr. Moving it does not relocate the camera, so
  // this pointer stays valid as long as the new owner keeps the camera.
  CCameraComptee* compteur = camera.get();
  CVision vision(std::move(camera));
  double imagesParSeconde = 0;
  {
    // The loop prints every frame: its output is kept aside, its errors shown once it ends.
    CCaptureSorties capture;
    // std::exit does not destroy local objects, so the capture is stopped by hand before the
    // message is written.
    const auto echouer = [&capture](const char* raison) {
      capture.Arreter();
      std::fprintf(stderr, "%s%s\n", capture.LireErreurs().c_str(), raison);
      std::exit(1);
    };
    if (vision.InitCamera() != 0) {
      echouer("the camera did not start");
    }
    {
      // The clicker exists before tracking starts and is destroyed before the first count is read,
      // outside the measured interval.
      CCliqueur cliqueur(kClicU, kClicV);
      if (vision.LancerSuivi() != 0) {
        echouer("tracking did not start");
      }
    }
    // Subtracting this count leaves out frames grabbed during start-up and the click: 40 before
    // and 1540 after 5.0 s give 300 frames per second.
    const int avant = compteur->Acquisitions();
    const auto debut = Horloge::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(secondes));
    const int apres = compteur->Acquisitions();
    // The elapsed time is measured because sleep_for may last longer than asked.
    const double duree = std::chrono::duration<double>(Horloge::now() - debut).count();
    vision.ArreterSuivi();
    imagesParSeconde = (apres - avant) / duree;
    capture.Arreter();
    std::fprintf(stderr, "%s", capture.LireErreurs().c_str());
  }
  std::fprintf(stderr, "tracking loop on the footage, unpaced, over %.1f s: %.1f frames per second\n", secondes,
               imagesParSeconde);
}
} // namespace

int main(int argc, char** argv)
{
  const double secondes = argc > 1 ? std::atof(argv[1]) : 5.0;
  MesurerRecherche();
  // atof gives 0 for text that is not a number, so "abc", "0" and "-3" all fall back to 5 seconds.
  MesurerBoucle(secondes > 0 ? secondes : 5.0);
  return 0;
}
