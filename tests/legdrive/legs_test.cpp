// The leg drive in closed loop with the simulated legs, on the virtual clock: position commands sent
// to the card, the end-of-motion wait, the limit test against the legs' ends, faults in mid-motion.
#include <legdrive/CGoughArt.h>

#include "support/CCaptureSorties.h"
#include "support/JambesSimulees.h"
#include "support/CHorlogeManuelle.h"
#include "support/CTestCarteVirtuelle.h"

#include <cerrno>
#include <cmath>
#include <memory>
#include <string>

namespace {

using apci3120sim::CReglagesJambes;
using apci3120sim::CReponse;

constexpr double kTolerance = 0.0005;       // the wait's
// One code is about 2.3 micrometres, so the wait's tolerance spans some 214 codes.
constexpr double kMetresParCode = 1 / 427786.0;  // metres per sensor code
constexpr double kPas = 0.001;             // seconds of the legs' time per card read
const double kDepart = CReglagesJambes{}.mDepart;

bool Contient(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class BoucleFermee : public CTestCarteVirtuelle {
protected:
  void SetUp() override {
    CTestCarteVirtuelle::SetUp();
    PreparerUneCarte();
  }
  // Legs from these settings behind the card, and a drive object on it.
  void OuvrirAvecJambes(const CReglagesJambes& legs, const CGoughParamArt& param = CGoughParamArt()) {
    apci3120sim::PlacerJambes(legs);
    mArt = std::make_unique<CGoughArt>(param);
    mHorloge.AutoriserTout();  // the wait's final second is recorded, not slept
    // The clock is handed over before Ouvrir, so the drive already runs on it when the card is
    // opened.
    mArt->ChangerHorloge(mHorloge);
    CCaptureSorties quiet;
    mArt->Ouvrir();
  }
  // Positions from one reading, which must succeed.
  std::array<double, 6> LirePositions() {
    std::array<double, 6> positions{};
    CCaptureSorties quiet;
    EXPECT_EQ(mArt->LireCodeurs(positions.data()), 0);
    return positions;
  }
  // Setting a target only prepares codes in the drive object; the legs receive them through this
  // call.
  int EnvoyerCommandeCourante() {
    CCaptureSorties quiet;
    return EnvoyerCommande(*mArt);
  }
  // Declared before mArt so that it is destroyed after it, and the drive never outlives the clock
  // it was given.
  CHorlogeManuelle mHorloge;
  std::unique_ptr<CGoughArt> mArt;
};

TEST_F(BoucleFermee, CommandeAbsolueEnvoyeeEtAttendueArriveDansLaTolerance) {
  struct CCas {
    const char* mNom;
    double mVitesseMax;
    double mRetard;
    double mBruit;
  } cases[] = {
      {"default legs", CReglagesJambes{}.mVitesseMax, CReglagesJambes{}.mRetard, 0},
      {"noisy sensors", CReglagesJambes{}.mVitesseMax, CReglagesJambes{}.mRetard, 4},
      {"slow legs with a long lag", 0.02, 0.1, 0},
  };
  const double targets[6] = {0.02, 0.05, 0.07, 0.09, 0.11, 0.13};
  for (const CCas& c : cases) {
    SCOPED_TRACE(c.mNom);
    CReglagesJambes legs = ReglerJambesVirtuelles(kPas);
    legs.mVitesseMax = c.mVitesseMax;
    legs.mRetard = c.mRetard;
    legs.mBruit = c.mBruit;
    OuvrirAvecJambes(legs);
    mArt->AllerEnPositionArticulaireAbsolue(targets);
    ASSERT_EQ(EnvoyerCommandeCourante(), 0);
    CCaptureSorties capture;
    const int resultat = mArt->AttendreFinMvt();
    capture.Arreter();
    EXPECT_EQ(resultat, 0);
    // The wait also returns 0 when it gives up, so the absence of this message is what shows that
    // the legs arrived.
    EXPECT_FALSE(Contient(capture.LireSortie(), "NB_ITER_MAX atteint"));
    const apci3120sim::CEtatJambes state = apci3120sim::LireEtatJambes();
    // The farthest leg had 0.05 m to go: it cannot have been there sooner.
    EXPECT_GE(state.mInstant, (0.05 - kTolerance) / c.mVitesseMax);
    const std::array<double, 6> measured = LirePositions();
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(state.mPositions[k], targets[k], kTolerance) << "leg " << k;
      EXPECT_NEAR(measured[k], targets[k], kTolerance) << "leg " << k;
    }
  }
}

TEST_F(BoucleFermee, CibleHorsDePorteeGardeLAttenteJusquANbIterMax) {
  OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
  // Read only for its output gain, so the legs placed above must use the default one.
  const CReglagesJambes legs;
  const double targets[6] = {0.2, kDepart, kDepart, kDepart, kDepart, -0.05};
  mArt->AllerEnPositionArticulaireAbsolue(targets);
  EXPECT_EQ(mArt->mCodesSortie[0], 12000);
  ASSERT_EQ(EnvoyerCommandeCourante(), 0);
  CCaptureSorties capture;
  const int resultat = mArt->AttendreFinMvt();
  capture.Arreter();
  EXPECT_EQ(resultat, 0);
  EXPECT_TRUE(Contient(capture.LireSortie(), "NB_ITER_MAX atteint\n"));
  const apci3120sim::CEtatJambes state = apci3120sim::LireEtatJambes();
  EXPECT_NEAR(state.mInstant, (CGoughArt::NB_ITER_MAX + 1) * kPas, 1e-6) << "one step per reading";
  // Leg 0 went as far as its highest code takes it; leg 5 as low as the card write's lowest code.
  EXPECT_NEAR(state.mPositions[0], (12000 - 4510) / legs.mGainSortie, 1e-9);
  // A position is (code - 4510) / gain: code 12000 gives 7490 / gain, and code 5000 gives 490 /
  // gain, which is above zero although the target was -0.05.
  EXPECT_NEAR(state.mPositions[5], (5000 - 4510) / legs.mGainSortie, 1e-9);
}

TEST_F(BoucleFermee, CommandeRelativeDeplaceChaqueJambeDeSonIncrement) {
  OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
  const double increments[6] = {0.01, -0.01, 0.02, -0.02, 0.005, 0};
  const std::array<double, 6> before = LirePositions();
  {
    // The inner scope ends this capture before the next helper opens its own.
    CCaptureSorties quiet;
    ASSERT_EQ(mArt->IncrementerPositionArticulaire(increments), 0);
  }
  ASSERT_EQ(EnvoyerCommandeCourante(), 0);
  {
    CCaptureSorties quiet;
    ASSERT_EQ(mArt->AttendreFinMvt(), 0);
  }
  const std::array<double, 6> after = LirePositions();
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(after[k] - before[k], increments[k], kTolerance) << "leg " << k;
}

TEST_F(BoucleFermee, JambesSArretentAuxButeesQueLeTestDeButeeSignale) {
  CReglagesJambes legs = ReglerJambesVirtuelles(kPas);
  legs.mButeeBasse = 0.02;
  legs.mButeeHaute = 0.12;
  CGoughParamArt param;
  // The drive's limits are set to the legs' mechanical ends, so a leg pressed against its stop
  // reads as exactly at the limit.
  param.mPositionMin = legs.mButeeBasse;
  param.mPositionMax = legs.mButeeHaute;
  OuvrirAvecJambes(legs, param);
  // Legs 0 to 2 pushed below their lower end, 3 to 5 beyond their upper end.
  const double targets[6] = {0, 0, 0.01, 0.13, 0.14, 0.2};
  mArt->AllerEnPositionArticulaireAbsolue(targets);
  ASSERT_EQ(EnvoyerCommandeCourante(), 0);
  // The targets lie beyond the stops and cannot be reached, so fixed readings replace the
  // end-of-motion wait: 2000 steps of 0.001 s.
  for (int reading = 0; reading < 2000; ++reading) LirePositions();  // two seconds of the legs' time

  const std::array<double, 6> measured = LirePositions();
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("leg " + std::to_string(k));
    const bool low = k < 3;
    EXPECT_NEAR(measured[k], low ? legs.mButeeBasse : legs.mButeeHaute, kMetresParCode);
    EXPECT_EQ(mArt->EstEnButee(measured[k], k), 2) << "at the end, not past it";
    // The reading may be up to one code inside the end, so moving it one code would not be certain
    // to cross the limit; two codes do. The result is 2 within the limits, 1 below the lower and 0
    // above the upper.
    const double outward = measured[k] + (low ? -2 : 2) * kMetresParCode;
    EXPECT_EQ(mArt->EstEnButee(outward, k), low ? 1 : 0) << "two codes further is past it";
  }
}

