#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>

// The dot that a whole-image search compares candidates with: the reference's size, area,
// grey-level bounds and precisions, and no contour of its own. (ViSP's search tests sample
// points against the contour of the dot it is called on; searching on the reference itself
// can therefore drop the reference dot from its own frame.)
vpDot2 GabaritRecherche(const vpDot2& reference, bool graphics);

#if !defined(TALVEX_DOTSEARCH_VISP) || !defined(TALVEX_DOTSEARCH_X87)
#error "TALVEX_DOTSEARCH_VISP and TALVEX_DOTSEARCH_X87 come with the talvex_dotsearch library"
#endif

// Whether RechercherDotsSimilaires is our fast search. It repeats vpDot2's float roundings bit for
// bit only where the build keeps what that rests on (GCC on x86, float arithmetic in float and
// IEEE, no fused multiply-adds, ViSP 3.5); any other build has ViSP's own search instead: the same
// list, slower. Configure says which search is built, and why.
constexpr bool kRechercheRapide = TALVEX_DOTSEARCH_VISP == 0;

// Whether the fast search also works out, in the x87 arithmetic of Debian's i386 ViSP (each result
// rounded to double by a store), every value whose rounding could differ from SSE2's and change a
// verdict or the order (32-bit x86), asking ViSP's own verdict where the two disagree.
constexpr bool kDeuxArithmetiques = kRechercheRapide && TALVEX_DOTSEARCH_X87 != 0;

// What the fast search found both ways, summed over the searches of a thread (all zero where
// kDeuxArithmetiques is false).
struct CComptesArithmetiques
{
  uint64_t mRecherches = 0;
  uint64_t mBornesDifferentes = 0;    // searches whose size bounds differ in the two arithmetics
  uint64_t mTestsDeForme = 0;         // shape tests worked out both ways
  uint64_t mEllipsesDifferentes = 0;  // of them, those with a value before the points that differs
  uint64_t mPointsDifferents = 0;     // those with a point whose pixel differs
  uint64_t mFormesEnDesaccord = 0;    // those whose verdict differs, or depends on the bound on bad points
  uint64_t mTaillesEnDesaccord = 0;   // paths whose size verdict differs
  uint64_t mSommesNonGaranties = 0;   // moments whose sums may differ (past 64 bits of their smallest increment)
  uint64_t mDistancesDifferentes = 0; // accepted dots whose distance to the centre differs
  uint64_t mVerdictsViSP = 0;         // candidates whose verdict was asked of ViSP, for the three reasons above
  uint64_t mValidesSelonViSP = 0;     // of them, those ViSP found valid
  uint64_t mRecherchesViSP = 0;       // searches whose merge, order or box test differs, or on frames past
                                      // kCoteIncrementsX87: ViSP's whole list taken
};
// This thread's counts since its first search.
CComptesArithmetiques ComptesArithmetiques();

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
