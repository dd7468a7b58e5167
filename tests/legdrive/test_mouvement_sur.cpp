// What a program that moves the platform checks with the drive's help: its arguments parsed strictly,
// its targets within the legs' reach, the legs' arrival after the end-of-motion wait.
#include <legdrive/ArgumentsStricts.h>
#include <legdrive/Arrivee.h>
#include <legdrive/CGoughArt.h>
#include <legdrive/Portee.h>

#include "support/CCaptureSorties.h"
#include "support/CTestUneCarteOuverte.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace
{

struct CCasDecimal
{
  const char* mNom;
  const char* mTexte;
  double mMin, mMax;
  double mValeur;     // when taken
  const char* mRefus; // the refusal's text, null when taken
};

void PrintTo(const CCasDecimal& c, std::ostream* os)
{
  *os << c.mNom;
}

class LectureDecimale : public ::testing::TestWithParam<CCasDecimal>
{
};

TEST_P(LectureDecimale, PrendOuRefuseLeTexteEntier)
{
  const CCasDecimal& c = GetParam();
  if (c.mRefus == nullptr) {
    EXPECT_EQ(LireDecimal("POSITION_M", c.mTexte, c.mMin, c.mMax), c.mValeur);
    return;
  }
  try {
    LireDecimal("POSITION_M", c.mTexte, c.mMin, c.mMax);
    ADD_FAILURE() << "taken: " << c.mTexte;
  } catch (const CRefus& refus) {
    EXPECT_STREQ(refus.what(), c.mRefus);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Textes, LectureDecimale,
  ::testing::Values(
    CCasDecimal{"Decimal", "0.09", 0, 1, 0.09, nullptr}, CCasDecimal{"Entier", "2", 0, 60, 2, nullptr},
    CCasDecimal{"Exposant", "-5e-3", -1, 1, -0.005, nullptr},
    CCasDecimal{"BorneIncluse", "0.14", 0, 0.14, 0.14, nullptr},
    CCasDecimal{"Lettres", "abc", 0, 1, 0, "POSITION_M: \"abc\" is not a number"},
    CCasDecimal{"Vide", "", 0, 1, 0, "POSITION_M: \"\" is not a number"},
    CCasDecimal{"Suffixe", "0.09m", 0, 1, 0, "POSITION_M: \"0.09m\" is not a number"},
    CCasDecimal{"BlancDevant", " 0.09", 0, 1, 0, "POSITION_M: \" 0.09\" is not a number"},
    CCasDecimal{"BlancDerriere", "0.09 ", 0, 1, 0, "POSITION_M: \"0.09 \" is not a number"},
    CCasDecimal{"Hexadecimal", "0x10", 0, 100, 0, "POSITION_M: \"0x10\" is not a number"},
    CCasDecimal{"Infini", "inf", 0, 1, 0, "POSITION_M: \"inf\" is not a number"},
    CCasDecimal{"PasUnNombre", "nan", 0, 1, 0, "POSITION_M: \"nan\" is not a number"},
    CCasDecimal{"DeuxPoints", "0.0.9", 0, 1, 0, "POSITION_M: \"0.0.9\" is not a number"},
    CCasDecimal{"SigneSeul", "-", -1, 1, 0, "POSITION_M: \"-\" is not a number"},
    CCasDecimal{"TropGrand", "1e400", 0, 1, 0, "POSITION_M: 1e400 is out of range"},
    CCasDecimal{"AuDessus", "5", 0.0091588785, 0.14, 0, "POSITION_M: 5 is outside 0.0091588785 to 0.14"},
    CCasDecimal{"AuDessous", "-0.01", 0, 0.14, 0, "POSITION_M: -0.01 is outside 0 to 0.14"},
    CCasDecimal{"JusteAuDessus", "0.14000001", 0, 0.14, 0, "POSITION_M: 0.14000001 is outside 0 to 0.14"}));

TEST(LectureEntiere, PrendOuRefuseLeTexteEntier)
{
  EXPECT_EQ(LireEntier("COUNT", "12", 1, 100), 12);
  EXPECT_EQ(LireEntier("COUNT", "-3", -5, 5), -3);
  const struct
  {
    const char* mTexte;
    const char* mRefus;
  } refus[] = {
    {"1.5", "COUNT: \"1.5\" is not a whole number"},
    {"12abc", "COUNT: \"12abc\" is not a whole number"},
    {"", "COUNT: \"\" is not a whole number"},
    {"101", "COUNT: 101 is outside 1 to 100"},
    {"99999999999999999999999", "COUNT: 99999999999999999999999 is out of range"},
  };
  for (const auto& cas : refus) {
    try {
      LireEntier("COUNT", cas.mTexte, 1, 100);
      ADD_FAILURE() << "taken: " << cas.mTexte;
    } catch (const CRefus& r) {
      EXPECT_STREQ(r.what(), cas.mRefus);
    }
  }
}

// The reach against the codes the drive and the card would send: a reachable target's code is sent
// as the output law gives it, an unreachable one's would be clamped.
TEST(Portee, LimitesDuCodeDeSortieEtDeLEcriture)
{
  const CGoughParamArt defaut;
  const struct
  {
    double mPosition;
    bool mAPortee;
  } cas[] = {
    {0.0, false},       // code 4510: the card write sends 5000
    {0.0091, false},    // 4996.85
    {0.00916, true},    // 5000.06
    {0.09, true},       // 9325
    {0.14, true},       // 11999.99..., the last code
    {0.1400001, false}, // 12000.005: beyond the leg's highest code
    {-0.01, false},
    {std::numeric_limits<double>::quiet_NaN(), false},
    {std::numeric_limits<double>::infinity(), false},
  };
  for (const auto& c : cas) EXPECT_EQ(EstAPortee(defaut, c.mPosition), c.mAPortee) << c.mPosition;

  const CPortee portee = CalculerPortee(defaut);
  EXPECT_NEAR(portee.mMin, 490 / 53500.0, 1e-12);
  EXPECT_NEAR(portee.mMax, 0.14, 1e-12);

  CGoughParamArt haut; // a leg whose lowest code is above the card write's
  haut.mCodeMin = 6000;
  EXPECT_TRUE(EstAPortee(haut, 0.0));
  EXPECT_FALSE(EstAPortee(haut, -1e-9));
  CGoughParamArt sansGain;
  sansGain.mGainSortie = 0;
  EXPECT_FALSE(EstAPortee(sansGain, 0.05));
  EXPECT_GT(CalculerPortee(sansGain).mMin, CalculerPortee(sansGain).mMax);
}

TEST(Portee, RefusNommeLaJambeEtLaPortee)
{
  const CGoughArt art;
  const double bonnes[6] = {0.01, 0.05, 0.09, 0.1, 0.13, 0.14};
  EXPECT_NO_THROW(VerifierPortee(art, bonnes));
  const double mauvaises[6] = {0.05, 0.05, 0.2, 0.05, 0.3, 0.05};
  try {
    VerifierPortee(art, mauvaises);
    ADD_FAILURE();
  } catch (const CRefus& refus) {
    EXPECT_STREQ(refus.what(), "leg 2: target 0.2 m is out of reach (0.0091588785 to 0.14 m)");
  }
}

TEST(Portee, MouvementEnVitesseEntierVerifie)
{
  const CGoughArt art;
  const double depart[6] = {0.09, 0.09, 0.09, 0.09, 0.09, 0.09};
  // 0.005 asked is 0.02 commanded: 2 s and one period more reach 0.1304 and 0.0496.
  const double lentes[6] = {0.005, -0.005, 0.005, -0.005, 0.005, -0.005};
  EXPECT_NO_THROW(VerifierPorteeVitesse(art, depart, lentes, 2));
  // 2.5 s would reach 0.1404 on legs 0, 2 and 4.
  EXPECT_THROW(VerifierPorteeVitesse(art, depart, lentes, 2.5), CRefus);
  // A zero velocity stays zero: no motion, whatever the duration.
  const double nulles[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_NO_THROW(VerifierPorteeVitesse(art, depart, nulles, 60));
  // The offset counts even for a tiny velocity: 0.0151 m/s for 3.5 s from 0.09 reaches 0.1432.
  const double infimes[6] = {1e-4, 0, 0, 0, 0, 0};
  EXPECT_THROW(VerifierPorteeVitesse(art, depart, infimes, 3.5), CRefus);
}

// A code of 3340 + 427786 x p reads as position p (to within one code).
std::uint32_t CodeCapteur(double position)
{
  return static_cast<std::uint32_t>(std::lround(3340 + 427786 * position));
}

class Arrivee : public CTestUneCarteOuverte
{
protected:
  // Legs 0 to 5 read these positions (through their input channels 1, 4, 5, 12, 14, 9).
  void PlacerCapteurs(const double (&positions)[6])
  {
    std::array<std::uint32_t, 16> codes{};
    const int voies[6] = {1, 4, 5, 12, 14, 9};
    for (int k = 0; k < 6; ++k) codes[voies[k]] = CodeCapteur(positions[k]);
    apci3120sim::ChoisirCodesEntree(codes);
  }
  // VerifierArrivee's result and what it wrote.
  std::pair<int, std::string> Verifier()
  {
    std::FILE* flux = std::tmpfile();
    int resultat;
    {
      CCaptureSorties silence;
      resultat = VerifierArrivee(mArt, flux);
    }
    std::string texte(4096, '\0');
    std::rewind(flux);
    texte.resize(std::fread(&texte[0], 1, texte.size(), flux));
    std::fclose(flux);
    return {resultat, texte};
  }
};

TEST_F(Arrivee, UneLigneParJambeHorsCible)
{
  const double cibles[6] = {0.09, 0.09, 0.09, 0.09, 0.09, 0.09};
  mArt.AllerEnPositionArticulaireAbsolue(cibles);
  PlacerCapteurs({0.09, 0.0904, 0.09, 0.09, 0.09, 0.0896});
  EXPECT_EQ(Verifier(), std::make_pair(0, std::string()));

  PlacerCapteurs({0.09, 0.0906, 0.09, 0.08, 0.09, 0.09});
  const auto [horsCible, texte] = Verifier();
  EXPECT_EQ(horsCible, 2);
  EXPECT_EQ(texte, "leg 1: at 0.090599 m, target 0.09 m, off by 0.000599 m\n"
                   "leg 3: at 0.080000 m, target 0.09 m, off by 0.010000 m\n");
}

TEST_F(Arrivee, SansCommandeAucuneJambeNArrive)
{
  PlacerCapteurs({0.09, 0.09, 0.09, 0.09, 0.09, 0.09});
  EXPECT_EQ(Verifier().first, 6);
}

TEST_F(Arrivee, LectureEchoueeNArrivePas)
{
  const double cibles[6] = {0.09, 0.09, 0.09, 0.09, 0.09, 0.09};
  mArt.AllerEnPositionArticulaireAbsolue(cibles);
  PlacerCapteurs({0.09, 0.09, 0.09, 0.09, 0.09, 0.09});
  for (const apci3120sim::CReponse& reponse : {apci3120sim::CReponse{-1, EIO, {}}, apci3120sim::CReponse{8, 0, {}}}) {
    apci3120sim::EnfilerReponses({reponse});
    const auto [resultat, texte] = Verifier();
    EXPECT_EQ(resultat, -1);
    EXPECT_EQ(texte, "the legs could not be read to check their arrival (card result " +
                       std::to_string(reponse.mResultat) + ")\n");
  }
}

// The send beside CopierCommande: leg k's code on output mVoiesEcriture[k], the others at 5000.
TEST_F(Arrivee, EnvoyerCommandeSuitLaCarteDesSorties)
{
  const double cibles[6] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
  mArt.AllerEnPositionArticulaireAbsolue(cibles);
  const std::size_t avant = apci3120sim::CompterRequetes();
  {
    CCaptureSorties silence;
    ASSERT_EQ(mArt.EnvoyerCommande(), 0);
  }
  ASSERT_EQ(apci3120sim::CompterRequetes(), avant + 1);
  const apci3120sim::CRequete requete = apci3120sim::LireRequetes().back();
  // Words 10 to 17: outputs 0 to 7; legs 0 to 5 on outputs 0, 5, 4, 3, 2, 1; codes p x 53500 + 4510.
  const std::uint32_t codes[6] = {5045, 5580, 6115, 6650, 7185, 7720};
  const int sorties[6] = {0, 5, 4, 3, 2, 1};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(requete.mBloc[10 + sorties[k]], codes[k]) << "leg " << k;
  EXPECT_EQ(requete.mBloc[16], 5000u);
  EXPECT_EQ(requete.mBloc[17], 5000u);
}

} // namespace
