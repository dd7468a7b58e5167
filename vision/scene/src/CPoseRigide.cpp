/*
 * Builds rigid motions from angles and carries points through them both ways. AppliquerInverse
 * undoes Appliquer only while mRotation is orthonormal, as the matrix built from angles is.
 */
#include <scene/CPoseRigide.h>

#include <cmath>

namespace scene
{

CPoseRigide FormerPoseRoulisTangageLacet(double x, double y, double z, double roulis, double tangage, double lacet)
{
  const double degre = std::acos(-1.0) / 180;
  const double cr = std::cos(roulis * degre), sr = std::sin(roulis * degre);
  const double ct = std::cos(tangage * degre), st = std::sin(tangage * degre);
  const double cl = std::cos(lacet * degre), sl = std::sin(lacet * degre);
  CPoseRigide pose;
  // The product Rz Ry Rx multiplied out. A roll of 180 with no pitch or yaw gives diag(1, -1, -1),
  // which flips y and z.
  pose.mRotation = {{{cl * ct, cl * st * sr - sl * cr, cl * st * cr + sl * sr},
                     {sl * ct, sl * st * sr + cl * cr, sl * st * cr - cl * sr},
                     {-st, ct * sr, ct * cr}}};
  pose.mTranslation = {x, y, z};
  return pose;
}

CVecteur3 Appliquer(const CPoseRigide& pose, const CVecteur3& point)
{
  CVecteur3 resultat{};
  for (int i = 0; i < 3; ++i) {
    resultat[i] = pose.mTranslation[i];
    for (int j = 0; j < 3; ++j) resultat[i] += pose.mRotation[i][j] * point[j];
  }
  return resultat;
}

CVecteur3 AppliquerInverse(const CPoseRigide& pose, const CVecteur3& point)
{
  CVecteur3 resultat{};
  for (int j = 0; j < 3; ++j) {
    // The sum runs over the row index i, which applies the transpose, a rotation's inverse, once
    // the translation is taken off.
    for (int i = 0; i < 3; ++i) resultat[j] += pose.mRotation[i][j] * (point[i] - pose.mTranslation[i]);
  }
  return resultat;
}

} // namespace scene
