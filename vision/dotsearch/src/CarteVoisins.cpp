#include "CarteVoisins.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// 16 pixels to a block; the rows of the band have one pixel before them and a block after them.
const size_t kBloc = 16;

// The row's pixels in the band as 0xFF (else 0), from bande[1] on; bande[0] and what follows the
// row stay 0 (outside the image).
void MarquerLigne(const unsigned char* ligne, unsigned largeur, unsigned niveauMin, unsigned niveauMax,
                  unsigned char* bande)
{
  unsigned u = 0;
#if defined(__SSE2__)
  // p is in the band when p - min, wrapping around, is at most max - min.
  const __m128i decalage = _mm_set1_epi8(static_cast<char>(niveauMin));
  const __m128i etendue = _mm_set1_epi8(static_cast<char>(niveauMax - niveauMin));
  for (; u + kBloc <= largeur; u += kBloc) {
    const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ligne + u)), decalage);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bande + 1 + u),
                     _mm_cmpeq_epi8(_mm_subs_epu8(x, etendue), _mm_setzero_si128()));
  }
#endif
  for (; u < largeur; ++u) bande[1 + u] = ligne[u] >= niveauMin && ligne[u] <= niveauMax ? 0xFF : 0;
}
} // namespace

void ConstruireCarteVoisins(const unsigned char* pixels, unsigned largeur, unsigned hauteur, unsigned niveauMin,
                            unsigned niveauMax, std::vector<unsigned char>& carte, std::vector<unsigned char>& lignes)
{
  const size_t longueur = 1 + largeur + kBloc + 1;
  // Three rows of the band (above, on, below the row being mapped), and a row outside the image.
  lignes.assign(4 * longueur, 0);
  unsigned char* dehors = lignes.data() + 3 * longueur;
  unsigned char* rangees[3] = {lignes.data(), lignes.data() + longueur, lignes.data() + 2 * longueur};
  carte.resize(static_cast<size_t>(largeur) * hauteur + kBloc);
  // The grey levels are bytes: a band beyond 255 ends there, and one that ends before it starts is
  // empty (what the block test below cannot express).
  niveauMax = std::min(niveauMax, 255u);
  if (niveauMin > niveauMax) {
    std::fill(carte.begin(), carte.end(), 0);
    return;
  }
  if (hauteur > 0) MarquerLigne(pixels, largeur, niveauMin, niveauMax, rangees[1]);
  for (unsigned v = 0; v < hauteur; ++v) {
    const unsigned char* haut = v > 0 ? rangees[0] : dehors;
    const unsigned char* milieu = rangees[1];
    if (v + 1 < hauteur)
      MarquerLigne(pixels + static_cast<size_t>(v + 1) * largeur, largeur, niveauMin, niveauMax, rangees[2]);
    const unsigned char* bas = v + 1 < hauteur ? rangees[2] : dehors;
    unsigned char* sortie = carte.data() + static_cast<size_t>(v) * largeur;
    // Pixel u of the row is at index 1 + u of its band: its neighbours at u, 1 + u and 2 + u.
    unsigned u = 0;
#if defined(__SSE2__)
    const auto lire = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const auto bit = [](int b) { return _mm_set1_epi8(static_cast<char>(1 << b)); };
    // A last block past the row's end writes into the next row, which is mapped after it.
    for (; u < largeur; u += kBloc) {
      __m128i code = _mm_and_si128(lire(milieu + 2 + u), bit(0));
      code = _mm_or_si128(code, _mm_and_si128(lire(bas + 2 + u), bit(1)));
      code = _mm_or_si128(code, _mm_and_si128(lire(bas + 1 + u), bit(2)));
      code = _mm_or_si128(code, _mm_and_si128(lire(bas + u), bit(3)));
      code = _mm_or_si128(code, _mm_and_si128(lire(milieu + u), bit(4)));
      code = _mm_or_si128(code, _mm_and_si128(lire(haut + u), bit(5)));
      code = _mm_or_si128(code, _mm_and_si128(lire(haut + 1 + u), bit(6)));
      code = _mm_or_si128(code, _mm_and_si128(lire(haut + 2 + u), bit(7)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(sortie + u), code);
    }
#endif
    for (; u < largeur; ++u)
      sortie[u] =
        static_cast<unsigned char>((milieu[2 + u] & 1) | (bas[2 + u] & 2) | (bas[1 + u] & 4) | (bas[u] & 8) |
                                   (milieu[u] & 16) | (haut[u] & 32) | (haut[1 + u] & 64) | (haut[2 + u] & 128));
    std::rotate(rangees, rangees + 1, rangees + 3);
  }
}
