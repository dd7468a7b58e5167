/*
 * Pushes a disc's conic through the plane's homography, then subtracts the projected disc centre
 * from the centre of the resulting ellipse. No focal length enters, so multiplying the offset by
 * one gives pixels.
 */
#include "DecalageCentroide.h"

#include <cmath>

#include <visp3/core/vpMatrix.h>

bool CalculerDecalageCentroide(const vpHomogeneousMatrix& cMt, double X, double Y, double r, double& dx, double& dy)
{
  // The plane's homography to the image, H = [r1 r2 t], and the disc's conic in the plane.
  vpMatrix H(3, 3), Q(3, 3);
  for (unsigned i = 0; i < 3; ++i) {
    H[i][0] = cMt[i][0];
    H[i][1] = cMt[i][1];
    H[i][2] = cMt[i][3];
  }
  Q[0][0] = 1;
  Q[1][1] = 1;
  Q[0][2] = Q[2][0] = -X;
  Q[1][2] = Q[2][1] = -Y;
  Q[2][2] = X * X + Y * Y - r * r;
  const vpMatrix Hi = H.inverseByLU();
  const vpMatrix C = Hi.t() * Q * Hi; // the image's conic
  const double a = C[0][0], b = 0.5 * (C[0][1] + C[1][0]), c = C[1][1];
  const double d = 0.5 * (C[0][2] + C[2][0]), e = 0.5 * (C[1][2] + C[2][1]);
  const double det = a * c - b * b;
  // Positive means an ellipse, zero a parabola, negative a hyperbola; the negated test also
  // refuses NaN.
  if (!(det > 0)) {
    return false;
  }
  // The conic's gradient vanishes here: a x + b y = -d and b x + c y = -e.
  const double xc = (-d * c + e * b) / det, yc = (-e * a + d * b) / det;
  const double Zc = cMt[2][0] * X + cMt[2][1] * Y + cMt[2][3];
  const double xp = (cMt[0][0] * X + cMt[0][1] * Y + cMt[0][3]) / Zc;
  const double yp = (cMt[1][0] * X + cMt[1][1] * Y + cMt[1][3]) / Zc;
  dx = xc - xp;
  dy = yc - yp;
  return std::isfinite(dx) && std::isfinite(dy);
}
