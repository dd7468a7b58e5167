// move_legs, the example that moves the platform, run as a user runs it, under the preloaded virtual
// driver with the simulated legs. What it sent to the card is read from the driver's record of card
// events (APCI3120_SIM_RECORD), line by line as it happened.
#include "support/CDossierTemporaire.h"
#include "support/CProcessus.h"
#include "support/Fichiers.h"
#include "support/ProcessusEnfant.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// The output codes of the default legs for a position, and back: p x 53500 + 4510.
constexpr double kCodesParMetre = 53500;
constexpr double kCodePositionZero = 4510;

struct CEcriture
{
  std::vector<long> mCodes; // outputs 0 to 7
};

// The write requests of a record, in order.
std::vector<CEcriture> LireEcritures(const std::string& journal)
{
  std::vector<CEcriture> ecritures;
  std::istringstream lignes(LireFichier(journal));
  for (std::string ligne; std::getline(lignes, ligne);) {
    if (ligne.rfind("write ", 0) != 0) continue;
    std::istringstream mots(ligne.substr(6));
    CEcriture ecriture;
    for (long code; ecriture.mCodes.size() < 8 && mots >> code;) ecriture.mCodes.push_back(code);
    ecritures.push_back(ecriture);
  }
  return ecritures;
}

bool Contient(const std::string& texte, const std::string& partie)
{
  return texte.find(partie) != std::string::npos;
}

// The positions that move_legs prints after a title, leg 0 first.
std::vector<double> LirePositionsApres(const std::string& erreurs, const std::string& titre)
{
  std::vector<double> positions;
  const std::size_t debut = erreurs.find(titre);
  if (debut == std::string::npos) return positions;
  std::istringstream lignes(erreurs.substr(debut + titre.size()));
  for (std::string ligne; positions.size() < 6 && std::getline(lignes, ligne);) {
    int jambe;
    double position;
    if (std::sscanf(ligne.c_str(), "  leg %d: %lf m", &jambe, &position) == 2) positions.push_back(position);
  }
  return positions;
}

class DeplacerJambes : public ::testing::Test
{
protected:
  std::string Chemin(const char* nom) const { return mDossier.LireChemin() + "/" + nom; }
  // The environment of a run on the simulated legs, with the record kept.
  std::vector<std::string> Environnement(const std::vector<std::string>& plus = {}) const
  {
    std::vector<std::string> environnement = {"LD_PRELOAD=" LEGDRIVE_TEST_PRELOAD, "APCI3120_SIM_LAYOUT=dev",
                                              "APCI3120_SIM_CARDS=1", "APCI3120_SIM_LEGS=on",
                                              "APCI3120_SIM_RECORD=" + Chemin("record")};
    environnement.insert(environnement.end(), plus.begin(), plus.end());
    return environnement;
  }
  // move_legs with these arguments, its standard input from /dev/null (the test's own, lent to it:
  // no shell in between, which the preloaded library of another word size would not load into).
  CResultatEnfant Executer(const std::vector<std::string>& arguments, const std::vector<std::string>& plus = {})
  {
    std::vector<std::string> commande = {LEGDRIVE_TEST_MOVE_LEGS};
    commande.insert(commande.end(), arguments.begin(), arguments.end());
    const int entree = dup(STDIN_FILENO);
    const int nul = open("/dev/null", O_RDONLY);
    dup2(nul, STDIN_FILENO);
    close(nul);
    CResultatEnfant enfant = ExecuterProgramme(commande, Environnement(plus));
    dup2(entree, STDIN_FILENO);
    close(entree);
    return enfant;
  }
  CDossierTemporaire mDossier;
};

struct CCasRefus
{
  const char* mNom;
  std::vector<std::string> mArguments;
  int mStatut;
  std::string mErreurs; // the whole standard error
};

void PrintTo(const CCasRefus& c, std::ostream* os)
{
  *os << c.mNom;
}

class RefusAvantLaCarte : public DeplacerJambes, public ::testing::WithParamInterface<CCasRefus>
{
};

