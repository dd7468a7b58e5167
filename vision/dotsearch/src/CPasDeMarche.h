#pragma once

#include <cstdint>

#include "DirectionsFreeman.h"

#include "VoiesProcesseur.h"

#if TALVEX_DOTSEARCH_SSE2
#include <emmintrin.h>
#endif

// What a walk on the map keeps of its steps besides the steps: the box of the pixels it visits
// and twice vpDot2's surface under them (2 du v + du dv per step from row v, the trapezoid under
// it), for images of any size. The steps are added one at a time (Avancer); a straight run, whose
// surface is summed elsewhere, only moves the pixel (Sauter), and its end may be put in the box
// (Encadrer). Vider gives the surface summed since its last call.
class CPasDeMarche
{
public:
  CPasDeMarche(unsigned u, unsigned v, unsigned largeur, unsigned hauteur)
    : mU(u), mV(v), mUMin(largeur), mVMin(hauteur)
  {
  }
  // At most this many steps between two calls of Vider.
  static constexpr uint64_t kPasEntreVidages = UINT64_MAX;

  void Avancer(unsigned d)
  {
    mSurface += kDu[d] * (2 * static_cast<int64_t>(mV) + kDv[d]);
    mU += kDu[d];
    mV += kDv[d];
    Encadrer();
  }
  // n steps in direction d.
  void Sauter(unsigned d, unsigned n)
  {
    mU += kDu[d] * static_cast<int>(n);
    mV += kDv[d] * static_cast<int>(n);
  }
  void Encadrer()
  {
    mUMin = mU < mUMin ? mU : mUMin;
    mUMax = mU > mUMax ? mU : mUMax;
    mVMin = mV < mVMin ? mV : mVMin;
    mVMax = mV > mVMax ? mV : mVMax;
  }
  int64_t Vider()
  {
    const int64_t s = mSurface;
    mSurface = 0;
    return s;
  }
  void Boite(unsigned& uMin, unsigned& uMax, unsigned& vMin, unsigned& vMax) const
  {
    uMin = mUMin;
    uMax = mUMax;
    vMin = mVMin;
    vMax = mVMax;
  }

private:
  unsigned mU, mV, mUMin, mUMax = 0, mVMin, mVMax = 0;
  int64_t mSurface = 0;
};

#if TALVEX_DOTSEARCH_SSE2
// The same for images of less than 32768 pixels each way, in a few instructions a step: the pixel
// sits in 16-bit lanes as (u, v, -u, -v, 1), so that one addition moves it, one minimum keeps the
// box, and one multiply-add gives the step's surface, summed in 32 bits.
class CPasDeMarche16
{
public:
  CPasDeMarche16(unsigned u, unsigned v, unsigned largeur, unsigned hauteur)
    : mPixel(Pixel(u, v)),
      mMin(_mm_setr_epi16(static_cast<short>(largeur), static_cast<short>(hauteur), 0, 0, 0, 0, 0, 0)),
      mSurface(_mm_setzero_si128())
  {
  }
  // A step's surface is at most 2 * 32767 + 1: so many of them fit in 32 bits.
  static constexpr uint64_t kPasEntreVidages = 16384;

  static bool Convient(unsigned largeur, unsigned hauteur) { return largeur <= 32767 && hauteur <= 32767; }

  inline __attribute__((always_inline)) void Avancer(unsigned d)
  {
    mSurface = _mm_add_epi32(mSurface, _mm_madd_epi16(mPixel, kTables.mSurface[d]));
    mPixel = _mm_add_epi16(mPixel, kTables.mPas[d]);
    mMin = _mm_min_epi16(mMin, mPixel);
  }
  // n steps in direction d, n < 32768.
  void Sauter(unsigned d, unsigned n)
  {
    mPixel = _mm_add_epi16(mPixel, _mm_mullo_epi16(kTables.mPas[d], _mm_set1_epi16(static_cast<short>(n))));
  }
  void Encadrer() { mMin = _mm_min_epi16(mMin, mPixel); }
  int64_t Vider()
  {
    int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), mSurface);
    mSurface = _mm_setzero_si128();
    return static_cast<int64_t>(lanes[0]) + lanes[2];
  }
  // The smallest of (u, v, -u, -v).
  void Boite(unsigned& uMin, unsigned& uMax, unsigned& vMin, unsigned& vMax) const
  {
    int16_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), mMin);
    uMin = static_cast<unsigned>(lanes[0]);
    vMin = static_cast<unsigned>(lanes[1]);
    uMax = static_cast<unsigned>(-lanes[2]);
    vMax = static_cast<unsigned>(-lanes[3]);
  }

private:
  static __m128i Pixel(unsigned u, unsigned v)
  {
    const short su = static_cast<short>(u), sv = static_cast<short>(v);
    return _mm_setr_epi16(su, sv, static_cast<short>(-su), static_cast<short>(-sv), 1, 0, 0, 0);
  }
  // Per Freeman direction: the step, and the factors whose products with the pixel's lanes, added
  // in pairs, are 2 du v (lane 0) and du dv (lane 2).
  struct CTables
  {
    __m128i mPas[8], mSurface[8];
    CTables()
    {
      for (unsigned d = 0; d < 8; ++d) {
        const short du = static_cast<short>(kDu[d]), dv = static_cast<short>(kDv[d]);
        mPas[d] = _mm_setr_epi16(du, dv, static_cast<short>(-du), static_cast<short>(-dv), 0, 0, 0, 0);
        mSurface[d] = _mm_setr_epi16(0, static_cast<short>(2 * du), 0, 0, static_cast<short>(du * dv), 0, 0, 0);
      }
    }
  };
  static inline const CTables kTables{};

  __m128i mPixel, mMin, mSurface;
};
#endif
