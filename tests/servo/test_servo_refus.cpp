// talvex-servo refuses a bad command line, a goal out of view or reach, and legs at their end,
// with one line and its status, before any card request (the virtual driver's record stays empty)
// or, for the legs, before any motion; --help touches no card.
#include "support/CDossierTemporaire.h"
#include "support/CProcessus.h"
#include "support/Fichiers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace std::chrono_literals;

// Starts the real servo program under the preloaded virtual card driver and judges it from
// outside, by its exit status, its standard error and the driver's record. Each refusal case runs
// once through the parametrised test, which adds the case's arguments to the program path. A
// separate test starts a leg at its end and looks inside the record, because there the card has
// been read. CProcessus gives -1 for a program that a signal or the time limit ended, so a crash
// or a hang cannot pass for an expected status.
struct CCasRefus
{
  // Becomes the last part of the test's name, so it must be unique in the list and made of
  // letters, digits or underscores, as GoogleTest demands.
  const char* nom;
  std::vector<std::string> arguments;
  int statut;
  const char* ligne; // how standard error starts
};
// GoogleTest prints the parameter of a failed case through this operator; without it the message
// would show the raw bytes of the structure.
std::ostream& operator<<(std::ostream& os, const CCasRefus& c)
{
  return os << c.nom;
}

class RefusServo : public testing::TestWithParam<CCasRefus>
{
};

TEST_P(RefusServo, UneLigneEtSonStatutSansRequeteALaCarte)
{
  const CCasRefus& c = GetParam();
  // Declared before the process, so destroyed after it: the program has ended by the time its
  // directory is removed.
  CDossierTemporaire dossier;
  const std::string enregistrement = dossier.LireChemin() + "/record";
  std::vector<std::string> argv{TALVEX_SERVO};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  CProcessus servo(argv, {"LD_PRELOAD=" TALVEX_CARTE_PRECHARGEE, "APCI3120_SIM_LEGS=on",
                          "APCI3120_SIM_RECORD=" + enregistrement, "DISPLAY="});
  EXPECT_EQ(servo.Attendre(60s), c.statut) << servo.LireErreurs();
  const std::string erreurs = servo.LireErreurs();
  // rfind from position 0 matches only at the very start, so a case may give just the stable
  // beginning of its message and leave out the rest.
  EXPECT_EQ(erreurs.rfind(c.ligne, 0), 0u) << erreurs;
  EXPECT_EQ(std::count(erreurs.begin(), erreurs.end(), '\n'), c.statut == 0 ? 0 : 1) << erreurs;
  EXPECT_EQ(LireFichier(enregistrement), "");
}

// The messages pin which check answers. With --gain-zero 0.3 and --gain-far 0.6 it is the pair
// that is refused. Four numbers for --goal-dots make two u,v pairs where ten numbers, five pairs,
// are wanted. Discs count from 0, so "disc 4 at 368" is the fifth pair, 368,500.
INSTANTIATE_TEST_SUITE_P(
  Cas, RefusServo,
  testing::Values(
    CCasRefus{"Aide", {"--help"}, 0, ""},
    CCasRefus{"OptionInconnue", {"--fast"}, 2, "talvex-servo: unknown argument --fast"},
    CCasRefus{"ValeurManquante", {"--tolerance"}, 2, "talvex-servo: --tolerance needs a value (PX)"},
    CCasRefus{
      "ToleranceNonNombre", {"--tolerance", "0.1px"}, 2, "talvex-servo: --tolerance: \"0.1px\" is not a number"},
    CCasRefus{"ToleranceHorsBornes", {"--tolerance", "0"}, 2, "talvex-servo: --tolerance: 0 is outside 0.02 to 5"},
    CCasRefus{"PasTropGrand", {"--max-step", "0.05"}, 2, "talvex-servo: --max-step: 0.05 is outside 0.0005 to 0.02"},
    CCasRefus{"GainsInverses", {"--gain-zero", "0.3", "--gain-far", "0.6"}, 2, "talvex-servo: --gain-far 0.6"},
    CCasRefus{"DeuxButs",
              {"--goal-pose", "0,0,0.385,0,0,0", "--goal-dots", "1,2"},
              2,
              "talvex-servo: --goal-pose and --goal-dots: one goal only"},
    CCasRefus{"PoseIncomplete",
              {"--goal-pose", "0,0,0.385"},
              2,
              "talvex-servo: --goal-pose: \"0,0,0.385\" has 3 numbers, not 6"},
    CCasRefus{
      "PoseHorsDePortee", {"--goal-pose", "0,0,0.5,0,0,0"}, 2, "talvex-servo: the goal (0.0000, 0.0000, 0.5000 m"},
    // In the drive's reach, but within half a millimetre of it.
    CCasRefus{"PoseAuBoutDesJambes",
              {"--goal-pose", "0,0,0.3181,0,0,0"},
              2,
              "talvex-servo: the goal (0.0000, 0.0000, 0.3181 m, 0.00, 0.00, 0.00 deg) is out of reach: leg 0 at its "
              "end there (0.00928 m"},
    CCasRefus{"PoseHorsDeVue", {"--goal-pose", "0.3,0,0.385,0,0,0"}, 2, "talvex-servo: the goal (0.3000"},
    CCasRefus{
      "PointsEnNombreFaux", {"--goal-dots", "416,144,224,144"}, 2, "talvex-servo: --goal-dots: 4 numbers, not 10"},
    CCasRefus{"PointHorsImage",
              {"--goal-dots", "416,144,224,144,224,336,416,336,368,500"},
              2,
              "talvex-servo: --goal-dots: disc 4 at 368"},
    CCasRefus{"PointsSansPose",
              {"--goal-dots", "416,144,224,144,224,336,416,336,300,300"},
              2,
              "talvex-servo: --goal-dots: no pose of the plate shows the target's discs there"},
    CCasRefus{"GeometrieAbsente", {"--geometry", "/nonexistent/lab.conf"}, 2, "talvex-servo: "}),
  [](const testing::TestParamInfo<CCasRefus>& info) { return std::string(info.param.nom); });

// Legs that start at an end: the card is read, nothing is sent, status 6.
TEST(JambesAuBout, RienNEstEnvoye)
{
  CDossierTemporaire dossier;
  const std::string enregistrement = dossier.LireChemin() + "/record";
  // The first of the six start lengths, 0.0095, belongs to leg 0, the one the message must name;
  // the other five start at 0.07.
  CProcessus servo({TALVEX_SERVO, "--yes", "--csv", dossier.LireChemin() + "/servo.csv"},
                   {"LD_PRELOAD=" TALVEX_CARTE_PRECHARGEE, "APCI3120_SIM_LEGS=on",
                    "APCI3120_SIM_LEG_START=0.0095,0.07,0.07,0.07,0.07,0.07", "APCI3120_SIM_RECORD=" + enregistrement,
                    "DISPLAY="});
  EXPECT_EQ(servo.Attendre(60s), 6) << servo.LireErreurs();
  EXPECT_EQ(servo.LireErreurs().rfind("talvex-servo: leg 0 at its end (0.0095", 0), 0u) << servo.LireErreurs();
  const std::string record = LireFichier(enregistrement);
  // Shows that the program did reach the card; without this check, a refusal made before any
  // request would also satisfy the next one.
  EXPECT_NE(record.find("read -> 0"), std::string::npos) << record;
  EXPECT_EQ(record.find("write"), std::string::npos) << record;
}

} // namespace
