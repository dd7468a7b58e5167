#pragma once
// Poses of the plate that the kinematics tests and benchmark share.
#include <goughkin/CPosePlateau.h>

#include <vector>

// Seeded poses across the working box around `repos`: x, y, z within 0.05 m, roll and pitch within
// 10 degrees, yaw within 15 degrees (the angles about no rotation).
std::vector<CPosePlateau> TirerPosesBoiteTravail(const CPosePlateau& repos, int nombre, unsigned graine);

// A smooth path through the box, as a loop sees it: `nombre` poses `periode` seconds apart, the plate
// moving at up to about 0.03 m/s and 20 degrees/s.
std::vector<CPosePlateau> TracerTrajectoire(const CPosePlateau& repos, int nombre, double periode);
