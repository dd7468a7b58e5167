#pragma once
// The geometry of the platform: where its twelve joints lie, and how long its legs can be.
//
// Leg i joins base joint i (base frame, metres) to plate joint i (plate frame, metres), i from 0 to 5.
// A leg's length is its retracted length plus its stroke; the drive measures and commands the stroke
// (its "position": output code mCodeMin and sensor code mOffsetCodeur at stroke 0), which ranges over
// [CourseMin, CourseMax]. Every name below says whether it holds a length or a stroke.
//
// Default geometry (a generic 6-6 platform): base joints on a circle of radius 0.25 m at -12, 12, 108,
// 132, 228 and 252 degrees, plate joints on a circle of radius 0.15 m at -48, 48, 72, 168, 192 and 288
// degrees, both in their frame's z = 0 plane; retracted length 0.345 m, strokes 0 to 0.14 m (the
// drive's default travel limits 0.345 and 0.485 m).
//
// The geometry file ([platform] section of the lab's settings file, see CLecteurReglages.h); every
// keyword is optional and keeps the default when absent, none may be given twice:
//   base RADIUS A0 A1 A2 A3 A4 A5        base joints on a circle in the base frame's z = 0 plane,
//                                        radius in metres, angles in degrees from the x axis
//   base_joint I X Y Z                   base joint I (0 to 5), metres; all six, or none
//   plate RADIUS A0 A1 A2 A3 A4 A5       plate joints on a circle in the plate frame's z = 0 plane
//   plate_joint I X Y Z                  plate joint I, in the plate frame; all six, or none
//   retracted_length L                   leg length at stroke 0, metres
//   stroke MIN MAX                       stroke range, metres
// A side is given either as a circle or joint by joint, not both.
#include <array>
#include <stdexcept>
#include <string>

// A geometry that cannot be used: a value out of its domain, or legs that hold the plate at no
// regular pose at mid-stroke. what() says what is wrong.
class CErreurGeometrie : public std::invalid_argument
{
public:
  using std::invalid_argument::invalid_argument;
};

using CPoint3 = std::array<double, 3>;

class CGeometrieGough
{
public:
  static constexpr double kLongueurRentreeDefaut = 0.345; // metres
  static constexpr double kCourseMinDefaut = 0.0;         // metres
  static constexpr double kCourseMaxDefaut = 0.14;        // metres: 0.485 - 0.345 as the drive computes it

  // The default geometry.
  CGeometrieGough();
  // Checks every value: finite coordinates, a positive retracted length, a stroke range with
  // CourseMin < CourseMax and a positive length at CourseMin; throws CErreurGeometrie otherwise.
  CGeometrieGough(const std::array<CPoint3, 6>& base, const std::array<CPoint3, 6>& plateau, double longueurRentree,
                  double courseMin, double courseMax);

  // Joints on a circle in the z = 0 plane: radius in metres, angles in degrees.
  static std::array<CPoint3, 6> PlacerSurCercle(double rayon, const std::array<double, 6>& anglesDegres);

  const std::array<CPoint3, 6>& ArticulationsBase() const { return mBase; }
  const std::array<CPoint3, 6>& ArticulationsPlateau() const { return mPlateau; }
  double LongueurRentree() const { return mLongueurRentree; }
  double CourseMin() const { return mCourseMin; }
  double CourseMax() const { return mCourseMax; }
  // The stroke halfway between the two ends (the home pose's).
  double CourseMilieu() const { return (mCourseMin + mCourseMax) / 2; }

private:
  std::array<CPoint3, 6> mBase;
  std::array<CPoint3, 6> mPlateau;
  double mLongueurRentree;
  double mCourseMin;
  double mCourseMax;
};

// The [platform] section of a settings file (format above). Throws CErreurReglages naming the file
// and the line of what is wrong; a geometry that cannot be used (CErreurGeometrie's cases, the
// singular ones included) is refused as "FILE: what is wrong".
CGeometrieGough LireGeometrie(const std::string& chemin);
