#pragma once

#include <array>

// vpDot2's walk along the border of a grey-level band, written once: its directions, the order in
// which it tries a pixel's neighbours, and how it starts. Every table of the search's walks, sums
// and maps is derived from these.

// Freeman directions as vpDot2 numbers them: 0 right, then a quarter turn every two steps toward
// increasing rows (2 is "row + 1"), 4 left, 6 "row - 1". A pixel's neighbours are a set of bits:
// bit d for its neighbour in direction d.
inline constexpr int kDu[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int kDv[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// From a pixel reached in direction arrivee, vpDot2 goes to the first neighbour in the band among
// the directions arrivee + k, k in this order: two steps to one side first, then a sweep to the
// other side.
inline constexpr unsigned kEssais[8] = {2, 1, 0, 7, 6, 5, 4, 3};

// vpDot2 starts on a first border pixel as if it had arrived going "up".
inline constexpr unsigned kArriveeInitiale = 6;

// The direction vpDot2 takes from a pixel reached in direction arrivee whose neighbours in the band
// are voisins; -1 when it has none.
constexpr int DirectionSuivante(unsigned arrivee, unsigned voisins)
{
  for (unsigned k : kEssais) {
    const unsigned d = (arrivee + k) & 7;
    if (voisins & (1u << d)) return static_cast<int>(d);
  }
  return -1;
}

// Per arrival direction and set of neighbours: DirectionSuivante.
using CTableSuivante = std::array<std::array<signed char, 256>, 8>;
constexpr CTableSuivante ConstruireTableSuivante()
{
  CTableSuivante table{};
  for (unsigned arrivee = 0; arrivee < 8; ++arrivee)
    for (unsigned voisins = 0; voisins < 256; ++voisins)
      table[arrivee][voisins] = static_cast<signed char>(DirectionSuivante(arrivee, voisins));
  return table;
}
inline constexpr CTableSuivante kSuivante = ConstruireTableSuivante();

// Per direction d: the neighbours that decide whether vpDot2 goes on in direction d after arriving
// by it, those it tries before d (which must be outside the band) and d itself (inside): it goes on
// straight exactly when (voisins & masque) == 1 << d.
constexpr std::array<unsigned, 8> ConstruireMasquesToutDroit()
{
  std::array<unsigned, 8> masques{};
  for (unsigned d = 0; d < 8; ++d)
    for (unsigned k : kEssais) {
      masques[d] |= 1u << ((d + k) & 7);
      if (((d + k) & 7) == d) break;
    }
  return masques;
}
inline constexpr std::array<unsigned, 8> kMasqueToutDroit = ConstruireMasquesToutDroit();

// The neighbours in the band of the pixel at p, in an image of l pixels a row, all inside the
// image: bit d when dansBande[its neighbour in direction d].
inline __attribute__((always_inline)) unsigned VoisinsDansBande(const unsigned char* p, long l,
                                                                const unsigned char* dansBande)
{
  unsigned voisins = 0;
#pragma GCC unroll 8
  for (unsigned d = 0; d < 8; ++d) voisins |= static_cast<unsigned>(dansBande[p[kDu[d] + kDv[d] * l]]) << d;
  return voisins;
}
