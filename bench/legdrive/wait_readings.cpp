// AttendreFinMvt's readings per second against the virtual driver, its reports going into a pipe.
// Usage: legdrive_bench_wait_readings [runs]   (default 3; each run takes NB_ITER_MAX + 1 readings)
#include <legdrive/CGoughArt.h>

#include <apci3120sim/VirtualDriver.h>

#include "PipeSink.h"

#include <cstdlib>
#include <limits>

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  // The times of all the requests are measured: keep every one.
  apci3120sim::KeepRecords(std::numeric_limits<std::size_t>::max());
  apci3120sim::SetLayout(apci3120sim::Layout::Dev);
  apci3120sim::CNode node;
  node.name = "0";
  apci3120sim::AddNode(node);
  std::array<std::uint32_t, 16> inputs;
  inputs.fill(3340);
  apci3120sim::SetInputCodes(inputs);

  CPipeSink sink;
  CGoughArt art;
  art.Ouvrir();
  // Out of reach: every run polls until it gives up.
  const double targets[6] = {0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
  art.AllerEnPositionArticulaireAbsolue(targets);
  for (int run = 0; run < runs; ++run) {
    const std::size_t first = apci3120sim::RequestCount();
    art.AttendreFinMvt();
    const std::vector<apci3120sim::CRequest> requests = apci3120sim::Requests();
    const std::size_t readings = requests.size() - first;
    const double seconds =
        std::chrono::duration<double>(requests.back().time - requests[first].time).count();
    std::fprintf(sink.Report(), "AttendreFinMvt run %d: %zu readings in %.3f s, %.0f readings per second\n", run + 1,
                 readings, seconds, static_cast<double>(readings - 1) / seconds);
    std::fflush(sink.Report());
  }
  std::fprintf(sink.Report(), "%llu report bytes through the pipe\n", sink.Stop());
  return 0;
}
