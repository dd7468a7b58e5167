// The unchanged talvex program on the virtual IEEE-1394 camera: whole runs in each video mode,
// the camera's faults, a camera that stops delivering, and the stop on a signal.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImagePoint.h>

#include "TrameDc1394.h"
#include "dc1394sim/Encodage.h"
#include "support/ReferenceCliquee.h"
#include "support/Constantes.h"
#include "support/ImagesFilm.h"
#include "support/CCliqueur.h"
#include "support/CFenetre.h"
#include "support/CDossierTemporaire.h"
#include "support/CProcessus.h"
#include "support/CRapportCamera.h"
#include "support/BlocsSuivi.h"
#include "support/CEnvironnementServeurX.h"
#include "support/Fichiers.h"
#include "support/Textes.h"

namespace
{
using namespace std::chrono_literals;
const std::string kTalvex = std::string(TALVEX_BIN_DIR) + "/talvex";
constexpr auto kDelai = 180s; // generous bound for a run of about ten seconds
const char* const kPasDeCamera = "Impossible de detecter la camera\n";
const char* const kTraceCadence = "!!\tCVision: InitCamera(#33) :Mauvaise frequence\n";
const char* const kTracePremiereTrame = "!!\tCVision: InitCamera(#41) : Error caught during acquiring\n";
// What talvex says of the camera it opens, before the capture.
const std::string kCameraNommee = "talvex: camera Talvex Virtual dot-target camera, GUID 0x0814436102a1b2c3\n"
                                  "talvex: camera set to ISO speed S400, operation mode legacy (1394A)\n";
const char* const kTracesBoucle = "!!\tCVision: BoucleSuivi(#98) : Error caught during acquiring\n"
                                  "!!\tCVision: LancerBoucleSuivi(#83) : Erreur durant la boucle de suivi\n";

// talvex on the virtual camera, its report in a directory of its own.
struct CExecution
{
  explicit CExecution(std::vector<std::string> reglages, const CLancement& lancement = CLancement{})
    : rapport(dossier.LireChemin() + "/report"), talvex({kTalvex}, Environnement(std::move(reglages)), lancement)
  {
  }
  // A bus of its own (tests run side by side), unless the test names one.
  std::vector<std::string> Environnement(std::vector<std::string> reglages) const
  {
    reglages.push_back("LD_PRELOAD=" + ComposerPrechargementCamera());
    reglages.push_back("DC1394SIM_REPORT=" + rapport);
    if (std::none_of(reglages.begin(), reglages.end(),
                     [](const std::string& r) { return r.rfind("DC1394SIM_BUS=", 0) == 0; })) {
      reglages.push_back("DC1394SIM_BUS=" + dossier.LireChemin());
    }
    return reglages;
  }
  CRapportCamera Rapport() const { return LireRapportCamera(rapport); }

  // Clicks on (u, v) until tracking has started.
  void Cliquer(int u, int v)
  {
    ASSERT_TRUE(talvex.AttendreSortie(kInvite, kDelai)) << talvex.LireSortie() << talvex.LireErreurs();
    CliquerJusquAuSuivi(talvex, u, v, kDelai);
  }

