#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "VoiesProcesseur.h"

#if TALVEX_DOTSEARCH_SSE2
#include <emmintrin.h>
#endif

#include "CMomentsContour.h"
#include "CSommeMoments.h"
#include "DirectionsFreeman.h"

// Adds up vpDot2's moments of a path whose additions do not round, in any order: then each sum is
// the exact sum of its float increments, and a straight run of steps is added in one go. On a
// straight run every increment is the same but one (Muv along a row), whose float is worked out at
// each step. Whether the additions could round is known only at the end (Moments).
class CSommeSansArrondi
{
public:
  // The step from pixel (u, v) in Freeman direction d.
  inline __attribute__((always_inline)) void AjouterPas(int u, int v, unsigned d) { mSomme.AjouterPas(u, v, d); }

  // r steps in the straight direction d (0, 2, 4 or 6) from pixel (u, v).
  inline __attribute__((always_inline)) void AjouterLigne(int u, int v, unsigned d, size_t r)
  {
    float inc[8];
    CSommeMoments::CalculerIncrements(u, v, d, inc);
    // Muv changes along a row: it is summed below; the other increments are those of every step.
    const float muv = inc[3];
    inc[3] = 0;
    mSomme.AjouterFois(inc, static_cast<double>(r));
    if (d == 2 || d == 6 || muv == 0) return; // Muv is 0 on a column, and along row 0
    // Muv = 0.25 v^2 (2u + 1) going right, -0.25 v^2 (2u - 1) going left, rounded at each step.
    const double quart = (d == 0 ? 0.25 : -0.25) * v * v;
    int facteur = d == 0 ? 2 * u + 1 : 2 * u - 1;
    const int pas = d == 0 ? 2 : -2;
    // They all have the sign of quart (the factor is at least 1); the smallest has the smallest factor.
    const int facteurMin = d == 0 ? facteur : facteur + pas * static_cast<int>(r - 1);
    const float plusPetit = std::fabs(CSommeMoments::EnFloat(static_cast<float>(quart * facteurMin)));
    double somme[2] = {0, 0}; // two sums, that do not wait on each other
    size_t j = 0;
#if TALVEX_DOTSEARCH_SSE2
    // Two steps at a time, one per lane: each rounds its product to float and adds it in double.
    __m128d facteurs = _mm_setr_pd(facteur, facteur + pas), sommes = _mm_setzero_pd();
    const __m128d quarts = _mm_set1_pd(quart), avance = _mm_set1_pd(2.0 * pas);
    for (; j + 2 <= r; j += 2, facteur += 2 * pas) {
      sommes = _mm_add_pd(sommes, _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(quarts, facteurs))));
      facteurs = _mm_add_pd(facteurs, avance);
    }
    _mm_storeu_pd(somme, sommes);
#else
    for (; j + 2 <= r; j += 2, facteur += 2 * pas) {
      somme[0] += CSommeMoments::EnFloat(static_cast<float>(quart * facteur));
      somme[1] += CSommeMoments::EnFloat(static_cast<float>(quart * (facteur + pas)));
    }
#endif
    if (j < r) somme[0] += CSommeMoments::EnFloat(static_cast<float>(quart * facteur));
    mSomme.AjouterMuv(somme[0] + somme[1], plusPetit);
  }

  // The sums; false when some addition could round, and then only vpDot2's order gives them.
  bool Moments(CMomentsContour& m) const
  {
    m = mSomme.Moments();
    return m.IndependantDeLOrdre();
  }

private:
  CSommeMoments mSomme; // the steps one at a time and the straight runs, all in one
};

// How many of the n directions from the first one are the same as it (at least 1).
inline size_t LongueurDeLigne(const unsigned char* directions, size_t n)
{
  size_t r = 1;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // Eight at a time: the first byte that differs is the lowest one set.
  const uint64_t meme = directions[0] * 0x0101010101010101ull;
  for (; r + 8 <= n; r += 8) {
    uint64_t bloc;
    std::memcpy(&bloc, directions + r, sizeof bloc);
    const uint64_t differents = bloc ^ meme;
    if (differents != 0) return r + static_cast<size_t>(__builtin_ctzll(differents)) / 8;
  }
#endif
  while (r < n && directions[r] == directions[0]) ++r;
  return r;
}

// vpDot2's moments of the path from pixel (u, v) whose steps go in the Freeman directions given, when
// none of its additions rounds, a straight run at a time. False, and m unspecified, when some
// addition could round.
inline bool SommerCheminSansArrondi(int u, int v, const unsigned char* directions, size_t n, CMomentsContour& m)
{
  const size_t kLigneMin = 3; // shorter runs cost less one step at a time
  CSommeSansArrondi somme;
  for (size_t k = 0; k < n;) {
    const unsigned d = directions[k];
    const size_t r = LongueurDeLigne(directions + k, n - k);
    k += r;
    if ((d & 1) || r < kLigneMin) {
      for (size_t j = 0; j < r; ++j) {
        somme.AjouterPas(u, v, d);
        u += kDu[d];
        v += kDv[d];
      }
      continue;
    }
    somme.AjouterLigne(u, v, d, r);
    u += kDu[d] * static_cast<int>(r);
    v += kDv[d] * static_cast<int>(r);
  }
  return somme.Moments(m);
}
