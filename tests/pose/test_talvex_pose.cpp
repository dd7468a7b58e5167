// talvex-pose run as a user runs it: on rendered footage of the lab, with a real click under a
// private X server, its CSV against the poses the frames were drawn at.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <visp3/io/vpImageIo.h>

#include "COptionsPose.h"
#include "support/CCliqueur.h"
#include "support/CDossierTemporaire.h"
#include "support/CEnvironnementServeurX.h"
#include "support/CProcessus.h"
#include "support/Fichiers.h"
#include "support/Constantes.h"
#include "support/SceneCible.h"
#include "support/Textes.h"

namespace
{
using namespace std::chrono_literals;
const std::string kTalvexPose = std::string(TALVEX_BIN_DIR) + "/talvex-pose";
// Upper bound handed to each wait on a child process, and the limit of the polling loop in the
// SIGINT test.
constexpr auto kDelai = 120s;
// Nineteen columns, 18 commas: the time at index 0, disc d at 1+2d and 2+2d (disc 4 at 9 and 10),
// x y z from 11, the angles from 14, the reprojection error at 17, the flags at 18. VerifierCsv
// and the focal length test read fields by these indices, so a column added or moved changes them
// too.
const char* const kEntete =
  "time_s,u0,v0,u1,v1,u2,v2,u3,v3,u4,v4,x_m,y_m,z_m,roll_deg,pitch_deg,yaw_deg,reprojection_px,flags";

TEST(TalvexPose, LAideDitCommentLUtiliser)
{
  CProcessus aide({kTalvexPose, "--help"});
  EXPECT_EQ(aide.Attendre(kDelai), 0);
  EXPECT_EQ(aide.LireSortie(), kAidePose);
  EXPECT_EQ(aide.LireErreurs(), "");
}

TEST(TalvexPose, UneEntreeInvalideDonneUneLigneEtLeStatut2)
{
  CDossierTemporaire dossier;
  const std::string d = dossier.LireChemin();
  {
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before a program opens it.
    std::ofstream(d + "/geometrie.txt") << "[platform]\nfrobnicate 1 2 3\n";
  }
  // Each case is what follows the program's name. None may be empty, as its first argument labels
  // the failures. The last one pairs a usable CSV path with absent footage, for the check after
  // the loop.
  const std::vector<std::vector<std::string>> cas = {
    {"extra"},
    {"--frobnicate"},
    {"--replay"},
    {"--replay", d + "/absent.%04d.pgm"},
    {"--fps", "30"},
    {"--loop"},
    {"--replay", kMotifFilm, "--fps", "0"},
    {"--replay", kMotifFilm, "--fps", "fast"},
    {"--replay", kMotifFilm, "--frames", "0"},
    {"--replay", kMotifFilm, "--frames", "-3"},
    {"--replay", kMotifFilm, "--frames", "2.5"},
    {"--replay", kMotifFilm, "--loop=yes"},
    {"--replay", kMotifFilm, "--csv", d + "/absent/x.csv"},
    {"--replay", kMotifFilm, "--geometry", d + "/absent.txt"},
    {"--replay", kMotifFilm, "--geometry", d + "/geometrie.txt"},
    {"--replay", d + "/absent.%04d.pgm", "--csv", d + "/refus.csv"},
  };
  for (const auto& arguments : cas) {
    std::vector<std::string> argv = {kTalvexPose};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    CProcessus programme(argv);
    EXPECT_EQ(programme.Attendre(kDelai), 2) << arguments[0];
    EXPECT_EQ(programme.LireSortie(), "") << arguments[0];
    const std::string erreurs = programme.LireErreurs();
    EXPECT_EQ(DecouperLignes(erreurs).size(), 1u) << erreurs;
    // rfind from position 0 can only match at the very start, so this tests the prefix.
    EXPECT_EQ(erreurs.rfind("talvex-pose: ", 0), 0u) << erreurs;
  }
  EXPECT_FALSE(std::ifstream(d + "/refus.csv").good()) << "a refused run left its CSV behind";
}

TEST(TalvexPose, SansCameraLeDitEtFinitAvecLeStatut255)
{
  CProcessus programme({kTalvexPose});
  EXPECT_EQ(programme.Attendre(kDelai), 255);
  EXPECT_EQ(programme.LireSortie(), "");
  EXPECT_EQ(programme.LireErreurs(), "Impossible de detecter la camera\n");
}

// Splits one CSV line into its fields, keeping the empty ones; an empty line gives no field at
// all.
std::vector<std::string> Champs(const std::string& ligne)
{
  std::vector<std::string> champs;
  std::string champ;
  std::istringstream flux(ligne);
  while (std::getline(flux, champ, ',')) {
    champs.push_back(champ);
  }
  // getline reports no field after a final comma: "a,b," would give two fields instead of three. A
  // line with no flags ends this way, and would count 18 fields instead of 19 without this.
  if (!ligne.empty() && ligne.back() == ',') {
    champs.push_back("");
  }
  return champs;
}

// Rendered frames at seeded poses, written as a footage; talvex-pose on it, a disc clicked.
class SurFilmRendu : public testing::Test
{
protected:
  void SetUp() override
  {
    // Both the poses and the noise are seeded, so each run draws the same eight frames; the noise
    // seed changes from frame to frame.
    mPoses = TirerPosesReference(8, 61);
    for (size_t k = 0; k < mPoses.size(); ++k) {
      char nom[64];
      // Files are numbered from 1 while mPoses starts at 0: mPoses[0] is drawn in image.0001.pgm.
      std::snprintf(nom, sizeof nom, "/image.%04d.pgm", static_cast<int>(k + 1));
      vpImageIo::write(RendreCible(mPoses[k], 2, 100 + k), mDossier.LireChemin() + nom);
    }
    mMotif = mDossier.LireChemin() + "/image.%04d.pgm";
  }

