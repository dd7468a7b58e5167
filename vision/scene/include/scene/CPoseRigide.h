#pragma once
// A rigid motion: a frame's axes (the columns of mRotation) and origin (mTranslation) in another
// frame, so that a point p of the frame is mRotation p + mTranslation there.

#include <array>

namespace scene
{

using CVecteur3 = std::array<double, 3>;
using CMatrice3 = std::array<std::array<double, 3>, 3>; // row after row

struct CPoseRigide
{
  CMatrice3 mRotation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  CVecteur3 mTranslation{0, 0, 0};
};

// The pose of origin (x, y, z) and axes turned by roll about x, then pitch about y, then yaw about z,
// all about the fixed axes, in degrees: rotation Rz(yaw) Ry(pitch) Rx(roll).
CPoseRigide FormerPoseRoulisTangageLacet(double x, double y, double z, double roulis, double tangage, double lacet);

CVecteur3 Appliquer(const CPoseRigide& pose, const CVecteur3& point);
// The point of the other frame expressed in this one.
CVecteur3 AppliquerInverse(const CPoseRigide& pose, const CVecteur3& point);

} // namespace scene
