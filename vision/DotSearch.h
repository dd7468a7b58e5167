#pragma once

#include <list>
#include <memory>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>

// Every dot of the whole image that is similar to the reference dot (grey-level band,
// size and ellipsoid shape within the reference's precisions), ordered by increasing
// distance of its centre from the image centre. The caller owns the list.
// With the reference's graphics switch on, the search draws its overlays into the
// display attached to the image.
std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilaires(vpDot2& reference, const vpImage<unsigned char>& I);