  // Runs the program, clicks the first frame's disc 0 once asked, returns its status.
  int Lancer(CProcessus& programme)
  {
    if (!programme.AttendreErreurs(kInvite, kDelai)) {
      // Distinct from the -1 that Attendre gives for a program ended by a signal, so a prompt that
      // never came can be told apart in the failure.
      return -2;
    }
    const CPixelReference disque = ProjeterDisques(mPoses[0])[0];
    // Stays alive until the program has ended, since the returned value is computed before locals
    // are destroyed.
    CCliqueur cliqueur(static_cast<int>(std::lround(disque.u)), static_cast<int>(std::lround(disque.v)));
    return programme.Attendre(kDelai);
  }

  // Every line against its frame's drawn pose and its discs' centroids: the first frame serves the
  // click, the lines start at the second (the footage's rank 1), `lignes` of them.
  void VerifierCsv(const std::string& csv, double imagesParSeconde, size_t attendues)
  {
    const std::vector<std::string> lignes = DecouperLignes(csv);
    // A fatal assertion leaves this helper only: the calling test goes on with its own checks.
    ASSERT_EQ(lignes.size(), attendues + 1) << csv;
    EXPECT_EQ(lignes[0], kEntete);
    for (size_t rang = 1; rang <= attendues; ++rang) {
      const std::string& ligne = lignes[rang];
      // The modulo serves looped footage: with 8 poses, rank 7 is the last frame, rank 8 is
      // mPoses[0] again and rank 9 is mPoses[1].
      const CPoseReference& p = mPoses[rang % mPoses.size()];
      const std::vector<std::string> c = Champs(ligne);
      ASSERT_EQ(c.size(), 19u) << ligne;
      // The time follows the rank and does not restart when the footage loops: at 15 frames a
      // second, rank 9 is at 0.6 s.
      EXPECT_NEAR(std::stod(c[0]), rang / imagesParSeconde, 1e-6) << ligne;
      // Under perspective the centroid of a tilted disc's image is not the projection of its
      // centre, so the dots are compared with centroids.
      const std::vector<CPixelReference> centroides = CentroidesDisques(p);
      for (size_t d = 0; d < 5; ++d) {
        EXPECT_NEAR(std::stod(c[1 + 2 * d]), centroides[d].u, 0.3) << ligne;
        EXPECT_NEAR(std::stod(c[2 + 2 * d]), centroides[d].v, 0.3) << ligne;
      }
      EXPECT_NEAR(std::stod(c[11]), p.x, 0.5e-3) << ligne;
      EXPECT_NEAR(std::stod(c[12]), p.y, 0.5e-3) << ligne;
      EXPECT_NEAR(std::stod(c[13]), p.z, 0.5e-3) << ligne;
      EXPECT_NEAR(std::stod(c[14]), p.roulis, 0.4) << ligne;
      EXPECT_NEAR(std::stod(c[15]), p.tangage, 0.4) << ligne;
      EXPECT_NEAR(std::stod(c[16]), p.lacet, 0.4) << ligne;
      EXPECT_LT(std::stod(c[17]), 0.5) << ligne;
      EXPECT_EQ(c[18], "") << ligne;
    }
  }

