#pragma once

#include <cstddef>

#include "CMomentsContour.h"

// The doubles per block that this processor sums a path's steps with: 4 with AVX2, else 2 (0
// where the search does not sum by blocks).
unsigned DoublesParBlocSomme();

// vpDot2's moments of the path from pixel (u, v) whose steps go in the Freeman directions given,
// when none of its additions rounds: each sum is then exact, the same in any order, and the steps'
// increments are worked out and added doublesParBloc steps at a time, without a branch per step.
// False, and m unspecified, when some addition could round, when a pixel lies past 46340 (where
// vpDot2's squares wrap in int), or when doublesParBloc is not one this processor has.
bool SommerCheminParBlocs(int u, int v, const unsigned char* directions, size_t n, CMomentsContour& m,
                          unsigned doublesParBloc = DoublesParBlocSomme());
