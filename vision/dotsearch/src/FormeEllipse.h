#pragma once

#include <visp3/blob/vpDot2.h>

#include "CContoursBande.h"
#include "CMomentsContour.h"
#include "RechercheDots.h"

// vpDot2's ellipse test of a dot whose contour gave the moments m (and from them its centre),
// against the template's shape precision and share of bad points, with its arithmetic: the
// ellipse of the moments, shrunk by one pixel and scaled by the precision, must lie in the band,
// and the ellipse grown by one pixel and scaled by 2 - precision outside it, but for the allowed
// number of bad points on each. True when the test is off. In SSE2 double arithmetic.
bool PasseLeTestDeForme(const CMomentsContour& m, const vpDot2& gabarit, const CContoursBande& bande);

enum class EVerdictForme : unsigned char
{
  kValide,
  kRejete,
  kDesaccord, // the two arithmetics disagree: ViSP's own verdict decides
};

// The same test worked out both in SSE2 arithmetic and in that of Debian's i386 ViSP (CDoubleX87):
// every value before the points, every point's pixel, and the bound on bad points. What differed is
// counted in comptes.
EVerdictForme JugerFormeDeuxArithmetiques(const CMomentsContour& m, const vpDot2& gabarit, const CContoursBande& bande,
                                          CComptesArithmetiques& comptes);
