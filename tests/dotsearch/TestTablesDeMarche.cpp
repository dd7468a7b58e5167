// The tables that the walks and sums derive from vpDot2's rule agree with each other: the straight
// runs' test with the step table, and the three ways of working out a step's moment increments (one
// step at a time, several steps side by side, a straight run at once) bit for bit. The rule itself
// and the first way are checked against ViSP by the scene and moment suites.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "CMomentsContour.h"
#include "CSommeMoments.h"
#include "CSommeSansArrondi.h"
#include "DirectionsFreeman.h"
#include "SommeParBlocs.h"

namespace
{
TEST(TablesDeMarche, UneLigneDroiteSuitLaTableDesPas)
{
  for (unsigned d = 0; d < 8; d += 2)
    for (unsigned voisins = 0; voisins < 256; ++voisins)
      ASSERT_EQ((voisins & kMasqueToutDroit[d]) == 1u << d, kSuivante[d][voisins] == static_cast<int>(d))
        << "direction " << d << ", neighbours 0x" << std::hex << voisins;
}

// Bit for bit, but for the sign of a zero, which no sum that starts at +0 keeps.
bool MemesBits(double a, double b)
{
  return (a == 0 && b == 0) || std::memcmp(&a, &b, sizeof a) == 0;
}

double Moment(const CMomentsContour& m, unsigned k)
{
  const double moments[6] = {m.m00, m.m10, m.m01, m.m11, m.m20, m.m02};
  return moments[k];
}

// Pixels where the increments' floats round in every way: small, large, odd, even, near the
// limit of the block sums (46340 less a slice), and the image's first row and column.
const int kPixels[][2] = {{0, 0},     {1, 0},      {0, 1},     {2, 3},         {17, 250},     {300, 200},
                          {641, 479}, {1023, 767}, {5001, 17}, {12345, 23456}, {46275, 46275}};

TEST(TablesDeMarche, LesTroisCalculsDesIncrementsSontLesMemes)
{
  for (const auto& p : kPixels)
    for (unsigned d = 0; d < 8; ++d) {
      SCOPED_TRACE(testing::Message() << "pixel (" << p[0] << ", " << p[1] << "), direction " << d);
      float inc[8];
      CSommeMoments::CalculerIncrements(p[0], p[1], d, inc);
      // Several steps side by side: one step alone, in each width this processor has.
      const unsigned char direction = static_cast<unsigned char>(d);
      for (unsigned doubles : {2u, 4u}) {
        if (doubles > DoublesParBlocSomme()) continue;
        CMomentsContour m;
        ASSERT_TRUE(SommerCheminParBlocs(p[0], p[1], &direction, 1, m, doubles));
        for (unsigned k = 0; k < 6; ++k)
          EXPECT_TRUE(MemesBits(Moment(m, k), inc[k])) << "moment " << k << " by blocks of " << doubles;
      }
      if (d & 1) continue;
      // A straight run at once, against its steps one at a time (whose sums here are exact).
      for (size_t r : {size_t{1}, size_t{2}, size_t{3}, size_t{16}, size_t{33}}) {
        if (p[0] < static_cast<int>(r) || p[1] < static_cast<int>(r)) continue; // the run stays in the image
        CSommeSansArrondi ligne;
        ligne.AjouterLigne(p[0], p[1], d, r);
        CSommeMoments pas;
        for (size_t j = 0; j < r; ++j)
          pas.AjouterPas(p[0] + kDu[d] * static_cast<int>(j), p[1] + kDv[d] * static_cast<int>(j), d);
        const CMomentsContour attendu = pas.Moments();
        if (!attendu.IndependantDeLOrdre()) continue;
        CMomentsContour m;
        ligne.Moments(m);
        for (unsigned k = 0; k < 6; ++k)
          EXPECT_TRUE(MemesBits(Moment(m, k), Moment(attendu, k))) << "moment " << k << " on a run of " << r;
      }
    }
}
} // namespace
