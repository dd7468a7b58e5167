#pragma once

#include <vector>

#include "dc1394sim/CSequenceImages.h"
#include "dc1394sim/CMode.h"

namespace dc1394sim
{

// Value of the pixels around a footage image that is smaller than the mode's frame: black, which
// no dot of the target has.
constexpr unsigned char kFond = 0;

// Size of the mode's frames for that footage image: the mode's own, or the image's in Format 7.
void CalculerTailleTrame(const CMode& mode, const CImageGrise& image, unsigned& largeur, unsigned& hauteur);

// The frame the camera sends for that footage image in that mode: the image centred in the frame
// (on a black surround when the frame is larger, cropped when it is smaller), written in the
// mode's colour coding as IIDC lays it out: MONO16 big-endian with the grey level in both bytes,
// YUV 4:2:2 as U Y V Y with neutral chroma, RGB8 with the three channels equal.
std::vector<unsigned char> EncoderTrame(const CMode& mode, const CImageGrise& image);

} // namespace dc1394sim
