#pragma once

#include <vector>

// The target on the plate: discs on a plane parallel to the plate joints' plane.
struct CModeleCible
{
  struct CDisque
  {
    double x, y; // metres, in the plate frame
  };
  double hauteur = 0.02;        // metres above the plate joints' plane
  double rayonDisque = 0.008;   // metres
  std::vector<CDisque> disques; // in the target's order
};
