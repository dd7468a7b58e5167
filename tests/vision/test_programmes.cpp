// The programs themselves, run as a user runs them.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <visp3/core/vpRGBa.h>
#include <visp3/io/vpImageIo.h>

#include "COptionsRelecture.h"
#include "support/Cliqueur.h"
#include "support/Fenetre.h"
#include "support/Images.h"
#include "support/Processus.h"
#include "support/ServeurX.h"

namespace
{
using namespace std::chrono_literals;
const std::string kTalvex = std::string(TALVEX_BIN_DIR) + "/talvex";
const std::string kTalvexReplay = std::string(TALVEX_BIN_DIR) + "/talvex-replay";
constexpr auto kDelai = 120s; // generous bound for a run of about ten seconds
const char* const kInvite = "Please click on a dot to initialize detection\n";

std::vector<std::string> Lignes(const std::string& texte)
{
  std::vector<std::string> lignes;
  std::istringstream flux(texte);
  for (std::string ligne; std::getline(flux, ligne);) {
    lignes.push_back(ligne);
  }
  return lignes;
}

TEST(Talvex, WithNoCameraSaysSoAndEndsWithStatus255)
{
  CProcessus talvex({kTalvex});
  EXPECT_EQ(talvex.Attendre(kDelai), 255);
  EXPECT_EQ(talvex.Sortie(), "Impossible de detecter la camera\n");
  EXPECT_EQ(talvex.Erreurs(), "");
}

TEST(TalvexReplay, HelpSaysHowToUseIt)
{
  CProcessus aide({kTalvexReplay, "--help"});
  EXPECT_EQ(aide.Attendre(kDelai), 0);
  EXPECT_EQ(aide.Sortie(), kAideRelecture);
  EXPECT_EQ(aide.Erreurs(), "");
}

class EntreeInvalide : public testing::TestWithParam<std::vector<std::string>>
{
};

TEST_P(EntreeInvalide, GivesOneLineOnStandardErrorAndStatus2)
{
  CDossierTemporaire dossier;
  std::vector<std::string> argv = {kTalvexReplay};
  for (std::string argument : GetParam()) {
    const auto dir = argument.find("DIR");
    if (dir != std::string::npos) {
      argument.replace(dir, 3, dossier.Chemin());
    }
    argv.push_back(argument);
  }
  {
    std::ofstream(dossier.Chemin() + "/texte.0001.pgm") << "not an image\n";
  }
  std::filesystem::create_directory(dossier.Chemin() + "/dossier.png");
  CProcessus relecture(argv);
  EXPECT_EQ(relecture.Attendre(kDelai), 2);
  EXPECT_EQ(relecture.Sortie(), "");
  const std::string erreurs = relecture.Erreurs();
  EXPECT_EQ(Lignes(erreurs).size(), 1u) << erreurs;
  EXPECT_EQ(erreurs.rfind("talvex-replay: ", 0), 0u) << erreurs;
}

INSTANTIATE_TEST_SUITE_P(Cas, EntreeInvalide,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--frobnicate", TALVEX_FOOTAGE},
                                         std::vector<std::string>{"--fps", "fast", TALVEX_FOOTAGE},
                                         std::vector<std::string>{"DIR/absent.avi"},
                                         std::vector<std::string>{"DIR/image.%04d.pgm"},
                                         std::vector<std::string>{"DIR/texte.%04d.pgm"},
                                         std::vector<std::string>{"DIR/image.%5000d.pgm"},
                                         std::vector<std::string>{"DIR/image.%999999d.pgm"},
                                         std::vector<std::string>{"DIR/image.%d%d.pgm"},
                                         std::vector<std::string>{"DIR/" + std::string(4100, 'a') + ".%04d.pgm"},
                                         std::vector<std::string>{"--fps", "1e-300", TALVEX_FOOTAGE},
                                         std::vector<std::string>{"--screenshot", "DIR", TALVEX_FOOTAGE},
                                         std::vector<std::string>{"--screenshot", "DIR/dossier.png", TALVEX_FOOTAGE},
                                         std::vector<std::string>{"--screenshot", "DIR/absent/shot.png", TALVEX_FOOTAGE},
                                         std::vector<std::string>{"--screenshot", "DIR/shot.bmp", TALVEX_FOOTAGE},
                                         std::vector<std::string>{"--screenshot", "DIR/shot", TALVEX_FOOTAGE}));

