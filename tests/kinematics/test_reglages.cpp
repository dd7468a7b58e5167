// The lab's settings file read from real files: the generic line reader, the [platform] section, and
// every error naming the file, the line and what is wrong.
#include "ReferenceCinematique.h"

#include <goughkin/CCinematiqueGough.h>
#include <goughkin/CGeometrieGough.h>
#include <goughkin/CLecteurReglages.h>
#include <support/CDossierTemporaire.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace
{

// The settings file gives angles in degrees, while std::cos and std::sin take radians.
constexpr double kDegre = 3.14159265358979323846 / 180;

// Puts one settings text in a real file, lab.conf, inside a directory of its own, so that each
// test or table row reads through the file system without sharing a path.
class CFichierReglages
{
public:
  explicit CFichierReglages(const std::string& texte) : mChemin(mDossier.LireChemin() + "/lab.conf")
  {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. A reader called after the constructor therefore finds the whole text.
    std::ofstream(mChemin) << texte;
  }
  const std::string& Chemin() const { return mChemin; }

private:
  // Must stay declared before mChemin: members are initialised in declaration order, and mChemin's
  // initialiser reads this directory's path.
  CDossierTemporaire mDossier;
  std::string mChemin;
};

// The message of the error that reading the [platform] section throws ("" when none).
std::string LireErreur(const std::string& chemin)
{
  // The geometry itself is discarded. Only CErreurReglages is turned into text; an exception of
  // another type leaves this function and fails the calling test.
  try {
    LireGeometrie(chemin);
  } catch (const CErreurReglages& e) {
    return e.what();
  }
  return "";
}

// All six joints are listed because a partial set is refused, as the error table below checks. The
// final newline lets a test append its next keyword directly after this text.
const char kJointsDefaut[] = "plate_joint 0 0.1 -0.1 0\nplate_joint 1 0.1 0.1 0\nplate_joint 2 -0.05 0.14 0\n"
                             "plate_joint 3 -0.15 0.03 0\nplate_joint 4 -0.15 -0.03 0\nplate_joint 5 -0.05 -0.14 0\n";

} // namespace

TEST(LecteurReglages, NombresStricts)
{
  // Each row is a word, whether it must be accepted, and its value, which is not used for a
  // refused word. The refused ones include forms that strtod alone would take: hexadecimal, inf,
  // nan, a leading space, and a number followed by other characters.
  struct CCas
  {
    const char* mot;
    bool nombre;
    double valeur;
  } cas[] = {
    {"0.25", true, 0.25}, {"-12", true, -12}, {"+5", true, 5},     {"1e-3", true, 1e-3}, {"2.", true, 2},
    {".5", true, 0.5},    {"-0", true, -0.0}, {"", false, 0},      {"1,5", false, 0},    {"2m", false, 0},
    {"0x10", false, 0},   {"inf", false, 0},  {"nan", false, 0},   {"1e999", false, 0},  {"+-1", false, 0},
    {"++1", false, 0},    {"-", false, 0},    {"1e", false, 0},    {" 1", false, 0},     {"1.2.3", false, 0},
    {"e5", false, 0},     {"--1", false, 0},  {"1e+5", true, 1e5},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(std::string("'") + c.mot + "'");
    // A marker that no accepted row has as its value: a refused word must leave the output at 42,
    // not at zero or at a half-read number.
    double v = 42;
    EXPECT_EQ(LireNombreStrict(c.mot, v), c.nombre);
    // The comparison is exact, but -0.0 equals 0.0, so the "-0" row does not check the sign.
    EXPECT_EQ(v, c.nombre ? c.valeur : 42);
  }
}

