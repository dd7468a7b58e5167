// Velocity mode on the simulated legs, real clock: commanded against achieved leg speed, and the
// velocity loop's period, while a program thread forwards each period's codes to the card.
// Usage: legdrive_bench_leg_speed [--seconds S] [--load] [--lag S]
//   --load: one busy process per core for the whole run; --lag: the legs' time constant.
// The legs reverse every 2.5 s so that they stay within their stroke; the speed is taken over each
// stretch, leaving out its first 0.2 s.
#include <legdrive/ArgumentsStricts.h>
#include <legdrive/CGoughArt.h>

#include <apci3120sim/PiloteVirtuel.h>
#include <legdrive/apci3120_driver.h>

#include "support/CCaptureSorties.h"
#include "support/CartesVirtuelles.h"
#include "support/JambesSimulees.h"
#include "support/Statistiques.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Horloge = std::chrono::steady_clock;

constexpr double kStep = 0.02; // the loop's increment per period is velocity x this
constexpr double kTroncon = 2.5;
constexpr double kStabilisation = 0.2;

// Busy processes, one per core, killed and reaped when this ends.
class CChargeMachine
{
public:
  explicit CChargeMachine(bool active)
  {
    if (!active) return;
    const long coeurs = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < coeurs; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long tour = 0;
        for (;;) ++tour;
      }
      if (pid > 0) mEnfants.push_back(pid);
    }
  }
  ~CChargeMachine()
  {
    for (pid_t pid : mEnfants) kill(pid, SIGKILL);
    for (pid_t pid : mEnfants) waitpid(pid, nullptr, 0);
  }
  std::size_t CompterEnfants() const { return mEnfants.size(); }

private:
  std::vector<pid_t> mEnfants;
};

} // namespace

