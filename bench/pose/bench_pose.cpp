// The plate's pose over 1,000 frames of the simulated lab's camera (noise 2 grey levels) at seeded
// poses across the working box: accuracy against the pose each frame was drawn at, mirrored poses
// and flags, the pose's time per frame beside the tracker's search's; and the same without the correction of each
// disc's perspective offset, for comparison; then as many frames with the plate nearly face on, where the two planar
// poses come close. Usage: bench_pose [FRAMES]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <visp3/blob/vpDot2.h>

#include "CEstimateurPose.h"
#include "RechercheDots.h"
#include <labsim/CRenduScene.h>
#include <scene/LectureScene.h>

#include "support/SceneCible.h"
#include "support/Statistiques.h"

namespace
{
const double kPi = 3.14159265358979323846;

double Rms(const std::vector<double>& v)
{
  double s = 0;
  for (double x : v) {
    s += x * x;
  }
  return std::sqrt(s / v.size());
}

// Whether the normal found is nearer the true normal mirrored about the line of sight to the
// target's centre than the true normal.
bool Miroir(const vpHomogeneousMatrix& M, const CPoseReference& p)
{
  const CMatriceReference R = RotationReference(p.roulis, p.tangage, p.lacet);
  const double n[3] = {R[0][2], R[1][2], R[2][2]};
  const double d[3] = {p.x + 0.02 * n[0], p.y + 0.02 * n[1], p.z + 0.02 * n[2] - ZCameraReference()};
  const double l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
  double versVrai = 0, versMiroir = 0;
  for (int i = 0; i < 3; ++i) {
    versVrai += M[i][2] * n[i];
    versMiroir += M[i][2] * (2 * nd / l2 * d[i] - n[i]);
  }
  return versMiroir > versVrai;
}
} // namespace

int main(int argc, char** argv)
{
  const int images = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (images < 1) {
    std::fprintf(stderr, "bench_pose: FRAMES must be a positive number\n");
    return 2;
  }
  CPosePlateau repos;
  repos.z = ZReposReference();
  const scene::CSceneLabo lieu = scene::FormerSceneParDefaut(repos);
  scene::CModeleCible ponctuelle = lieu.mCible;
  ponctuelle.mRayon = 0;
  const CEstimateurPose estimateurs[2] = {CEstimateurPose(lieu.mCamera, lieu.mCible),
                                          CEstimateurPose(lieu.mCamera, ponctuelle)};
  const char* const noms[2] = {"discs' offsets corrected", "dots taken as the discs' centres"};
  struct CBilan
  {
    std::vector<double> translations, rotations, durees;
    int signalees = 0, miroirsSignales = 0, miroirsNonSignales = 0, sansPose = 0;
  };
  labsim::CRenduScene rendu(lieu.mCamera, lieu.mCible, 2, 2027);
  std::vector<unsigned char> pixels;
  vpImage<unsigned char> I(lieu.mCamera.mHauteur, lieu.mCamera.mLargeur);
  auto mesurer = [&](const char* titre, const std::vector<CPoseReference>& poses) {
    CBilan bilans[2];
    std::unique_ptr<vpDot2> reference;
    std::vector<double> recherches;
    for (const CPoseReference& p : poses) {
      const scene::CPoseRigide posePlaque =
        scene::FormerPoseRoulisTangageLacet(p.x, p.y, p.z, p.roulis, p.tangage, p.lacet);
      rendu.Rendre(&posePlaque, pixels);
      std::copy(pixels.begin(), pixels.end(), I.bitmap);
      // The tracker's whole-image search for dots like the one clicked (disc 0 of the first frame).
      if (!reference) {
        const CPixelReference q = ProjeterDisques(p)[0];
        reference = std::make_unique<vpDot2>();
        reference->initTracking(I, vpImagePoint(std::round(q.v), std::round(q.u)));
      }
      const auto debutRecherche = std::chrono::steady_clock::now();
      const auto dots = RechercherDotsSimilaires(*reference, false, I);
      recherches.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - debutRecherche).count());
      std::vector<CPointImage> points;
      for (const vpDot2& dot : *dots) {
        points.push_back({dot.getCog().get_u(), dot.getCog().get_v()});
      }
      for (int e = 0; e < 2; ++e) {
        CBilan& b = bilans[e];
        const auto debut = std::chrono::steady_clock::now();
        const CPoseMesuree pose = estimateurs[e].Estimer(points);
        b.durees.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - debut).count());
        if (!pose.valide) {
          ++b.sansPose;
          continue;
        }
        const CMatriceReference R = RotationReference(p.roulis, p.tangage, p.lacet);
        b.translations.push_back(std::sqrt(std::pow(pose.bMp[0][3] - p.x, 2) + std::pow(pose.bMp[1][3] - p.y, 2) +
                                           std::pow(pose.bMp[2][3] - p.z, 2)));
        double trace = 0;
        for (int i = 0; i < 3; ++i) {
          for (int k = 0; k < 3; ++k) {
            trace += R[k][i] * pose.bMp[k][i];
          }
        }
        b.rotations.push_back(std::acos(std::min(1.0, std::max(-1.0, (trace - 1) / 2))) * 180 / kPi);
        const bool signalee = (pose.drapeaux & kPoseAmbigue) != 0;
        b.signalees += signalee;
        if (Miroir(pose.bMp, p)) {
          (signalee ? b.miroirsSignales : b.miroirsNonSignales)++;
        }
      }
    }
    std::printf(
      "pose over %zu frames of the simulated lab's camera at %s (noise 2 grey levels, the tracker's whole-image "
      "search, its time per frame: median %.1f us, 95th percentile %.1f us)\n",
      poses.size(), titre, CalculerQuantile(recherches, 0.5), CalculerQuantile(recherches, 0.95));
    for (int e = 0; e < 2; ++e) {
      const CBilan& b = bilans[e];
      std::printf(" %s:\n", noms[e]);
      std::printf("  translation: rms %.4f mm, 95th percentile %.4f mm (targets 0.2, 0.35)\n",
                  Rms(b.translations) * 1e3, CalculerQuantile(b.translations, 0.95) * 1e3);
      std::printf("  rotation:    rms %.4f deg, 95th percentile %.4f deg (targets 0.15, 0.25)\n", Rms(b.rotations),
                  CalculerQuantile(b.rotations, 0.95));
      std::printf("  frames without pose %d, flagged ambiguous_pose %d, mirrored %d flagged and %d not\n", b.sansPose,
                  b.signalees, b.miroirsSignales, b.miroirsNonSignales);
      std::printf("  pose time per frame: median %.1f us, 95th percentile %.1f us, largest %.1f us (target 200)\n",
                  CalculerQuantile(b.durees, 0.5), CalculerQuantile(b.durees, 0.95), CalculerQuantile(b.durees, 1));
    }
  };
  mesurer("seeded poses across the working box", TirerPosesReference(images, 2027));
  // The plate seen nearly face on, where the two planar poses come close: roll and pitch within 1 degree.
  std::vector<CPoseReference> deFace = TirerPosesReference(images, 2028);
  for (CPoseReference& p : deFace) {
    p.roulis /= 10;
    p.tangage /= 10;
  }
  mesurer("poses nearly face on (roll and pitch within 1 degree)", deFace);
  return 0;
}