TEST_F(BoucleFermee, DefautDeLectureEnPleinMouvementArreteLAttenteEtLeMouvementContinue) {
  struct CCas {
    int mErreur;
    const char* report;
  } cases[] = {
      {EIO, "ioctl: Input/output error\n"},
      {EBUSY, "ioctl: Device or resource busy\n"},
  };
  for (const CCas& c : cases) {
    SCOPED_TRACE(c.report);
    OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
    const double targets[6] = {0.12, 0.12, 0.12, 0.02, 0.02, 0.02};
    mArt->AllerEnPositionArticulaireAbsolue(targets);
    ASSERT_EQ(EnvoyerCommandeCourante(), 0);
    // A default reply lets a read succeed, so the wait gets 100 good readings, about 0.1 s of
    // movement, before the 101st fails. That leaves leg 0 well away from both its start and its
    // target.
    std::vector<CReponse> replies(100);
    replies.push_back(CReponse{-1, c.mErreur, std::nullopt});
    apci3120sim::EnfilerReponses(replies);

    CCaptureSorties capture;
    const int failed = mArt->AttendreFinMvt();
    capture.Arreter();
    EXPECT_EQ(failed, -1);
    EXPECT_TRUE(Contient(capture.LireSortie(), "Erreur: -1\n"));
    EXPECT_TRUE(Contient(capture.LireErreurs(), c.report));
    const double midway = apci3120sim::LireEtatJambes().mPositions[0];
    EXPECT_GT(midway, kDepart + 0.005);
    EXPECT_LT(midway, 0.12 - 0.005);

    {
      CCaptureSorties quiet;
      // Nothing is sent again: the legs are still following the first command, and the fault only
      // ended the wait.
      EXPECT_EQ(mArt->AttendreFinMvt(), 0);
    }
    const std::array<double, 6> measured = LirePositions();
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(measured[k], targets[k], kTolerance) << "leg " << k;
  }
}

