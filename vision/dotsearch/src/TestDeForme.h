#pragma once

#include <visp3/blob/vpDot2.h>

#include "CContoursBande.h"
#include "CMomentsContour.h"

// vpDot2's ellipse test of a dot whose contour gave the moments m and the centre (cogU, cogV),
// against the template's shape precision and share of bad points, with its arithmetic: the
// ellipse of the moments, shrunk by one pixel and scaled by the precision, must lie in the band,
// and the ellipse grown by one pixel and scaled by 2 - precision outside it, but for the allowed
// number of bad points on each. True when the test is off.
bool PasseLeTestDeForme(const CMomentsContour& m, double cogU, double cogV, const vpDot2& gabarit,
                        const CContoursBande& bande);
