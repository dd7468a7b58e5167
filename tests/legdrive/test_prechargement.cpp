// An unmodified program that uses the leg drive, run under the preloaded virtual driver.
#include "support/Constantes.h"
#include "support/ProcessusEnfant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One run of the child program: the settings added to its environment, then the exit status and
// the exact text expected on each output stream. The test preloads the virtual driver into the
// program, which knows nothing of it, so the APCI3120_SIM_ variables are the only way to script
// its cards. Helpers build the long channel listing from sixteen codes, and the table of cases
// goes from defaults through layouts and card counts to simulated legs and unusable values.
struct CCasPrechargement
{
  const char* mNom;
  // Each entry is a NAME=value string, added after LD_PRELOAD.
  std::vector<std::string> mEnvironnement;
  int mStatut;
  std::string mSortie;
  // Compared whole, so a case that expects "" also proves that the driver adds no message of its
  // own.
  std::string mErreurs;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of the
// struct's bytes.
void PrintTo(const CCasPrechargement& c, std::ostream* os)
{
  *os << c.mNom;
}

// Builds the listing that the program prints after its card lines. It takes the codes by input
// channel and needs all sixteen, since it indexes them without a check. The leg lines go through
// kVoiesLecture: with the counting codes, a leg read on channel 4 shows 104 in both its Lecture
// line and its sensor line.
std::string DecrireVoies(const std::vector<int>& codes)
{
  std::string texte;
  for (int j = 0; j < 16; ++j) texte += "Channel " + std::to_string(j) + " = " + std::to_string(codes[j]) + "\n";
  for (int k = 0; k < 6; ++k)
    texte += "Lecture " + std::to_string(k) + " = " + std::to_string(codes[kVoiesLecture[k]]) + "\n";
  // A separate loop, because the program prints all six Lecture lines before the first leg line.
  for (int k = 0; k < 6; ++k)
    texte += "leg " + std::to_string(k) + ": sensor code " + std::to_string(codes[kVoiesLecture[k]]) + "\n";
  return texte;
}

// The same codes as kComptage, as numbers: channel j holds 100 + j. Every channel differs, so a
// swapped or shifted channel shows in the text. Change both together.
std::vector<int> GenererComptage()
{
  std::vector<int> codes;
  for (int j = 0; j < 16; ++j) codes.push_back(100 + j);
  return codes;
}

// A std::string rather than a char array, so that the cases can append it to a literal with +.
const std::string kComptage = "100,101,102,103,104,105,106,107,108,109,110,111,112,113,114,115";

class Prechargement : public ::testing::TestWithParam<CCasPrechargement>
{
};

TEST_P(Prechargement, ProgrammeVoitLesCartesScriptees)
{
  // The preload is set for the child alone; the test process itself does not run under it.
  std::vector<std::string> environnement = {"LD_PRELOAD=" LEGDRIVE_TEST_PRELOAD};
  environnement.insert(environnement.end(), GetParam().mEnvironnement.begin(), GetParam().mEnvironnement.end());
  const CResultatEnfant enfant = ExecuterProgramme({LEGDRIVE_TEST_PROGRAM}, environnement);
  // The status comes first, then both streams character for character, so any change to a message
  // of the program or the driver must be made in the table too.
  EXPECT_EQ(enfant.mStatut, GetParam().mStatut);
  EXPECT_EQ(enfant.mSortie, GetParam().mSortie);
  EXPECT_EQ(enfant.mErreurs, GetParam().mErreurs);
}

// Leg sensors read 3340 + 427786 x p: 0.1 m gives 46118.6, sent as 46119, and 0.02 m gives
// 11895.72, sent as 11896. Leg codes override APCI3120_SIM_INPUTS on their own channels; the
// others keep the counting codes, hence 106 to 115 after six legs on inputs 0 to 5. Cases with
// unusable leg settings fall back to 33285, which is 0.07 m, on channels 1, 4, 5, 9, 12 and 14. An
// unusable value costs one message and the status stays 0. With both directories present, the one
// under /proc is used. The case names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
  Environnement, Prechargement,
  ::testing::Values(
    CCasPrechargement{"ValeursParDefaut",
                      {},
                      0,
                      "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n" +
                        DecrireVoies(std::vector<int>(16, 3340)),
                      ""},
    CCasPrechargement{"DeuxCartesSousProc",
                      {"APCI3120_SIM_LAYOUT=proc", "APCI3120_SIM_CARDS=2", "APCI3120_SIM_INPUTS=" + kComptage},
                      0,
                      "/proc/sys/apci3120/0/ctrl, major:240 minor:0 \n/proc/sys/apci3120/1/ctrl, major:240 minor:1 \n"
                      "total: 2 cards\n" +
                        DecrireVoies(GenererComptage()),
                      ""},
    CCasPrechargement{"LesDeuxDossiers",
                      {"APCI3120_SIM_LAYOUT=both", "APCI3120_SIM_INPUTS=" + kComptage},
                      0,
                      "/proc/sys/apci3120/0/ctrl, major:240 minor:0 \ntotal: 1 cards\n" +
                        DecrireVoies(GenererComptage()),
                      ""},
    CCasPrechargement{
      "MoinsDEntreesQueDeVoies",
      {"APCI3120_SIM_INPUTS=1,2"},
      0,
      "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n" +
        DecrireVoies({1, 2, 3340, 3340, 3340, 3340, 3340, 3340, 3340, 3340, 3340, 3340, 3340, 3340, 3340, 3340}),
      ""},
    CCasPrechargement{"SansDossierDeCartes",
                      {"APCI3120_SIM_LAYOUT=none"},
                      1,
                      "",
                      "apci3120: no card directory: looked for /proc/sys/apci3120 and /dev/apci3120 (is the card's "
                      "driver loaded?)\nfstat: No such file or directory\n"},
    CCasPrechargement{"SansCarte",
                      {"APCI3120_SIM_CARDS=0"},
                      1,
                      "total: 0 cards\nleg 0: sensor code 0\nleg 1: sensor code 3\nleg 2: sensor code 4\n"
                      "leg 3: sensor code 11\nleg 4: sensor code 13\nleg 5: sensor code 8\n",
                      "ioctl: No such device\n"},
    CCasPrechargement{
      "ValeursInutilisables",
      {"APCI3120_SIM_LAYOUT=sideways", "APCI3120_SIM_INPUTS=1,x"},
      0,
      "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n" + DecrireVoies(std::vector<int>(16, 3340)),
      "apci3120sim: APCI3120_SIM_LAYOUT=\"sideways\" is not dev, proc, both or none; using the default\n"
      "apci3120sim: APCI3120_SIM_INPUTS=\"1,x\" is not up to sixteen comma-separated codes; using the "
      "default\n"},
    // Legs at 0.1 m read 3340 + 42779; their sensors wired to inputs 0 to 5 for this run.
    CCasPrechargement{
      "JambesActivesAvecLeursReglages",
      {"APCI3120_SIM_INPUTS=" + kComptage, "APCI3120_SIM_LEGS=on", "APCI3120_SIM_LEG_START=0.1",
       "APCI3120_SIM_LEG_INPUTS=0,1,2,3,4,5", "APCI3120_SIM_LEG_CLOCK=virtual"},
      0,
      "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n" +
        DecrireVoies({46119, 46119, 46119, 46119, 46119, 46119, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}),
      ""},
    // Each leg from its own start: a plate that starts off home.
    CCasPrechargement{
      "JambesPartantChacuneDeSaPosition",
      {"APCI3120_SIM_INPUTS=" + kComptage, "APCI3120_SIM_LEGS=on",
       "APCI3120_SIM_LEG_START=0.02,0.04,0.06,0.08,0.1,0.12", "APCI3120_SIM_LEG_INPUTS=0,1,2,3,4,5",
       "APCI3120_SIM_LEG_CLOCK=virtual"},
      0,
      "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n" +
        DecrireVoies({11896, 20451, 29007, 37563, 46119, 54674, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115}),
      ""},
    CCasPrechargement{
      "DepartsDeJambesIncomplets",
      {"APCI3120_SIM_LEGS=on", "APCI3120_SIM_LEG_START=0.1,0.1"},
      0,
      "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n" +
        DecrireVoies({3340, 33285, 3340, 3340, 33285, 33285, 3340, 3340, 3340, 33285, 3340, 3340, 33285, 3340, 33285,
                      3340}),
      "apci3120sim: APCI3120_SIM_LEG_START=\"0.1,0.1\" is not metres from -10 to 10: one for every leg, "
      "or six, leg 0 first; using the default\n"},
    CCasPrechargement{"ValeursDeJambesInutilisables",
                      {"APCI3120_SIM_LEGS=on", "APCI3120_SIM_LEG_SPEED=fast", "APCI3120_SIM_LEG_ENDS=0.2,0.1",
                       "APCI3120_SIM_LEG_INPUTS=1,4,5,12,14,16"},
                      0,
                      "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n" +
                        DecrireVoies({3340, 33285, 3340, 3340, 33285, 33285, 3340, 3340, 3340, 33285, 3340, 3340, 33285,
                                      3340, 33285, 3340}),
                      "apci3120sim: APCI3120_SIM_LEG_SPEED=\"fast\" is not a number from 0 to 100; using the default\n"
                      "apci3120sim: APCI3120_SIM_LEG_ENDS=\"0.2,0.1\" is not lower,upper in metres, lower first; using "
                      "the default\n"
                      "apci3120sim: APCI3120_SIM_LEG_INPUTS=\"1,4,5,12,14,16\" is not six channels from 0 to 15; using "
                      "the default\n"},
    CCasPrechargement{"JambesNiOnNiOff",
                      {"APCI3120_SIM_LEGS=yes"},
                      0,
                      "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n" +
                        DecrireVoies(std::vector<int>(16, 3340)),
                      "apci3120sim: APCI3120_SIM_LEGS=\"yes\" is not on or off; using the default\n"}),
  [](const ::testing::TestParamInfo<CCasPrechargement>& info) { return std::string(info.param.mNom); });

} // namespace
