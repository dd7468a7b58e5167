#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>
#include <vector>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>

#include "CBornesTaille.h"
#include "CDoubleX87.h"
#include "CContoursBande.h"
#include "CDotsRetenus.h"
#include "CGrilleRecherche.h"
#include "CMemoireContours.h"
#include "RechercheDots.h"

// Why the list is ViSP's own, vpDot2::searchDotsInArea's on the template over the whole image.
// Rechercher is that search's loop over its grid, with its germs, skips, jumps, merge and order.
// Each germ's dot depends only on the path that vpDot2 follows from the germ's first border:
// CContoursBande follows it with vpDot2's rule (the same neighbour order, the same start "up",
// out-of-image pixels outside the band, so the walk never leaves the image; a walk that did not come
// back to its start within 8 states per pixel would never end in vpDot2 either, and is skipped).
// vpDot2 gives up on a path of surface 0 or 1 (the loop jumps to the border); otherwise its box and
// surface, exact whole numbers that do not depend on where the path is entered, decide the size
// test. A path that passes it has its moments summed from this first border, in vpDot2's order with
// its float roundings (CSommeMoments: along the walk, or from the steps it recorded; when no addition
// can round in any order, each sum is exact and is added up a straight run at a time), so its centre
// and ellipse are vpDot2's to the bit, and the ellipse test is vpDot2's (PasseLeTestDeForme; it may
// find a failure with an angle worked out without libm, from points too far from a pixel's edge for
// that angle's tiny error to change their pixel). A
// verdict of rejection holds for every first border of the path when its sums do not depend on the
// order (CMomentsContour::IndependantDeLOrdre), and is then kept. A rejected dot leaves nothing
// that later germs look at (vpDot2 compares them with the template's own contour, which is empty).
// Only the dots found valid are recorded, by ViSP's public tracking from their first border, which
// follows the same path and gives vpDot2's full record; the merge and order use that record.
class CRechercheRapide
{
public:
  CRechercheRapide(const vpDot2& gabarit, const vpImage<unsigned char>& I, CMemoireContours& memoire)
    : mGabarit(gabarit), mImage(I), mGrille(gabarit), mTaille(gabarit),
      mTailleX87(CBornesTaille::Calculer<CDoubleX87>(gabarit)),
      mContours(I, gabarit.getGrayLevelMin(), gabarit.getGrayLevelMax(), mGrille.mPasV, memoire),
      mRetenus(mContours.Largeur(), mContours.Hauteur(), memoire.mDotsRetenus), mVerdicts(memoire.mVerdicts),
      mGermes(mContours.Largeur(), mGrille.mPasU, memoire.mBitsGermes), mComptes(memoire.mComptes)
  {
    if constexpr (kDeuxArithmetiques) {
      ++mComptes.mRecherches;
      mBornesDifferentes = !(mTaille == mTailleX87);
      mComptes.mBornesDifferentes += mBornesDifferentes;
    }
  }

  // The dots found, in vpDot2's order, appended to dots.
  void Rechercher(std::list<vpDot2>& dots);

  // Where kDeuxArithmetiques: whether the two arithmetics disagreed on a dot's place in the list or
  // on a germ in a retained dot's box; the list found is then not to be trusted.
  bool DoitPrendreLaListeDeViSP() const { return mListeDeViSP; }

private:
  // The last first border that passed the size test, and what came of it: in the grid's order the
  // first borders of a row never go back, so only the last one can be met again.
  struct CEvaluationConnue
  {
    size_t mBord = std::numeric_limits<size_t>::max();
    bool mValide = false;
    std::list<vpDot2> mDot; // the valid dot until it is placed in the list
    CResumeDot mResume{};
  };

  // What vpDot2 makes of a path before its shape test, and of a path whose dot fails it from any
  // first border; worked out once per path.
  enum EVerdict : unsigned char
  {
    kSansDot, // vpDot2 could not compute a dot there: the loop jumps to the border
    kMauvaiseTaille,
    kCandidat,
    kRejete,            // fails the shape test from any first border
    kCandidatSelonViSP, // the size test's verdict differs in the two arithmetics: ViSP decides
  };

  bool Germer(unsigned& u, unsigned v, size_t apres, std::list<vpDot2>& dots, double centreU, double centreV);
  // vpDot2's size test of a dot against the template, on the contour's box and surface.
  bool PasseLeTestDeTaille(const CContourSuivi& contour) const;
  EVerdict Juger(const CContourSuivi& contour) const;
  // vpDot2's verdict on the dot of the first border (bord, v), worked out once per first border.
  CEvaluationConnue& Evaluer(unsigned v, unsigned bord, uint32_t numero, double centreU, double centreV);
  // vpDot2's merge (CDotsRetenus::Placer), which says where the grid goes on from. A dot already
  // placed is always met again first (itself, or a nearer one within 3 pixels) and dropped.
  void Placer(CEvaluationConnue& evaluation, std::list<vpDot2>& dots, unsigned& u, unsigned bord);
  // Where kDeuxArithmetiques: the verdict on the moments m of the first border (bord, v).
  bool EstValideDeuxArithmetiques(const CMomentsContour& m, unsigned bord, unsigned v, bool& parViSP);
  // Where kDeuxArithmetiques: whether the germ (u, v) is in or out of the boxes of the retained dots
  // alike in both arithmetics.
  void VerifierBoites(unsigned u, unsigned v);
  // Where kDeuxArithmetiques: whether the merge and order place the new dot alike in both
  // arithmetics, and its box, if its bounds differ in the two, kept to check later germs against.
  void VerifierPlace(const CResumeDot& nouveau);

  const vpDot2& mGabarit;
  const vpImage<unsigned char>& mImage;
  CGrilleRecherche mGrille;
  CBornesTaille mTaille, mTailleX87;
  bool mBornesDifferentes = false;
  CContoursBande mContours;
  CDotsRetenus mRetenus; // the dots of the list being built
  CEvaluationConnue mDerniere;
  // Per contour, by number: its EVerdict. Each is written when its contour is followed, before it is
  // read: what the last search left there is never looked at, and the vector only grows.
  std::vector<unsigned char>& mVerdicts;
  CGermesDansBande mGermes; // the scanned row's germs in the band
  CComptesArithmetiques& mComptes;
  // Where kDeuxArithmetiques: the retained dots whose box bounds differ in the two arithmetics, by
  // their boxes in each (u min, u max, v min, v max).
  struct CBoitesDouteuses
  {
    double mSSE2[4], mX87[4];
  };
  std::vector<CBoitesDouteuses> mBoitesDouteuses;
  bool mListeDeViSP = false;
};