// Standard output that cannot be written: the run ends at the first lost line, with one line
// on standard error and status 1, never as a success.
struct CCasSortiePerdue
{
  const char* nom;
  std::vector<std::string> argv; // after the program's path; "FOOTAGE" stands for the footage
  bool relecture;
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

TEST_P(SortiePerdue, EndsTheRunWithALineAndStatus1)
{
  const CCasSortiePerdue& cas = GetParam();
  std::vector<std::string> argv = {cas.relecture ? kTalvexReplay : kTalvex};
  for (const std::string& argument : cas.argv) {
    argv.push_back(argument == "FOOTAGE" ? TALVEX_FOOTAGE : argument);
  }
  CProcessus programme(argv, cas.sortie);
  EXPECT_EQ(programme.Attendre(kDelai), 1);
  EXPECT_EQ(programme.Erreurs(), std::string(cas.relecture ? "talvex-replay" : "talvex") +
                                   ": cannot write to standard output: " + cas.raison + "\n");
}

const char* const kDisquePlein = "No space left on device";
const char* const kTubeFerme = "Broken pipe";

INSTANTIATE_TEST_SUITE_P(
  Cas, SortiePerdue,
  testing::Values(CCasSortiePerdue{"TalvexFullDisk", {}, false, CSortie::DisquePlein, kDisquePlein},
                  CCasSortiePerdue{"TalvexClosedPipe", {}, false, CSortie::TubeFerme, kTubeFerme},
                  CCasSortiePerdue{"HelpFullDisk", {"--help"}, true, CSortie::DisquePlein, kDisquePlein},
                  CCasSortiePerdue{"HelpClosedPipe", {"--help"}, true, CSortie::TubeFerme, kTubeFerme},
                  CCasSortiePerdue{"PromptFullDisk", {"FOOTAGE"}, true, CSortie::DisquePlein, kDisquePlein},
                  CCasSortiePerdue{"PromptClosedPipe", {"FOOTAGE"}, true, CSortie::TubeFerme, kTubeFerme}),
  [](const testing::TestParamInfo<CCasSortiePerdue>& info) { return std::string(info.param.nom); });

TEST(TalvexReplay, StandardOutputLostWhileTrackingEndsTheRunWithStatus1)
{
  CProcessus relecture({kTalvexReplay, "--loop", TALVEX_FOOTAGE}, CSortie::Tube);
  ASSERT_TRUE(relecture.AttendreSortie(kInvite, kDelai)) << relecture.Erreurs();
  {
    CCliqueur cliqueur(85, 178);
    ASSERT_TRUE(relecture.AttendreSortie("Point 0 : ", kDelai)) << relecture.Erreurs();
  }
  relecture.FermerSortie();
  EXPECT_EQ(relecture.Attendre(kDelai), 1);
  const std::string erreurs = relecture.Erreurs();
  EXPECT_EQ(erreurs, "ok ? ... ok\ntalvex-replay: cannot write to standard output: Broken pipe\n");
}

// Groups the report lines "Point n : u v" into reports (a report starts again at Point 0).
std::vector<std::vector<std::string>> Rapports(const std::string& sortie)
{
  std::vector<std::vector<std::string>> rapports;
  for (const std::string& ligne : Lignes(sortie)) {
    if (ligne.rfind("Point ", 0) != 0) {
      continue;
    }
    if (ligne.rfind("Point 0 : ", 0) == 0) {
      rapports.emplace_back();
    }
    if (!rapports.empty()) {
      rapports.back().push_back(ligne);
    }
  }
  return rapports;
}

TEST(TalvexReplay, TracksTheDotTargetFootageAndReportsTenTimes)
{
  CDossierTemporaire dossier;
  const std::string capture = dossier.Chemin() + "/shot.png";
  CProcessus relecture({kTalvexReplay, "--screenshot", capture, TALVEX_FOOTAGE});
  ASSERT_TRUE(relecture.AttendreSortie(kInvite, kDelai)) << relecture.Erreurs();
  {
    CCliqueur cliqueur(85, 178); // a small dot of the first frame, centred near (85.3, 178.7)
    const auto limite = std::chrono::steady_clock::now() + kDelai;
    while (relecture.Erreurs().find("ok ? ... ") == std::string::npos && std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(20ms);
    }
  }
  EXPECT_EQ(relecture.Attendre(kDelai), 0);
  const std::string sortie = relecture.Sortie();
  EXPECT_EQ(relecture.Erreurs(), "ok ? ... ok\n");
  EXPECT_EQ(sortie.rfind(std::string(kInvite) + "Dot characteristics: \n", 0), 0u) << sortie;
  EXPECT_NE(sortie.find(" dots are detected\nDot 0 : "), std::string::npos);

  const auto rapports = Rapports(sortie);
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
  EXPECT_TRUE(EstVert(image[178][85 - 4]) && EstVert(image[178][85 + 4])) << "no green cross at (85, 178)";
  int rouges = 0;
  for (unsigned int v = 0; v < 288; ++v) {
    for (unsigned int u = 392; u < image.getWidth(); ++u) {
      rouges += EstRouge(image[v][u]) ? 1 : 0;
    }
  }
  EXPECT_GT(rouges, 4 * 20); // at least four crosses' worth
}

// The screenshot's place spoilt between the start and the write: tracking and the reports go
// on, the run ends with status 4, and neither a partial file nor a temporary one is left.
class CaptureEchouee : public testing::TestWithParam<const char*>
{
};

TEST_P(CaptureEchouee, EndsWithStatus4AndLeavesNoFile)
{
  CDossierTemporaire dossier;
  const std::string sortie = dossier.Chemin() + "/sortie";
  std::filesystem::create_directory(sortie);
  const std::string capture = sortie + "/shot.png";
  CProcessus relecture({kTalvexReplay, "--screenshot", capture, TALVEX_FOOTAGE});
  ASSERT_TRUE(relecture.AttendreSortie(kInvite, kDelai)) << relecture.Erreurs();
  const std::string raison = GetParam();
  if (raison == "No such file or directory") {
    std::filesystem::remove(sortie);
  } else {
    std::filesystem::create_directories(capture + "/occupe");
  }
  int statut = 0;
  {
    CCliqueur cliqueur(85, 178);
    const auto limite = std::chrono::steady_clock::now() + kDelai;
    while (relecture.Erreurs().find("ok ? ... ") == std::string::npos && std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(20ms);
    }
  }
  statut = relecture.Attendre(kDelai);
  EXPECT_EQ(statut, 4);
  EXPECT_EQ(relecture.Erreurs(), "ok ? ... ok\ntalvex-replay: cannot write the screenshot " + capture + ": " + raison + "\n");
  EXPECT_EQ(Rapports(relecture.Sortie()).size(), 10u);
  if (std::filesystem::exists(sortie)) {
    std::vector<std::string> fichiers;
    for (const auto& entree : std::filesystem::directory_iterator(sortie)) {
      fichiers.push_back(entree.path().filename().string());
    }
    EXPECT_EQ(fichiers, std::vector<std::string>{"shot.png"}); // the directory put in its place
    EXPECT_TRUE(std::filesystem::is_directory(capture));
  }
}

INSTANTIATE_TEST_SUITE_P(Cas, CaptureEchouee, testing::Values("No such file or directory", "Is a directory"));

// The window destroyed by another client, or its X server stopped. Before the click no click
// can come: the run ends with one line and status 3. While tracking, the display failure ends
// the tracking thread with its traces, and the reports go on with the last dots found.
struct CCasFenetrePerdue
{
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

TEST_P(FenetrePerdue, EndsAsTheTrackerSays)
{
  const CCasFenetrePerdue& cas = GetParam();
  const std::string affichageCommun = std::getenv("DISPLAY");
  auto serveur = std::make_unique<CServeurX>(); // of this test alone, so that it can be stopped
  CProcessus relecture({kTalvexReplay, TALVEX_FOOTAGE});
  ASSERT_TRUE(relecture.AttendreSortie(kInvite, kDelai)) << relecture.Erreurs();
  if (cas.pendantLeSuivi) {
    CCliqueur cliqueur(85, 178);
    ASSERT_TRUE(relecture.AttendreSortie(" dots are detected\n", kDelai)) << relecture.Erreurs();
  }
  if (cas.serveurArrete) {
    serveur.reset();
  } else {
    EXPECT_TRUE(DetruireFenetre("Display..."));
  }
  const int statut = relecture.Attendre(kDelai);
  serveur.reset();
  setenv("DISPLAY", affichageCommun.c_str(), 1);

  if (cas.pendantLeSuivi) {
    EXPECT_EQ(statut, 0);
    EXPECT_EQ(relecture.Erreurs(), "ok ? ... ok\n"
                                   "!!\tCVision: BoucleSuivi(#108) :Error while displaying the image\n"
                                   "!!\tCVision: LancerBoucleSuivi(#83) : Erreur durant la boucle de suivi\n");
    const auto rapports = Rapports(relecture.Sortie());
    ASSERT_EQ(rapports.size(), 10u) << relecture.Sortie();
    EXPECT_EQ(rapports.back(), rapports.front()); // the last dots found, again and again
  } else {
    EXPECT_EQ(statut, 3);
    EXPECT_EQ(relecture.Sortie(), kInvite);
    EXPECT_EQ(relecture.Erreurs(),
              "The window \"Display...\" was closed, or its X server lost, before a dot was clicked\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cas, FenetrePerdue,
                         testing::Values(CCasFenetrePerdue{"WindowDestroyedBeforeTheClick", false, false},
                                         CCasFenetrePerdue{"ServerStoppedBeforeTheClick", true, false},
                                         CCasFenetrePerdue{"WindowDestroyedWhileTracking", false, true},
                                         CCasFenetrePerdue{"ServerStoppedWhileTracking", true, true}),
                         [](const testing::TestParamInfo<CCasFenetrePerdue>& info) { return std::string(info.param.nom); });

TEST(TalvexReplay, AFrameOfAnotherSizeIsNamedAndEndsTrackingAsAFailedGrab)
{
  CDossierTemporaire dossier;
  const std::vector<CDisque> disques = {{120.9, 64.2}, {260, 200}};
  vpImageIo::write(ImageAvecDisques(disques), dossier.Chemin() + "/image.0001.pgm");
  vpImageIo::write(ImageAvecDisques(disques), dossier.Chemin() + "/image.0002.pgm");
  vpImageIo::write(ImageAvecDisques(disques, 200, 100), dossier.Chemin() + "/image.0003.pgm");
  CProcessus relecture({kTalvexReplay, "--fps", "30", dossier.Chemin() + "/image.%04d.pgm"});
  ASSERT_TRUE(relecture.AttendreSortie(kInvite, kDelai)) << relecture.Erreurs();
  int statut = 0;
  {
    CCliqueur cliqueur(260, 200);
    statut = relecture.Attendre(kDelai);
  }
  EXPECT_EQ(statut, 0);
  EXPECT_EQ(relecture.Erreurs(), "ok ? ... ok\ntalvex-replay: " + dossier.Chemin() +
                                   "/image.0003.pgm: 200x100 pixels, unlike the first frame's 384x288\n"
                                   "!!\tCVision: BoucleSuivi(#98) : Error caught during acquiring\n"
                                   "!!\tCVision: LancerBoucleSuivi(#83) : Erreur durant la boucle de suivi\n");
  const auto rapports = Rapports(relecture.Sortie());
  ASSERT_EQ(rapports.size(), 10u) << relecture.Sortie();
  EXPECT_EQ(rapports.back().size(), 2u);
}

TEST(TalvexReplay, AFrameWithNoDotEndsTheRunWithStatus255)
{
  CDossierTemporaire dossier;
  vpImageIo::write(ImageAvecDisques({{120.9, 64.2}, {260, 200}}), dossier.Chemin() + "/image.0001.pgm");
  vpImageIo::write(ImageAvecDisques({}), dossier.Chemin() + "/image.0002.pgm");
  CProcessus relecture({kTalvexReplay, "--fps", "30", dossier.Chemin() + "/image.%04d.pgm"});
  ASSERT_TRUE(relecture.AttendreSortie(kInvite, kDelai)) << relecture.Erreurs();
  int statut = 0;
  {
    CCliqueur cliqueur(260, 200);
    statut = relecture.Attendre(kDelai);
  }
  EXPECT_EQ(statut, 255);
  const std::string sortie = relecture.Sortie();
  const std::string fin = "Dot auto detection did not work.\n";
  ASSERT_GE(sortie.size(), fin.size());
  EXPECT_EQ(sortie.substr(sortie.size() - fin.size()), fin) << sortie;
  EXPECT_EQ(sortie.find("Point "), std::string::npos);
  EXPECT_EQ(relecture.Erreurs().find("!!"), std::string::npos) << relecture.Erreurs();
}
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
