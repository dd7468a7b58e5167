#include "CarteVoisins.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "ConditionsExactes.h"
#include "DirectionsFreeman.h"
#include "VoiesProcesseur.h"

namespace
{
// N bytes of pixels or of the map, in the widest registers the processor has for them.
template <size_t N>
struct CBloc
{
  typedef unsigned char Type __attribute__((vector_size(N)));
};

// Blocks are read and written through references: a wide vector passed by value would change the
// calling convention where the baseline lacks the registers for it.
template <size_t N>
inline __attribute__((always_inline)) void Lire(const unsigned char* p, typename CBloc<N>::Type& x)
{
  std::memcpy(&x, p, N);
}

template <size_t N>
inline __attribute__((always_inline)) void Ecrire(unsigned char* p, const typename CBloc<N>::Type& x)
{
  std::memcpy(p, &x, N);
}

// The row's pixels in the band as 0xFF (else 0), from bande[1] on; bande[0] and what follows the
// row stay 0 (outside the image).
template <size_t N>
inline __attribute__((always_inline)) void MarquerLigne(const unsigned char* ligne, unsigned largeur,
                                                        unsigned niveauMin, unsigned niveauMax, unsigned char* bande)
{
  using V = typename CBloc<N>::Type;
  // p is in the band when p - min, wrapping around, is at most max - min.
  const unsigned char decalage = static_cast<unsigned char>(niveauMin);
  const unsigned char etendue = static_cast<unsigned char>(niveauMax - niveauMin);
  unsigned u = 0;
  for (; u + N <= largeur; u += N) {
    V x;
    Lire<N>(ligne + u, x);
    x -= decalage;
    const V dedans = reinterpret_cast<V>(x <= etendue);
    Ecrire<N>(bande + 1 + u, dedans);
  }
  for (; u < largeur; ++u) bande[1 + u] = ligne[u] >= niveauMin && ligne[u] <= niveauMax ? 0xFF : 0;
}

// The map's bytes of N pixels from u of a row, to sortie, from the bands of the rows around it
// (above, on, below) at 1 + u: bit d set where the neighbour in direction d is in the band. The bit of
// each direction is a constant.
template <size_t N, unsigned... tD>
inline __attribute__((always_inline)) void Coder(const unsigned char* const autour[3], unsigned u,
                                                 unsigned char* sortie, std::integer_sequence<unsigned, tD...>)
{
  using V = typename CBloc<N>::Type;
  V code{};
  const auto bit = [&](const unsigned char* p, unsigned char masque) {
    V voisin;
    Lire<N>(p, voisin);
    code |= voisin & masque;
  };
  (bit(autour[1 + kDv[tD]] + 1 + kDu[tD] + u, static_cast<unsigned char>(1u << tD)), ...);
  Ecrire<N>(sortie, code);
}

// The map, N pixels at a time. niveauMin <= niveauMax <= 255.
template <size_t N>
inline __attribute__((always_inline)) void Construire(const unsigned char* pixels, unsigned largeur, unsigned hauteur,
                                                      unsigned niveauMin, unsigned niveauMax, unsigned char* carte,
                                                      std::vector<unsigned char>& lignes)
{
  // The rows of the band have one pixel before them and a block after them: three of them (above,
  // on, below the row being mapped), and a row outside the image.
  const size_t longueur = 1 + largeur + N + 1;
  lignes.assign(4 * longueur, 0);
  unsigned char* dehors = lignes.data() + 3 * longueur;
  unsigned char* rangees[3] = {lignes.data(), lignes.data() + longueur, lignes.data() + 2 * longueur};
  if (hauteur > 0) MarquerLigne<N>(pixels, largeur, niveauMin, niveauMax, rangees[1]);
  for (unsigned v = 0; v < hauteur; ++v) {
    const unsigned char* haut = v > 0 ? rangees[0] : dehors;
    const unsigned char* milieu = rangees[1];
    if (v + 1 < hauteur)
      MarquerLigne<N>(pixels + static_cast<size_t>(v + 1) * largeur, largeur, niveauMin, niveauMax, rangees[2]);
    const unsigned char* bas = v + 1 < hauteur ? rangees[2] : dehors;
    // By row step: the rows above, on and below.
    const unsigned char* const autour[3] = {haut, milieu, bas};
    unsigned char* sortie = carte + static_cast<size_t>(v) * largeur;
    // Pixel u of the row is at index 1 + u of its band: its neighbours at u, 1 + u and 2 + u. A
    // last block past the row's end writes into the next row, which is mapped after it.
    for (unsigned u = 0; u < largeur; u += N) {
      Coder<N>(autour, u, sortie + u, std::make_integer_sequence<unsigned, 8>());
    }
    std::rotate(rangees, rangees + 1, rangees + 3);
  }
}

#if TALVEX_DOTSEARCH_AVX2
__attribute__((target("avx2"))) void Construire32(const unsigned char* pixels, unsigned largeur, unsigned hauteur,
                                                  unsigned niveauMin, unsigned niveauMax, unsigned char* carte,
                                                  std::vector<unsigned char>& lignes)
{
  Construire<32>(pixels, largeur, hauteur, niveauMin, niveauMax, carte, lignes);
}
#endif

void Construire16(const unsigned char* pixels, unsigned largeur, unsigned hauteur, unsigned niveauMin,
                  unsigned niveauMax, unsigned char* carte, std::vector<unsigned char>& lignes)
{
  Construire<16>(pixels, largeur, hauteur, niveauMin, niveauMax, carte, lignes);
}
} // namespace

unsigned OctetsParBlocCarte()
{
#if TALVEX_DOTSEARCH_AVX2
  static const unsigned octets = __builtin_cpu_supports("avx2") ? 32 : 16;
  return octets;
#else
  return 16;
#endif
}

void ConstruireCarteVoisins(const unsigned char* pixels, unsigned largeur, unsigned hauteur, unsigned niveauMin,
                            unsigned niveauMax, std::vector<unsigned char>& carte, std::vector<unsigned char>& lignes,
                            unsigned octetsParBloc)
{
  carte.resize(static_cast<size_t>(largeur) * hauteur + kMargeCarte);
  // The grey levels are bytes: a band beyond 255 ends there, and one that ends before it starts is
  // empty (what the block test cannot express).
  niveauMax = std::min(niveauMax, 255u);
  if (niveauMin > niveauMax) {
    std::fill(carte.begin(), carte.end(), 0);
    return;
  }
#if TALVEX_DOTSEARCH_AVX2
  if (octetsParBloc == 32 && OctetsParBlocCarte() == 32) {
    Construire32(pixels, largeur, hauteur, niveauMin, niveauMax, carte.data(), lignes);
    return;
  }
#else
  (void)octetsParBloc;
#endif
  Construire16(pixels, largeur, hauteur, niveauMin, niveauMax, carte.data(), lignes);
}
