// The moments that the search sums along a path are vpDot2's own, bit for bit, whichever way it
// sums them: along the walk, from the recorded steps in vpDot2's order, or a straight run at a time
// when no addition can round. Every first border of the scanned rows is compared with the dot that
// ViSP's tracking computes from it.

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <visp3/blob/vpDot2.h>

#include "CContoursBande.h"
#include "CMemoireContours.h"
#include "CMomentsContour.h"
#include "support/CSceneSynthetique.h"
#include "RechercheDots.h"

namespace
{
const unsigned char kFond = 30, kClair = 230;
const unsigned kPasLignes = 3;

struct CCas
{
  const char* mNom;
  std::function<CSceneSynthetique()> mConstruire;
  unsigned mUnSurN; // the moments asked for one path in N: fewer candidates change how they are summed
};

const CCas kCas[] = {
  {"damier 16 px, grand", [] { return CSceneSynthetique(1280, 960, kFond).Damier(16, kClair, kFond, 5, 3); }, 1},
  {"damier 5 px", [] { return CSceneSynthetique(640, 480, kFond).Damier(5, kClair, kFond); }, 1},
  {"damier aleatoire 2 px", [] { return CSceneSynthetique(640, 480, kFond).DamierAleatoire(7, 2, kClair, kFond); }, 1},
  {"damier aleatoire 2 px, une mesure sur 4",
   [] { return CSceneSynthetique(640, 480, kFond).DamierAleatoire(8, 2, kClair, kFond); }, 4},
  {"bruit", [] { return CSceneSynthetique(320, 240, kFond).Bruit(3, 0.5, 0, 255); }, 1},
  // A region from the image's corner to far away: tiny and huge increments in one sum, whose
  // additions round, so only vpDot2's order gives them.
  {"grandes regions depuis le coin",
   [] {
     return CSceneSynthetique(1600, 1200, kFond)
       .Rectangle(0, 0, 1500, 1100, kClair)
       .Disque(800, 600, 300, kFond)
       .Disque(800, 600, 200, kClair)
       .Ellipse(300, 900, 120, 40, 0.7, kFond);
   },
   1},
  {"grands disques, une mesure sur 3",
   [] { return CSceneSynthetique(1024, 768, kFond).Disque(300, 300, 250, kClair).Disque(800, 500, 180, kClair); }, 3},
};

void PrintTo(const CCas& cas, std::ostream* os)
{
  *os << cas.mNom;
}

class MomentsContours : public ::testing::TestWithParam<CCas>
{
};

TEST_P(MomentsContours, SontCeuxDeVpDot2DepuisChaquePremierBord)
{
#if !defined(VISP_BUILD_DEPRECATED_FUNCTIONS)
  GTEST_SKIP() << "this ViSP keeps vpDot2's moments private";
#else
  if (!kRechercheRapide) GTEST_SKIP() << "the search is ViSP's own here (x87 float arithmetic)";
  const CSceneSynthetique scene = GetParam().mConstruire();
  const vpImage<unsigned char>& I = scene.Image();
  const unsigned min = kClair - 10, max = 255;
  CMemoireContours memoire;
  CContoursBande bande(I, min, max, kPasLignes, memoire);
  size_t compares = 0, chemins = 0;
  std::vector<CContourSuivi> suivis; // by number: the search keeps only its last one
  for (unsigned v = 0; v < I.getHeight(); v += kPasLignes)
    for (unsigned u = 0; u < I.getWidth(); ++u) {
      if (!bande.EstDansBande(u, v) || bande.EstDansBande(u + 1, v)) continue;
      const uint32_t connu = bande.ContourConnu(u, v);
      if (connu == 0) {
        suivis.push_back(bande.SuivreNouveauContour(u, v));
        ASSERT_EQ(suivis.back().mNumero, suivis.size() - 1);
      }
      const CContourSuivi& contour = suivis[connu != 0 ? connu - 1 : suivis.size() - 1];
      if (contour.mIsole || !contour.mFerme || contour.mDoubleSurface == 0 || contour.mDoubleSurface == 2) continue;
      if (chemins++ % GetParam().mUnSurN != 0) continue;
      const CMomentsContour m = bande.MesurerMoments(u, v);

      // No size or shape test, so that tracking keeps the dot of this very first border.
      vpDot2 dot;
      dot.setGraphics(false);
      dot.setComputeMoments(true);
      dot.setSizePrecision(0);
      dot.setEllipsoidShapePrecision(0);
      dot.initTracking(I, vpImagePoint(v, u), min, max);
      const double attendus[6] = {dot.m00, dot.m10, dot.m01, dot.m11, dot.m20, dot.m02};
      const double obtenus[6] = {m.m00, m.m10, m.m01, m.m11, m.m20, m.m02};
      for (unsigned k = 0; k < 6; ++k)
        ASSERT_EQ(attendus[k], obtenus[k]) << "moment " << k << " from (" << u << ", " << v << ")";
      ++compares;
    }
  EXPECT_GT(compares, 0u);
#endif
}

std::string NomDuCas(const ::testing::TestParamInfo<CCas>& info)
{
  std::string nom;
  for (const char* c = info.param.mNom; *c; ++c) nom += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return nom;
}

INSTANTIATE_TEST_SUITE_P(Scenes, MomentsContours, ::testing::ValuesIn(kCas), NomDuCas);
} // namespace
