/*
 * Turns poses of the plate into leg lengths and strokes, and six strokes back into a pose. Each
 * calculation starts from the leg vectors at a pose, and one helper builds the Jacobian's rows
 * from them at the scale its caller asks for. The constructor sets the plate's radius first,
 * because its own forward solve at mid-stroke divides by it; the pose found becomes the default
 * start of later solves. No result is kept between calls, so a caller that follows a motion passes
 * the last pose itself.
 */
#include <goughkin/CCinematiqueGough.h>

#include "AlgebreSix.h"

#include <cmath>
#include <cstdio>

using namespace goughkin;

namespace
{

// A Newton pivot under this (the Jacobian's angular columns made lengths, so every entry is at most
// about 1) means the legs do not hold the plate in some direction.
constexpr double kPivotMin = 1e-10;

// Every argument is a double, so formats may hold floating conversions only: step counts are
// converted and printed with %.0f. Arguments the format does not use are ignored, and text past
// 255 characters is cut.
std::string Formater(const char* format, double a, double b = 0, double c = 0, double d = 0, double e = 0)
{
  char texte[256];
  std::snprintf(texte, sizeof texte, format, a, b, c, d, e);
  return texte;
}

bool EstFinie(const CPosePlateau& p)
{
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.roulis) &&
         std::isfinite(p.tangage) && std::isfinite(p.lacet);
}

// The legs' vectors from base joint to plate joint at `pose`, and the plate joints turned into the base
// frame's orientation (R p_i).
struct CJambes
{
  // Not normalised: the norm of each is the leg's length.
  std::array<Vecteur3, 6> vecteurs;
  // Turned but not moved by x, y, z: these are the lever arms about the plate's origin that the
  // Jacobian needs.
  std::array<Vecteur3, 6> tournes;
  Matrice3 rotation;
};

CJambes PlacerJambes(const CGeometrieGough& g, const CPosePlateau& pose)
{
  CJambes j;
  j.rotation = CalculerRotation(pose.roulis, pose.tangage, pose.lacet);
  for (int i = 0; i < 6; ++i) {
    j.tournes[i] = Tourner(j.rotation, g.ArticulationsPlateau()[i]);
    const CPoint3& b = g.ArticulationsBase()[i];
    // With no rotation, a plate joint at (0.1, 0, 0), a base joint at (0.2, 0, 0) and the plate at
    // z = 0.4, the leg is (-0.1, 0, 0.4).
    j.vecteurs[i] = {pose.x + j.tournes[i][0] - b[0], pose.y + j.tournes[i][1] - b[1], pose.z + j.tournes[i][2] - b[2]};
  }
  return j;
}

double Norme(const Vecteur3& v)
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Row i of the Jacobian on (v, w), its angular part divided by `rayon`.
void RemplirLigne(const Vecteur3& vecteur, const Vecteur3& tourne, double longueur, double rayon,
                  std::array<double, 6>& ligne)
{
  // A leg of length 0 has no direction: 0 / 0 makes the whole row not-a-number, which the
  // elimination's pivot test refuses.
  const Vecteur3 u = {vecteur[0] / longueur, vecteur[1] / longueur, vecteur[2] / longueur};
  const Vecteur3 m = Croiser(tourne, u);
  // A joint 0.15 m from the plate's origin has a moment of at most 0.15; divided by a radius of
  // 0.15 it is at most 1, like the entries of u. A `rayon` of 1 leaves the plain Jacobian.
  ligne = {u[0], u[1], u[2], m[0] / rayon, m[1] / rayon, m[2] / rayon};
}

} // namespace

