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
constexpr double kSensorCode = 1 / 427786.0;  // metres per sensor code
constexpr double kStep = 0.001;             // seconds of the legs' time per card read
const double kStart = CReglagesJambes{}.mDepart;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ClosedLoop : public CTestCarteVirtuelle {
protected:
  void SetUp() override {
    CTestCarteVirtuelle::SetUp();
    PreparerUneCarte();
  }
  // Legs from these settings behind the card, and a drive object on it.
  void Open(const CReglagesJambes& legs, const CGoughParamArt& param = CGoughParamArt()) {
    apci3120sim::PlacerJambes(legs);
    mArt = std::make_unique<CGoughArt>(param);
    mClock.AutoriserTout();  // the wait's final second is recorded, not slept
    mArt->ChangerHorloge(mClock);
    CCaptureSorties quiet;
    mArt->Ouvrir();
  }
  // Positions from one reading, which must succeed.
  std::array<double, 6> Read() {
    std::array<double, 6> positions{};
    CCaptureSorties quiet;
    EXPECT_EQ(mArt->LireCodeurs(positions.data()), 0);
    return positions;
  }
  int Send() {
    CCaptureSorties quiet;
    return EnvoyerCommande(*mArt);
  }
  CHorlogeManuelle mClock;
  std::unique_ptr<CGoughArt> mArt;
};

TEST_F(ClosedLoop, AbsoluteCommandSentAndAwaitedArrivesWithinTheTolerance) {
  struct CCase {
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
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.mNom);
    CReglagesJambes legs = ReglerJambesVirtuelles(kStep);
    legs.mVitesseMax = c.mVitesseMax;
    legs.mRetard = c.mRetard;
    legs.mBruit = c.mBruit;
    Open(legs);
    mArt->AllerEnPositionArticulaireAbsolue(targets);
    ASSERT_EQ(Send(), 0);
    CCaptureSorties capture;
    const int resultat = mArt->AttendreFinMvt();
    capture.Arreter();
    EXPECT_EQ(resultat, 0);
    EXPECT_FALSE(Contains(capture.LireSortie(), "NB_ITER_MAX atteint"));
    const apci3120sim::CEtatJambes state = apci3120sim::LireEtatJambes();
    // The farthest leg had 0.05 m to go: it cannot have been there sooner.
    EXPECT_GE(state.mInstant, (0.05 - kTolerance) / c.mVitesseMax);
    const std::array<double, 6> measured = Read();
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(state.mPositions[k], targets[k], kTolerance) << "leg " << k;
      EXPECT_NEAR(measured[k], targets[k], kTolerance) << "leg " << k;
    }
  }
}

TEST_F(ClosedLoop, TargetBeyondReachKeepsTheWaitUntilNbIterMax) {
  Open(ReglerJambesVirtuelles(kStep));
  const CReglagesJambes legs;
  const double targets[6] = {0.2, kStart, kStart, kStart, kStart, -0.05};
  mArt->AllerEnPositionArticulaireAbsolue(targets);
  EXPECT_EQ(mArt->mCodesSortie[0], 12000);
  ASSERT_EQ(Send(), 0);
  CCaptureSorties capture;
  const int resultat = mArt->AttendreFinMvt();
  capture.Arreter();
  EXPECT_EQ(resultat, 0);
  EXPECT_TRUE(Contains(capture.LireSortie(), "NB_ITER_MAX atteint\n"));
  const apci3120sim::CEtatJambes state = apci3120sim::LireEtatJambes();
  EXPECT_NEAR(state.mInstant, (CGoughArt::NB_ITER_MAX + 1) * kStep, 1e-6) << "one step per reading";
  // Leg 0 went as far as its highest code takes it; leg 5 as low as the card write's lowest code.
  EXPECT_NEAR(state.mPositions[0], (12000 - 4510) / legs.mGainSortie, 1e-9);
  EXPECT_NEAR(state.mPositions[5], (5000 - 4510) / legs.mGainSortie, 1e-9);
}

TEST_F(ClosedLoop, RelativeCommandMovesEachLegByItsIncrement) {
  Open(ReglerJambesVirtuelles(kStep));
  const double increments[6] = {0.01, -0.01, 0.02, -0.02, 0.005, 0};
  const std::array<double, 6> before = Read();
  {
    CCaptureSorties quiet;
    ASSERT_EQ(mArt->IncrementerPositionArticulaire(increments), 0);
  }
  ASSERT_EQ(Send(), 0);
  {
    CCaptureSorties quiet;
    ASSERT_EQ(mArt->AttendreFinMvt(), 0);
  }
  const std::array<double, 6> after = Read();
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(after[k] - before[k], increments[k], kTolerance) << "leg " << k;
}

