// The plate's pose from rendered frames of the lab: each disc's centroid found by ViSP's dot
// tracker, against the pose the frame was drawn at.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <visp3/blob/vpDot2.h>

#include "CEstimateurPose.h"
#include <scene/LectureScene.h>

#include "support/SceneCible.h"
#include "support/Statistiques.h"

namespace
{
const double kPi = 3.14159265358979323846;

// Targets on noise of 2 grey levels: metres and degrees.
const double kTranslationRms = 0.2e-3, kTranslation95 = 0.35e-3;
const double kRotationRms = 0.15, kRotation95 = 0.25;

std::vector<CPointImage> CentroidesViSP(const vpImage<unsigned char>& I, const CPoseReference& p)
{
  std::vector<CPointImage> points;
  for (const CPixelReference& q : ProjeterDisques(p)) {
    vpDot2 dot;
    dot.initTracking(I, vpImagePoint(std::round(q.v), std::round(q.u)));
    points.push_back({dot.getCog().get_u(), dot.getCog().get_v()});
  }
  return points;
}

TEST(PoseRendue, ExactitudeSurUneTableDePosesTirees)
{
  CPosePlateau repos;
  repos.z = ZReposReference();
  const scene::CScene lieu = scene::FormerSceneParDefaut(repos);
  const CEstimateurPose estimateur(lieu.mCamera, lieu.mCible);
  std::vector<double> translations, rotations;
  unsigned graine = 1;
  for (const CPoseReference& p : TirerPosesReference(16, 41)) {
    const vpImage<unsigned char> I = RendreCible(p, 2, graine++);
    const CPoseMesuree pose = estimateur.Estimer(CentroidesViSP(I, p));
    ASSERT_TRUE(pose.valide) << MotsDrapeaux(pose.drapeaux);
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
  }
  auto rms = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) {
      s += x * x;
    }
    return std::sqrt(s / v.size());
  };
  RecordProperty("translation_rms_mm", std::to_string(rms(translations) * 1e3));
  RecordProperty("rotation_rms_deg", std::to_string(rms(rotations)));
  EXPECT_LE(rms(translations), kTranslationRms);
  EXPECT_LE(CalculerQuantile(translations, 0.95), kTranslation95);
  EXPECT_LE(rms(rotations), kRotationRms);
  EXPECT_LE(CalculerQuantile(rotations, 0.95), kRotation95);
  std::printf("translation rms %.4f mm p95 %.4f mm, rotation rms %.4f deg p95 %.4f deg\n", rms(translations) * 1e3,
              CalculerQuantile(translations, 0.95) * 1e3, rms(rotations), CalculerQuantile(rotations, 0.95));
}
} // namespace
