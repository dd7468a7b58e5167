/*
 * Produces lists of plate poses around a rest pose, either drawn from a seed or sampled from sines
 * of time, with angles converted to radians.
 */
#include "support/PosesPlateau.h"

#include <cmath>
#include <random>

namespace
{

constexpr double kDegre = 3.14159265358979323846 / 180;

} // namespace

// One draw per statement fixes their order, so a seed gives the same poses again.
std::vector<CPosePlateau> TirerPosesBoiteTravail(const CPosePlateau& repos, int nombre, unsigned graine)
{
  std::mt19937 tirage(graine);
  std::uniform_real_distribution<double> unite(-1, 1);
  std::vector<CPosePlateau> poses;
  for (int n = 0; n < nombre; ++n) {
    CPosePlateau p;
    p.x = repos.x + 0.05 * unite(tirage);
    p.y = repos.y + 0.05 * unite(tirage);
    p.z = repos.z + 0.05 * unite(tirage);
    p.roulis = 10 * kDegre * unite(tirage);
    p.tangage = 10 * kDegre * unite(tirage);
    p.lacet = 15 * kDegre * unite(tirage);
    poses.push_back(p);
  }
  return poses;
}

// Each coordinate has its own frequency and phase, so pose 0 is already off rest: y is shifted by
// 0.02 * sin(1), about 0.017 m.
std::vector<CPosePlateau> TracerTrajectoire(const CPosePlateau& repos, int nombre, double periode)
{
  std::vector<CPosePlateau> poses;
  for (int n = 0; n < nombre; ++n) {
    const double t = n * periode;
    CPosePlateau p;
    p.x = repos.x + 0.02 * std::sin(1.3 * t);
    p.y = repos.y + 0.02 * std::sin(0.9 * t + 1);
    p.z = repos.z + 0.015 * std::sin(0.7 * t + 2);
    p.roulis = 5 * kDegre * std::sin(1.1 * t);
    p.tangage = 5 * kDegre * std::sin(0.8 * t + 0.5);
    p.lacet = 8 * kDegre * std::sin(0.6 * t + 1.5);
    poses.push_back(p);
  }
  return poses;
}
