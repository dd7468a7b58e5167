/*
 * Supplies the fallback geometry of the target and the camera.
 */
#include "ModelesParDefaut.h"

#include <visp3/core/vpMath.h>

#include "PoseEnMatrice.h"

CModeleCible CibleParDefaut()
{
  CModeleCible cible;
  cible.disques = {{0.06, 0.06}, {-0.06, 0.06}, {-0.06, -0.06}, {0.06, -0.06}, {0.03, 0}};
  return cible;
}

CModeleCamera CameraParDefaut(double zPlateauRepos, double hauteurCible)
{
  CModeleCamera camera;
  CPosePlateau pose;
  // With the plate at 0.3 and a target 0.02 high, the camera sits at z = 0.82.
  pose.z = zPlateauRepos + hauteurCible + 0.5;
  pose.roulis = vpMath::rad(180);
  camera.bMc = MatriceDePose(pose);
  return camera;
}
