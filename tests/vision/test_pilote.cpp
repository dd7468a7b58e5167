// The run shared by talvex and talvex-replay: ten reports of the tracked dots.
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CCameraScriptee.h"
#include "CVision.h"
#include "PiloteSuivi.h"
#include "support/CCaptureSorties.h"
#include "support/CCliqueur.h"
#include "support/ImagesSynthetiques.h"
#include "support/CEnvironnementServeurX.h"

namespace
{
TEST(PiloteSuivi, RapporteChaqueDotDuClicheDixFoisPuisSArrete)
{
  // Twelve dots in three rows of four.
  std::vector<CDisque> disques;
  for (int rangee = 0; rangee < 3; ++rangee) {
    for (int colonne = 0; colonne < 4; ++colonne) {
      disques.push_back({60.0 + 80 * colonne, 60.0 + 80 * rangee});
    }
  }
  CCameraScriptee::CScript script;
  script.images = {CreerImageAvecDisques(disques)};
  script.periode = std::chrono::milliseconds(20);
  auto camera = std::make_unique<CCameraScriptee>(script);
  CCameraScriptee* journal = camera.get();
  CVision vision(std::move(camera));

  std::string sortie;
  int acquisitionsALaFin = 0;
  {
    CCaptureSorties capture;
    CCliqueur cliqueur(60, 60);
    // Half a second apart rather than the programs' second: ample for the first frame's search.
    PiloterSuivi(vision, std::chrono::milliseconds(500));
    acquisitionsALaFin = journal->NombreAcquisitions();
    sortie = capture.LireSortie();
  }

  // Only the report lines, in their order.
  std::string rapports;
  std::istringstream flux(sortie);
  for (std::string ligne; std::getline(flux, ligne);) {
    if (ligne.rfind("Point ", 0) == 0) {
      rapports += ligne + "\n";
    }
  }
  // The dots come by distance from the image centre (192, 144); ties keep the search's order.
  std::string unRapport;
  const auto dots = vision.Points();
  ASSERT_EQ(dots->size(), 12u);
  int n = 0;
  for (const vpDot2& dot : *dots) {
    unRapport += "Point " + std::to_string(n++) + " : " + std::to_string(static_cast<int>(dot.getCog().get_u())) + " " +
                 std::to_string(static_cast<int>(dot.getCog().get_v())) + "\n";
  }
  std::string dixRapports;
  for (int r = 0; r < 10; ++r) {
    dixRapports += unRapport;
  }
  EXPECT_EQ(rapports, dixRapports);
  EXPECT_NE(unRapport.find("Point 11 : "), std::string::npos);
  // Stopped: no grab after the run.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(journal->NombreAcquisitions(), acquisitionsALaFin);
}
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
