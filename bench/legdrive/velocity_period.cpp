// The velocity loop's achieved period against the nominal 20 ms, its reports going into a pipe.
// Usage: legdrive_bench_velocity_period [periods]   (default 500)
#include <legdrive/CGoughArt.h>

#include <apci3120sim/PiloteVirtuel.h>

#include "CPuitsTube.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  const std::size_t periods = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500;
  // The times of all the requests are measured: keep every one.
  apci3120sim::GarderEnregistrements(std::numeric_limits<std::size_t>::max());
  apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
  apci3120sim::CNoeud node;
  node.mNom = "0";
  apci3120sim::AjouterNoeud(node);
  std::array<std::uint32_t, 16> inputs;
  inputs.fill(3340 + 42779);
  apci3120sim::ChoisirCodesEntree(inputs);

  // Must exist before art opens, so that the opening's output also goes through the pipe.
  CPuitsTube sink;
  auto art = std::make_unique<CGoughArt>();
  art->Ouvrir();
  // Index of the first request after the opening; the timings start from it.
  const std::size_t first = apci3120sim::CompterRequetes();
  const double velocities[6] = {0.01, -0.01, 0.02, -0.02, 0, 0.005};
  art->EnvoyerVitesseArticulaire(velocities);
  // One request more than the periods, because each period needs a request at both ends: 500
  // periods take 501.
  const bool served = apci3120sim::AttendreRequetes(first + periods + 1, std::chrono::minutes(10));
  // Ends the object while the sink still drains, so its closing output is in the byte count.
  art.reset();
  const unsigned long long bytes = sink.Arreter();
  if (!served) {
    std::fprintf(sink.LireRapport(), "the loop did not serve %zu periods\n", periods);
    return 1;
  }

  const std::vector<apci3120sim::CRequete> requests = apci3120sim::LireRequetes();
  std::vector<double> milliseconds;
  // Starts at first + 1 because each step looks back one request. A second request per period
  // would split the periods measured here.
  for (std::size_t i = first + 1; i < first + periods + 1; ++i) {
    milliseconds.push_back(std::chrono::duration<double, std::milli>(requests[i].mInstant - requests[i - 1].mInstant).count());
  }
  // at() picks by rank, and front() and back() serve as minimum and maximum, so the order is
  // needed.
  std::sort(milliseconds.begin(), milliseconds.end());
  // Takes the nearest rank without interpolating: for 500 values, 0.5 gives index 250 and 0.99
  // gives 494.51, cut to 494.
  const auto at = [&](double fraction) {
    return milliseconds[static_cast<std::size_t>(fraction * static_cast<double>(milliseconds.size() - 1) + 0.5)];
  };
  std::fprintf(sink.LireRapport(),
               "velocity loop period over %zu periods (nominal 20 ms): median %.3f ms, p99 %.3f ms, "
               "min %.3f ms, max %.3f ms; %llu report bytes through the pipe\n",
               milliseconds.size(), at(0.5), at(0.99), milliseconds.front(), milliseconds.back(), bytes);
  return 0;
}
