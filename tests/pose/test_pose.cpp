// The plate's pose from dots projected exactly, with no image: a reference built here, by the
// pinhole's own formula, from a pose written out as its three rotations.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "CEstimateurPose.h"
#include <scene/LectureScene.h>

#include "PoseEnMatrice.h"
#include "support/SceneCible.h"

namespace
{
const double kPi = 3.14159265358979323846;
const double kZRepos = ZReposReference();
const double kZCamera = ZCameraReference();

using CPoseVraie = CPoseReference;
using CMatrice = CMatriceReference;

CMatrice Rotation(double roulis, double tangage, double lacet)
{
  return RotationReference(roulis, tangage, lacet);
}

std::vector<CPointImage> Points(const CPoseVraie& p, double focale = 800)
{
  std::vector<CPointImage> points;
  for (const CPixelReference& q : ProjeterDisques(p, focale)) {
    points.push_back({q.u, q.v});
  }
  return points;
}

// Seeded poses across the working box: x, y, z within 0.05 m of home, roll and pitch within 10
// degrees, yaw within 15; with a tilt of at least 2 degrees, so that the two planar poses differ.
std::vector<CPoseVraie> PosesTirees(int n, unsigned graine)
{
  std::mt19937 gen(graine);
  std::uniform_real_distribution<double> t(-0.05, 0.05), a(-10, 10), l(-15, 15);
  std::vector<CPoseVraie> poses;
  while (static_cast<int>(poses.size()) < n) {
    const CPoseVraie p{t(gen), t(gen), kZRepos + t(gen), a(gen), a(gen), l(gen)};
    if (std::hypot(p.roulis, p.tangage) >= 2) {
      poses.push_back(p);
    }
  }
  return poses;
}

// Largest difference of position (metres) and angle between the rotations (radians).
void Ecarts(const vpHomogeneousMatrix& M, const CPoseVraie& p, double& translation, double& rotation)
{
  translation = std::max({std::fabs(M[0][3] - p.x), std::fabs(M[1][3] - p.y), std::fabs(M[2][3] - p.z)});
  const CMatrice R = Rotation(p.roulis, p.tangage, p.lacet);
  double trace = 0; // of R^T M
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) trace += R[k][i] * M[k][i];
  rotation = std::acos(std::min(1.0, std::max(-1.0, (trace - 1) / 2)));
}

// The default target with its discs taken as points: the dots given are their centres' images.
// The default lab, home at the reference's height.
scene::CSceneLabo LieuParDefaut()
{
  CPosePlateau repos;
  repos.z = kZRepos;
  return scene::FormerSceneParDefaut(repos);
}

scene::CModeleCamera CameraParDefaut()
{
  return LieuParDefaut().mCamera;
}

scene::CModeleCible CibleParDefaut()
{
  return LieuParDefaut().mCible;
}

scene::CModeleCible CiblePonctuelle()
{
  scene::CModeleCible cible = CibleParDefaut();
  cible.mRayon = 0;
  return cible;
}

class Pose : public ::testing::Test
{
protected:
  CEstimateurPose mEstimateur{CameraParDefaut(), CiblePonctuelle()};
};

TEST_F(Pose, PointsExactsDonnentLaPoseAuMillioniemePres)
{
  for (const CPoseVraie& p : PosesTirees(40, 11)) {
    const CPoseMesuree pose = mEstimateur.Estimer(Points(p));
    ASSERT_TRUE(pose.valide) << MotsDrapeaux(pose.drapeaux);
    EXPECT_EQ(pose.drapeaux, 0u) << MotsDrapeaux(pose.drapeaux) << " at roll " << p.roulis << " pitch " << p.tangage;
    double dt, dr;
    Ecarts(pose.bMp, p, dt, dr);
    EXPECT_LT(dt, 1e-6) << "roll " << p.roulis << " pitch " << p.tangage;
    EXPECT_LT(dr, 1e-6);
    EXPECT_LT(pose.erreurPx, 1e-6);
    EXPECT_GT(pose.erreurAutrePx, kRapportAmbiguite * kPlancherErreurPx);
    EXPECT_EQ(pose.pointDuDisque, (std::vector<int>{0, 1, 2, 3, 4}));
    // The angles the logs write.
    const CPosePlateau angles = PoseDeMatrice(pose.bMp);
    EXPECT_NEAR(angles.roulis * 180 / kPi, p.roulis, 1e-4);
    EXPECT_NEAR(angles.tangage * 180 / kPi, p.tangage, 1e-4);
    EXPECT_NEAR(angles.lacet * 180 / kPi, p.lacet, 1e-4);
  }
}

