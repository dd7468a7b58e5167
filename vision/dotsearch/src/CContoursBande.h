#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "VoiesProcesseur.h"

#if TALVEX_DOTSEARCH_SSE2
#include <emmintrin.h>
#endif

#include <visp3/core/vpImage.h>

#include "CContourSuivi.h"
#include "CGermesDansBande.h"
#include "CMemoireContours.h"
#include "CMomentsContour.h"

// Follows the borders of the band [niveauMin, niveauMax] of an image. An image whose width and
// height do not match its pixels (a header that overflowed, no bitmap) is taken as empty. Every path is followed once:
// a first border pixel of a scanned row (the rows 0, pasLignes, 2 pasLignes ...) that lies on a path
// already followed, with the same starting direction, carries that path's number. Once the walks have
// made many steps, or are likely to, the rest read each step's neighbours from a map of the image
// (CarteVoisins.h) and take each straight run of steps in one go.
class CContoursBande
{
public:
  CContoursBande(const vpImage<unsigned char>& I, unsigned niveauMin, unsigned niveauMax, unsigned pasLignes,
                 CMemoireContours& memoire);
  ~CContoursBande();
  CContoursBande(const CContoursBande&) = delete;
  CContoursBande& operator=(const CContoursBande&) = delete;

  unsigned Largeur() const { return mLargeur; }
  unsigned Hauteur() const { return mHauteur; }
  bool EstDansImage(unsigned u, unsigned v) const { return u < mLargeur && v < mHauteur; }
  bool EstDansBande(unsigned u, unsigned v) const
  {
    return u < mLargeur && v < mHauteur && mDansBande[mPixels[static_cast<size_t>(v) * mLargeur + u]];
  }
  // The same, read from the map once it is built: just after a walk, the map around its path is
  // in the nearest caches, the pixels are not. Pixel u is the right neighbour of pixel u - 1 (bit
  // 0), pixel 0 the left one of pixel 1 (bit 4).
  bool EstDansBandeSelonCarte(unsigned u, unsigned v) const
  {
    if (!mAvecCarte || mLargeur < 2) return EstDansBande(u, v);
    if (!EstDansImage(u, v)) return false;
    const unsigned char* voisin = mMemoire.mCarte.data() + static_cast<size_t>(v) * mLargeur + u;
    return u > 0 ? voisin[-1] & 1 : voisin[1] >> 4 & 1;
  }
  // Row v's germs in the band, for the grid's loop over them.
  void PreparerGermes(unsigned v, CGermesDansBande& germes) const
  {
    germes.Preparer(mPixels + static_cast<size_t>(v) * mLargeur, mDansBande, mBandeParBlocs, mNiveauMin, mNiveauMax);
  }

  // The template's walk from a germ u, followed by apres pixels of the band on its row, to the
  // last pixel of that run, as vpDot2 makes it: it gives up, with bord where it stopped, once it
  // has gone more than pasMax pixels. Otherwise bord is the first border pixel of the germ.
  static bool PremierBord(unsigned u, size_t apres, int64_t pasMax, unsigned& bord)
  {
    // The walk makes one step per pixel of the band after u; it gives up at its step pasMax + 1.
    if (static_cast<int64_t>(apres) - 1 > pasMax) {
      bord = u + static_cast<unsigned>(pasMax) + 1;
      return false;
    }
    bord = u + static_cast<unsigned>(apres);
    return true;
  }
  // How many pixels of the band follow (u, v) on its row without a gap.
  size_t CompterDansBandeApres(unsigned u, unsigned v) const
  {
    if (u + 1 >= mLargeur) return 0;
    const unsigned char* ligne = mPixels + static_cast<size_t>(v) * mLargeur;
    size_t n = 0;
#if TALVEX_DOTSEARCH_SSE2
    // 16 pixels at a time, without a branch per pixel (runs end at random on a texture); the
    // last block of the image is read one pixel at a time.
    const size_t reste = mLargeur - 1 - u;
    const bool dernierBloc = static_cast<size_t>(v) * mLargeur + u + 1 + 16 > static_cast<size_t>(mLargeur) * mHauteur;
    if (mBandeParBlocs && !dernierBloc) {
      const __m128i decalage = _mm_set1_epi8(static_cast<char>(mNiveauMin));
      const __m128i etendue = _mm_set1_epi8(static_cast<char>(mNiveauMax - mNiveauMin));
      for (;;) {
        const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ligne + u + 1 + n)), decalage);
        const unsigned dedans =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(x, etendue), _mm_setzero_si128())));
        const unsigned longueur = static_cast<unsigned>(__builtin_ctz(~dedans)); // at most 16
        n += longueur;
        if (n >= reste) return reste;
        if (longueur < 16) return n; // the pixel after the run is out of the band
        if (ligne + u + 1 + n + 16 > mPixels + static_cast<size_t>(mLargeur) * mHauteur) break;
      }
    }
