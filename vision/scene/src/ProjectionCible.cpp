#include <scene/ProjectionCible.h>

#include <cmath>

namespace scene
{
namespace
{

CMatrice3 Multiplier(const CMatrice3& a, const CMatrice3& b)
{
  CMatrice3 c{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    }
  }
  return c;
}

CMatrice3 Transposer(const CMatrice3& a)
{
  CMatrice3 t{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
  }
  return t;
}

// The adjugate: the inverse up to the determinant, which a homography or a conic does not need.
CMatrice3 Adjoindre(const CMatrice3& a)
{
  CMatrice3 b{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      b[i][j] = a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1];
    }
  }
  return b;
}

} // namespace

CMatrice3 CalculerHomographie(const CModeleCamera& camera, const CModeleCible& cible, const CPoseRigide& posePlaque)
{
  // A point (x, y) of the plate top is x r1 + y r2 + (h r3 + t) in the base, with r1 r2 r3 the plate's
  // axes; the camera sees q - c turned by its rotation's transpose, then K projects it.
  const CMatrice3& r = posePlaque.mRotation;
  CMatrice3 colonnes{};
  for (int i = 0; i < 3; ++i) {
    colonnes[i][0] = r[i][0];
    colonnes[i][1] = r[i][1];
    colonnes[i][2] = cible.mHauteur * r[i][2] + posePlaque.mTranslation[i] - camera.mPose.mTranslation[i];
  }
  const CMatrice3 k{{{camera.mFocale, 0, camera.mU0}, {0, camera.mFocale, camera.mV0}, {0, 0, 1}}};
  return Multiplier(k, Multiplier(Transposer(camera.mPose.mRotation), colonnes));
}

CMatrice3 CalculerConiqueDisque(const CMatrice3& homographie, double cx, double cy, double rayon)
{
  const CMatrice3 disque{{{1, 0, -cx}, {0, 1, -cy}, {-cx, -cy, cx * cx + cy * cy - rayon * rayon}}};
  const CMatrice3 inverse = Adjoindre(homographie);
  return Multiplier(Transposer(inverse), Multiplier(disque, inverse));
}

bool EstDevantCamera(const CModeleCamera& camera, const CModeleCible& cible, const CPoseRigide& posePlaque,
                     double marge)
{
  const double demi = cible.mCote / 2;
  for (double x : {-demi, demi}) {
    for (double y : {-demi, demi}) {
      const CVecteur3 base = Appliquer(posePlaque, {x, y, cible.mHauteur});
      if (!(AppliquerInverse(camera.mPose, base)[2] >= marge)) return false;
    }
  }
  return true;
}

std::optional<std::vector<std::array<double, 2>>>
CalculerCentresDisques(const CModeleCamera& camera, const CModeleCible& cible, const CPoseRigide& posePlaque)
{
  if (!EstDevantCamera(camera, cible, posePlaque)) return std::nullopt;
  const CMatrice3 h = CalculerHomographie(camera, cible, posePlaque);
  std::vector<std::array<double, 2>> centres;
  for (const auto& d : cible.mDisques) {
    const CMatrice3 c = CalculerConiqueDisque(h, d[0], d[1], cible.mRayon);
    // The centre of the conic: where its gradient vanishes.
    const double det = c[0][0] * c[1][1] - c[0][1] * c[1][0];
    centres.push_back({(c[0][1] * c[1][2] - c[1][1] * c[0][2]) / det, (c[1][0] * c[0][2] - c[0][0] * c[1][2]) / det});
  }
  return centres;
}

} // namespace scene
