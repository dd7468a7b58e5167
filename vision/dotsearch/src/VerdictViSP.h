#pragma once

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>

// ViSP's own verdict, through its public interface, on the dot that its whole-image search on the
// template would compute from the first border (u, v): whether it passes the size and shape tests.
bool EstValideSelonViSP(const vpDot2& gabarit, const vpImage<unsigned char>& I, unsigned u, unsigned v);
