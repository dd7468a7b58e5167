#include "PoseEnMatrice.h"

#include <visp3/core/vpRzyxVector.h>

vpHomogeneousMatrix MatriceDePose(const CPosePlateau& p)
{
  // ViSP's z-y-x vector holds (yaw, pitch, roll) and gives Rz(yaw) Ry(pitch) Rx(roll).
  const vpRotationMatrix R(vpRzyxVector(p.lacet, p.tangage, p.roulis));
  return vpHomogeneousMatrix(vpTranslationVector(p.x, p.y, p.z), R);
}

CPosePlateau PoseDeMatrice(const vpHomogeneousMatrix& M)
{
  const vpRzyxVector a(M.getRotationMatrix());
  CPosePlateau p;
  p.x = M[0][3];
  p.y = M[1][3];
  p.z = M[2][3];
  p.lacet = a[0];
  p.tangage = a[1];
  p.roulis = a[2];
  return p;
}
