// The leg drive in closed loop with the simulated legs, on the virtual clock: position commands sent
// to the card, the end-of-motion wait, the limit test against the legs' ends, faults in mid-motion.
#include <legdrive/CGoughArt.h>

#include "support/CCaptureSorties.h"
#include "support/JambesSimulees.h"
#include "support/CHorlogeManuelle.h"
#include "support/CartesVirtuelles.h"
#include "support/CTestCarteVirtuelle.h"
#include "support/Textes.h"

#include <cerrno>
#include <cmath>
#include <memory>
#include <string>

namespace
{

using apci3120sim::CReglagesJambes;
using apci3120sim::CReponse;

// Moves simulated legs through a CGoughArt and checks where they end up. The fixture puts the legs
// behind one virtual card and opens a drive on it; a test then sets a target, sends the command,
// and either waits for the end of motion or reads positions repeatedly. The legs' clock advances
// by one step per card reading, so readings are what make time pass and no real time is needed.
// Setting a target moves nothing until the command is sent. Faults are queued as scripted replies
// that the card gives to later requests.
constexpr double kTolerance = 0.0005;           // the wait's
constexpr double kMetresParCode = 1 / 427786.0; // metres per sensor code
// A thousand readings therefore make one second of motion.
constexpr double kPas = 0.001;                  // seconds of the legs' time per card read
const double kDepart = CReglagesJambes{}.mDepart;

bool Contient(const std::string& texte, const std::string& partie)
{
  return texte.find(partie) != std::string::npos;
}

class BoucleFermee : public CTestCarteVirtuelle
{
protected:
  // GoogleTest calls only the most derived SetUp, so the base one has to be called explicitly, and
  // before the card is prepared.
  void SetUp() override
  {
    CTestCarteVirtuelle::SetUp();
    PreparerUneCarte();
  }
  // Legs from these settings behind the card, and a drive object on it.
  void OuvrirAvecJambes(const CReglagesJambes& jambes, const CGoughParamArt& param = CGoughParamArt())
  {
    apci3120sim::PlacerJambes(jambes);
    // Replaces the drive of an earlier call, so a test may call this in a loop and get a new drive
    // on newly placed legs each time.
    mArt = std::make_unique<CGoughArt>(param);
    mHorloge.AutoriserTout(); // the wait's final second is recorded, not slept
    mArt->ChangerHorloge(mHorloge);
    CCaptureSorties silence;
    mArt->Ouvrir();
  }
  // Positions from one reading, which must succeed.
  std::array<double, 6> LirePositions()
  {
    // A reading is not passive: each call also advances the legs by one step. If it fails the test
    // is marked failed but goes on with the array, which starts at zero.
    std::array<double, 6> positions{};
    CCaptureSorties silence;
    EXPECT_EQ(mArt->LireCodeurs(positions.data()), 0);
    return positions;
  }
  int EnvoyerCommandeCourante()
  {
    CCaptureSorties silence;
    return mArt->EnvoyerCommande();
  }
  // Declared before the drive that is given this clock: members are destroyed in reverse order, so
  // the clock outlives it.
  CHorlogeManuelle mHorloge;
  std::unique_ptr<CGoughArt> mArt;
};

// Covers default, noisy and slow legs, since the wait must end by itself within tolerance in each
// case, without reaching its iteration limit.
TEST_F(BoucleFermee, CommandeAbsolueEnvoyeeEtAttendueArriveDansLaTolerance)
{
  struct CCas
  {
    const char* mNom;
    double mVitesseMax;
    double mRetard;
    double mBruit;
  } cas[] = {
    {"default legs", CReglagesJambes{}.mVitesseMax, CReglagesJambes{}.mRetard, 0},
    {"noisy sensors", CReglagesJambes{}.mVitesseMax, CReglagesJambes{}.mRetard, 4},
    {"slow legs with a long lag", 0.02, 0.1, 0},
  };
  // Six different targets on both sides of the start, so that two legs swapped in the channel maps
  // would show.
  const double cibles[6] = {0.02, 0.05, 0.07, 0.09, 0.11, 0.13};
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    CReglagesJambes jambes = ReglerJambesVirtuelles(kPas);
    jambes.mVitesseMax = c.mVitesseMax;
    jambes.mRetard = c.mRetard;
    jambes.mBruit = c.mBruit;
    OuvrirAvecJambes(jambes);
    mArt->AllerEnPositionArticulaireAbsolue(cibles);
    ASSERT_EQ(EnvoyerCommandeCourante(), 0);
    CCaptureSorties capture;
    const int resultat = mArt->AttendreFinMvt();
    capture.Arreter();
    EXPECT_EQ(resultat, 0);
    EXPECT_FALSE(Contient(capture.LireSortie(), "NB_ITER_MAX atteint"));
    // Taken before the next reading, which would advance the clock. For the slow legs the bound
    // below is 0.0495 / 0.02, or 2.475 s; the tolerance is deducted because the wait may end that
    // much short of the target.
    const apci3120sim::CEtatJambes etat = apci3120sim::LireEtatJambes();
    // The farthest leg had 0.05 m to go: it cannot have been there sooner.
    EXPECT_GE(etat.mInstant, (0.05 - kTolerance) / c.mVitesseMax);
    const std::array<double, 6> mesurees = LirePositions();
    for (int k = 0; k < 6; ++k) {
      // The true position is checked as well as the measured one, so an error in the conversion of
      // sensor codes cannot hide a leg that is off target.
      EXPECT_NEAR(etat.mPositions[k], cibles[k], kTolerance) << "leg " << k;
      EXPECT_NEAR(mesurees[k], cibles[k], kTolerance) << "leg " << k;
    }
  }
}

