#pragma once

#include <array>
#include <vector>

#include <visp3/core/vpHomogeneousMatrix.h>

// A point of the target's plane (metres, z = 0 of that plane) with where it is seen, in
// normalised image coordinates (x = (u - u0) / f, y = (v - v0) / f).
struct CCorrespondance
{
  double X, Y;
  double x, y;
};

// The homography that takes the plane's points to their images, by least squares over four or
// more correspondences (each set centred and scaled first, so that the solve is well conditioned).
// False when the points are degenerate (three of four on a line, or all on one).
bool CalculerHomographie(const std::vector<CCorrespondance>& c, std::array<double, 9>& H);

// The pose of the plane in the camera frame that the homography implies, the camera in front of
// the plane's face that its normal (z) points to. False when H cannot come from such a view.
bool PoseDepuisHomographie(const std::array<double, 9>& H, vpHomogeneousMatrix& cMt);

// Root mean square distance in pixels between the images and the points seen from cMt.
double ErreurReprojection(const std::vector<CCorrespondance>& c, const vpHomogeneousMatrix& cMt, double focale);

// Refines cMt over the poses that keep its plane's normal (the position, and the turn about the
// normal) by Gauss-Newton on the reprojection errors; returns the refined pose.
vpHomogeneousMatrix AjusterANormaleFixe(const std::vector<CCorrespondance>& c, const vpHomogeneousMatrix& cMt);
