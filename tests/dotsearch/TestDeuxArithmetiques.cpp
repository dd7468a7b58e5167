// The arithmetic of Debian's i386 ViSP that the fast search works out beside SSE2's, against
// roundings worked out exactly (with rational numbers, outside this code); the bound under which
// its sums cannot differ from SSE2's; and ViSP's own verdict on one candidate, against ViSP's search.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CDoubleX87.h"
#include "CMomentsContour.h"
#include "CSommeMoments.h"
#include "support/CSceneSynthetique.h"
#include "RechercheDots.h"
#include "VerdictViSP.h"
#include "support/ReferenceCliquee.h"

namespace
{
enum class EOperation
{
  kAddition,
  kProduit,
  kQuotient,
  kRacine
};

struct CCasArrondi
{
  const char* mNom;
  EOperation mOperation;
  double mA, mB;
  double mSSE2, mX87; // the result rounded once to double, and rounded to 64 bits then to double
};

// Exact results that round to 64 bits half-way between two doubles.
const CCasArrondi kCas[] = {
  {"somme", EOperation::kAddition, 1.0, 0x1.002p-53, 0x1.0000000000001p+0, 1.0},
  {"somme de deux grandeurs", EOperation::kAddition, 0x1.9d6d8bc8ad6afp+7, 0x1.7a8a5a24e0002p-11, 0x1.9d6dea6b43f43p+7,
   0x1.9d6dea6b43f42p+7},
  {"produit", EOperation::kProduit, 0x1.94f667778b04ap+7, 0x1.a7b8f6a1ad195p+8, 0x1.4f23de1ab66b9p+16,
   0x1.4f23de1ab66b8p+16},
  {"quotient", EOperation::kQuotient, 0x1.b77b404a09ce6p+9, 0x1.17e5dc3054622p+7, 0x1.91f54c47ad18dp+2,
   0x1.91f54c47ad18ep+2},
  {"racine", EOperation::kRacine, 0x1.2db223365d810p+8, 0, 0x1.15e909bd4a327p+4, 0x1.15e909bd4a326p+4},
};

template <class R>
double Calculer(const CCasArrondi& c)
{
  const R a = c.mA, b = c.mB;
  switch (c.mOperation) {
  case EOperation::kAddition:
    return Valeur(a + b);
  case EOperation::kProduit:
    return Valeur(a * b);
  case EOperation::kQuotient:
    return Valeur(a / b);
  default:
    return Valeur(Racine(a));
  }
}

TEST(ArithmetiqueX87, ArronditDeuxFoisOuSSE2ArronditUneFois)
{
  for (const CCasArrondi& c : kCas) {
    SCOPED_TRACE(c.mNom);
    // The build's own doubles round once: no excess precision, on 32-bit x86 as well.
    EXPECT_EQ(Calculer<double>(c), c.mSSE2);
    EXPECT_EQ(Calculer<CDoubleX87>(c), c.mX87);
    EXPECT_FALSE(MemeDouble(c.mSSE2, c.mX87));
  }
}

// Float increments of random sizes summed in both arithmetics: where the sizes stay under 2^64
// units of the smallest increment, the sums are the same; past that bound they do differ, which the
// bound is there for.
TEST(ArithmetiqueX87, SommesEgalesSousLaBorneDe64Bits)
{
  uint32_t x = 12345;
  const auto tirer = [&x]() {
    x = x * 1664525u + 1013904223u;
    return x >> 8;
  };
  unsigned sousLaBorne = 0, differentesAuDela = 0;
  for (unsigned essai = 0; essai < 20000; ++essai) {
    const int etendue = static_cast<int>(tirer() % 60); // the spread of the exponents
    double sse2 = 0;
    CDoubleX87 x87 = 0;
    CMomentsContour m;
    const unsigned n = 2 + tirer() % 40;
    for (unsigned k = 0; k < n; ++k) {
      const float f =
        std::ldexp(static_cast<float>(tirer() % 16777216u + 1), static_cast<int>(tirer() % (etendue + 1)) - 24) *
        (tirer() % 2 ? 1.f : -1.f);
      sse2 += f;
      x87 += f;
      m.mTailles[0] += std::fabs(f);
      m.mPlusPetits[0] = std::min(m.mPlusPetits[0], std::fabs(f));
    }
    m.m00 = sse2;
    if (m.MemesSommesEnX87()) {
      ++sousLaBorne;
      ASSERT_TRUE(MemeDouble(sse2, x87.mV)) << "trial " << essai;
    } else {
      differentesAuDela += !MemeDouble(sse2, x87.mV);
    }
  }
  EXPECT_GT(sousLaBorne, 1000u);
  EXPECT_GT(differentesAuDela, 0u);
}

const unsigned char kFond = 30, kClair = 230;

// The pixel of the row through (u, v) where vpDot2's walk from (u, v) meets the border: the last
// one in the band going right.
unsigned PremierBord(const vpImage<unsigned char>& I, unsigned u, unsigned v, const vpDot2& gabarit)
{
  while (u + 1 < I.getWidth() && I[v][u + 1] >= gabarit.getGrayLevelMin() && I[v][u + 1] <= gabarit.getGrayLevelMax())
    ++u;
  return u;
}

// Valid dots, one beside a dot too large and one beside a ring, each of those within the window
// that vpDot2's tracking searches when the dot it is given fails, and a bar alone.
TEST(VerdictDeViSP, EstCeluiDeSaRecherche)
{
  const CSceneSynthetique scene = CSceneSynthetique(320, 240, kFond)
                                    .Disque(60, 60, 8, kClair)
                                    .Disque(100, 60, 20, kClair) // too large
                                    .Disque(150, 60, 8, kClair)
                                    .Anneau(240, 60, 5, 9, kClair) // not an ellipse full of the band
                                    .Disque(270, 60, 8, kClair)
                                    .Disque(80, 180, 8, kClair)
                                    .Rectangle(180, 176, 240, 184, kClair) // too long
                                    .Disque(270, 180, 8, kClair);
  const vpImage<unsigned char>& I = scene.Image();
  const vpDot2 reference =
    CreerReferenceCliquee(CSceneSynthetique(120, 120, kFond).Disque(60, 60, 8, kClair).Image(), 60, 60, false);
  const vpDot2 gabarit = GabaritRecherche(reference, false);

  const auto dots = RechercherDotsSimilairesViSP(reference, false, I);
  ASSERT_EQ(dots->size(), 5u);
  for (const vpDot2& d : *dots) {
    std::list<vpImagePoint> bords;
    d.getEdges(bords);
    ASSERT_FALSE(bords.empty());
    const vpImagePoint premier = bords.front(); // where ViSP's search began the dot's path
    EXPECT_TRUE(
      EstValideSelonViSP(gabarit, I, static_cast<unsigned>(premier.get_u()), static_cast<unsigned>(premier.get_v())));
  }
  const unsigned rejetes[][2] = {{100, 60}, {248, 60}, {200, 180}};
  for (const auto& r : rejetes) {
    SCOPED_TRACE(testing::Message() << "shape at (" << r[0] << ", " << r[1] << ")");
    EXPECT_FALSE(EstValideSelonViSP(gabarit, I, PremierBord(I, r[0], r[1], gabarit), r[1]));
  }
}
} // namespace

