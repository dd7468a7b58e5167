#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <set>
#include <utility>
#include <vector>

#include <visp3/blob/vpDot2.h>

// What the search looks at of a dot already retained.
struct CResumeDot
{
  double mU, mV, mDemiLargeur, mDemiHauteur, mDistance;
  double mDistanceX87; // where the search works in both arithmetics
};

// The memory of the retained dots' grid, kept from one search to the next: per cell, the dots whose
// box meets it and those whose centre lies in it.
struct CMemoireDotsRetenus
{
  std::vector<std::vector<uint32_t>> mBoites, mCentres;
  std::vector<uint32_t> mCellulesTouchees;
};

// The dots a search has retained, in vpDot2's list, and the two questions the search asks of them
// at a cost that does not grow with their number: whether a germ lies in one's box, and where a new
// dot goes by vpDot2's merge. The image is cut into square cells of 16 pixels or more; each cell
// knows the boxes that meet it and the centres in it.
class CDotsRetenus
{
public:
  CDotsRetenus(unsigned largeur, unsigned hauteur, CMemoireDotsRetenus& memoire)
    : mLargeur(largeur), mHauteur(hauteur), mMemoire(memoire)
  {
    // Cells of 16 pixels, larger where the image would have more than 2^16 of them.
    while ((uint64_t{largeur >> mBits} + 1) * (uint64_t{hauteur >> mBits} + 1) > 65536) ++mBits;
    mColonnes = (largeur >> mBits) + 1;
    mRangees = (hauteur >> mBits) + 1;
    const size_t cellules = static_cast<size_t>(mColonnes) * mRangees;
    if (mMemoire.mBoites.size() < cellules) {
      mMemoire.mBoites.resize(cellules);
      mMemoire.mCentres.resize(cellules);
    }
  }
  ~CDotsRetenus()
  {
    for (uint32_t c : mMemoire.mCellulesTouchees) {
      mMemoire.mBoites[c].clear();
      mMemoire.mCentres[c].clear();
    }
    mMemoire.mCellulesTouchees.clear();
  }
  CDotsRetenus(const CDotsRetenus&) = delete;
  CDotsRetenus& operator=(const CDotsRetenus&) = delete;

  // Whether pixel (u, v) lies in the box of a retained dot: |u - centre| and |v - centre| within
  // half its width and height, compared as vpDot2 compares them.
  bool Contient(unsigned u, unsigned v) const
  {
    if (mResumes.empty()) return false;
    for (uint32_t k : mMemoire.mBoites[Cellule(u, v)]) {
      const CResumeDot& r = mResumes[k].mResume;
      if (u >= (r.mU - r.mDemiLargeur) && u <= (r.mU + r.mDemiLargeur) && v >= (r.mV - r.mDemiHauteur) &&
          v <= (r.mV + r.mDemiHauteur))
        return true;
    }
    return false;
  }

  // vpDot2's merge of the dot dot (a list of one) summed up by nouveau into dots, the list it
  // builds: along the list, ordered by distance, the dot is dropped at the first one within 3 pixels
  // of it in both directions, or goes before the first one farther than it, or at the end. True when
  // the grid jumps to the dot's first border: in the first two cases, not the last.
  bool Placer(const CResumeDot& nouveau, std::list<vpDot2>& dot, std::list<vpDot2>& dots)
  {
    if (dot.empty()) return true; // placed already: met again, it is dropped
    // The list up to the first dot farther than the new one: those not farther, in the list's order
    // (ties in the order they came), then that one. A dot whose distance is not a number is never
    // farther and has no neighbour: it only stays where it is.
    const auto premierPlusLoin = mOrdre.upper_bound({nouveau.mDistance, UINT32_MAX});
    const uint32_t indexPlusLoin = premierPlusLoin == mOrdre.end() ? UINT32_MAX : premierPlusLoin->second;
    if (std::isfinite(nouveau.mU) && std::isfinite(nouveau.mV)) {
      const unsigned cu = Colonne(nouveau.mU), cv = Rangee(nouveau.mV);
      // Cells are at least 4 pixels wide: a centre within 3 pixels lies in one of the 3 x 3 around.
      for (unsigned r = cv > 0 ? cv - 1 : 0; r <= cv + 1 && r < mRangees; ++r)
        for (unsigned c = cu > 0 ? cu - 1 : 0; c <= cu + 1 && c < mColonnes; ++c)
          for (uint32_t k : mMemoire.mCentres[static_cast<size_t>(r) * mColonnes + c]) {
            const CResumeDot& e = mResumes[k].mResume;
            const bool avant = !(e.mDistance > nouveau.mDistance) || k == indexPlusLoin;
            if (avant && std::fabs(e.mU - nouveau.mU) < 3.0 && std::fabs(e.mV - nouveau.mV) < 3.0) return true;
          }
    }
    const bool aLaFin = premierPlusLoin == mOrdre.end();
    const auto position = aLaFin ? dots.end() : mResumes[indexPlusLoin].mDansLaListe;
    dots.splice(position, dot);
    Retenir(nouveau, std::prev(position));
    return !aLaFin;
  }

