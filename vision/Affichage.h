#pragma once

#include <visp3/gui/vpDisplayX.h>

// The image window of the tracker. (ViSP's X11 window; it is not safe for concurrent use
// from two threads, so the tracker hands it from one thread to the other.)
using CAffichage = vpDisplayX;
