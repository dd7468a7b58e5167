// talvex-servo on the simulated lab, as a lab runs it: clicked under a private X server, the camera
// and the card preloaded in its one process, on the lab's virtual clock with the legs' lag and both
// sensors' noise on. What it achieves is read from the camera's truth file, not from its own log.
#include "support/CCliqueur.h"
#include "support/CDossierTemporaire.h"
#include "support/CEnvironnementServeurX.h"
#include "support/CProcessus.h"
#include "support/CRapportCamera.h"
#include "support/Constantes.h"
#include "support/Fichiers.h"
#include "support/Textes.h"

#include <goughkin/CCinematiqueGough.h>
#include <scene/LectureScene.h>
#include <scene/ProjectionCible.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <csignal>
#include <functional>
#include <thread>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
constexpr auto kDelai = 120s;
constexpr double kDegre = M_PI / 180;

struct CLigneVerite
{
  double instant;
  std::array<double, 6> courses;
  std::vector<std::array<double, 2>> disques;
};

std::vector<CLigneVerite> LireVerite(const std::string& chemin)
{
  std::vector<CLigneVerite> lignes;
  for (const std::string& ligne : DecouperLignes(LireFichier(chemin))) {
    if (ligne.empty() || ligne[0] == '#') continue;
    std::istringstream mots(ligne);
    std::vector<double> n;
    for (double x; mots >> x;) n.push_back(x);
    if (n.size() != 24u) {
      ADD_FAILURE() << ligne;
      continue;
    }
    CLigneVerite l{n[1], {}, {}};
    for (int k = 0; k < 6; ++k) l.courses[k] = n[2 + k];
    for (std::size_t d = 14; d + 1 < n.size(); d += 2) l.disques.push_back({n[d], n[d + 1]});
    lignes.push_back(l);
  }
  return lignes;
}

// The first time column of the servo's log: the camera time of the first frame it worked on.
double LirePremierInstant(const std::string& journal)
{
  const auto lignes = DecouperLignes(LireFichier(journal));
  if (lignes.size() < 2) return std::nan("");
  return std::stod(lignes[1].substr(0, lignes[1].find(',')));
}

struct CCasServo
{
  const char* nom;
  double dx, dy, dz, roulis, tangage, lacet; // start from home: millimetres, degrees
};
std::ostream& operator<<(std::ostream& os, const CCasServo& c)
{
  return os << c.nom;
}

class ServoLab : public testing::Test
{
protected:
  struct CExecution
  {
    int statut;
    std::string erreurs;
    std::string journal;
    std::vector<CLigneVerite> verite;
    CRapportCamera rapport;
  };

  CPosePlateau Depuis(double dx, double dy, double dz, double r, double t, double l) const
  {
    const CPosePlateau h = mCinematique.PoseRepos();
    return {h.x + dx / 1000, h.y + dy / 1000, h.z + dz / 1000, r * kDegre, t * kDegre, l * kDegre};
  }
  std::vector<std::array<double, 2>> Projeter(const CPosePlateau& p) const
  {
    return *scene::CalculerCentresDisques(mScene.mCamera, mScene.mCible, scene::ConvertirPose(p));
  }

