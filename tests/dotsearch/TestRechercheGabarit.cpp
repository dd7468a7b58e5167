// The template of the whole-image search: what it carries of the reference, and why it has no
// contour of its own.

#include <cstdint>

#include <gtest/gtest.h>

#include "ComparaisonDots.h"
#include "support/CSceneSynthetique.h"
#include "RechercheDots.h"
#include "support/ImagesIndexables.h"
#include "support/ReferenceCliquee.h"

namespace
{
const unsigned char kFond = 30, kClair = 230;

TEST(GabaritRecherche, PorteCeQueLaRechercheCompare)
{
  const CSceneSynthetique s = CSceneSynthetique(120, 120, kFond).Ellipse(60, 60, 11, 7, 0.3, kClair);
  vpDot2 reference = CreerReferenceCliquee(s.Image(), 60, 60, true);
  reference.setEllipsoidBadPointsPercentage(0.25);
  reference.setMaxSizeSearchDistancePrecision(0.5);
  reference.setGrayLevelPrecision(0.7);

  for (bool dessins : {true, false}) {
    const vpDot2 gabarit = GabaritRecherche(reference, dessins);
    EXPECT_EQ(gabarit.getWidth(), reference.getWidth());
    EXPECT_EQ(gabarit.getHeight(), reference.getHeight());
    EXPECT_EQ(gabarit.getArea(), reference.getArea());
    EXPECT_EQ(gabarit.getGrayLevelMin(), reference.getGrayLevelMin());
    EXPECT_EQ(gabarit.getGrayLevelMax(), reference.getGrayLevelMax());
    EXPECT_EQ(gabarit.getGrayLevelPrecision(), 0.7);
    EXPECT_EQ(gabarit.getSizePrecision(), 0.65);
    EXPECT_EQ(gabarit.getEllipsoidShapePrecision(), 0.8);
    EXPECT_EQ(gabarit.getEllipsoidBadPointsPercentage(), 0.25);
    EXPECT_EQ(gabarit.getMaxSizeSearchDistancePrecision(), 0.5);
    EXPECT_TRUE(gabarit.getEdges().empty());
  }
}

// A dot inside a bright frame: ViSP 3.5's search, called on the reference, tests its germs
// against the reference's own outline once the frame has been rejected, and so loses the very
// dot that was clicked. The search on the template keeps it.
TEST(RechercherDotsSimilaires, GardeLeDotCliqueDansSaPropreImage)
{
  const CSceneSynthetique s = CSceneSynthetique(200, 200, kFond)
                                .Rectangle(40, 40, 160, 160, kClair)
                                .Rectangle(44, 44, 156, 156, kFond)
                                .Disque(100, 100, 8, kClair);
  const vpDot2 reference = CreerReferenceCliquee(s.Image(), 100, 100, true);

  vpDot2 surLaReference = reference;
  std::list<vpDot2> perdus;
  surLaReference.searchDotsInArea(s.Image(), 0, 0, 200, 200, perdus);
  ASSERT_TRUE(perdus.empty()) << "this scene no longer shows ViSP's fault";

  const auto viSP = RechercherDotsSimilairesViSP(reference, true, s.Image());
  const auto dots = RechercherDotsSimilaires(reference, true, s.Image());
  ASSERT_EQ(dots->size(), 1u);
  EXPECT_EQ(dots->front().getCog().get_u(), reference.getCog().get_u());
  EXPECT_EQ(dots->front().getCog().get_v(), reference.getCog().get_v());
  EXPECT_TRUE(MemesDots(*viSP, *dots));
}

// Tiny frames, all in the band: the same list as ViSP's (whose grid may have no point at all);
// an empty frame, which ViSP's search does not handle, gives no dot.
TEST(RechercherDotsSimilaires, ImagesMinuscules)
{
  vpDot2 reference =
    CreerReferenceCliquee(CSceneSynthetique(60, 60, kFond).Disque(30, 30, 8, kClair).Image(), 30, 30, true);
  reference.setSizePrecision(0);
  reference.setEllipsoidShapePrecision(0);
  for (unsigned largeur = 1; largeur <= 4; ++largeur)
    for (unsigned hauteur = 1; hauteur <= 4; ++hauteur) {
      const vpImage<unsigned char> I(hauteur, largeur, kClair);
      EXPECT_TRUE(
        MemesDots(*RechercherDotsSimilairesViSP(reference, true, I), *RechercherDotsSimilaires(reference, true, I)))
        << largeur << "x" << hauteur;
    }
  EXPECT_TRUE(RechercherDotsSimilaires(reference, true, vpImage<unsigned char>())->empty());
}
} // namespace

// One thread searches frames whose size changes from one to the next (larger, smaller, the same
// pixel count in another shape, too thin for the grid): each gives ViSP's list.
TEST(RechercherDotsSimilaires, ImagesDeTaillesChangeantes)
{
  const vpDot2 reference =
    CreerReferenceCliquee(CSceneSynthetique(60, 60, kFond).Disque(30, 30, 6, kClair).Image(), 30, 30, true);
  const unsigned tailles[][2] = {{320, 240}, {640, 480}, {160, 120}, {240, 320}, {480, 160}, {2, 2},
                                 {1, 300},   {300, 1},   {97, 203},  {320, 240}, {641, 479}, {33, 33}};
  for (const auto& t : tailles) {
    CSceneSynthetique s(t[0], t[1], kFond);
    for (unsigned v = 10; v + 10 < t[1]; v += 25)
      for (unsigned u = 10; u + 10 < t[0]; u += 25) s.Disque(u + (v % 3), v, 5 + (u + v) % 3, kClair);
    s.Disque(0, 0, 6, kClair).Disque(t[0] - 1.0, t[1] - 1.0, 6, kClair).Bruit(t[0] + t[1], 0.005);
    EXPECT_TRUE(MemesDots(*RechercherDotsSimilairesViSP(reference, true, s.Image()),
                          *RechercherDotsSimilaires(reference, true, s.Image())))
      << t[0] << "x" << t[1];
  }
}

// An image whose width times height overflows its pixel count (ViSP allocates the wrapped count)
// claims pixels that are not there: the search reads none of them and finds no dot.
TEST(RechercherDotsSimilaires, ImageDontLaTailleDepasseSesPixels)
{
  if (!EstIndexableParViSP(65536, 65537)) GTEST_SKIP() << kImageNonIndexable;
  const vpDot2 reference =
    CreerReferenceCliquee(CSceneSynthetique(60, 60, kFond).Disque(30, 30, 6, kClair).Image(), 30, 30, true);
  const vpImage<unsigned char> I(65536, 65537, kClair);
  ASSERT_NE(static_cast<uint64_t>(I.getWidth()) * I.getHeight(), I.getSize());
  EXPECT_TRUE(RechercherDotsSimilaires(reference, true, I)->empty());
}
