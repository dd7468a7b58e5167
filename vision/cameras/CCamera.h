#pragma once

#include <cmath>
#include <string>

#include <visp3/core/vpImage.h>

// The camera as the tracker sees it: whatever delivers grey-level frames one after another.
// Every operation throws when the camera cannot do what is asked.
class CCamera
{
public:
  CCamera() = default;
  CCamera(const CCamera&) = delete;
  CCamera& operator=(const CCamera&) = delete;
  virtual ~CCamera() = default;

  // Opens the camera and gives I the camera's frame size.
  virtual void Ouvrir(vpImage<unsigned char>& I) = 0;

  // Switches the camera to the tracker's working frame rate (7.5 frames per second on the
  // lab camera; a recording keeps the pace it was given).
  virtual void FixerCadenceStandard() = 0;

  // Blocks until the next frame and stores it in I as 8-bit grey levels.
  virtual void Acquerir(vpImage<unsigned char>& I) = 0;

  // Once open, what the camera is for its user: kind, vendor, model and ID (empty when it has no
  // such name, as a recording).
  virtual std::string Decrire() const { return {}; }

  // The time the camera gives the last frame grabbed, in seconds on its own clock (NaN when it
  // gives none).
  virtual double InstantTrame() const { return std::nan(""); }
};
