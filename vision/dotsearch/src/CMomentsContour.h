#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ConditionsExactes.h"

// The moments that vpDot2 sums along a dot's contour, with its arithmetic: each step's increment
// is worked out in double from the step's start pixel (u, v), rounded to float, and added to a
// double sum, in the order of the path from its first border pixel. Only that order and those
// roundings give its sums bit for bit.
struct CMomentsContour
{
  double m00 = 0, m10 = 0, m01 = 0, m11 = 0, m20 = 0, m02 = 0;
  // Per sum: the sizes of its increments added up (or a bound above that), and the smallest nonzero
  // one (FLT_MAX if none).
  double mTailles[6] = {};
  float mPlusPetits[6] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};

  // Whether every sum is the same whatever step the path starts from. Each float increment is a
  // whole multiple of 2^(e - 150), e the smallest biased exponent among them; while the sum of
  // their sizes stays below 2^53 such units, every partial sum, in any order, is a double and no
  // addition rounds.
  bool IndependantDeLOrdre() const { return SommesSous<53>(); }

  // Whether every sum is the same in SSE2 arithmetic and in the x87 unit's, each result stored as
  // a double: while the sum of the sizes stays below 2^64 units, each partial sum is a whole
  // multiple of the unit below 2^64 of them, so that the x87 addition is exact and its store
  // rounds once, as SSE2 does.
  bool MemesSommesEnX87() const { return SommesSous<64>(); }

private:
  // Whether the sizes of each sum stay below 2^tBits units of its smallest increment.
  template <int tBits>
  bool SommesSous() const
  {
    for (unsigned k = 0; k < 6; ++k) {
      if (mTailles[k] == 0) continue;
      // The smallest nonzero size has the smallest exponent.
      uint32_t bits;
      std::memcpy(&bits, &mPlusPetits[k], sizeof bits);
      const int exposantMin = static_cast<int>(bits >> 23 & 0xFF);
      // 2^(exposantMin - 150 + tBits), built from its bits (ldexp costs a library call).
      const uint64_t bitsLimite = static_cast<uint64_t>(exposantMin - (150 - tBits) + 1023) << 52;
      double limite;
      std::memcpy(&limite, &bitsLimite, sizeof limite);
      if (!(mTailles[k] * (1 + 1e-9) < limite)) return false;
    }
    return true;
  }
};
