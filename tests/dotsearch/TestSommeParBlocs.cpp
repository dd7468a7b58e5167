// The moments summed several steps side by side are those summed one step at a time in vpDot2's
// order, bit for bit, whenever the block sum says that no addition rounds; and it says so on the
// paths a search meets inside an image.

#include "SommeParBlocs.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "CMomentsContour.h"
#include "CSommeMoments.h"

namespace
{
enum class EAttendu
{
  kSansArrondi, // every addition exact: the block sum must say so
  kArrondi,     // past the coordinates where vpDot2's squares wrap: the block sum must decline
  kAuChoix,     // small and large increments in one sum: either, as long as a yes is right
};

struct CChemin
{
  const char* mNom;
  int mU, mV;
  size_t mPas;
  unsigned mDirectionsDifferentes; // 8: any direction at each step; 1: pairs of the same, as on 2-pixel cells
  EAttendu mAttendu;
};

const CChemin kChemins[] = {
  {"un pas", 300, 200, 1, 8, EAttendu::kSansArrondi},
  {"trois pas", 300, 200, 3, 8, EAttendu::kSansArrondi},
  {"quatre pas", 300, 200, 4, 8, EAttendu::kSansArrondi},
  {"cinq pas", 300, 200, 5, 8, EAttendu::kSansArrondi},
  {"une tranche", 300, 200, 64, 8, EAttendu::kSansArrondi},
  {"une tranche et un pas", 300, 200, 65, 8, EAttendu::kSansArrondi},
  {"cellules de 2 pixels", 500, 400, 22, 1, EAttendu::kSansArrondi},
  {"long", 900, 700, 700, 8, EAttendu::kSansArrondi},
  {"pres du coin", 2, 2, 40, 8, EAttendu::kAuChoix},
  {"du coin au loin", 0, 0, 3000, 1, EAttendu::kAuChoix},
  {"coordonnees negatives", -120, -80, 50, 8, EAttendu::kAuChoix},
  {"grandes coordonnees", 20000, 30000, 300, 8, EAttendu::kAuChoix},
  {"au-dela de 46340", 46300, 100, 200, 1, EAttendu::kArrondi},
};

// Directions at random, the same one twice in a row when pairs.
std::vector<unsigned char> Directions(size_t n, unsigned directionsDifferentes, unsigned graine)
{
  std::mt19937 hasard(graine);
  std::vector<unsigned char> directions(n);
  for (size_t k = 0; k < n; ++k)
    directions[k] =
      directionsDifferentes == 1 && k % 2 == 1 ? directions[k - 1] : static_cast<unsigned char>(hasard() % 8);
  return directions;
}

bool MemesBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class SommeParBlocs : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(SommeParBlocs, DonneLesSommesPasAPasQuandRienNArrondit)
{
  const unsigned doubles = GetParam();
  if (doubles > DoublesParBlocSomme()) GTEST_SKIP() << "this processor sums " << DoublesParBlocSomme() << " at a time";
  for (const CChemin& chemin : kChemins)
    for (unsigned graine = 0; graine < 20; ++graine) {
      SCOPED_TRACE(testing::Message() << chemin.mNom << ", graine " << graine);
      const std::vector<unsigned char> directions = Directions(chemin.mPas, chemin.mDirectionsDifferentes, graine);
      const CMomentsContour attendu = SommerChemin(chemin.mU, chemin.mV, directions.data(), directions.size());
      CMomentsContour m;
      const bool sansArrondi =
        SommerCheminParBlocs(chemin.mU, chemin.mV, directions.data(), directions.size(), m, doubles);
      if (chemin.mAttendu == EAttendu::kSansArrondi) {
        ASSERT_TRUE(sansArrondi);
      } else if (chemin.mAttendu == EAttendu::kArrondi) {
        ASSERT_FALSE(sansArrondi);
      }
      if (!sansArrondi) continue;
      const double attendus[6] = {attendu.m00, attendu.m10, attendu.m01, attendu.m11, attendu.m20, attendu.m02};
      const double obtenus[6] = {m.m00, m.m10, m.m01, m.m11, m.m20, m.m02};
      for (unsigned k = 0; k < 6; ++k) {
        EXPECT_TRUE(MemesBits(attendus[k], obtenus[k]))
          << "moment " << k << ": " << obtenus[k] << " for " << attendus[k];
        EXPECT_EQ(attendu.mPlusPetits[k], m.mPlusPetits[k]) << "moment " << k;
        // What the check reads of the sizes bounds their sum from above.
        EXPECT_GE(m.mTailles[k], attendu.mTailles[k] * (1 - 1e-12)) << "moment " << k;
      }
    }
}

TEST_P(SommeParBlocs, RefuseUneLargeurQueLeProcesseurNaPas)
{
  const unsigned char directions[4] = {0, 2, 4, 6};
  CMomentsContour m;
  EXPECT_FALSE(SommerCheminParBlocs(10, 10, directions, 4, m, GetParam() + 1));
}

INSTANTIATE_TEST_SUITE_P(Largeurs, SommeParBlocs, ::testing::Values(2u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return std::to_string(info.param) + "_doubles";
                         });
} // namespace
