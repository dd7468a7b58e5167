// Leg parameters and the three ways of building a drive object.
#include <legdrive/CGoughArt.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{

// Comparing bits is stricter than comparing doubles: 0.0 and -0.0 differ, and a NaN equals its own
// copy. memcpy reads the representation without breaking the aliasing rules.
std::uint64_t LireBits(double valeur)
{
  std::uint64_t bits;
  std::memcpy(&bits, &valeur, sizeof bits);
  return bits;
}

void VerifierMemeEnregistrement(const CGoughParamArt& attendu, const CGoughParamArt& obtenu)
{
  EXPECT_EQ(LireBits(attendu.mPositionMin), LireBits(obtenu.mPositionMin));
  EXPECT_EQ(LireBits(attendu.mPositionMax), LireBits(obtenu.mPositionMax));
  EXPECT_EQ(attendu.mCodeMin, obtenu.mCodeMin);
  EXPECT_EQ(attendu.mCodeMax, obtenu.mCodeMax);
  EXPECT_EQ(LireBits(attendu.mGainSortie), LireBits(obtenu.mGainSortie));
  EXPECT_EQ(attendu.mOffsetCodeur, obtenu.mOffsetCodeur);
  EXPECT_EQ(LireBits(attendu.mGainCodeur), LireBits(obtenu.mGainCodeur));
}

// Every field depends on k, so a record copied to the wrong leg shows in each of them. For k = 2,
// mPositionMin is 2.1 and mCodeMin is 1002.
CGoughParamArt CreerEnregistrement(int k)
{
  CGoughParamArt enregistrement;
  enregistrement.mPositionMin = 0.1 + k;
  enregistrement.mPositionMax = 0.2 + k;
  enregistrement.mCodeMin = 1000 + k;
  enregistrement.mCodeMax = 2000 + k;
  enregistrement.mGainSortie = 1000.0 + k;
  enregistrement.mOffsetCodeur = 300 + k;
  enregistrement.mGainCodeur = 5000.0 + k;
  return enregistrement;
}

TEST(Parametres, ValeursParDefautSurChaqueJambe)
{
  const CGoughArt art;
  for (int jambe = 0; jambe < 6; ++jambe) {
    SCOPED_TRACE(jambe);
    const CGoughParamArt& p = art.mParam[jambe];
    EXPECT_EQ(p.mPositionMin, 0.345);
    EXPECT_EQ(p.mPositionMax, 0.485);
    EXPECT_EQ(p.mCodeMin, 4510);
    EXPECT_EQ(p.mCodeMax, 12000);
    // The last bit matters where a product is truncated: 1.0 times this gain gives 53499, while
    // 53500.0 would give 53500.
    EXPECT_EQ(LireBits(p.mGainSortie), 0x40EA1F7FFFFFFFFFull) << "one unit in the last place below 53500";
    EXPECT_NE(p.mGainSortie, 53500.0);
    EXPECT_EQ(p.mOffsetCodeur, 3340);
    EXPECT_EQ(p.mGainCodeur, 427786.0);
  }
  EXPECT_TRUE(art.mArretVitesse);
}

TEST(Parametres, UnEnregistrementSurChaqueJambeGardeSonPropreGain)
{
  // mOffsetCodeur and mGainCodeur keep their defaults here, and the comparison checks that these
  // reach each leg as well.
  CGoughParamArt enregistrement;
  enregistrement.mPositionMin = 0.1;
  enregistrement.mPositionMax = 0.2;
  enregistrement.mCodeMin = 1000;
  enregistrement.mCodeMax = 2000;
  enregistrement.mGainSortie = 1000;
  const CGoughArt art(enregistrement);
  for (int jambe = 0; jambe < 6; ++jambe) {
    SCOPED_TRACE(jambe);
    VerifierMemeEnregistrement(enregistrement, art.mParam[jambe]);
  }
  EXPECT_TRUE(art.mArretVitesse);
}

TEST(Parametres, SixEnregistrementsSontCopiesJambeParJambe)
{
  // The constructor receives a bare pointer without a length, so it must point to six records.
  // They are on the heap so that the test can free them while the drive still exists.
  auto enregistrements = std::make_unique<CGoughParamArt[]>(6);
  for (int k = 0; k < 6; ++k) enregistrements[k] = CreerEnregistrement(k);
  const CGoughArt art(enregistrements.get());

  // The object holds copies: changing, then discarding, the caller's records changes nothing.
  for (int k = 0; k < 6; ++k) enregistrements[k] = CGoughParamArt{};
  enregistrements.reset();
  for (int jambe = 0; jambe < 6; ++jambe) {
    SCOPED_TRACE(jambe);
    // The expected record is built afresh, since the caller's own have been overwritten and freed.
    VerifierMemeEnregistrement(CreerEnregistrement(jambe), art.mParam[jambe]);
  }
  EXPECT_TRUE(art.mArretVitesse);
}

TEST(Parametres, EnregistrementPartageEstCopie)
{
  CGoughParamArt enregistrement = CreerEnregistrement(2);
  const CGoughArt art(enregistrement);
  // Changed after construction: a drive that referred to the caller's record would now show -1
  // where 1002 is expected.
  enregistrement.mCodeMin = -1;
  enregistrement.mGainSortie = 0;
  for (int jambe = 0; jambe < 6; ++jambe) VerifierMemeEnregistrement(CreerEnregistrement(2), art.mParam[jambe]);
}

} // namespace
