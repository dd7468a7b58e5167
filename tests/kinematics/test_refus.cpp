// What the kinematics refuses: poses beyond the legs' reach (which legs, by how much, against the
// reference lengths), singular geometries, and strokes that give no pose.
#include "ReferenceCinematique.h"

#include <goughkin/CCinematiqueGough.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

namespace
{

constexpr double kDegre = 3.14159265358979323846 / 180;

// The amount the message gives for a leg ("leg K stroke S m is D m above|below ..."), or NAN.
double LireEcart(const std::string& message, int jambe, const char* sens)
{
  const std::string debut = "leg " + std::to_string(jambe) + " stroke ";
  const std::size_t ou = message.find(debut);
  // NAN is within no tolerance, so a leg missing from the message makes the caller's EXPECT_NEAR
  // fail.
  if (ou == std::string::npos) return NAN;
  const std::size_t est = message.find(" m is ", ou);
  const std::size_t apres = message.find(std::string(" m ") + sens + " its range 0 to 0.14 m", est);
  if (est == std::string::npos || apres == std::string::npos) return NAN;
  // Skips the six characters of " m is "; strtod then stops at the space before the unit.
  return std::strtod(message.c_str() + est + 6, nullptr);
}

// The shifts are added to home's position, while the angles replace home's, which are zero.
struct CCasHorsPortee
{
  const char* nom;
  double dx, dy, dz, roulis, tangage, lacet; // from home, metres and degrees
};

// Every row must put at least one leg out of range. For un_peu_haut, z is about 0.4596 m and each
// leg 0.4853 m long, a stroke of 0.1403 m: only some 0.3 mm too long, which tests the limit
// closely. The names end up in the test names, so they must be unique and keep to letters, digits
// and underscores.
const CCasHorsPortee kHorsPortee[] = {
  {"tres_haut", 0, 0, 0.2, 0, 0, 0},
  {"tres_bas", 0, 0, -0.2, 0, 0, 0},
  {"loin_en_x", 0.3, 0, 0, 0, 0, 0},
  {"trop_tourne", 0, 0, 0, 0, 0, 60},
  {"un_peu_haut", 0, 0, 0.075, 0, 0, 0},
  {"penche", 0.02, 0, 0, 0, 40, 0},
  {"bord_de_boite", 0.05, 0.05, 0.05, 10, 10, 15},
};

// The case's name, not its bytes, in the test runner's listing.
void PrintTo(const CCasHorsPortee& cas, std::ostream* sortie)
{
  *sortie << cas.nom;
}

} // namespace

class HorsPortee : public testing::TestWithParam<CCasHorsPortee>
{
};

// The reference decides which legs are out of range and by how much; the message must then name
// those legs with the right amount and side, and leave out the others.
TEST_P(HorsPortee, DitQuellesJambesEtDeCombien)
{
  const CCasHorsPortee& cas = GetParam();
  const CCinematiqueGough c;
  CPosePlateau pose = c.PoseRepos();
  pose.x += cas.dx;
  pose.y += cas.dy;
  pose.z += cas.dz;
  pose.roulis = cas.roulis * kDegre;
  pose.tangage = cas.tangage * kDegre;
  pose.lacet = cas.lacet * kDegre;
  const CResultatInverse r = c.CalculerInverse(pose);
  const std::array<double, 6> reference = CalculerLongueursReference(c.Geometrie(), pose);
  EXPECT_FALSE(r.atteignable);
  int horsCourse = 0;
  for (int i = 0; i < 6; ++i) {
    const double course = reference[i] - 0.345;
    SCOPED_TRACE("leg " + std::to_string(i));
    if (course > 0.14) {
      ++horsCourse;
      EXPECT_NEAR(LireEcart(r.message, i, "above"), course - 0.14, 1e-8) << r.message;
    } else if (course < 0) {
      ++horsCourse;
      EXPECT_NEAR(LireEcart(r.message, i, "below"), -course, 1e-8) << r.message;
    } else {
      // The space after the number closes it, so that one leg's number cannot match the beginning
      // of a longer one.
      EXPECT_EQ(r.message.find("leg " + std::to_string(i) + " "), std::string::npos) << r.message;
    }
  }
  // Guards the table itself: a row with every leg in range would prove nothing about the amounts.
  EXPECT_GT(horsCourse, 0);
}

INSTANTIATE_TEST_SUITE_P(CinematiqueGough, HorsPortee, testing::ValuesIn(kHorsPortee),
                         [](const testing::TestParamInfo<CCasHorsPortee>& info) { return info.param.nom; });

// NaN compares false with both ends of a range, so range checks alone could let it through; it
// needs a refusal of its own.
TEST(CinematiqueGough, PoseNonFinieRefusee)
{
  const CCinematiqueGough c;
  CPosePlateau pose = c.PoseRepos();
  pose.lacet = NAN;
  const CResultatInverse r = c.CalculerInverse(pose);
  EXPECT_FALSE(r.atteignable);
  EXPECT_EQ(r.message, "the pose is not finite");
}

