#include "SommeParBlocs.h"

#include <cfloat>
#include <cstdint>

#include "DirectionsFreeman.h"
#include "VoiesProcesseur.h"

#if TALVEX_DOTSEARCH_SSE2
#include <immintrin.h>
#endif

namespace
{
#if TALVEX_DOTSEARCH_SSE2
// N steps side by side, one per lane.
template <size_t N>
struct CBloc
{
  typedef double Reels __attribute__((vector_size(8 * N)));
  typedef float Floats __attribute__((vector_size(4 * N)));
};

// Up to here vpDot2's squares of a coordinate, in int, are exact, and so are they in double.
const int kCoordonneeMax = 46340;
// The steps whose increments are worked out before they are added: a slice's pixels, then its
// increments, then their sums, each in a loop of its own, so that no loop needs more registers than
// the processor has.
const size_t kPasParTranche = 64;

// Blocks go through references: a wide vector passed by value would change the calling
// convention where the baseline lacks the registers for it.
template <class T>
inline __attribute__((always_inline)) void Lire(const void* p, T& x)
{
  __builtin_memcpy(&x, p, sizeof x);
}

// N floats from p to doubles, in one instruction (GCC 12 converts a vector of them one or two at a
// time). The AVX one is inlined where its caller is compiled for AVX2.
inline __attribute__((always_inline)) void LireEnReels(const float* p, CBloc<2>::Reels& x)
{
  double deux;
  __builtin_memcpy(&deux, p, sizeof deux);
  x = _mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(deux)));
}
inline __attribute__((target("avx2"))) void LireEnReels(const float* p, CBloc<4>::Reels& x)
{
  x = _mm256_cvtps_pd(_mm_loadu_ps(p));
}
// The same for N ints.
inline __attribute__((always_inline)) void LireEnReels(const int32_t* p, CBloc<2>::Reels& x)
{
  x = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
inline __attribute__((target("avx2"))) void LireEnReels(const int32_t* p, CBloc<4>::Reels& x)
{
  x = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// vpDot2's increments of N steps from pixels (u, v) in directions (du, dv), rounded to float as
// vpDot2 rounds them: S, Mu, Mv, Muv, Mu2, Mv2 to inc, inc + ecart ... inc + 5 ecart. Each is worked out as
// CSommeMoments::CalculerIncrements does, with the same operations in the same order: a
// direction's sign is a product by +1 or -1, and the straight and diagonal cases are both worked
// out, each lane keeping its own. A lane with du = dv = 0 gives 0.
template <size_t N>
inline __attribute__((always_inline)) void CalculerBloc(const int32_t* pu, const int32_t* pv, const int32_t* pdu,
                                                        const int32_t* pdv, float* inc, size_t ecart)
{
  using Reels = typename CBloc<N>::Reels;
  using Floats = typename CBloc<N>::Floats;
  Reels u, v, du, dv;
  LireEnReels(pu, u);
  LireEnReels(pv, v);
  LireEnReels(pdu, du);
  LireEnReels(pdv, dv);
  const Reels mdv = -dv;
  const Reels uu = u * u, vv = v * v;           // vpDot2's int squares, exact here
  const Reels demiU = 0.5 * u, demiV = 0.5 * v; // demiU is also its float 0.5 u, exact here
  const Reels tiersU = (1. / 3.) * u, tiersV = (1. / 3.) * v;
  const auto diagonale = du * dv != 0;
  // S = v + 0.5 dv (times du) and Mu, Mv have one form for all steps: a straight step's 1/6 is
  // multiplied by 0 (dv or du is), and adding 0 changes nothing. S is exact in float here.
  const Reels sixiemeU = (du * du) * (1.0 / 6.0), sixiemeV = (dv * dv) * (1.0 / 6.0);
  const Reels dS = du * (v + 0.5 * dv);
  const Reels dMu = mdv * (demiU * (u + du) + sixiemeU);
  const Reels dMv = du * (demiV * (v + dv) + sixiemeV);
  // Straight steps: 0 and 4 (du = +1 or -1) along a row, 2 and 6 (dv) along a column.
  const Reels lMuv = du * (((0.25 * v) * v) * (u + u + du));
  const Reels lMu2 = mdv * ((tiersU * u) * u);
  const Reels lMv2 = du * ((tiersV * v) * v);
  // Diagonal steps; vpDot2 adds 1/12 to Mu2 for 7 only, to Mv2 for 1 only, and takes it away otherwise.
  const Reels douzieme = Reels{} + 1. / 12.0;
  const Reels eU = du * demiU;
  const Reels gMuv = ((vv * (0.25 + eU) + dv * (v * (1. / 3. + eU))) + (1. / 6.) * (du * u)) + 0.125;
  const Reels gMu2 = mdv * (tiersU * ((uu + du * (1.5 * u)) + 1.)) + (du - dv == 2 ? douzieme : -douzieme);
  const Reels gMv2 = du * (tiersV * ((vv + dv * (1.5 * v)) + 1.)) + (du + dv == 2 ? douzieme : -douzieme);
  const Floats f[6] = {__builtin_convertvector(dS, Floats),
                       __builtin_convertvector(dMu, Floats),
                       __builtin_convertvector(dMv, Floats),
                       __builtin_convertvector(diagonale ? gMuv : lMuv, Floats),
                       __builtin_convertvector(diagonale ? gMu2 : lMu2, Floats),
                       __builtin_convertvector(diagonale ? gMv2 : lMv2, Floats)};
  __builtin_memcpy(inc, &f[0], sizeof f[0]);
  __builtin_memcpy(inc + ecart, &f[1], sizeof f[1]);
  __builtin_memcpy(inc + 2 * ecart, &f[2], sizeof f[2]);
  __builtin_memcpy(inc + 3 * ecart, &f[3], sizeof f[3]);
  __builtin_memcpy(inc + 4 * ecart, &f[4], sizeof f[4]);
  __builtin_memcpy(inc + 5 * ecart, &f[5], sizeof f[5]);
}

// Four floats side by side, for the sizes (SSE has their min and max, not those of 32-bit integers).
typedef float Quatre __attribute__((vector_size(16)));
typedef int32_t QuatreBits __attribute__((vector_size(16)));

// The largest and the smallest of four sizes, across the lanes (a loop over them compiles to a
// comparison and a branch each).
inline __attribute__((always_inline)) float PlusGrand(Quatre x)
{
  const Quatre y = __builtin_shuffle(x, QuatreBits{2, 3, 0, 1});
  x = y > x ? y : x;
  const Quatre z = __builtin_shuffle(x, QuatreBits{1, 0, 3, 2});
  return (z > x ? z : x)[0];
}
inline __attribute__((always_inline)) float PlusPetit(Quatre x)
{
  const Quatre y = __builtin_shuffle(x, QuatreBits{2, 3, 0, 1});
  x = y < x ? y : x;
  const Quatre z = __builtin_shuffle(x, QuatreBits{1, 0, 3, 2});
  return (z < x ? z : x)[0];
}

// Per sum: the sum of its increments in N lanes; their largest size and their smallest nonzero
// one, in four.
template <size_t N>
struct CSomme
{
  typename CBloc<N>::Reels mSomme;
  Quatre mPlusGrand, mPlusPetit;
};

// Adds the n float increments of kSommes sums (n a multiple of 4), ecart apart from inc on.
// The sums go side by side in one loop: each waits on its own additions only.
template <size_t N, size_t kSommes>
inline __attribute__((always_inline)) void AjouterIncrements(const float* inc, size_t ecart, size_t n,
                                                             CSomme<N>* sommes)
{
  using Reels = typename CBloc<N>::Reels;
  Reels s[kSommes];
  Quatre g[kSommes], p[kSommes];
  // Unrolled, so that the sums live in registers.
#pragma GCC unroll 8
  for (size_t j = 0; j < kSommes; ++j) {
    s[j] = sommes[j].mSomme;
    g[j] = sommes[j].mPlusGrand;
    p[j] = sommes[j].mPlusPetit;
  }
  const QuatreBits sansSigne = QuatreBits{} + INT32_MAX;
  const Quatre grand = Quatre{} + FLT_MAX;
  for (size_t k = 0; k < n; k += 4)
#pragma GCC unroll 8
    for (size_t j = 0; j < kSommes; ++j) {
      const float* x = inc + j * ecart + k;
#pragma GCC unroll 4
      for (size_t l = 0; l < 4; l += N) {
        Reels r;
        LireEnReels(x + l, r);
        s[j] += r;
      }
      QuatreBits bits;
      Lire(x, bits);
      Quatre taille;
      bits &= sansSigne;
      __builtin_memcpy(&taille, &bits, sizeof taille);
      g[j] = taille > g[j] ? taille : g[j];
      const Quatre compte = taille == 0 ? grand : taille; // a zero counts as the largest
      p[j] = compte < p[j] ? compte : p[j];
    }
#pragma GCC unroll 8
  for (size_t j = 0; j < kSommes; ++j) {
    sommes[j].mSomme = s[j];
    sommes[j].mPlusGrand = g[j];
    sommes[j].mPlusPetit = p[j];
  }
}

template <size_t N>
inline __attribute__((always_inline)) bool Sommer(int u, int v, const unsigned char* directions, size_t n,
                                                  CMomentsContour& m)
{
  CSomme<N> sommes[6];
#pragma GCC unroll 8
  for (CSomme<N>& somme : sommes) {
    somme.mSomme = typename CBloc<N>::Reels{};
    somme.mPlusGrand = Quatre{};
    somme.mPlusPetit = Quatre{} + FLT_MAX;
  }
  // The last blocks' lanes past the path, up to a multiple of 4, stay at du = dv = 0.
  alignas(32) int32_t pu[kPasParTranche + 4], pv[kPasParTranche + 4], pdu[kPasParTranche + 4], pdv[kPasParTranche + 4];
  alignas(32) float inc[6][kPasParTranche];
  for (size_t debut = 0; debut < n; debut += kPasParTranche) {
    // Every pixel of the slice lies within kPasParTranche steps of its first.
    const int borne = kCoordonneeMax - static_cast<int>(kPasParTranche);
    if (u < -borne || u > borne || v < -borne || v > borne) return false;
    const size_t fin = n - debut < kPasParTranche ? n - debut : kPasParTranche;
    for (size_t k = 0; k < fin; ++k) {
      const unsigned d = directions[debut + k] & 7;
      pu[k] = u;
      pv[k] = v;
      pdu[k] = kDu[d];
      pdv[k] = kDv[d];
      u += kDu[d];
      v += kDv[d];
    }
    for (size_t k = 0; k < 4; ++k) pu[fin + k] = pv[fin + k] = pdu[fin + k] = pdv[fin + k] = 0;
    const size_t blocs = (fin + 3) / 4 * 4;
    for (size_t k = 0; k < blocs; k += N) CalculerBloc<N>(pu + k, pv + k, pdu + k, pdv + k, inc[0] + k, kPasParTranche);
    AjouterIncrements<N, 3>(inc[0], kPasParTranche, blocs, sommes);
    AjouterIncrements<N, 3>(inc[3], kPasParTranche, blocs, sommes + 3);
  }
  double* resultats[6] = {&m.m00, &m.m10, &m.m01, &m.m11, &m.m20, &m.m02};
#pragma GCC unroll 8
  for (unsigned j = 0; j < 6; ++j) {
    double somme = 0;
#pragma GCC unroll 4
    for (size_t k = 0; k < N; ++k) somme += sommes[j].mSomme[k];
    const float plusGrand = PlusGrand(sommes[j].mPlusGrand), plusPetit = PlusPetit(sommes[j].mPlusPetit);
    *resultats[j] = somme;
    // The sizes added up are at most n times the largest (the product rounds by far less than
    // the check's margin).
    m.mTailles[j] = static_cast<double>(n) * plusGrand;
    m.mPlusPetits[j] = plusPetit;
  }
  return m.IndependantDeLOrdre();
}

__attribute__((target("avx2"))) bool Sommer4(int u, int v, const unsigned char* directions, size_t n,
                                             CMomentsContour& m)
{
  return Sommer<4>(u, v, directions, n, m);
}

bool Sommer2(int u, int v, const unsigned char* directions, size_t n, CMomentsContour& m)
{
  return Sommer<2>(u, v, directions, n, m);
}
#endif
} // namespace

unsigned DoublesParBlocSomme()
{
#if TALVEX_DOTSEARCH_SSE2
  static const unsigned doubles = __builtin_cpu_supports("avx2") ? 4 : 2;
  return doubles;
#else
  return 0;
#endif
}

bool SommerCheminParBlocs(int u, int v, const unsigned char* directions, size_t n, CMomentsContour& m,
                          unsigned doublesParBloc)
{
#if TALVEX_DOTSEARCH_SSE2
  if (doublesParBloc == 4 && DoublesParBlocSomme() == 4) return Sommer4(u, v, directions, n, m);
  if (doublesParBloc == 2) return Sommer2(u, v, directions, n, m);
#else
  (void)u, (void)v, (void)directions, (void)n, (void)m, (void)doublesParBloc;
#endif
  return false;
}