  CDossierTemporaire dossier;
  std::string rapport;
  CProcessus talvex;
};

void AttendreSansAbus(const CRapportCamera& rapport)
{
  EXPECT_TRUE(rapport.lu);
  EXPECT_EQ(rapport.capturesEnCours, 0) << "the capture was not stopped";
  EXPECT_EQ(rapport.transmissionsEnCours, 0) << "the transmission was not stopped";
  for (const std::string& abus : rapport.abus) {
    ADD_FAILURE() << "misuse: " << abus;
  }
}

// A footage image as talvex gets it: the frame the camera sends in that mode, converted to grey.
vpImage<unsigned char> TrameLivree(const dc1394sim::CMode& mode, long image)
{
  auto imageFilm = dc1394sim::CSequenceImages(kMotifFilm).LireImage(image);
  EXPECT_TRUE(imageFilm.has_value());
  std::vector<unsigned char> donnees = dc1394sim::EncoderTrame(mode, *imageFilm);
  dc1394video_frame_t trame{};
  unsigned largeur = 0;
  unsigned hauteur = 0;
  dc1394sim::CalculerTailleTrame(mode, *imageFilm, largeur, hauteur);
  // The frame borrows the buffer of donnees, which must stay alive until the conversion is done.
  trame.image = donnees.data();
  trame.size[0] = largeur;
  trame.size[1] = hauteur;
  trame.color_coding = mode.codage;
  vpImage<unsigned char> I;
  ConvertirTrameEnGris(&trame, I);
  return I;
}

class ExecutionEntiere : public testing::TestWithParam<const char*>
{
};

TEST_P(ExecutionEntiere, ChaqueImageDonneLesDotsDeViSPEtLesRapportsLesRepetent)
{
  const auto mode = dc1394sim::TrouverMode(std::string(GetParam()));
  ASSERT_TRUE(mode.has_value());
  const int du = mode->largeur == 0 ? 0 : (static_cast<int>(mode->largeur) - 384) / 2;
  const int dv = mode->hauteur == 0 ? 0 : (static_cast<int>(mode->hauteur) - 288) / 2;
  CExecution execution({std::string("DC1394SIM_MODE=") + GetParam()});
  ASSERT_TRUE(execution.talvex.AttendreSortie(kInvite, kDelai)) << execution.talvex.LireErreurs();
  const vpImage<vpRGBa> fenetre = LireFenetre(kTitreFenetre);
  execution.Cliquer(kClicU + du, kClicV + dv);
  ASSERT_EQ(execution.talvex.Attendre(kDelai), 0) << execution.talvex.LireErreurs();
  const std::string sortie = execution.talvex.LireSortie();
  EXPECT_EQ(execution.talvex.LireErreurs(), kCameraNommee + "ok ? ... ok\n");
  const CRapportCamera rapport = execution.Rapport();
  AttendreSansAbus(rapport);
  ASSERT_GE(rapport.trames.size(), 2u);

  // The window showed the first frame delivered, the one clicked on.
  const vpImage<unsigned char> premiere = TrameLivree(*mode, rapport.trames[0].image);
  ASSERT_EQ(fenetre.getWidth(), premiere.getWidth());
  ASSERT_EQ(fenetre.getHeight(), premiere.getHeight());
  unsigned int differents = 0;
  for (unsigned int i = 0; i < premiere.getSize(); ++i) {
    differents += fenetre.bitmap[i].G != premiere.bitmap[i] ? 1 : 0;
  }
  EXPECT_EQ(differents, 0u) << "the window does not show the first frame delivered";

  // The reference dot as ViSP finds it at the click on that frame.
  vpDot2 reference = CreerReferenceCliquee(premiere, kClicU + du, kClicV + dv, false);
  EXPECT_EQ(sortie.rfind(std::string(kInvite) + EcrireCaracteristiques(reference), 0), 0u) << sortie;

  // Each frame's block: ViSP's search with the reference on the frame as delivered.
  const auto blocs = DecouperBlocsTrames(sortie);
  ASSERT_LE(blocs.size() + 1, rapport.trames.size());
  std::vector<std::vector<std::string>> listes;
  for (size_t i = 0; i < blocs.size(); ++i) {
    vpImage<unsigned char> I = TrameLivree(*mode, rapport.trames[i + 1].image);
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

  // The camera was set to 7.5 frames per second: frames arrive whole periods of 1/7.5 s apart.
  for (size_t i = 1; i < rapport.trames.size(); ++i) {
    const double periodes = (rapport.trames[i].arrivee - rapport.trames[i - 1].arrivee) * 7.5;
    EXPECT_NEAR(periodes, std::round(periodes), 1e-3) << "frame " << i;
    EXPECT_GE(std::round(periodes), 1.0);
  }
  // About 7.5 frames a second reach the camera's ring while ten reports take about ten seconds; the
  // loop prints a block for each frame it gets, fewer when a slow build makes it fall behind.
  EXPECT_GE(rapport.arrivees, 50);
  EXPECT_LE(rapport.arrivees, 150);
  EXPECT_LE(blocs.size() + 1, static_cast<size_t>(rapport.arrivees));
}

// The 640x480 modes share a size but not a pixel coding, so each one sends TrameLivree and the
// program through a different conversion to grey.
INSTANTIATE_TEST_SUITE_P(Modes, ExecutionEntiere,
                         testing::Values("FORMAT7_0", "640x480_MONO8", "640x480_YUV422", "640x480_RGB8",
                                         "640x480_MONO16"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string nom = info.param;
                           return "Mode_" + nom;
                         });

struct CPanne
{
  const char* nom;
  std::vector<std::string> reglages;
  const char* sortie;
  const char* erreurs;
  bool cameraOuverte; // talvex named the camera before the fault
  const char* abus;   // the one misuse expected ("" for none)
};

void PrintTo(const CPanne& panne, std::ostream* flux)
{
  *flux << panne.nom;
}

class Panne : public testing::TestWithParam<CPanne>
{
};

TEST_P(Panne, DonneSaTraceEtLeStatut255)
{
  std::vector<std::string> reglages = GetParam().reglages;
  reglages.push_back("DC1394SIM_CLOCK=virtual");
  CExecution execution(reglages);
  EXPECT_EQ(execution.talvex.Attendre(kDelai), 255);
  EXPECT_EQ(execution.talvex.LireSortie(), GetParam().sortie);
  const std::string abus = GetParam().abus;
  EXPECT_EQ(execution.talvex.LireErreurs(), (GetParam().cameraOuverte ? kCameraNommee : "") + GetParam().erreurs +
                                              (abus.empty() ? "" : "dc1394sim: misuse: " + abus + "\n"));
  CRapportCamera rapport = execution.Rapport();
  if (!abus.empty()) {
    EXPECT_EQ(rapport.abus, std::vector<std::string>{abus});
    rapport.abus.clear();
  }
  AttendreSansAbus(rapport);
}

INSTANTIATE_TEST_SUITE_P(
  Pannes, Panne,
  testing::Values(
    CPanne{"SansCamera", {"DC1394SIM_CAMERAS=0"}, kPasDeCamera, "", false, ""},
    CPanne{"SansPriseEnChargeDuBus", {"DC1394SIM_FAULTS=new"}, kPasDeCamera, "", false, ""},
    CPanne{"CameraImpossibleACreer", {"DC1394SIM_FAULTS=camera_new"}, kPasDeCamera, "", false, ""},
    CPanne{"SansBandePassante", {"DC1394SIM_FAULTS=capture_setup"}, kPasDeCamera, "", true, ""},
    // ViSP's close after the failed start frees the camera without stopping the capture it set up.
    CPanne{"TransmissionNeDemarrePas",
           {"DC1394SIM_FAULTS=transmission"},
           kPasDeCamera,
           "",
           true,
           "camera 0x814436102a1b2c3: camera freed with its capture set up"},
    CPanne{"CadenceRefusee", {"DC1394SIM_MODE=640x480_MONO8", "DC1394SIM_FAULTS=rate"}, "", kTraceCadence, true, ""},
    CPanne{"CadenceNonListee", {"DC1394SIM_MODE=640x480_YUV422", "DC1394SIM_RATES=15,30"}, "", kTraceCadence, true, ""},
    CPanne{"CadenceFormat7Refusee", {"DC1394SIM_FAULTS=rate"}, "", kTraceCadence, true, ""},
    CPanne{"Format7SansReglageDeCadence", {"DC1394SIM_FORMAT7_RATE_FEATURE=0"}, "", kTraceCadence, true, ""},
    CPanne{"NeLivreJamaisDeTrame", {"DC1394SIM_UNPLUG_AFTER=0"}, "", kTracePremiereTrame, true, ""},
    CPanne{"GuidIllisible",
           {"TALVEX_CAMERA_GUID=camera-1"},
           kPasDeCamera,
           "talvex: TALVEX_CAMERA_GUID=camera-1 is not a GUID (up to 16 hexadecimal digits)\n",
           false,
           ""},
    CPanne{"GuidAbsentDuBus",
           {"DC1394SIM_CAMERAS=2", "TALVEX_CAMERA_GUID=0x0814436102a1b2c5"},
           kPasDeCamera,
           "talvex: no camera with GUID 0x0814436102a1b2c5 (TALVEX_CAMERA_GUID) on the bus\n",
           false,
           ""}),
  [](const testing::TestParamInfo<CPanne>& info) { return std::string(info.param.nom); });

// One way for the frames to end, or to go on in the case of the looping film. The traces flag
// selects both the expected errors and the stricter check on the reports.
struct CArret
{
  const char* nom;
  std::vector<std::string> reglages;
  bool traces; // the loop ends on a failed grab
};

void PrintTo(const CArret& arret, std::ostream* flux)
{
  *flux << arret.nom;
}

class FinDesTrames : public testing::TestWithParam<CArret>
{
};

TEST_P(FinDesTrames, LesRapportsContinuentAvecLaDerniereListeEtLExecutionFinitNormalement)
{
  CDossierTemporaire dossierFilm;
  std::vector<std::string> reglages = GetParam().reglages;
  reglages.push_back("DC1394SIM_CLOCK=virtual");
  reglages.push_back("DC1394SIM_FOOTAGE=" + LierDebutFilm(dossierFilm.LireChemin(), 12));
  CExecution execution(reglages);
  execution.Cliquer(kClicU, kClicV);
  ASSERT_EQ(execution.talvex.Attendre(kDelai), 0) << execution.talvex.LireErreurs();
  EXPECT_EQ(execution.talvex.LireErreurs(), kCameraNommee + "ok ? ... ok\n" + (GetParam().traces ? kTracesBoucle : ""));
  AttendreSansAbus(execution.Rapport());
  const std::string sortie = execution.talvex.LireSortie();
  const auto blocs = DecouperBlocsTrames(sortie);
  const auto rapports = LireRapportsCommeBlocs(sortie);
  ASSERT_EQ(rapports.size(), 10u) << sortie;
  ASSERT_FALSE(blocs.empty());
  if (GetParam().traces) {
    // Once the loop has stopped, every report repeats its last list; reports made before (a slow build
    // may still be tracking the first frames) show a list the loop published.
    for (const auto& r : rapports) {
      EXPECT_NE(std::find(blocs.begin(), blocs.end(), r), blocs.end()) << "a report that no frame published";
    }
    EXPECT_EQ(rapports.back(), blocs.back());
  }
}

INSTANTIATE_TEST_SUITE_P(
  Cas, FinDesTrames,
  testing::Values(
    CArret{"DebrancheeApresSixTrames", {"DC1394SIM_UNPLUG_AFTER=6", "DC1394SIM_FOOTAGE_END=loop"}, true},
    CArret{"LeFilmSArrete", {"DC1394SIM_FOOTAGE_END=stop"}, true},
    CArret{"LeFilmSArreteAvecDeuxCamerasSurLeBus", {"DC1394SIM_CAMERAS=2", "DC1394SIM_FOOTAGE_END=stop"}, true},
    CArret{"LeFilmBoucle", {"DC1394SIM_FOOTAGE_END=loop"}, false},
    // As a previous program may leave the camera: talvex powers it on, and sets a legacy S400 that
    // the bus's S400 path carries (frames sent at S800 would never arrive).
    CArret{"CameraLaisseeEteinte", {"DC1394SIM_POWER=off", "DC1394SIM_FOOTAGE_END=loop"}, false},
    CArret{
      "CameraLaisseeEn1394BaS800",
      {"DC1394SIM_1394B=1", "DC1394SIM_OPERATION_MODE=1394b", "DC1394SIM_ISO_SPEED=800", "DC1394SIM_FOOTAGE_END=loop"},
      false}),
  [](const testing::TestParamInfo<CArret>& info) { return std::string(info.param.nom); });

TEST(FinDuProcessus, UneImageSansDotFinitLExecutionAvec255EtLaCaptureArretee)
{
  CDossierTemporaire dossierFilm;
  const std::string motif = LierDebutFilm(dossierFilm.LireChemin(), 3);
  {
    std::ofstream noire(dossierFilm.LireChemin() + "/image.0004.pgm", std::ios::binary);
    noire << "P5\n384 288\n255\n" << std::string(384 * 288, '\0');
  }
  CExecution execution({"DC1394SIM_CLOCK=virtual", "DC1394SIM_FOOTAGE=" + motif});
  execution.Cliquer(kClicU, kClicV);
  EXPECT_EQ(execution.talvex.Attendre(kDelai), 255);
  const std::string sortie = execution.talvex.LireSortie();
  const std::string fin = "\nDot auto detection did not work.\n";
  ASSERT_GE(sortie.size(), fin.size());
  EXPECT_EQ(sortie.substr(sortie.size() - fin.size()), fin) << sortie;
  EXPECT_EQ(DecouperBlocsTrames(sortie).size(), 2u) << sortie; // the first image went to InitCamera
  AttendreSansAbus(execution.Rapport());
}

class Signal : public testing::TestWithParam<int>
{
};

TEST_P(Signal, ArreteLaCaptureEtFinitLExecutionCommeLeSignal)
{
  CExecution execution({});
  execution.Cliquer(kClicU, kClicV);
  // A printed block shows that the loop is running, so the signal arrives in the middle of a
  // capture and not during start-up.
  ASSERT_TRUE(execution.talvex.AttendreSortie(" dots are detected\n", kDelai));
  execution.talvex.EnvoyerSignal(GetParam());
  // Attendre gives -1 when the program died of a signal. A program that caught it and exited
  // normally would fail here, even with its capture stopped.
  EXPECT_EQ(execution.talvex.Attendre(kDelai), -1);
  EXPECT_EQ(execution.talvex.LireSignalDeFin(), GetParam());
  AttendreSansAbus(execution.Rapport());
}

INSTANTIATE_TEST_SUITE_P(Signaux, Signal, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// A grab that waits for a frame which comes late or never: the signal still ends talvex (the
// test's bound is far shorter than the camera's wait), and the camera stops sending. The capture
// itself the library cannot stop under a waiting dequeue.
struct CGrabBloque
{
  const char* nom;
  const char* reglage;
  int signal;
};

void PrintTo(const CGrabBloque& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class SignalPendantUnGrab : public testing::TestWithParam<CGrabBloque>
{
};

TEST_P(SignalPendantUnGrab, FinitLExecutionCommeLeSignalEtLaCameraCesseDEmettre)
{
  CExecution execution({GetParam().reglage});
  // The camera named, the capture set up and transmitting: the first grab waits.
  ASSERT_TRUE(execution.talvex.AttendreErreurs(kCameraNommee, kDelai)) << execution.talvex.LireErreurs();
  for (int essai = 0; essai < 1000 && execution.Rapport().transmissionsEnCours != 1; ++essai) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(execution.Rapport().transmissionsEnCours, 1);
  std::this_thread::sleep_for(200ms); // into the grab's wait
  execution.talvex.EnvoyerSignal(GetParam().signal);
  EXPECT_EQ(execution.talvex.Attendre(60s), -1);
  EXPECT_EQ(execution.talvex.LireSignalDeFin(), GetParam().signal);
  EXPECT_EQ(execution.talvex.LireErreurs(), kCameraNommee);
  const CRapportCamera rapport = execution.Rapport();
  EXPECT_EQ(rapport.transmissionsEnCours, 0);
  EXPECT_TRUE(rapport.trames.empty());
  for (const std::string& abus : rapport.abus) {
    ADD_FAILURE() << "misuse: " << abus;
  }
}

INSTANTIATE_TEST_SUITE_P(
  Cas, SignalPendantUnGrab,
  testing::Values(CGrabBloque{"UneImageParHeure_SIGINT", "DC1394SIM_PACE=0.0003", SIGINT},
                  CGrabBloque{"UneImageParHeure_SIGTERM", "DC1394SIM_PACE=0.0003", SIGTERM},
                  CGrabBloque{"DeclencheurJamaisVenu_SIGINT", "DC1394SIM_FAULTS=trigger", SIGINT},
                  CGrabBloque{"DeclencheurJamaisVenu_SIGTERM", "DC1394SIM_FAULTS=trigger", SIGTERM}),
  [](const testing::TestParamInfo<CGrabBloque>& info) { return std::string(info.param.nom); });

// A background job of a non-interactive shell inherits SIGINT ignored: it stays ignored.
TEST(SignalIgnore, UnSIGINTHeriteIgnoreLeResteEtLExecutionVaASonTerme)
{
  CLancement lancement;
  lancement.signauxIgnores = {SIGINT};
  CExecution execution({"DC1394SIM_CLOCK=virtual", "DC1394SIM_FOOTAGE_END=loop"}, lancement);
  execution.Cliquer(kClicU, kClicV);
  execution.talvex.EnvoyerSignal(SIGINT);
  EXPECT_EQ(execution.talvex.Attendre(kDelai), 0) << execution.talvex.LireErreurs();
  EXPECT_EQ(GrouperRapportsPoints(execution.talvex.LireSortie()).size(), 10u);
  AttendreSansAbus(execution.Rapport());
}

// Output that cannot be written ends talvex with status 1 and one line, the camera let go first,
// whether the tracking thread or the main thread meets it, also with SIGPIPE's default action (a
// shell's "talvex | head -1").
struct CSortiePerdue
{
  const char* nom;
  CSortie sortie;
  bool fermerApresSuivi; // CSortie::Tube: its reading end is closed once tracking runs
  const char* raison;
};

void PrintTo(const CSortiePerdue& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class SortiePerdue : public testing::TestWithParam<CSortiePerdue>
{
};

TEST_P(SortiePerdue, FinitAvecLeStatut1EtLaCaptureArretee)
{
  CLancement lancement;
  lancement.sortie = GetParam().sortie;
  lancement.sigpipeParDefaut = true;
  CExecution execution({}, lancement);
  if (GetParam().fermerApresSuivi) {
    execution.Cliquer(kClicU, kClicV);
    ASSERT_TRUE(execution.talvex.AttendreSortie(" dots are detected\n", kDelai));
    execution.talvex.FermerSortie();
  }
  EXPECT_EQ(execution.talvex.Attendre(kDelai), 1) << execution.talvex.LireErreurs();
  const std::string erreurs = execution.talvex.LireErreurs();
  const std::string fin = std::string("talvex: cannot write to standard output: ") + GetParam().raison + "\n";
  ASSERT_GE(erreurs.size(), fin.size()) << erreurs;
  EXPECT_EQ(erreurs.substr(erreurs.size() - fin.size()), fin) << erreurs;
  AttendreSansAbus(execution.Rapport());
}

INSTANTIATE_TEST_SUITE_P(Cas, SortiePerdue,
                         testing::Values(CSortiePerdue{"TubeFermeDesLeDebut", CSortie::TubeFerme, false, "Broken pipe"},
                                         CSortiePerdue{"TubeFermeDurantLeSuivi", CSortie::Tube, true, "Broken pipe"},
                                         CSortiePerdue{"DisquePlein", CSortie::DisquePlein, false,
                                                       "No space left on device"}),
                         [](const testing::TestParamInfo<CSortiePerdue>& info) { return std::string(info.param.nom); });

// Started with standard output closed, talvex does not hand descriptor 1 to the X connection: its
// first line fails as lost output.
TEST(Descripteurs, SortieStandardFermeeFinitAvecLeStatut1SansToucherLaConnexionX)
{
  CLancement lancement;
  lancement.descripteursFermes = {1};
  CExecution execution({"DC1394SIM_CLOCK=virtual"}, lancement);
  EXPECT_EQ(execution.talvex.Attendre(kDelai), 1) << execution.talvex.LireErreurs();
  EXPECT_EQ(execution.talvex.LireErreurs(),
            kCameraNommee + "talvex: cannot write to standard output: Bad file descriptor\n");
  AttendreSansAbus(execution.Rapport());
}

// With standard error closed, the run goes on (its traces are lost, not written into the X socket).
TEST(Descripteurs, ErreurStandardFermeeLExecutionVaASonTerme)
{
  CLancement lancement;
  lancement.descripteursFermes = {2};
  CExecution execution({"DC1394SIM_CLOCK=virtual", "DC1394SIM_FOOTAGE_END=loop"}, lancement);
  execution.Cliquer(kClicU, kClicV);
  EXPECT_EQ(execution.talvex.Attendre(kDelai), 0);
  EXPECT_EQ(GrouperRapportsPoints(execution.talvex.LireSortie()).size(), 10u);
  AttendreSansAbus(execution.Rapport());
}

// The report replaces only a regular file: never a device, never what a link names.
TEST(Rapport, NEstEcritQuAuLieuDUnFichierOrdinaireJamaisAuTraversDUnLien)
{
  CDossierTemporaire dossier;
  const std::string cible = dossier.LireChemin() + "/cible";
  const std::string lien = dossier.LireChemin() + "/report";
  std::ofstream(cible) << "intact\n";
  ASSERT_EQ(symlink(cible.c_str(), lien.c_str()), 0);
  CProcessus talvex({kTalvex},
                    {"LD_PRELOAD=" + ComposerPrechargementCamera(), "DC1394SIM_REPORT=" + lien, "DC1394SIM_CAMERAS=0"});
  EXPECT_EQ(talvex.Attendre(kDelai), 255);
  EXPECT_EQ(talvex.LireErreurs(), "dc1394sim: DC1394SIM_REPORT=" + lien + ": a symbolic link; no report is written\n");
  EXPECT_EQ(LireFichier(cible), "intact\n");
  struct stat etat;
  ASSERT_EQ(lstat(lien.c_str(), &etat), 0);
  EXPECT_TRUE(S_ISLNK(etat.st_mode));
  // Nothing else left beside it: the temporary file went too.
  size_t fichiers = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dossier.LireChemin())) {
    ++fichiers;
  }
  EXPECT_EQ(fichiers, 2u);
}

TEST(Rapport, NEstPasEcritSurUnPeripherique)
{
  CProcessus talvex(
    {kTalvex}, {"LD_PRELOAD=" + ComposerPrechargementCamera(), "DC1394SIM_REPORT=/dev/null", "DC1394SIM_CAMERAS=0"});
  EXPECT_EQ(talvex.Attendre(kDelai), 255);
  EXPECT_EQ(talvex.LireErreurs(), "dc1394sim: DC1394SIM_REPORT=/dev/null: not a regular file; no report is written\n");
  struct stat etat;
  ASSERT_EQ(stat("/dev/null", &etat), 0);
  EXPECT_TRUE(S_ISCHR(etat.st_mode));
}

TEST(ChoixDeCamera, TalvexCameraGuidChoisitLaCameraEtLaNommeUneFois)
{
  CExecution execution({"DC1394SIM_CAMERAS=3", "TALVEX_CAMERA_GUID=814436102A1B2C4", "DC1394SIM_CLOCK=virtual"});
  ASSERT_TRUE(execution.talvex.AttendreSortie(kInvite, kDelai)) << execution.talvex.LireErreurs();
  EXPECT_EQ(execution.talvex.LireErreurs(), "talvex: camera Talvex Virtual dot-target camera, GUID 0x0814436102a1b2c4\n"
                                            "talvex: camera set to ISO speed S400, operation mode legacy (1394A)\n");
  execution.talvex.EnvoyerSignal(SIGTERM);
  EXPECT_EQ(execution.talvex.Attendre(kDelai), -1);
  AttendreSansAbus(execution.Rapport());
}

// The camera's channel is the bus's: a second talvex on the same camera cannot set up its capture,
// and says there is no camera, as on a real bus. Once the first has let go, the camera is free.
TEST(DeuxProgrammes, LeSecondNeTrouvePasDeCameraTantQueLePremierLaTient)
{
  CDossierTemporaire bus;
  const std::string reglageBus = "DC1394SIM_BUS=" + bus.LireChemin();
  CExecution premier({reglageBus, "DC1394SIM_CLOCK=virtual"});
  ASSERT_TRUE(premier.talvex.AttendreSortie(kInvite, kDelai)) << premier.talvex.LireErreurs();
  {
    CExecution second({reglageBus, "DC1394SIM_CLOCK=virtual"});
    EXPECT_EQ(second.talvex.Attendre(kDelai), 255);
    EXPECT_EQ(second.talvex.LireSortie(), kPasDeCamera);
    AttendreSansAbus(second.Rapport());
  }
  premier.talvex.EnvoyerSignal(SIGTERM);
  EXPECT_EQ(premier.talvex.Attendre(kDelai), -1);
  AttendreSansAbus(premier.Rapport());
  CExecution troisieme({reglageBus, "DC1394SIM_CLOCK=virtual"});
  EXPECT_TRUE(troisieme.talvex.AttendreSortie(kInvite, kDelai)) << troisieme.talvex.LireErreurs();
  troisieme.talvex.EnvoyerSignal(SIGTERM);
  EXPECT_EQ(troisieme.talvex.Attendre(kDelai), -1);
}
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // Must precede RUN_ALL_TESTS: the talvex runs need an X display for their window and for the
  // clicks.
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
