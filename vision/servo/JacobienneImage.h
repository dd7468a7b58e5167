#pragma once
// How the target's image moves with the plate: the image Jacobian of the discs' centres.

#include <goughkin/CCinematiqueGough.h>
#include <goughkin/CPosePlateau.h>
#include <scene/CModeleCamera.h>
#include <scene/CModeleCible.h>

#include <array>
#include <vector>

// Rows u0, v0, u1, v1, ... (pixels) of the image of each disc's centre, columns the plate's twist
// (v, w) in the base frame, v the velocity of the plate frame's origin: the same twist as
// CCinematiqueGough::CalculerJacobienne, whose leg rates are J (v, w). Pixels per metre and per radian.
using CJacobienneImage = std::vector<std::array<double, 6>>;

CJacobienneImage CalculerJacobienneImage(const scene::CModeleCamera& camera, const scene::CModeleCible& cible,
                                         const CPosePlateau& pose);

// The image's rows against the six strokes: the image Jacobian times the inverse of the kinematics'
// Jacobian at the pose (pixels per metre of stroke).
CJacobienneImage CalculerJacobienneCourses(const scene::CModeleCamera& camera, const scene::CModeleCible& cible,
                                           const CCinematiqueGough& cinematique, const CPosePlateau& pose);
