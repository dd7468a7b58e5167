// The unchanged talvex program with --camera v4l2 on the virtual V4L2 device (sim/v4l2, preloaded):
// whole runs in each pixel format, a device without 7.5 frames per second, frames flagged as errors,
// the device's faults, a device that stops delivering; none of them misuses the device.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <visp3/blob/vpDot2.h>

#include "dc1394sim/CSequenceImages.h"
#include "support/BlocsSuivi.h"
#include "support/CCliqueur.h"
#include "support/CDossierTemporaire.h"
#include "support/CEnvironnementServeurX.h"
#include "support/CFenetre.h"
#include "support/CProcessus.h"
#include "support/CRapportCamera.h"
#include "support/Constantes.h"
#include "support/ReferenceCliquee.h"

namespace
{
using namespace std::chrono_literals;
const std::string kTalvex = std::string(TALVEX_BIN_DIR) + "/talvex";
const std::string kNoeud = "/dev/video7";
constexpr auto kDelai = 180s; // generous bound for a run of about ten seconds
const char* const kLigneCamera = "camera: v4l2 v4l2sim Virtual camera /dev/video7\n";
const char* const kSuivi = "ok ? ... ok\n";

// talvex on the virtual device, its report in a directory of its own.
struct CExecution
{
  explicit CExecution(std::vector<std::string> reglages)
    : rapport(dossier.LireChemin() + "/report"),
      talvex({kTalvex, "--camera", "v4l2:" + kNoeud}, Environnement(reglages))
  {
  }
  std::vector<std::string> Environnement(std::vector<std::string> reglages) const
  {
    reglages.push_back("LD_PRELOAD=" + ComposerPrechargementV4L2());
    reglages.push_back("V4L2SIM_DEVICE=" + kNoeud);
    reglages.push_back("V4L2SIM_REPORT=" + rapport);
    return reglages;
  }
  CRapportCamera Rapport() const { return LireRapportCamera(rapport); }

