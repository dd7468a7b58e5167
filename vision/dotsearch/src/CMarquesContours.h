#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The mark of column colonne of the scanned row whose marks start at rangee * parRangee: columns
// 2k and 2k + 1 share one, since at most one of them is a first border (its right neighbour is not
// one).
inline size_t IndexMarque(uint32_t rangee, size_t parRangee, uint32_t colonne)
{
  return static_cast<size_t>(rangee) * parRangee + (colonne >> 1);
}
// The marks of a scanned row of largeur pixels.
inline unsigned MarquesParRangee(unsigned largeur)
{
  return largeur / 2 + largeur % 2; // largeur + 1 could wrap
}

// The marks of the first borders of the scanned rows, kept from one search to the next: per two
// pixels of those rows (at most one of them is a first border), mBase + 1 + the number of the path
// followed from it in this search. Every mark up to mBase is an earlier search's and means none, so
// nothing is cleared between searches. Marks of 16 bits hold half the memory of 32-bit ones, and
// stay in the nearer caches with the map.
template <class T>
struct CMarquesContours
{
  std::vector<T> mMarques;
  T mBase = 0;

  // Whether a search that numbers up to chemins paths can use marks of this type.
  static bool Suffisent(uint64_t chemins) { return chemins < std::numeric_limits<T>::max(); }

  // Ready for a search of n marks that numbers up to chemins paths (Suffisent(chemins)).
  void Preparer(size_t n, uint64_t chemins)
  {
    if (mMarques.size() < n) mMarques.resize(n, 0);
    // The search moves the base past its last number: where the numbers could pass the largest
    // mark, they start again on clean marks.
    if (uint64_t{mBase} + chemins > std::numeric_limits<T>::max()) {
      std::fill(mMarques.begin(), mMarques.end(), T{0});
      mBase = 0;
    }
  }
  // 1 + the number of the path marked at i in this search, or 0.
  uint32_t Lire(size_t i) const
  {
    const T marque = mMarques[i];
    return marque > mBase ? static_cast<uint32_t>(marque - mBase) : 0;
  }
  void Marquer(size_t i, uint32_t chemin) { mMarques[i] = Marque(chemin); }
  // Marks as on path chemin the first borders noted from debut to fin (row << 32 | column), in a
  // search whose row v has its marks from rangees[v] * parRangee on. In locals, which the marks'
  // stores could otherwise alias.
  void MarquerNotes(const uint64_t* debut, const uint64_t* fin, const uint32_t* rangees, size_t parRangee,
                    uint32_t chemin)
  {
    T* const marques = mMarques.data();
    const T marque = Marque(chemin);
    for (const uint64_t* k = debut; k != fin; ++k)
      marques[IndexMarque(rangees[*k >> 32], parRangee, static_cast<uint32_t>(*k))] = marque;
  }
  // After a search that gave chemins numbers (a walk cut short by an exception counts: its start
  // is marked).
  void Terminer(size_t chemins) { mBase = static_cast<T>(mBase + chemins); }

private:
  T Marque(uint32_t chemin) const { return static_cast<T>(mBase + chemin + 1); }
};
