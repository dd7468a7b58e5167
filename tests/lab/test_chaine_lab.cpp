// The whole lab: the unchanged talvex on the virtual camera, clicked under a private X server, while
// move_plate moves the plate through its poses on the virtual card's legs in another process; every
// list of dots talvex publishes lies on its frame's ground truth.
#include "support/CCliqueur.h"
#include "support/CDossierTemporaire.h"
#include "support/CEnvironnementServeurX.h"
#include "support/CProcessus.h"
#include "support/CRapportCamera.h"
#include "support/Constantes.h"
#include "support/Fichiers.h"
#include "support/Textes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;
constexpr auto kDelai = 180s;

struct CPoint
{
  double u;
  double v;
};

// The dots of each frame the tracking loop printed, in order.
std::vector<std::vector<CPoint>> LireListes(const std::string& sortie)
{
  std::vector<std::vector<CPoint>> listes;
  for (const std::string& ligne : DecouperLignes(sortie)) {
    if (ligne.find(" dots are detected") != std::string::npos) {
      listes.emplace_back();
    } else if (ligne.rfind("Dot ", 0) == 0 && !listes.empty()) {
      std::istringstream mots(ligne.substr(ligne.find(':') + 1));
      CPoint p{};
      mots >> p.u >> p.v;
      listes.back().push_back(p);
    }
  }
  return listes;
}

// The discs of each frame delivered, from the truth file.
std::vector<std::vector<CPoint>> LireVerite(const std::string& chemin)
{
  std::vector<std::vector<CPoint>> trames;
  for (const std::string& ligne : DecouperLignes(LireFichier(chemin))) {
    if (ligne.empty() || ligne[0] == '#') continue;
    std::istringstream mots(ligne);
    std::vector<double> n;
    for (double x; mots >> x;) n.push_back(x);
    EXPECT_EQ(n.size(), 24u) << ligne;
    std::vector<CPoint> disques;
    for (std::size_t d = 14; d + 1 < n.size(); d += 2) disques.push_back({n[d], n[d + 1]});
    trames.push_back(disques);
  }
  return trames;
}

TEST(ChaineLab, TalvexSuitLaPlaqueQueMovePlateDeplaceAuDixiemeDePixelPres)
{
  CDossierTemporaire dossier;
  const std::string lab = "chaine-" + std::to_string(getpid());
  shm_unlink(("/talvex-lab-" + lab).c_str());
  const std::string verite = dossier.LireChemin() + "/truth";
  const std::string rapport = dossier.LireChemin() + "/report";
  CProcessus talvex({TALVEX_PROGRAMME},
                    {"LD_PRELOAD=" + ComposerPrechargementCamera(), "TALVEX_LAB=" + lab, "DC1394SIM_TRUTH=" + verite,
                     "DC1394SIM_REPORT=" + rapport, "DC1394SIM_NOISE=2"});
  ASSERT_TRUE(talvex.AttendreSortie(kInvite, kDelai)) << talvex.LireErreurs();
  // The first disc, where the plate is at home before the legs move.
  ASSERT_TRUE(CliquerJusquAuSuivi(talvex, 416, 144, kDelai)) << talvex.LireErreurs();
  CProcessus plaque({TALVEX_MOVE_PLATE, "--yes", dossier.LireChemin() + "/plate.csv"},
                    {"LD_PRELOAD=" TALVEX_CARTE_PRECHARGEE, "TALVEX_LAB=" + lab});
  EXPECT_EQ(talvex.Attendre(kDelai), 0) << talvex.LireErreurs();
  EXPECT_EQ(plaque.Attendre(kDelai), 0) << plaque.LireErreurs();
  shm_unlink(("/talvex-lab-" + lab).c_str());

  EXPECT_EQ(GrouperRapportsPoints(talvex.LireSortie()).size(), 10u);
  const CRapportCamera r = LireRapportCamera(rapport);
  EXPECT_TRUE(r.lu);
  for (const std::string& abus : r.abus) ADD_FAILURE() << "camera misuse: " << abus;
  // The card's stand-in speaks only to complain.
  EXPECT_EQ(plaque.LireErreurs().find("apci3120sim:"), std::string::npos) << plaque.LireErreurs();
  // Nor does the camera, but to say the legs have ended, should move_plate end first.
  for (const std::string& ligne : DecouperLignes(talvex.LireErreurs())) {
    if (ligne.rfind("dc1394sim:", 0) == 0 && ligne.find("has ended: the plate stays") == std::string::npos) {
      ADD_FAILURE() << ligne;
    }
  }

  // The loop's lists are the last frames delivered: the first ones showed the window before the click.
  const auto listes = LireListes(talvex.LireSortie());
  const auto trames = LireVerite(verite);
  ASSERT_GE(listes.size(), 20u);
  ASSERT_GE(trames.size(), listes.size());
  const std::size_t decalage = trames.size() - listes.size();
  double pire = 0;
  double mouvement = 0;
  for (std::size_t j = 0; j < listes.size(); ++j) {
    const auto& disques = trames[decalage + j];
    ASSERT_EQ(listes[j].size(), disques.size()) << "list " << j;
    std::vector<bool> pris(disques.size(), false);
    for (const CPoint& p : listes[j]) {
      std::size_t plusProche = 0;
      double distance = 1e9;
      for (std::size_t d = 0; d < disques.size(); ++d) {
        const double e = std::hypot(p.u - disques[d].u, p.v - disques[d].v);
        if (e < distance) distance = e, plusProche = d;
      }
      EXPECT_LT(distance, 0.2) << "list " << j << ": dot at " << p.u << " " << p.v;
      EXPECT_FALSE(pris[plusProche]) << "list " << j << ": two dots on disc " << plusProche;
      pris[plusProche] = true;
      pire = std::max(pire, distance);
    }
    mouvement =
      std::max(mouvement, std::hypot(disques[0].u - trames[decalage][0].u, disques[0].v - trames[decalage][0].v));
  }
  // The plate moved under the camera meanwhile.
  EXPECT_GT(mouvement, 5.0);
  std::printf("largest distance of a tracked dot to its disc's truth: %.4f pixel over %zu frames\n", pire,
              listes.size());
}

} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
