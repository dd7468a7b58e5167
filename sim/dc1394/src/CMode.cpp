/*
 * Turns mode values, mode names and rate names into entries of two fixed tables, and works out
 * bytes per pixel and frames per second. A lookup with no match gives an empty optional.
 */
#include "dc1394sim/CMode.h"

#include <cmath>

namespace dc1394sim
{
namespace
{
// A size of 0 by 0 means the mode has none of its own: CalculerTailleTrame then takes the image's.
const CMode kModes[] = {
  {DC1394_VIDEO_MODE_FORMAT7_0, "FORMAT7_0", 0, 0, DC1394_COLOR_CODING_MONO8},
  {DC1394_VIDEO_MODE_640x480_MONO8, "640x480_MONO8", 640, 480, DC1394_COLOR_CODING_MONO8},
  {DC1394_VIDEO_MODE_640x480_YUV422, "640x480_YUV422", 640, 480, DC1394_COLOR_CODING_YUV422},
  {DC1394_VIDEO_MODE_640x480_RGB8, "640x480_RGB8", 640, 480, DC1394_COLOR_CODING_RGB8},
  {DC1394_VIDEO_MODE_640x480_MONO16, "640x480_MONO16", 640, 480, DC1394_COLOR_CODING_MONO16},
};

// Must stay in the order of dc1394framerate_t, as TrouverCadence turns the index into the enum
// value.
const char* const kCadences[] = {"1.875", "3.75", "7.5", "15", "30", "60", "120", "240"};
} // namespace

std::optional<CMode> TrouverMode(dc1394video_mode_t mode)
{
  for (const CMode& m : kModes) {
    if (m.mode == mode) {
      return m;
    }
  }
  return std::nullopt;
}

std::optional<CMode> TrouverMode(const std::string& nom)
{
  for (const CMode& m : kModes) {
    if (nom == m.nom) {
      return m;
    }
  }
  return std::nullopt;
}

bool EstFormat7(dc1394video_mode_t mode)
{
  return mode >= DC1394_VIDEO_MODE_FORMAT7_MIN && mode <= DC1394_VIDEO_MODE_FORMAT7_MAX;
}

double CompterOctetsParPixel(dc1394color_coding_t codage)
{
  switch (codage) {
  case DC1394_COLOR_CODING_MONO8:
    return 1;
  case DC1394_COLOR_CODING_YUV422:
  case DC1394_COLOR_CODING_MONO16:
    return 2;
  case DC1394_COLOR_CODING_RGB8:
    return 3;
  // With 0, EncoderTrame returns an empty frame for a coding it cannot write.
  default:
    return 0;
  }
}

double CalculerImagesParSeconde(dc1394framerate_t cadence)
{
  // Each step of the enum doubles the rate: 15 is three steps above 1.875, and 1.875 * 8 = 15.
  return 1.875 * std::pow(2.0, static_cast<int>(cadence) - static_cast<int>(DC1394_FRAMERATE_1_875));
}

std::optional<dc1394framerate_t> TrouverCadence(const std::string& nom)
{
  for (int i = 0; i < DC1394_FRAMERATE_NUM; ++i) {
    if (nom == kCadences[i]) {
      return static_cast<dc1394framerate_t>(DC1394_FRAMERATE_MIN + i);
    }
  }
  return std::nullopt;
}

} // namespace dc1394sim
