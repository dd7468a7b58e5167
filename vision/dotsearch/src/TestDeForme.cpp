#include "TestDeForme.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
// vpDot2 turns the ellipse points into pixels with a plain (unsigned int) conversion; on x86-64
// that truncates to a 64-bit integer and keeps its low 32 bits, and any value out of that range
// (NaN included) gives 2^63, whose low bits are 0. Negative coordinates thus fall outside the image.
unsigned EnPixel(double x)
{
  if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
  return static_cast<unsigned>(static_cast<uint64_t>(static_cast<int64_t>(x)));
}

// The angles of vpDot2's 20 ellipse points, summed step by step as its loop sums them (which
// gives 21 points), with their cosines and sines, worked out once.
struct CAngles
{
  std::vector<double> mCos, mSin;
  CAngles()
  {
    const double pas = 2 * M_PI / 20;
    for (double theta = 0.; theta < 2 * M_PI; theta += pas) {
      mCos.push_back(std::cos(theta));
      mSin.push_back(std::sin(theta));
    }
  }
};
const CAngles kAngles;

// Point k of vpDot2's ellipse of semi-axes a1 and a2, turned by the angle of cosine cosA and sine
// sinA and scaled by coefficient around the centre (cogU, cogV), with vpDot2's arithmetic.
struct CPointEllipse
{
  double mU, mV;
};
CPointEllipse PointEllipse(double cogU, double cogV, double coefficient, double a1, double a2, double cosA, double sinA,
                           size_t k)
{
  const double c = kAngles.mCos[k], s = kAngles.mSin[k];
  return {cogU + coefficient * (a1 * cosA * c - a2 * sinA * s), cogV + coefficient * (a1 * sinA * c + a2 * cosA * s)};
}

// The cosine and sine of half the angle of (x, y), from square roots rather than libm's atan2, cos
// and sin: within 1e-14 of those of 0.5 * atan2(y, x), which libm gives within a few units of the
// last place. False where (x, y) is too small, too large or not a number for that.
bool CosSinDemiAngle(double x, double y, double& c, double& s)
{
  const double r = std::sqrt(x * x + y * y);
  if (!(r > 1e-150 && r < 1e150)) return false;
  // The half angle lies in [-pi/2, pi/2]: cos = sqrt((r + x) / 2r), and sin = y / (2 r cos), both
  // from t = sqrt(2 r (r + x)) = 2 r cos, without a wait on one another. Near pi (x < 0), the
  // sine is the one worked out from the root, of r - x.
  if (x >= 0) {
    const double t = std::sqrt(2 * r * (r + x));
    c = t / (2 * r);
    s = y / t;
  } else {
    const double t = std::sqrt(2 * r * (r - x));
    s = std::copysign(t / (2 * r), y);
    c = std::fabs(y) / t;
  }
  return true;
}

// Whether x, worked out with sines and cosines off by at most 1e-14, is far enough from any whole
// number that vpDot2's own would give the same pixel (the error it makes is far below ecart).
bool PixelCertain(double x, double ecart)
{
  if (!(std::fabs(x) < 1e15)) return false;
  // The distance to the whole numbers below and above, from a truncation (std::round is a call).
  const double fraction = std::fabs(x - static_cast<double>(static_cast<int64_t>(x)));
  return fraction > ecart && 1 - fraction > ecart;
}
} // namespace

bool PasseLeTestDeForme(const CMomentsContour& m, double cogU, double cogV, const vpDot2& gabarit,
                        const CContoursBande& bande)
{
  const double precision = gabarit.getEllipsoidShapePrecision();
  if (!(std::fabs(precision) > std::numeric_limits<double>::epsilon())) return true;
  const int mauvaisMax = static_cast<int>(20 * gabarit.getEllipsoidBadPointsPercentage());

  const double m00 = m.m00, m10 = m.m10, m01 = m.m01, m11 = m.m11, m20 = m.m20, m02 = m.m02;
  const double tmp1 = (m01 * m01 - m10 * m10) / m00 + (m20 - m02);
  const double tmp2 = m11 - m10 * m01 / m00;
  const double racine = std::sqrt(tmp1 * tmp1 + 4 * tmp2 * tmp2);
  double a1 = std::sqrt(2 / m00 * ((m20 + m02) - (m10 * m10 + m01 * m01) / m00 + racine));
  double a2 = std::sqrt(2 / m00 * ((m20 + m02) - (m10 * m10 + m01 * m01) / m00 - racine));
  const double y = 2 * (m11 * m00 - m10 * m01), x = ((m20 - m02) * m00 - m10 * m10 + m01 * m01);
  const size_t points = kAngles.mCos.size();

  // Inside: the points must be in the band. vpDot2 tests them all; the count can only grow.
  a1 -= 1.0;
  a2 -= 1.0;
  int mauvais = 0;
  // Most candidates fail here, at their first points: where the points' pixels are certain with
  // sines and cosines from square roots, the failure is found without libm (whose atan2 and sincos
  // cost more than the rest of the test). Anything else is decided below with vpDot2's own.
  double cosApproche, sinApproche;
  if (CosSinDemiAngle(x, y, cosApproche, sinApproche)) {
    const double ecart =
      1e-9 * (1 + std::fabs(cogU) + std::fabs(cogV) + std::fabs(precision * a1) + std::fabs(precision * a2));
    for (size_t k = 0; k < points; ++k) {
      const CPointEllipse p = PointEllipse(cogU, cogV, precision, a1, a2, cosApproche, sinApproche, k);
      if (!PixelCertain(p.mU, ecart) || !PixelCertain(p.mV, ecart)) break;
      if (!bande.EstDansBandeSelonCarte(EnPixel(p.mU), EnPixel(p.mV)) && ++mauvais > mauvaisMax) return false;
    }
    mauvais = 0;
  }
  const double alpha = 0.5 * std::atan2(y, x);
  const double cosAlpha = std::cos(alpha), sinAlpha = std::sin(alpha);
  for (size_t k = 0; k < points; ++k) {
    const CPointEllipse p = PointEllipse(cogU, cogV, precision, a1, a2, cosAlpha, sinAlpha, k);
    if (!bande.EstDansBandeSelonCarte(EnPixel(p.mU), EnPixel(p.mV)) && ++mauvais > mauvaisMax) return false;
  }

  // Outside: the points in the image must be outside the band.
  a1 += 2.0;
  a2 += 2.0;
  const double coefficientExterieur = 2 - precision;
  mauvais = 0;
  for (size_t k = 0; k < points; ++k) {
    const CPointEllipse p = PointEllipse(cogU, cogV, coefficientExterieur, a1, a2, cosAlpha, sinAlpha, k);
    const unsigned u = EnPixel(p.mU), v = EnPixel(p.mV);
    // vpDot2 skips the points outside its search area, the whole image
    if (bande.EstDansImage(u, v) && bande.EstDansBandeSelonCarte(u, v) && ++mauvais > mauvaisMax) return false;
  }
  return true;
}