  // Google Test builds a new fixture for each test, so tests share neither frames nor CSV files.
  CDossierTemporaire mDossier;
  std::vector<CPoseReference> mPoses;
  std::string mMotif;
};

TEST_F(SurFilmRendu, UneLigneParImageDansLeFichierCsvJusquALaFinDuFilm)
{
  const std::string csv = mDossier.LireChemin() + "/pose.csv";
  CProcessus programme({kTalvexPose, "--replay", mMotif, "--fps", "15", "--csv", csv});
  ASSERT_EQ(Lancer(programme), 0) << programme.LireErreurs();
  EXPECT_EQ(programme.LireSortie(), "");
  std::ifstream fichier(csv);
  std::stringstream contenu;
  contenu << fichier.rdbuf();
  // Eight frames less the one used for the click: seven lines, the count the summary below must
  // give too.
  VerifierCsv(contenu.str(), 15, mPoses.size() - 1);
  // The tracker's messages on standard error (the footage's end is a failed grab, as an unplugged
  // camera), and the summary at the end.
  const std::string erreurs = programme.LireErreurs();
  EXPECT_NE(erreurs.find(kInvite), std::string::npos) << erreurs;
  EXPECT_NE(erreurs.find("talvex-pose: 7 frames, 7 poses (0 flagged), last: "), std::string::npos) << erreurs;
  EXPECT_NE(erreurs.find("Error caught during acquiring"), std::string::npos) << erreurs;
}

TEST_F(SurFilmRendu, LeCsvSurLaSortieStandardEtLArretApresNImages)
{
  // Past the footage's end, looped, to its first frame again.
  CProcessus programme({kTalvexPose, "--replay", mMotif, "--fps", "15", "--loop", "--frames", "9"});
  ASSERT_EQ(Lancer(programme), 0) << programme.LireErreurs();
  VerifierCsv(programme.LireSortie(), 15, 9);
}
TEST_F(SurFilmRendu, UnTubeFermeSurLaSortieStandardFinitAvecLeStatut1)
{
  CProcessus programme({kTalvexPose, "--replay", mMotif}, CSortie::TubeFerme);
  // Nobody clicks here, so the program has to fail on its output without waiting for one. Status 1
  // also shows that it handled the write error: death by SIGPIPE would give -1.
  EXPECT_EQ(programme.Attendre(kDelai), 1) << programme.LireErreurs();
  EXPECT_NE(programme.LireErreurs().find("talvex-pose: cannot write to standard output: Broken pipe\n"),
            std::string::npos)
    << programme.LireErreurs();
}

TEST_F(SurFilmRendu, SigintFinitLExecutionEtLaisseDesLignesEntieres)
{
  const std::string csv = mDossier.LireChemin() + "/pose.csv";
  // Looped, so that the footage cannot run out before the signal is sent.
  CProcessus programme({kTalvexPose, "--replay", mMotif, "--fps", "15", "--loop", "--csv", csv});
  ASSERT_TRUE(programme.AttendreErreurs(kInvite, kDelai)) << programme.LireErreurs();
  const CPixelReference disque = ProjeterDisques(mPoses[0])[0];
  {
    CCliqueur cliqueur(static_cast<int>(std::lround(disque.u)), static_cast<int>(std::lround(disque.v)));
    ASSERT_TRUE(programme.AttendreErreurs(kSuiviLance, kDelai)) << programme.LireErreurs();
  }
  const auto limite = std::chrono::steady_clock::now() + kDelai;
  // Twelve lines are the header and some eleven poses, past the end of the 8-frame footage. If the
  // time runs out, the signal is sent all the same and the checks below decide.
  while (DecouperLignes(LireFichier(csv)).size() < 12 && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(20ms);
  }
  programme.EnvoyerSignal(SIGINT);
  // The program must die of SIGINT itself, not exit with a status of its own: -1 stands for an end
  // by signal, and the next line checks which one.
  EXPECT_EQ(programme.Attendre(kDelai), -1);
  EXPECT_EQ(programme.LireSignalDeFin(), SIGINT);
  const std::string contenu = LireFichier(csv);
  ASSERT_FALSE(contenu.empty());
  // A last line cut short would lack its newline; the comma count then checks each line, header
  // included.
  EXPECT_EQ(contenu.back(), '\n');
  for (const std::string& ligne : DecouperLignes(contenu)) {
    EXPECT_EQ(std::count(ligne.begin(), ligne.end(), ','), 18) << ligne;
  }
}

TEST_F(SurFilmRendu, UneFocaleFausseDansLaGeometrieDonneUnBiaisEnProfondeur)
{
  // The geometry file says 880 pixels where the camera has 800: every target comes out 10% farther
  // from the camera, the plate lower by a tenth of its distance to the camera.
  const std::string geometrie = mDossier.LireChemin() + "/lab.txt";
  {
    std::ofstream(geometrie) << "# the lab, its camera's focal length wrong\n[camera]\nfocal 880\n";
  }
  const std::string csv = mDossier.LireChemin() + "/biais.csv";
  CProcessus programme({kTalvexPose, "--replay", mMotif, "--fps", "15", "--csv", csv, "--geometry", geometrie});
  ASSERT_EQ(Lancer(programme), 0) << programme.LireErreurs();
  std::ifstream fichier(csv);
  std::string ligne;
  std::getline(fichier, ligne);
  // The header has just been read, and the first frame went to the click, so the first data line
  // belongs to mPoses[1].
  size_t rang = 1;
  for (; std::getline(fichier, ligne); ++rang) {
    const CPoseReference& p = mPoses[rang];
    // Height of the camera above the discs: its own z, less the plate's z and the discs' height
    // over the plate.
    const double distance = ZCameraReference() - kHauteurCibleReference - p.z;
    const double biaisProfondeur = std::stod(Champs(ligne)[13]) - p.z;
    // With 880 for 800 the distance is found 1.1 times too long. As z grows towards the camera,
    // the error is negative: a target 1 m away puts the plate 0.1 m too low.
    EXPECT_NEAR(biaisProfondeur, -0.1 * distance, 1.5e-3) << ligne;
  }
  // Starting from 1, seven lines bring the rank to 8. Without this check a CSV holding only its
  // header would pass.
  EXPECT_EQ(rang, mPoses.size());
}
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // Has to come before RUN_ALL_TESTS, as the tests click on this server's display.
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
