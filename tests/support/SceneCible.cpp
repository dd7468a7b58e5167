/*
 * Computes expected images of a five-disc target on a moving plate, seen by a camera looking
 * straight down. The projections and centroids carry plate points forward into pixels, while the
 * renderer goes the other way, casting rays from pixels back onto the plate. Both rely on the same
 * rotation, camera height and image centre (320, 240), so a change of convention in one must be
 * made in the other.
 */
#include "SceneCible.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
const double kPi = 3.14159265358979323846;

CMatriceReference Produit(const CMatriceReference& a, const CMatriceReference& b)
{
  CMatriceReference p{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) {
        p[i][j] += a[i][k] * b[k][j];
      }
    }
  }
  return p;
}
} // namespace

// The fifth disc breaks the square's symmetry: with the corners alone, a yaw of 90 degrees would
// look the same.
const std::array<std::array<double, 2>, 5> kDisquesReference = {
  {{0.06, 0.06}, {-0.06, 0.06}, {-0.06, -0.06}, {0.06, -0.06}, {0.03, 0}}};

double ZReposReference()
{
  // Every leg at 0.415 m; base joints on a circle of 0.25 m and plate joints on one of 0.15 m,
  // each leg's two joints 36 degrees apart seen from above.
  const double horizontal2 = 0.25 * 0.25 + 0.15 * 0.15 - 2 * 0.25 * 0.15 * std::cos(36 * kPi / 180);
  // Pythagoras on one leg: 0.1722 - 0.0243 gives a height of about 0.385 m.
  return std::sqrt(0.415 * 0.415 - horizontal2);
}

double ZCameraReference()
{
  return ZReposReference() + kHauteurCibleReference + 0.5;
}

// Angles in degrees; roll about x applies first, then pitch about y, then yaw about z, all about
// fixed axes.
CMatriceReference RotationReference(double roulisDeg, double tangageDeg, double lacetDeg)
{
  const double r = roulisDeg * kPi / 180, p = tangageDeg * kPi / 180, y = lacetDeg * kPi / 180;
  const CMatriceReference Rx{{{1, 0, 0}, {0, std::cos(r), -std::sin(r)}, {0, std::sin(r), std::cos(r)}}};
  const CMatriceReference Ry{{{std::cos(p), 0, std::sin(p)}, {0, 1, 0}, {-std::sin(p), 0, std::cos(p)}}};
  const CMatriceReference Rz{{{std::cos(y), -std::sin(y), 0}, {std::sin(y), std::cos(y), 0}, {0, 0, 1}}};
  return Produit(Rz, Produit(Ry, Rx));
}

std::vector<CPixelReference> ProjeterDisques(const CPoseReference& p, double focale)
{
  const CMatriceReference R = RotationReference(p.roulis, p.tangage, p.lacet);
  const double zCamera = ZCameraReference();
  std::vector<CPixelReference> pixels;
  for (const auto& d : kDisquesReference) {
    const double P[3] = {d[0], d[1], kHauteurCibleReference};
    double b[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) {
        b[i] += R[i][k] * P[k];
      }
    }
    // Depth is the distance below the camera. At rest it is 0.5 m, so with a focal length of 800
    // the disc at (0.06, 0.06) lands at (416, 144).
    const double xc = b[0], yc = -b[1], zc = zCamera - b[2];
    pixels.push_back({320 + focale * xc / zc, 240 + focale * yc / zc});
  }
  return pixels;
}

// Perspective moves the centroid of a tilted disc's image away from its centre's projection, so
// the rim is projected as a 4096-point polygon and the centroid taken from that.
std::vector<CPixelReference> CentroidesDisques(const CPoseReference& p)
{
  const CMatriceReference R = RotationReference(p.roulis, p.tangage, p.lacet);
  const double zCamera = ZCameraReference();
  const int n = 4096;
  std::vector<CPixelReference> centroides;
  for (const auto& d : kDisquesReference) {
    std::vector<CPixelReference> bord;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * kPi * k / n;
      const double P[3] = {d[0] + kRayonDisqueReference * std::cos(a), d[1] + kRayonDisqueReference * std::sin(a),
                           kHauteurCibleReference};
      double b[3] = {p.x, p.y, p.z};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          b[i] += R[i][j] * P[j];
        }
      }
      bord.push_back({320 + 800 * b[0] / (zCamera - b[2]), 240 - 800 * b[1] / (zCamera - b[2])});
    }
    double aire = 0, cu = 0, cv = 0;
    for (int k = 0; k < n; ++k) {
      const CPixelReference& a = bord[k];
      // The modulo joins the last rim point to the first, closing the polygon.
      const CPixelReference& b = bord[(k + 1) % n];
      const double croix = a.u * b.v - b.u * a.v;
      aire += croix;
      cu += (a.u + b.u) * croix;
      cv += (a.v + b.v) * croix;
    }
    // The sum aire is twice the signed area, hence 3 rather than 6; its sign cancels, so the
    // direction of the rim does not matter.
    centroides.push_back({cu / (3 * aire), cv / (3 * aire)});
  }
  return centroides;
}

