// AttendreFinMvt's readings per second against the virtual driver, its reports going into a pipe.
// Usage: legdrive_bench_wait_readings [runs]   (default 3; each run takes NB_ITER_MAX + 1 readings)
#include <legdrive/ArgumentsStricts.h>
#include <legdrive/CGoughArt.h>

#include <apci3120sim/PiloteVirtuel.h>

#include "support/CCaptureSorties.h"
#include "support/CartesVirtuelles.h"

#include <cstdlib>
#include <limits>

int main(int argc, char** argv)
{
  int executions = 3;
  try {
    if (argc > 2) throw CRefus("one argument at most, the number of runs");
    if (argc == 2) executions = static_cast<int>(LireEntier("runs", argv[1], 1, 1000));
  } catch (const CRefus& refus) {
    std::fprintf(stderr, "legdrive_bench_wait_readings: %s\n", refus.what());
    return 2;
  }
  // The times of all the requests are measured: keep every one.
  apci3120sim::GarderEnregistrements(std::numeric_limits<std::size_t>::max());
  PreparerUneCarteAuxEntrees(3340);

  CCaptureSorties puits(CDestinationSorties::Tube);
  CGoughArt art;
  art.Ouvrir();
  // Out of reach: every run polls until it gives up.
  const double cibles[6] = {0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
  art.AllerEnPositionArticulaireAbsolue(cibles);
  for (int execution = 0; execution < executions; ++execution) {
    const std::size_t premier = apci3120sim::CompterRequetes();
    art.AttendreFinMvt();
    const std::vector<apci3120sim::CRequete> requetes = apci3120sim::LireRequetes();
    const std::size_t lecturesFaites = requetes.size() - premier;
    const double secondes =
      std::chrono::duration<double>(requetes.back().mInstant - requetes[premier].mInstant).count();
    std::fprintf(puits.LireSortieOrigine(), "AttendreFinMvt run %d: %zu readings in %.3f s, %.0f readings per second\n",
                 execution + 1, lecturesFaites, secondes, static_cast<double>(lecturesFaites - 1) / secondes);
    std::fflush(puits.LireSortieOrigine());
  }
  puits.Arreter();
  std::fprintf(puits.LireSortieOrigine(), "%llu report bytes through the pipe\n", puits.LireOctetsLus());
  return 0;
}
