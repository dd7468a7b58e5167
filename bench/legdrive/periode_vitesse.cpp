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
  const std::size_t periodes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500;
  // The times of all the requests are measured: keep every one.
  apci3120sim::GarderEnregistrements(std::numeric_limits<std::size_t>::max());
  apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
  apci3120sim::CNoeud noeud;
  noeud.mNom = "0";
  apci3120sim::AjouterNoeud(noeud);
  std::array<std::uint32_t, 16> entrees;
  entrees.fill(3340 + 42779);
  apci3120sim::ChoisirCodesEntree(entrees);

  CPuitsTube puits;
  auto art = std::make_unique<CGoughArt>();
  art->Ouvrir();
  const std::size_t premier = apci3120sim::CompterRequetes();
  const double vitesses[6] = {0.01, -0.01, 0.02, -0.02, 0, 0.005};
  art->EnvoyerVitesseArticulaire(vitesses);
  const bool servies = apci3120sim::AttendreRequetes(premier + periodes + 1, std::chrono::minutes(10));
  art.reset();
  const unsigned long long octets = puits.Arreter();
  if (!servies) {
    std::fprintf(puits.LireRapport(), "the loop did not serve %zu periods\n", periodes);
    return 1;
  }

  const std::vector<apci3120sim::CRequete> requetes = apci3120sim::LireRequetes();
  std::vector<double> milliseconds;
  for (std::size_t i = premier + 1; i < premier + periodes + 1; ++i) {
    milliseconds.push_back(std::chrono::duration<double, std::milli>(requetes[i].mInstant - requetes[i - 1].mInstant).count());
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  const auto at = [&](double fraction) {
    return milliseconds[static_cast<std::size_t>(fraction * static_cast<double>(milliseconds.size() - 1) + 0.5)];
  };
  std::fprintf(puits.LireRapport(),
               "velocity loop period over %zu periods (nominal 20 ms): median %.3f ms, p99 %.3f ms, "
               "min %.3f ms, max %.3f ms; %llu report bytes through the pipe\n",
               milliseconds.size(), at(0.5), at(0.99), milliseconds.front(), milliseconds.back(), octets);
  return 0;
}
