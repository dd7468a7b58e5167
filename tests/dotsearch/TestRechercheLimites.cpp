// The search's verdicts at the very edges of vpDot2's rules, against ViSP's own search: a dot
// whose size lies within 1e-4 of a bound of the size test, two dots exactly 3 pixels apart, where
// the merge keeps both, and just closer, in the search's neighbouring cells, and a dot on the edge
// of a retained dot's box, whose germs that box hides.

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "support/CSceneSynthetique.h"
#include "ComparaisonDots.h"
#include "RechercheDots.h"
#include "support/ReferenceCliquee.h"

namespace
{
const unsigned char kFond = 30, kClair = 230;

// A reference of the band [200, 255] with the given size, area and size precision, and no shape test.
vpDot2 Reference(double largeur, double hauteur, double surface, double precision, double pasRelatif = 0.2)
{
  vpDot2 r = CreerReferenceCliquee(CSceneSynthetique(60, 60, kFond).Disque(30, 30, 8, kClair).Image(), 30, 30, true);
  r.setGrayLevelMin(200);
  r.setGrayLevelMax(255);
  r.setWidth(largeur);
  r.setHeight(hauteur);
  r.setArea(surface);
  r.setSizePrecision(precision);
  r.setEllipsoidShapePrecision(0);
  r.setMaxSizeSearchDistancePrecision(pasRelatif);
  return r;
}

// vpDot2's size test compares the box's width w and height h, and the surface s its contour
// encloses, with the wanted ones: x * p - 0.001 < w < x / (p + 0.001), and s with p^2 for p. Each
// case puts one bound 5e-5 from the dot's own measure, on one side or the other; the others are far.
struct CBorne
{
  const char* mNom;
  bool mAcceptee; // what ViSP says of the dot
  // The reference's width, height and area for a dot of w x h pixels, surface s, precision 1/2.
  double (*mLargeur)(double w), (*mHauteur)(double h), (*mSurface)(double s);
};

double Large(double x)
{
  return 1.5 * x;
}
double LargeSurface(double s)
{
  return 2 * s;
}

const CBorne kBornes[] = {
  // x / 2 - 0.001 = measure + 5e-5: just not below the measure.
  {"largeur minimale", false, [](double w) { return 2 * w + 0.0021; }, Large, LargeSurface},
  {"hauteur minimale", false, Large, [](double h) { return 2 * h + 0.0021; }, LargeSurface},
  {"surface minimale", false, Large, Large, [](double s) { return 4 * s + 0.0042; }},
  // x / (1/2 + 0.001) = measure * (1 + 1e-4): just above it.
  {"largeur maximale", true, [](double w) { return 0.50105 * w; }, Large, LargeSurface},
  {"hauteur maximale", true, Large, [](double h) { return 0.50105 * h; }, LargeSurface},
  {"surface maximale", true, Large, Large, [](double s) { return 0.25105 * s; }},
};

class BornesDeTaille : public ::testing::TestWithParam<CBorne>
{
};

TEST_P(BornesDeTaille, DonnentLeVerdictDeViSP)
{
  const CBorne& borne = GetParam();
  // Rectangles: their contours, through the border pixels' centres, enclose (w - 1)(h - 1).
  const unsigned tailles[][2] = {{20, 14}, {9, 31}, {33, 6}};
  for (const auto& t : tailles) {
    const double w = t[0], h = t[1], s = (w - 1) * (h - 1);
    SCOPED_TRACE(testing::Message() << borne.mNom << ", " << w << "x" << h);
    const CSceneSynthetique scene =
      CSceneSynthetique(160, 120, kFond).Rectangle(50, 40, 50 + t[0] - 1, 40 + t[1] - 1, kClair);
    const vpDot2 reference = Reference(borne.mLargeur(w), borne.mHauteur(h), borne.mSurface(s), 0.5);
    const auto attendus = RechercherDotsSimilairesViSP(reference, false, scene.Image());
    ASSERT_EQ(attendus->size(), borne.mAcceptee ? 1u : 0u) << "the bound is no longer where this case puts it";
    EXPECT_TRUE(MemesDots(*attendus, *RechercherDotsSimilaires(reference, false, scene.Image())));
  }
}

INSTANTIATE_TEST_SUITE_P(Bornes, BornesDeTaille, ::testing::ValuesIn(kBornes),
                         [](const ::testing::TestParamInfo<CBorne>& info) {
                           std::string nom = info.param.mNom;
                           for (char& c : nom)
                             if (c == ' ') c = '_';
                           return nom;
                         });

// Two bars 2 pixels wide with one pixel between them: their centres lie exactly 3 pixels apart,
// which vpDot2's merge (closer than 3 in both directions) keeps apart. With a grid of every pixel
// and size test off, the first bar is found first and the second's germ lies outside its box.
TEST(FusionATroisPixels, GardeDeuxDotsAExactementTroisPixels)
{
  const vpDot2 reference = Reference(4, 4, 10, 0, 0.3);
  struct CCas
  {
    const char* mNom;
    CSceneSynthetique mScene;
  };
  const CCas cas[] = {
    {"cote a cote",
     CSceneSynthetique(120, 120, kFond).Rectangle(60, 40, 61, 79, kClair).Rectangle(63, 40, 64, 79, kClair)},
    {"l'une sous l'autre",
     CSceneSynthetique(120, 120, kFond).Rectangle(30, 60, 69, 61, kClair).Rectangle(30, 63, 69, 64, kClair)},
    {"decalees d'une ligne",
     CSceneSynthetique(120, 120, kFond).Rectangle(60, 40, 61, 79, kClair).Rectangle(63, 41, 64, 80, kClair)},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    const auto attendus = RechercherDotsSimilairesViSP(reference, false, c.mScene.Image());
    ASSERT_EQ(attendus->size(), 2u);
    const vpImagePoint a = attendus->front().getCog(), b = attendus->back().getCog();
    const double du = std::fabs(a.get_u() - b.get_u()), dv = std::fabs(a.get_v() - b.get_v());
    ASSERT_TRUE((du == 3.0 && dv < 3.0) || (dv == 3.0 && du < 3.0)) << "centres " << du << ", " << dv << " apart";
    EXPECT_TRUE(MemesDots(*attendus, *RechercherDotsSimilaires(reference, false, c.mScene.Image())));
  }
}

// Bars 2 pixels wide with one pixel between them, the second one's right column shorter: their
// centres lie less than 3 pixels apart, the second is dropped. Its centre lies in the next 16 pixels.
TEST(FusionATroisPixels, EcarteUnDotAMoinsDeTroisPixels)
{
  const vpDot2 reference = Reference(4, 4, 10, 0, 0.3);
  struct CCas
  {
    const char* mNom;
    CSceneSynthetique mScene;
  };
  const CCas cas[] = {
    {"cote a cote", CSceneSynthetique(120, 120, kFond)
                      .Rectangle(62, 40, 63, 79, kClair)
                      .Rectangle(65, 40, 65, 79, kClair)
                      .Rectangle(66, 50, 66, 69, kClair)},
    {"l'une sous l'autre", CSceneSynthetique(120, 120, kFond)
                             .Rectangle(30, 62, 69, 63, kClair)
                             .Rectangle(30, 65, 69, 65, kClair)
                             .Rectangle(40, 66, 59, 66, kClair)},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    const auto attendus = RechercherDotsSimilairesViSP(reference, false, c.mScene.Image());
    ASSERT_EQ(attendus->size(), 1u) << "the second bar is no longer dropped";
    EXPECT_TRUE(MemesDots(*attendus, *RechercherDotsSimilaires(reference, false, c.mScene.Image())));
  }
}

// A C-shaped dot's box, centred on its centre, leaves part of its pixels' box out and takes in some
// of the opening. A small dot in the opening whose first (or last) column, or row, is the box's
// edge has all its germs in the box: vpDot2 never finds it, and finds the one just past the edge.
// The C is moved so that the edge is also the first or last pixel of one of the search's cells (16
// pixels), where a box that missed its edge pixels would miss that cell.
TEST(BoitesDesDotsRetenus, CachentLesGermesJusquAuBord)
{
  const vpDot2 reference = Reference(4, 4, 10, 0, 0.3);
  // The C's opening faces left, right, up or down; the small dot sits at the box's edge on that side.
  for (unsigned cote = 0; cote < 4; ++cote)
    for (int audela : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "side " << cote << ", " << audela << " pixel past the edge");
      const bool horizontal = cote < 2; // the opening faces left or right
      const bool ouvertVersLesPetits = cote == 0 || cote == 2;
      // Along a, shifted by decalage: the spine at the closed side, arms from it; across b: the arms
      // 40 pixels apart.
      const auto rectangle = [&](CSceneSynthetique& s, int decalage, int a0, int b0, int a1, int b1) {
        if (horizontal)
          s.Rectangle(a0 + decalage, b0, a1 + decalage, b1, kClair);
        else
          s.Rectangle(b0, a0 + decalage, b1, a1 + decalage, kClair);
      };
      const auto dessiner = [&](int decalage) {
        CSceneSynthetique s(200, 200, kFond);
        const int spine = ouvertVersLesPetits ? 118 : 40;
        rectangle(s, decalage, std::min(spine, 80), 60, std::max(spine + 1, 80), 62);
        rectangle(s, decalage, std::min(spine, 80), 98, std::max(spine + 1, 80), 100);
        rectangle(s, decalage, spine, 60, spine + 1, 100);
        return s;
      };
      int bord = 0, decalage = 0;
      for (; decalage < 16; ++decalage) {
        const auto seul = RechercherDotsSimilairesViSP(reference, false, dessiner(decalage).Image());
        ASSERT_EQ(seul->size(), 1u);
        const vpDot2& c = seul->front();
        const double centre = horizontal ? c.getCog().get_u() : c.getCog().get_v();
        const double demi = (horizontal ? c.getWidth() : c.getHeight()) / 2;
        // The box's first or last whole pixel on the open side.
        bord = ouvertVersLesPetits ? static_cast<int>(std::ceil(centre - demi))
                                   : static_cast<int>(std::floor(centre + demi));
        if (bord % 16 == (ouvertVersLesPetits ? 15 : 0)) break;
      }
      ASSERT_LT(decalage, 16);
      CSceneSynthetique s = dessiner(decalage);
      // The small dot, beyond the edge or not.
      const int a0 = ouvertVersLesPetits ? bord - audela : bord + audela - 2;
      rectangle(s, 0, a0, 78, a0 + 2, 80);
      const auto attendus = RechercherDotsSimilairesViSP(reference, false, s.Image());
      ASSERT_EQ(attendus->size(), audela ? 2u : 1u) << "the box's edge is no longer where this case puts it";
      EXPECT_TRUE(MemesDots(*attendus, *RechercherDotsSimilaires(reference, false, s.Image())));
    }
}
} // namespace
