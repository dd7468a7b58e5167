#pragma once

#include <visp3/core/vpHomogeneousMatrix.h>

// How far the centroid of a disc's image lies from the image of its centre, in normalised image
// coordinates: a disc of radius r centred at (X, Y) on the plane z = 0 of cMt, seen in perspective,
// images as an ellipse whose centre (its area's centroid) is not where the disc's centre goes.
// False when the disc does not image as an ellipse (it reaches the camera's plane).
bool CalculerDecalageCentroide(const vpHomogeneousMatrix& cMt, double X, double Y, double r, double& dx, double& dy);