  // Runs talvex-servo with the plate starting at `depart`, clicking its first disc.
  // `pendant`, when given, runs once the tracking has started, with the process and its log's path.
  CExecution Executer(const CPosePlateau& depart, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environnement = {},
                      const std::function<void(CProcessus&, const std::string&)>& pendant = {})
  {
    const std::string lab = "servo-" + std::to_string(getpid()) + "-" + std::to_string(mNumero++);
    shm_unlink(("/talvex-lab-" + lab).c_str());
    const std::string verite = mDossier.LireChemin() + "/truth-" + lab;
    const std::string rapport = mDossier.LireChemin() + "/report-" + lab;
    const std::string journal = mDossier.LireChemin() + "/servo-" + lab + ".csv";
    const CResultatInverse inverse = mCinematique.CalculerInverse(depart);
    EXPECT_TRUE(inverse.atteignable);
    std::string courses;
    for (double c : inverse.courses) courses += (courses.empty() ? "" : ",") + std::to_string(c);
    std::vector<std::string> argv{TALVEX_SERVO, "--csv", journal};
    if (mOui) argv.insert(argv.begin() + 1, "--yes");
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env{"LD_PRELOAD=" + ComposerPrechargementCamera() + " " TALVEX_CARTE_PRECHARGEE,
                                 "TALVEX_LAB=" + lab,
                                 "DC1394SIM_TRUTH=" + verite,
                                 "DC1394SIM_REPORT=" + rapport,
                                 "DC1394SIM_NOISE=2",
                                 "DC1394SIM_CLOCK=virtual",
                                 "APCI3120_SIM_LEG_CLOCK=virtual",
                                 "APCI3120_SIM_LEG_NOISE=2",
                                 "APCI3120_SIM_LEG_START=" + courses};
    env.insert(env.end(), environnement.begin(), environnement.end());
    CProcessus servo(argv, env);
    // The first disc where the camera's first frame shows it (its truth is written as it is delivered).
    EXPECT_TRUE(servo.AttendreSortie(kInvite, kDelai)) << servo.LireErreurs();
    const auto premieres = LireVerite(verite);
    const std::array<double, 2> premier =
      premieres.empty() ? std::array<double, 2>{0, 0} : premieres.front().disques.front();
    EXPECT_TRUE(CliquerJusquAuSuivi(servo, static_cast<int>(std::lround(premier[0])),
                                    static_cast<int>(std::lround(premier[1])), kDelai))
      << servo.LireErreurs();
    if (pendant) pendant(servo, journal);
    CExecution e;
    e.statut = servo.Attendre(kDelai);
    e.erreurs = servo.LireErreurs();
    e.journal = journal;
    e.verite = LireVerite(verite);
    e.rapport = LireRapportCamera(rapport);
    shm_unlink(("/talvex-lab-" + lab).c_str());
    return e;
  }

  static double ErreurMax(const std::vector<std::array<double, 2>>& a, const std::vector<std::array<double, 2>>& b)
  {
    double pire = 0;
    for (std::size_t d = 0; d < a.size(); ++d) pire = std::max(pire, std::hypot(a[d][0] - b[d][0], a[d][1] - b[d][1]));
    return pire;
  }

  // Converged: status 0 and its line; within 1 pixel of the goal's image within 5 s of the first
  // frame it worked on and from then on, under 0.25 at the end; no leg near an end; no camera misuse.
  void VerifierConvergence(const CExecution& e, const std::vector<std::array<double, 2>>& but)
  {
    EXPECT_EQ(e.statut, 0) << e.erreurs;
    EXPECT_NE(e.erreurs.find("talvex-servo: converged at "), std::string::npos) << e.erreurs;
    EXPECT_TRUE(e.rapport.lu);
    for (const std::string& abus : e.rapport.abus) ADD_FAILURE() << "camera misuse: " << abus;
    const double debut = LirePremierInstant(e.journal);
    ASSERT_FALSE(std::isnan(debut));
    ASSERT_FALSE(e.verite.empty());
    double arrivee = std::nan("");
    for (const CLigneVerite& l : e.verite) {
      for (int k = 0; k < 6; ++k) {
        EXPECT_GT(l.courses[k], 0.001) << "leg " << k << " at " << l.instant << " s";
        EXPECT_LT(l.courses[k], 0.139) << "leg " << k << " at " << l.instant << " s";
      }
      const double erreur = ErreurMax(l.disques, but);
      if (erreur >= 1.0)
        arrivee = std::nan("");
      else if (std::isnan(arrivee))
        arrivee = l.instant;
    }
    ASSERT_FALSE(std::isnan(arrivee)) << "never within 1 pixel";
    EXPECT_LT(arrivee - debut, 5.0);
    const double fin = ErreurMax(e.verite.back().disques, but);
    EXPECT_LT(fin, 0.25);
    std::printf("within 1 pixel after %.3f s, largest error at the end %.4f pixel (%zu frames)\n", arrivee - debut, fin,
                e.verite.size());
  }

