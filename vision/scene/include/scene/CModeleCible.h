#pragma once
// The target on the platform's plate: a square plate top with white discs on it, seen against the
// floor.

#include <array>
#include <vector>

namespace scene
{

struct CModeleCible
{
  double mCote = 0.2;     // width of the square plate top, metres, centred on the plate frame's z axis
  double mHauteur = 0.02; // height of the plate top above the plate frame's xy plane, metres
  int mGrisSol = 20;
  int mGrisPlateau = 40;
  int mGrisDisques = 220;
  double mRayon = 0.008; // metres
  // Centres of the discs in the plate frame, in the target's order, metres.
  std::vector<std::array<double, 2>> mDisques{{0.06, 0.06}, {-0.06, 0.06}, {-0.06, -0.06}, {0.06, -0.06}, {0.03, 0}};
};

} // namespace scene
