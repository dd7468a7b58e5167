#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>

#include "VoiesProcesseur.h"

#if TALVEX_DOTSEARCH_SSE2
#include <emmintrin.h>
#endif

#include "CMomentsContour.h"
#include "DirectionsFreeman.h"

// Adds up the steps of a path, one at a time, into vpDot2's moments (and, for CSommeSansArrondi,
// whole straight runs). Kept in registers where the caller's loop is inlined, so that the sums can
// run along the walk that finds the steps.
class CSommeMoments
{
public:
  // The step from pixel (u, v) in Freeman direction d (0 right, 2 row + 1, 4 left, 6 row - 1).
  inline __attribute__((always_inline)) void AjouterPas(int u, int v, unsigned d)
  {
    float inc[8];
    CalculerIncrements(u, v, d, inc);
    Ajouter<false>(inc, 1);
  }

  // The increments inc (as CalculerIncrements gives them) fois times, for sums whose additions do
  // not round: each product is then exact, and so is the sum in any order.
  inline __attribute__((always_inline)) void AjouterFois(const float inc[8], double fois) { Ajouter<true>(inc, fois); }

  // To the sum of Muv, for sums whose additions do not round: somme, the exact sum of increments of
  // its sign whose total size is |somme| and the smallest nonzero one plusPetit (0 if none).
  void AjouterMuv(double somme, float plusPetit)
  {
#if TALVEX_DOTSEARCH_SSE2
    mS1 = _mm_add_pd(mS1, _mm_setr_pd(0, somme));
    mT1 = _mm_add_pd(mT1, _mm_setr_pd(0, std::fabs(somme)));
    const float petit = plusPetit != 0 ? plusPetit : FLT_MAX;
    mPetitsBas = _mm_min_ps(mPetitsBas, _mm_setr_ps(FLT_MAX, FLT_MAX, FLT_MAX, petit));
#else
    mM.m11 += somme;
    mM.mTailles[3] += std::fabs(somme);
    mM.mPlusPetits[3] = plusPetit != 0 && plusPetit < mM.mPlusPetits[3] ? plusPetit : mM.mPlusPetits[3];
#endif
  }

  CMomentsContour Moments() const
  {
#if TALVEX_DOTSEARCH_SSE2
    CMomentsContour m;
    double sommes[6];
    _mm_storeu_pd(sommes, mS0);
    _mm_storeu_pd(sommes + 2, mS1);
    _mm_storeu_pd(sommes + 4, mS2);
    m.m00 = sommes[0];
    m.m10 = sommes[1];
    m.m01 = sommes[2];
    m.m11 = sommes[3];
    m.m20 = sommes[4];
    m.m02 = sommes[5];
    _mm_storeu_pd(m.mTailles, mT0);
    _mm_storeu_pd(m.mTailles + 2, mT1);
    _mm_storeu_pd(m.mTailles + 4, mT2);
    float petits[8];
    _mm_storeu_ps(petits, mPetitsBas);
    _mm_storeu_ps(petits + 4, mPetitsHaut);
    for (unsigned k = 0; k < 6; ++k) m.mPlusPetits[k] = petits[k];
    return m;
#else
    return mM;
#endif
  }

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

  // vpDot2's increments of the step from pixel (u, v) in direction d: S, Mu, Mv, Muv, Mu2, Mv2, 0, 0.
  static inline __attribute__((always_inline)) void CalculerIncrements(int u, int v, unsigned d, float inc[8])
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
    inc[0] = EnFloat(dS);
    inc[1] = EnFloat(dMu);
    inc[2] = EnFloat(dMv);
    inc[3] = EnFloat(dMuv);
    inc[4] = EnFloat(dMu2);
    inc[5] = EnFloat(dMv2);
    inc[6] = inc[7] = 0;
  }

private:
  // Adds the increments, fois times when tFois.
  template <bool tFois>
  inline __attribute__((always_inline)) void Ajouter(const float inc[8], double fois)
  {
#if TALVEX_DOTSEARCH_SSE2
    // Built from the values, not loaded as a block: a block load right after the six stores stalls.
    const __m128 bas = _mm_setr_ps(inc[0], inc[1], inc[2], inc[3]), haut = _mm_setr_ps(inc[4], inc[5], 0, 0);
    const __m128d f = _mm_set1_pd(fois);
    const auto multiplier = [&](__m128d x) { return tFois ? _mm_mul_pd(x, f) : x; };
    // The six sums side by side, two per register: each lane adds as the scalar sum would.
    mS0 = _mm_add_pd(mS0, multiplier(_mm_cvtps_pd(bas)));
    mS1 = _mm_add_pd(mS1, multiplier(_mm_cvtps_pd(_mm_movehl_ps(bas, bas))));
    mS2 = _mm_add_pd(mS2, multiplier(_mm_cvtps_pd(haut)));
    const __m128 signe = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps(), grand = _mm_set1_ps(FLT_MAX);
    const __m128 tailleBas = _mm_andnot_ps(signe, bas), tailleHaut = _mm_andnot_ps(signe, haut);
    mT0 = _mm_add_pd(mT0, multiplier(_mm_cvtps_pd(tailleBas)));
    mT1 = _mm_add_pd(mT1, multiplier(_mm_cvtps_pd(_mm_movehl_ps(tailleBas, tailleBas))));
    mT2 = _mm_add_pd(mT2, multiplier(_mm_cvtps_pd(tailleHaut)));
    // A zero increment counts as the largest size (its size is +0, all bits clear).
    const __m128 nulsBas = _mm_cmpeq_ps(bas, zero), nulsHaut = _mm_cmpeq_ps(haut, zero);
    mPetitsBas = _mm_min_ps(mPetitsBas, _mm_or_ps(tailleBas, _mm_and_ps(nulsBas, grand)));
    mPetitsHaut = _mm_min_ps(mPetitsHaut, _mm_or_ps(tailleHaut, _mm_and_ps(nulsHaut, grand)));
#else
    double* sommes[6] = {&mM.m00, &mM.m10, &mM.m01, &mM.m11, &mM.m20, &mM.m02};
    for (unsigned k = 0; k < 6; ++k) {
      const float taille = std::fabs(inc[k]);
      *sommes[k] += tFois ? inc[k] * fois : inc[k];
      mM.mTailles[k] += tFois ? taille * fois : taille;
      mM.mPlusPetits[k] = inc[k] != 0 && taille < mM.mPlusPetits[k] ? taille : mM.mPlusPetits[k];
    }
#endif
  }

#if TALVEX_DOTSEARCH_SSE2
  __m128d mS0 = _mm_setzero_pd(), mS1 = _mm_setzero_pd(), mS2 = _mm_setzero_pd();
  __m128d mT0 = _mm_setzero_pd(), mT1 = _mm_setzero_pd(), mT2 = _mm_setzero_pd();
  __m128 mPetitsBas = _mm_set1_ps(FLT_MAX), mPetitsHaut = _mm_set1_ps(FLT_MAX);
#else
  CMomentsContour mM;
#endif
};

// vpDot2's moments of the path from pixel (u, v) whose steps go in the Freeman directions given.
inline CMomentsContour SommerChemin(int u, int v, const unsigned char* directions, size_t n)
{
  CSommeMoments somme;
  for (size_t k = 0; k < n; ++k) {
    somme.AjouterPas(u, v, directions[k]);
    u += kDu[directions[k]];
    v += kDv[directions[k]];
  }
  return somme.Moments();
}