  CDossierTemporaire mDossier;
  CCinematiqueGough mCinematique{CGeometrieGough()};
  scene::CSceneLabo mScene = scene::FormerSceneParDefaut(mCinematique.PoseRepos());
  int mNumero = 0;
  bool mOui = true; // run with --yes
};

TEST_F(ServoLab, ConvergeDuDepartVersLeRepos)
{
  const auto e = Executer(Depuis(20, -15, 20, 4, -3, 6), {});
  VerifierConvergence(e, Projeter(mCinematique.PoseRepos()));

  // The plot script draws this log, and refuses a file that is not one.
  const std::string png = mDossier.LireChemin() + "/servo.png";
  CProcessus trace({TALVEX_PLOT_SERVO, e.journal, png});
  EXPECT_EQ(trace.Attendre(kDelai), 0) << trace.LireErreurs();
  EXPECT_EQ(trace.LireSortie(), "plot-servo: wrote " + png + "\n");
  EXPECT_EQ(LireFichier(png).rfind("\x89PNG", 0), 0u);
  const std::string autre = mDossier.LireChemin() + "/other.csv";
  std::ofstream(autre) << "time_s,phase\n0,start\n";
  CProcessus refus({TALVEX_PLOT_SERVO, autre});
  EXPECT_EQ(refus.Attendre(kDelai), 1);
  EXPECT_EQ(refus.LireErreurs(), "plot-servo: " + autre + " is not a talvex-servo log\n");
}

class ServoLabPoses : public ServoLab, public testing::WithParamInterface<CCasServo>
{
};

// From other poses of the working box to home, and from home to a goal pose given.
TEST_P(ServoLabPoses, ConvergeVersLeRepos)
{
  const CCasServo& c = GetParam();
  const auto e = Executer(Depuis(c.dx, c.dy, c.dz, c.roulis, c.tangage, c.lacet), {});
  VerifierConvergence(e, Projeter(mCinematique.PoseRepos()));
}

INSTANTIATE_TEST_SUITE_P(Poses, ServoLabPoses,
                         testing::Values(CCasServo{"BasIncline", -30, 25, -30, -7, 6, -10},
                                         CCasServo{"Decale", 35, 30, 10, 3, 8, -4}),
                         [](const testing::TestParamInfo<CCasServo>& info) { return std::string(info.param.nom); });

TEST_F(ServoLab, ConvergeVersUnePoseBut)
{
  const CPosePlateau but = Depuis(-15, 10, 15, 3, -4, 8);
  char texte[200];
  std::snprintf(texte, sizeof texte, "%.9g,%.9g,%.9g,%.9g,%.9g,%.9g", but.x, but.y, but.z, but.roulis / kDegre,
                but.tangage / kDegre, but.lacet / kDegre);
  const auto e = Executer(mCinematique.PoseRepos(), {"--goal-pose", texte});
  VerifierConvergence(e, Projeter(but));
}

// The goal given as the discs' pixel positions (those of a pose, through the scene's projection).
TEST_F(ServoLab, ConvergeVersDesPointsBut)
{
  const auto but = Projeter(Depuis(10, 15, -10, -3, 2, -6));
  std::string texte;
  for (const auto& p : but) {
    char paire[64];
    std::snprintf(paire, sizeof paire, "%s%.4f,%.4f", texte.empty() ? "" : ",", p[0], p[1]);
    texte += paire;
  }
  const auto e = Executer(Depuis(-10, -5, 15, 2, -2, 5), {"--goal-dots", texte});
  VerifierConvergence(e, but);
}

// A disc painted out by the camera's scripted fault: the loop stops with its line and status 4,
// before converging.
TEST_F(ServoLab, SArreteQuandUnDisqueEstCache)
{
  const auto e = Executer(Depuis(20, -15, 20, 4, -3, 6), {}, {"DC1394SIM_HIDE_DISC=2@1"});
  EXPECT_EQ(e.statut, 4) << e.erreurs;
  EXPECT_NE(e.erreurs.find("talvex-servo: disc 2 lost at "), std::string::npos) << e.erreurs;
  EXPECT_EQ(e.erreurs.find("converged"), std::string::npos) << e.erreurs;
}

