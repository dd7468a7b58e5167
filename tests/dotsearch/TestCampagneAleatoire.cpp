// A seeded campaign of random scenes and reference dots: the fast search gives ViSP's own list on
// each. Frames of many sizes, strips thousands of pixels wide (large coordinates, where roundings
// part most often), shapes of every kind, and references of random size, shape and precisions.
//
//   test_dotsearch_campagne [SCENES [FIRST SEED]]      (3000 scenes from seed 1 by default)

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/CSceneSynthetique.h"
#include "ComparaisonDots.h"
#include "RechercheDots.h"
#include "support/ReferenceCliquee.h"

namespace
{
// Gives two searches, RechercherDotsSimilairesViSP and RechercherDotsSimilaires, the same
// generated input and fails on a seed whose lists differ. main sets the two globals from the
// command line before the tests run; the test walks the seeds, and Tirer turns each into a scene
// and a reference. Tirer's draws share one generator, so adding, removing or moving a draw changes
// the ones after it for the same seed.
unsigned gScenes = 3000;
uint32_t gPremiere = 1;

// A linear congruential generator modulo 2^32, which relies on unsigned wrap-around. Its state
// depends on the seed alone, so a failing seed can be run again by itself with the arguments 1 and
// that seed.
class CTirage
{
public:
  explicit CTirage(uint32_t graine) : mX(graine * 2654435761u + 12345u) {}
  double Entre(double min, double max)
  {
    mX = mX * 1664525u + 1013904223u;
    // The 8 low bits, the least random of such a generator, are dropped. The other 24 over 2^24
    // stay below 1, so Entre(0, 5) cast to int gives 0 to 4.
    return min + (max - min) * ((mX >> 8) / double(1u << 24));
  }
  bool Parmi(double probabilite) { return Entre(0, 1) < probabilite; }

private:
  uint32_t mX;
};

struct CCampagne
{
  CSceneSynthetique mScene;
  vpDot2 mReference;
};

CCampagne Tirer(uint32_t graine)
{
  CTirage t(graine);
  const unsigned char fond = static_cast<unsigned char>(t.Entre(0, 90));
  const unsigned char clair = static_cast<unsigned char>(t.Entre(170, 255));
  // The reference: an ellipse, clicked at its centre.
  const double a = t.Entre(2, 16), b = a * t.Entre(0.6, 1), angle = t.Entre(0, 3.2);
  // With a below 16, the ellipse stays between columns 24 and 56 of its 80-pixel image, clear of
  // the border. It has the scene's own two levels, so shapes drawn in clair are as bright as it
  // is.
  const vpDot2 clique =
    CreerReferenceCliquee(CSceneSynthetique(80, 80, fond).Ellipse(40, 40, a, b, angle, clair).Image(), 40, 40, false);
  vpDot2 reference = clique;
  if (t.Parmi(0.7)) reference.setSizePrecision(t.Entre(0.3, 0.95));
  // About 7% of the scenes (0.7 x 0.1) get a precision of exactly 0, an edge value the range alone
  // would not reach.
  if (t.Parmi(0.7)) reference.setEllipsoidShapePrecision(t.Parmi(0.1) ? 0 : t.Entre(0.2, 0.95));
  if (t.Parmi(0.5)) reference.setEllipsoidBadPointsPercentage(t.Entre(0, 0.3));
  if (t.Parmi(0.3)) reference.setMaxSizeSearchDistancePrecision(t.Entre(0.3, 1));

  const bool bande = t.Parmi(0.15);
  const unsigned largeur = bande ? static_cast<unsigned>(t.Entre(1024, 3000)) : static_cast<unsigned>(t.Entre(48, 400));
  const unsigned hauteur = bande ? static_cast<unsigned>(t.Entre(40, 64)) : static_cast<unsigned>(t.Entre(36, 300));
  CSceneSynthetique s(largeur, hauteur, fond);
  if (t.Parmi(0.5)) s.Bruit(graine, t.Entre(0, 0.3), 0, 255);
  // Truncated to 3 to 29 shapes, or 12 to 119 on a strip.
  const int formes = static_cast<int>(t.Entre(3, 30) * (bande ? 4 : 1));
  for (int k = 0; k < formes; ++k) {
    const double u = t.Entre(-10, largeur + 10.0), v = t.Entre(-10, hauteur + 10.0);
    const double r = a * t.Entre(0.5, 1.6);
    const unsigned char gris = t.Parmi(0.8) ? clair : static_cast<unsigned char>(t.Entre(0, 255));
    // Five equal cases, 0 to 4: ellipses take two of them, and 4 falls to the rectangles.
    switch (static_cast<int>(t.Entre(0, 5))) {
    case 0:
    case 1:
      s.Ellipse(u, v, r, r * t.Entre(0.5, 1), t.Entre(0, 3.2), gris);
      break;
    case 2:
      s.Disque(u, v, r, gris);
      break;
    case 3:
      s.Anneau(u, v, t.Entre(0, r), r, gris);
      break;
    default:
      s.Rectangle(static_cast<int>(u), static_cast<int>(v), static_cast<int>(u + t.Entre(1, 2 * r)),
                  static_cast<int>(v + t.Entre(1, 2 * r)), gris);
    }
  }
  return {s, reference};
}

TEST(CampagneAleatoire, DonneLaListeDeViSPSurChaqueScene)
{
  const CComptesArithmetiques avant = ComptesArithmetiques();
  unsigned dots = 0, differentes = 0;
  // main keeps both numbers under 100000000, so their sum fits in 32 bits.
  for (uint32_t graine = gPremiere; graine < gPremiere + gScenes; ++graine) {
    const CCampagne c = Tirer(graine);
    const auto attendus = RechercherDotsSimilairesViSP(c.mReference, false, c.mScene.Image());
    const auto trouves = RechercherDotsSimilaires(c.mReference, false, c.mScene.Image());
    dots += static_cast<unsigned>(attendus->size());
    const ::testing::AssertionResult memes = MemesDots(*attendus, *trouves);
    if (!memes) ++differentes;
    EXPECT_TRUE(memes) << "seed " << graine << " (" << c.mScene.Image().getWidth() << "x"
                       << c.mScene.Image().getHeight() << ")";
    // EXPECT lets the loop go on and name several seeds; the eleventh scene that differs ends it.
    if (differentes > 10) break;
  }
  const CComptesArithmetiques apres = ComptesArithmetiques();
  std::printf("%u scenes from seed %u, %u dots; both ways: %llu shape tests, %llu with an ellipse that "
              "differs, %llu with a point that differs, %llu verdicts asked of ViSP, %llu whole lists from ViSP\n",
              gScenes, static_cast<unsigned>(gPremiere), dots,
              static_cast<unsigned long long>(apres.mTestsDeForme - avant.mTestsDeForme),
              static_cast<unsigned long long>(apres.mEllipsesDifferentes - avant.mEllipsesDifferentes),
              static_cast<unsigned long long>(apres.mPointsDifferents - avant.mPointsDifferents),
              static_cast<unsigned long long>(apres.mVerdictsViSP - avant.mVerdictsViSP),
              static_cast<unsigned long long>(apres.mRecherchesViSP - avant.mRecherchesViSP));
  EXPECT_GT(dots, gScenes); // the campaign finds dots, not only empty frames
}
} // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  // strtoul stops at the first character it cannot use, so "12x" fails the test on *fin; "-5"
  // wraps to a huge value and fails the upper bound.
  const auto nombre = [](const char* texte, unsigned long& n) {
    char* fin = nullptr;
    n = std::strtoul(texte, &fin, 10);
    return *texte != '\0' && *fin == '\0' && n > 0 && n < 100000000;
  };
  unsigned long n = 0;
  if (argc > 1 && !nombre(argv[1], n)) {
    std::fprintf(stderr, "usage: %s [SCENES [FIRST SEED]]\n", argv[0]);
    return 2;
  }
  // Stored before the second argument is parsed, because that reuses n.
  if (argc > 1) gScenes = static_cast<unsigned>(n);
  if (argc > 2 && !nombre(argv[2], n)) {
    std::fprintf(stderr, "usage: %s [SCENES [FIRST SEED]]\n", argv[0]);
    return 2;
  }
  if (argc > 2) gPremiere = static_cast<uint32_t>(n);
  return RUN_ALL_TESTS();
}