  // f(summary) for each retained dot whose distance lies in [min, max], and for each whose centre
  // lies in the 3 x 3 cells around (u, v) (some twice): where a merge or an order could differ
  // from another arithmetic's, which moves a distance by a few units of its last place and a
  // difference of coordinates by a few of theirs.
  template <class F>
  void PourChacunDesVoisins(double min, double max, double u, double v, F f) const
  {
    for (auto it = mOrdre.lower_bound({min, 0}); it != mOrdre.end() && it->first <= max; ++it)
      f(mResumes[it->second].mResume);
    if (mResumes.empty() || !std::isfinite(u) || !std::isfinite(v)) return;
    const unsigned cu = Colonne(u), cv = Rangee(v);
    for (unsigned r = cv > 0 ? cv - 1 : 0; r <= cv + 1 && r < mRangees; ++r)
      for (unsigned c = cu > 0 ? cu - 1 : 0; c <= cu + 1 && c < mColonnes; ++c)
        for (uint32_t k : mMemoire.mCentres[static_cast<size_t>(r) * mColonnes + c]) f(mResumes[k].mResume);
  }

private:
  struct CRetenu
  {
    CResumeDot mResume;
    std::list<vpDot2>::iterator mDansLaListe;
  };

  size_t Cellule(unsigned u, unsigned v) const { return static_cast<size_t>(v >> mBits) * mColonnes + (u >> mBits); }
  // The cell of a coordinate, those outside the image in the nearest cell.
  unsigned Colonne(double u) const
  {
    return u < 0 ? 0 : u >= mLargeur ? mColonnes - 1 : static_cast<unsigned>(u) >> mBits;
  }
  unsigned Rangee(double v) const
  {
    return v < 0 ? 0 : v >= mHauteur ? mRangees - 1 : static_cast<unsigned>(v) >> mBits;
  }

  void Noter(std::vector<uint32_t>& cellule, size_t index, uint32_t k)
  {
    if (mMemoire.mBoites[index].empty() && mMemoire.mCentres[index].empty())
      mMemoire.mCellulesTouchees.push_back(static_cast<uint32_t>(index));
    cellule.push_back(k);
  }

  void Retenir(const CResumeDot& r, std::list<vpDot2>::iterator dansLaListe)
  {
    const uint32_t k = static_cast<uint32_t>(mResumes.size());
    mResumes.push_back({r, dansLaListe});
    if (!std::isnan(r.mDistance)) mOrdre.insert({r.mDistance, k});
    if (!(std::isfinite(r.mU) && std::isfinite(r.mV) && std::isfinite(r.mDemiLargeur) && std::isfinite(r.mDemiHauteur)))
      return; // its box holds no pixel, its centre is near no other
    const size_t centre = static_cast<size_t>(Rangee(r.mV)) * mColonnes + Colonne(r.mU);
    Noter(mMemoire.mCentres[centre], centre, k);
    // The pixels of the box: the whole numbers from the first bound up to the second.
    const double u0 = std::ceil(r.mU - r.mDemiLargeur), u1 = std::floor(r.mU + r.mDemiLargeur);
    const double v0 = std::ceil(r.mV - r.mDemiHauteur), v1 = std::floor(r.mV + r.mDemiHauteur);
    if (!(u0 <= u1 && v0 <= v1 && u1 >= 0 && v1 >= 0 && u0 < mLargeur && v0 < mHauteur)) return;
    const unsigned c0 = Colonne(u0), c1 = Colonne(u1), r0 = Rangee(v0), r1 = Rangee(v1);
    for (unsigned rangee = r0; rangee <= r1; ++rangee)
      for (unsigned colonne = c0; colonne <= c1; ++colonne) {
        const size_t index = static_cast<size_t>(rangee) * mColonnes + colonne;
        Noter(mMemoire.mBoites[index], index, k);
      }
  }

  unsigned mLargeur, mHauteur, mBits = 4, mColonnes = 0, mRangees = 0;
  CMemoireDotsRetenus& mMemoire;
  std::vector<CRetenu> mResumes; // in the order they were retained
  // By distance, then in the order they came: the list's order.
  std::set<std::pair<double, uint32_t>> mOrdre;
};
