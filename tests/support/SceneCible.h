#pragma once

#include <array>
#include <vector>

#include <visp3/core/vpImage.h>

// The default lab seen by the default camera, computed here from first principles, as the
// reference that the pose is checked against: a pose written out as its three rotations, the
// pinhole's formula, and a frame drawn by sampling each pixel through the target's plane.
// The camera: 640x480, focal length 800 pixels, principal point (320, 240), 0.5 m above the
// home target plane, camera x along base x, camera y along base -y, looking down. The target:
// a plate top 0.2 m square, 0.02 m above the plate joints' plane, five discs of radius 8 mm.

// A plate pose: metres and degrees, R = Rz(yaw) Ry(pitch) Rx(roll).
struct CPoseReference
{
  double x, y, z, roulis, tangage, lacet;
};

struct CPixelReference
{
  double u, v;
};

// The plate's height at home on the default platform, by the legs' lengths (no solver).
double ZReposReference();
// The default camera's height in the base frame.
double ZCameraReference();

extern const std::array<std::array<double, 2>, 5> kDisquesReference; // plate frame, target order
constexpr double kHauteurCibleReference = 0.02;
constexpr double kRayonDisqueReference = 0.008;

using CMatriceReference = std::array<std::array<double, 3>, 3>;
CMatriceReference RotationReference(double roulisDeg, double tangageDeg, double lacetDeg);

// Where the disc centres are seen (the projection of each centre, not its image's centroid).
std::vector<CPixelReference> ProjeterDisques(const CPoseReference& p, double focale = 800);

// Where the centroids of the discs' images are: the area centroid of each disc's projected rim
// (a polygon of 4096 vertices), what a perfect tracker would report.
std::vector<CPixelReference> CentroidesDisques(const CPoseReference& p);

// Seeded poses across the working box: x, y, z within 0.05 m of home, roll and pitch within 10
// degrees, yaw within 15.
std::vector<CPoseReference> TirerPosesReference(int n, unsigned graine);

// A frame of the lab at pose p: floor grey 20, plate top 40, discs 220, each pixel the mean of
// 4x4 samples, plus seeded Gaussian noise of `bruit` grey levels, clipped to 0..255.
vpImage<unsigned char> RendreCible(const CPoseReference& p, double bruit, unsigned graine);
