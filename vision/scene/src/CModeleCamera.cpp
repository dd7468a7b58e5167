#include <scene/CModeleCamera.h>

namespace scene
{

CModeleCamera FormerCameraParDefaut(double hauteurCibleRepos)
{
  CModeleCamera camera;
  // Turned half a turn about the base's x: the image's x along the base's x, its y along the
  // base's -y, the optical axis straight down.
  camera.mPose = FormerPoseRoulisTangageLacet(0, 0, hauteurCibleRepos + 0.5, 180, 0, 0);
  return camera;
}

} // namespace scene