CCinematiqueGough::CCinematiqueGough(const CGeometrieGough& geometrie) : mGeometrie(geometrie)
{
  double somme = 0;
  for (const CPoint3& p : mGeometrie.ArticulationsPlateau())
    somme += std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  // The radius is a divisor from here on, so joints all at the plate's origin get 1 instead of 0.
  mRayonPlateau = somme / 6 > 1e-9 ? somme / 6 : 1.0;

  // Start with no rotation, the plate's centre of joints above the base's, at the height where an
  // average leg at mid-stroke reaches.
  CPoint3 centreBase{}, centrePlateau{};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 3; ++k) {
      centreBase[k] += mGeometrie.ArticulationsBase()[i][k] / 6;
      centrePlateau[k] += mGeometrie.ArticulationsPlateau()[i][k] / 6;
    }
  const double longueur = mGeometrie.LongueurRentree() + mGeometrie.CourseMilieu();
  // Mean squared horizontal offset between the ends of a leg once both centres are aligned. In the
  // default geometry it is about 0.02432 m2 for each leg, and with a length of 0.415 m the height
  // is sqrt(0.172225 - 0.02432), about 0.3846 m.
  double horizontal = 0;
  for (int i = 0; i < 6; ++i) {
    const double dx = (mGeometrie.ArticulationsPlateau()[i][0] - centrePlateau[0]) -
                      (mGeometrie.ArticulationsBase()[i][0] - centreBase[0]);
    const double dy = (mGeometrie.ArticulationsPlateau()[i][1] - centrePlateau[1]) -
                      (mGeometrie.ArticulationsBase()[i][1] - centreBase[1]);
    horizontal += (dx * dx + dy * dy) / 6;
  }
  CPosePlateau depart;
  depart.x = centreBase[0] - centrePlateau[0];
  depart.y = centreBase[1] - centrePlateau[1];
  // When the offset exceeds the leg there is no real root; the plain length then serves, as this
  // is only a start for Newton.
  depart.z = centreBase[2] - centrePlateau[2] +
             (longueur * longueur > horizontal ? std::sqrt(longueur * longueur - horizontal) : longueur);
  std::array<double, 6> milieu;
  milieu.fill(mGeometrie.CourseMilieu());
  // The overload with a start pose is required here: the other one reads `mRepos`, which is not
  // set yet.
  const CResultatDirecte repos = CalculerDirecte(milieu, depart);
  if (!repos.pose) throw CErreurGeometrie("singular geometry: every leg at mid-stroke gives no pose: " + repos.message);
  mRepos = *repos.pose;
}

CResultatInverse CCinematiqueGough::CalculerInverse(const CPosePlateau& pose) const
{
  CResultatInverse r;
  if (!EstFinie(pose)) {
    r.longueurs.fill(NAN);
    r.courses.fill(NAN);
    r.message = "the pose is not finite";
    return r;
  }
  const CJambes j = PlacerJambes(mGeometrie, pose);
  // True until a leg fails. The loop still goes through all six legs, so every length and stroke
  // is filled in and the message names each leg out of range.
  r.atteignable = true;
  for (int i = 0; i < 6; ++i) {
    r.longueurs[i] = Norme(j.vecteurs[i]);
    r.courses[i] = r.longueurs[i] - mGeometrie.LongueurRentree();
    const double s = r.courses[i];
    // Both ends of the range count as reachable.
    if (s >= mGeometrie.CourseMin() && s <= mGeometrie.CourseMax()) continue;
    r.atteignable = false;
    const bool dessus = s > mGeometrie.CourseMax();
    const double ecart = dessus ? s - mGeometrie.CourseMax() : mGeometrie.CourseMin() - s;
    if (!r.message.empty()) r.message += "; ";
    r.message += "leg " + std::to_string(i) +
                 Formater(dessus ? " stroke %.9g m is %.9g m above its range %.9g to %.9g m"
                                 : " stroke %.9g m is %.9g m below its range %.9g to %.9g m",
                          s, ecart, mGeometrie.CourseMin(), mGeometrie.CourseMax());
  }
  return r;
}

// Six strokes can fit several poses, and the start decides which one Newton reaches; from home the
// answer does not depend on earlier calls.
CResultatDirecte CCinematiqueGough::CalculerDirecte(const std::array<double, 6>& courses) const
{
  return CalculerDirecte(courses, mRepos);
}

