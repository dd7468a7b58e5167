// AttendreFinMvt's readings per second against the virtual driver, its reports going into a pipe.
// Usage: legdrive_bench_wait_readings [runs]   (default 3; each run takes NB_ITER_MAX + 1 readings)
#include <legdrive/CGoughArt.h>

#include <apci3120sim/PiloteVirtuel.h>

#include "CPuitsTube.h"

#include <cstdlib>
#include <limits>

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  // The times of all the requests are measured: keep every one.
  apci3120sim::GarderEnregistrements(std::numeric_limits<std::size_t>::max());
  apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
  apci3120sim::CNoeud node;
  node.mNom = "0";
  apci3120sim::AjouterNoeud(node);
  std::array<std::uint32_t, 16> inputs;
  inputs.fill(3340);
  apci3120sim::ChoisirCodesEntree(inputs);

  CPuitsTube sink;
  CGoughArt art;
  art.Ouvrir();
  // Out of reach: every run polls until it gives up.
  const double targets[6] = {0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
  art.AllerEnPositionArticulaireAbsolue(targets);
  for (int run = 0; run < runs; ++run) {
    const std::size_t first = apci3120sim::CompterRequetes();
    art.AttendreFinMvt();
    const std::vector<apci3120sim::CRequete> requests = apci3120sim::LireRequetes();
    const std::size_t readings = requests.size() - first;
    const double seconds =
        std::chrono::duration<double>(requests.back().mInstant - requests[first].mInstant).count();
    std::fprintf(sink.LireRapport(), "AttendreFinMvt run %d: %zu readings in %.3f s, %.0f readings per second\n", run + 1,
                 readings, seconds, static_cast<double>(readings - 1) / seconds);
    std::fflush(sink.LireRapport());
  }
  std::fprintf(sink.LireRapport(), "%llu report bytes through the pipe\n", sink.Arreter());
  return 0;
}