// A lab whose camera has a shorter focal length than the program's model: the goal's image asks for
// the plate some 90 mm nearer the camera, beyond the legs' ends. The loop stops with its line and
// status 6 before any leg gets there.
TEST_F(ServoLab, SArreteAvantQuUneJambeNeSoitEnBout)
{
  const std::string geometrie = mDossier.LireChemin() + "/lab-focal.conf";
  std::ofstream(geometrie) << "[camera]\nfocal 650\n";
  const auto e = Executer(mCinematique.PoseRepos(), {}, {"TALVEX_LAB_GEOMETRY=" + geometrie});
  EXPECT_EQ(e.statut, 6) << e.erreurs;
  EXPECT_NE(e.erreurs.find(" at or beyond its end (reach 0.00916 to 0.14000 m) at "), std::string::npos) << e.erreurs;
  ASSERT_FALSE(e.verite.empty());
  for (const CLigneVerite& l : e.verite)
    for (int k = 0; k < 6; ++k) EXPECT_LT(l.courses[k], 0.1395) << "leg " << k << " at " << l.instant << " s";
}

// Without --yes and with no terminal to ask on: refused after the click, nothing sent, the plate
// where it was.
TEST_F(ServoLab, SansTerminalNiYesRienNeBouge)
{
  mOui = false;
  const auto e = Executer(Depuis(20, -15, 20, 4, -3, 6), {});
  EXPECT_EQ(e.statut, 2) << e.erreurs;
  EXPECT_EQ(e.erreurs.find("converged"), std::string::npos) << e.erreurs;
  ASSERT_FALSE(e.verite.empty());
  for (const CLigneVerite& l : e.verite) {
    EXPECT_LT(ErreurMax(l.disques, e.verite.front().disques), 0.01) << l.instant << " s";
  }
  EXPECT_EQ(DecouperLignes(LireFichier(e.journal)).size(), 1u); // the header alone
}

// Not converged within the time allowed: its line and status 7, the legs held short of the goal.
TEST_F(ServoLab, SArreteFauteDeConvergerATemps)
{
  const auto e = Executer(Depuis(20, -15, 20, 4, -3, 6), {"--timeout", "1"});
  EXPECT_EQ(e.statut, 7) << e.erreurs;
  EXPECT_NE(e.erreurs.find("talvex-servo: not converged in 1 s: largest disc error "), std::string::npos) << e.erreurs;
  ASSERT_FALSE(e.verite.empty());
  EXPECT_GT(ErreurMax(e.verite.back().disques, Projeter(mCinematique.PoseRepos())), 0.25);
}

// SIGINT on the way: the loop stops with its line, the legs held, status 130, short of the goal.
TEST_F(ServoLab, SArreteSurSIGINT)
{
  const auto e = Executer(Depuis(20, -15, 20, 4, -3, 6), {}, {}, [](CProcessus& servo, const std::string& journal) {
    // Three frames worked on (the header and three lines), then the signal.
    const auto limite = std::chrono::steady_clock::now() + kDelai;
    while (DecouperLignes(LireFichier(journal)).size() < 4 && std::chrono::steady_clock::now() < limite)
      std::this_thread::sleep_for(5ms);
    servo.EnvoyerSignal(SIGINT);
  });
  EXPECT_EQ(e.statut, 130) << e.erreurs;
  EXPECT_NE(e.erreurs.find("talvex-servo: stopped by signal 2: the legs held"), std::string::npos) << e.erreurs;
  EXPECT_EQ(e.erreurs.find("converged"), std::string::npos) << e.erreurs;
  ASSERT_FALSE(e.verite.empty());
  EXPECT_GT(ErreurMax(e.verite.back().disques, Projeter(mCinematique.PoseRepos())), 1.0);
}

} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
