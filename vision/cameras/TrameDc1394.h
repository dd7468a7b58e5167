#pragma once

#include <dc1394/dc1394.h>
#include <visp3/core/vpImage.h>

// Stores a frame captured by libdc1394 in I as 8-bit grey levels, converting from the frame's
// colour coding; I takes the frame's size. Throws vpFrameGrabberException when there is no
// frame (a failed capture) or its colour coding has no grey conversion.
void ConvertirTrameEnGris(const dc1394video_frame_t* trame, vpImage<unsigned char>& I);
