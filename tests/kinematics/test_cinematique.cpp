// The kinematics of the default platform against an independent reference: lengths from the rotation
// composed of its elementary rotations, home from the triangle of one leg, the Jacobian from finite
// differences of the lengths, and the forward kinematics from the poses it must give back.
#include "ReferenceCinematique.h"

#include <goughkin/CCinematiqueGough.h>
#include <legdrive/CGoughParamArt.h>
#include <support/PosesPlateau.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegre = kPi / 180;

void ComparerPoses(const CPosePlateau& attendue, const CPosePlateau& obtenue, double metres, double radians)
{
  EXPECT_NEAR(obtenue.x, attendue.x, metres);
  EXPECT_NEAR(obtenue.y, attendue.y, metres);
  EXPECT_NEAR(obtenue.z, attendue.z, metres);
  EXPECT_NEAR(obtenue.roulis, attendue.roulis, radians);
  EXPECT_NEAR(obtenue.tangage, attendue.tangage, radians);
  EXPECT_NEAR(obtenue.lacet, attendue.lacet, radians);
}

// The strokes of a pose. A corner of the box may put a leg a little beyond its range: the forward
// kinematics solves such strokes as given, as it does for a sensor past an end stop.
std::array<double, 6> Courses(const CCinematiqueGough& c, const CPosePlateau& pose)
{
  return c.CalculerInverse(pose).courses;
}

} // namespace

TEST(CinematiqueGough, ConventionsDuPiloteEtReposAMiCourse)
{
  // The retracted length and the stroke range are the drive's travel limits.
  const CGoughParamArt param;
  const CGeometrieGough g;
  EXPECT_EQ(g.LongueurRentree(), param.mPositionMin);
  EXPECT_EQ(g.CourseMin(), 0.0);
  EXPECT_EQ(g.CourseMax(), param.mPositionMax - param.mPositionMin);

  // Every leg joins joints 36 degrees apart: its horizontal span by the law of cosines.
  const double portee2 = 0.25 * 0.25 + 0.15 * 0.15 - 2 * 0.25 * 0.15 * std::cos(36 * kDegre);
  const CCinematiqueGough c;
  const CPosePlateau& repos = c.PoseRepos();
  ComparerPoses({0, 0, std::sqrt(0.415 * 0.415 - portee2), 0, 0, 0}, repos, 1e-12, 1e-12);
  EXPECT_NEAR(repos.z, 0.3846, 1e-4);
  const CResultatInverse r = c.CalculerInverse(repos);
  EXPECT_TRUE(r.atteignable);
  for (double course : r.courses) EXPECT_NEAR(course, 0.07, 1e-12);
}

TEST(CinematiqueGough, InverseCommeLaReference)
{
  const CCinematiqueGough c;
  for (const CPosePlateau& pose : TirerPosesBoiteTravail(c.PoseRepos(), 200, 11)) {
    const CResultatInverse r = c.CalculerInverse(pose);
    const std::array<double, 6> reference = CalculerLongueursReference(c.Geometrie(), pose);
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(r.longueurs[i], reference[i], 1e-14);
      EXPECT_NEAR(r.courses[i], reference[i] - 0.345, 1e-14);
    }
  }
}