// The solver's constructor must throw for a geometry whose legs cannot hold the plate. With all
// the plate joints at one point, for instance, the plate can turn about that point without
// changing any leg's length.
TEST(CinematiqueGough, GeometriesSingulieresRefusees)
{
  const CGeometrieGough defaut;
  const std::array<CPoint3, 6> unPoint = {
    {{0.05, 0.02, 0}, {0.05, 0.02, 0}, {0.05, 0.02, 0}, {0.05, 0.02, 0}, {0.05, 0.02, 0}, {0.05, 0.02, 0}}};
  const std::array<CPoint3, 6> auCentre{};
  struct CCas
  {
    const char* nom;
    std::array<CPoint3, 6> base, plateau;
  } cas[] = {
    {"every plate joint at one point", defaut.ArticulationsBase(), unPoint},
    {"every plate joint at the plate's origin", defaut.ArticulationsBase(), auCentre},
    // Six parallel legs: nothing holds the plate's turn about z, nor its slide across.
    {"plate joints above the base joints", defaut.ArticulationsBase(), defaut.ArticulationsBase()},
    {"every base joint at one point", unPoint, defaut.ArticulationsPlateau()},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.nom);
    // These strokes put mid-stroke at 0.07 m, a leg length of 0.415 m as in the default platform;
    // only the joints differ.
    const CGeometrieGough g(c.base, c.plateau, 0.345, 0, 0.14);
    try {
      CCinematiqueGough cinematique(g);
      // Reached only if the constructor returned without throwing.
      ADD_FAILURE() << "not refused";
    } catch (const CErreurGeometrie& e) {
      EXPECT_EQ(std::string(e.what()).rfind("singular geometry: every leg at mid-stroke gives no pose: ", 0), 0u)
        << e.what();
    }
  }
}

// The strokes are checked before any solving, and the message names the leg at fault. The last row
// sits on the limit: -0.345 + 0.345 is a length of zero, which is refused like a negative one.
TEST(CinematiqueGough, DirecteSansPoseRendUnEchec)
{
  const CCinematiqueGough c;
  struct CCas
  {
    const char* nom;
    std::array<double, 6> courses;
    CIssueDirecte issue;
    const char* debut;
  } cas[] = {
    {"a stroke not a number",
     {0.07, 0.07, NAN, 0.07, 0.07, 0.07},
     CIssueDirecte::Invalide,
     "leg 2 stroke nan m gives no positive length"},
    {"an infinite stroke",
     {0.07, 0.07, 0.07, 0.07, 0.07, INFINITY},
     CIssueDirecte::Invalide,
     "leg 5 stroke inf m gives no positive length"},
    {"a leg of length zero",
     {-0.345, 0.07, 0.07, 0.07, 0.07, 0.07},
     CIssueDirecte::Invalide,
     "leg 0 stroke -0.345 m gives no positive length"},
  };
  for (const CCas& k : cas) {
    SCOPED_TRACE(k.nom);
    const CResultatDirecte r = c.CalculerDirecte(k.courses);
    EXPECT_FALSE(r.pose);
    EXPECT_EQ(r.issue, k.issue);
    EXPECT_EQ(r.message.rfind(k.debut, 0), 0u) << r.message;
  }
}

TEST(CinematiqueGough, DirecteDeJambesInassemblablesRendUnEchec)
{
  // One leg two metres longer than the five others: no pose, whichever way Newton fails.
  const CCinematiqueGough c;
  const CResultatDirecte r = c.CalculerDirecte({2.0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(r.pose);
  // Newton may run out of steps or meet a singular Jacobian on the way; either is a correct answer
  // here, but the steps stay within the cap and a message is given.
  EXPECT_TRUE(r.issue == CIssueDirecte::NonConvergee || r.issue == CIssueDirecte::Singuliere) << r.message;
  EXPECT_LE(r.pas, CCinematiqueGough::kPasMax);
  EXPECT_FALSE(r.message.empty());
}

TEST(CinematiqueGough, DirecteDepuisUnePoseSinguliereRendUnEchec)
{
  // Started with the plate lying in the base's plane, the legs all horizontal: the Jacobian has no
  // vertical column.
  const CCinematiqueGough c;
  CPosePlateau aPlat;
  std::array<double, 6> courses;
  courses.fill(0.07);
  // These strokes are home's own and can be solved from there, so the failure comes from the
  // starting pose alone, at the first step.
  const CResultatDirecte r = c.CalculerDirecte(courses, aPlat);
  EXPECT_FALSE(r.pose);
  EXPECT_EQ(r.issue, CIssueDirecte::Singuliere);
  EXPECT_EQ(r.message, "singular Jacobian at step 1: the legs do not hold the plate");
}
