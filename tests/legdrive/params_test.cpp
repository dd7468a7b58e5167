// Leg parameters and the three ways of building a drive object.
#include <legdrive/CGoughArt.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Comparing bit patterns is stricter than ==: 0.0 and -0.0 differ, and a NaN matches a NaN of the
// same pattern. The memcpy gives the bits without breaking the aliasing rules.
std::uint64_t LireBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Doubles go through LireBits so that a copy altered in its last place fails, while the integer
// codes compare directly.
void VerifierMemeEnregistrement(const CGoughParamArt& expected, const CGoughParamArt& actual) {
  EXPECT_EQ(LireBits(expected.mPositionMin), LireBits(actual.mPositionMin));
  EXPECT_EQ(LireBits(expected.mPositionMax), LireBits(actual.mPositionMax));
  EXPECT_EQ(expected.mCodeMin, actual.mCodeMin);
  EXPECT_EQ(expected.mCodeMax, actual.mCodeMax);
  EXPECT_EQ(LireBits(expected.mGainSortie), LireBits(actual.mGainSortie));
  EXPECT_EQ(expected.mOffsetCodeur, actual.mOffsetCodeur);
  EXPECT_EQ(LireBits(expected.mGainCodeur), LireBits(actual.mGainCodeur));
}

// Each field depends on k, so a record copied to the wrong leg shows: k = 2 gives codes 1002 and
// 2002 and an encoder gain of 5002.
CGoughParamArt CreerEnregistrement(int k) {
  CGoughParamArt record;
  record.mPositionMin = 0.1 + k;
  record.mPositionMax = 0.2 + k;
  record.mCodeMin = 1000 + k;
  record.mCodeMax = 2000 + k;
  record.mGainSortie = 1000.0 + k;
  record.mOffsetCodeur = 300 + k;
  record.mGainCodeur = 5000.0 + k;
  return record;
}

TEST(Parametres, ValeursParDefautSurChaqueJambe) {
  const CGoughArt art;
  for (int leg = 0; leg < 6; ++leg) {
    SCOPED_TRACE(leg);
    const CGoughParamArt& p = art.mParam[leg];
    EXPECT_EQ(p.mPositionMin, 0.345);
    EXPECT_EQ(p.mPositionMax, 0.485);
    EXPECT_EQ(p.mCodeMin, 4510);
    EXPECT_EQ(p.mCodeMax, 12000);
    // 53500 itself has the pattern 0x40EA1F8000000000, and this one is lower by one. The last
    // place matters where a product falls on a whole code, since codes are truncated.
    EXPECT_EQ(LireBits(p.mGainSortie), 0x40EA1F7FFFFFFFFFull) << "one unit in the last place below 53500";
    EXPECT_NE(p.mGainSortie, 53500.0);
    EXPECT_EQ(p.mOffsetCodeur, 3340);
    EXPECT_EQ(p.mGainCodeur, 427786.0);
  }
  EXPECT_TRUE(art.mArretVitesse);
}

TEST(Parametres, UnEnregistrementSurChaqueJambeGardeSonPropreGain) {
  CGoughParamArt record;
  record.mPositionMin = 0.1;
  record.mPositionMax = 0.2;
  record.mCodeMin = 1000;
  record.mCodeMax = 2000;
  record.mGainSortie = 1000;
  // mOffsetCodeur and mGainCodeur were not set above, so the comparison also covers the values
  // that the record's own construction gave them.
  const CGoughArt art(record);
  for (int leg = 0; leg < 6; ++leg) {
    SCOPED_TRACE(leg);
    VerifierMemeEnregistrement(record, art.mParam[leg]);
  }
  EXPECT_TRUE(art.mArretVitesse);
}

TEST(Parametres, SixEnregistrementsSontCopiesJambeParJambe) {
  auto records = std::make_unique<CGoughParamArt[]>(6);
  for (int k = 0; k < 6; ++k) records[k] = CreerEnregistrement(k);
  const CGoughArt art(records.get());

  // The object holds copies: changing, then discarding, the caller's records changes nothing.
  for (int k = 0; k < 6; ++k) records[k] = CGoughParamArt{};
  // The array is on the heap so that it can really be released before the legs are compared.
  records.reset();
  for (int leg = 0; leg < 6; ++leg) {
    SCOPED_TRACE(leg);
    VerifierMemeEnregistrement(CreerEnregistrement(leg), art.mParam[leg]);
  }
  EXPECT_TRUE(art.mArretVitesse);
}

TEST(Parametres, EnregistrementPartageEstCopie) {
  CGoughParamArt record = CreerEnregistrement(2);
  const CGoughArt art(record);
  record.mCodeMin = -1;
  record.mGainSortie = 0;
  // The expected record is built anew, because the local one no longer holds the values given to
  // the constructor.
  for (int leg = 0; leg < 6; ++leg) VerifierMemeEnregistrement(CreerEnregistrement(2), art.mParam[leg]);
}

}  // namespace
