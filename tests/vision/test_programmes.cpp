// The programs themselves, run as a user runs them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <visp3/core/vpRGBa.h>
#include <visp3/io/vpImageIo.h>

#include "COptionsRelecture.h"
#include "support/Constantes.h"
#include "support/CCliqueur.h"
#include "support/CFenetre.h"
#include "support/ImagesSynthetiques.h"
#include "support/CDossierTemporaire.h"
#include "support/CProcessus.h"
#include "support/CEnvironnementServeurX.h"
#include "support/Textes.h"

namespace
{
using namespace std::chrono_literals;
// TALVEX_BIN_DIR must be defined by the build as a string literal naming the directory of the
// built programs.
const std::string kTalvex = std::string(TALVEX_BIN_DIR) + "/talvex";
const std::string kTalvexReplay = std::string(TALVEX_BIN_DIR) + "/talvex-replay";
constexpr auto kDelai = 120s; // generous bound for a run of about ten seconds

// An exit status keeps only eight bits, so a return of -1 is seen by the parent as 255.
TEST(Talvex, SansCameraLeDitEtFinitAvecLeStatut255)
{
  CProcessus talvex({kTalvex});
  EXPECT_EQ(talvex.Attendre(kDelai), 255);
  EXPECT_EQ(talvex.LireSortie(), "Impossible de detecter la camera\n");
  EXPECT_EQ(talvex.LireErreurs(), "");
}

// Help goes to standard output with status 0, and standard error stays empty.
TEST(TalvexReplay, LAideDitCommentLUtiliser)
{
  CProcessus aide({kTalvexReplay, "--help"});
  EXPECT_EQ(aide.Attendre(kDelai), 0);
  EXPECT_EQ(aide.LireSortie(), kAideRelecture);
  EXPECT_EQ(aide.LireErreurs(), "");
}

// The parameter is the list of arguments after the program's path; "DIR" in one of them stands for
// the test's temporary directory.
class EntreeInvalide : public testing::TestWithParam<std::vector<std::string>>
{
};

// Runs talvex-replay on arguments or files that it must refuse. Whatever the cause, it must print
// nothing on standard output, one line starting with its name on standard error, and end with
// status 2.
TEST_P(EntreeInvalide, DonneUneLigneSurLaSortieDErreurEtLeStatut2)
{
  CDossierTemporaire dossier;
  std::vector<std::string> argv = {kTalvexReplay};
  // Copied on purpose, since the parameter is const and the placeholder is replaced in place. Only
  // the first "DIR" of an argument is replaced.
  for (std::string argument : GetParam()) {
    const auto dir = argument.find("DIR");
    if (dir != std::string::npos) {
      argument.replace(dir, 3, dossier.LireChemin());
    }
    argv.push_back(argument);
  }
  {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program starts. Its number matches DIR/texte.%04d.pgm, which makes that case fail on the
    // content and not on a missing file.
    std::ofstream(dossier.LireChemin() + "/texte.0001.pgm") << "not an image\n";
  }
  // A directory with a valid image name, for the case where the screenshot path is already taken
  // by one.
  std::filesystem::create_directory(dossier.LireChemin() + "/dossier.png");
  CProcessus relecture(argv);
  EXPECT_EQ(relecture.Attendre(kDelai), 2);
  EXPECT_EQ(relecture.LireSortie(), "");
  const std::string erreurs = relecture.LireErreurs();
  EXPECT_EQ(DecouperLignes(erreurs).size(), 1u) << erreurs;
  EXPECT_EQ(erreurs.rfind("talvex-replay: ", 0), 0u) << erreurs;
}

// The patterns range from a missing file to huge number widths, two numbers in one name, and a
// name of over 4100 characters, beyond Linux's limits of 255 bytes for a name and 4096 for a path.
// 1e-300 is positive but would put about 1e300 seconds between frames. The last five cases spoil
// only the screenshot path, with valid footage.
INSTANTIATE_TEST_SUITE_P(
  Cas, EntreeInvalide,
  testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--frobnicate", kMotifFilm},
                  std::vector<std::string>{"--fps", "fast", kMotifFilm}, std::vector<std::string>{"DIR/absent.avi"},
                  std::vector<std::string>{"DIR/image.%04d.pgm"}, std::vector<std::string>{"DIR/texte.%04d.pgm"},
                  std::vector<std::string>{"DIR/image.%5000d.pgm"}, std::vector<std::string>{"DIR/image.%999999d.pgm"},
                  std::vector<std::string>{"DIR/image.%d%d.pgm"},
                  std::vector<std::string>{"DIR/" + std::string(4100, 'a') + ".%04d.pgm"},
                  std::vector<std::string>{"--fps", "1e-300", kMotifFilm},
                  std::vector<std::string>{"--screenshot", "DIR", kMotifFilm},
                  std::vector<std::string>{"--screenshot", "DIR/dossier.png", kMotifFilm},
                  std::vector<std::string>{"--screenshot", "DIR/absent/shot.png", kMotifFilm},
                  std::vector<std::string>{"--screenshot", "DIR/shot.bmp", kMotifFilm},
                  std::vector<std::string>{"--screenshot", "DIR/shot", kMotifFilm}));

