// The search's overlays in a real window (an X server of its own, Xvfb): with the graphics switch
// on, the search rectangle and the outline of every dot found; with it off, nothing.

#include <memory>

#include <gtest/gtest.h>
#include <visp3/gui/vpDisplayX.h>

#include "support/CSceneSynthetique.h"
#include "RechercheDots.h"
#include "support/ReferenceCliquee.h"
#include "support/CServeurX.h"

namespace
{
const unsigned char kFond = 30, kClair = 230;

bool Est(const vpRGBa& p, const vpColor& c)
{
  return p.R == c.R && p.G == c.G && p.B == c.B;
}

// What the window shows after one search on the frame, drawn over the frame and flushed.
vpImage<vpRGBa> Fenetre(vpImage<unsigned char>& I, const vpDot2& reference, bool dessins,
                        std::unique_ptr<std::list<vpDot2>>& dots)
{
  vpDisplayX affichage(I, 0, 0, "dots");
  vpDisplay::display(I);
  dots = RechercherDotsSimilaires(reference, dessins, I);
  vpDisplay::flush(I);
  vpImage<vpRGBa> vue;
  vpDisplay::getImage(I, vue);
  return vue;
}

TEST(RechercherDotsSimilaires, DessineSesTracesQuandLesGraphiquesSontActifs)
{
  const CServeurX serveur;
  vpImage<unsigned char> I =
    CSceneSynthetique(240, 180, kFond).Disque(60, 60, 8, kClair).Disque(170, 110, 8, kClair).Image();
  const vpDot2 reference = CreerReferenceCliquee(I, 60, 60, true);

  std::unique_ptr<std::list<vpDot2>> dots;
  const vpImage<vpRGBa> avec = Fenetre(I, reference, true, dots);
  ASSERT_EQ(dots->size(), 2u);
  for (unsigned u = 0; u < I.getWidth(); ++u)
    EXPECT_TRUE(Est(avec[0][u], vpColor::blue)) << "search rectangle, column " << u;
  for (unsigned v = 0; v < I.getHeight(); ++v)
    EXPECT_TRUE(Est(avec[v][0], vpColor::blue)) << "search rectangle, row " << v;
  for (const vpDot2& dot : *dots)
    for (const vpImagePoint& p : dot.getEdges())
      EXPECT_TRUE(Est(avec[static_cast<unsigned>(p.get_v())][static_cast<unsigned>(p.get_u())], vpColor::red))
        << "outline point " << p;

  const vpImage<vpRGBa> sans = Fenetre(I, reference, false, dots);
  ASSERT_EQ(dots->size(), 2u);
  for (unsigned i = 0; i < sans.getSize(); ++i)
    ASSERT_TRUE(sans.bitmap[i].R == sans.bitmap[i].G && sans.bitmap[i].G == sans.bitmap[i].B)
      << "coloured pixel " << i << " with graphics off";
}
} // namespace
