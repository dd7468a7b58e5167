#pragma once

#include <list>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>

#include "DotContours.h"
#include "DotSearchGrid.h"

// What ViSP's own vpDot2 makes of one germ of the whole-image search.
enum class EIssueSonde
{
  Rejete,   // the dot found from the germ fails vpDot2's validity test
  Retenu,   // the dot is valid; it is handed over
  NonProuve // the answer could not be established exactly here: the caller falls back
};

// Runs ViSP's search on one germ only, on a small zone around the germ's contour, so that the
// dot is computed and validated by vpDot2 itself, exactly as in the whole-image search.
//
// Why the zone gives the whole-image answer: the dot under test answers every pixel query as the
// whole-image search does (in the image and in the band), whatever the zone; its contour lies in
// the zone, so it is followed step for step as in the whole image; of the outer ellipse points,
// vpDot2 skips those outside the zone. A rejection therefore stands (the whole image tests a
// superset of the points, with the same answers), and an acceptance stands once every outer point
// has been tested; when one was skipped, the germ is evaluated again on the whole image.
class CSondeViSP
{
public:
  CSondeViSP(const vpDot2& gabarit, const vpImage<unsigned char>& I, const CContoursBande& contours);

  // Germ (u, v) of the search, on one of its rows; bord its first border pixel; contour the path
  // from there. On Retenu, the dot is appended to dot.
  EIssueSonde Evaluer(unsigned u, unsigned v, unsigned bord, const CContourBande& contour, std::list<vpDot2>& dot);

  unsigned NombreEvaluations() const { return mEvaluations; }
  unsigned NombreElargissements() const { return mElargissements; }

private:
  enum class EIssueZone
  {
    Rejete,
    Retenu,
    Incomplet, // valid, but some outer points lay outside the zone
    NonProuve
  };
  EIssueZone EvaluerSurZone(unsigned germeU, unsigned v, unsigned gauche, unsigned haut, unsigned droite,
                            unsigned bas, const CContourBande& contour, bool imageEntiere, std::list<vpDot2>& dot);
  bool ChercherGermeAligne(unsigned u, unsigned v, unsigned bord, unsigned& germe) const;

  const vpDot2& mGabarit;
  const vpImage<unsigned char>& mImage;
  const CContoursBande& mContours;
  CGrilleRecherche mGrille;
  unsigned mTestsExterieursAttendus;
  unsigned mEvaluations = 0;
  unsigned mElargissements = 0;
};
