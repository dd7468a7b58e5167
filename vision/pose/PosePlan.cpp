/*
 * Estimates the pose of a plane from points on it and their normalised images. CalculerHomographie
 * fits a 3x3 map by linear least squares, PoseDepuisHomographie turns such a map into a rotation
 * and a translation, and AjusterANormaleFixe refines a pose while its normal stays put.
 * ErreurReprojection scores a pose in pixels, so that candidates can be compared. The functions
 * share no state; the homography and the pose pass between them through the caller.
 */
#include "PosePlan.h"

#include <cmath>
#include <limits>

namespace
{
// Centre and scale that bring a set of 2-D points to mean 0 and mean distance sqrt(2).
struct CNormalisation
{
  double cx = 0, cy = 0, s = 1;
};

// Divides by the number of points, so the caller must refuse an empty set first. Corners at
// (+-0.06, +-0.06) lie 0.0849 from their mean, which gives s = 16.67 and moves them to (+-1, +-1).
template <typename Lire>
CNormalisation Normaliser(const std::vector<CCorrespondance>& c, Lire lire)
{
  CNormalisation n;
  for (const auto& p : c) {
    n.cx += lire(p)[0];
    n.cy += lire(p)[1];
  }
  n.cx /= c.size();
  n.cy /= c.size();
  double d = 0;
  for (const auto& p : c) {
    d += std::hypot(lire(p)[0] - n.cx, lire(p)[1] - n.cy);
  }
  d /= c.size();
  // A scale of 0 marks points that all coincide; CalculerHomographie tests for it before it
  // divides by s.
  n.s = d > 0 ? std::sqrt(2.0) / d : 0;
  return n;
}

// Solves A x = b for a symmetric 8x8 system by Gaussian elimination with partial pivoting.
bool Resoudre8(double A[8][8], double b[8], double x[8])
{
  for (int k = 0; k < 8; ++k) {
    int p = k;
    for (int i = k + 1; i < 8; ++i) {
      if (std::fabs(A[i][k]) > std::fabs(A[p][k])) {
        p = i;
      }
    }
    // The threshold is absolute, which makes sense only because the caller normalises its points
    // and so keeps the entries of A near unit size. A and b are overwritten by the elimination,
    // even when it fails.
    if (std::fabs(A[p][k]) < 1e-12) {
      return false;
    }
    if (p != k) {
      for (int j = 0; j < 8; ++j) {
        std::swap(A[k][j], A[p][j]);
      }
      std::swap(b[k], b[p]);
    }
    for (int i = k + 1; i < 8; ++i) {
      const double m = A[i][k] / A[k][k];
      for (int j = k; j < 8; ++j) {
        A[i][j] -= m * A[k][j];
      }
      b[i] -= m * b[k];
    }
  }
  // A is now upper triangular, so each unknown needs only those after it, already solved.
  for (int k = 7; k >= 0; --k) {
    double s = b[k];
    for (int j = k + 1; j < 8; ++j) {
      s -= A[k][j] * x[j];
    }
    x[k] = s / A[k][k];
  }
  return true;
}
} // namespace

bool CalculerHomographie(const std::vector<CCorrespondance>& c, std::array<double, 9>& H)
{
  if (c.size() < 4) {
    return false;
  }
  const CNormalisation nm = Normaliser(c, [](const CCorrespondance& p) { return std::array<double, 2>{p.X, p.Y}; });
  const CNormalisation ni = Normaliser(c, [](const CCorrespondance& p) { return std::array<double, 2>{p.x, p.y}; });
  if (nm.s == 0 || ni.s == 0) {
    return false;
  }
  // Normal equations of the two rows each correspondence gives, with h33 = 1: the target is in
  // front of the camera, so its centre's image is finite.
  double A[8][8] = {};
  double b[8] = {};
  for (const auto& p : c) {
    const double X = (p.X - nm.cx) * nm.s, Y = (p.Y - nm.cy) * nm.s;
    const double x = (p.x - ni.cx) * ni.s, y = (p.y - ni.cy) * ni.s;
    // From x = (h0 X + h1 Y + h2) / (h6 X + h7 Y + 1), multiplied out so that it is linear in h;
    // l2 does the same for y.
    const double l1[8] = {X, Y, 1, 0, 0, 0, -x * X, -x * Y};
    const double l2[8] = {0, 0, 0, X, Y, 1, -y * X, -y * Y};
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) {
        // Four points give eight rows for eight unknowns, an exact fit; further points make it a
        // least squares fit of these multiplied-out equations, not of pixel distances.
        A[i][j] += l1[i] * l1[j] + l2[i] * l2[j];
      }
      b[i] += l1[i] * x + l2[i] * y;
    }
  }
  double h[8];
  if (!Resoudre8(A, b, h)) {
    return false;
  }
  // Back to the plane's and the image's own units: H = Ti^-1 Hn Tm.
  const double Hn[3][3] = {{h[0], h[1], h[2]}, {h[3], h[4], h[5]}, {h[6], h[7], 1}};
  const double Tm[3][3] = {{nm.s, 0, -nm.s * nm.cx}, {0, nm.s, -nm.s * nm.cy}, {0, 0, 1}};
  const double Ti[3][3] = {{1 / ni.s, 0, ni.cx}, {0, 1 / ni.s, ni.cy}, {0, 0, 1}};
  double M[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        M[i][j] += Hn[i][k] * Tm[k][j];
      }
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) {
        s += Ti[i][k] * M[k][j];
      }
      H[3 * i + j] = s;
    }
  }
  // One sum checks all nine entries, since a NaN or an infinity in any of them leaves it
  // non-finite.
  return std::isfinite(H[0] + H[1] + H[2] + H[3] + H[4] + H[5] + H[6] + H[7] + H[8]);
}

