#pragma once
// The lab's camera: a pinhole without distortion, fixed to the base.

#include <scene/CPoseRigide.h>

namespace scene
{

struct CModeleCamera
{
  unsigned mLargeur = 640; // pixels
  unsigned mHauteur = 480;
  double mFocale = 800; // pixels, the same along both axes
  double mU0 = 320;     // principal point; pixel (row i, column j) is centred on u = j, v = i
  double mV0 = 240;
  // The camera's frame in the base: x along the image's rows, y down its columns, z along the
  // optical axis, away from the camera.
  CPoseRigide mPose;
};

// The default camera, 0.5 m above a target top that sits at height `hauteurCibleRepos` in the
// base at the platform's home pose, looking straight down with its x along the base's x.
CModeleCamera FormerCameraParDefaut(double hauteurCibleRepos);

} // namespace scene
