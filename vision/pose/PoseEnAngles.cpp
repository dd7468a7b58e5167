/*
 * Converts between a pose in degrees and ViSP's matrix, whose angles are in radians.
 */
#include "PoseEnAngles.h"

#include <visp3/core/vpMath.h>
#include <visp3/core/vpRzyxVector.h>

vpHomogeneousMatrix MatriceDePose(const CPoseEnAngles& p)
{
  // ViSP's z-y-x vector holds (yaw, pitch, roll) and gives Rz(yaw) Ry(pitch) Rx(roll).
  const vpRotationMatrix R(vpRzyxVector(vpMath::rad(p.lacet), vpMath::rad(p.tangage), vpMath::rad(p.roulis)));
  return vpHomogeneousMatrix(vpTranslationVector(p.x, p.y, p.z), R);
}

CPoseEnAngles AnglesDePose(const vpHomogeneousMatrix& M)
{
  // The order is yaw, pitch, roll. At a pitch of 90 degrees yaw and roll turn about the same axis,
  // so M fixes only their combination.
  const vpRzyxVector a(M.getRotationMatrix());
  CPoseEnAngles p;
  p.x = M[0][3];
  p.y = M[1][3];
  p.z = M[2][3];
  p.lacet = vpMath::deg(a[0]);
  p.tangage = vpMath::deg(a[1]);
  p.roulis = vpMath::deg(a[2]);
  return p;
}
