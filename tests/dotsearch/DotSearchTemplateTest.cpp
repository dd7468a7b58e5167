// The template of the whole-image search: what it carries of the reference, and why it has no
// contour of its own.

#include <gtest/gtest.h>

#include "DotListsEqual.h"
#include "DotScenes.h"
#include "DotSearch.h"

namespace
{
const unsigned char kFond = 30, kClair = 230;

TEST(GabaritRecherche, CarriesWhatTheSearchComparesWith)
{
  const CScene s = CScene(120, 120, kFond).Ellipse(60, 60, 11, 7, 0.3, kClair);
  vpDot2 reference = ReferenceCliquee(s.Image(), 60, 60);
  reference.setEllipsoidBadPointsPercentage(0.25);
  reference.setMaxSizeSearchDistancePrecision(0.5);
  reference.setGrayLevelPrecision(0.7);

  for (bool graphics : {true, false}) {
    const vpDot2 gabarit = GabaritRecherche(reference, graphics);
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
TEST(RechercherDotsSimilaires, KeepsTheClickedDotInItsOwnFrame)
{
  const CScene s = CScene(200, 200, kFond)
                     .Rectangle(40, 40, 160, 160, kClair)
                     .Rectangle(44, 44, 156, 156, kFond)
                     .Disque(100, 100, 8, kClair);
  const vpDot2 reference = ReferenceCliquee(s.Image(), 100, 100);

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
TEST(RechercherDotsSimilaires, TinyFrames)
{
  vpDot2 reference = ReferenceCliquee(CScene(60, 60, kFond).Disque(30, 30, 8, kClair).Image(), 30, 30);
  reference.setSizePrecision(0);
  reference.setEllipsoidShapePrecision(0);
  for (unsigned largeur = 1; largeur <= 4; ++largeur)
    for (unsigned hauteur = 1; hauteur <= 4; ++hauteur) {
      const vpImage<unsigned char> I(hauteur, largeur, kClair);
      EXPECT_TRUE(MemesDots(*RechercherDotsSimilairesViSP(reference, true, I), *RechercherDotsSimilaires(reference, true, I)))
        << largeur << "x" << hauteur;
    }
  EXPECT_TRUE(RechercherDotsSimilaires(reference, true, vpImage<unsigned char>())->empty());
}
} // namespace
