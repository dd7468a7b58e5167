// The control law against the models it rests on: its image Jacobian against finite differences of
// the target's projection through the forward kinematics, and its steps, applied to a plate that
// follows them exactly, bringing the discs onto their goal.
#include "CLoiAsservissement.h"
#include "JacobienneImage.h"
#include "ResolutionLineaire.h"

#include <goughkin/CCinematiqueGough.h>
#include <scene/LectureScene.h>
#include <scene/ProjectionCible.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

constexpr double kDegre = M_PI / 180;

struct CCasPose
{
  const char* nom;
  double dx, dy, dz, roulis, tangage, lacet; // from home: millimetres and degrees
};

std::ostream& operator<<(std::ostream& os, const CCasPose& c)
{
  return os << c.nom;
}

const CCasPose kPoses[] = {
  {"Repos", 0, 0, 0, 0, 0, 0},           {"Depart", 20, -15, 20, 4, -3, 6},   {"BasIncline", -30, 25, -35, -8, 7, -12},
  {"HautTourne", 30, 25, 30, 8, -8, 12}, {"Decale", -45, -40, 10, 3, 10, -5},
};

class JacobienneImage : public testing::TestWithParam<CCasPose>
{
protected:
  CPosePlateau PoseDuCas() const
  {
    const CCasPose& c = GetParam();
    const CPosePlateau h = mCinematique.PoseRepos();
    return {h.x + c.dx / 1000, h.y + c.dy / 1000,  h.z + c.dz / 1000,
            c.roulis * kDegre, c.tangage * kDegre, c.lacet * kDegre};
  }
  std::vector<std::array<double, 2>> Projeter(const CPosePlateau& p) const
  {
    const auto centres = scene::CalculerCentresDisques(mScene.mCamera, mScene.mCible, scene::ConvertirPose(p));
    EXPECT_TRUE(centres.has_value());
    return centres.value_or(std::vector<std::array<double, 2>>(mScene.mCible.mDisques.size(), {0, 0}));
  }

  CCinematiqueGough mCinematique{CGeometrieGough()};
  scene::CSceneLabo mScene = scene::FormerSceneParDefaut(mCinematique.PoseRepos());
};

// Each stroke moved by +-h, the pose solved by the forward kinematics, the discs' area centroids
// projected: the column of d(image)/d(strokes) that the law uses, within a small share of its size
// (the centroid of a disc's image is not the image of its centre; their derivatives differ by far
// less than this).
TEST_P(JacobienneImage, EgaleLesDifferencesFiniesDeLaProjectionParLaCinematiqueDirecte)
{
  const CPosePlateau pose = PoseDuCas();
  const CResultatInverse inverse = mCinematique.CalculerInverse(pose);
  ASSERT_TRUE(inverse.atteignable) << inverse.message;
  const CJacobienneImage j = CalculerJacobienneCourses(mScene.mCamera, mScene.mCible, mCinematique, pose);
  ASSERT_EQ(j.size(), 2 * mScene.mCible.mDisques.size());
  const double h = 1e-6;
  for (int k = 0; k < 6; ++k) {
    std::array<double, 6> plus = inverse.courses, moins = inverse.courses;
    plus[k] += h;
    moins[k] -= h;
    const CResultatDirecte a = mCinematique.CalculerDirecte(plus, pose);
    const CResultatDirecte b = mCinematique.CalculerDirecte(moins, pose);
    ASSERT_TRUE(a.pose && b.pose);
    const auto pa = Projeter(*a.pose);
    const auto pb = Projeter(*b.pose);
    double taille = 0;
    for (std::size_t r = 0; r < j.size(); ++r) taille = std::max(taille, std::fabs(j[r][k]));
    EXPECT_GT(taille, 100.0) << "stroke " << k; // pixels per metre: a leg moves the image
    for (std::size_t d = 0; d < pa.size(); ++d) {
      for (int c = 0; c < 2; ++c) {
        const double difference = (pa[d][c] - pb[d][c]) / (2 * h);
        EXPECT_NEAR(j[2 * d + c][k], difference, 2e-3 * taille)
          << "stroke " << k << ", disc " << d << (c ? " v" : " u");
      }
    }
  }
}

// A plate that goes exactly where each step sends it (no lag, no noise): the discs reach their goal
// (home's image) to a thousandth of a pixel, each step's error below the last's once the steps are no
// longer scaled down, and no step larger than allowed.
TEST_P(JacobienneImage, LesPasAmenentLesDisquesSurLeurButSurUnePlaqueQuiLesSuit)
{
  const std::vector<std::array<double, 2>> but = Projeter(mCinematique.PoseRepos());
  const double pasMax = 0.008;
  const CLoiAsservissement loi(mScene, mCinematique, but, CGainAdaptatif{}, pasMax);
  CPosePlateau pose = PoseDuCas();
  std::array<double, 6> courses = mCinematique.CalculerInverse(pose).courses;
  double precedente = 1e9;
  int pas = 0;
  for (; pas < 100; ++pas) {
    const auto points = Projeter(pose);
    if (loi.MesurerErreur(points) < 1e-3) break;
    const CPasAsservissement p = loi.CalculerPas(points, pose);
    if (!p.reduit) {
      EXPECT_LT(p.erreurMaxPx, precedente) << "step " << pas;
      precedente = p.erreurMaxPx;
    }
    for (int k = 0; k < 6; ++k) {
      EXPECT_LE(std::fabs(p.increments[k]), pasMax * (1 + 1e-12));
      courses[k] += p.increments[k];
    }
    const CResultatDirecte r = mCinematique.CalculerDirecte(courses, pose);
    ASSERT_TRUE(r.pose) << r.message;
    pose = *r.pose;
  }
  EXPECT_LT(pas, 40) << "steps to a thousandth of a pixel";
  const CPosePlateau h = mCinematique.PoseRepos();
  EXPECT_NEAR(pose.x, h.x, 1e-6);
  EXPECT_NEAR(pose.y, h.y, 1e-6);
  EXPECT_NEAR(pose.z, h.z, 1e-6);
  EXPECT_NEAR(pose.lacet, h.lacet, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Poses, JacobienneImage, testing::ValuesIn(kPoses),
                         [](const testing::TestParamInfo<CCasPose>& info) { return std::string(info.param.nom); });

// The adaptive gain: its value at no error, far away, and its slope at no error.
TEST(GainAdaptatif, ValeursAZeroALInfiniEtPenteAZero)
{
  const CGainAdaptatif g{0.7, 0.3, 0.04};
  EXPECT_DOUBLE_EQ(g.Calculer(0), 0.7);
  EXPECT_NEAR(g.Calculer(1e6), 0.3, 1e-12);
  EXPECT_NEAR((g.Calculer(1e-6) - g.Calculer(0)) / 1e-6, -0.04, 1e-6);
  EXPECT_DOUBLE_EQ((CGainAdaptatif{0.5, 0.5, 0.04}.Calculer(12)), 0.5);
}

TEST(ResolutionLineaire, SystemeSingulierRefuse)
{
  CMatrice6 a{};
  for (int i = 0; i < 6; ++i) a[i][i] = 1;
  a[5] = a[4];
  EXPECT_THROW(ResoudreSysteme(a, CVecteur6{}), CErreurSinguliere);
}

} // namespace
