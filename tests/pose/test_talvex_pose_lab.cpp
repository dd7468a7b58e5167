// talvex-pose on the simulated lab: the virtual camera renders the plate that move_plate moves on
// the virtual card's legs in another process; each CSV line against the truth the camera writes for
// the frame of the same exposure time.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "support/CCliqueur.h"
#include "support/CDossierTemporaire.h"
#include "support/CEnvironnementServeurX.h"
#include "support/CProcessus.h"
#include "support/CRapportCamera.h"
#include "support/Constantes.h"
#include "support/Fichiers.h"
#include "support/Textes.h"

namespace
{
using namespace std::chrono_literals;
constexpr auto kDelai = 180s;

std::vector<double> Nombres(const std::string& ligne, char separateur)
{
  std::vector<double> n;
  std::istringstream flux(ligne);
  for (std::string champ; std::getline(flux, champ, separateur);) {
    if (separateur == ' ' && champ.empty()) {
      continue;
    }
    n.push_back(champ.empty() ? std::nan("") : std::stod(champ));
  }
  return n;
}

TEST(TalvexPoseLab, ChaqueLigneSurLaVeriteDeSaTrame)
{
  CDossierTemporaire dossier;
  const std::string lab = "pose-" + std::to_string(getpid());
  shm_unlink(("/talvex-lab-" + lab).c_str());
  const std::string verite = dossier.LireChemin() + "/truth";
  const std::string csv = dossier.LireChemin() + "/pose.csv";
  CProcessus pose({TALVEX_POSE, "--csv", csv, "--frames", "40"},
                  {"LD_PRELOAD=" + ComposerPrechargementCamera(), "TALVEX_LAB=" + lab, "DC1394SIM_TRUTH=" + verite,
                   "DC1394SIM_NOISE=2"});
  ASSERT_TRUE(pose.AttendreErreurs(kInvite, kDelai)) << pose.LireErreurs();
  {
    // The first disc, where the plate is at home before the legs move.
    CCliqueur cliqueur(416, 144);
    ASSERT_TRUE(pose.AttendreErreurs(kSuiviLance, kDelai)) << pose.LireErreurs();
  }
  CProcessus plaque({TALVEX_MOVE_PLATE, "--yes", dossier.LireChemin() + "/plate.csv"},
                    {"LD_PRELOAD=" TALVEX_CARTE_PRECHARGEE, "TALVEX_LAB=" + lab});
  EXPECT_EQ(pose.Attendre(kDelai), 0) << pose.LireErreurs();
  plaque.Attendre(kDelai);
  // 40 frames at 7.5 a second: a summary line each second, and one at the end.
  size_t resumes = 0;
  for (const std::string& ligne : DecouperLignes(pose.LireErreurs())) {
    resumes += ligne.rfind("talvex-pose: ", 0) == 0 && ligne.find(" frames, ") != std::string::npos;
  }
  EXPECT_GE(resumes, 5u) << pose.LireErreurs();
  shm_unlink(("/talvex-lab-" + lab).c_str());

  // The truth by exposure time (microseconds): x y z roll pitch yaw, then u v of each disc.
  std::map<long long, std::vector<double>> trames;
  for (const std::string& ligne : DecouperLignes(LireFichier(verite))) {
    if (ligne.empty() || ligne[0] == '#') {
      continue;
    }
    const std::vector<double> n = Nombres(ligne, ' ');
    ASSERT_EQ(n.size(), 24u) << ligne;
    trames[std::llround(n[1] * 1e6)] = std::vector<double>(n.begin() + 8, n.end());
  }
  const std::vector<std::string> lignes = DecouperLignes(LireFichier(csv));
  ASSERT_EQ(lignes.size(), 41u);
  double pireTranslation = 0, pireAngle = 0, pirePixel = 0;
  for (size_t i = 1; i < lignes.size(); ++i) {
    const std::vector<double> c = Nombres(lignes[i].substr(0, lignes[i].rfind(',')), ',');
    ASSERT_EQ(c.size(), 18u) << lignes[i];
    const auto trame = trames.find(std::llround(c[0] * 1e6));
    ASSERT_NE(trame, trames.end()) << "no frame of the truth at the line's time: " << lignes[i];
    const std::vector<double>& v = trame->second;
    for (int k = 0; k < 3; ++k) {
      pireTranslation = std::max(pireTranslation, std::fabs(c[11 + k] - v[k]));
      pireAngle = std::max(pireAngle, std::fabs(c[14 + k] - v[3 + k]));
    }
    for (int k = 0; k < 10; ++k) {
      pirePixel = std::max(pirePixel, std::fabs(c[1 + k] - v[6 + k]));
    }
  }
  EXPECT_LT(pireTranslation, 0.5e-3);
  EXPECT_LT(pireAngle, 0.4);
  EXPECT_LT(pirePixel, 0.2);
  std::printf("against the truth: largest %.4f mm, %.4f deg, dot %.4f pixel\n", pireTranslation * 1e3, pireAngle,
              pirePixel);
}
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