TEST(CinematiqueGough, DirecteRendLaPoseDepuisLeReposEtDepuisUnePoseVoisine)
{
  const CCinematiqueGough c;
  std::mt19937 tirage(5);
  std::uniform_real_distribution<double> voisinage(-1, 1);
  int pasMax = 0;
  for (const CPosePlateau& pose : TirerPosesBoiteTravail(c.PoseRepos(), 500, 7)) {
    const std::array<double, 6> courses = Courses(c, pose);

    const CResultatDirecte depuisRepos = c.CalculerDirecte(courses);
    ASSERT_EQ(depuisRepos.issue, CIssueDirecte::Resolue) << depuisRepos.message;
    ASSERT_TRUE(depuisRepos.pose);
    ComparerPoses(pose, *depuisRepos.pose, 1e-9, 1e-9);
    EXPECT_LT(depuisRepos.residu, CCinematiqueGough::kResiduMax);
    EXPECT_LE(depuisRepos.pas, 6);
    pasMax = std::max(pasMax, depuisRepos.pas);
    EXPECT_GT(depuisRepos.distanceSingularite, 1e-2);
    EXPECT_LE(depuisRepos.distanceSingularite, 1.0);

    // The last pose of a loop: a millimetre and a few tenths of a degree away.
    CPosePlateau precedente = pose;
    precedente.x += 1e-3 * voisinage(tirage);
    precedente.z += 1e-3 * voisinage(tirage);
    precedente.lacet += 0.3 * kDegre * voisinage(tirage);
    const CResultatDirecte depuisVoisine = c.CalculerDirecte(courses, precedente);
    ASSERT_TRUE(depuisVoisine.pose) << depuisVoisine.message;
    ComparerPoses(pose, *depuisVoisine.pose, 1e-9, 1e-9);
    EXPECT_LE(depuisVoisine.pas, depuisRepos.pas);
  }
  std::printf("most Newton steps from home: %d\n", pasMax);
}

TEST(CinematiqueGough, JacobienneCommeLesDifferencesDesLongueurs)
{
  const CCinematiqueGough c;
  const double h = 1e-6;
  for (const CPosePlateau& pose : TirerPosesBoiteTravail(c.PoseRepos(), 20, 3)) {
    const CCinematiqueGough::CJacobienne j = c.CalculerJacobienne(pose);
    const CMatriceReference r = ComposerRotation(pose.roulis, pose.tangage, pose.lacet);
    for (int colonne = 0; colonne < 6; ++colonne) {
      // Move the plate by +-h along one translation, or turn it by +-h about one base axis through its
      // origin: R' = Raxis(+-h) R, and read back the Euler angles of R'.
      std::array<double, 6> plus{}, moins{};
      for (int signe : {1, -1}) {
        CPosePlateau p = pose;
        if (colonne < 3) {
          (colonne == 0 ? p.x : colonne == 1 ? p.y : p.z) += signe * h;
        } else {
          const double a = signe * h;
          const CMatriceReference tour = colonne == 3   ? ComposerRotation(a, 0, 0)
                                         : colonne == 4 ? ComposerRotation(0, a, 0)
                                                        : ComposerRotation(0, 0, a);
          CMatriceReference rp{};
          for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
              for (int m = 0; m < 3; ++m) rp[i][k] += tour[i][m] * r[m][k];
          p.tangage = -std::asin(rp[2][0]);
          p.roulis = std::atan2(rp[2][1], rp[2][2]);
          p.lacet = std::atan2(rp[1][0], rp[0][0]);
        }
        (signe > 0 ? plus : moins) = CalculerLongueursReference(c.Geometrie(), p);
      }
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(j[i][colonne], (plus[i] - moins[i]) / (2 * h), 1e-8);
    }
  }
}

TEST(CinematiqueGough, DirecteLeLongDUneTrajectoireDepuisLaPosePrecedente)
{
  // A loop of 20 ms solves each period from the pose it solved the period before.
  const CCinematiqueGough c;
  const std::vector<CPosePlateau> trajectoire = TracerTrajectoire(c.PoseRepos(), 500, 0.02);
  CPosePlateau precedente = c.PoseRepos();
  for (const CPosePlateau& pose : trajectoire) {
    const CResultatDirecte r = c.CalculerDirecte(c.CalculerInverse(pose).courses, precedente);
    ASSERT_TRUE(r.pose) << r.message;
    ComparerPoses(pose, *r.pose, 1e-9, 1e-9);
    // The first from home; then a period's motion away.
    EXPECT_LE(r.pas, &pose == &trajectoire.front() ? 6 : 3);
    precedente = *r.pose;
  }
}