std::vector<CPoseReference> TirerPosesReference(int n, unsigned graine)
{
  std::mt19937 gen(graine);
  std::uniform_real_distribution<double> t(-0.05, 0.05), a(-10, 10), l(-15, 15);
  std::vector<CPoseReference> poses;
  for (int k = 0; k < n; ++k) {
    // Separate declarators fix the order of the draws, so a seed gives the same poses. Angles stay
    // in degrees, as RotationReference expects.
    const double x = t(gen), y = t(gen), z = ZReposReference() + t(gen);
    const double roulis = a(gen), tangage = a(gen), lacet = l(gen);
    poses.push_back({x, y, z, roulis, tangage, lacet});
  }
  return poses;
}

vpImage<unsigned char> RendreCible(const CPoseReference& p, double bruit, unsigned graine)
{
  const int largeur = 640, hauteur = 480, cote = 4;
  const CMatriceReference R = RotationReference(p.roulis, p.tangage, p.lacet);
  const double C[3] = {0, 0, ZCameraReference()};
  // In the plate frame: the camera's centre, and how a ray's direction maps.
  double c[3];
  for (int i = 0; i < 3; ++i) {
    // Indexing R by column applies its transpose, which is the inverse of a rotation.
    c[i] = R[0][i] * (C[0] - p.x) + R[1][i] * (C[1] - p.y) + R[2][i] * (C[2] - p.z);
  }
  auto gris = [&](double u, double v) {
    // The ray through (u, v): camera x along base x, camera y along base -y, optical axis down.
    const double db[3] = {(u - 320) / 800, -(v - 240) / 800, -1};
    double d[3];
    for (int i = 0; i < 3; ++i) {
      d[i] = R[0][i] * db[0] + R[1][i] * db[1] + R[2][i] * db[2];
    }
    const double s = (kHauteurCibleReference - c[2]) / d[2];
    // Written as a negation so that NaN is refused too, along with a target plane behind the
    // camera.
    if (!(s > 0)) {
      return 20.0;
    }
    const double X = c[0] + s * d[0], Y = c[1] + s * d[1];
    if (std::fabs(X) > 0.1 || std::fabs(Y) > 0.1) {
      return 20.0;
    }
    for (const auto& disque : kDisquesReference) {
      const double dx = X - disque[0], dy = Y - disque[1];
      if (dx * dx + dy * dy < kRayonDisqueReference * kRayonDisqueReference) {
        return 220.0;
      }
    }
    return 40.0;
  };
  std::mt19937 gen(graine);
  // The distribution needs a positive deviation; the stand-by 1 is never drawn from, as noise is
  // added only when bruit is positive.
  std::normal_distribution<double> n(0, bruit > 0 ? bruit : 1);
  vpImage<unsigned char> I(hauteur, largeur);
  for (int v = 0; v < hauteur; ++v) {
    for (int u = 0; u < largeur; ++u) {
      double somme = 0;
      for (int j = 0; j < cote; ++j) {
        for (int i = 0; i < cote; ++i) {
          // Averages 4 x 4 samples at -0.375, -0.125, 0.125 and 0.375 around the pixel's centre,
          // which has integer coordinates. A pixel half on a disc and half on the plate gets (220
          // + 40) / 2 = 130.
          somme += gris(u - 0.5 + (i + 0.5) / cote, v - 0.5 + (j + 0.5) / cote);
        }
      }
      double g = somme / (cote * cote) + (bruit > 0 ? n(gen) : 0);
      // Noise can leave 0 to 255, so the value is clamped before the conversion, which would
      // otherwise wrap.
      I[v][u] = static_cast<unsigned char>(std::lround(std::min(255.0, std::max(0.0, g))));
    }
  }
  return I;
}
