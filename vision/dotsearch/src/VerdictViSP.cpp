#include "VerdictViSP.h"

#include <list>

#include <visp3/core/vpException.h>
#include <visp3/core/vpImagePoint.h>

// vpDot2::track on a copy of the template placed at the first border computes the dot from there
// (the walk to the border stays on it), with the whole image as its area, and tests it against the
// copy as it was: the template's size, band and precisions, as the search tests it. A valid dot
// keeps the path it followed. An invalid one is set back to the copy, which has no path, and
// searched for around it: whatever that finds, or the error it throws, has no path either.
bool EstValideSelonViSP(const vpDot2& gabarit, const vpImage<unsigned char>& I, unsigned u, unsigned v)
{
  vpDot2 dot(gabarit);
  dot.setGraphics(false);
  dot.setComputeMoments(true);
  dot.setCog(vpImagePoint(v, u));
  try {
    dot.track(I);
  } catch (const vpException&) {
    return false;
  }
  std::list<vpImagePoint> bords;
  dot.getEdges(bords);
  return !bords.empty();
}
