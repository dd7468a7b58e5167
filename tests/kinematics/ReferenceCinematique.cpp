/*
 * Works out the plate's rotation and the leg lengths from first principles:
 * CalculerLongueursReference takes its matrix from ComposerRotation, which chains its products
 * through Multiplier, and no state is kept between calls.
 */
#include "ReferenceCinematique.h"

#include <cmath>

namespace
{

CMatriceReference Multiplier(const CMatriceReference& a, const CMatriceReference& b)
{
  // The braces zero the matrix, which the += below relies on.
  CMatriceReference c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

} // namespace

CMatriceReference ComposerRotation(double roulis, double tangage, double lacet)
{
  const CMatriceReference rx = {
    {{1, 0, 0}, {0, std::cos(roulis), -std::sin(roulis)}, {0, std::sin(roulis), std::cos(roulis)}}};
  const CMatriceReference ry = {
    {{std::cos(tangage), 0, std::sin(tangage)}, {0, 1, 0}, {-std::sin(tangage), 0, std::cos(tangage)}}};
  const CMatriceReference rz = {
    {{std::cos(lacet), -std::sin(lacet), 0}, {std::sin(lacet), std::cos(lacet), 0}, {0, 0, 1}}};
  // With column vectors the rightmost factor acts first: roll, then pitch, then yaw.
  return Multiplier(rz, Multiplier(ry, rx));
}

std::array<double, 6> CalculerLongueursReference(const CGeometrieGough& g, const CPosePlateau& pose)
{
  const CMatriceReference r = ComposerRotation(pose.roulis, pose.tangage, pose.lacet);
  const double centre[3] = {pose.x, pose.y, pose.z};
  std::array<double, 6> longueurs;
  for (int i = 0; i < 6; ++i) {
    double somme = 0;
    for (int k = 0; k < 3; ++k) {
      // One coordinate of the leg, from base joint to plate joint; the loop adds the turned plate
      // joint.
      double p = centre[k] - g.ArticulationsBase()[i][k];
      for (int m = 0; m < 3; ++m) p += r[k][m] * g.ArticulationsPlateau()[i][m];
      somme += p * p;
    }
    longueurs[i] = std::sqrt(somme);
  }
  return longueurs;
}
