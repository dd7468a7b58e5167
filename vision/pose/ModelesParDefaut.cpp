#include "ModelesParDefaut.h"

#include "PoseEnAngles.h"

CModeleCible CibleParDefaut()
{
  CModeleCible cible;
  cible.disques = {{0.06, 0.06}, {-0.06, 0.06}, {-0.06, -0.06}, {0.06, -0.06}, {0.03, 0}};
  return cible;
}

CModeleCamera CameraParDefaut(double zPlateauRepos, double hauteurCible)
{
  CModeleCamera camera;
  camera.bMc = MatriceDePose({0, 0, zPlateauRepos + hauteurCible + 0.5, 180, 0, 0});
  return camera;
}