namespace
{
// vpDot2's increments of the step from (u, v) in direction d, as its computeFreemanParameters
// writes them, in the arithmetic R: S, Mu, Mv, Muv, Mu2, Mv2. Its constants are the compiler's.
template <class R>
float EnFloat(R x)
{
  return static_cast<float>(Valeur(x));
}

template <class R>
void IncrementsDeViSP(int u, int v, unsigned d, float inc[6])
{
  const R tiers = 1.0 / 3., sixieme = 1.0 / 6.0, douzieme = 1. / 12.0, moinsTiers = -1. / 3.;
  const R ru = u, rv = v;
  const int uu = static_cast<int>(static_cast<unsigned>(u) * static_cast<unsigned>(u));
  const int vv = static_cast<int>(static_cast<unsigned>(v) * static_cast<unsigned>(v));
  float dS = 0, dMu = 0, dMv = 0, dMuv = 0, dMu2 = 0, dMv2 = 0;
  switch (d) {
  case 0:
    dS = static_cast<float>(v);
    dMv = EnFloat(R(0.5) * rv * rv);
    dMuv = EnFloat(R(0.25) * rv * rv * R(2 * u + 1));
    dMv2 = EnFloat(tiers * rv * rv * rv);
    break;
  case 1: {
    dS = EnFloat(rv + R(0.5));
    dMu = -EnFloat(R(0.5) * ru * R(u + 1) + sixieme);
    dMv = EnFloat(R(0.5) * rv * R(v + 1) + sixieme);
    const R demiU = EnFloat(R(0.5) * ru);
    dMuv = EnFloat(R(vv) * (R(0.25) + demiU) + rv * (tiers + demiU) + sixieme * ru + R(0.125));
    dMu2 = EnFloat(moinsTiers * ru * (R(uu) + R(1.5) * ru + R(1.)) - douzieme);
    dMv2 = EnFloat(tiers * rv * (R(vv) + R(1.5) * rv + R(1.)) + douzieme);
    break;
  }
  case 2:
    dMu = EnFloat(R(-0.5) * ru * ru);
    dMu2 = EnFloat(R(-1.0 / 3.) * ru * ru * ru);
    break;
  case 3: {
    dS = EnFloat(R(-v) - R(0.5));
    dMu = -EnFloat(R(0.5) * ru * R(u - 1) + sixieme);
    dMv = -EnFloat(R(0.5) * rv * R(v + 1) + sixieme);
    const R demiU = EnFloat(R(0.5) * ru);
    dMuv = EnFloat(R(vv) * (R(0.25) - demiU) + rv * (tiers - demiU) - sixieme * ru + R(0.125));
    dMu2 = EnFloat(moinsTiers * ru * (R(uu) - R(1.5) * ru + R(1.)) - douzieme);
    dMv2 = EnFloat(moinsTiers * rv * (R(vv) + R(1.5) * rv + R(1.)) - douzieme);
    break;
  }
  case 4:
    dS = static_cast<float>(-v);
    dMv = EnFloat(R(-0.5) * rv * rv);
    dMuv = EnFloat(R(-0.25) * rv * rv * R(2 * u - 1));
    dMv2 = EnFloat(R(-1.0 / 3.) * rv * rv * rv);
    break;
  case 5: {
    dS = EnFloat(R(-v) + R(0.5));
    dMu = EnFloat(R(0.5) * ru * R(u - 1) + sixieme);
    dMv = EnFloat(-(R(0.5) * rv * R(v - 1) + sixieme));
    const R demiU = EnFloat(R(0.5) * ru);
    dMuv = EnFloat(R(vv) * (R(0.25) - demiU) - rv * (tiers - demiU) - sixieme * ru + R(0.125));
    dMu2 = EnFloat(tiers * ru * (R(uu) - R(1.5) * ru + R(1.)) - douzieme);
    dMv2 = EnFloat(moinsTiers * rv * (R(vv) - R(1.5) * rv + R(1.)) - douzieme);
    break;
  }
  case 6:
    dMu = EnFloat(R(0.5) * ru * ru);
    dMu2 = EnFloat(tiers * ru * ru * ru);
    break;
  default: {
    dS = EnFloat(rv - R(0.5));
    dMu = EnFloat(R(0.5) * ru * R(u + 1) + sixieme);
    dMv = EnFloat(R(0.5) * rv * R(v - 1) + sixieme);
    const R demiU = EnFloat(R(0.5) * ru);
    dMuv = EnFloat(R(vv) * (R(0.25) + demiU) - rv * (tiers + demiU) + sixieme * ru + R(0.125));
    dMu2 = EnFloat(tiers * ru * (R(uu) + R(1.5) * ru + R(1.)) + douzieme);
    dMv2 = EnFloat(tiers * rv * (R(vv) - R(1.5) * rv + R(1.)) - douzieme);
  }
  }
  const float valeurs[6] = {dS, dMu, dMv, dMuv, dMu2, dMv2};
  std::copy(valeurs, valeurs + 6, inc);
}

unsigned gCoteIncrements = 256;

// The search's increments (in SSE2) are the floats of vpDot2's formulas in the x87 arithmetic of
// Debian's i386 ViSP, at every pixel of frames up to the side the search trusts them to
// (kCoteIncrementsX87; a smaller side unless the test is given --cote N).
TEST(ArithmetiqueX87, IncrementsDesMomentsEgauxAChaquePixel)
{
  ASSERT_LE(gCoteIncrements, kCoteIncrementsX87);
  for (int u = 0; u < static_cast<int>(gCoteIncrements); ++u)
    for (int v = 0; v < static_cast<int>(gCoteIncrements); ++v)
      for (unsigned d = 0; d < 8; ++d) {
        float recherche[8], x87[6], sse2[6];
        CSommeMoments::CalculerIncrements(u, v, d, recherche);
        IncrementsDeViSP<CDoubleX87>(u, v, d, x87);
        IncrementsDeViSP<double>(u, v, d, sse2);
        for (unsigned k = 0; k < 6; ++k) {
          ASSERT_EQ(recherche[k], sse2[k]) << "u " << u << ", v " << v << ", direction " << d << ", moment " << k;
          ASSERT_EQ(recherche[k], x87[k]) << "u " << u << ", v " << v << ", direction " << d << ", moment " << k;
        }
      }
}
} // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--cote")
    gCoteIncrements = static_cast<unsigned>(std::stoul(argv[2]));
  else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--cote N]\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
