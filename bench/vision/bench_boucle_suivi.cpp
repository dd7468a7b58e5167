// How fast the tracking loop runs on the dot-target footage when frames come as fast as they can
// be read, and how long one whole-image search of similar dots takes.
//   bench_boucle_suivi [SECONDS]   (default 5; needs Xvfb and xdotool, starts its own X server)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>
#include <visp3/io/vpImageIo.h>

#include "CCameraRelecture.h"
#include "CVision.h"
#include "RechercheDots.h"
#include "support/Cliqueur.h"
#include "support/ServeurX.h"

namespace
{
using Horloge = std::chrono::steady_clock;
const char* const kFootage = "/usr/share/visp-images-data/ViSP-images/mire-2/image.%04d.pgm";

// Counts the grabs of the camera it wraps.
class CCameraComptee final : public CCamera
{
public:
  explicit CCameraComptee(std::unique_ptr<CCamera> camera) : mCamera(std::move(camera)) {}
  void Ouvrir(vpImage<unsigned char>& I) override { mCamera->Ouvrir(I); }
  void FixerCadenceStandard() override { mCamera->FixerCadenceStandard(); }
  void Acquerir(vpImage<unsigned char>& I) override
  {
    mCamera->Acquerir(I);
    ++mAcquisitions;
  }
  int Acquisitions() const { return mAcquisitions; }

private:
  std::unique_ptr<CCamera> mCamera;
  std::atomic<int> mAcquisitions{0};
};

// Standard output to /dev/null while the object lives: the loop prints every frame.
class CSortieMuette
{
public:
  CSortieMuette() : mOrigine(dup(1))
  {
    std::fflush(stdout);
    const int nul = open("/dev/null", O_WRONLY);
    dup2(nul, 1);
    close(nul);
  }
  ~CSortieMuette()
  {
    std::fflush(stdout);
    dup2(mOrigine, 1);
    close(mOrigine);
  }

private:
  int mOrigine;
};

void MesurerRecherche()
{
  std::vector<vpImage<unsigned char>> images;
  char nom[256];
  for (int k = 1; k <= 501; ++k) {
    std::snprintf(nom, sizeof nom, kFootage, k);
    images.emplace_back();
    vpImageIo::read(images.back(), nom);
  }
  vpDot2 reference;
  reference.setGrayLevelPrecision(0.85);
  reference.initTracking(images.front(), vpImagePoint(178, 85), 0);
  reference.setSizePrecision(0.65);
  reference.setEllipsoidShapePrecision(0.8);

  std::vector<double> durees;
  size_t dots = 0;
  for (const auto& image : images) {
    const auto debut = Horloge::now();
    dots += RechercherDotsSimilaires(reference, false, image)->size();
    durees.push_back(std::chrono::duration<double, std::milli>(Horloge::now() - debut).count());
  }
  std::sort(durees.begin(), durees.end());
  double somme = 0;
  for (double d : durees) {
    somme += d;
  }
  std::fprintf(stderr,
               "whole-image search (384x288, no overlays), all 501 frames: median %.2f ms, mean %.2f ms, "
               "min %.2f ms, max %.2f ms, %.2f dots per frame\n",
               durees[durees.size() / 2], somme / durees.size(), durees.front(), durees.back(),
               static_cast<double>(dots) / images.size());
}

void MesurerBoucle(double secondes)
{
  CServeurX serveur;
  auto camera = std::make_unique<CCameraComptee>(std::make_unique<CCameraRelecture>(kFootage, 1e6, true));
  CCameraComptee* compteur = camera.get();
  CVision vision(std::move(camera));
  double imagesParSeconde = 0;
  {
    CSortieMuette muette;
    if (vision.InitCamera() != 0) {
      std::fprintf(stderr, "the camera did not start\n");
      std::exit(1);
    }
    {
      CCliqueur cliqueur(85, 178);
      if (vision.LancerSuivi() != 0) {
        std::fprintf(stderr, "tracking did not start\n");
        std::exit(1);
      }
    }
    const int avant = compteur->Acquisitions();
    const auto debut = Horloge::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(secondes));
    const int apres = compteur->Acquisitions();
    const double duree = std::chrono::duration<double>(Horloge::now() - debut).count();
    vision.ArreterSuivi();
    imagesParSeconde = (apres - avant) / duree;
  }
  std::fprintf(stderr, "tracking loop on the footage, unpaced, over %.1f s: %.1f frames per second\n", secondes,
               imagesParSeconde);
}
} // namespace

int main(int argc, char** argv)
{
  const double secondes = argc > 1 ? std::atof(argv[1]) : 5.0;
  MesurerRecherche();
  MesurerBoucle(secondes > 0 ? secondes : 5.0);
  return 0;
}
