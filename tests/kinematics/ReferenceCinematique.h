#pragma once
// An independent reference for the kinematics tests: the plate's rotation composed from its three
// elementary rotations by matrix products, and the legs' lengths from it.
#include <goughkin/CGeometrieGough.h>
#include <goughkin/CPosePlateau.h>

#include <array>

using CMatriceReference = std::array<std::array<double, 3>, 3>;

// Rz(lacet) * Ry(tangage) * Rx(roulis), each elementary rotation written out and multiplied.
CMatriceReference ComposerRotation(double roulis, double tangage, double lacet);

// The six leg lengths at `pose`, leg 0 first.
std::array<double, 6> CalculerLongueursReference(const CGeometrieGough& g, const CPosePlateau& pose);
