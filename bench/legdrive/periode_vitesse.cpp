// The velocity loop's achieved period against the nominal 20 ms, its reports going into a pipe.
// Usage: legdrive_bench_velocity_period [periods]   (default 500)
#include <legdrive/ArgumentsStricts.h>
#include <legdrive/CGoughArt.h>

#include <apci3120sim/PiloteVirtuel.h>

#include "support/CCaptureSorties.h"
#include "support/CartesVirtuelles.h"
#include "support/Statistiques.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

// Starts the velocity loop on the virtual card, lets it run for the requested number of periods
// and takes the loop's period from the times the virtual driver recorded for its requests.
// Consecutive requests after the start are taken as one period apart. The reports go into a pipe
// meanwhile, and the result is printed on the original output once the loop and the pipe have
// stopped. A refused argument returns 2, a loop that falls short returns 1.
int main(int argc, char** argv)
{
  std::size_t periodes = 500;
  try {
    if (argc > 2) throw CRefus("one argument at most, the number of periods");
    if (argc == 2) periodes = static_cast<std::size_t>(LireEntier("periods", argv[1], 1, 1000000));
  } catch (const CRefus& refus) {
    std::fprintf(stderr, "legdrive_bench_velocity_period: %s\n", refus.what());
    return 2;
  }
  // The times of all the requests are measured: keep every one.
  apci3120sim::GarderEnregistrements(std::numeric_limits<std::size_t>::max());
  PreparerUneCarteAuxEntrees(3340 + 42779);

  CCaptureSorties puits(CDestinationSorties::Tube);
  auto art = std::make_unique<CGoughArt>();
  art->Ouvrir();
  // Counted after Ouvrir, so that the requests made while opening stay out of the measure.
  const std::size_t premier = apci3120sim::CompterRequetes();
  const double vitesses[6] = {0.01, -0.01, 0.02, -0.02, 0, 0.005};
  art->EnvoyerVitesseArticulaire(vitesses);
  // N periods lie between N + 1 requests: the default 500 waits for 501 more.
  const bool servies = apci3120sim::AttendreRequetes(premier + periodes + 1, std::chrono::minutes(10));
  // The drive goes before the pipe is stopped, so its last reports still count in the bytes read.
  art.reset();
  puits.Arreter();
  const unsigned long long octets = puits.LireOctetsLus();
  if (!servies) {
    std::fprintf(puits.LireSortieOrigine(), "the loop did not serve %zu periods\n", periodes);
    return 1;
  }

  const std::vector<apci3120sim::CRequete> requetes = apci3120sim::LireRequetes();
  std::vector<double> milliseconds;
  // With premier = 10 and 3 periods, i runs over 11, 12 and 13, each less the one before. Requests
  // served after that are ignored.
  for (std::size_t i = premier + 1; i < premier + periodes + 1; ++i) {
    milliseconds.push_back(
      std::chrono::duration<double, std::milli>(requetes[i].mInstant - requetes[i - 1].mInstant).count());
  }
  std::fprintf(puits.LireSortieOrigine(),
               "velocity loop period over %zu periods (nominal 20 ms): median %.3f ms, p99 %.3f ms, "
               "min %.3f ms, max %.3f ms; %llu report bytes through the pipe\n",
               milliseconds.size(), CalculerQuantile(milliseconds, 0.5), CalculerQuantile(milliseconds, 0.99),
               CalculerQuantile(milliseconds, 0), CalculerQuantile(milliseconds, 1), octets);
  return 0;
}
