#pragma once
// The kinematics of the platform: from a pose of the plate to the legs' lengths and strokes (inverse),
// from the six strokes back to the pose (forward), and the Jacobian between them.
//
// Conventions (see CPosePlateau.h and CGeometrieGough.h): poses in metres and radians with
// R = Rz(lacet) Ry(tangage) Rx(roulis); a leg's length is the retracted length plus its stroke.
//
// The forward kinematics solves for the pose by Newton's method from a start pose (the last pose
// solved, or home), until every leg's length is within kResiduMax of its target. It reports a failure
// (no convergence within kPasMax steps, a singular Jacobian on the way, or a pose whose distance to a
// singularity is under kDistanceSingulariteMin) and then gives no pose. The Euler angles are those of
// R above: poses with a pitch near +-90 degrees cannot be solved for (the angles lose a degree of
// freedom there), far beyond the platform's reach.
//
// Home: the pose the forward kinematics gives for every leg at mid-stroke, started with no rotation
// above the base joints' centre; for the default geometry, no rotation and z of about 0.3846 m.
//
// Objects are immutable once built: one may be shared by threads.
#include <goughkin/CGeometrieGough.h>
#include <goughkin/CPosePlateau.h>

#include <array>
#include <optional>
#include <string>

// The six lengths and strokes of a pose, leg 0 first, and whether every stroke lies within range.
struct CResultatInverse
{
  std::array<double, 6> longueurs{}; // metres
  std::array<double, 6> courses{};   // metres: length minus the retracted length
  bool atteignable = false;
  // When not reachable: which legs are out of range and by how much, e.g.
  // "leg 2 stroke 0.151 m is 0.011 m above its range 0 to 0.14 m".
  std::string message;
};

enum class CIssueDirecte
{
  Resolue,
  NonConvergee, // no pose within kPasMax steps: the strokes may not be assemblable
  Singuliere,   // the Jacobian was singular on the way, or the pose is too close to a singularity
  Invalide      // a stroke that is not a finite number, or a length that is not positive
};

// The pose six strokes give, or why there is none.
struct CResultatDirecte
{
  CIssueDirecte issue = CIssueDirecte::Invalide;
  std::optional<CPosePlateau> pose; // only when solved
  int pas = 0;                      // Newton steps taken
  double residu = 0;                // largest leg length error at the last step, metres
  // Distance of the solved pose to a singularity: the smallest singular value of the Jacobian (its
  // angular columns made lengths by the plate's radius) over its largest, 0 (singular) to 1.
  double distanceSingularite = 0;
  std::string message; // what failed, when not solved
};

class CCinematiqueGough
{
public:
  static constexpr int kPasMax = 30;          // Newton steps before giving up
  static constexpr double kResiduMax = 1e-12; // metres: leg length error at convergence
  static constexpr double kDistanceSingulariteMin =
    1e-6; // below it, 1e-12 m on the legs no longer pins the pose to 1e-6 m

  // Works out home; throws CErreurGeometrie when the legs at mid-stroke hold the plate at no regular
  // pose (a singular geometry, such as every plate joint at one point).
  explicit CCinematiqueGough(const CGeometrieGough& geometrie = CGeometrieGough());

  const CGeometrieGough& Geometrie() const { return mGeometrie; }
  const CPosePlateau& PoseRepos() const { return mRepos; }

  // Lengths and strokes at `pose`; `atteignable` is false (with its message) when a stroke lies
  // outside [CourseMin, CourseMax] or the pose is not finite.
  CResultatInverse CalculerInverse(const CPosePlateau& pose) const;

  // The pose of six strokes (metres, leg 0 first), by Newton from `depart`, or from home. Strokes
  // slightly beyond the range (a sensor at an end stop) are solved as given.
  CResultatDirecte CalculerDirecte(const std::array<double, 6>& courses, const CPosePlateau& depart) const;
  CResultatDirecte CalculerDirecte(const std::array<double, 6>& courses) const;

  // The Jacobian of the legs' length rates on the plate's velocity at `pose`:
  // length rate of leg i = sum over j of J[i][j] v[j], with v = (vx, vy, vz, wx, wy, wz) the velocity
  // of the plate frame's origin and the plate's angular velocity, both in the base frame (m/s, rad/s).
  // Row i is (u_i, (R p_i) x u_i), u_i the unit vector along leg i from its base joint.
  using CJacobienne = std::array<std::array<double, 6>, 6>;
  CJacobienne CalculerJacobienne(const CPosePlateau& pose) const;

  // The distance to a singularity at `pose` (see CResultatDirecte::distanceSingularite).
  double MesurerDistanceSingularite(const CPosePlateau& pose) const;

private:
  CGeometrieGough mGeometrie;
  double mRayonPlateau; // mean distance of the plate joints from the plate origin (1 when it is 0)
  CPosePlateau mRepos;
};
