// The unchanged talvex program with --camera genicam on a GigE Vision camera over the loopback
// interface (Aravis's fake camera, served by sim/gige from the footage): whole runs, at 1 % packet
// loss too, the camera's faults, and a camera that stops sending.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <visp3/blob/vpDot2.h>

#include "dc1394sim/CSequenceImages.h"
#include "support/BlocsSuivi.h"
#include "support/CCliqueur.h"
#include "support/CEnvironnementServeurX.h"
#include "support/CFenetre.h"
#include "support/CProcessus.h"
#include "support/CRapportCamera.h"
#include "support/CServeurGigE.h"
#include "support/Constantes.h"
#include "support/ReferenceCliquee.h"

namespace
{
using namespace std::chrono_literals;
// Runs the talvex binary as a child process and judges it from outside: its exit status, its two
// output streams, its window and the camera server's report. A whole run waits for the prompt,
// captures the window, clicks the dot, waits for the exit, then stops the server. The report's
// footage numbers let VerifierExecution reload the frames sent and compute with ViSP what the
// program should have printed. The fault and command-line tables need no click: the program must
// stop by itself with a given status and text.
const std::string kTalvex = std::string(TALVEX_BIN_DIR) + "/talvex";
const std::string kChoix = std::string("genicam:") + CServeurGigE::kAdresse;
constexpr auto kDelai = 180s; // generous bound for a run of about ten seconds
// What talvex adds to standard error once the click has started the tracking. A clean run has
// nothing else after the camera's line.
const char* const kSuivi = "ok ? ... ok\n";

vpImage<unsigned char> ImageDuFilm(long image)
{
  const auto lue = dc1394sim::CSequenceImages(kMotifFilm).LireImage(image);
  EXPECT_TRUE(lue.has_value());
  vpImage<unsigned char> I(lue->hauteur, lue->largeur);
  std::copy(lue->pixels.begin(), lue->pixels.end(), I.bitmap);
  return I;
}

// The camera's line on standard error: "camera: genicam VENDOR MODEL ID".
std::string LigneCamera(const std::string& erreurs)
{
  // With no newline, find gives npos and npos + 1 wraps to 0, so the result is empty. Callers that
  // cut this line off by its size then keep the whole text.
  return erreurs.substr(0, erreurs.find('\n') + 1);
}

// A whole run: the window showed a frame sent whole, the characteristics are those of ViSP's dot at
// the click on it, each frame's block is ViSP's search on a frame sent whole, in the order sent, and
// each report repeats a block.
void VerifierExecution(const std::string& sortie, const vpImage<vpRGBa>& fenetre, const CRapportCamera& rapport)
{
  // ASSERT_ macros return from the current function, which must therefore be void. They stop the
  // checks here but not the test that called.
  ASSERT_TRUE(rapport.lu);
  ASSERT_FALSE(rapport.trames.empty());
  // The frame shown need not be the first one sent, since that one may have lost packets. The
  // search therefore goes through the report in sending order; -1 means no match yet.
  long premiere = -1;
  for (const auto& trame : rapport.trames) {
    const vpImage<unsigned char> I = ImageDuFilm(trame.image);
    // The size test comes first because the pixel loop uses one index for both bitmaps.
    bool egale = I.getWidth() == fenetre.getWidth() && I.getHeight() == fenetre.getHeight();
    for (unsigned int i = 0; egale && i < I.getSize(); ++i) {
      // The footage is grey, so one colour channel of the capture is enough to compare.
      egale = fenetre.bitmap[i].G == I.bitmap[i];
    }
    if (egale) {
      premiere = trame.image;
      break;
    }
  }
  ASSERT_GE(premiere, 0) << "the window shows no frame sent whole";
  vpDot2 reference = CreerReferenceCliquee(ImageDuFilm(premiere), kClicU, kClicV, false);
  // rfind from position 0 returns 0 only when the text starts with the given string, so this is a
  // prefix test.
  EXPECT_EQ(sortie.rfind(std::string(kInvite) + EcrireCaracteristiques(reference), 0), 0u) << sortie;

  const auto blocs = DecouperBlocsTrames(sortie);
  // A minimum number of blocks, as the ordered match below would succeed trivially on none.
  ASSERT_GE(blocs.size(), 5u) << sortie;
  std::vector<std::vector<std::string>> attendus;
  // The expected list of every frame sent, including those that talvex may have skipped, all
  // searched with the same reference dot.
  for (const auto& trame : rapport.trames) {
    vpImage<unsigned char> I = ImageDuFilm(trame.image);
    std::list<vpDot2> dots;
    reference.searchDotsInArea(I, 0, 0, I.getWidth(), I.getHeight(), dots);
    attendus.push_back(EcrireLignesDots(dots));
  }
  // Matches the blocks as an ordered subsequence of the frames. For lists A B C D and blocks A C
  // D, the index stops at 0, passes B to stop at 2, then at 3. Blocks C A fail: after C the index
  // is 3 and no A follows. Taking the earliest match leaves the most frames for later blocks.
  size_t suivant = 0;
  for (size_t b = 0; b < blocs.size(); ++b) {
    while (suivant < attendus.size() && attendus[suivant] != blocs[b]) {
      ++suivant;
    }
    ASSERT_LT(suivant, attendus.size()) << "block " << b << " is ViSP's search on no later frame sent whole";
    // Moves past the matched frame, so that one frame cannot account for two blocks.
    ++suivant;
  }
  const auto rapports = LireRapportsCommeBlocs(sortie);
  ASSERT_EQ(rapports.size(), 10u) << sortie;
  for (const auto& r : rapports) {
    EXPECT_NE(std::find(blocs.begin(), blocs.end(), r), blocs.end()) << "a report that no frame published";
  }
}

struct CCasExecution
{
  // Becomes part of the GoogleTest name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* nom;
  std::vector<std::string> options; // of the camera server
  // Must agree with the options: when true, the test requires at least one lost frame and looser
  // text on standard error.
  bool pertes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace.
// Without it the listing would show the structure's bytes.
void PrintTo(const CCasExecution& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class ExecutionGenICam : public testing::TestWithParam<CCasExecution>
{
};

TEST_P(ExecutionGenICam, ChaqueTrameEntiereDonneLesDotsDeViSPEtLesRapportsLesRepetent)
{
  // Declared before the process, so the camera is there when talvex looks for it and outlives it
  // at the end of the test.
  CServeurGigE serveur(GetParam().options);
  CProcessus talvex({kTalvex, "--camera", kChoix});
  ASSERT_TRUE(talvex.AttendreSortie(kInvite, kDelai)) << talvex.LireSortie() << talvex.LireErreurs();
  // Captured between the prompt and the click, so that the picture is the one the click falls on.
  const vpImage<vpRGBa> fenetre = LireFenetre(kTitreFenetre);
  ASSERT_TRUE(CliquerJusquAuSuivi(talvex, kClicU, kClicV, kDelai));
  ASSERT_EQ(talvex.Attendre(kDelai), 0) << talvex.LireErreurs();
  // Stopped only after talvex has exited, so the report covers the whole run.
  const CRapportCamera rapport = serveur.Arreter();
  const std::string erreurs = talvex.LireErreurs();
  const std::string camera = LigneCamera(erreurs);
  EXPECT_EQ(camera.rfind("camera: genicam ", 0), 0u) << erreurs;
  EXPECT_NE(camera.find("TALVEX01"), std::string::npos) << erreurs;
  if (GetParam().pertes) {
    // If nothing was lost, the case would prove nothing about incomplete frames.
    EXPECT_GT(rapport.perdues, 0);
    const std::string reste = erreurs.substr(camera.size());
    EXPECT_EQ(reste.rfind(kSuivi, 0), 0u) << erreurs;
    // The number skipped varies from run to run, so only the words after it are compared.
    EXPECT_NE(reste.find(" incomplete frames skipped\n"), std::string::npos) << erreurs;
  } else {
    EXPECT_EQ(erreurs, camera + kSuivi);
  }
  VerifierExecution(talvex.LireSortie(), fenetre, rapport);
}

INSTANTIATE_TEST_SUITE_P(Cas, ExecutionGenICam,
                         testing::Values(CCasExecution{"Mono8", {}, false},
                                         CCasExecution{"Mono16", {"--pixel-format", "Mono16"}, false},
                                         CCasExecution{"UnPourCentDePaquetsPerdus", {"--loss", "0.01"}, true}),
                         [](const testing::TestParamInfo<CCasExecution>& info) { return std::string(info.param.nom); });

struct CPanne
{
  const char* nom;
  std::vector<std::string> options; // of the camera server
  // Whether a camera server is started for the case.
  bool serveur;
  std::string choix;
  const char* sortie;
  std::string erreurs; // after the camera's line, when it opened
  // Whether the camera's line is expected before the error text. If false, standard error must
  // equal the text exactly.
  bool ouverte;
};

void PrintTo(const CPanne& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class PanneGenICam : public testing::TestWithParam<CPanne>
{
};

TEST_P(PanneGenICam, DonneSaTraceEtLeStatut255)
{
  // Held by a pointer at test scope: the server is optional, but once started it must outlive the
  // if block.
  std::unique_ptr<CServeurGigE> serveur;
  if (GetParam().serveur) {
    serveur = std::make_unique<CServeurGigE>(GetParam().options);
  }
  CProcessus talvex({kTalvex, "--camera", GetParam().choix});
  // An exit status keeps only its low eight bits, so exit(-1) is seen as 255.
  EXPECT_EQ(talvex.Attendre(kDelai), 255);
  EXPECT_EQ(talvex.LireSortie(), GetParam().sortie);
  const std::string erreurs = talvex.LireErreurs();
  if (GetParam().ouverte) {
    EXPECT_EQ(LigneCamera(erreurs).rfind("camera: genicam ", 0), 0u) << erreurs;
    EXPECT_EQ(erreurs.substr(LigneCamera(erreurs).size()), GetParam().erreurs);
  } else {
    EXPECT_EQ(erreurs, GetParam().erreurs);
  }
}

// No frames and half the packets lost must end in the same trace. At a loss of 0.5, a frame of 20
// packets would arrive complete about once in a million, without resends. The unknown kind leaves
// standard output empty, unlike the absent camera, which shows that it is refused before any
// detection.
INSTANTIATE_TEST_SUITE_P(
  Pannes, PanneGenICam,
  testing::Values(CPanne{"AucuneCamera", {}, false, kChoix, "Impossible de detecter la camera\n", "", false},
                  CPanne{"CadenceRefusee",
                         {"--no-frame-rate"},
                         true,
                         kChoix,
                         "",
                         "!!\tCVision: InitCamera(#33) :Mauvaise frequence\n",
                         true},
                  CPanne{"AucuneTrame",
                         {"--frames", "0"},
                         true,
                         kChoix,
                         "",
                         "!!\tCVision: InitCamera(#41) : Error caught during acquiring\n",
                         true},
                  CPanne{"ToutesLesTramesIncompletes",
                         {"--loss", "0.5"},
                         true,
                         kChoix,
                         "",
                         "!!\tCVision: InitCamera(#41) : Error caught during acquiring\n",
                         true},
                  CPanne{"GenreInconnu",
                         {},
                         false,
                         "firewire",
                         "",
                         "talvex: unknown camera kind \"firewire\" (1394, genicam or v4l2)\n",
                         false}),
  [](const testing::TestParamInfo<CPanne>& info) { return std::string(info.param.nom); });

TEST(FinDesTramesGenICam, LesRapportsRepetentLaDerniereListeEtLExecutionFinitNormalement)
{
  CServeurGigE serveur({"--frames", "30"});
  CProcessus talvex({kTalvex, "--camera", kChoix});
  ASSERT_TRUE(talvex.AttendreSortie(kInvite, kDelai)) << talvex.LireSortie() << talvex.LireErreurs();
  ASSERT_TRUE(CliquerJusquAuSuivi(talvex, kClicU, kClicV, kDelai));
  // Losing the camera during tracking leaves the status at 0, unlike a failure during InitCamera,
  // which gives 255.
  ASSERT_EQ(talvex.Attendre(kDelai), 0) << talvex.LireErreurs();
  const std::string erreurs = talvex.LireErreurs();
  EXPECT_EQ(erreurs.substr(LigneCamera(erreurs).size()),
            std::string(kSuivi) + "!!\tCVision: BoucleSuivi(#98) : Error caught during acquiring\n"
                                  "!!\tCVision: LancerBoucleSuivi(#83) : Erreur durant la boucle de suivi\n");
  const std::string sortie = talvex.LireSortie();
  const auto blocs = DecouperBlocsTrames(sortie);
  const auto rapports = LireRapportsCommeBlocs(sortie);
  ASSERT_EQ(rapports.size(), 10u) << sortie;
  ASSERT_FALSE(blocs.empty());
  // Only an upper bound, 30 - 1 = 29, as a frame sent may give no block.
  EXPECT_LE(blocs.size(), 29u); // thirty frames, the first one shown by InitCamera
  // The last list found must still be the one reported after the frames stop.
  EXPECT_EQ(rapports.back(), blocs.back());
}
struct CLigneDeCommande
{
  const char* nom;
  std::vector<std::string> arguments;
  int statut;
  // Compared as a prefix, so an empty string accepts any output.
  const char* sortie;  // its beginning
  const char* erreurs; // whole
};

void PrintTo(const CLigneDeCommande& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class LigneDeCommande : public testing::TestWithParam<CLigneDeCommande>
{
};

TEST_P(LigneDeCommande, EstRefuseeAvantToutAppareilOuAideSansCamera)
{
  std::vector<std::string> argv{kTalvex};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  // The virtual IEEE-1394 camera is there, with its one camera of GUID 0x0814436102a1b2c3.
  CProcessus talvex(argv, {"LD_PRELOAD=" + ComposerPrechargementCamera()});
  EXPECT_EQ(talvex.Attendre(kDelai), GetParam().statut);
  EXPECT_EQ(talvex.LireSortie().rfind(GetParam().sortie, 0), 0u) << talvex.LireSortie();
  EXPECT_EQ(talvex.LireErreurs(), GetParam().erreurs);
}

// Status 2 marks a line that cannot be parsed, 255 a well-formed --camera whose value is refused.
// Both spellings, with a space or with =, count towards "given twice". The absent GUID is the case
// that gets as far as the bus, hence its detection message; 0x1 comes back padded to 16 digits.
INSTANTIATE_TEST_SUITE_P(
  Cas, LigneDeCommande,
  testing::Values(
    CLigneDeCommande{"Aide", {"--help"}, 0, "Usage: talvex [--camera KIND[:ID]]\n", ""},
    CLigneDeCommande{"OptionInconnue", {"--bogus"}, 2, "", "talvex: unknown argument --bogus (see talvex --help)\n"},
    CLigneDeCommande{"CameraSansValeur", {"--camera"}, 2, "", "talvex: --camera needs KIND[:ID] (see talvex --help)\n"},
    CLigneDeCommande{"CameraDeuxFois",
                     {"--camera", "genicam", "--camera=1394"},
                     2,
                     "",
                     "talvex: --camera given twice (see talvex --help)\n"},
    CLigneDeCommande{
      "IdentifiantVide", {"--camera=genicam:"}, 255, "", "talvex: --camera genicam: an empty device ID\n"},
    CLigneDeCommande{"GuidIllisible",
                     {"--camera", "1394:0xzz"},
                     255,
                     "",
                     "talvex: --camera 1394:0xzz: not a GUID (up to 16 hexadecimal digits)\n"},
    CLigneDeCommande{"GuidAbsentDuBus",
                     {"--camera", "1394:0x1"},
                     255,
                     "Impossible de detecter la camera\n",
                     "talvex: no camera with GUID 0x0000000000000001 (asked for) on the bus\n"},
    CLigneDeCommande{
      "GenreVide", {"--camera", ""}, 255, "", "talvex: unknown camera kind \"\" (1394, genicam or v4l2)\n"}),
  [](const testing::TestParamInfo<CLigneDeCommande>& info) { return std::string(info.param.nom); });
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // Must come before RUN_ALL_TESTS, because the tracking tests read and click a window.
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