#endif
    while (u + 1 + n < mLargeur && mDansBande[ligne[u + 1 + n]]) ++n;
    return n;
  }

  // The path that vpDot2 follows from the first border pixel (u, v), not yet followed in this
  // search (ContourConnu(u, v) == 0): a pixel of the band whose right neighbour is not in the band,
  // on a scanned row. The record holds until the next path is followed.
  const CContourSuivi& SuivreNouveauContour(unsigned u, unsigned v);
  // 1 + the number of the path already followed from that first border pixel, or 0.
  uint32_t ContourConnu(unsigned u, unsigned v) const
  {
    const size_t i = IndexMarque(u, v);
    return AvecMarques([i](const auto& marques) { return marques.Lire(i); });
  }

  // vpDot2's moments of the path from the first border pixel (u, v), summed in its order (or in
  // any order, when none of the additions can round, which gives the same sums). The path
  // must have been followed by SuivreNouveauContour and found closed and not isolated. The path just
  // followed from (u, v) is summed from its recorded directions, any other one is walked again.
  CMomentsContour MesurerMoments(unsigned u, unsigned v);
  // Whether the moments m that MesurerMoments gave last are the same whatever step the path is
  // summed from (CMomentsContour::IndependantDeLOrdre), checked there already when they were summed
  // a straight run at a time.
  bool SansArrondi(const CMomentsContour& m) const
  {
    return mDerniersSansArrondi || m.IndependantDeLOrdre();
  }

private:
  unsigned LireVoisins(unsigned u, unsigned v, size_t i) const;
  unsigned LireVoisinsAuBord(unsigned u, unsigned v) const;
  bool CarteRentable(size_t pasEnCours, unsigned v) const;
  // Whether the straight runs looked for so far held a step each on average.
  bool LignesPayantes() const
  {
    return mPasEnLignes >= mLignesEssayees;
  }
  // The steps after which the map has paid for itself.
  size_t SeuilCarte() const;
  void ConstruireCarte();
  // False when it stopped for the map, with nothing recorded.
  template <bool tAvecMoments>
  bool Suivre(unsigned u, unsigned v, size_t i, unsigned d0, CContourSuivi& c);
  // On the map, with the box and surface kept in 16-bit lanes where the image allows it.
  template <bool tEnLignes, bool tAvecMoments>
  void SuivreSurCarte(unsigned u, unsigned v, size_t i, unsigned d0, CContourSuivi& c);
  template <bool tEnLignes, bool tAvecMoments, class TPas>
  void SuivreSurCarte(unsigned u, unsigned v, size_t i, unsigned d0, CContourSuivi& c);
  void PreparerChemin();
  void TerminerMarche(unsigned u, unsigned v, size_t pas, const uint64_t* finNotes, const CContourSuivi& c);
  void Marquer(unsigned u, unsigned v, uint32_t contour);
  // f applied to this search's marks, of either width.
  template <class F>
  auto AvecMarques(F f) const -> decltype(f(std::declval<CMarquesContours<uint32_t>&>()))
  {
    return mMarques16 ? f(mMemoire.mMarques16) : f(mMemoire.mMarques32);
  }
  size_t IndexMarque(unsigned u, unsigned v) const
  {
    return ::IndexMarque(mMemoire.mRangees[v], mMarquesParRangee, u);
  }

  const unsigned char* mPixels;
  unsigned mLargeur, mHauteur, mPasLignes;
  unsigned mMarquesParRangee; // one per two pixels of a scanned row
  unsigned mNiveauMin, mNiveauMax;
  bool mBandeParBlocs;           // the band is a range of bytes that the block test can express
  bool mPas16 = false;           // the walks on the map keep their box and surface in 16-bit lanes
  bool mMarques16;               // the marks of this search are mMemoire.mMarques16, not mMemoire.mMarques32
  uint32_t mNombreContours = 0;  // the numbers given so far, one per path
  CContourSuivi mDernierContour; // the last one followed (the search keeps their verdicts only)
  unsigned char mDansBande[256];
  long mDecalage[8];
  CMemoireContours& mMemoire;
  bool mCheminEnregistre = false; // mMemoire.mChemin holds the closed path from (mCheminU, mCheminV)
  unsigned mCheminU = 0, mCheminV = 0;
  size_t mLongueurChemin = 0;        // its steps in mMemoire.mChemin
  bool mMomentsPrets = false;        // mMoments holds its moments, summed along the walk
  bool mArrondiPossible = false;     // summed along the walk, its moments could round in another order
  bool mMomentsSansArrondi = false;  // mMoments is known not to depend on the order
  bool mDerniersSansArrondi = false; // so are the moments MesurerMoments gave last
  CMomentsContour mMoments;
  size_t mSuivis = 0, mMesures = 0;             // paths followed, and those whose moments were asked for then
  size_t mPasMarches = 0;                       // the steps of the paths followed
  bool mAvecCarte = false;                      // mMemoire.mCarte holds this image's neighbour map
  size_t mLignesEssayees = 0, mPasEnLignes = 0; // straight runs looked for on the map, and their steps
};
