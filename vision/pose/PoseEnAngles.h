#pragma once

#include <visp3/core/vpHomogeneousMatrix.h>

// A pose as the kinematics writes it: x, y, z in metres, roll, pitch, yaw in degrees,
// R = Rz(yaw) Ry(pitch) Rx(roll).
struct CPoseEnAngles
{
  double x = 0, y = 0, z = 0;
  double roulis = 0, tangage = 0, lacet = 0;
};

vpHomogeneousMatrix MatriceDePose(const CPoseEnAngles& p);
CPoseEnAngles AnglesDePose(const vpHomogeneousMatrix& M);
