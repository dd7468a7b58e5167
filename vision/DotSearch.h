#pragma once

#include <list>
#include <memory>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>

// The dot that a whole-image search compares candidates with: the reference's size, area,
// grey-level bounds and precisions, and no contour of its own. (ViSP's search tests sample
// points against the contour of the dot it is called on; searching on the reference itself
// can therefore drop the reference dot from its own frame.)
vpDot2 GabaritRecherche(const vpDot2& reference, bool graphics);

// Every dot of the whole image that is similar to the reference dot (grey-level band,
// size and ellipsoid shape within the reference's precisions), ordered by increasing
// distance of its centre from the image centre. The caller owns the list.
// With graphics on, the search draws its overlays into the display attached to the image.
std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilaires(const vpDot2& reference, bool graphics,
                                                            const vpImage<unsigned char>& I);