  CDossierTemporaire dossier;
  std::string rapport;
  CProcessus talvex;
};

void VerifierSansAbus(const CRapportCamera& rapport, bool fermee = true)
{
  EXPECT_TRUE(rapport.lu);
  if (fermee) {
    EXPECT_EQ(rapport.capturesEnCours, 0) << "the stream was not stopped";
  }
  for (const std::string& abus : rapport.abus) {
    ADD_FAILURE() << "misuse: " << abus;
  }
}

vpImage<unsigned char> ImageDuFilm(long image)
{
  const auto lue = dc1394sim::CSequenceImages(kMotifFilm).LireImage(image);
  EXPECT_TRUE(lue.has_value());
  vpImage<unsigned char> I(lue->hauteur, lue->largeur);
  std::copy(lue->pixels.begin(), lue->pixels.end(), I.bitmap);
  return I;
}

struct CCasExecution
{
  const char* nom;
  std::vector<std::string> reglages;
  std::string erreurs; // after the camera's line
};

// The case's name, not its bytes, in the test runner's listing.
void PrintTo(const CCasExecution& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class ExecutionV4L2 : public testing::TestWithParam<CCasExecution>
{
};

TEST_P(ExecutionV4L2, ChaqueTrameDonneLesDotsDeViSPEtLesRapportsLesRepetent)
{
  CExecution execution(GetParam().reglages);
  ASSERT_TRUE(execution.talvex.AttendreSortie(kInvite, kDelai)) << execution.talvex.LireErreurs();
  const vpImage<vpRGBa> fenetre = LireFenetre(kTitreFenetre);
  ASSERT_TRUE(CliquerJusquAuSuivi(execution.talvex, kClicU, kClicV, kDelai));
  ASSERT_EQ(execution.talvex.Attendre(kDelai), 0) << execution.talvex.LireErreurs();
  const std::string sortie = execution.talvex.LireSortie();
  const std::string erreurs = execution.talvex.LireErreurs();
  if (GetParam().erreurs.find('%') == std::string::npos) {
    EXPECT_EQ(erreurs, kLigneCamera + GetParam().erreurs);
  } else {
    // The count of skipped frames depends on the run's length.
    const std::string debut = kLigneCamera + GetParam().erreurs.substr(0, GetParam().erreurs.find('%'));
    EXPECT_EQ(erreurs.rfind(debut, 0), 0u) << erreurs;
    EXPECT_NE(erreurs.find(" incomplete frames skipped\n"), std::string::npos) << erreurs;
  }
  const CRapportCamera rapport = execution.Rapport();
  VerifierSansAbus(rapport);
  ASSERT_GE(rapport.trames.size(), 2u);

  // The window showed the first complete frame delivered, the one clicked on.
  const vpImage<unsigned char> premiere = ImageDuFilm(rapport.trames[0].image);
  ASSERT_EQ(fenetre.getWidth(), premiere.getWidth());
  ASSERT_EQ(fenetre.getHeight(), premiere.getHeight());
  unsigned int differents = 0;
  for (unsigned int i = 0; i < premiere.getSize(); ++i) {
    differents += fenetre.bitmap[i].G != premiere.bitmap[i] ? 1 : 0;
  }
  EXPECT_EQ(differents, 0u) << "the window does not show the first frame delivered";
  vpDot2 reference = CreerReferenceCliquee(premiere, kClicU, kClicV, false);
  EXPECT_EQ(sortie.rfind(std::string(kInvite) + EcrireCaracteristiques(reference), 0), 0u) << sortie;

  // Each frame's block: ViSP's search with the reference on the complete frame dequeued.
  const auto blocs = DecouperBlocsTrames(sortie);
  ASSERT_LE(blocs.size() + 1, rapport.trames.size());
  std::vector<std::vector<std::string>> listes;
  for (size_t i = 0; i < blocs.size(); ++i) {
    vpImage<unsigned char> I = ImageDuFilm(rapport.trames[i + 1].image);
    std::list<vpDot2> dots;
    reference.searchDotsInArea(I, 0, 0, I.getWidth(), I.getHeight(), dots);
    listes.push_back(EcrireLignesDots(dots));
    EXPECT_EQ(blocs[i], listes.back()) << "frame " << i + 1 << " (footage image " << rapport.trames[i + 1].image << ")";
  }
  const auto rapports = LireRapportsCommeBlocs(sortie);
  ASSERT_EQ(rapports.size(), 10u) << sortie;
  for (const auto& r : rapports) {
    EXPECT_NE(std::find(listes.begin(), listes.end(), r), listes.end()) << "a report that no frame published";
  }
  // About 7.5 frames a second while ten reports take about ten seconds.
  EXPECT_GE(rapport.arrivees, 50);
  EXPECT_LE(rapport.arrivees, 150);
}

INSTANTIATE_TEST_SUITE_P(
  Cas, ExecutionV4L2,
  testing::Values(
    CCasExecution{"Gris", {"V4L2SIM_FORMAT=GREY"}, kSuivi},
    CCasExecution{"YUYV", {"V4L2SIM_FORMAT=YUYV", "V4L2SIM_FORMATS=YUYV"}, kSuivi},
    CCasExecution{"SansSeptEtDemi",
                  {"V4L2SIM_RATES=6,30"},
                  std::string("v4l2: 7.5 frames per second not offered; the nearest: 6 frames per second\n") + kSuivi},
    CCasExecution{"UneTrameSurTroisEnErreur", {"V4L2SIM_ERROR_EVERY=3"}, std::string(kSuivi) + "%"}),
  [](const testing::TestParamInfo<CCasExecution>& info) { return std::string(info.param.nom); });

struct CPanne
{
  const char* nom;
  std::vector<std::string> reglages;
  const char* sortie;
  const char* erreurs; // after the camera's line, when it opened
  bool ouverte;
};

// The case's name, not its bytes, in the test runner's listing.
void PrintTo(const CPanne& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class PanneV4L2 : public testing::TestWithParam<CPanne>
{
};

TEST_P(PanneV4L2, DonneSaTraceEtLeStatut255)
{
  CExecution execution(GetParam().reglages);
  EXPECT_EQ(execution.talvex.Attendre(kDelai), 255);
  EXPECT_EQ(execution.talvex.LireSortie(), GetParam().sortie);
  EXPECT_EQ(execution.talvex.LireErreurs(), std::string(GetParam().ouverte ? kLigneCamera : "") + GetParam().erreurs);
  if (GetParam().ouverte) {
    VerifierSansAbus(execution.Rapport(), false); // exit(-1) leaves the device to the kernel
  }
}

INSTANTIATE_TEST_SUITE_P(
  Pannes, PanneV4L2,
  testing::Values(
    CPanne{"AucunPeripherique", {"V4L2SIM_FAULTS=open"}, "Impossible de detecter la camera\n", "", false},
    CPanne{"PasUnPeripheriqueDeCapture", {"V4L2SIM_FAULTS=capture"}, "Impossible de detecter la camera\n", "", false},
    CPanne{"CadenceImpossibleAFixer",
           {"V4L2SIM_FAULTS=parm"},
           "",
           "!!\tCVision: InitCamera(#33) :Mauvaise frequence\n",
           true},
    CPanne{
      "AucuneTrame", {"V4L2SIM_FRAMES=0"}, "", "!!\tCVision: InitCamera(#41) : Error caught during acquiring\n", true},
    CPanne{"ToutesLesTramesEnErreur",
           {"V4L2SIM_ERROR_EVERY=1"},
           "",
           "!!\tCVision: InitCamera(#41) : Error caught during acquiring\n",
           true}),
  [](const testing::TestParamInfo<CPanne>& info) { return std::string(info.param.nom); });

TEST(FinDesTramesV4L2, LesRapportsRepetentLaDerniereListeEtLExecutionFinitNormalement)
{
  CExecution execution({"V4L2SIM_FRAMES=12"});
  ASSERT_TRUE(execution.talvex.AttendreSortie(kInvite, kDelai)) << execution.talvex.LireErreurs();
  ASSERT_TRUE(CliquerJusquAuSuivi(execution.talvex, kClicU, kClicV, kDelai));
  ASSERT_EQ(execution.talvex.Attendre(kDelai), 0) << execution.talvex.LireErreurs();
  EXPECT_EQ(execution.talvex.LireErreurs(),
            std::string(kLigneCamera) + kSuivi + "!!\tCVision: BoucleSuivi(#98) : Error caught during acquiring\n" +
              "!!\tCVision: LancerBoucleSuivi(#83) : Erreur durant la boucle de suivi\n");
  VerifierSansAbus(execution.Rapport());
  const std::string sortie = execution.talvex.LireSortie();
  const auto blocs = DecouperBlocsTrames(sortie);
  const auto rapports = LireRapportsCommeBlocs(sortie);
  ASSERT_EQ(rapports.size(), 10u) << sortie;
  ASSERT_EQ(blocs.size(), 11u); // twelve frames, the first one shown by InitCamera
  EXPECT_EQ(rapports.back(), blocs.back());
}
// talvex-pose takes --camera as talvex does: on the virtual device it tracks until its frames are
// done, and names the device; an unknown kind and a choice beside footage are refused.
TEST(PoseSurV4L2, SuitLesTramesDuPeripheriqueChoisi)
{
  CDossierTemporaire dossier;
  const std::string rapport = dossier.LireChemin() + "/report";
  CProcessus pose(
    {std::string(TALVEX_BIN_DIR) + "/talvex-pose", "--camera", "v4l2:" + kNoeud, "--frames", "5"},
    {"LD_PRELOAD=" + ComposerPrechargementV4L2(), "V4L2SIM_DEVICE=" + kNoeud, "V4L2SIM_REPORT=" + rapport});
  // Its prompt goes to standard error, standard output being the CSV's.
  ASSERT_TRUE(pose.AttendreErreurs(kInvite, kDelai)) << pose.LireErreurs();
  {
    const CCliqueur cliqueur(kClicU, kClicV);
    ASSERT_EQ(pose.Attendre(kDelai), 0) << pose.LireErreurs();
  }
  EXPECT_EQ(pose.LireErreurs().rfind(kLigneCamera, 0), 0u) << pose.LireErreurs();
  const CRapportCamera lu = LireRapportCamera(rapport);
  VerifierSansAbus(lu);
  EXPECT_GE(lu.trames.size(), 6u); // the first frame, then five tracked
}

struct CRefusPose
{
  const char* nom;
  std::vector<std::string> arguments;
  int statut;
  const char* erreurs;
};

// The case's name, not its bytes, in the test runner's listing.
void PrintTo(const CRefusPose& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class RefusPose : public testing::TestWithParam<CRefusPose>
{
};

TEST_P(RefusPose, DonneUneLigneEtSonStatut)
{
  std::vector<std::string> argv{std::string(TALVEX_BIN_DIR) + "/talvex-pose"};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  CProcessus pose(argv);
  EXPECT_EQ(pose.Attendre(kDelai), GetParam().statut);
  EXPECT_EQ(pose.LireSortie(), "");
  EXPECT_EQ(pose.LireErreurs(), GetParam().erreurs);
}

INSTANTIATE_TEST_SUITE_P(
  Cas, RefusPose,
  testing::Values(CRefusPose{"GenreInconnu",
                             {"--camera", "firewire"},
                             255,
                             "talvex-pose: unknown camera kind \"firewire\" (1394, genicam or v4l2)\n"},
                  CRefusPose{"CameraEtFilm",
                             {"--camera", "v4l2", "--replay", "film.%04d.pgm"},
                             2,
                             "talvex-pose: --camera and --replay exclude each other (see talvex-pose --help)\n"},
                  CRefusPose{"CameraDeuxFois",
                             {"--camera", "v4l2", "--camera", "1394"},
                             2,
                             "talvex-pose: --camera given twice (see talvex-pose --help)\n"}),
  [](const testing::TestParamInfo<CRefusPose>& info) { return std::string(info.param.nom); });
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
