#pragma once
// A pose of the plate: the plate frame in the base frame.
//
// Base frame: origin at the centre of the base joints' circle, z up. Plate frame: origin at the centre
// of the plate joints' circle. x, y, z place the plate frame's origin, in metres; roulis, tangage and
// lacet (roll, pitch, yaw) turn it, in radians, as R = Rz(lacet) Ry(tangage) Rx(roulis): a point p of
// the plate frame lies at (x, y, z) + R p in the base frame.
struct CPosePlateau
{
  double x = 0;
  double y = 0;
  double z = 0;
  double roulis = 0;
  double tangage = 0;
  double lacet = 0;
};