TEST_F(ClosedLoop, LegsStopAtTheEndsThatTheLimitTestReports) {
  CReglagesJambes legs = ReglerJambesVirtuelles(kStep);
  legs.mButeeBasse = 0.02;
  legs.mButeeHaute = 0.12;
  CGoughParamArt param;
  param.mPositionMin = legs.mButeeBasse;
  param.mPositionMax = legs.mButeeHaute;
  Open(legs, param);
  // Legs 0 to 2 pushed below their lower end, 3 to 5 beyond their upper end.
  const double targets[6] = {0, 0, 0.01, 0.13, 0.14, 0.2};
  mArt->AllerEnPositionArticulaireAbsolue(targets);
  ASSERT_EQ(Send(), 0);
  for (int reading = 0; reading < 2000; ++reading) Read();  // two seconds of the legs' time

  const std::array<double, 6> measured = Read();
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("leg " + std::to_string(k));
    const bool low = k < 3;
    EXPECT_NEAR(measured[k], low ? legs.mButeeBasse : legs.mButeeHaute, kSensorCode);
    EXPECT_EQ(mArt->EstEnButee(measured[k], k), 2) << "at the end, not past it";
    const double outward = measured[k] + (low ? -2 : 2) * kSensorCode;
    EXPECT_EQ(mArt->EstEnButee(outward, k), low ? 1 : 0) << "two codes further is past it";
  }
}

TEST_F(ClosedLoop, ReadFaultInMidMotionStopsTheWaitAndTheMotionGoesOn) {
  struct CCase {
    int mErreur;
    const char* report;
  } cases[] = {
      {EIO, "ioctl: Input/output error\n"},
      {EBUSY, "ioctl: Device or resource busy\n"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.report);
    Open(ReglerJambesVirtuelles(kStep));
    const double targets[6] = {0.12, 0.12, 0.12, 0.02, 0.02, 0.02};
    mArt->AllerEnPositionArticulaireAbsolue(targets);
    ASSERT_EQ(Send(), 0);
    std::vector<CReponse> replies(100);
    replies.push_back(CReponse{-1, c.mErreur, std::nullopt});
    apci3120sim::EnfilerReponses(replies);

    CCaptureSorties capture;
    const int failed = mArt->AttendreFinMvt();
    capture.Arreter();
    EXPECT_EQ(failed, -1);
    EXPECT_TRUE(Contains(capture.LireSortie(), "Erreur: -1\n"));
    EXPECT_TRUE(Contains(capture.LireErreurs(), c.report));
    const double midway = apci3120sim::LireEtatJambes().mPositions[0];
    EXPECT_GT(midway, kStart + 0.005);
    EXPECT_LT(midway, 0.12 - 0.005);

    {
      CCaptureSorties quiet;
      EXPECT_EQ(mArt->AttendreFinMvt(), 0);
    }
    const std::array<double, 6> measured = Read();
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(measured[k], targets[k], kTolerance) << "leg " << k;
  }
}

TEST_F(ClosedLoop, RefusedWriteLeavesTheLegsWhereTheyAre) {
  Open(ReglerJambesVirtuelles(kStep));
  const double targets[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  mArt->AllerEnPositionArticulaireAbsolue(targets);
  apci3120sim::EnfilerReponses({CReponse{5, 0, std::nullopt}});
  CCaptureSorties capture;
  const int refused = EnvoyerCommande(*mArt);
  capture.Arreter();
  EXPECT_EQ(refused, 5);
  EXPECT_EQ(capture.LireSortie(), "Time out.\n");
  for (int reading = 0; reading < 500; ++reading) Read();
  for (double position : Read()) EXPECT_NEAR(position, kStart, kSensorCode);

  ASSERT_EQ(Send(), 0);
  for (int reading = 0; reading < 1000; ++reading) Read();
  for (double position : Read()) EXPECT_NEAR(position, 0.1, kTolerance);
}

TEST_F(ClosedLoop, OtherInputsKeepTheirScriptedCodesAndScriptedReplyCodesWin) {
  apci3120sim::ChoisirCodesEntree(CalculerCodesDepuisMille());
  Open(ReglerJambesVirtuelles(kStep));
  const std::string legCode = std::to_string(3340 + std::lround(kStart * 427786.0));
  std::array<std::uint32_t, 16> scripted;
  scripted.fill(777);
  apci3120sim::EnfilerReponses({CReponse{}, CReponse{0, 0, scripted}});

  double codes[6];
  CCaptureSorties capture;
  mArt->LireTensionsCodeurs(codes);
  mArt->LireTensionsCodeurs(codes);
  capture.Arreter();
  const std::vector<std::string> lines = DecouperLignes(capture.LireSortie());
  ASSERT_EQ(lines.size(), 44u);
  for (int j = 0; j < 16; ++j) {
    const bool leg = j == 1 || j == 4 || j == 5 || j == 9 || j == 12 || j == 14;
    EXPECT_EQ(lines[j], "Channel " + std::to_string(j) + " = " + (leg ? legCode : std::to_string(1000 + j)));
    EXPECT_EQ(lines[22 + j], "Channel " + std::to_string(j) + " = 777");
  }
  for (double code : codes) EXPECT_EQ(code, 777);
}

}  // namespace
