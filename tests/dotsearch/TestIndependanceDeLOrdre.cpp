// When the moments' check says that a path's sums do not depend on the step they start from, they
// do not: every rotation of the increments, summed in double in its order, gives the same bits. Near
// the check's bound the increments are chosen so that one order rounds and another does not.

#include <cmath>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CMomentsContour.h"
#include "CSommeMoments.h"

namespace
{
enum class EVerdict
{
  kIndependant, // no partial sum can round: the check must say so
  kDependant,   // some order rounds: the check must refuse
};

struct CSuite
{
  const char* mNom;
  std::vector<float> mIncrements;
  EVerdict mVerdict;
};

const float kUnPlusUnite = 1.0f + 0x1p-23f; // the increment of smallest exponent; its unit is 2^-23

// With 2^-23 as the unit, every partial sum is a double while the sizes add up to less than
// 2^53 units, 2^30: below it no order rounds, from 2^30 on one can.
const CSuite kSuites[] = {
  {"sous la borne", {kUnPlusUnite, 0x1p29f, -(0x1p29f - 64)}, EVerdict::kIndependant},
  // 1 + 2^-23 + 2^30 rounds to 2^30 + 1, then 65; 2^30 - (2^30 - 64) + (1 + 2^-23) is exact. The sizes
  // add up to less than 2^31: a bound twice too loose would take them.
  {"au-dela de la borne, sous son double", {kUnPlusUnite, 0x1p30f, -(0x1p30f - 64)}, EVerdict::kDependant},
  {"bien au-dela", {kUnPlusUnite, 0x1p40f, -0x1p40f}, EVerdict::kDependant},
  {"petits et grands", {0x1p-20f, 3.0f, 0x1p34f, -0x1p34f, 5.0f}, EVerdict::kDependant},
};

bool MemesBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class IndependantDeLOrdre : public ::testing::TestWithParam<CSuite>
{
};

TEST_P(IndependantDeLOrdre, DitVraiAuxBornes)
{
  const std::vector<float>& increments = GetParam().mIncrements;
  // Every sum of the six, in turn, gets the increments; the others get none.
  for (unsigned k = 0; k < 6; ++k) {
    SCOPED_TRACE(testing::Message() << "moment " << k);
    CSommeMoments somme;
    for (float x : increments) {
      float inc[8] = {};
      inc[k] = x;
      somme.AjouterFois(inc, 1.0);
    }
    const CMomentsContour m = somme.Moments();
    const bool independant = m.IndependantDeLOrdre();
    // The sums in each rotation of the order.
    std::vector<double> sommes;
    for (size_t debut = 0; debut < increments.size(); ++debut) {
      double s = 0;
      for (size_t j = 0; j < increments.size(); ++j) s += increments[(debut + j) % increments.size()];
      sommes.push_back(s);
    }
    bool memes = true;
    for (double s : sommes) memes = memes && MemesBits(s, sommes.front());
    if (GetParam().mVerdict == EVerdict::kIndependant) {
      EXPECT_TRUE(independant);
    } else {
      ASSERT_FALSE(memes) << "no order rounds here: the case no longer tests the bound";
      EXPECT_FALSE(independant);
    }
    if (independant) {
      EXPECT_TRUE(memes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Suites, IndependantDeLOrdre, ::testing::ValuesIn(kSuites),
                         [](const ::testing::TestParamInfo<CSuite>& info) {
                           std::string nom = info.param.mNom;
                           for (char& c : nom)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return nom;
                         });
} // namespace
