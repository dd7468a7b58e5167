/*
 * Draws one grey-level frame by adding contributions to a float image, then turns it into bytes.
 * Rendre fills the image with the floor's grey, and if the plate is in front of the camera,
 * PeindrePlateau adds the plate-minus-floor difference weighted by coverage and PeindreDisque adds
 * disc-minus-plate for each disc. Quantifier comes last, adding noise, rounding and clipping. The
 * painters share mLuminance and only add to it, so a disc's grey comes out right only where the
 * plate already covers the pixel fully and no other disc overlaps it. The random state carries
 * over from one frame to the next.
 */
#include <labsim/CRenduScene.h>

#include <scene/ProjectionCible.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace labsim
{
namespace
{

// A power of two, so that masking 16 random bits gives a uniform index; Quantifier relies on this.
constexpr std::size_t kTailleTableBruit = 65536;
constexpr int kEchantillons = 8; // per side of a pixel crossed by a disc's edge

struct CPoint
{
  double u;
  double v;
};

// A half-plane a u + b v + c >= 0.
struct CDemiPlan
{
  double a;
  double b;
  double c;
  double Evaluer(double u, double v) const { return a * u + b * v + c; }
};

// The area of the pixel square centred on (u, v) inside the convex polygon given by its edges'
// half-planes (Sutherland and Hodgman's clipping).
double CalculerCouverture(double u, double v, const std::array<CDemiPlan, 4>& bords)
{
  // Clipping a convex polygon by a half-plane adds at most one vertex, so four edges take the
  // square from 4 to at most 8, within the 12 places.
  std::array<CPoint, 12> a{{{u - 0.5, v - 0.5}, {u + 0.5, v - 0.5}, {u + 0.5, v + 0.5}, {u - 0.5, v + 0.5}}};
  std::array<CPoint, 12> b{};
  std::size_t n = 4;
  for (const CDemiPlan& bord : bords) {
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const CPoint& p = a[i];
      const CPoint& q = a[(i + 1) % n];
      const double dp = bord.Evaluer(p.u, p.v);
      const double dq = bord.Evaluer(q.u, q.v);
      if (dp >= 0) b[m++] = p;
      // The ends lie on different sides, so dp - dq cannot be zero. With dp = 0.3 and dq = -0.1, t
      // = 0.75: the crossing is three quarters of the way to q.
      if ((dp >= 0) != (dq >= 0)) {
        const double t = dp / (dp - dq);
        b[m++] = {p.u + t * (q.u - p.u), p.v + t * (q.v - p.v)};
      }
    }
    n = m;
    a = b;
    if (n == 0) return 0;
  }
  double aire = 0;
  for (std::size_t i = 0; i < n; ++i) {
    aire += a[i].u * a[(i + 1) % n].v - a[(i + 1) % n].u * a[i].v;
  }
  return std::fabs(aire) / 2;
}

std::uint64_t Melanger(std::uint64_t& etat)
{
  // splitmix64: fast, and the same numbers on every machine.
  std::uint64_t z = (etat += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

} // namespace

CRenduScene::CRenduScene(const scene::CModeleCamera& camera, const scene::CModeleCible& cible, double bruit,
                         std::uint64_t graine)
  : mCamera(camera), mCible(cible), mBruit(bruit), mEtatAleatoire(graine),
    mLuminance(static_cast<std::size_t>(camera.mLargeur) * camera.mHauteur)
{
  // Without noise the table stays empty, which is how Quantifier knows to skip the draws.
  if (mBruit > 0) {
    std::mt19937_64 aleatoire(graine);
    std::normal_distribution<double> normale(0.0, mBruit);
    mTableBruit.resize(kTailleTableBruit);
    for (float& valeur : mTableBruit) valeur = static_cast<float>(normale(aleatoire));
  }
}

void CRenduScene::Rendre(const scene::CPoseRigide* posePlaque, std::vector<unsigned char>& pixels)
{
  std::fill(mLuminance.begin(), mLuminance.end(), static_cast<float>(mCible.mGrisSol));
  if (posePlaque != nullptr && scene::EstDevantCamera(mCamera, mCible, *posePlaque)) {
    const scene::CMatrice3 h = scene::CalculerHomographie(mCamera, mCible, *posePlaque);
    PeindrePlateau(h);
    for (const auto& d : mCible.mDisques) PeindreDisque(scene::CalculerConiqueDisque(h, d[0], d[1], mCible.mRayon));
  }
  Quantifier(pixels);
}

void CRenduScene::PeindrePlateau(const scene::CMatrice3& h)
{
  const double demi = mCible.mCote / 2;
  const std::array<std::array<double, 2>, 4> coins{{{-demi, -demi}, {demi, -demi}, {demi, demi}, {-demi, demi}}};
  std::array<CPoint, 4> image{};
  for (int k = 0; k < 4; ++k) {
    const double x = coins[k][0], y = coins[k][1];
    // The homography gives homogeneous coordinates; dividing by w is sound because Rendre has
    // already checked that the plate is in front of the camera.
    const double w = h[2][0] * x + h[2][1] * y + h[2][2];
    image[k] = {(h[0][0] * x + h[0][1] * y + h[0][2]) / w, (h[1][0] * x + h[1][1] * y + h[1][2]) / w};
  }
  double aire = 0;
  for (int k = 0; k < 4; ++k) aire += image[k].u * image[(k + 1) % 4].v - image[(k + 1) % 4].u * image[k].v;
  if (aire == 0) return;
  // The sign of the area tells which way the corners turn in the image; it flips the edge normals
  // so that inside is positive for either turn.
  const double sens = aire > 0 ? 1 : -1;
  // Each edge as a half-plane whose value is the distance inside, in pixels.
  std::array<CDemiPlan, 4> bords{};
  double umin = image[0].u, umax = umin, vmin = image[0].v, vmax = vmin;
  for (int k = 0; k < 4; ++k) {
    const CPoint& p = image[k];
    const CPoint& q = image[(k + 1) % 4];
    const double longueur = std::hypot(q.u - p.u, q.v - p.v);
    const double a = -(q.v - p.v) * sens / longueur;
    const double b = (q.u - p.u) * sens / longueur;
    bords[k] = {a, b, -(a * p.u + b * p.v)};
    umin = std::min(umin, p.u);
    umax = std::max(umax, p.u);
    vmin = std::min(vmin, p.v);
    vmax = std::max(vmax, p.v);
  }
  const int largeur = static_cast<int>(mCamera.mLargeur), hauteur = static_cast<int>(mCamera.mHauteur);
  // One pixel of margin keeps partly covered pixels in the box. A plate outside the image gives j0
  // > j1 or i0 > i1, and the loops do nothing.
  const int j0 = std::max(0, static_cast<int>(std::floor(umin - 1))),
            j1 = std::min(largeur - 1, static_cast<int>(std::ceil(umax + 1)));
  const int i0 = std::max(0, static_cast<int>(std::floor(vmin - 1))),
            i1 = std::min(hauteur - 1, static_cast<int>(std::ceil(vmax + 1)));
  const float ecart = static_cast<float>(mCible.mGrisPlateau - mCible.mGrisSol);
  // Half the diagonal of a unit pixel, rounded up: beyond this distance from an edge's line, the
  // pixel lies wholly on one side, so only the pixels in between need clipping.
  constexpr double kDemiDiagonale = 0.7072;
  for (int i = i0; i <= i1; ++i) {
    float* ligne = mLuminance.data() + static_cast<std::size_t>(i) * mCamera.mLargeur;
    for (int j = j0; j <= j1; ++j) {
      double plusPres = bords[0].Evaluer(j, i);
      for (int k = 1; k < 4; ++k) plusPres = std::min(plusPres, bords[k].Evaluer(j, i));
      if (plusPres <= -kDemiDiagonale) continue;
      const double couverture = plusPres >= kDemiDiagonale ? 1.0 : CalculerCouverture(j, i, bords);
      ligne[j] += ecart * static_cast<float>(couverture);
    }
  }
}

void CRenduScene::PeindreDisque(const scene::CMatrice3& c)
{
  // Q(u, v) = A u^2 + 2 B u v + C v^2 + 2 D u + 2 E v + F, negative inside the ellipse.
  const double norme = std::max({std::fabs(c[0][0]), std::fabs(c[1][1]), std::fabs(c[0][1])});
  if (!(norme > 0)) return;
  double A = c[0][0] / norme, B = c[0][1] / norme, C = c[1][1] / norme;
  double D = c[0][2] / norme, E = c[1][2] / norme, F = c[2][2] / norme;
  // A conic's matrix is defined up to a factor, sign included. A positive A makes Q negative
  // inside, as the tests below expect.
  if (A < 0) {
    A = -A, B = -B, C = -C, D = -D, E = -E, F = -F;
  }
  const double det = A * C - B * B;
  if (!(det > 0)) return; // not an ellipse
  // Centre and extent: the ellipse spans u0 +- sqrt(C k / det), v0 +- sqrt(A k / det), with
  // k = -Q(u0, v0).
  const double u0 = (B * E - C * D) / det, v0 = (B * D - A * E) / det;
  const double k = -(A * u0 * u0 + 2 * B * u0 * v0 + C * v0 * v0 + 2 * D * u0 + 2 * E * v0 + F);
  // Q is lowest at the centre, so when k is not positive no pixel can be inside; the negated test
  // also stops a NaN.
  if (!(k > 0)) return;
  const double du = std::sqrt(C * k / det), dv = std::sqrt(A * k / det);
  const int largeur = static_cast<int>(mCamera.mLargeur), hauteur = static_cast<int>(mCamera.mHauteur);
  const int j0 = std::max(0, static_cast<int>(std::floor(u0 - du - 1))),
            j1 = std::min(largeur - 1, static_cast<int>(std::ceil(u0 + du + 1)));
  const int i0 = std::max(0, static_cast<int>(std::floor(v0 - dv - 1))),
            i1 = std::min(hauteur - 1, static_cast<int>(std::ceil(v0 + dv + 1)));
  const float ecart = static_cast<float>(mCible.mGrisDisques - mCible.mGrisPlateau);
  auto q = [&](double u, double v) { return A * u * u + 2 * B * u * v + C * v * v + 2 * D * u + 2 * E * v + F; };
  // A pixel whose centre lies more than this many pixels from the edge (Q over its gradient's
  // length, to first order) is wholly in or out; the margin covers the curvature of small ellipses.
  constexpr double kMarge = 1.5;
  constexpr double kPas = 1.0 / kEchantillons;
  for (int i = i0; i <= i1; ++i) {
    float* ligne = mLuminance.data() + static_cast<std::size_t>(i) * mCamera.mLargeur;
    for (int j = j0; j <= j1; ++j) {
      const double valeur = q(j, i);
      const double gu = 2 * (A * j + B * i + D), gv = 2 * (B * j + C * i + E);
      const double pente = std::sqrt(gu * gu + gv * gv);
      // Multiplying by the slope avoids dividing by zero at the centre. For a circle of radius 10,
      // Q = r² - 100: at r = 8, -36 is below -1.5 x 16, so the pixel is wholly inside; at r = 9,
      // -19 is not below -27, so it is sampled.
      if (valeur >= kMarge * pente) continue;
      if (valeur <= -kMarge * pente) {
        ligne[j] += ecart;
        continue;
      }
      int dedans = 0;
      for (int si = 0; si < kEchantillons; ++si) {
        // Samples sit at the middles of the sub-squares, from -0.4375 to +0.4375 around the
        // pixel's centre.
        const double v = i - 0.5 + (si + 0.5) * kPas;
        for (int sj = 0; sj < kEchantillons; ++sj) dedans += q(j - 0.5 + (sj + 0.5) * kPas, v) <= 0 ? 1 : 0;
      }
      ligne[j] += ecart * static_cast<float>(dedans) / (kEchantillons * kEchantillons);
    }
  }
}

void CRenduScene::Quantifier(std::vector<unsigned char>& pixels)
{
  pixels.resize(mLuminance.size());
  auto arrondir = [](float t) -> unsigned char {
    // Adding a half and truncating rounds to nearest; clipping comes before the cast, since
    // converting an out-of-range float is undefined. 254.6 becomes 255.1, then 255.
    t += 0.5f;
    return t <= 0 ? 0 : t >= 255 ? 255 : static_cast<unsigned char>(t);
  };
  const std::size_t n = mLuminance.size();
  if (mTableBruit.empty()) {
    for (std::size_t p = 0; p < n; ++p) pixels[p] = arrondir(mLuminance[p]);
    return;
  }
  // Four table indices from each random word.
  std::size_t p = 0;
  while (p < n) {
    std::uint64_t mot = Melanger(mEtatAleatoire);
    // Each step shifts out the 16 bits just used. Bits left at the frame's end are dropped: 10
    // pixels take three words and waste two indices.
    for (int k = 0; k < 4 && p < n; ++k, ++p, mot >>= 16) {
      pixels[p] = arrondir(mLuminance[p] + mTableBruit[mot & (kTailleTableBruit - 1)]);
    }
  }
}

} // namespace labsim