bool PoseDepuisHomographie(const std::array<double, 9>& H, vpHomogeneousMatrix& cMt)
{
  // In normalised coordinates H is [r1 r2 t] times an unknown factor, so its columns give two axes
  // and the origin.
  double h1[3] = {H[0], H[3], H[6]}, h2[3] = {H[1], H[4], H[7]}, h3[3] = {H[2], H[5], H[8]};
  const double n1 = std::sqrt(h1[0] * h1[0] + h1[1] * h1[1] + h1[2] * h1[2]);
  const double n2 = std::sqrt(h2[0] * h2[0] + h2[1] * h2[1] + h2[2] * h2[2]);
  if (!(n1 > 0 && n2 > 0)) {
    return false;
  }
  // The axes must have unit length, so the mean length of the first two columns gives the factor:
  // lengths 1.9 and 2.1 give l = 1.
  double l = 2 / (n1 + n2);
  if (h3[2] < 0) {
    l = -l; // the plane's origin in front of the camera
  }
  double r1[3], r2[3], r3[3], t[3];
  for (int i = 0; i < 3; ++i) {
    r1[i] = h1[i] / n1 * (l > 0 ? 1 : -1);
    r2[i] = l * h2[i];
    t[i] = l * h3[i];
  }
  const double d = r1[0] * r2[0] + r1[1] * r2[1] + r1[2] * r2[2];
  for (int i = 0; i < 3; ++i) {
    // Noise leaves the two axes slightly off square. r1 is kept and r2 loses its part along r1,
    // then is brought back to unit length.
    r2[i] -= d * r1[i];
  }
  const double nr2 = std::sqrt(r2[0] * r2[0] + r2[1] * r2[1] + r2[2] * r2[2]);
  if (!(nr2 > 0)) {
    return false;
  }
  for (double& v : r2) {
    v /= nr2;
  }
  // The cross product completes a right-handed frame. A camera straight above has r3 = (0, 0, -1)
  // and t = (0, 0, 0.5), a dot product of -0.5, which the test below accepts.
  r3[0] = r1[1] * r2[2] - r1[2] * r2[1];
  r3[1] = r1[2] * r2[0] - r1[0] * r2[2];
  r3[2] = r1[0] * r2[1] - r1[1] * r2[0];
  // Seen from the face the normal points to: the camera on the normal's side of the plane.
  if (r3[0] * t[0] + r3[1] * t[1] + r3[2] * t[2] >= 0) {
    return false;
  }
  // cMt is written only here, so a refused homography leaves the caller's matrix as it was.
  for (int i = 0; i < 3; ++i) {
    cMt[i][0] = r1[i];
    cMt[i][1] = r2[i];
    cMt[i][2] = r3[i];
    cMt[i][3] = t[i];
  }
  return true;
}

