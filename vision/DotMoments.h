#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

// The moments that vpDot2 sums along a dot's contour, with its arithmetic: each step's increment
// is worked out in double from the step's start pixel (u, v), rounded to float, and added to a
// double sum, in the order of the path from its first border pixel. Only that order and those
// roundings give its sums bit for bit.
struct CMomentsContour
{
  // The increment as a float in a register of its own: GCC 12 at -O2 (superword vectorisation and
  // partial redundancy elimination) otherwise adds some increments without their float rounding.
  static float EnFloat(float f)
  {
#if defined(__SSE__)
    asm("" : "+x"(f));
#else
    asm("" : "+m"(f));
#endif
    return f;
  }

  double m00 = 0, m10 = 0, m01 = 0, m11 = 0, m20 = 0, m02 = 0;

  // The step from pixel (u, v) in Freeman direction d (0 right, 2 row + 1, 4 left, 6 row - 1).
  void AjouterPas(int u, int v, unsigned d)
  {
    float dS = 0, dMu = 0, dMv = 0, dMuv = 0, dMu2 = 0, dMv2 = 0;
    // vpDot2 squares these in int; past 46340 the product wraps as it does there, without overflow.
    const int uu = static_cast<int>(static_cast<unsigned>(u) * static_cast<unsigned>(u));
    const int vv = static_cast<int>(static_cast<unsigned>(v) * static_cast<unsigned>(v));
    switch (d) {
    case 0:
      dS = static_cast<float>(v);
      dMv = static_cast<float>(0.5 * v * v);
      dMuv = static_cast<float>(0.25 * v * v * (2 * u + 1));
      dMv2 = static_cast<float>(1.0 / 3. * v * v * v);
      break;
    case 1: {
      dS = static_cast<float>(v + 0.5);
      dMu = -static_cast<float>(0.5 * u * (u + 1) + 1.0 / 6.0);
      dMv = static_cast<float>(0.5 * v * (v + 1) + 1.0 / 6.0);
      const float demiU = static_cast<float>(0.5 * u);
      dMuv = static_cast<float>(vv * (0.25 + demiU) + v * (1. / 3. + demiU) + 1. / 6. * u + 0.125);
      dMu2 = static_cast<float>(-1. / 3. * u * (uu + 1.5 * u + 1.) - 1. / 12.0);
      dMv2 = static_cast<float>(1. / 3. * v * (vv + 1.5 * v + 1.) + 1. / 12.0);
      break;
    }
    case 2:
      dMu = static_cast<float>(-0.5 * u * u);
      dMu2 = static_cast<float>(-1.0 / 3. * u * u * u);
      break;
    case 3: {
      dS = static_cast<float>(-v - 0.5);
      dMu = -static_cast<float>(0.5 * u * (u - 1) + 1.0 / 6.0);
      dMv = -static_cast<float>(0.5 * v * (v + 1) + 1.0 / 6.0);
      const float demiU = static_cast<float>(0.5 * u);
      dMuv = static_cast<float>(vv * (0.25 - demiU) + v * (1. / 3. - demiU) - 1. / 6. * u + 0.125);
      dMu2 = static_cast<float>(-1. / 3. * u * (uu - 1.5 * u + 1.) - 1. / 12.0);
      dMv2 = static_cast<float>(-1. / 3. * v * (vv + 1.5 * v + 1.) - 1. / 12.0);
      break;
    }
    case 4:
      dS = static_cast<float>(-v);
      dMv = static_cast<float>(-0.5 * v * v);
      dMuv = static_cast<float>(-0.25 * v * v * (2 * u - 1));
      dMv2 = static_cast<float>(-1.0 / 3. * v * v * v);
      break;
    case 5: {
      dS = static_cast<float>(-v + 0.5);
      dMu = static_cast<float>(0.5 * u * (u - 1) + 1.0 / 6.0);
      dMv = static_cast<float>(-(0.5 * v * (v - 1) + 1.0 / 6.0));
      const float demiU = static_cast<float>(0.5 * u);
      dMuv = static_cast<float>(vv * (0.25 - demiU) - v * (1. / 3. - demiU) - 1. / 6. * u + 0.125);
      dMu2 = static_cast<float>(1. / 3. * u * (uu - 1.5 * u + 1.) - 1. / 12.0);
      dMv2 = static_cast<float>(-1. / 3. * v * (vv - 1.5 * v + 1.) - 1. / 12.0);
      break;
    }
    case 6:
      dMu = static_cast<float>(0.5 * u * u);
      dMu2 = static_cast<float>(1.0 / 3. * u * u * u);
      break;
    default: { // 7
      dS = static_cast<float>(v - 0.5);
      dMu = static_cast<float>(0.5 * u * (u + 1) + 1.0 / 6.0);
      dMv = static_cast<float>(0.5 * v * (v - 1) + 1.0 / 6.0);
      const float demiU = static_cast<float>(0.5 * u);
      dMuv = static_cast<float>(vv * (0.25 + demiU) - v * (1. / 3. + demiU) + 1. / 6. * u + 0.125);
      dMu2 = static_cast<float>(1. / 3. * u * (uu + 1.5 * u + 1.) + 1. / 12.0);
      dMv2 = static_cast<float>(1. / 3. * v * (vv - 1.5 * v + 1.) - 1. / 12.0);
      break;
    }
    }
    const float increments[6] = {EnFloat(dS), EnFloat(dMu), EnFloat(dMv), EnFloat(dMuv), EnFloat(dMu2), EnFloat(dMv2)};
    m00 += increments[0];
    m10 += increments[1];
    m01 += increments[2];
    m11 += increments[3];
    m20 += increments[4];
    m02 += increments[5];
    for (unsigned k = 0; k < 6; ++k)
      Noter(k, increments[k]);
  }

  // Whether every sum is the same whatever step the path starts from. Each float increment is a
  // whole multiple of 2^(e - 150), e the smallest biased exponent among them; while the sum of
  // their sizes stays below 2^53 such units, every partial sum, in any order, is a double and no
  // addition rounds.
  bool IndependantDeLOrdre() const
  {
    for (unsigned k = 0; k < 6; ++k) {
      if (mTailles[k] == 0)
        continue;
      // The smallest nonzero size has the smallest exponent.
      uint32_t bits;
      std::memcpy(&bits, &mPlusPetits[k], sizeof bits);
      const int exposantMin = static_cast<int>(bits >> 23 & 0xFF);
      if (!(mTailles[k] * (1 + 1e-9) < std::ldexp(1.0, exposantMin - 150 + 53)))
        return false;
    }
    return true;
  }

private:
  // Without branches: a zero increment adds nothing to the sizes and leaves the smallest one.
  void Noter(unsigned k, float increment)
  {
    const float taille = std::fabs(increment);
    mTailles[k] += taille;
    mPlusPetits[k] = increment != 0 && taille < mPlusPetits[k] ? taille : mPlusPetits[k];
  }

  double mTailles[6] = {};
  float mPlusPetits[6] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
};
