#pragma once

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>

// The reference dot as the tracker sets it up when the operator clicks at (u, v) of the frame, with
// its overlays drawn or not.
vpDot2 CreerReferenceCliquee(const vpImage<unsigned char>& I, double u, double v, bool graphismes);