TEST_F(BoucleFermee, EcritureRefuseeLaisseLesJambesOuEllesSont) {
  OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
  const double targets[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  mArt->AllerEnPositionArticulaireAbsolue(targets);
  apci3120sim::EnfilerReponses({CReponse{5, 0, std::nullopt}});
  CCaptureSorties capture;
  // Calls EnvoyerCommande directly because the fixture's helper would swallow the message checked
  // below.
  const int refused = EnvoyerCommande(*mArt);
  capture.Arreter();
  EXPECT_EQ(refused, 5);
  EXPECT_EQ(capture.LireSortie(), "Time out.\n");
  for (int reading = 0; reading < 500; ++reading) LirePositions();
  for (double position : LirePositions()) EXPECT_NEAR(position, kDepart, kMetresParCode);

  // The single scripted reply has been used up, so the same codes, still held by the drive, are
  // now accepted without setting the target again.
  ASSERT_EQ(EnvoyerCommandeCourante(), 0);
  for (int reading = 0; reading < 1000; ++reading) LirePositions();
  for (double position : LirePositions()) EXPECT_NEAR(position, 0.1, kTolerance);
}

TEST_F(BoucleFermee, AutresEntreesGardentLeursCodesScriptesEtLesCodesDesReponsesScripteesLEmportent) {
  apci3120sim::ChoisirCodesEntree(CalculerCodesDepuisMille());
  OuvrirAvecJambes(ReglerJambesVirtuelles(kPas));
  // The sensor code is 3340 plus the position times 427786, rounded: 0.01 m would give 3340 + 4278
  // = 7618.
  const std::string legCode = std::to_string(3340 + std::lround(kDepart * 427786.0));
  std::array<std::uint32_t, 16> scripted;
  scripted.fill(777);
  // The first reply carries no codes, so that reading shows the legs and the chosen inputs; the
  // second imposes 777 on all 16 channels, the legs' included.
  apci3120sim::EnfilerReponses({CReponse{}, CReponse{0, 0, scripted}});

  double codes[6];
  CCaptureSorties capture;
  mArt->LireTensionsCodeurs(codes);
  mArt->LireTensionsCodeurs(codes);
  capture.Arreter();
  const std::vector<std::string> lines = DecouperLignes(capture.LireSortie());
  ASSERT_EQ(lines.size(), 44u);
  for (int j = 0; j < 16; ++j) {
    // The six legs' sensors are on channels 1, 4, 5, 9, 12 and 14; the other inputs keep 1000 plus
    // their channel number.
    const bool leg = j == 1 || j == 4 || j == 5 || j == 9 || j == 12 || j == 14;
    EXPECT_EQ(lines[j], "Channel " + std::to_string(j) + " = " + (leg ? legCode : std::to_string(1000 + j)));
    EXPECT_EQ(lines[22 + j], "Channel " + std::to_string(j) + " = 777");
  }
  // Both calls fill the same array, so it now holds the codes of the second.
  for (double code : codes) EXPECT_EQ(code, 777);
}

}  // namespace