// Every argument checked before anything: no card path looked at, no log file made.
TEST_P(RefusAvantLaCarte, UneLigneEtAucuneRequete)
{
  const CCasRefus& c = GetParam();
  // ABSENT: a log in a folder that does not exist.
  const std::string absent = Chemin("absent/log.csv");
  std::vector<std::string> arguments;
  for (const std::string& argument : c.mArguments)
    arguments.push_back(argument == "LOG" ? Chemin("log.csv") : argument == "ABSENT" ? absent : argument);
  std::string erreurs = c.mErreurs;
  if (const std::size_t ou = erreurs.find("ABSENT"); ou != std::string::npos) erreurs.replace(ou, 6, absent);
  const CResultatEnfant enfant = Executer(arguments);
  EXPECT_EQ(enfant.mStatut, c.mStatut);
  EXPECT_EQ(enfant.mErreurs, erreurs);
  EXPECT_EQ(access(Chemin("record").c_str(), F_OK), 0) << "the virtual driver was not loaded";
  EXPECT_EQ(LireFichier(Chemin("record")), "");
  EXPECT_NE(access(Chemin("log.csv").c_str(), F_OK), 0) << "a log was written";
  if (c.mStatut == 0) {
    EXPECT_EQ(enfant.mSortie.rfind("Usage: move_legs [--yes] [LOG.csv", 0), 0u) << enfant.mSortie;
  } else {
    EXPECT_EQ(enfant.mSortie, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
  LigneDeCommande, RefusAvantLaCarte,
  ::testing::Values(
    CCasRefus{"Aide", {"--help"}, 0, ""}, CCasRefus{"AideApresUnJournal", {"LOG", "--help"}, 0, ""},
    CCasRefus{"PositionPasUnNombre", {"LOG", "abc"}, 2, "move_legs: POSITION_M: \"abc\" is not a number\n"},
    CCasRefus{"PositionHorsDePortee", {"LOG", "5"}, 2, "move_legs: POSITION_M: 5 is outside 0.0091588785 to 0.14\n"},
    CCasRefus{"PositionSousLaPortee", {"LOG", "0"}, 2, "move_legs: POSITION_M: 0 is outside 0.0091588785 to 0.14\n"},
    CCasRefus{
      "VitessePasUnNombre", {"LOG", "0.09", "fast"}, 2, "move_legs: VELOCITY_M_PER_S: \"fast\" is not a number\n"},
    CCasRefus{
      "VitesseTropGrande", {"LOG", "0.09", "0.2"}, 2, "move_legs: VELOCITY_M_PER_S: 0.2 is outside -0.05 to 0.05\n"},
    CCasRefus{"DureeNulle", {"LOG", "0.09", "0.005", "0"}, 2, "move_legs: SECONDS: 0 is outside 0.02 to 60\n"},
    CCasRefus{"DureeAvecUnite", {"LOG", "0.09", "0.005", "2s"}, 2, "move_legs: SECONDS: \"2s\" is not a number\n"},
    CCasRefus{"MouvementEnVitesseHorsDePortee",
              {"LOG", "0.09", "0.05", "5"},
              2,
              "move_legs: leg 0: a velocity move of 5 s at 0.05 m/s from 0.09 m reaches 0.4163 m, out of reach "
              "(0.0091588785 to 0.14 m)\n"},
    CCasRefus{"OptionInconnue", {"--fast"}, 2, "move_legs: unknown option --fast\n"},
    CCasRefus{"TropDArguments", {"LOG", "0.09", "0.005", "2", "3"}, 2, "move_legs: too many arguments, from 3\n"},
    CCasRefus{"JournalImpossibleACreer", {"--yes", "ABSENT"}, 2, "move_legs: ABSENT: No such file or directory\n"},
    CCasRefus{"PositionALaPlaceDuJournal",
              {"--yes", "0.05"},
              2,
              "move_legs: LOG.csv: \"0.05\" is a number, not a file name to write (the log comes first; write ./0.05 "
              "for a file of that name)\n"}));

// Nobody at a terminal and no --yes: the legs are read, nothing is sent.
TEST_F(DeplacerJambes, SansTerminalNiOuiRienNEstEnvoye)
{
  const CResultatEnfant enfant = Executer({Chemin("log.csv")});
  EXPECT_EQ(enfant.mStatut, 2);
  EXPECT_TRUE(Contient(enfant.mErreurs, "move_legs: standard input is not a terminal, nobody can confirm: give --yes"))
    << enfant.mErreurs;
  EXPECT_TRUE(Contient(LireFichier(Chemin("record")), "read -> 0"));
  EXPECT_TRUE(LireEcritures(Chemin("record")).empty());
}

// The legs stop at 0.05 m, short of the target: the wait gives up, returning 0 as it does, and the
// program finds the legs off target and sends nothing more.
TEST_F(DeplacerJambes, JambesArreteesAvantLaCibleRienDePlusNEstEnvoye)
{
  const CResultatEnfant enfant =
    Executer({"--yes", Chemin("log.csv"), "0.09"},
             {"APCI3120_SIM_LEG_ENDS=0,0.05", "APCI3120_SIM_LEG_CLOCK=virtual", "APCI3120_SIM_LEG_STEP=0.001"});
  EXPECT_EQ(enfant.mStatut, 1);
  EXPECT_TRUE(Contient(enfant.mSortie, "NB_ITER_MAX atteint\n"));
  for (int k = 0; k < 6; ++k) {
    EXPECT_TRUE(Contient(enfant.mErreurs, "leg " + std::to_string(k) + ": at 0.04999")) << enfant.mErreurs;
  }
  EXPECT_TRUE(Contient(enfant.mErreurs, "target 0.09 m, off by 0.0400"));
  EXPECT_TRUE(Contient(enfant.mErreurs, "move_legs: the legs did not reach 0.09 m: nothing more sent\n"));
  const std::vector<CEcriture> ecritures = LireEcritures(Chemin("record"));
  ASSERT_EQ(ecritures.size(), 1u);
  EXPECT_EQ(ecritures[0].mCodes, (std::vector<long>{9325, 9325, 9325, 9325, 9325, 9325, 5000, 5000}));
}

// Waits until the record holds at least `nombre` writes.
bool AttendreEcritures(const std::string& journal, std::size_t nombre)
{
  for (auto fin = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < fin;) {
    if (LireEcritures(journal).size() >= nombre) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

struct CCasSignal
{
  const char* mNom;
  int mSignal;
  std::size_t mEcrituresAvant;         // writes in the record before the signal is sent
  std::vector<std::string> mArguments; // position, velocity, seconds
  std::vector<std::string> mPlus;      // settings of the legs
  double mFinMax;                      // leg 0 ends below this: the motion was cut short
};

void PrintTo(const CCasSignal& c, std::ostream* os)
{
  *os << c.mNom;
}

class ArretSurSignal : public DeplacerJambes, public ::testing::WithParamInterface<CCasSignal>
{
};

// The signal holds the legs where they are: the last codes sent are those of the positions measured
// then, the legs end there, and the program ends with 128 + the signal.
TEST_P(ArretSurSignal, JambesTenuesOuEllesSont)
{
  const CCasSignal& c = GetParam();
  std::vector<std::string> commande = {LEGDRIVE_TEST_MOVE_LEGS, "--yes", Chemin("log.csv")};
  commande.insert(commande.end(), c.mArguments.begin(), c.mArguments.end());
  CProcessus programme(commande, Environnement(c.mPlus));
  ASSERT_TRUE(AttendreEcritures(Chemin("record"), c.mEcrituresAvant)) << programme.LireErreurs();
  programme.EnvoyerSignal(c.mSignal);
  EXPECT_EQ(programme.Attendre(60s), 128 + c.mSignal) << programme.LireErreurs();
  const std::string erreurs = programme.LireErreurs();
  const char* nom = c.mSignal == SIGINT ? "SIGINT" : "SIGTERM";
  EXPECT_TRUE(Contient(erreurs, std::string("move_legs: ") + nom + ": motion stopped, the legs held where they are\n"))
    << erreurs;

  const std::vector<CEcriture> ecritures = LireEcritures(Chemin("record"));
  ASSERT_GT(ecritures.size(), c.mEcrituresAvant);
  const std::vector<double> fin = LirePositionsApres(erreurs, "legs at the end (stopped by a signal):\n");
  ASSERT_EQ(fin.size(), 6u) << erreurs;
  const int sorties[6] = {0, 5, 4, 3, 2, 1};
  for (int k = 0; k < 6; ++k) {
    const double tenue = (ecritures.back().mCodes[sorties[k]] - kCodePositionZero) / kCodesParMetre;
    EXPECT_NEAR(fin[k], tenue, 0.0005) << "leg " << k;
  }
  EXPECT_LT(fin[0], c.mFinMax);
}

INSTANTIATE_TEST_SUITE_P(
  Signaux, ArretSurSignal,
  ::testing::Values(
    // A few periods into a velocity move of 3.5 s at 0.016 m/s from 0.07 m, which would take leg 0
    // to about 0.118 m.
    CCasSignal{"PendantLeMouvementEnVitesse", SIGINT, 6, {"0.07", "0.001", "3.5"}, {}, 0.09},
    CCasSignal{"SIGTERMPendantLeMouvementEnVitesse", SIGTERM, 6, {"0.07", "0.001", "3.5"}, {}, 0.09},
    // In the move from 0.07 to 0.09 m, on legs slow enough to be caught on the way (10 s).
    CCasSignal{
      "PendantLeMouvementVersLaPosition", SIGINT, 1, {"0.09", "0.001", "2"}, {"APCI3120_SIM_LEG_SPEED=0.002"}, 0.085}));

// What the operator answers at the terminal, and what follows.
struct CCasConfirmation
{
  const char* mNom;
  const char* mReponse; // written once the question is asked; null: SIGINT instead
  int mStatut;
  const char* mErreurs; // a line the standard error shows
  bool mEcrit;          // whether anything was sent to the card
};

void PrintTo(const CCasConfirmation& c, std::ostream* os)
{
  *os << c.mNom;
}

class ConfirmationAuTerminal : public DeplacerJambes, public ::testing::WithParamInterface<CCasConfirmation>
{
};

// move_legs on a pseudo-terminal, its standard output (the drive's lines) to /dev/null.
TEST_P(ConfirmationAuTerminal, SeulEntreeLanceLeMouvement)
{
  const CCasConfirmation& c = GetParam();
  const std::string journal = Chemin("log.csv");
  std::vector<std::string> environnement = Environnement();
  int maitre = -1;
  const pid_t pid = forkpty(&maitre, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0) << std::strerror(errno);
  if (pid == 0) {
    for (const std::string& variable : environnement) putenv(const_cast<char*>(variable.c_str()));
    // A test run in the background inherits SIGINT ignored, which the program would keep.
    signal(SIGINT, SIG_DFL);
    const int nul = open("/dev/null", O_WRONLY);
    dup2(nul, STDOUT_FILENO);
    // Already at the position the legs start at, and a short velocity move.
    execl(LEGDRIVE_TEST_MOVE_LEGS, LEGDRIVE_TEST_MOVE_LEGS, journal.c_str(), "0.07", "0.001", "0.1", nullptr);
    _exit(127);
  }
  std::string vu;
  bool repondu = false;
  for (const auto fin = std::chrono::steady_clock::now() + 60s;;) {
    if (std::chrono::steady_clock::now() > fin) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "no end after 60 s";
    }
    pollfd attente{maitre, POLLIN, 0};
    if (poll(&attente, 1, 100) == 0) continue;
    char tampon[4096];
    const ssize_t lus = read(maitre, tampon, sizeof tampon);
    if (lus <= 0) break; // EIO once the program is gone
    vu.append(tampon, static_cast<std::size_t>(lus));
    if (!repondu && Contient(vu, "Press Enter to start, Ctrl-D to cancel: ")) {
      repondu = true;
      if (c.mReponse == nullptr) {
        kill(pid, SIGINT);
      } else {
        ASSERT_EQ(write(maitre, c.mReponse, std::strlen(c.mReponse)), static_cast<ssize_t>(std::strlen(c.mReponse)));
      }
    }
  }
  close(maitre);
  int statut = 0;
  ASSERT_EQ(waitpid(pid, &statut, 0), pid);
  EXPECT_TRUE(repondu) << vu;
  ASSERT_TRUE(WIFEXITED(statut)) << vu;
  EXPECT_EQ(WEXITSTATUS(statut), c.mStatut) << vu;
  EXPECT_TRUE(Contient(vu, "move_legs will move every leg of the platform: all six to 0.07 m")) << vu;
  EXPECT_TRUE(Contient(vu, c.mErreurs)) << vu;
  EXPECT_EQ(!LireEcritures(Chemin("record")).empty(), c.mEcrit);
}

INSTANTIATE_TEST_SUITE_P(
  Reponses, ConfirmationAuTerminal,
  ::testing::Values(
    CCasConfirmation{"Entree", "\n", 0, "legs at the end:", true},
    CCasConfirmation{"AutreChose", "no\n", 2, "move_legs: not confirmed (only Enter starts), nothing moved", false},
    CCasConfirmation{"FinDeSaisie", "\x04", 2, "move_legs: cancelled, nothing moved", false},
    CCasConfirmation{"Interruption", nullptr, 130, "move_legs: SIGINT before any motion: nothing moved", false}));

} // namespace