TEST_F(BoucleFermee, CibleHorsDePorteeGardeLAttenteJusquANbIterMax)
{
  OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
  const CReglagesJambes jambes;
  const double cibles[6] = {0.2, kDepart, kDepart, kDepart, kDepart, -0.05};
  mArt->AllerEnPositionArticulaireAbsolue(cibles);
  EXPECT_EQ(mArt->mCodesSortie[0], 12000);
  ASSERT_EQ(EnvoyerCommandeCourante(), 0);
  CCaptureSorties capture;
  const int resultat = mArt->AttendreFinMvt();
  capture.Arreter();
  // Giving up also returns 0, so only the printed line tells a timeout from an arrival.
  EXPECT_EQ(resultat, 0);
  EXPECT_TRUE(Contient(capture.LireSortie(), "NB_ITER_MAX atteint\n"));
  const apci3120sim::CEtatJambes etat = apci3120sim::LireEtatJambes();
  EXPECT_NEAR(etat.mInstant, (CGoughArt::NB_ITER_MAX + 1) * kPas, 1e-6) << "one step per reading";
  // Leg 0 went as far as its highest code takes it; leg 5 as low as the card write's lowest code.
  EXPECT_NEAR(etat.mPositions[0], (12000 - 4510) / jambes.mGainSortie, 1e-9);
  EXPECT_NEAR(etat.mPositions[5], (5000 - 4510) / jambes.mGainSortie, 1e-9);
}

// Compares two readings rather than absolute positions, so the check does not depend on where the
// legs start. The increment of 0 checks that an idle leg stays put.
TEST_F(BoucleFermee, CommandeRelativeDeplaceChaqueJambeDeSonIncrement)
{
  OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
  const double increments[6] = {0.01, -0.01, 0.02, -0.02, 0.005, 0};
  const std::array<double, 6> avant = LirePositions();
  {
    // The inner block ends this capture before EnvoyerCommandeCourante starts its own.
    CCaptureSorties silence;
    ASSERT_EQ(mArt->IncrementerPositionArticulaire(increments), 0);
  }
  ASSERT_EQ(EnvoyerCommandeCourante(), 0);
  {
    CCaptureSorties silence;
    ASSERT_EQ(mArt->AttendreFinMvt(), 0);
  }
  const std::array<double, 6> apres = LirePositions();
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(apres[k] - avant[k], increments[k], kTolerance) << "leg " << k;
}

TEST_F(BoucleFermee, JambesSArretentAuxButeesQueLeTestDeButeeSignale)
{
  // The legs' mechanical ends and the drive's limits are given the same values, so that a leg
  // resting on its end is exactly at the limit being tested.
  CReglagesJambes jambes = ReglerJambesVirtuelles(kPas);
  jambes.mButeeBasse = 0.02;
  jambes.mButeeHaute = 0.12;
  CGoughParamArt param;
  param.mPositionMin = jambes.mButeeBasse;
  param.mPositionMax = jambes.mButeeHaute;
  OuvrirAvecJambes(jambes, param);
  // Legs 0 to 2 pushed below their lower end, 3 to 5 beyond their upper end.
  const double cibles[6] = {0, 0, 0.01, 0.13, 0.14, 0.2};
  mArt->AllerEnPositionArticulaireAbsolue(cibles);
  ASSERT_EQ(EnvoyerCommandeCourante(), 0);
  // Plain readings replace the wait here: targets beyond the ends are never reached, so the wait
  // would only run to its iteration limit.
  for (int lecture = 0; lecture < 2000; ++lecture) LirePositions(); // two seconds of the legs' time

  const std::array<double, 6> mesurees = LirePositions();
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("leg " + std::to_string(k));
    const bool bas = k < 3;
    EXPECT_NEAR(mesurees[k], bas ? jambes.mButeeBasse : jambes.mButeeHaute, kMetresParCode);
    // EstEnButee returns 2 within the limits, 1 below the lower one and 0 above the upper one, so
    // 0 does not mean that the leg is free.
    EXPECT_EQ(mArt->EstEnButee(mesurees[k], k), 2) << "at the end, not past it";
    // The measured value may be one code inside the end, so a shift of one code might only reach
    // the limit; two codes go past it.
    const double aller = mesurees[k] + (bas ? -2 : 2) * kMetresParCode;
    EXPECT_EQ(mArt->EstEnButee(aller, k), bas ? 1 : 0) << "two codes further is past it";
  }
}

