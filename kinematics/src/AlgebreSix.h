#pragma once
// The small dense algebra of the kinematics: 3-vectors, the plate's rotation, 6x6 systems.
#include <array>

namespace goughkin
{

using Vecteur3 = std::array<double, 3>;
using Matrice3 = std::array<Vecteur3, 3>;
using Matrice6 = std::array<std::array<double, 6>, 6>;
using Vecteur6 = std::array<double, 6>;

// R = Rz(lacet) Ry(tangage) Rx(roulis).
Matrice3 CalculerRotation(double roulis, double tangage, double lacet);

inline Vecteur3 Tourner(const Matrice3& r, const Vecteur3& p)
{
  return {r[0][0] * p[0] + r[0][1] * p[1] + r[0][2] * p[2], r[1][0] * p[0] + r[1][1] * p[1] + r[1][2] * p[2],
          r[2][0] * p[0] + r[2][1] * p[1] + r[2][2] * p[2]};
}

inline Vecteur3 Croiser(const Vecteur3& a, const Vecteur3& b)
{
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Solves a x = b in place (x replaces b) by Gaussian elimination with partial pivoting; false, with
// `a` and `b` spoiled, when a pivot's magnitude falls under `pivotMin`.
bool Resoudre(Matrice6& a, Vecteur6& b, double pivotMin);

// The smallest singular value of `a` over its largest (0 when `a` is zero), from the eigenvalues of
// a^T a by cyclic Jacobi rotations.
double MesurerConditionnementInverse(const Matrice6& a);

} // namespace goughkin
