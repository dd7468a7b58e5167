/*
 * Sorts its own copy of the values, so the caller's order is kept, and picks one of them without
 * interpolating.
 */
#include "Statistiques.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

double CalculerQuantile(std::vector<double> valeurs, double fraction)
{
  if (valeurs.empty()) {
    return NAN;
  }
  std::sort(valeurs.begin(), valeurs.end());
  // Adding 0.5 before the truncation rounds to the nearest index: four values at 0.5 give 0.5 * 3
  // + 0.5 = 2, the upper of the two middle ones.
  return valeurs[static_cast<std::size_t>(fraction * static_cast<double>(valeurs.size() - 1) + 0.5)];
}