TEST_F(Pose, LesDisquesDeLaCibleSontVusLaOuLaCameraLesMet)
{
  // The agreed home view: the discs at these pixels.
  const std::vector<CPointImage> attendus = {{416, 144}, {224, 144}, {224, 336}, {416, 336}, {368, 240}};
  const std::vector<CPointImage> vus = Points({0, 0, kZRepos, 0, 0, 0});
  for (size_t i = 0; i < attendus.size(); ++i) {
    EXPECT_NEAR(vus[i].u, attendus[i].u, 1e-9);
    EXPECT_NEAR(vus[i].v, attendus[i].v, 1e-9);
  }
}

// The pose at (x, y, z) that holds the target square to the line of sight from the camera to the
// target's centre (solved by fixed point; yaw 0).
CPoseVraie FaceALaCamera(double x, double y, double z)
{
  double r = 0, p = 0;
  for (int k = 0; k < 50; ++k) {
    const double n[3] = {std::sin(p) * std::cos(r), -std::sin(r), std::cos(p) * std::cos(r)};
    const double c[3] = {x + 0.02 * n[0], y + 0.02 * n[1], z + 0.02 * n[2]};
    const double v[3] = {-c[0], -c[1], kZCamera - c[2]};
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    r = std::asin(-v[1] / l);
    p = std::asin(v[0] / l / std::cos(r));
  }
  return {x, y, z, r * 180 / kPi, p * 180 / kPi, 0};
}

TEST_F(Pose, PlateauDeFaceSignaleLesDeuxPoses)
{
  // Seen face on, the two planar poses meet: the frame is flagged, the pose is still the right one.
  for (const CPoseVraie& p : {CPoseVraie{0, 0, kZRepos, 0, 0, 0}, CPoseVraie{0, 0, kZRepos + 0.04, 0, 0, 12},
                              CPoseVraie{0, 0, kZRepos - 0.05, 0, 0, -15}, FaceALaCamera(0.03, -0.02, kZRepos),
                              FaceALaCamera(-0.05, 0.04, kZRepos + 0.03)}) {
    const CPoseMesuree pose = mEstimateur.Estimer(Points(p));
    ASSERT_TRUE(pose.valide);
    EXPECT_EQ(pose.drapeaux, unsigned(kPoseAmbigue))
      << MotsDrapeaux(pose.drapeaux) << " x " << p.x << " roll " << p.roulis;
    double dt, dr;
    Ecarts(pose.bMp, p, dt, dr);
    EXPECT_LT(dt, 1e-6);
    EXPECT_LT(dr, 1e-5);
  }
  // Face on to the image plane but seen from the side: the perspective tells the poses apart.
  const CPoseMesuree decale = mEstimateur.Estimer(Points({0.05, 0.05, kZRepos, 0, 0, 0}));
  ASSERT_TRUE(decale.valide);
  EXPECT_EQ(decale.drapeaux, 0u) << MotsDrapeaux(decale.drapeaux);
}

