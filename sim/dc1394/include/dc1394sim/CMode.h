#pragma once

#include <optional>
#include <string>

#include <dc1394/dc1394.h>

namespace dc1394sim
{

// A video mode the virtual camera can play. Format 7 modes take the footage's own size.
struct CMode
{
  dc1394video_mode_t mode;
  const char* nom;  // as in the settings, such as "640x480_MONO8"
  unsigned largeur; // 0: the footage's width (Format 7)
  unsigned hauteur;
  dc1394color_coding_t codage;
};

std::optional<CMode> TrouverMode(dc1394video_mode_t mode);
std::optional<CMode> TrouverMode(const std::string& nom);

bool EstFormat7(dc1394video_mode_t mode);

// Bytes per pixel of the colour codings the camera plays (0 for the others).
double CompterOctetsParPixel(dc1394color_coding_t codage);

// Frames per second of a standard rate, and the rate named "7.5", "15", ... in the settings.
double CalculerImagesParSeconde(dc1394framerate_t cadence);
std::optional<dc1394framerate_t> TrouverCadence(const std::string& nom);

} // namespace dc1394sim
