// The stop on SIGINT or SIGTERM that programs moving the platform install, in a child process with the
// virtual driver and the simulated legs linked in: the signal stops the velocity loop, holds the legs
// at their measured positions with one last write, and refuses every send after it.
#include <legdrive/CArretSurSignal.h>
#include <legdrive/CGoughArt.h>

#include "support/CCaptureSorties.h"
#include "support/CTestCarteVirtuelle.h"
#include "support/CartesVirtuelles.h"
#include "support/JambesSimulees.h"
#include "support/ProcessusEnfant.h"

#include <legdrive/apci3120_driver.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace
{

using ArretSurSignalLie = CTestCarteVirtuelle;

std::size_t CompterEcritures()
{
  std::size_t nombre = 0;
  for (const apci3120sim::CRequete& requete : apci3120sim::LireRequetes()) {
    if (requete.mNumero == APCI3120_WRITE_ANALOG_OUTPUTS) ++nombre;
  }
  return nombre;
}

TEST_F(ArretSurSignalLie, SignalPendantLeMouvementTientLesJambesEtRefuseLaSuite)
{
  const CResultatEnfant enfant = ExecuterDansEnfant([] {
    PreparerUneCarte();
    apci3120sim::PlacerJambes(ReglerJambesVirtuelles(0.001));
    apci3120sim::GarderEnregistrements(SIZE_MAX);
    CGoughArt art;
    art.Ouvrir();
    CArretSurSignal arret(art, "test");
    const double cibles[6] = {0.07, 0.07, 0.07, 0.07, 0.07, 0.07};
    art.AllerEnPositionArticulaireAbsolue(cibles);
    if (arret.EnvoyerCommande() != 0) _exit(10);
    const double vitesses[6] = {0.05, -0.05, 0.05, -0.05, 0.05, -0.05};
    art.EnvoyerVitesseArticulaire(vitesses);
    // A few periods forwarded, as a program does.
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      if (arret.EnvoyerCommande() != 0) _exit(11);
    }
    kill(getpid(), SIGTERM);
    for (int i = 0; i < 30000 && !arret.EstDemande(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!arret.EstDemande()) _exit(12);
    // Waits for the hold, then is refused; so is the next one, and neither writes.
    errno = 0;
    const int refus = arret.EnvoyerCommande();
    const int erreur = errno;
    const std::size_t ecrituresApresTenue = CompterEcritures();
    arret.EnvoyerCommande();
    const std::size_t ecritures = CompterEcritures();
    const apci3120sim::CEtatJambes jambes = apci3120sim::LireEtatJambes();
    std::printf("status %d refus %d eintr %d arret %d\n", arret.StatutSortie(), refus, erreur == EINTR,
                static_cast<int>(art.mArretVitesse.load()));
    std::printf("writes after the refusal %zu\n", ecritures - ecrituresApresTenue);
    // Held: each leg's demand is where it was measured, not a period ahead of it (1.3 mm).
    for (int k = 0; k < 6; ++k) {
      if (std::fabs(jambes.mConsignes[k] - jambes.mPositions[k]) >= 0.0005) {
        std::printf("leg %d demanded %.6f at %.6f\n", k, jambes.mConsignes[k], jambes.mPositions[k]);
      }
    }
    std::fflush(stdout);
  });
  EXPECT_EQ(enfant.mStatut, 0) << enfant.mErreurs;
  // After the drive's own lines.
  const std::string attendu = "status 143 refus -1 eintr 1 arret 1\nwrites after the refusal 0\n";
  ASSERT_GE(enfant.mSortie.size(), attendu.size());
  EXPECT_EQ(enfant.mSortie.substr(enfant.mSortie.size() - attendu.size()), attendu);
  EXPECT_NE(enfant.mErreurs.find("test: SIGTERM: motion stopped, the legs held where they are\n"), std::string::npos)
    << enfant.mErreurs;
}

TEST_F(ArretSurSignalLie, SignalAvantToutEnvoiFinitSansRienEnvoyer)
{
  const CResultatEnfant enfant = ExecuterDansEnfant([] {
    PreparerUneCarte();
    CGoughArt art;
    art.Ouvrir();
    CArretSurSignal arret(art, "test");
    // SIGTERM: a test run in the background may have SIGINT ignored, which the stop keeps ignored.
    kill(getpid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    _exit(20); // not reached: the stop ends the process
  });
  EXPECT_EQ(enfant.mStatut, 143);
  EXPECT_NE(enfant.mErreurs.find("test: SIGTERM before any motion: nothing moved\n"), std::string::npos)
    << enfant.mErreurs;
}

// A SIGINT that the process inherited as ignored (a background job of a shell) stays ignored; SIGTERM
// still stops.
TEST_F(ArretSurSignalLie, SIGINTIgnoreALaNaissanceLeReste)
{
  const CResultatEnfant enfant = ExecuterDansEnfant([] {
    signal(SIGINT, SIG_IGN);
    PreparerUneCarte();
    CGoughArt art;
    art.Ouvrir();
    CArretSurSignal arret(art, "test");
    kill(getpid(), SIGINT);
    // Only where nothing must happen: a short wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::printf("after SIGINT: %d\n", static_cast<int>(arret.EstDemande()));
    std::fflush(stdout);
    kill(getpid(), SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(30));
    _exit(20);
  });
  EXPECT_EQ(enfant.mStatut, 143);
  EXPECT_NE(enfant.mSortie.find("after SIGINT: 0\n"), std::string::npos) << enfant.mSortie;
}

} // namespace