double ErreurReprojection(const std::vector<CCorrespondance>& c, const vpHomogeneousMatrix& cMt, double focale)
{
  if (c.empty()) {
    return std::numeric_limits<double>::infinity();
  }
  double s = 0;
  for (const auto& p : c) {
    const double Xc = cMt[0][0] * p.X + cMt[0][1] * p.Y + cMt[0][3];
    const double Yc = cMt[1][0] * p.X + cMt[1][1] * p.Y + cMt[1][3];
    const double Zc = cMt[2][0] * p.X + cMt[2][1] * p.Y + cMt[2][3];
    if (!(Zc > 0)) {
      // A point at or behind the camera's plane has no image; infinity ranks such a pose behind
      // every finite error.
      return std::numeric_limits<double>::infinity();
    }
    const double dx = Xc / Zc - p.x, dy = Yc / Zc - p.y;
    s += dx * dx + dy * dy;
  }
  // The mean is over points, not coordinates: two points, one exact and one off by 0.001, give
  // 0.57 pixels at a focal length of 800.
  return focale * std::sqrt(s / c.size());
}

namespace
{
// The pose at parameters q (translation added, turn about the normal n) from the start pose.
vpHomogeneousMatrix PoseParametree(const vpHomogeneousMatrix& depart, const double q[4])
{
  const vpRotationMatrix R = depart.getRotationMatrix();
  // The axis is the third column of R, the normal itself, so tour * R leaves that column unchanged
  // whatever q[3] is.
  const vpRotationMatrix tour(vpThetaUVector(q[3] * R[0][2], q[3] * R[1][2], q[3] * R[2][2]));
  return vpHomogeneousMatrix(vpTranslationVector(depart[0][3] + q[0], depart[1][3] + q[1], depart[2][3] + q[2]),
                             tour * R);
}

void Residus(const std::vector<CCorrespondance>& c, const vpHomogeneousMatrix& M, std::vector<double>& r)
{
  r.resize(2 * c.size());
  for (size_t i = 0; i < c.size(); ++i) {
    const auto& p = c[i];
    const double Xc = M[0][0] * p.X + M[0][1] * p.Y + M[0][3];
    const double Yc = M[1][0] * p.X + M[1][1] * p.Y + M[1][3];
    const double Zc = M[2][0] * p.X + M[2][1] * p.Y + M[2][3];
    // Two entries per point, x then y; the Jacobian's rows follow the same order.
    r[2 * i] = Xc / Zc - p.x;
    r[2 * i + 1] = Yc / Zc - p.y;
  }
}
} // namespace

vpHomogeneousMatrix AjusterANormaleFixe(const std::vector<CCorrespondance>& c, const vpHomogeneousMatrix& cMt)
{
  const int kIterations = 8;
  const double kPas = 1e-7; // finite differences: metres and radians, far above rounding
  vpHomogeneousMatrix M = cMt;
  std::vector<double> r0, r1;
  // Each pass linearises afresh about the current M, so the parameters restart from zero. All the
  // passes run, with no convergence test.
  for (int it = 0; it < kIterations; ++it) {
    Residus(c, M, r0);
    std::vector<std::array<double, 4>> J(r0.size());
    for (int k = 0; k < 4; ++k) {
      double q[4] = {0, 0, 0, 0};
      q[k] = kPas;
      Residus(c, PoseParametree(M, q), r1);
      for (size_t i = 0; i < r0.size(); ++i) {
        J[i][k] = (r1[i] - r0[i]) / kPas;
      }
    }
    double A[4][4] = {}, b[4] = {};
    for (size_t i = 0; i < r0.size(); ++i) {
      for (int k = 0; k < 4; ++k) {
        // Builds J^T J q = -J^T r, whose solution is the step that minimises the linearised error.
        b[k] -= J[i][k] * r0[i];
        for (int l = 0; l < 4; ++l) {
          A[k][l] += J[i][k] * J[i][l];
        }
      }
    }
    // 4x4 by Gaussian elimination; the system is positive definite for four points or more.
    for (int k = 0; k < 4; ++k) {
      // No row exchange is needed for a positive definite matrix. A zero or NaN pivot ends the
      // refinement with the last pose reached; without any correspondence that is the input pose.
      if (!(std::fabs(A[k][k]) > 0)) {
        return M;
      }
      for (int i = k + 1; i < 4; ++i) {
        const double m = A[i][k] / A[k][k];
        for (int j = k; j < 4; ++j) {
          A[i][j] -= m * A[k][j];
        }
        b[i] -= m * b[k];
      }
    }
    double q[4];
    for (int k = 3; k >= 0; --k) {
      double s = b[k];
      for (int j = k + 1; j < 4; ++j) {
        s -= A[k][j] * q[j];
      }
      q[k] = s / A[k][k];
    }
    M = PoseParametree(M, q);
  }
  return M;
}
