#pragma once
// The lab as the camera sees it: the camera and the target on the plate.

#include <scene/CModeleCamera.h>
#include <scene/CModeleCible.h>

namespace scene
{

struct CSceneLabo
{
  CModeleCamera mCamera;
  CModeleCible mCible;
};

} // namespace scene
