#pragma once

#include <vector>

// The value below which that fraction of the values lie (the nearest rank: 0.5 the median, 1 the
// largest); NAN when there are none.
double CalculerQuantile(std::vector<double> valeurs, double fraction);
