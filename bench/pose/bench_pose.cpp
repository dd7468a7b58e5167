// The plate's pose over 1,000 rendered frames at seeded poses across the working box: accuracy
// against the pose each frame was drawn at, mirrored poses and flags, and the pose's time per
// frame. Usage: bench_pose [FRAMES]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <visp3/blob/vpDot2.h>

#include "CEstimateurPose.h"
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
  const scene::CScene lieu = scene::FormerSceneParDefaut(repos);
  const CEstimateurPose estimateur(lieu.mCamera, lieu.mCible);
  std::vector<double> translations, rotations, durees;
  int signalees = 0, miroirsSignales = 0, miroirsNonSignales = 0, sansPose = 0;
  unsigned graine = 1;
  for (const CPoseReference& p : TirerPosesReference(images, 2027)) {
    const vpImage<unsigned char> I = RendreCible(p, 2, graine++);
    std::vector<CPointImage> points;
    for (const CPixelReference& q : ProjeterDisques(p)) {
      vpDot2 dot;
      dot.initTracking(I, vpImagePoint(std::round(q.v), std::round(q.u)));
      points.push_back({dot.getCog().get_u(), dot.getCog().get_v()});
    }
    const auto debut = std::chrono::steady_clock::now();
    const CPoseMesuree pose = estimateur.Estimer(points);
    durees.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - debut).count());
    if (!pose.valide) {
      ++sansPose;
      continue;
    }
    const CMatriceReference R = RotationReference(p.roulis, p.tangage, p.lacet);
    translations.push_back(std::sqrt(std::pow(pose.bMp[0][3] - p.x, 2) + std::pow(pose.bMp[1][3] - p.y, 2) +
                                     std::pow(pose.bMp[2][3] - p.z, 2)));
    double trace = 0;
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) {
        trace += R[k][i] * pose.bMp[k][i];
      }
    }
    rotations.push_back(std::acos(std::min(1.0, std::max(-1.0, (trace - 1) / 2))) * 180 / kPi);
    const bool signalee = (pose.drapeaux & kPoseAmbigue) != 0;
    signalees += signalee;
    if (Miroir(pose.bMp, p)) {
      (signalee ? miroirsSignales : miroirsNonSignales)++;
    }
  }
  std::printf("pose over %d rendered frames (noise 2 grey levels, ViSP's dot centroids)\n", images);
  std::printf("  translation: rms %.4f mm, 95th percentile %.4f mm (targets 0.2, 0.35)\n", Rms(translations) * 1e3,
              CalculerQuantile(translations, 0.95) * 1e3);
  std::printf("  rotation:    rms %.4f deg, 95th percentile %.4f deg (targets 0.15, 0.25)\n", Rms(rotations),
              CalculerQuantile(rotations, 0.95));
  std::printf("  frames without pose %d, flagged ambiguous_pose %d, mirrored %d flagged and %d not\n", sansPose,
              signalees, miroirsSignales, miroirsNonSignales);
  std::printf("  pose time per frame: median %.1f us, 95th percentile %.1f us, largest %.1f us (target 200)\n",
              CalculerQuantile(durees, 0.5), CalculerQuantile(durees, 0.95), CalculerQuantile(durees, 1));
  return 0;
}