TEST(LecteurReglages, SectionsCommentairesEtLignes)
{
  const CFichierReglages f("# lab\n"
                           "speed 1 2   # before any section: platform\n"
                           "\n"
                           "[camera]\n"
                           "focal 800 800\n"
                           "   [target]   \n"
                           "disc 0.01 -0.02\t0.003\n"
                           "[platform]\n"
                           "other\n");
  const std::vector<CReglage> plateforme = LireReglages(f.Chemin(), "platform");
  ASSERT_EQ(plateforme.size(), 2u);
  EXPECT_EQ(plateforme[0].ligne, 2);
  EXPECT_EQ(plateforme[0].motCle, "speed");
  EXPECT_EQ(plateforme[0].valeurs, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(plateforme[1].ligne, 9);
  // A keyword without values passes the generic reader; the number of values is checked later,
  // when they are converted.
  EXPECT_TRUE(plateforme[1].valeurs.empty());
  const std::vector<CReglage> cible = LireReglages(f.Chemin(), "target");
  ASSERT_EQ(cible.size(), 1u);
  EXPECT_EQ(cible[0].fichier, f.Chemin());
  EXPECT_EQ(cible[0].section, "target");
  // The tab before 0.003 separates values just as a space does.
  EXPECT_EQ(LireNombres(cible[0], 3, "x y r"), (std::vector<double>{0.01, -0.02, 0.003}));
}

TEST(LecteurReglages, GeometrieDUnLabo)
{
  // A lab's own platform: the base as a circle, the plate joint by joint, other sections skipped.
  const CFichierReglages f(std::string("[camera]\nsize 640 480\n[platform]\n"
                                       "base 0.3 -10 10 110 130 230 250\n") +
                           kJointsDefaut + "retracted_length 0.4\nstroke 0.01 0.16\n[target]\ndisc 1 2\n");
  const CGeometrieGough g = LireGeometrie(f.Chemin());
  EXPECT_EQ(g.LongueurRentree(), 0.4);
  EXPECT_EQ(g.CourseMin(), 0.01);
  EXPECT_EQ(g.CourseMax(), 0.16);
  // Joint 2 takes the third angle: after the radius 0.3 come -10, 10, then 110 degrees.
  EXPECT_NEAR(g.ArticulationsBase()[2][0], 0.3 * std::cos(110 * kDegre), 1e-15);
  EXPECT_NEAR(g.ArticulationsBase()[2][1], 0.3 * std::sin(110 * kDegre), 1e-15);
  EXPECT_EQ(g.ArticulationsPlateau()[3], (CPoint3{-0.15, 0.03, 0}));
  // Its kinematics: home at mid-stroke, the reference lengths there.
  const CCinematiqueGough c(g);
  // Mid-stroke is (0.01 + 0.16) / 2 = 0.085 m, so each leg measures 0.4 + 0.085 = 0.485 m.
  for (double l : CalculerLongueursReference(g, c.PoseRepos())) EXPECT_NEAR(l, 0.4 + 0.085, 1e-12);
}

TEST(LecteurReglages, FichierVideDonneLaGeometrieParDefaut)
{
  const CFichierReglages f("# nothing set\n\n[camera]\nsize 640 480\n");
  const CGeometrieGough g = LireGeometrie(f.Chemin());
  const CGeometrieGough defaut;
  EXPECT_EQ(g.ArticulationsBase(), defaut.ArticulationsBase());
  EXPECT_EQ(g.ArticulationsPlateau(), defaut.ArticulationsPlateau());
  EXPECT_EQ(g.LongueurRentree(), defaut.LongueurRentree());
}

TEST(LecteurReglages, ErreursNommentFichierLigneEtFaute)
{
  struct CCas
  {
    const char* texte;
    // Texts starting with ":N:" blame one line; those starting with ": " concern the settings
    // taken together. For example, "stroke -0.4 0.1" leaves the retracted length at its default
    // 0.345, so the shortest leg is 0.345 - 0.4 = -0.055 m.
    const char* erreur; // after "FILE"
  } cas[] = {
    {"basse 0.25 -12 12 108 132 228 252\n",
     ":1: unknown keyword 'basse' in [platform] (keywords: base, base_joint, plate, plate_joint, retracted_length, "
     "stroke)"},
    {"# a comment\nbase 0.25 -12 12 108 132 228\n",
     ":2: base takes 7 numbers (the radius in metres and six angles in degrees), not 6"},
    {"plate 0.15 -48 48 72 168 192 288 0\n",
     ":1: plate takes 7 numbers (the radius in metres and six angles in degrees), not 8"},
    {"retracted_length 0.3x\n", ":1: retracted_length: '0.3x' is not a number"},
    {"retracted_length 0,345\n", ":1: retracted_length: '0,345' is not a number"},
    {"retracted_length nan\n", ":1: retracted_length: 'nan' is not a number"},
    {"retracted_length\n", ":1: retracted_length takes 1 number (the leg's length at stroke 0, metres), not 0"},
    {"retracted_length -0.1\n", ":1: retracted_length: the length is not positive"},
    {"retracted_length 0.3\n\nretracted_length 0.4\n", ":3: retracted_length is given twice (first on line 1)"},
    {"stroke 0.1 0.05\n", ":1: stroke: the smallest stroke is not below the largest"},
    {"stroke 0.1 0.1\n", ":1: stroke: the smallest stroke is not below the largest"},
    {"stroke -0.4 0.1\n", ": the shortest leg, -0.055 m, is not positive"},
    {"base -0.25 -12 12 108 132 228 252\n", ":1: base: the radius is negative"},
    {"base_joint 6 0 0 0\n", ":1: base_joint: the joint's index '6' is not 0 to 5"},
    {"base_joint 1.5 0 0 0\n", ":1: base_joint: the joint's index '1.5' is not 0 to 5"},
    {"plate_joint 0 0.1 0.1\n",
     ":1: plate_joint takes 4 numbers (the joint's index 0 to 5 and X Y Z in metres), not 3"},
    {"plate_joint 2 0 0 0\nplate_joint 2 0 0 0\n", ":2: plate_joint 2 is given twice (first on line 1)"},
    {"plate_joint 2 0 0 0\nplate_joint 4 0 0 0\n", ": plate_joint: joints 0, 1, 3, 5 are not given (give all six)"},
    {"base 0.25 -12 12 108 132 228 252\nbase_joint 0 0 0 0\n",
     ":2: base_joint: the base joints are already given as a circle (line 1)"},
    {"plate_joint 0 0 0 0\nplate 0.15 -48 48 72 168 192 288\n",
     ":2: plate: the plate joints are already given one by one (line 1)"},
    {"[platfrom]\n", ":1: unknown section [platfrom] (sections: [platform], [camera], [target])"},
    {"[camera]\nsize 1 2\n[camera\n", ":3: a section line is [NAME] alone, not '[camera'"},
    {"[target] disc 1 2\n", ":1: a section line is [NAME] alone, not '[target] disc 1 2'"},
    {"plate 0 -48 48 72 168 192 288\n",
     ": singular geometry: every leg at mid-stroke gives no pose: the pose found is singular (distance to a "
     "singularity 0, under 1e-06)"},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.texte);
    const CFichierReglages f(c.texte);
    // The whole message is compared, so any change of wording in the reader must be repeated in
    // the table.
    EXPECT_EQ(LireErreur(f.Chemin()), f.Chemin() + c.erreur);
  }
}

TEST(LecteurReglages, FichierIllisible)
{
  const CDossierTemporaire dossier;
  const std::string absent = dossier.LireChemin() + "/absent.conf";
  EXPECT_EQ(LireErreur(absent), absent + ": cannot be read: No such file or directory");
  // On Linux a directory can be opened for reading and only the read fails, so this covers a
  // different failure from the absent file.
  EXPECT_EQ(LireErreur(dossier.LireChemin()), dossier.LireChemin() + ": cannot be read: Is a directory");
}
