// The program gough, run as a user runs it: its lines against the reference lengths and the drive's
// laws, its refusals (one line on standard error, nothing on standard output) and their statuses.
#include "ReferenceCinematique.h"

#include <goughkin/CGeometrieGough.h>
#include <legdrive/CGoughArt.h>
#include <support/CDossierTemporaire.h>
#include <support/CProcessus.h>
#include <support/ProcessusEnfant.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr double kDegre = 3.14159265358979323846 / 180;

// The vector is taken by value, so the program's path goes into a copy and the caller can extend
// its own list and launch it again.
CResultatEnfant Lancer(std::vector<std::string> arguments)
{
  arguments.insert(arguments.begin(), GOUGH_PROGRAMME);
  return ExecuterProgramme(arguments, {});
}

// The numbers of one output line.
std::vector<double> LireLigne(const std::string& sortie)
{
  // A failed EXPECT does not stop the test, so the numbers are still read and the failure shows
  // the whole output.
  EXPECT_EQ(std::count(sortie.begin(), sortie.end(), '\n'), 1) << sortie;
  std::istringstream flux(sortie);
  std::vector<double> nombres;
  // Extraction stops at the first word that is not a number; callers compare the count with 6 to
  // notice a line cut short that way.
  for (double v; flux >> v;) nombres.push_back(v);
  return nombres;
}

// Seventeen significant digits bring a double back exactly when the program parses the text, so
// the comparisons do not suffer from the arguments' rounding. The longest such text, with sign,
// point and a three-digit exponent, takes 24 characters and fits the buffer.
std::vector<std::string> Ecrire(const std::array<double, 6>& v)
{
  std::vector<std::string> mots;
  for (double x : v) {
    char texte[40];
    std::snprintf(texte, sizeof texte, "%.17g", x);
    mots.push_back(texte);
  }
  return mots;
}

// A pose as the command line takes it: metres and degrees, where the reference function wants
// radians.
struct CPoseDegres
{
  double x, y, z, roulis, tangage, lacet;
};

// Each pose must stay within the legs' range, because the test expects status 0 from ik. They mix
// signs and sizes of angle so that a swapped axis or a wrong sign shows.
const CPoseDegres kPoses[] = {
  {0, 0, 0.3846, 0, 0, 0},      {0.01, -0.02, 0.4, 3, -2, 5}, {-0.03, 0.02, 0.37, -6, 4, -10},
  {0.02, 0.03, 0.41, 5, 5, 12}, {0, 0, 0.42, 0, 0, -14},
};

} // namespace

