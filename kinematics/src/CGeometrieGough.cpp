/*
 * Builds and checks the geometry of a six-legged platform: the base and plate joints, the
 * retracted leg length and the stroke range. The default constructor places both sets of joints on
 * circles and delegates to the full constructor, so the defaults pass the same checks as given
 * values. A value that fails a check throws CErreurGeometrie, and no object comes into being.
 */
#include <goughkin/CGeometrieGough.h>

#include <cmath>
#include <cstdio>

namespace
{

constexpr double kPi = 3.14159265358979323846;

std::string Ecrire(double v)
{
  char texte[32];
  std::snprintf(texte, sizeof texte, "%.9g", v);
  return texte;
}

} // namespace

std::array<CPoint3, 6> CGeometrieGough::PlacerSurCercle(double rayon, const std::array<double, 6>& anglesDegres)
{
  std::array<CPoint3, 6> points;
  for (int i = 0; i < 6; ++i) {
    // std::cos and std::sin take radians. With radius 0.25 and angle 12, the joint lands near
    // (0.2445, 0.0520, 0).
    const double a = anglesDegres[i] * kPi / 180;
    points[i] = {rayon * std::cos(a), rayon * std::sin(a), 0.0};
  }
  return points;
}

CGeometrieGough::CGeometrieGough()
  : CGeometrieGough(PlacerSurCercle(0.25, {-12, 12, 108, 132, 228, 252}),
                    PlacerSurCercle(0.15, {-48, 48, 72, 168, 192, 288}), kLongueurRentreeDefaut, kCourseMinDefaut,
                    kCourseMaxDefaut)
{
}

CGeometrieGough::CGeometrieGough(const std::array<CPoint3, 6>& base, const std::array<CPoint3, 6>& plateau,
                                 double longueurRentree, double courseMin, double courseMax)
  : mBase(base), mPlateau(plateau), mLongueurRentree(longueurRentree), mCourseMin(courseMin), mCourseMax(courseMax)
{
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(base[i][k])) throw CErreurGeometrie("base joint " + std::to_string(i) + " is not finite");
      if (!std::isfinite(plateau[i][k])) throw CErreurGeometrie("plate joint " + std::to_string(i) + " is not finite");
    }
  if (!std::isfinite(longueurRentree) || !(longueurRentree > 0))
    throw CErreurGeometrie("the retracted length " + Ecrire(longueurRentree) + " m is not positive");
  if (!std::isfinite(courseMin) || !std::isfinite(courseMax) || !(courseMin < courseMax))
    throw CErreurGeometrie("the stroke range " + Ecrire(courseMin) + " to " + Ecrire(courseMax) +
                           " m is empty (its minimum must be below its maximum)");
  // A negative minimum stroke is allowed as long as the leg keeps some length: 0.5 with -0.1
  // passes as 0.4, 0.5 with -0.5 is refused.
  if (!(longueurRentree + courseMin > 0))
    throw CErreurGeometrie("the shortest leg, " + Ecrire(longueurRentree + courseMin) + " m, is not positive");
}
