#include "FormeEllipse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "CDoubleX87.h"

namespace
{
// vpDot2 turns the ellipse points into pixels with a plain (unsigned int) conversion; on x86 (SSE2
// on x86-64, the x87 unit on 32-bit x86) that truncates to a 64-bit integer and keeps its low 32
// bits, and any value out of that range (NaN included) gives 2^63, whose low bits are 0. Negative coordinates thus fall
// outside the image.
unsigned EnPixel(double x)
{
  if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
  return static_cast<unsigned>(static_cast<uint64_t>(static_cast<int64_t>(x)));
}

// The angles of vpDot2's 20 ellipse points, summed step by step as its loop sums them (which
// gives 21 points) in the arithmetic R, with their cosines and sines, worked out once.
template <class R>
struct CAngles
{
  std::vector<double> mTheta, mCos, mSin;
  CAngles()
  {
    const double pas = 2 * M_PI / 20; // a constant of the compiler in both
    for (R theta = 0.; theta < R(2 * M_PI); theta += pas) {
      mTheta.push_back(Valeur(theta));
      mCos.push_back(std::cos(Valeur(theta)));
      mSin.push_back(std::sin(Valeur(theta)));
    }
  }
};
const CAngles<double> kAngles;
const CAngles<CDoubleX87> kAnglesX87;
template <class R>
const CAngles<R>& Angles();
template <>
const CAngles<double>& Angles<double>()
{
  return kAngles;
}
template <>
const CAngles<CDoubleX87>& Angles<CDoubleX87>()
{
  return kAnglesX87;
}

// What vpDot2's test works out of the moments before its points, in the arithmetic R: the centre,
// the semi-axes less one pixel, the arguments of the angle's atan2, and the number of bad points
// allowed (from a product that x87 code may truncate unrounded: both are kept).
template <class R>
struct CEllipse
{
  R mCogU, mCogV, mA1, mA2;
  double mY, mX;
  int mMauvaisMin, mMauvaisMax;
};

template <class R>
CEllipse<R> CalculerEllipse(const CMomentsContour& m, double pourcentage)
{
  const R m00 = m.m00, m10 = m.m10, m01 = m.m01, m11 = m.m11, m20 = m.m20, m02 = m.m02;
  CEllipse<R> e;
  e.mCogU = m10 / m00;
  e.mCogV = m01 / m00;
  const R tmp1 = (m01 * m01 - m10 * m10) / m00 + (m20 - m02);
  const R tmp2 = m11 - m10 * m01 / m00;
  const R racine = Racine(tmp1 * tmp1 + R(4) * tmp2 * tmp2);
  e.mA1 = Racine(R(2) / m00 * ((m20 + m02) - (m10 * m10 + m01 * m01) / m00 + racine)) - R(1.0);
  e.mA2 = Racine(R(2) / m00 * ((m20 + m02) - (m10 * m10 + m01 * m01) / m00 - racine)) - R(1.0);
  e.mY = Valeur(R(2) * (m11 * m00 - m10 * m01));
  e.mX = Valeur((m20 - m02) * m00 - m10 * m10 + m01 * m01);
  e.mMauvaisMin = e.mMauvaisMax = static_cast<int>(Valeur(R(20) * R(pourcentage)));
  if (std::is_same<R, CDoubleX87>::value) {
    const int large = static_cast<int>(20.0L * pourcentage);
    e.mMauvaisMin = std::min(e.mMauvaisMin, large);
    e.mMauvaisMax = std::max(e.mMauvaisMax, large);
  }
  return e;
}

template <class R>
bool MemeEllipse(const CEllipse<double>& a, const CEllipse<R>& b)
{
  return MemeDouble(a.mCogU, Valeur(b.mCogU)) && MemeDouble(a.mCogV, Valeur(b.mCogV)) &&
         MemeDouble(a.mA1, Valeur(b.mA1)) && MemeDouble(a.mA2, Valeur(b.mA2)) && MemeDouble(a.mY, b.mY) &&
         MemeDouble(a.mX, b.mX) && a.mMauvaisMin == b.mMauvaisMin && a.mMauvaisMax == b.mMauvaisMax;
}

// The pixels of vpDot2's 21 points of the ellipse e, its axes grown by croissance and scaled by
// coefficient, in the arithmetic R.
struct CPixel
{
  unsigned mU, mV;
  bool operator!=(const CPixel& p) const { return mU != p.mU || mV != p.mV; }
};
constexpr size_t kPointsMax = 24;

template <class R>
size_t PixelsEllipse(const CEllipse<R>& e, R coefficient, double croissance, CPixel pixels[kPointsMax])
{
  const CAngles<R>& angles = Angles<R>();
  const R alpha = R(0.5) * R(std::atan2(e.mY, e.mX));
  const R cosAlpha = std::cos(Valeur(alpha)), sinAlpha = std::sin(Valeur(alpha));
  const R a1 = croissance == 0 ? e.mA1 : e.mA1 + R(croissance), a2 = croissance == 0 ? e.mA2 : e.mA2 + R(croissance);
  const size_t n = std::min(angles.mCos.size(), kPointsMax);
  for (size_t k = 0; k < n; ++k) {
    const R c = angles.mCos[k], s = angles.mSin[k];
    const R u = e.mCogU + coefficient * (a1 * cosAlpha * c - a2 * sinAlpha * s);
    const R v = e.mCogV + coefficient * (a1 * sinAlpha * c + a2 * cosAlpha * s);
    pixels[k] = {EnPixel(Valeur(u)), EnPixel(Valeur(v))};
  }
  return n;
}

// The bad points among n pixels: out of the band inside, in the band and in the image outside.
int CompterMauvais(const CPixel* pixels, size_t n, bool interieur, const CContoursBande& bande)
{
  int mauvais = 0;
  for (size_t k = 0; k < n; ++k) {
    const unsigned u = pixels[k].mU, v = pixels[k].mV;
    if (interieur ? !bande.EstDansBandeSelonCarte(u, v)
                  : bande.EstDansImage(u, v) && bande.EstDansBandeSelonCarte(u, v))
      ++mauvais;
  }
  return mauvais;
}

// The pixels of the points of both ellipses of vpDot2's test, with the arithmetic R.
template <class R>
struct CPointsTest
{
  CPixel mInterieur[kPointsMax], mExterieur[kPointsMax];
  size_t mN = 0;
  CPointsTest(const CEllipse<R>& e, double precision)
  {
    mN = PixelsEllipse<R>(e, R(precision), 0, mInterieur);
    // vpDot2 grows the axes less one pixel by two, and scales them by 2 - precision
    PixelsEllipse<R>(e, R(2) - R(precision), 2.0, mExterieur);
  }
};

// The verdict of the points p of the ellipse e: kValide, kRejete, or kDesaccord where it depends on
// which of e's bounds on the bad points holds.
template <class R>
EVerdictForme JugerPoints(const CPointsTest<R>& p, const CEllipse<R>& e, const CContoursBande& bande)
{
  const int interieur = CompterMauvais(p.mInterieur, p.mN, true, bande);
  if (interieur > e.mMauvaisMax) return EVerdictForme::kRejete;
  const int exterieur = CompterMauvais(p.mExterieur, p.mN, false, bande);
  if (exterieur > e.mMauvaisMax) return EVerdictForme::kRejete;
  return interieur <= e.mMauvaisMin && exterieur <= e.mMauvaisMin ? EVerdictForme::kValide : EVerdictForme::kDesaccord;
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

// Point k of vpDot2's ellipse e, its axes scaled by coefficient and turned by the angle of cosine
// cosA and sine sinA, in double arithmetic.
struct CPointEllipse
{
  double mU, mV;
};
CPointEllipse PointEllipse(const CEllipse<double>& e, double coefficient, double cosA, double sinA, size_t k)
{
  const double c = kAngles.mCos[k], s = kAngles.mSin[k];
  return {e.mCogU + coefficient * (e.mA1 * cosA * c - e.mA2 * sinA * s),
          e.mCogV + coefficient * (e.mA1 * sinA * c + e.mA2 * cosA * s)};
}

// Whether the inner ellipse of e has more bad points than allowed, from points whose pixels are
// certain with sines and cosines from square roots (most candidates fail there, at their first
// points, without libm, whose atan2 and sincos cost more than the rest of the test). The pixels
// are far enough from a pixel's edge that they hold for vpDot2's own roundings in either arithmetic.
bool EchoueSansLibm(const CEllipse<double>& e, double precision, const CContoursBande& bande)
{
  double cosApproche, sinApproche;
  if (!CosSinDemiAngle(e.mX, e.mY, cosApproche, sinApproche)) return false;
  const double ecart =
    1e-9 * (1 + std::fabs(e.mCogU) + std::fabs(e.mCogV) + std::fabs(precision * e.mA1) + std::fabs(precision * e.mA2));
  int mauvais = 0;
  for (size_t k = 0; k < kAngles.mCos.size(); ++k) {
    const CPointEllipse p = PointEllipse(e, precision, cosApproche, sinApproche, k);
    if (!PixelCertain(p.mU, ecart) || !PixelCertain(p.mV, ecart)) return false;
    if (!bande.EstDansBandeSelonCarte(EnPixel(p.mU), EnPixel(p.mV)) && ++mauvais > e.mMauvaisMax) return true;
  }
  return false;
}
} // namespace

bool PasseLeTestDeForme(const CMomentsContour& m, const vpDot2& gabarit, const CContoursBande& bande)
{
  const double precision = gabarit.getEllipsoidShapePrecision();
  if (!(std::fabs(precision) > std::numeric_limits<double>::epsilon())) return true;
  const CEllipse<double> e = CalculerEllipse<double>(m, gabarit.getEllipsoidBadPointsPercentage());
  if (EchoueSansLibm(e, precision, bande)) return false;
  // Point by point, each ellipse given up at its first bad point past the bound (the count only grows).
  const double alpha = 0.5 * std::atan2(e.mY, e.mX);
  const double cosAlpha = std::cos(alpha), sinAlpha = std::sin(alpha);
  int mauvais = 0;
  for (size_t k = 0; k < kAngles.mCos.size(); ++k) {
    const CPointEllipse p = PointEllipse(e, precision, cosAlpha, sinAlpha, k);
    if (!bande.EstDansBandeSelonCarte(EnPixel(p.mU), EnPixel(p.mV)) && ++mauvais > e.mMauvaisMax) return false;
  }
  CEllipse<double> grande = e;
  grande.mA1 += 2.0;
  grande.mA2 += 2.0;
  const double coefficientExterieur = 2 - precision;
  mauvais = 0;
  for (size_t k = 0; k < kAngles.mCos.size(); ++k) {
    const CPointEllipse p = PointEllipse(grande, coefficientExterieur, cosAlpha, sinAlpha, k);
    const unsigned u = EnPixel(p.mU), v = EnPixel(p.mV);
    // vpDot2 skips the points outside its search area, the whole image
    if (bande.EstDansImage(u, v) && bande.EstDansBandeSelonCarte(u, v) && ++mauvais > e.mMauvaisMax) return false;
  }
  return true;
}

EVerdictForme JugerFormeDeuxArithmetiques(const CMomentsContour& m, const vpDot2& gabarit, const CContoursBande& bande,
                                          CComptesArithmetiques& comptes)
{
  const double precision = gabarit.getEllipsoidShapePrecision();
  if (!(std::fabs(precision) > std::numeric_limits<double>::epsilon())) return EVerdictForme::kValide;
  ++comptes.mTestsDeForme;
  const double pourcentage = gabarit.getEllipsoidBadPointsPercentage();
  const CEllipse<double> e = CalculerEllipse<double>(m, pourcentage);
  const CEllipse<CDoubleX87> x = CalculerEllipse<CDoubleX87>(m, pourcentage);
  const bool memeEllipse = MemeEllipse(e, x);
  if (!memeEllipse) ++comptes.mEllipsesDifferentes;
  // The same values in both: the failure found without libm holds for both.
  if (memeEllipse && EchoueSansLibm(e, precision, bande)) return EVerdictForme::kRejete;
  const CPointsTest<double> pe(e, precision);
  const CPointsTest<CDoubleX87> px(x, precision);
  bool memesPixels = pe.mN == px.mN;
  for (size_t k = 0; memesPixels && k < pe.mN; ++k)
    memesPixels = !(pe.mInterieur[k] != px.mInterieur[k]) && !(pe.mExterieur[k] != px.mExterieur[k]);
  if (!memesPixels) ++comptes.mPointsDifferents;
  const EVerdictForme ve = JugerPoints(pe, e, bande), vx = JugerPoints(px, x, bande);
  if (ve != vx || ve == EVerdictForme::kDesaccord) {
    ++comptes.mFormesEnDesaccord;
    return EVerdictForme::kDesaccord;
  }
  return ve;
}
