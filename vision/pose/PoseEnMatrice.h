#pragma once

#include <goughkin/CPosePlateau.h>
#include <visp3/core/vpHomogeneousMatrix.h>

// The kinematics' pose (metres, radians, R = Rz(lacet) Ry(tangage) Rx(roulis)) as ViSP's matrix,
// and back.
vpHomogeneousMatrix MatriceDePose(const CPosePlateau& p);
CPosePlateau PoseDeMatrice(const vpHomogeneousMatrix& M);