// Whether the plate's normal found is nearer the true normal mirrored about the line of sight to
// the target's centre than the true normal itself.
bool PlusPresDuMiroir(const vpHomogeneousMatrix& M, const CPoseVraie& p)
{
  const CMatrice R = Rotation(p.roulis, p.tangage, p.lacet);
  const double n[3] = {R[0][2], R[1][2], R[2][2]};
  const double c[3] = {p.x + 0.02 * n[0], p.y + 0.02 * n[1], p.z + 0.02 * n[2]};
  double d[3] = {c[0], c[1], c[2] - kZCamera};
  const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double nd = (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / (l * l);
  double versVrai = 0, versMiroir = 0;
  for (int i = 0; i < 3; ++i) {
    const double miroir = 2 * nd * d[i] - n[i];
    versVrai += M[i][2] * n[i];
    versMiroir += M[i][2] * miroir;
  }
  return versMiroir > versVrai;
}

TEST_F(Pose, PetiteInclinaisonBruiteeSignaleeOuJuste)
{
  // Under pixel noise (here far above the centroids' on rendered frames) a plate tilted by under a
  // degree may come out mirrored: such a frame must be flagged.
  const double kBruitPx = 0.1;
  std::mt19937 gen(5);
  std::normal_distribution<double> bruit(0, kBruitPx);
  std::uniform_real_distribution<double> direction(-kPi, kPi), inclinaison(0.2, 1);
  int signalees = 0, miroirs = 0;
  for (int k = 0; k < 300; ++k) {
    const double a = direction(gen), i = inclinaison(gen);
    const CPoseVraie p{0, 0, kZRepos, i * std::cos(a), i * std::sin(a), 5};
    std::vector<CPointImage> points = Points(p);
    for (auto& q : points) {
      q.u += bruit(gen);
      q.v += bruit(gen);
    }
    const CPoseMesuree pose = mEstimateur.Estimer(points);
    ASSERT_TRUE(pose.valide);
    const bool miroir = PlusPresDuMiroir(pose.bMp, p);
    miroirs += miroir;
    if (pose.drapeaux & kPoseAmbigue) {
      ++signalees;
    } else {
      EXPECT_FALSE(miroir) << "an unflagged pose is mirrored: roll " << p.roulis << " pitch " << p.tangage;
    }
  }
  EXPECT_GT(miroirs, 0) << "the case the test is for did not happen";
  EXPECT_GE(signalees, miroirs);
}

TEST_F(Pose, FocaleFausseDonneUnBiaisEnProfondeur)
{
  // A focal length 10% too long in the camera model puts the target 10% farther from the camera:
  // the plate comes out 0.05 m low at home, and x, y, the angles stay right.
  scene::CModeleCamera camera = CameraParDefaut();
  camera.mFocale = 880;
  const CEstimateurPose estimateur(camera, CiblePonctuelle());
  for (const CPoseVraie& p : {CPoseVraie{0, 0, kZRepos, 0, 0, 0}, CPoseVraie{0, 0, kZRepos + 0.04, 0, 0, 10}}) {
    const CPoseMesuree pose = estimateur.Estimer(Points(p));
    ASSERT_TRUE(pose.valide);
    const double distance = kZCamera - 0.02 - p.z;
    const double biaisProfondeur = pose.bMp[2][3] - p.z;
    EXPECT_NEAR(biaisProfondeur, -0.1 * distance, 1e-6);
    EXPECT_NEAR(pose.bMp[0][3], p.x, 1e-6);
    EXPECT_NEAR(pose.bMp[1][3], p.y, 1e-6);
  }
}

TEST(PoseDisques, LesCentroidesExactsDesDisquesDonnentLaPoseCorrigee)
{
  // A disc's image is an ellipse whose centroid is off the image of its centre: the pose takes it
  // into account; taken as points, the same centroids give a pose visibly off.
  const CEstimateurPose disques(CameraParDefaut(), CibleParDefaut());
  const CEstimateurPose points(CameraParDefaut(), CiblePonctuelle());
  double pireSansCorrection = 0;
  for (const CPoseVraie& p : PosesTirees(10, 51)) {
    std::vector<CPointImage> centroides;
    for (const CPixelReference& q : CentroidesDisques(p)) {
      centroides.push_back({q.u, q.v});
    }
    const CPoseMesuree pose = disques.Estimer(centroides);
    ASSERT_TRUE(pose.valide);
    double dt, dr;
    Ecarts(pose.bMp, p, dt, dr);
    EXPECT_LT(dt, 1e-6);
    EXPECT_LT(dr, 1e-6);
    Ecarts(points.Estimer(centroides).bMp, p, dt, dr);
    pireSansCorrection = std::max(pireSansCorrection, dt);
  }
  EXPECT_GT(pireSansCorrection, 1e-5);
}

TEST_F(Pose, AppariementQuelQueSoitLOrdreDesPoints)
{
  const std::vector<CPoseVraie> poses = PosesTirees(3, 21);
  for (const CPoseVraie& p : poses) {
    const std::vector<CPointImage> vus = Points(p);
    std::vector<int> ordre(vus.size());
    std::iota(ordre.begin(), ordre.end(), 0);
    do {
      std::vector<CPointImage> melanges;
      for (int i : ordre) {
        melanges.push_back(vus[i]);
      }
      const CPoseMesuree pose = mEstimateur.Estimer(melanges);
      ASSERT_TRUE(pose.valide);
      for (size_t d = 0; d < vus.size(); ++d) {
        ASSERT_EQ(ordre[pose.pointDuDisque[d]], static_cast<int>(d));
      }
      double dt, dr;
      Ecarts(pose.bMp, p, dt, dr);
      EXPECT_LT(dt, 1e-6);
    } while (std::next_permutation(ordre.begin(), ordre.end()));
  }
}

TEST_F(Pose, PointManquantOuEnTrop)
{
  struct CCas
  {
    const char* nom;
    std::vector<int> disquesVus;     // in the order given to the estimator
    std::vector<CPointImage> enTrop; // dots added after them
    unsigned drapeaux;
  };
  const std::vector<CCas> cas = {
    {"corner 0 hidden", {4, 3, 2, 1}, {}, kDisqueManquant},
    {"corner 1 hidden", {2, 0, 4, 3}, {}, kDisqueManquant},
    {"corner 2 hidden", {1, 4, 0, 3}, {}, kDisqueManquant},
    {"corner 3 hidden", {0, 1, 2, 4}, {}, kDisqueManquant},
    {"fifth disc hidden: the four corners look the same turned", {0, 1, 2, 3}, {}, kAppariementAmbigu},
    {"a stray dot outside", {3, 1, 4, 0, 2}, {{600, 50}}, kPointsEnTrop},
    {"a stray dot inside", {0, 1, 2, 3, 4}, {{300, 250}}, kPointsEnTrop},
    {"a stray dot and a corner hidden", {4, 1, 2, 3}, {{100, 400}}, kDisqueManquant | kPointsEnTrop},
    {"three dots", {0, 1, 4}, {}, kTropPeuDePoints},
    {"nine dots", {0, 1, 2, 3, 4}, {{10, 10}, {20, 470}, {630, 10}, {630, 470}}, kTropDePoints},
    {"unrelated dots", {}, {{10, 10}, {20, 400}, {300, 20}, {600, 470}, {320, 200}}, kSansAppariement},
  };
  for (const CPoseVraie& p : PosesTirees(4, 31)) {
    const std::vector<CPointImage> vus = Points(p);
    for (const CCas& c : cas) {
      std::vector<CPointImage> points;
      for (int d : c.disquesVus) {
        points.push_back(vus[d]);
      }
      points.insert(points.end(), c.enTrop.begin(), c.enTrop.end());
      const CPoseMesuree pose = mEstimateur.Estimer(points);
      EXPECT_EQ(MotsDrapeaux(pose.drapeaux & ~unsigned(kPoseAmbigue)), MotsDrapeaux(c.drapeaux)) << c.nom;
      const bool attendue = !(c.drapeaux & (kAppariementAmbigu | kTropPeuDePoints | kTropDePoints | kSansAppariement));
      ASSERT_EQ(pose.valide, attendue) << c.nom;
      if (!attendue) {
        continue;
      }
      for (size_t k = 0; k < c.disquesVus.size(); ++k) {
        EXPECT_EQ(pose.pointDuDisque[c.disquesVus[k]], static_cast<int>(k)) << c.nom;
      }
      double dt, dr;
      Ecarts(pose.bMp, p, dt, dr);
      EXPECT_LT(dt, 1e-6) << c.nom << " err " << pose.erreurPx << " other " << pose.erreurAutrePx << " "
                          << MotsDrapeaux(pose.drapeaux);
      EXPECT_LT(dr, 1e-6) << c.nom;
    }
  }
}

TEST(MotsDrapeaux, MotsSeparesParUneBarre)
{
  EXPECT_EQ(MotsDrapeaux(0), "");
  EXPECT_EQ(MotsDrapeaux(kPoseAmbigue), "ambiguous_pose");
  EXPECT_EQ(MotsDrapeaux(kDisqueManquant | kPointsEnTrop | kPoseAmbigue), "missing_disc|extra_dots|ambiguous_pose");
}
} // namespace
