#include "JacobienneImage.h"

#include "ResolutionLineaire.h"

#include <scene/LectureScene.h>

CJacobienneImage CalculerJacobienneImage(const scene::CModeleCamera& camera, const scene::CModeleCible& cible,
                                         const CPosePlateau& pose)
{
  const scene::CPoseRigide plaque = scene::ConvertirPose(pose);
  const auto& rc = camera.mPose.mRotation; // the camera's axes as columns, in the base
  CJacobienneImage l;
  for (const auto& d : cible.mDisques) {
    // The disc's centre in the base (p), from the plate's origin (r), and in the camera (c).
    const double local[3] = {d[0], d[1], cible.mHauteur};
    double r[3], p[3], c[3];
    for (int i = 0; i < 3; ++i) {
      r[i] = 0;
      for (int j = 0; j < 3; ++j) r[i] += plaque.mRotation[i][j] * local[j];
      p[i] = r[i] + plaque.mTranslation[i];
    }
    for (int i = 0; i < 3; ++i) {
      c[i] = 0;
      for (int j = 0; j < 3; ++j) c[i] += rc[j][i] * (p[j] - camera.mPose.mTranslation[j]);
    }
    // dp = v + w x r = v - [r]x w; the camera sees R^T dp; u = f X / Z + u0 gives
    // du = f (dX - X/Z dZ) / Z, and v likewise.
    const double z = c[2];
    const double gu[3] = {camera.mFocale / z, 0, -camera.mFocale * c[0] / (z * z)};
    const double gv[3] = {0, camera.mFocale / z, -camera.mFocale * c[1] / (z * z)};
    for (const double* g : {gu, gv}) {
      // The row against dp in the base: g R^T.
      double a[3];
      for (int j = 0; j < 3; ++j) a[j] = g[0] * rc[j][0] + g[1] * rc[j][1] + g[2] * rc[j][2];
      // Against w: a . (w x r) = w . (r x a).
      l.push_back({a[0], a[1], a[2], r[1] * a[2] - r[2] * a[1], r[2] * a[0] - r[0] * a[2], r[0] * a[1] - r[1] * a[0]});
    }
  }
  return l;
}

CJacobienneImage CalculerJacobienneCourses(const scene::CModeleCamera& camera, const scene::CModeleCible& cible,
                                           const CCinematiqueGough& cinematique, const CPosePlateau& pose)
{
  const CJacobienneImage l = CalculerJacobienneImage(camera, cible, pose);
  const auto j = cinematique.CalculerJacobienne(pose);
  std::array<std::array<double, 6>, 6> a{};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 6; ++k) a[i][k] = j[i][k];
  // Each row of L J^-1 is x with J^T x = row.
  std::array<std::array<double, 6>, 6> at{};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 6; ++k) at[i][k] = a[k][i];
  CJacobienneImage resultat;
  for (const auto& ligne : l) resultat.push_back(ResoudreSysteme(at, ligne));
  return resultat;
}
