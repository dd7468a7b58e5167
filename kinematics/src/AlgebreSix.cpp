/*
 * Builds the plate's rotation and does the two 6x6 jobs of the kinematics: solving for a step, and
 * rating how near a Jacobian is to singular. The functions share no state. The solver overwrites
 * both its arguments, so a caller that needs the matrix afterwards must pass a copy; the rating
 * leaves its argument untouched.
 */
#include "AlgebreSix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace goughkin
{

Matrice3 CalculerRotation(double roulis, double tangage, double lacet)
{
  const double cr = std::cos(roulis), sr = std::sin(roulis);
  const double ct = std::cos(tangage), st = std::sin(tangage);
  const double cl = std::cos(lacet), sl = std::sin(lacet);
  return {{{cl * ct, cl * st * sr - sl * cr, cl * st * cr + sl * sr},
           {sl * ct, sl * st * sr + cl * cr, sl * st * cr - cl * sr},
           {-st, ct * sr, ct * cr}}};
}

// `pivotMin` is absolute, so the scale the caller gives to `a` decides what counts as singular.
bool Resoudre(Matrice6& a, Vecteur6& b, double pivotMin)
{
  for (int c = 0; c < 6; ++c) {
    int pivot = c;
    for (int l = c + 1; l < 6; ++l)
      if (std::fabs(a[l][c]) > std::fabs(a[pivot][c])) pivot = l;
    // Also catches a not-a-number pivot: the comparison below fails for it.
    if (!(std::fabs(a[pivot][c]) >= pivotMin)) return false;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int l = c + 1; l < 6; ++l) {
      const double f = a[l][c] / a[c][c];
      // Column c under the pivot is left uncleared: back substitution reads the upper triangle
      // only.
      for (int k = c + 1; k < 6; ++k) a[l][k] -= f * a[c][k];
      b[l] -= f * b[c];
    }
  }
  // Last unknown first: b[k] for k > c already holds the solution.
  for (int c = 5; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < 6; ++k) s -= a[c][k] * b[k];
    b[c] = s / a[c][c];
  }
  return true;
}

double MesurerConditionnementInverse(const Matrice6& a)
{
  // a^T a is symmetric and its eigenvalues are the squared singular values, hence the square root
  // at the end.
  Matrice6 m{};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      double s = 0;
      for (int k = 0; k < 6; ++k) s += a[k][i] * a[k][j];
      m[i][j] = s;
    }
  // Cyclic Jacobi: each rotation zeroes one off-diagonal pair; a few sweeps bring the rest to rounding.
  for (int balayage = 0; balayage < 30; ++balayage) {
    double horsDiagonale = 0, diagonale = 0;
    for (int i = 0; i < 6; ++i) {
      diagonale += m[i][i] * m[i][i];
      for (int j = i + 1; j < 6; ++j) horsDiagonale += m[i][j] * m[i][j];
    }
    if (horsDiagonale <= 1e-32 * diagonale) break;
    for (int p = 0; p < 5; ++p)
      for (int q = p + 1; q < 6; ++q) {
        if (m[p][q] == 0) continue;
        const double theta = (m[q][q] - m[p][p]) / (2 * m[p][q]);
        // The smaller root keeps the turn within 45 degrees. Equal diagonals 2 and 2 with 1 beside
        // them give theta 0, t 1 and a new diagonal of 1 and 3.
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 6; ++k) {
          const double mkp = m[k][p], mkq = m[k][q];
          m[k][p] = c * mkp - s * mkq;
          m[k][q] = s * mkp + c * mkq;
        }
        for (int k = 0; k < 6; ++k) {
          const double mpk = m[p][k], mqk = m[q][k];
          m[p][k] = c * mpk - s * mqk;
          m[q][k] = s * mpk + c * mqk;
        }
      }
  }
  double plusGrande = 0, plusPetite = HUGE_VAL;
  for (int i = 0; i < 6; ++i) {
    plusGrande = std::max(plusGrande, m[i][i]);
    plusPetite = std::min(plusPetite, m[i][i]);
  }
  if (!(plusGrande > 0)) return 0;
  // Rounding can leave a tiny negative eigenvalue; clamping it avoids the root of a negative
  // number.
  return std::sqrt(std::max(plusPetite, 0.0) / plusGrande);
}

} // namespace goughkin
