// The rendered scene against the analytic projection of the target, computed here on its own: the
// plate's points through the pinhole one by one, the discs' images as fine polygons.
#include <labsim/CRenduScene.h>
#include <scene/ProjectionCible.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{

using scene::CMatrice3;
using scene::CVecteur3;

constexpr double kPi = 3.14159265358979323846;

// The rotation by `angle` radians about the unit axis, by Rodrigues' formula.
CMatrice3 TournerAutour(CVecteur3 axe, double angle)
{
  const double n = std::sqrt(axe[0] * axe[0] + axe[1] * axe[1] + axe[2] * axe[2]);
  for (double& a : axe) a /= n;
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double x = axe[0], y = axe[1], z = axe[2];
  return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
           {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
           {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}

struct CPixel
{
  double u;
  double v;
};

// A plate point (x, y, on the top) through the pinhole of the test's camera: straight down from
// height `hauteurCamera`, image x along the base's x and image y along the base's -y.
struct CProjectionReference
{
  scene::CModeleCamera camera;
  scene::CModeleCible cible;
  scene::CPoseRigide plaque;

  CPixel Projeter(double x, double y) const
  {
    const CVecteur3 local{x, y, cible.mHauteur};
    CVecteur3 base{};
    for (int i = 0; i < 3; ++i) {
      base[i] = plaque.mTranslation[i];
      for (int j = 0; j < 3; ++j) base[i] += plaque.mRotation[i][j] * local[j];
    }
    const double xc = base[0] - camera.mPose.mTranslation[0];
    const double yc = -(base[1] - camera.mPose.mTranslation[1]);
    const double zc = -(base[2] - camera.mPose.mTranslation[2]);
    return {camera.mU0 + camera.mFocale * xc / zc, camera.mV0 + camera.mFocale * yc / zc};
  }

  // The area and centroid of a closed outline of the plate top, by the shoelace formula.
  template <typename Contour>
  std::array<double, 3> MesurerContour(int points, Contour contour) const
  {
    double aire = 0, su = 0, sv = 0;
    CPixel p = Projeter(contour(0)[0], contour(0)[1]);
    for (int k = 1; k <= points; ++k) {
      const auto xy = contour(k % points);
      const CPixel q = Projeter(xy[0], xy[1]);
      const double croix = p.u * q.v - q.u * p.v;
      aire += croix;
      su += (p.u + q.u) * croix;
      sv += (p.v + q.v) * croix;
      p = q;
    }
    return {std::fabs(aire) / 2, su / (3 * aire), sv / (3 * aire)};
  }

  std::array<double, 3> MesurerDisque(std::size_t d) const
  {
    const auto c = cible.mDisques[d];
    return MesurerContour(20000, [&](int k) {
      const double a = 2 * kPi * k / 20000;
      return std::array<double, 2>{c[0] + cible.mRayon * std::cos(a), c[1] + cible.mRayon * std::sin(a)};
    });
  }

  double MesurerPlateau() const
  {
    const double d = cible.mCote / 2;
    const std::array<std::array<double, 2>, 4> coins{{{-d, -d}, {d, -d}, {d, d}, {-d, d}}};
    return MesurerContour(4, [&](int k) { return coins[k]; })[0];
  }
};

scene::CModeleCamera FormerCamera()
{
  // Straight down, 0.5 m above the target top at height 0, written out here rather than built by
  // the library.
  scene::CModeleCamera camera;
  camera.mPose.mRotation = {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  camera.mPose.mTranslation = {0, 0, 0.5};
  return camera;
}

// The plate at home: its top at height 0.
scene::CPoseRigide PoserALaMaison()
{
  scene::CPoseRigide pose;
  pose.mTranslation = {0, 0, -0.02};
  return pose;
}

// Seeded poses within the platform's reach: tilts up to 10 degrees, turns up to 30, shifts of a
// few centimetres.
std::vector<scene::CPoseRigide> TirerPoses()
{
  std::mt19937 aleatoire(31);
  std::uniform_real_distribution<double> unite(-1, 1);
  std::vector<scene::CPoseRigide> poses{PoserALaMaison()};
  for (int n = 0; n < 8; ++n) {
    scene::CPoseRigide pose;
    const CMatrice3 inclinaison =
      TournerAutour({unite(aleatoire), unite(aleatoire), 0}, 10 * kPi / 180 * unite(aleatoire));
    const CMatrice3 lacet = TournerAutour({0, 0, 1}, 30 * kPi / 180 * unite(aleatoire));
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        pose.mRotation[i][j] = 0;
        for (int k = 0; k < 3; ++k) pose.mRotation[i][j] += inclinaison[i][k] * lacet[k][j];
      }
    }
    pose.mTranslation = {0.02 * unite(aleatoire), 0.02 * unite(aleatoire), -0.02 + 0.03 * unite(aleatoire)};
    poses.push_back(pose);
  }
  return poses;
}

// The centroid of the grey levels above the plate's, over a window around the reference.
std::array<double, 3> MesurerImage(const std::vector<unsigned char>& pixels, unsigned largeur, int grisPlateau,
                                   CPixel centre, int demiFenetre)
{
  double masse = 0, su = 0, sv = 0;
  for (int i = static_cast<int>(centre.v) - demiFenetre; i <= static_cast<int>(centre.v) + demiFenetre; ++i) {
    for (int j = static_cast<int>(centre.u) - demiFenetre; j <= static_cast<int>(centre.u) + demiFenetre; ++j) {
      const double w = pixels[static_cast<std::size_t>(i) * largeur + j] - grisPlateau;
      masse += w;
      su += w * j;
      sv += w * i;
    }
  }
  return {masse, su / masse, sv / masse};
}

TEST(RenduScene, LesDisquesRendusOntLeCentroideDeLaProjectionExacte)
{
  const scene::CModeleCible cible;
  const scene::CModeleCamera camera = FormerCamera();
  labsim::CRenduScene rendu(camera, cible, 0, 1);
  std::vector<unsigned char> pixels;
  for (const scene::CPoseRigide& pose : TirerPoses()) {
    rendu.Rendre(&pose, pixels);
    ASSERT_EQ(pixels.size(), 640u * 480u);
    const CProjectionReference reference{camera, cible, pose};
    for (std::size_t d = 0; d < cible.mDisques.size(); ++d) {
      const auto attendu = reference.MesurerDisque(d);
      const auto mesure = MesurerImage(pixels, 640, cible.mGrisPlateau, {attendu[1], attendu[2]}, 20);
      EXPECT_NEAR(mesure[1], attendu[1], 0.05) << "disc " << d;
      EXPECT_NEAR(mesure[2], attendu[2], 0.05) << "disc " << d;
      // The disc's whole area, grey 220 over 40: a radius a pixel off would be far out.
      EXPECT_NEAR(mesure[0], 180 * attendu[0], 0.002 * 180 * attendu[0]) << "disc " << d;
    }
  }
}

// The comparison above sees a focal length one pixel off (a depth bias near a millimetre).
TEST(RenduScene, UneFocaleDUnPixelDeTropSeVoitAuxCentroides)
{
  const scene::CModeleCible cible;
  const scene::CModeleCamera camera = FormerCamera();
  scene::CModeleCamera fausse = camera;
  fausse.mFocale += 1;
  labsim::CRenduScene rendu(fausse, cible, 0, 1);
  std::vector<unsigned char> pixels;
  const scene::CPoseRigide pose = PoserALaMaison();
  rendu.Rendre(&pose, pixels);
  const CProjectionReference reference{camera, cible, pose};
  double pire = 0;
  for (std::size_t d = 0; d < cible.mDisques.size(); ++d) {
    const auto attendu = reference.MesurerDisque(d);
    const auto mesure = MesurerImage(pixels, 640, cible.mGrisPlateau, {attendu[1], attendu[2]}, 20);
    pire = std::max({pire, std::fabs(mesure[1] - attendu[1]), std::fabs(mesure[2] - attendu[2])});
  }
  EXPECT_GT(pire, 0.1);
}

TEST(RenduScene, LeCentreDeChaqueDisqueDonneEstCeluiDeLaProjectionExacte)
{
  const scene::CModeleCible cible;
  const scene::CModeleCamera camera = FormerCamera();
  for (const scene::CPoseRigide& pose : TirerPoses()) {
    const auto centres = scene::CalculerCentresDisques(camera, cible, pose);
    ASSERT_TRUE(centres);
    const CProjectionReference reference{camera, cible, pose};
    for (std::size_t d = 0; d < cible.mDisques.size(); ++d) {
      const auto attendu = reference.MesurerDisque(d);
      EXPECT_NEAR((*centres)[d][0], attendu[1], 1e-4) << "disc " << d;
      EXPECT_NEAR((*centres)[d][1], attendu[2], 1e-4) << "disc " << d;
    }
  }
}

TEST(RenduScene, ALaMaisonLesDisquesTombentAuxPointsConvenus)
{
  const auto centres =
    scene::CalculerCentresDisques(scene::FormerCameraParDefaut(0.0), scene::CModeleCible{}, PoserALaMaison());
  ASSERT_TRUE(centres);
  const std::array<std::array<double, 2>, 5> attendus{{{416, 144}, {224, 144}, {224, 336}, {416, 336}, {368, 240}}};
  for (std::size_t d = 0; d < attendus.size(); ++d) {
    EXPECT_NEAR((*centres)[d][0], attendus[d][0], 1e-9);
    EXPECT_NEAR((*centres)[d][1], attendus[d][1], 1e-9);
  }
}

TEST(RenduScene, LePlateauCouvreLAireDeSonImageSurLeSol)
{
  const scene::CModeleCible cible;
  const scene::CModeleCamera camera = FormerCamera();
  labsim::CRenduScene rendu(camera, cible, 0, 1);
  std::vector<unsigned char> pixels;
  for (const scene::CPoseRigide& pose : TirerPoses()) {
    rendu.Rendre(&pose, pixels);
    const CProjectionReference reference{camera, cible, pose};
    double disques = 0;
    for (std::size_t d = 0; d < cible.mDisques.size(); ++d) disques += reference.MesurerDisque(d)[0];
    double masse = 0;
    for (unsigned char p : pixels) masse += p - cible.mGrisSol;
    const double attendu = 20 * reference.MesurerPlateau() + 180 * disques;
    EXPECT_NEAR(masse, attendu, 1e-4 * attendu);
  }
}

TEST(RenduScene, SansPlaqueOuDerriereLaCameraLeSolSeul)
{
  const scene::CModeleCible cible;
  const scene::CModeleCamera camera = FormerCamera();
  labsim::CRenduScene rendu(camera, cible, 0, 1);
  scene::CPoseRigide auDessus = PoserALaMaison();
  auDessus.mTranslation[2] = 0.6;
  std::vector<unsigned char> pixels;
  for (const scene::CPoseRigide* pose :
       {static_cast<const scene::CPoseRigide*>(nullptr), static_cast<const scene::CPoseRigide*>(&auDessus)}) {
    rendu.Rendre(pose, pixels);
    ASSERT_EQ(pixels.size(), 640u * 480u);
    for (unsigned char p : pixels) ASSERT_EQ(p, cible.mGrisSol);
  }
}

TEST(RenduScene, LeBruitEstGaussienDeLEcartDemandeEtLeMemePourLaMemeGraine)
{
  const scene::CModeleCible cible;
  const scene::CModeleCamera camera = FormerCamera();
  labsim::CRenduScene premier(camera, cible, 2, 7), second(camera, cible, 2, 7), autre(camera, cible, 2, 8);
  std::vector<unsigned char> a, b, c;
  premier.Rendre(nullptr, a);
  second.Rendre(nullptr, b);
  autre.Rendre(nullptr, c);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  double somme = 0, carres = 0;
  for (unsigned char p : a) {
    somme += p - 20.0;
    carres += (p - 20.0) * (p - 20.0);
  }
  const double moyenne = somme / a.size();
  // Rounding to whole grey levels adds 1/12 to the variance.
  const double ecart = std::sqrt(carres / a.size() - moyenne * moyenne - 1.0 / 12);
  EXPECT_NEAR(moyenne, 0, 0.02);
  EXPECT_NEAR(ecart, 2, 0.02);
  // The next frame has noise of its own.
  premier.Rendre(nullptr, b);
  EXPECT_NE(a, b);
}

} // namespace
