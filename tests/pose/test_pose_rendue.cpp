// The plate's pose from rendered frames of the lab, each disc's centroid found by ViSP's dot
// tracker, against the pose the frame was drawn at: frames of the tests' own reference scene, and
// frames of the virtual camera's renderer.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <visp3/blob/vpDot2.h>

#include "CEstimateurPose.h"
#include <labsim/CRenduScene.h>
#include <scene/LectureScene.h>
#include <scene/ProjectionCible.h>

#include "support/SceneCible.h"
#include "support/Statistiques.h"

namespace
{
const double kPi = 3.14159265358979323846;

// Targets on noise of 2 grey levels: metres and degrees.
const double kTranslationRms = 0.2e-3, kTranslation95 = 0.35e-3;
const double kRotationRms = 0.15, kRotation95 = 0.25;

std::vector<CPointImage> CentroidesViSP(const vpImage<unsigned char>& I, const std::vector<CPixelReference>& ou)
{
  std::vector<CPointImage> points;
  for (const CPixelReference& q : ou) {
    vpDot2 dot;
    dot.initTracking(I, vpImagePoint(std::round(q.v), std::round(q.u)));
    points.push_back({dot.getCog().get_u(), dot.getCog().get_v()});
  }
  return points;
}

// The errors of the poses found against the poses drawn, checked against the targets.
class CBilan
{
public:
  void Ajouter(const CPoseMesuree& pose, const CPoseReference& p)
  {
    ASSERT_TRUE(pose.valide) << MotsDrapeaux(pose.drapeaux);
    const CMatriceReference R = RotationReference(p.roulis, p.tangage, p.lacet);
    mTranslations.push_back(std::sqrt(std::pow(pose.bMp[0][3] - p.x, 2) + std::pow(pose.bMp[1][3] - p.y, 2) +
                                      std::pow(pose.bMp[2][3] - p.z, 2)));
    double trace = 0;
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) {
        trace += R[k][i] * pose.bMp[k][i];
      }
    }
    mRotations.push_back(std::acos(std::min(1.0, std::max(-1.0, (trace - 1) / 2))) * 180 / kPi);
  }

  void Verifier(const char* quoi) const
  {
    EXPECT_LE(Rms(mTranslations), kTranslationRms);
    EXPECT_LE(CalculerQuantile(mTranslations, 0.95), kTranslation95);
    EXPECT_LE(Rms(mRotations), kRotationRms);
    EXPECT_LE(CalculerQuantile(mRotations, 0.95), kRotation95);
    std::printf("%s: translation rms %.4f mm p95 %.4f mm, rotation rms %.4f deg p95 %.4f deg\n", quoi,
                Rms(mTranslations) * 1e3, CalculerQuantile(mTranslations, 0.95) * 1e3, Rms(mRotations),
                CalculerQuantile(mRotations, 0.95));
  }

private:
  static double Rms(const std::vector<double>& v)
  {
    double s = 0;
    for (double x : v) {
      s += x * x;
    }
    return std::sqrt(s / v.size());
  }

  std::vector<double> mTranslations, mRotations;
};

scene::CSceneLabo LieuParDefaut()
{
  CPosePlateau repos;
  repos.z = ZReposReference();
  return scene::FormerSceneParDefaut(repos);
}

TEST(PoseRendue, ExactitudeSurUneTableDePosesTirees)
{
  const scene::CSceneLabo lieu = LieuParDefaut();
  const CEstimateurPose estimateur(lieu.mCamera, lieu.mCible);
  CBilan bilan;
  unsigned graine = 1;
  for (const CPoseReference& p : TirerPosesReference(16, 41)) {
    const vpImage<unsigned char> I = RendreCible(p, 2, graine++);
    bilan.Ajouter(estimateur.Estimer(CentroidesViSP(I, ProjeterDisques(p))), p);
  }
  bilan.Verifier("reference scene");
}

TEST(PoseRendue, ExactitudeSurLesImagesDeLaCameraVirtuelle)
{
  // The frames the simulated lab's camera draws, noise 2 grey levels.
  const scene::CSceneLabo lieu = LieuParDefaut();
  const CEstimateurPose estimateur(lieu.mCamera, lieu.mCible);
  labsim::CRenduScene rendu(lieu.mCamera, lieu.mCible, 2, 7);
  std::vector<unsigned char> pixels;
  CBilan bilan;
  for (const CPoseReference& p : TirerPosesReference(16, 43)) {
    const scene::CPoseRigide pose = scene::FormerPoseRoulisTangageLacet(p.x, p.y, p.z, p.roulis, p.tangage, p.lacet);
    rendu.Rendre(&pose, pixels);
    vpImage<unsigned char> I(lieu.mCamera.mHauteur, lieu.mCamera.mLargeur);
    std::copy(pixels.begin(), pixels.end(), I.bitmap);
    bilan.Ajouter(estimateur.Estimer(CentroidesViSP(I, ProjeterDisques(p))), p);
  }
  bilan.Verifier("virtual camera");
}
} // namespace