int main(int argc, char** argv)
{
  double secondes = 10;
  bool charge = false;
  apci3120sim::CReglagesJambes jambes; // the defaults, on the real clock
  try {
    for (int i = 1; i < argc; ++i) {
      if (std::strcmp(argv[i], "--load") == 0) {
        charge = true;
      } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
        secondes = LireDecimal("--seconds", argv[++i], 0.1, 3600);
      } else if (std::strcmp(argv[i], "--lag") == 0 && i + 1 < argc) {
        jambes.mRetard = LireDecimal("--lag", argv[++i], 0, 1);
      } else {
        std::fprintf(stderr, "usage: %s [--seconds S] [--load] [--lag S]\n", argv[0]);
        return 2;
      }
    }
  } catch (const CRefus& refus) {
    std::fprintf(stderr, "legdrive_bench_leg_speed: %s\n", refus.what());
    return 2;
  }

  PreparerUneCarteAuxEntrees(3340);
  apci3120sim::PlacerJambes(jambes);
  apci3120sim::GarderEnregistrements(std::numeric_limits<std::size_t>::max()); // every read's time is measured

  const double vitesses[6] = {0.005, 0.01, 0.015, 0.02, 0.0, 0.003};
  double commandees[6];
  for (int k = 0; k < 6; ++k) commandees[k] = vitesses[k] > 0 ? vitesses[k] + CGoughArt::kDecalageVitesse : vitesses[k];
  double parcouru[6] = {};
  double tempsMesure = 0;

  CChargeMachine occupe(charge);
  CCaptureSorties puits(CDestinationSorties::Tube);
  auto art = std::make_unique<CGoughArt>();
  art->Ouvrir();
  const std::size_t premier = apci3120sim::CompterRequetes();
  std::atomic<bool> relaiEnCours{true};
  std::thread relais([&] {
    CCommandeArticulaire envoyes = art->CopierCommande();
    while (relaiEnCours) {
      const CCommandeArticulaire commande = art->CopierCommande();
      if (!std::equal(commande.mCodesSortie, commande.mCodesSortie + 6, envoyes.mCodesSortie)) {
        art->EnvoyerCommande(commande);
        envoyes = commande;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  // Half a stretch out first, then whole stretches in and out: the legs swing about their start.
  std::vector<double> butees;
  for (double fin = kTroncon / 2;; fin += kTroncon) {
    butees.push_back(std::min(fin, secondes));
    if (fin >= secondes) break;
  }
  const auto debut = Horloge::now();
  double commencement = 0;
  double signe = 1;
  for (double fin : butees) {
    double maintenant[6];
    for (int k = 0; k < 6; ++k) maintenant[k] = signe * vitesses[k];
    art->EnvoyerVitesseArticulaire(maintenant);
    const auto debutTroncon = Horloge::now();
    std::this_thread::sleep_until(debutTroncon + std::chrono::duration<double>(kStabilisation));
    const apci3120sim::CEtatJambes depart = apci3120sim::LireEtatJambes();
    std::this_thread::sleep_until(debutTroncon + std::chrono::duration<double>(fin - commencement));
    const apci3120sim::CEtatJambes arrivee = apci3120sim::LireEtatJambes();
    // A still leg's drift is kept as it goes, the others' travel along their velocity.
    for (int k = 0; k < 6; ++k)
      parcouru[k] += (vitesses[k] == 0 ? 1 : signe) * (arrivee.mPositions[k] - depart.mPositions[k]);
    tempsMesure += arrivee.mInstant - depart.mInstant;
    commencement = fin;
    signe = -signe;
  }
  art->ArreterVitesseArticulaire();
  const double total = std::chrono::duration<double>(Horloge::now() - debut).count();
  relaiEnCours = false;
  relais.join();
  art.reset();
  puits.Arreter();

  std::vector<Horloge::time_point> lectures;
  const std::vector<apci3120sim::CRequete> requetes = apci3120sim::LireRequetes();
  for (std::size_t i = premier; i < requetes.size(); ++i) {
    if (requetes[i].mNumero == APCI3120_READ_ANALOG_INPUTS) lectures.push_back(requetes[i].mInstant);
  }
  std::vector<double> periodes;
  for (std::size_t i = 1; i < lectures.size(); ++i) {
    periodes.push_back(std::chrono::duration<double, std::milli>(lectures[i] - lectures[i - 1]).count());
  }
  if (periodes.empty()) {
    std::fprintf(puits.LireSortieOrigine(), "the loop ran no period\n");
    return 1;
  }
  const double moyenne =
    std::chrono::duration<double>(lectures.back() - lectures.front()).count() / static_cast<double>(periodes.size());
  std::sort(periodes.begin(), periodes.end());

  std::FILE* sortie = puits.LireSortieOrigine();
  std::fprintf(sortie, "velocity loop on the simulated legs (lag %g s, up to %g m/s), real clock, %.1f s%s\n",
               jambes.mRetard, jambes.mVitesseMax, total, charge ? "" : ", idle machine");
  if (charge) std::fprintf(sortie, "  with %zu busy processes, one per core\n", occupe.CompterEnfants());
  std::fprintf(sortie, "  loop period over %zu periods: median %.3f ms, p99 %.3f ms, worst %.3f ms, mean %.3f ms\n",
               periodes.size(), CalculerQuantile(periodes, 0.5), CalculerQuantile(periodes, 0.99), periodes.back(),
               moyenne * 1000);
  std::fprintf(sortie, "  leg  commanded m/s  one increment per mean period m/s  achieved m/s  achieved/commanded\n");
  for (int k = 0; k < 6; ++k) {
    const double atteint = parcouru[k] / tempsMesure;
    const double parPeriode = commandees[k] * kStep / moyenne;
    std::fprintf(sortie, "  %3d  %13.5f  %33.5f  %12.5f  %18s\n", k, commandees[k], parPeriode, atteint,
                 commandees[k] != 0 ? std::to_string(atteint / commandees[k]).substr(0, 5).c_str() : "-");
  }
  return 0;
}
