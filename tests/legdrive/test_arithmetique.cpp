// The leg drive computes in double precision, each operation rounded to double, whatever the ABI and
// the optimisation level: its output codes, positions and tolerance test are checked against results
// computed exactly with integers. Built twice: against the library as built and against a copy of it
// built at -O0.
#include <legdrive/CGoughArt.h>

#include "support/CCaptureSorties.h"
#include "support/ArithmetiqueExacte.h"
#include "support/CodeSortieJambe.h"
#include "support/CartesVirtuelles.h"
#include "support/CTestCarteVirtuelle.h"
#include "support/CTestUneCarteOuverte.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using apci3120sim::CReponse;

bool MemesBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The double nearest to a decimal: the C library converts decimals exactly, whatever the FPU does.
double LireDecimal(const std::string& texte)
{
  return std::strtod(texte.c_str(), nullptr);
}

std::array<std::uint32_t, 16> RemplirUniformement(std::uint32_t code)
{
  std::array<std::uint32_t, 16> codes;
  codes.fill(code);
  return codes;
}

// The reference arithmetic itself, on cases known by hand.
TEST(ArithmetiqueExacte, ArronditChaqueOperationUneFoisAuDoubleLePlusProche)
{
  struct CCas
  {
    const char* operation;
    double mResultat;
    double mAttendu;
  } cas[] = {
    {"0.1 x 3", exact::Multiplier(0.1, 3), 0.30000000000000004},
    {"0.1 + 0.2", exact::Additionner(0.1, 0.2), 0.30000000000000004},
    {"0.3 - 0.1", exact::Soustraire(0.3, 0.1), 0.19999999999999998},
    {"0.1 - 0.3", exact::Soustraire(0.1, 0.3), -0.19999999999999998},
    {"1 / 3", exact::Diviser(1, 3), 0x1.5555555555555p-2},
    {"-2 / 3", exact::Diviser(-2, 3), -0x1.5555555555555p-1},
    {"1 / 10", exact::Diviser(1, 10), 0.1},
    {"tie to even, down", exact::Additionner(1, 0x1p-53), 1},
    {"tie to even, up", exact::Additionner(0x1.0000000000001p0, 0x1p-53), 0x1.0000000000002p0},
    {"just above the tie", exact::Additionner(1, 0x1.0000000000001p-53), 0x1.0000000000001p0},
    {"carry into the exponent", exact::Additionner(0x1.fffffffffffffp0, 0x1p-52), 2},
    {"7490 / 0.14", exact::Diviser(7490, exact::Soustraire(0.485, 0.345)), 0x1.a1f7fffffffffp+15},
    {"below the normal range", exact::Multiplier(0x1p-1000, 0x1.8p-70), 0x1.8p-1070},
    {"zero", exact::Multiplier(0, 12345.678), 0},
  };
  for (const CCas& c : cas) EXPECT_TRUE(MemesBits(c.mResultat, c.mAttendu)) << c.operation << ": " << c.mResultat;
}

// Targets of the default legs that excess precision used to bring one code too low.
TEST(CodeSortie, JambesParDefautDonnentLeCodeEnDoublePrecision)
{
  struct CCas
  {
    double mCible;
    int code;
  } cas[] = {{0.002, 4617}, {0.01, 5045}, {0.05, 7185}, {0.1, 9860}, {0.13, 11465}};
  CGoughArt art;
  for (const CCas& c : cas) {
    EXPECT_EQ(CalculerCodeJambeParDefaut(c.mCible), c.code) << "reference, target " << c.mCible;
    const double cibles[6] = {c.mCible, c.mCible, c.mCible, c.mCible, c.mCible, c.mCible};
    art.AllerEnPositionArticulaireAbsolue(cibles);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(art.mCodesSortie[k], c.code) << "target " << c.mCible << " leg " << k;
  }
}

// Every tenth of a millimetre over the default travel from 0, and every millimetre.
TEST(CodeSortie, BalayageDeLaCourseEgaleLaReferenceExacte)
{
  CGoughArt art;
  int desaccords = 0;
  for (int dixieme = 0; dixieme <= 1400; ++dixieme) {
    char texte[16];
    std::snprintf(texte, sizeof texte, "0.%04d", dixieme);
    const double cible = LireDecimal(texte);
    const double cibles[6] = {cible, cible, cible, cible, cible, cible};
    art.AllerEnPositionArticulaireAbsolue(cibles);
    const int attendu = CalculerCodeJambeParDefaut(cible);
    if (art.mCodesSortie[0] != static_cast<float>(attendu) && ++desaccords <= 5) {
      ADD_FAILURE() << "target " << texte << ": code " << art.mCodesSortie[0] << ", expected " << attendu;
    }
  }
  EXPECT_EQ(desaccords, 0);
}

using Arithmetique = CTestUneCarteOuverte;

// Sensor codes on both sides of the default offset: (code - 3340) / 427786, one rounding.
TEST_F(Arithmetique, PositionsSontLeQuotientDoubleDeChaqueCodeCapteur)
{
  std::vector<std::uint32_t> codes;
  for (std::uint32_t code = 0; code < 3340 + 200000; code += 97) codes.push_back(code);
  int desaccords = 0;
  CCaptureSorties silence;
  for (std::uint32_t code : codes) {
    apci3120sim::EnfilerReponses({CReponse{0, 0, RemplirUniformement(code)}});
    double positions[6];
    ASSERT_EQ(mArt.LireCodeurs(positions), 0);
    const double attendu = exact::Diviser(static_cast<double>(code) - 3340.0, 427786.0);
    if (!MemesBits(positions[0], attendu) && ++desaccords <= 5) {
      ADD_FAILURE() << "code " << code << ": position " << positions[0] << ", expected " << attendu;
    }
  }
  EXPECT_EQ(desaccords, 0);
}

// Sensor code 3344 reads 4 / 427786 m, not a power of two. With this target the exact difference lies
// just below the tolerance, and rounds to exactly the tolerance in double arithmetic: the wait goes on.
// (Kept in 80 bits, the difference would end it.)
TEST_F(Arithmetique, AttenteContinueAUnEcartDExactementLaToleranceDepuisUnePositionInexacte)
{
  const double cible = 0.000509350469627337;
  const double position = exact::Diviser(3344 - 3340, 427786);
  ASSERT_TRUE(MemesBits(exact::Soustraire(cible, position), 0.0005)) << "the premise of this case";
  int exposant = 0;
  ASSERT_NE(std::frexp(position, &exposant), 0.5) << "the position is not a power of two";

  const double cibles[6] = {cible, cible, cible, cible, cible, cible};
  mArt.AllerEnPositionArticulaireAbsolue(cibles);
  apci3120sim::EnfilerReponses({CReponse{0, 0, RemplirUniformement(3344)}, CReponse{0, 0, RemplirUniformement(3345)}});
  apci3120sim::ChoisirReponseParDefaut(CReponse{-1, EIO, {}}); // a third reading would fail
  CCaptureSorties capture;
  const int resultat = mArt.AttendreFinMvt();
  capture.Arreter();
  EXPECT_EQ(resultat, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 2u) << "the first reading must not end the wait";
}

} // namespace