// Each pose goes round a loop: the reference gives the strokes, ik must print the same ones, and
// fk must give the pose back from them. fk is fed the reference strokes rather than ik's output,
// so an error in one command cannot cancel an error in the other.
TEST(Gough, IkDonneLesCoursesEtFkRendLaPose)
{
  const CGeometrieGough g;
  for (const CPoseDegres& p : kPoses) {
    SCOPED_TRACE(std::to_string(p.z) + " " + std::to_string(p.lacet));
    const std::array<double, 6> longueurs =
      CalculerLongueursReference(g, {p.x, p.y, p.z, p.roulis * kDegre, p.tangage * kDegre, p.lacet * kDegre});
    const std::vector<std::string> pose = Ecrire({p.x, p.y, p.z, p.roulis, p.tangage, p.lacet});

    std::vector<std::string> arguments = {"ik"};
    arguments.insert(arguments.end(), pose.begin(), pose.end());
    const CResultatEnfant ik = Lancer(arguments);
    ASSERT_EQ(ik.mStatut, 0) << ik.mErreurs;
    EXPECT_EQ(ik.mErreurs, "");
    const std::vector<double> courses = LireLigne(ik.mSortie);
    ASSERT_EQ(courses.size(), 6u);
    std::array<double, 6> coursesReference;
    for (int i = 0; i < 6; ++i) {
      // A stroke is the leg's length less the retracted length: a leg of 0.415 m has a stroke of
      // 0.07 m.
      coursesReference[i] = longueurs[i] - 0.345;
      EXPECT_NEAR(courses[i], coursesReference[i], 1e-9);
    }

    // The codes: the drive's output law of those strokes.
    arguments.insert(arguments.begin(), "--codes");
    const CResultatEnfant codes = Lancer(arguments);
    ASSERT_EQ(codes.mStatut, 0) << codes.mErreurs;
    CGoughArt art;
    // The drive's own class turns the reference strokes into codes, and the program's must equal
    // them exactly, with no tolerance.
    art.AllerEnPositionArticulaireAbsolue(coursesReference.data());
    const std::vector<double> lus = LireLigne(codes.mSortie);
    ASSERT_EQ(lus.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lus[i], art.mCodesSortie[i]) << i;

    std::vector<std::string> fk = {"fk"};
    const std::vector<std::string> s = Ecrire(coursesReference);
    fk.insert(fk.end(), s.begin(), s.end());
    const CResultatEnfant direct = Lancer(fk);
    ASSERT_EQ(direct.mStatut, 0) << direct.mErreurs;
    const std::vector<double> rendue = LireLigne(direct.mSortie);
    ASSERT_EQ(rendue.size(), 6u);
    const double attendue[6] = {p.x, p.y, p.z, p.roulis, p.tangage, p.lacet};
    // The first three numbers are metres and the last three degrees, hence the two tolerances.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(rendue[k], attendue[k], k < 3 ? 1e-9 : 1e-7) << k;

    // Sensor codes, as the drive reads them: the nearest code to each stroke.
    std::vector<std::string> fkCodes = {"--codes", "fk"};
    // The sensor's law, rounded to a whole code: 0.07 m gives 29945.02 + 3340 = 33285.02, so
    // 33285. Rounding moves a stroke by up to half a code, about 1.2e-6 m, which is why the pose
    // is compared below with much wider tolerances than for exact strokes.
    for (double c : coursesReference) fkCodes.push_back(std::to_string(std::lround(c * 427786.0 + 3340)));
    const CResultatEnfant parCodes = Lancer(fkCodes);
    ASSERT_EQ(parCodes.mStatut, 0) << parCodes.mErreurs;
    const std::vector<double> approchee = LireLigne(parCodes.mSortie);
    ASSERT_EQ(approchee.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(approchee[k], attendue[k], k < 3 ? 2e-5 : 5e-3) << k;
  }
}

// Each row gives the arguments, the status and the exact text on standard error. Status 2 goes
// with a command line of the wrong shape (command, option or count of numbers), status 1 with a
// value, pose or file that is refused. Legs are counted from 0 in the messages. A negative number
// such as -1 or -0.4 has to be read as a value, while -x is an unknown option.
TEST(Gough, RefusDUneLigneSansSortie)
{
  struct CCas
  {
    std::vector<std::string> arguments;
    int statut;
    std::string erreur;
  } cas[] = {
    {{}, 2, "gough: ik or fk is missing (see gough --help)\n"},
    {{"ik", "0", "0", "0.4", "0", "0"}, 2, "gough: ik takes 6 numbers, not 5 (see gough --help)\n"},
    {{"fk", "0", "0", "0", "0", "0", "0", "0"}, 2, "gough: fk takes 6 numbers, not 7 (see gough --help)\n"},
    {{"move", "0", "0", "0", "0", "0", "0"}, 2, "gough: unknown command 'move' (ik or fk) (see gough --help)\n"},
    {{"--verbose", "ik", "0", "0", "0.4", "0", "0", "0"}, 2, "gough: unknown option --verbose (see gough --help)\n"},
    {{"-x", "ik", "0", "0", "0.4", "0", "0", "0"}, 2, "gough: unknown option -x (see gough --help)\n"},
    {{"ik", "0", "0", "0.4", "0", "0", "0", "--geometry"}, 2, "gough: --geometry needs a file (see gough --help)\n"},
    {{"ik", "0", "0", "0.4x", "0", "0", "0"}, 1, "gough: ik: Z: \"0.4x\" is not a number\n"},
    {{"ik", "0", "0", "0.4", "nan", "0", "0"}, 1, "gough: ik: ROLL: \"nan\" is not a number\n"},
    {{"ik", "0", "0", "0.4", "0", "0", "1e999"}, 1, "gough: ik: YAW: 1e999 is out of range\n"},
    {{"fk", "0.07", "0.07", "0.07", "0.07", "0.07", "0,07"},
     1,
     "gough: fk: stroke of leg 5: \"0,07\" is not a number\n"},
    {{"--codes", "fk", "33286", "33286.5", "33286", "33286", "33286", "33286"},
     1,
     "gough: fk: code of leg 1: \"33286.5\" is not a whole number\n"},
    {{"--codes", "fk", "33286", "33286", "-1", "33286", "33286", "33286"},
     1,
     "gough: fk: code of leg 2: -1 is outside 0 to 65535\n"},
    {{"ik", "0", "0", "0.46", "0", "0", "0"},
     1,
     "gough: ik: pose out of reach: leg 0 stroke 0.140719801 m is 0.000719801348 m above its range 0 to 0.14 m; "
     "leg 1 stroke 0.140719801 m is 0.000719801348 m above its range 0 to 0.14 m; leg 2 stroke 0.140719801 m is "
     "0.000719801348 m above its range 0 to 0.14 m; leg 3 stroke 0.140719801 m is 0.000719801348 m above its range 0 "
     "to 0.14 m; leg 4 stroke 0.140719801 m is 0.000719801348 m above its range 0 to 0.14 m; leg 5 stroke 0.140719801 "
     "m is 0.000719801348 m above its range 0 to 0.14 m\n"},
    {{"fk", "0.07", "0.07", "0.07", "0.07", "0.07", "-0.4"},
     1,
     "gough: fk: leg 5 stroke -0.4 m gives no positive length\n"},
    {{"--geometry", "/nonexistent/lab.conf", "ik", "0", "0", "0.4", "0", "0", "0"},
     1,
     "gough: /nonexistent/lab.conf: cannot be read: No such file or directory\n"},
  };
  for (const CCas& c : cas) {
    std::string ligne;
    for (const std::string& a : c.arguments) ligne += a + " ";
    // The rows have no name, so the joined arguments identify the one that fails.
    SCOPED_TRACE(ligne);
    const CResultatEnfant r = Lancer(c.arguments);
    EXPECT_EQ(r.mStatut, c.statut);
    EXPECT_EQ(r.mErreurs, c.erreur);
    EXPECT_EQ(r.mSortie, "");
  }
}

// Leg 0 would be 2.345 m long and the others 0.345 m, which no position of the plate can join.
// Only the start of the message is fixed, as the solver may give up in more than one way; it must
// still be a single line.
TEST(Gough, JambesInassemblablesRefusees)
{
  const CResultatEnfant r = Lancer({"fk", "2", "0", "0", "0", "0", "0"});
  EXPECT_EQ(r.mStatut, 1);
  EXPECT_EQ(r.mSortie, "");
  EXPECT_EQ(r.mErreurs.rfind("gough: fk: ", 0), 0u) << r.mErreurs;
  EXPECT_EQ(std::count(r.mErreurs.begin(), r.mErreurs.end(), '\n'), 1);
}

TEST(Gough, GeometrieDuLabo)
{
  const CDossierTemporaire dossier;
  const std::string fichier = dossier.LireChemin() + "/lab.conf";
  // The stream is a temporary, closed at the end of this statement, so the whole text is in the
  // file before gough opens it. The camera section must not disturb the reading of the platform's
  // length.
  std::ofstream(fichier) << "# our platform\nretracted_length 0.4\n[camera]\nsize 640 480\n";
  // Longer legs by 0.055 m: the same pose, every stroke 0.055 m shorter.
  const CResultatEnfant defaut = Lancer({"ik", "0", "0", "0.45", "0", "0", "0"});
  // At this height a leg measures about 0.4763 m: a stroke of 0.1313 m by default and 0.0763 m
  // with the longer legs, both within 0 to 0.14 m, so neither run is refused.
  const CResultatEnfant labo = Lancer({"--geometry", fichier, "ik", "0", "0", "0.45", "0", "0", "0"});
  ASSERT_EQ(defaut.mStatut, 0) << defaut.mErreurs;
  ASSERT_EQ(labo.mStatut, 0) << labo.mErreurs;
  const std::vector<double> a = LireLigne(defaut.mSortie), b = LireLigne(labo.mSortie);
  ASSERT_EQ(b.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i] - b[i], 0.055, 1e-9);

  std::ofstream(fichier) << "retracted_length 0.4\nstroke 0 0.14 0.2\n";
  const CResultatEnfant faux = Lancer({"--geometry", fichier, "fk", "0", "0", "0", "0", "0", "0"});
  EXPECT_EQ(faux.mStatut, 1);
  EXPECT_EQ(faux.mSortie, "");
  EXPECT_EQ(faux.mErreurs,
            "gough: " + fichier + ":2: stroke takes 2 numbers (the smallest and largest stroke, metres), not 3\n");
}

// Help is a success and goes to standard output. Only its first line is compared, so the rest of
// the text can change freely.
TEST(Gough, AideEtSortiePleine)
{
  const CResultatEnfant aide = Lancer({"--help"});
  EXPECT_EQ(aide.mStatut, 0);
  EXPECT_EQ(aide.mSortie.rfind("Usage: gough [--geometry FILE] [--codes] ik X Y Z ROLL PITCH YAW\n", 0), 0u);
  EXPECT_EQ(aide.mErreurs, "");

  // Buffered output may meet the full disk only when it is flushed, so a program that ignores that
  // failure would end with status 0 and lose its result unnoticed.
  CProcessus plein({GOUGH_PROGRAMME, "ik", "0", "0", "0.4", "0", "0", "0"}, CSortie::DisquePlein);
  EXPECT_EQ(plein.Attendre(std::chrono::seconds(30)), 1);
  EXPECT_EQ(plein.LireErreurs(), "gough: standard output: No space left on device\n");
}
