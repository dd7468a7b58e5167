#pragma once

#include <visp3/core/vpCameraParameters.h>
#include <visp3/core/vpHomogeneousMatrix.h>

// The lab's camera as the pose needs it: a pinhole without distortion, and where it sits.
struct CModeleCamera
{
  int largeur = 640;
  int hauteur = 480;
  double focale = 800;       // pixels, the same along both axes
  double u0 = 320, v0 = 240; // principal point, pixels
  vpHomogeneousMatrix bMc;   // the camera frame in the base frame (optical axis along z)

  vpCameraParameters Intrinseques() const { return vpCameraParameters(focale, focale, u0, v0); }
};