TEST_F(BoucleFermee, DefautDeLectureEnPleinMouvementArreteLAttenteEtLeMouvementContinue)
{
  for (const CDefautLecture& c : kDefautsLecture) {
    SCOPED_TRACE(c.mRapport);
    OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
    const double cibles[6] = {0.12, 0.12, 0.12, 0.02, 0.02, 0.02};
    mArt->AllerEnPositionArticulaireAbsolue(cibles);
    ASSERT_EQ(EnvoyerCommandeCourante(), 0);
    // A hundred default replies let the readings through unchanged, so the fault comes at reading
    // 101, after about 0.1 s of motion.
    std::vector<CReponse> reponses(100);
    reponses.push_back(CReponse{-1, c.mErreur, std::nullopt});
    apci3120sim::EnfilerReponses(reponses);

    CCaptureSorties capture;
    const int echoue = mArt->AttendreFinMvt();
    capture.Arreter();
    EXPECT_EQ(echoue, -1);
    EXPECT_TRUE(Contient(capture.LireSortie(), "Erreur: -1\n"));
    EXPECT_TRUE(Contient(capture.LireErreurs(), c.mRapport));
    // Leg 0 must be clear of both its start and its target, which proves that the fault struck
    // during the motion.
    const double miChemin = apci3120sim::LireEtatJambes().mPositions[0];
    EXPECT_GT(miChemin, kDepart + 0.005);
    EXPECT_LT(miChemin, 0.12 - 0.005);

    {
      CCaptureSorties silence;
      // Nothing is sent again before this second wait: a failed reading leaves the last command in
      // force, and the legs go on to their targets.
      EXPECT_EQ(mArt->AttendreFinMvt(), 0);
    }
    const std::array<double, 6> mesurees = LirePositions();
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(mesurees[k], cibles[k], kTolerance) << "leg " << k;
  }
}

TEST_F(BoucleFermee, EcritureRefuseeLaisseLesJambesOuEllesSont)
{
  OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
  const double cibles[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  mArt->AllerEnPositionArticulaireAbsolue(cibles);
  // The first value is what the request returns. The write gets 5 instead of 0, EnvoyerCommande
  // passes it on, and the codes never reach the legs.
  apci3120sim::EnfilerReponses({CReponse{5, 0, std::nullopt}});
  CCaptureSorties capture;
  const int refusee = mArt->EnvoyerCommande();
  capture.Arreter();
  EXPECT_EQ(refusee, 5);
  EXPECT_EQ(capture.LireSortie(), "Time out.\n");
  // Half a second of the legs' time, long enough for a command that had slipped through to show as
  // motion.
  for (int lecture = 0; lecture < 500; ++lecture) LirePositions();
  for (double position : LirePositions()) EXPECT_NEAR(position, kDepart, kMetresParCode);

  // The target is not set again: the drive keeps its output codes after a refused write, so
  // sending once more is enough.
  ASSERT_EQ(EnvoyerCommandeCourante(), 0);
  for (int lecture = 0; lecture < 1000; ++lecture) LirePositions();
  for (double position : LirePositions()) EXPECT_NEAR(position, 0.1, kTolerance);
}

TEST_F(BoucleFermee, AutresEntreesGardentLeursCodesScriptesEtLesCodesDesReponsesScripteesLEmportent)
{
  apci3120sim::ChoisirCodesEntree(CalculerCodesDepuisMille());
  OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
  // The sensor code of a leg at rest at its start: 0.07 m would give 3340 + 29945 = 33285.
  const std::string codeJambe = std::to_string(3340 + std::lround(kDepart * 427786.0));
  std::array<std::uint32_t, 16> scriptees;
  scriptees.fill(777);
  // The first reply carries no codes, so that reading shows the legs and the scripted inputs. The
  // second carries all sixteen, which replace even the legs' own.
  apci3120sim::EnfilerReponses({CReponse{}, CReponse{0, 0, scriptees}});

  double codes[6];
  CCaptureSorties capture;
  mArt->LireTensionsCodeurs(codes);
  mArt->LireTensionsCodeurs(codes);
  capture.Arreter();
  const std::vector<std::string> lignes = DecouperLignes(capture.LireSortie());
  // Each reading prints 22 lines, of which the first 16 are the channels, so the second reading
  // starts at index 22.
  ASSERT_EQ(lignes.size(), 44u);
  for (int j = 0; j < 16; ++j) {
    // The six inputs wired to the legs; the other ten keep the scripted 1000 + j.
    const bool jambe = j == 1 || j == 4 || j == 5 || j == 9 || j == 12 || j == 14;
    EXPECT_EQ(lignes[j], "Channel " + std::to_string(j) + " = " + (jambe ? codeJambe : std::to_string(1000 + j)));
    EXPECT_EQ(lignes[22 + j], "Channel " + std::to_string(j) + " = 777");
  }
  // Both readings filled the same array, so it holds the codes of the second.
  for (double code : codes) EXPECT_EQ(code, 777);
}

} // namespace
