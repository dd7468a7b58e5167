#pragma once

#include <cstdint>

// One closed path along the border of the pixels of a grey-level band, followed from a first
// border pixel with vpDot2's rule (Freeman chain, 8-connected, first direction "up"). What the
// search's acceptance test needs of it: the bounding box of the path and the surface it encloses.
struct CContourSuivi
{
  bool mIsole = false;        // the first border pixel has no neighbour in the band: vpDot2 gives up
  bool mFerme = true;         // false: the path did not close within its bound (vpDot2 would not end)
  int64_t mDoubleSurface = 0; // twice vpDot2's enclosed surface m00 (signed, a whole number)
  unsigned mUMin = 0, mUMax = 0, mVMin = 0, mVMax = 0;
  uint32_t mNumero = 0; // which of the search's contours it is, from 0
};
