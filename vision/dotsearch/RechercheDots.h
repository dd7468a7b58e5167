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

#if !defined(TALVEX_DOTSEARCH_VISP)
#error "TALVEX_DOTSEARCH_VISP comes with the talvex_dotsearch library"
#endif

// Whether RechercherDotsSimilaires is our fast search. It repeats vpDot2's float roundings bit for
// bit only where the build keeps what that rests on (GCC on x86, float arithmetic in float and
// IEEE, no fused multiply-adds, ViSP 3.5); any other build has ViSP's own search instead: the same
// list, slower. Configure says which search is built, and why.
constexpr bool kRechercheRapide = TALVEX_DOTSEARCH_VISP == 0;

// Every dot of the whole image that is similar to the reference dot (grey-level band,
// size and ellipsoid shape within the reference's precisions), ordered by increasing
// distance of its centre from the image centre. The caller owns the list.
// The list is the one that ViSP's whole-image search on GabaritRecherche(reference) gives,
// dot for dot, worked out by our own code where kRechercheRapide (ViSP records only the dots found
// valid). Any image is safe: one whose claimed size does not match its pixels has no dot.
// With graphics on, the search draws its overlays into the display attached to the image:
// the search rectangle and the outline of each dot found.
std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilaires(const vpDot2& reference, bool graphics,
                                                            const vpImage<unsigned char>& I);

// ViSP's own whole-image search (vpDot2::searchDotsInArea) on GabaritRecherche(reference):
// the same list, found the slow way.
std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilairesViSP(const vpDot2& reference, bool graphics,
                                                                const vpImage<unsigned char>& I);