CResultatDirecte CCinematiqueGough::CalculerDirecte(const std::array<double, 6>& courses,
                                                    const CPosePlateau& depart) const
{
  CResultatDirecte r;
  std::array<double, 6> longueurs;
  for (int i = 0; i < 6; ++i) {
    longueurs[i] = mGeometrie.LongueurRentree() + courses[i];
    // A default retracted length of 0.345 m with a stroke of -0.345 m gives length 0 and is
    // refused. Returning here leaves `issue` at its initial `Invalide`.
    if (!std::isfinite(courses[i]) || !(longueurs[i] > 0)) {
      r.message = "leg " + std::to_string(i) + Formater(" stroke %.9g m gives no positive length", courses[i]);
      return r;
    }
  }
  if (!EstFinie(depart)) {
    r.message = "the start pose is not finite";
    return r;
  }

  // Newton on q = (x, y, z, roll, pitch, yaw), the angles scaled by the plate's radius so that every
  // unknown is a length: d(length_i)/dq = (u_i, ((R p_i) x u_i) E / rayon), with E mapping the Euler
  // angles' rates to the angular velocity.
  CPosePlateau q = depart;
  // No loop condition: each pass measures the errors at q, then returns or takes one step.
  // Convergence is tested before the step limit, so a pose reached by the last allowed step is
  // still accepted.
  for (r.pas = 0;; ++r.pas) {
    const CJambes j = PlacerJambes(mGeometrie, q);
    Vecteur6 ecarts;
    std::array<double, 6> l;
    r.residu = 0;
    for (int i = 0; i < 6; ++i) {
      l[i] = Norme(j.vecteurs[i]);
      ecarts[i] = longueurs[i] - l[i];
      // Comparisons with not-a-number are false, so without the isnan test a bad leg would go
      // unnoticed. Once stored, the not-a-number stays through the remaining legs and ends the
      // solve below.
      r.residu = std::fabs(ecarts[i]) > r.residu || std::isnan(ecarts[i]) ? std::fabs(ecarts[i]) : r.residu;
    }
    Matrice6 jacobienne;
    for (int i = 0; i < 6; ++i) RemplirLigne(j.vecteurs[i], j.tournes[i], l[i], mRayonPlateau, jacobienne[i]);
    if (r.residu < kResiduMax) {
      // Rated on the angular velocity columns, before the Euler mapping, so the choice of angles
      // does not affect the distance.
      r.distanceSingularite = MesurerConditionnementInverse(jacobienne);
      if (!(r.distanceSingularite >= kDistanceSingulariteMin)) {
        r.issue = CIssueDirecte::Singuliere;
        r.message = Formater("the pose found is singular (distance to a singularity %.3g, under %.3g)",
                             r.distanceSingularite, kDistanceSingulariteMin);
        return r;
      }
      r.issue = CIssueDirecte::Resolue;
      r.pose = q;
      return r;
    }
    if (r.pas == kPasMax || !std::isfinite(r.residu)) {
      r.issue = CIssueDirecte::NonConvergee;
      r.message = Formater("no pose found: a leg is still %.3g m off its length after %.0f steps", r.residu,
                           static_cast<double>(r.pas));
      return r;
    }
    // Columns of the Euler angles: the angular velocity of a unit rate of each.
    const double cl = std::cos(q.lacet), sl = std::sin(q.lacet), ct = std::cos(q.tangage), st = std::sin(q.tangage);
    // At zero angles these are the x, y and z axes. At a pitch of 90 degrees the roll column
    // becomes (0, 0, -1), opposite to yaw's, and the two can no longer be told apart.
    const Vecteur3 e[3] = {{cl * ct, sl * ct, -st}, {-sl, cl, 0}, {0, 0, 1}};
    Matrice6 a;
    for (int i = 0; i < 6; ++i) {
      for (int k = 0; k < 3; ++k) a[i][k] = jacobienne[i][k];
      for (int k = 0; k < 3; ++k)
        a[i][3 + k] = jacobienne[i][3] * e[k][0] + jacobienne[i][4] * e[k][1] + jacobienne[i][5] * e[k][2];
    }
    // `ecarts` goes in as target minus current length and comes out as the step to add to q.
    if (!Resoudre(a, ecarts, kPivotMin)) {
      r.issue = CIssueDirecte::Singuliere;
      r.message = Formater("singular Jacobian at step %.0f: the legs do not hold the plate", r.pas + 1.0);
      return r;
    }
    q.x += ecarts[0];
    q.y += ecarts[1];
    q.z += ecarts[2];
    // The angular unknowns are radius times angle: 0.0015 m at a radius of 0.15 m is 0.01 rad.
    // Angles are not wrapped to +-pi.
    q.roulis += ecarts[3] / mRayonPlateau;
    q.tangage += ecarts[4] / mRayonPlateau;
    q.lacet += ecarts[5] / mRayonPlateau;
  }
}

// Uses a radius of 1 so that the angular columns stay in metres per radian, unlike the scaled rows
// used in the solver.
CCinematiqueGough::CJacobienne CCinematiqueGough::CalculerJacobienne(const CPosePlateau& pose) const
{
  const CJambes j = PlacerJambes(mGeometrie, pose);
  CJacobienne jacobienne;
  for (int i = 0; i < 6; ++i) RemplirLigne(j.vecteurs[i], j.tournes[i], Norme(j.vecteurs[i]), 1.0, jacobienne[i]);
  return jacobienne;
}

// Scaled by the plate's radius as in the solver, so both give the same distance for the same pose;
// unscaled, the ratio would mix metres and radians.
double CCinematiqueGough::MesurerDistanceSingularite(const CPosePlateau& pose) const
{
  const CJambes j = PlacerJambes(mGeometrie, pose);
  Matrice6 jacobienne;
  for (int i = 0; i < 6; ++i)
    RemplirLigne(j.vecteurs[i], j.tournes[i], Norme(j.vecteurs[i]), mRayonPlateau, jacobienne[i]);
  return MesurerConditionnementInverse(jacobienne);
}
