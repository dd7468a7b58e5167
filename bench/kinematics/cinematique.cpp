// The kinematics per solve, next to the 20 ms period of the velocity loop: the inverse, and the
// forward from the last pose (a loop along a smooth path) and from home (poses across the box).
// Usage: kinematics_bench_solve [solves]   (default 200000; at least 4000, so that every measure
// has a batch of 1000)
#include <goughkin/CCinematiqueGough.h>

#include "support/PosesPlateau.h"
#include "support/Statistiques.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using Horloge = std::chrono::steady_clock;

// Microseconds per solve of `resoudre` over the poses, in batches, median and p99 of the batches.
template <typename F>
void Mesurer(const char* nom, std::size_t nombre, F resoudre)
{
  constexpr std::size_t kLot = 1000;
  std::vector<double> parSolve;
  volatile double puits = 0;
  for (std::size_t debut = 0; debut + kLot <= nombre; debut += kLot) {
    const auto t0 = Horloge::now();
    for (std::size_t i = debut; i < debut + kLot; ++i) puits = puits + resoudre(i);
    parSolve.push_back(std::chrono::duration<double, std::micro>(Horloge::now() - t0).count() / kLot);
  }
  const double median = CalculerQuantile(parSolve, 0.5);
  std::printf("%-30s median %7.3f us per solve, p99 %7.3f us (%.0f solves per 20 ms period)\n", nom, median,
              CalculerQuantile(parSolve, 0.99), 20000 / median);
}

} // namespace

int main(int argc, char** argv)
{
  std::size_t nombre = 200000;
  if (argc > 2) {
    std::fprintf(stderr, "kinematics_bench_solve: one argument at most, the number of solves\n");
    return 2;
  }
  if (argc == 2) {
    // A whole number from 4000 to 10^9, nothing else: a count of 0 would measure nothing.
    const std::string texte = argv[1];
    const bool chiffres =
      !texte.empty() && texte.size() <= 10 && texte.find_first_not_of("0123456789") == std::string::npos;
    const unsigned long long demande = chiffres ? std::stoull(texte) : 0;
    if (demande < 4000 || demande > 1000000000) {
      std::fprintf(
        stderr, "kinematics_bench_solve: the number of solves is a whole number from 4000 to 1000000000, not \"%s\"\n",
        argv[1]);
      return 2;
    }
    nombre = static_cast<std::size_t>(demande);
  }
  const CCinematiqueGough c;
  const std::vector<CPosePlateau> boite = TirerPosesBoiteTravail(c.PoseRepos(), 4096, 1);
  const std::vector<CPosePlateau> trajectoire = TracerTrajectoire(c.PoseRepos(), 4096, 0.02);
  std::vector<std::array<double, 6>> coursesBoite, coursesTrajectoire;
  for (const CPosePlateau& p : boite) coursesBoite.push_back(c.CalculerInverse(p).courses);
  for (const CPosePlateau& p : trajectoire) coursesTrajectoire.push_back(c.CalculerInverse(p).courses);

  Mesurer("inverse", nombre, [&](std::size_t i) { return c.CalculerInverse(boite[i % boite.size()]).courses[0]; });
  int pasMax = 0;
  Mesurer("forward from the last pose", nombre, [&](std::size_t i) {
    const std::size_t k = i % trajectoire.size();
    const CResultatDirecte r = c.CalculerDirecte(coursesTrajectoire[k], trajectoire[k == 0 ? 0 : k - 1]);
    pasMax = std::max(pasMax, r.pas);
    return r.pose ? r.pose->z : -1;
  });
  std::printf("%-30s at most %d Newton steps\n", "", pasMax);
  pasMax = 0;
  Mesurer("forward from home", nombre / 4, [&](std::size_t i) {
    const CResultatDirecte r = c.CalculerDirecte(coursesBoite[i % boite.size()]);
    pasMax = std::max(pasMax, r.pas);
    return r.pose ? r.pose->z : -1;
  });
  std::printf("%-30s at most %d Newton steps\n", "", pasMax);
  return 0;
}
