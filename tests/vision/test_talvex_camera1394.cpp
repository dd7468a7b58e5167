// The unchanged talvex program on the virtual IEEE-1394 camera: whole runs in each video mode,
// the camera's faults, a camera that stops delivering, and the stop on a signal.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
#include "support/CEnvironnementServeurX.h"
#include "support/Textes.h"

namespace
{
using namespace std::chrono_literals;
// TALVEX_BIN_DIR is a string macro that the build has to define.
const std::string kTalvex = std::string(TALVEX_BIN_DIR) + "/talvex";
constexpr auto kDelai = 180s; // generous bound for a run of about ten seconds
// Expected on standard output, with nothing on standard error, unlike the CVision traces below.
const char* const kPasDeCamera = "Impossible de detecter la camera\n";
const char* const kTraceCadence = "!!\tCVision: InitCamera(#33) :Mauvaise frequence\n";
const char* const kTracePremiereTrame = "!!\tCVision: InitCamera(#41) : Error caught during acquiring\n";
const char* const kTracesBoucle = "!!\tCVision: BoucleSuivi(#98) : Error caught during acquiring\n"
                                  "!!\tCVision: LancerBoucleSuivi(#83) : Erreur durant la boucle de suivi\n";

// talvex on the virtual camera, its report in a directory of its own.
struct CExecution
{
  explicit CExecution(std::vector<std::string> reglages)
    : rapport(dossier.LireChemin() + "/report"), talvex({kTalvex}, Environnement(std::move(reglages)))
  {
  }
  // Called from the constructor's initialiser list, before talvex exists, so it may read rapport
  // but not talvex. It works on its own copy of the caller's settings and adds the camera library
  // to preload and the report path.
  std::vector<std::string> Environnement(std::vector<std::string> reglages) const
  {
    reglages.push_back("LD_PRELOAD=" + ComposerPrechargementCamera());
    reglages.push_back("DC1394SIM_REPORT=" + rapport);
    return reglages;
  }
  // Reads the report again at each call; the tests do so after the program has ended, when its
  // contents are final.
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

// Also used after faults and signals: however the run ended, the report must be readable, no
// capture may remain open and no misuse may be listed. Each misuse becomes a failure of its own.
void AttendreSansAbus(const CRapportCamera& rapport)
{
  EXPECT_TRUE(rapport.lu);
  EXPECT_EQ(rapport.capturesEnCours, 0) << "the capture was not stopped";
  for (const std::string& abus : rapport.abus) {
    ADD_FAILURE() << "misuse: " << abus;
  }
}

// The per-frame blocks of the tracking loop: each the lines "Dot i : u v" of one frame.
std::vector<std::vector<std::string>> BlocsDeTrame(const std::string& sortie)
{
  std::vector<std::vector<std::string>> blocs;
  for (const std::string& ligne : DecouperLignes(sortie)) {
    if (ligne.find(" dots are detected") != std::string::npos) {
      blocs.emplace_back();
    } else if (ligne.rfind("Dot ", 0) == 0 && !blocs.empty()) {
      // Lines seen before the first heading are dropped. "Dot characteristics:", printed after the
      // click, also starts with "Dot " and would otherwise be taken for a dot.
      blocs.back().push_back(ligne);
    }
  }
  return blocs;
}

// The ten reports, each written as the loop writes a frame's dots ("Point n" as "Dot n").
std::vector<std::vector<std::string>> Rapports(const std::string& sortie)
{
  auto rapports = GrouperRapportsPoints(sortie);
  for (auto& rapport : rapports) {
    for (std::string& ligne : rapport) {
      // "Point " has six characters: "Point 3 : 60 230" becomes "Dot 3 : 60 230" and can be
      // compared directly with a line of the loop.
      ligne = "Dot " + ligne.substr(6);
    }
  }
  return rapports;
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

// Formats a dot in the layout talvex prints after the click, with six decimals for the real
// values. The grey levels are cast to int to match %d, and snprintf cuts the text rather than
// overrun the buffer.
std::string Caracteristiques(vpDot2& dot)
{
  char texte[1024];
  std::snprintf(texte, sizeof texte,
                "Dot characteristics: \n  width : %lf\n  height: %lf\n  surface: %lf\n  gray level min: %d\n"
                "  gray level max: %d\n  grayLevelPrecision: %lf\n  sizePrecision: %lf\n"
                "  ellipsoidShapePrecision: %lf\n",
                dot.getWidth(), dot.getHeight(), dot.getArea(), static_cast<int>(dot.getGrayLevelMin()),
                static_cast<int>(dot.getGrayLevelMax()), dot.getGrayLevelPrecision(), dot.getSizePrecision(),
                dot.getEllipsoidShapePrecision());
  return texte;
}

std::vector<std::string> LignesDesDots(const std::list<vpDot2>& dots)
{
  std::vector<std::string> lignes;
  int i = 0;
  for (const vpDot2& dot : dots) {
    std::ostringstream ligne;
    // The default stream format gives six significant digits, as in the loop's own lines. The
    // comparison is made on text, so changing the precision here would make equal dots differ.
    ligne << "Dot " << i++ << " : " << dot.getCog().get_u() << " " << dot.getCog().get_v();
    lignes.push_back(ligne.str());
  }
  return lignes;
}

class ExecutionEntiere : public testing::TestWithParam<const char*>
{
};

// Recomputes the program's results with ViSP from the list of frames in the camera's report, so
// the test does not need to know beforehand which footage images are delivered.
TEST_P(ExecutionEntiere, ChaqueImageDonneLesDotsDeViSPEtLesRapportsLesRepetent)
{
  const auto mode = dc1394sim::TrouverMode(std::string(GetParam()));
  ASSERT_TRUE(mode.has_value());
  // Shift of the click for a footage image centred in a larger frame: (640 - 384) / 2 = 128
  // columns and (480 - 288) / 2 = 96 rows. A mode with size 0 gets no shift. The cast makes the
  // subtraction signed.
  const int du = mode->largeur == 0 ? 0 : (static_cast<int>(mode->largeur) - 384) / 2;
  const int dv = mode->hauteur == 0 ? 0 : (static_cast<int>(mode->hauteur) - 288) / 2;
  CExecution execution({std::string("DC1394SIM_MODE=") + GetParam()});
  ASSERT_TRUE(execution.talvex.AttendreSortie(kInvite, kDelai)) << execution.talvex.LireErreurs();
  // Read between the prompt and the click, while the window still shows the untouched first frame;
  // the click marks a cross on it.
  const vpImage<vpRGBa> fenetre = LireFenetre(kTitreFenetre);
  execution.Cliquer(kClicU + du, kClicV + dv);
  ASSERT_EQ(execution.talvex.Attendre(kDelai), 0) << execution.talvex.LireErreurs();
  const std::string sortie = execution.talvex.LireSortie();
  EXPECT_EQ(execution.talvex.LireErreurs(), "ok ? ... ok\n");
  const CRapportCamera rapport = execution.Rapport();
  AttendreSansAbus(rapport);
  ASSERT_GE(rapport.trames.size(), 2u);

  // The window showed the first frame delivered, the one clicked on.
  const vpImage<unsigned char> premiere = TrameLivree(*mode, rapport.trames[0].image);
  ASSERT_EQ(fenetre.getWidth(), premiere.getWidth());
  ASSERT_EQ(fenetre.getHeight(), premiere.getHeight());
  unsigned int differents = 0;
  for (unsigned int i = 0; i < premiere.getSize(); ++i) {
    // One channel is enough for a grey picture. Differences are counted so that a wrong image
    // gives one failure and not one per pixel.
    differents += fenetre.bitmap[i].G != premiere.bitmap[i] ? 1 : 0;
  }
  EXPECT_EQ(differents, 0u) << "the window does not show the first frame delivered";

  // The reference dot as ViSP finds it at the click on that frame.
  vpDot2 reference = CreerReferenceCliquee(premiere, kClicU + du, kClicV + dv, false);
  EXPECT_EQ(sortie.rfind(std::string(kInvite) + Caracteristiques(reference), 0), 0u) << sortie;

  // Each frame's block: ViSP's search with the reference on the frame as delivered.
  const auto blocs = BlocsDeTrame(sortie);
  // Frame 0 went to InitCamera, so block i belongs to frame i + 1. Fatal on failure, because the
  // loop below indexes the frames with that shift.
  ASSERT_LE(blocs.size() + 1, rapport.trames.size());
  std::vector<std::vector<std::string>> listes;
  for (size_t i = 0; i < blocs.size(); ++i) {
    vpImage<unsigned char> I = TrameLivree(*mode, rapport.trames[i + 1].image);
    std::list<vpDot2> dots;
    // The search covers the whole frame and uses the same reference dot for each one, as the
    // tracking loop is expected to do.
    reference.searchDotsInArea(I, 0, 0, I.getWidth(), I.getHeight(), dots);
    listes.push_back(LignesDesDots(dots));
    EXPECT_EQ(blocs[i], listes.back()) << "frame " << i + 1 << " (footage image " << rapport.trames[i + 1].image << ")";
  }
  const auto rapports = Rapports(sortie);
  ASSERT_EQ(rapports.size(), 10u) << sortie;
  for (const auto& r : rapports) {
    // Reports and frames are not synchronised, so which list a report shows depends on timing; it
    // must still equal one frame's list entirely, not a mix of two.
    EXPECT_NE(std::find(listes.begin(), listes.end(), r), listes.end()) << "a report that no frame published";
  }

  // The camera was set to 7.5 frames per second: frames arrive whole periods of 1/7.5 s apart.
  for (size_t i = 1; i < rapport.trames.size(); ++i) {
    // The gap in periods: 0.2667 s times 7.5 gives 2, meaning that one frame between the two is
    // not in the list. A gap of 1.5 periods would fail.
    const double periodes = (rapport.trames[i].arrivee - rapport.trames[i - 1].arrivee) * 7.5;
    EXPECT_NEAR(periodes, std::round(periodes), 1e-3) << "frame " << i;
    EXPECT_GE(std::round(periodes), 1.0);
  }
  // About 7.5 frames a second reach the camera's ring while ten reports take about ten seconds; the
  // loop prints a block for each frame it gets, fewer when a slow build makes it fall behind.
  EXPECT_GE(rapport.arrivees, 50);
  EXPECT_LE(rapport.arrivees, 150);
  // A block needs a frame that arrived, and one more arrival was used by InitCamera.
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

// One start-up fault: the camera settings that cause it and the exact text expected on each
// stream. The name becomes the test's suffix.
struct CPanne
{
  const char* nom;
  std::vector<std::string> reglages;
  const char* sortie;
  const char* erreurs;
};

class Panne : public testing::TestWithParam<CPanne>
{
};

// No click is made, since these runs end during start-up. 255 is an exit status, distinct from the
// -1 that Attendre gives for a program ended by a signal.
TEST_P(Panne, DonneSaTraceEtLeStatut255)
{
  // Copied because the parameter is const and a setting is added.
  std::vector<std::string> reglages = GetParam().reglages;
  reglages.push_back("DC1394SIM_CLOCK=virtual");
  CExecution execution(reglages);
  EXPECT_EQ(execution.talvex.Attendre(kDelai), 255);
  EXPECT_EQ(execution.talvex.LireSortie(), GetParam().sortie);
  EXPECT_EQ(execution.talvex.LireErreurs(), GetParam().erreurs);
  AttendreSansAbus(execution.Rapport());
}

// The first five cases end with the message on standard output and no trace. The next four reach
// InitCamera and fail on the frame rate. The last accepts the rate but gets no first frame.
INSTANTIATE_TEST_SUITE_P(
  Pannes, Panne,
  testing::Values(
    CPanne{"SansCamera", {"DC1394SIM_CAMERAS=0"}, kPasDeCamera, ""},
    CPanne{"SansPriseEnChargeDuBus", {"DC1394SIM_FAULTS=new"}, kPasDeCamera, ""},
    CPanne{"CameraImpossibleACreer", {"DC1394SIM_FAULTS=camera_new"}, kPasDeCamera, ""},
    CPanne{"SansBandePassante", {"DC1394SIM_FAULTS=capture_setup"}, kPasDeCamera, ""},
    CPanne{"TransmissionNeDemarrePas", {"DC1394SIM_FAULTS=transmission"}, kPasDeCamera, ""},
    CPanne{"CadenceRefusee", {"DC1394SIM_MODE=640x480_MONO8", "DC1394SIM_FAULTS=rate"}, "", kTraceCadence},
    CPanne{"CadenceNonListee", {"DC1394SIM_MODE=640x480_YUV422", "DC1394SIM_RATES=15,30"}, "", kTraceCadence},
    CPanne{"CadenceFormat7Refusee", {"DC1394SIM_FAULTS=rate"}, "", kTraceCadence},
    CPanne{"Format7SansReglageDeCadence", {"DC1394SIM_FORMAT7_RATE_FEATURE=0"}, "", kTraceCadence},
    CPanne{"NeLivreJamaisDeTrame", {"DC1394SIM_UNPLUG_AFTER=0"}, "", kTracePremiereTrame}),
  [](const testing::TestParamInfo<CPanne>& info) { return std::string(info.param.nom); });

// One way for the frames to end, or to go on in the case of the looping film. The traces flag
// selects both the expected errors and the stricter check on the reports.
struct CArret
{
  const char* nom;
  std::vector<std::string> reglages;
  bool traces; // the loop ends on a failed grab
};

class FinDesTrames : public testing::TestWithParam<CArret>
{
};

TEST_P(FinDesTrames, LesRapportsContinuentAvecLaDerniereListeEtLExecutionFinitNormalement)
{
  // Declared before the execution so that the linked footage is still there when the program is
  // destroyed.
  CDossierTemporaire dossierFilm;
  std::vector<std::string> reglages = GetParam().reglages;
  reglages.push_back("DC1394SIM_CLOCK=virtual");
  // Twelve images are far fewer than a run of ten reports needs at 7.5 frames per second, so the
  // end of the film is reached during the run.
  reglages.push_back("DC1394SIM_FOOTAGE=" + LierDebutFilm(dossierFilm.LireChemin(), 12));
  CExecution execution(reglages);
  execution.Cliquer(kClicU, kClicV);
  ASSERT_EQ(execution.talvex.Attendre(kDelai), 0) << execution.talvex.LireErreurs();
  // The status stays 0 even when the loop fails: the traces are then the sole sign of it on
  // standard error.
  EXPECT_EQ(execution.talvex.LireErreurs(), std::string("ok ? ... ok\n") + (GetParam().traces ? kTracesBoucle : ""));
  AttendreSansAbus(execution.Rapport());
  const std::string sortie = execution.talvex.LireSortie();
  const auto blocs = BlocsDeTrame(sortie);
  const auto rapports = Rapports(sortie);
  ASSERT_EQ(rapports.size(), 10u) << sortie;
  ASSERT_FALSE(blocs.empty());
  if (GetParam().traces) {
    // Once the loop has stopped, every report repeats its last list; reports made before (a slow build
    // may still be tracking the first frames) show a list the loop published.
    for (const auto& r : rapports) {
      EXPECT_NE(std::find(blocs.begin(), blocs.end(), r), blocs.end()) << "a report that no frame published";
    }
    // The last report is the one compared with the last block, because by then the loop has
    // stopped and its list no longer changes.
    EXPECT_EQ(rapports.back(), blocs.back());
  }
}

// The unplugged camera uses a looping film, so the run cannot end by lack of images and the
// unplugging is what stops the frames.
INSTANTIATE_TEST_SUITE_P(
  Cas, FinDesTrames,
  testing::Values(
    CArret{"DebrancheeApresSixTrames", {"DC1394SIM_UNPLUG_AFTER=6", "DC1394SIM_FOOTAGE_END=loop"}, true},
    CArret{"LeFilmSArrete", {"DC1394SIM_FOOTAGE_END=stop"}, true},
    CArret{"LeFilmSArreteAvecDeuxCamerasSurLeBus", {"DC1394SIM_CAMERAS=2", "DC1394SIM_FOOTAGE_END=stop"}, true},
    CArret{"LeFilmBoucle", {"DC1394SIM_FOOTAGE_END=loop"}, false}),
  [](const testing::TestParamInfo<CArret>& info) { return std::string(info.param.nom); });

// An image without dots ends the program, whereas the failed grabs of FinDesTrames let it finish
// its reports with status 0. The capture must still be closed.
TEST(FinDuProcessus, UneImageSansDotFinitLExecutionAvec255EtLaCaptureArretee)
{
  CDossierTemporaire dossierFilm;
  const std::string motif = LierDebutFilm(dossierFilm.LireChemin(), 3);
  {
    // The inner scope closes the file, and so writes it out completely, before talvex is started.
    std::ofstream noire(dossierFilm.LireChemin() + "/image.0004.pgm", std::ios::binary);
    // A binary PGM: the header gives 384x288 and a maximum of 255, then 110592 zero bytes follow,
    // one per pixel, for a uniformly black image.
    noire << "P5\n384 288\n255\n" << std::string(384 * 288, '\0');
  }
  CExecution execution({"DC1394SIM_CLOCK=virtual", "DC1394SIM_FOOTAGE=" + motif});
  execution.Cliquer(kClicU, kClicV);
  EXPECT_EQ(execution.talvex.Attendre(kDelai), 255);
  const std::string sortie = execution.talvex.LireSortie();
  const std::string fin = "\nDot auto detection did not work.\n";
  // Guards the subtraction below, which is unsigned and would wrap if the output were shorter than
  // the expected ending.
  ASSERT_GE(sortie.size(), fin.size());
  EXPECT_EQ(sortie.substr(sortie.size() - fin.size()), fin) << sortie;
  EXPECT_EQ(BlocsDeTrame(sortie).size(), 2u) << sortie; // the first image went to InitCamera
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

// The name generator tells just these two signals apart; a third value would also be named SIGTERM
// and clash with it.
INSTANTIATE_TEST_SUITE_P(Signaux, Signal, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // Must precede RUN_ALL_TESTS: the talvex runs need an X display for their window and for the
  // clicks.
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