// Standard output that cannot be written: the run ends at the first lost line, with one line
// on standard error and status 1, never as a success.
struct CCasSortiePerdue
{
  const char* nom;
  std::vector<std::string> argv; // after the program's path; "FOOTAGE" stands for the footage
  // Chooses the program to run and, with it, the name that must open the error line.
  bool relecture;
  // How the child's standard output is set up: on a full disk or on a closed pipe.
  CSortie sortie;
  const char* raison;
};

void PrintTo(const CCasSortiePerdue& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class SortiePerdue : public testing::TestWithParam<CCasSortiePerdue>
{
};

// The status must be 1 whichever program runs, so for talvex the lost output wins over the 255 it
// gives without a camera.
TEST_P(SortiePerdue, FinitLExecutionAvecUneLigneEtLeStatut1)
{
  const CCasSortiePerdue& cas = GetParam();
  std::vector<std::string> argv = {cas.relecture ? kTalvexReplay : kTalvex};
  for (const std::string& argument : cas.argv) {
    argv.push_back(argument == "FOOTAGE" ? kMotifFilm : argument);
  }
  CProcessus programme(argv, cas.sortie);
  EXPECT_EQ(programme.Attendre(kDelai), 1);
  EXPECT_EQ(programme.LireErreurs(), std::string(cas.relecture ? "talvex-replay" : "talvex") +
                                       ": cannot write to standard output: " + cas.raison + "\n");
}

// The frames written into the directory as a footage (image.0001.pgm on); returns its pattern.
std::string EcrireFilm(const std::string& dossier, const std::vector<vpImage<unsigned char>>& images)
{
  const std::string motif = dossier + "/image.%04d.pgm";
  for (size_t i = 0; i < images.size(); ++i) {
    char nom[4096];
    // Numbers start at 1, so images[0] becomes image.0001.pgm. The cast is needed because %d reads
    // an int, not a size_t.
    std::snprintf(nom, sizeof nom, motif.c_str(), static_cast<int>(i + 1));
    vpImageIo::write(images[i], nom);
  }
  return motif;
}

// Clicks pixel (u, v) of the window once the program asks for a dot, until the program ends;
// returns its exit status (-1 when it never asked, or was killed).
int CliquerJusquALaFin(CProcessus& programme, int u, int v)
{
  if (!programme.AttendreSortie(kInvite, kDelai)) {
    return -1;
  }
  // Lives until the function returns, and the return value is computed first, so clicks go on
  // until the program has ended.
  CCliqueur cliqueur(u, v);
  return programme.Attendre(kDelai);
}

// The system's own texts for ENOSPC and EPIPE, which the programs must repeat at the end of their
// error line.
const char* const kDisquePlein = "No space left on device";
const char* const kTubeFerme = "Broken pipe";

// Each failure is tried at three first writes: the missing-camera message of talvex, the help
// text, and the prompt for a dot. None of them needs a click.
INSTANTIATE_TEST_SUITE_P(
  Cas, SortiePerdue,
  testing::Values(CCasSortiePerdue{"TalvexDisquePlein", {}, false, CSortie::DisquePlein, kDisquePlein},
                  CCasSortiePerdue{"TalvexTubeFerme", {}, false, CSortie::TubeFerme, kTubeFerme},
                  CCasSortiePerdue{"AideDisquePlein", {"--help"}, true, CSortie::DisquePlein, kDisquePlein},
                  CCasSortiePerdue{"AideTubeFerme", {"--help"}, true, CSortie::TubeFerme, kTubeFerme},
                  CCasSortiePerdue{"InviteDisquePlein", {"FOOTAGE"}, true, CSortie::DisquePlein, kDisquePlein},
                  CCasSortiePerdue{"InviteTubeFerme", {"FOOTAGE"}, true, CSortie::TubeFerme, kTubeFerme}),
  [](const testing::TestParamInfo<CCasSortiePerdue>& info) { return std::string(info.param.nom); });

// Loses the output in mid-run and not at the start: the pipe is closed only once a first report
// has come through, so a later write must meet the broken pipe.
TEST(TalvexReplay, LaSortieStandardPerduePendantLeSuiviFinitLExecutionAvecLeStatut1)
{
  CProcessus relecture({kTalvexReplay, "--loop", kMotifFilm}, CSortie::Tube);
  ASSERT_TRUE(relecture.AttendreSortie(kInvite, kDelai)) << relecture.LireErreurs();
  {
    // The block ends the clicking as soon as the first report is seen.
    CCliqueur cliqueur(kClicU, kClicV);
    ASSERT_TRUE(relecture.AttendreSortie("Point 0 : ", kDelai)) << relecture.LireErreurs();
  }
  // Closes the reading end; the child notices only at its next write, which fails with "Broken
  // pipe".
  relecture.FermerSortie();
  EXPECT_EQ(relecture.Attendre(kDelai), 1);
  const std::string erreurs = relecture.LireErreurs();
  EXPECT_EQ(erreurs, "ok ? ... ok\ntalvex-replay: cannot write to standard output: Broken pipe\n");
}

// Started with standard output closed, talvex-replay does not hand descriptor 1 to the X
// connection (its lines would go into the X socket and the run hang): its first line fails.
TEST(TalvexReplay, SortieStandardFermeeFinitAvecLeStatut1)
{
  CLancement lancement;
  lancement.descripteursFermes = {1};
  CProcessus relecture({kTalvexReplay, kMotifFilm}, {}, lancement);
  EXPECT_EQ(relecture.Attendre(kDelai), 1) << relecture.LireErreurs();
  EXPECT_EQ(relecture.LireErreurs(), "talvex-replay: cannot write to standard output: Bad file descriptor\n");
}

// Footage too large for the address space left: whichever allocation fails (a ViSP image, the
// window's image in C code), the run ends with the memory status and one line, not a crash or
// the message of the step that met it.
TEST(TalvexReplay, UneMemoireEpuiseeLeDitEtFinitAvecLeStatut5)
{
  if (std::string(TALVEX_ALLOCATEUR) != "tcmalloc") {
    GTEST_SKIP() << "the programs do not use tcmalloc (a sanitizer's allocator, or the C library's)";
  }
  CDossierTemporaire dossier;
  {
    // 48 MB of grey, 192 MB in colour: far more than the address space left to it below.
    std::ofstream image(dossier.LireChemin() + "/grande.0001.pgm", std::ios::binary);
    image << "P5\n8000 6000\n255\n" << std::string(8000u * 6000u, '\x28');
  }
  // The libraries load in about 350 MB of address space; the frame needs some 450 MB more.
  CProcessus relecture({"/bin/sh", "-c", "ulimit -v 550000 && exec \"$0\" \"$1\"", kTalvexReplay,
                        dossier.LireChemin() + "/grande.%04d.pgm"});
  EXPECT_EQ(relecture.Attendre(kDelai), 5) << relecture.LireErreurs();
  EXPECT_EQ(relecture.LireErreurs(), "talvex-replay: out of memory\n");
}

TEST(TalvexReplay, SuitLeFilmDeLaMireADotsEtRapporteDixFois)
{
  CDossierTemporaire dossier;
  const std::string capture = dossier.LireChemin() + "/shot.png";
  const mode_t masque = umask(027); // the program inherits it: the screenshot is made under it
  CProcessus relecture({kTalvexReplay, "--screenshot", capture, kMotifFilm});
  umask(masque);
  EXPECT_TRUE(CliquerJusquAuSuivi(relecture, kClicU, kClicV, kDelai)) << relecture.LireErreurs();
  EXPECT_EQ(relecture.Attendre(kDelai), 0);
  const std::string sortie = relecture.LireSortie();
  EXPECT_EQ(relecture.LireErreurs(), "ok ? ... ok\n");
  EXPECT_EQ(sortie.rfind(std::string(kInvite) + "Dot characteristics: \n", 0), 0u) << sortie;
  EXPECT_NE(sortie.find(" dots are detected\nDot 0 : "), std::string::npos);

  const auto rapports = GrouperRapportsPoints(sortie);
  EXPECT_EQ(rapports.size(), 10u) << sortie;
  for (const auto& rapport : rapports) {
    for (size_t n = 0; n < rapport.size(); ++n) {
      EXPECT_EQ(rapport[n].rfind("Point " + std::to_string(n) + " : ", 0), 0u) << rapport[n];
    }
  }

  // The screenshot: after the click (green cross on the dot), then the first tracked frame (red).
  vpImage<vpRGBa> image;
  vpImageIo::read(image, capture, vpImageIo::IO_SYSTEM_LIB_BACKEND);
  ASSERT_EQ(image.getWidth(), 2 * 384u + 8);
  ASSERT_EQ(image.getHeight(), 288u);
  EXPECT_TRUE(EstVert(image[kClicV][kClicU - 4]) && EstVert(image[kClicV][kClicU + 4]))
    << "no green cross at the click";
  int rouges = 0;
  for (unsigned int v = 0; v < 288; ++v) {
    for (unsigned int u = 392; u < image.getWidth(); ++u) {
      rouges += EstRouge(image[v][u]) ? 1 : 0;
    }
  }
  EXPECT_GT(rouges, 4 * 20); // at least four crosses' worth
  struct stat etat;
  ASSERT_EQ(stat(capture.c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 0777, 0640u) << "the screenshot does not follow the umask";
}

// The screenshot's place spoilt between the start and the write: tracking and the reports go
// on, the run ends with status 4, and neither a partial file nor a temporary one is left.
class CaptureEchouee : public testing::TestWithParam<const char*>
{
};

// The parameter is the system's error text; it decides how the place is spoilt and must also end
// the error line. Tracking must not suffer: ten reports are still expected.
TEST_P(CaptureEchouee, FinitAvecLeStatut4EtNeLaisseAucunFichier)
{
  CDossierTemporaire dossier;
  const std::string sortie = dossier.LireChemin() + "/sortie";
  std::filesystem::create_directory(sortie);
  const std::string capture = sortie + "/shot.png";
  CProcessus relecture({kTalvexReplay, "--screenshot", capture, kMotifFilm});
  // The prompt shows that the start is over, so the directory was still valid then. No click has
  // been sent yet, so the screenshot cannot have been written either.
  ASSERT_TRUE(relecture.AttendreSortie(kInvite, kDelai)) << relecture.LireErreurs();
  const std::string raison = GetParam();
  if (raison == "No such file or directory") {
    // remove deletes a directory only when it is empty and throws otherwise, so this also requires
    // that the program has left nothing in it so far.
    std::filesystem::remove(sortie);
  } else {
    // Puts a directory where the file should go, with another inside it so that it is not empty
    // and a plain remove cannot clear it.
    std::filesystem::create_directories(capture + "/occupe");
  }
  EXPECT_TRUE(CliquerJusquAuSuivi(relecture, kClicU, kClicV, kDelai)) << relecture.LireErreurs();
  EXPECT_EQ(relecture.Attendre(kDelai), 4);
  EXPECT_EQ(relecture.LireErreurs(),
            "ok ? ... ok\ntalvex-replay: cannot write the screenshot " + capture + ": " + raison + "\n");
  EXPECT_EQ(GrouperRapportsPoints(relecture.LireSortie()).size(), 10u);
  // When the directory itself was removed there is nothing to list. Otherwise a temporary file
  // left by the program would show up as a second name.
  if (std::filesystem::exists(sortie)) {
    std::vector<std::string> fichiers;
    for (const auto& entree : std::filesystem::directory_iterator(sortie)) {
      fichiers.push_back(entree.path().filename().string());
    }
    EXPECT_EQ(fichiers, std::vector<std::string>{"shot.png"}); // the directory put in its place
    EXPECT_TRUE(std::filesystem::is_directory(capture));
  }
}

// These texts are compared in the test body to choose how to spoil the place, so they must match
// the system's wording exactly.
INSTANTIATE_TEST_SUITE_P(Cas, CaptureEchouee, testing::Values("No such file or directory", "Is a directory"));

// The window destroyed by another client, or its X server stopped. Before the click no click
// can come: the run ends with one line and status 3. While tracking, the display failure ends
// the tracking thread with its traces, and the reports go on with the last dots found.
struct CCasFenetrePerdue
{
  // The two flags below combine into four cases: what is lost, and whether this happens before the
  // click or during tracking.
  const char* nom;
  bool serveurArrete; // otherwise the window is destroyed
  bool pendantLeSuivi;
};

void PrintTo(const CCasFenetrePerdue& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class FenetrePerdue : public testing::TestWithParam<CCasFenetrePerdue>
{
};

// Starts the program on a private X server, brings it to the wanted stage, takes away the window
// or the server, then compares the status and both streams with what that stage demands.
TEST_P(FenetrePerdue, FinitCommeLeDitLeSuivi)
{
  const CCasFenetrePerdue& cas = GetParam();
  // Copied before the private server is created, so that the shared display can be put back at the
  // end.
  const std::string affichageCommun = std::getenv("DISPLAY");
  auto serveur = std::make_unique<CServeurX>(); // of this test alone, so that it can be stopped
  // Started after the private server, since a child process takes its environment, DISPLAY
  // included, at its start.
  CProcessus relecture({kTalvexReplay, kMotifFilm});
  ASSERT_TRUE(relecture.AttendreSortie(kInvite, kDelai)) << relecture.LireErreurs();
  if (cas.pendantLeSuivi) {
    CCliqueur cliqueur(kClicU, kClicV);
    // Waits for the detection line before anything is destroyed, so the loss falls after the click
    // has been handled. The clicking ends with the block.
    ASSERT_TRUE(relecture.AttendreSortie(" dots are detected\n", kDelai)) << relecture.LireErreurs();
  }
  if (cas.serveurArrete) {
    serveur.reset();
  } else {
    EXPECT_TRUE(DetruireFenetre(kTitreFenetre));
  }
  // The status is awaited before the server is released: in the cases where only the window is
  // destroyed, stopping the server earlier would test the other loss instead.
  const int statut = relecture.Attendre(kDelai);
  // Does nothing when the server was already stopped above. DISPLAY is restored after it, so that
  // later tests use the shared server.
  serveur.reset();
  setenv("DISPLAY", affichageCommun.c_str(), 1);

  if (cas.pendantLeSuivi) {
    // Losing the display during tracking is not an error of the run: the status stays 0 although
    // two traces are written.
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(relecture.LireErreurs(), "ok ? ... ok\n"
                                       "!!\tCVision: BoucleSuivi(#108) :Error while displaying the image\n"
                                       "!!\tCVision: LancerBoucleSuivi(#83) : Erreur durant la boucle de suivi\n");
    const auto rapports = GrouperRapportsPoints(relecture.LireSortie());
    ASSERT_EQ(rapports.size(), 10u) << relecture.LireSortie();
    EXPECT_EQ(rapports.back(), rapports.front()); // the last dots found, again and again
  } else {
    EXPECT_EQ(statut, 3);
    // Nothing may follow the prompt, as no dot was ever clicked.
    EXPECT_EQ(relecture.LireSortie(), kInvite);
    EXPECT_EQ(relecture.LireErreurs(),
              "The window \"Display...\" was closed, or its X server lost, before a dot was clicked\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cas, FenetrePerdue,
                         testing::Values(CCasFenetrePerdue{"FenetreDetruiteAvantLeClic", false, false},
                                         CCasFenetrePerdue{"ServeurArreteAvantLeClic", true, false},
                                         CCasFenetrePerdue{"FenetreDetruitePendantLeSuivi", false, true},
                                         CCasFenetrePerdue{"ServeurArretePendantLeSuivi", true, true}),
                         [](const testing::TestParamInfo<CCasFenetrePerdue>& info) {
                           return std::string(info.param.nom);
                         });

// Two frames of 384x288 come first, one for the click and one to track, then one of 200x100. The
// message must name the third file and both sizes, and the run still ends with status 0.
TEST(TalvexReplay, UneImageDUneAutreTailleEstNommeeEtFinitLeSuiviCommeUneAcquisitionEchouee)
{
  CDossierTemporaire dossier;
  const std::vector<CDisque> disques = {{120.9, 64.2}, {260, 200}};
  CProcessus relecture(
    {kTalvexReplay, "--fps", "30",
     EcrireFilm(dossier.LireChemin(), {CreerImageAvecDisques(disques), CreerImageAvecDisques(disques),
                                       CreerImageAvecDisques(disques, 200, 100)})});
  EXPECT_EQ(CliquerJusquALaFin(relecture, 260, 200), 0) << relecture.LireErreurs();
  EXPECT_EQ(relecture.LireErreurs(), "ok ? ... ok\ntalvex-replay: " + dossier.LireChemin() +
                                       "/image.0003.pgm: 200x100 pixels, unlike the first frame's 384x288\n"
                                       "!!\tCVision: BoucleSuivi(#98) : Error caught during acquiring\n"
                                       "!!\tCVision: LancerBoucleSuivi(#83) : Erreur durant la boucle de suivi\n");
  const auto rapports = GrouperRapportsPoints(relecture.LireSortie());
  ASSERT_EQ(rapports.size(), 10u) << relecture.LireSortie();
  // Both dots are still in the last report, although the tracking had ended by then.
  EXPECT_EQ(rapports.back().size(), 2u);
}

// The first frame has two dots to click and learn from, the second has none. Unlike a failed grab,
// this ends the run at once with status 255 and no report.
TEST(TalvexReplay, UneImageSansDotFinitLExecutionAvecLeStatut255)
{
  CDossierTemporaire dossier;
  CProcessus relecture({kTalvexReplay, "--fps", "30",
                        EcrireFilm(dossier.LireChemin(),
                                   {CreerImageAvecDisques({{120.9, 64.2}, {260, 200}}), CreerImageAvecDisques({})})});
  EXPECT_EQ(CliquerJusquALaFin(relecture, 260, 200), 255) << relecture.LireErreurs();
  const std::string sortie = relecture.LireSortie();
  const std::string fin = "Dot auto detection did not work.\n";
  // Guards the subtraction below: with a shorter output the unsigned result would wrap and substr
  // would throw.
  ASSERT_GE(sortie.size(), fin.size());
  EXPECT_EQ(sortie.substr(sortie.size() - fin.size()), fin) << sortie;
  EXPECT_EQ(sortie.find("Point "), std::string::npos);
  // Failure traces start with "!!", so their absence shows that this end is not reported as an
  // error of the tracking loop.
  EXPECT_EQ(relecture.LireErreurs().find("!!"), std::string::npos) << relecture.LireErreurs();
}
} // namespace

// The shared X server is set up before the tests run, because the programs they start inherit this
// process's environment.
int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
