#pragma once
// Where the target on a plate at a given pose appears in the camera's image.

#include <scene/CModeleCamera.h>
#include <scene/CModeleCible.h>
#include <scene/CPoseRigide.h>

#include <array>
#include <optional>
#include <vector>

namespace scene
{

// The homography from the plate top's plane (x, y in the plate frame, 1) to the image's homogeneous
// pixel coordinates, for the plate at `posePlaque` in the base.
CMatrice3 CalculerHomographie(const CModeleCamera& camera, const CModeleCible& cible, const CPoseRigide& posePlaque);

// The image conic of the disc of centre (cx, cy) and radius r in the plate top's plane: a pixel
// (u, v) is in the projected disc where (u v 1) C (u v 1)^T <= 0.
CMatrice3 CalculerConiqueDisque(const CMatrice3& homographie, double cx, double cy, double rayon);

// Where the whole plate top lies in front of the camera (its every corner at least `marge`
// metres ahead of the camera's centre), so that its image is a convex quadrilateral and each
// disc's an ellipse.
bool EstDevantCamera(const CModeleCamera& camera, const CModeleCible& cible, const CPoseRigide& posePlaque,
                     double marge = 1e-3);

// The centroid of the area of each disc's image, in the target's order, in pixels (u along a row,
// v down a column, pixel (row i, column j) centred on u = j, v = i, as ViSP counts). The image of a disc
// is an ellipse, whose centroid is its centre, not the image of the disc's centre. Nothing when
// the plate top is not wholly in front of the camera.
std::optional<std::vector<std::array<double, 2>>>
CalculerCentresDisques(const CModeleCamera& camera, const CModeleCible& cible, const CPoseRigide& posePlaque);

} // namespace scene
