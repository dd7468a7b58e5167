// Leg positions, the limit test, position commands and the end-of-motion wait.
#include <legdrive/CGoughArt.h>

#include "support/CCaptureSorties.h"
#include "support/ArithmetiqueExacte.h"
#include "support/CHorlogeManuelle.h"
#include "support/CodeSortieJambe.h"
#include "support/CTestCarteVirtuelle.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using apci3120sim::CReponse;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Entry k is the index, in the block of input codes, of the word that leg k reads. The order is
// not increasing, so a mix-up between legs shows in the positions.
const int kVoieJambe[6] = {1, 4, 5, 12, 14, 9};

// The same code on every input channel.
std::array<std::uint32_t, 16> RemplirUniformement(std::uint32_t code) {
  std::array<std::uint32_t, 16> codes;
  codes.fill(code);
  return codes;
}

// Input codes that give leg k the code legCodes[k].
std::array<std::uint32_t, 16> PlacerCodesJambes(const std::array<std::int32_t, 6>& legCodes) {
  std::array<std::uint32_t, 16> codes{};
  // A negative leg code wraps to its unsigned 32-bit form here, and the conversion is expected to
  // read it back as signed. Channels that serve no leg stay at 0.
  for (int k = 0; k < 6; ++k) codes[kVoieJambe[k]] = static_cast<std::uint32_t>(legCodes[k]);
  return codes;
}

// The targets include NaN, which == would report as different from itself.
bool MemesBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The code is target x gain + mCodeMin, held within the code limits and truncated. For 0.0625 that
// is 3343.75 + 4510 = 7853.75, so 7853; for 0.345 it is about 22967, so 12000. NaN ends at the
// lower limit, and 1e300, far beyond any integer type, must still end at the upper one.
TEST(CommandePosition, CodesTronquesEtBornesAvecLesParametresParDefaut) {
  struct CCas {
    double mCible;
    float code;
  } cases[] = {{0, 4510},          {0.0625, 7853},    {0.125, 11197},   {0.345, 12000},
               {-0.01, 4510},      {kNaN, 4510},      {1e300, 12000},   {-1e300, 4510},
               {kInf, 12000},      {-kInf, 4510},     {4e4, 12000}};
  CGoughArt art;
  for (const CCas& c : cases) {
    const double targets[6] = {c.mCible, c.mCible, c.mCible, c.mCible, c.mCible, c.mCible};
    EXPECT_EQ(art.AllerEnPositionArticulaireAbsolue(targets), 0);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(art.mCodesSortie[k], c.code) << "target " << c.mCible << " leg " << k;
      EXPECT_TRUE(MemesBits(art.mPositionsCibles[k], c.mCible)) << "the target is kept as given";
    }
  }
}

TEST(CommandePosition, ChaqueJambeUtiliseSesPropresParametres) {
  CGoughParamArt records[6];
  // The lower one means mCodeMin, though 9000 is the larger number here. Target 0.05 gives 0.05 x
  // 53500 + 9000 = 11675; holding it to the upper limit first gives 6000, and then to the lower
  // one gives 9000. The opposite order would end at 6000.
  records[1].mCodeMin = 9000;  // inverted code limits: always the lower one
  records[1].mCodeMax = 6000;
  records[2].mGainSortie = 1000;
  records[3].mCodeMin = -100;
  records[3].mCodeMax = 100;
  records[3].mGainSortie = 1e5;
  CGoughArt art(records);

  // Leg 3: 0.0009765625 x 1e5 - 100 = -2.34375, truncated toward zero.
  const double targets[6] = {0.0625, 0.05, 1.5, 0.0009765625, 0, 0};
  art.AllerEnPositionArticulaireAbsolue(targets);
  EXPECT_EQ(art.mCodesSortie[0], 7853);
  EXPECT_EQ(art.mCodesSortie[1], 9000);
  EXPECT_EQ(art.mCodesSortie[2], 6010);
  EXPECT_EQ(art.mCodesSortie[3], -2);
  // On leg 1 these targets fall on both sides of the limits, and the result must be mCodeMin each
  // time, NaN included.
  for (double target : {-1.0, 0.0, 1.0, kNaN, 1e300}) {
    const double same[6] = {target, target, target, target, target, target};
    art.AllerEnPositionArticulaireAbsolue(same);
    EXPECT_EQ(art.mCodesSortie[1], 9000) << target;
  }
}

// The result is 0 above mPositionMax, 1 below mPositionMin, 2 when neither holds and -1 for a leg
// outside 0 to 5. A position equal to a limit gives 2, and so does NaN, for which both comparisons
// are false.
TEST(TestButee, CompareStrictementLaLimiteHauteDAbord) {
  struct CCas {
    double position;
    int leg;
    int expected;
  } cases[] = {{0.485, 0, 2}, {0.4851, 1, 0}, {0.345, 2, 2}, {0.3449, 3, 1}, {kNaN, 4, 2},
               {1e9, 5, 0},   {0.4, -1, -1},  {0.4, 6, -1}};
  const CGoughArt art;
  for (const CCas& c : cases) EXPECT_EQ(art.EstEnButee(c.position, c.leg), c.expected) << c.position << " leg " << c.leg;

  // Crossed limits reveal the order of the tests: 0.45 is both above 0.4 and below 0.5, and the
  // answer 0 shows that the upper limit goes first. 0.4 is not strictly above the upper limit, so
  // it falls to the lower test and gives 1.
  CGoughParamArt inverted;
  inverted.mPositionMin = 0.5;
  inverted.mPositionMax = 0.4;
  const CGoughArt odd(inverted);
  EXPECT_EQ(odd.EstEnButee(0.45, 0), 0);
  EXPECT_EQ(odd.EstEnButee(0.3, 0), 1);
  EXPECT_EQ(odd.EstEnButee(0.4, 0), 1);
}

// Runs a drive object against one virtual card and keeps what it printed. The clock belongs to the
// fixture, so it outlives the drive object that a test declares in its body and hands to Executer.
class PositionsJambes : public CTestCarteVirtuelle {
protected:
  void SetUp() override {
    // The base class resets the driver, so it has to run before the card is added.
    CTestCarteVirtuelle::SetUp();
    PreparerUneCarte();
  }
  // Opens the cards quietly and runs `body` with its output captured; pauses are recorded, not slept.
  void Executer(CGoughArt& art, const std::function<void()>& body) {
    // Body and clock share one thread, so a pause that was not allowed beforehand would block the
    // test for good.
    mHorloge.AutoriserTout();
    art.ChangerHorloge(mHorloge);
    {
      // The inner scope ends this capture before the next one starts, which keeps the messages of
      // Ouvrir out of mSortie.
      CCaptureSorties quiet;
      art.Ouvrir();
    }
    CCaptureSorties capture;
    body();
    // The two texts are filled only when the capture stops, so this has to come before they are
    // read.
    capture.Arreter();
    mSortie = capture.LireSortie();
    mErreurs = capture.LireErreurs();
  }
  std::string mSortie;
  std::string mErreurs;
  CHorlogeManuelle mHorloge;
};


TEST_F(PositionsJambes, LectureConvertitLesCodesCapteursJambeParJambe) {
  CGoughParamArt records[6];
  records[3].mOffsetCodeur = 100;
  records[3].mGainCodeur = 2;
  CGoughArt art(records);
  // A position is (code - offset) / gain. Leg 2 gets the negative code -210553 and gives -213893 /
  // 427786 = -0.5; leg 3, with its own offset and gain, gives (104 - 100) / 2 = 2.
  apci3120sim::ChoisirCodesEntree(PlacerCodesJambes({3340, 3340 + 427786, 3340 - 213893, 104, 3340 + 42778, 0}));
  double positions[6];
  // No expected result is -99, so a body that did not run cannot pass.
  int result = -99;
  Executer(art, [&] { result = art.LireCodeurs(positions); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(positions[0], 0.0);
  EXPECT_EQ(positions[1], 1.0);
  EXPECT_EQ(positions[2], -0.5);
  EXPECT_EQ(positions[3], 2.0);
  EXPECT_DOUBLE_EQ(positions[4], 42778 / 427786.0);
  EXPECT_DOUBLE_EQ(positions[5], -3340 / 427786.0);
}

TEST_F(PositionsJambes, LectureTransmetLeResultatEtConvertitCeQueContientLeBloc) {
  // A failed or refused read leaves the block as sent: the legs get words 1, 4, 5, 12, 14 and 9.
  const double untouched[6] = {0, 3, 4, 11, 13, 8};
  for (const CReponse& reply : {CReponse{7, 0, {}}, CReponse{-1, EIO, {}}}) {
    SCOPED_TRACE(reply.mResultat);
    // SetUp runs once per test, not once per reply, so the loop restores the driver and its card
    // itself.
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    apci3120sim::EnfilerReponses({reply});
    CGoughArt art;
    double positions[6];
    int result = -99;
    Executer(art, [&] { result = art.LireCodeurs(positions); });
    // LireCodeurs passes the driver's code on unchanged and still fills the positions, so callers
    // must check the result before they use them.
    EXPECT_EQ(result, reply.mResultat);
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(positions[k], (untouched[k] - 3340) / 427786.0) << "leg " << k;
  }
}

TEST_F(PositionsJambes, CommandeRelativePartDesPositionsMesurees) {
  // These codes put the legs at 0, 1, 0.1, 0.2, 0.5 and 0.4, all away from the 0.3 commanded
  // first, so a step added to the old target would show.
  const std::array<std::int32_t, 6> legCodes = {3340, 3340 + 427786, 3340 + 42778, 3340 + 2 * 42778, 3340 + 213893, 3340 + 4 * 42778};
  apci3120sim::ChoisirCodesEntree(PlacerCodesJambes(legCodes));
  double measured[6];
  for (int k = 0; k < 6; ++k) measured[k] = exact::Diviser(legCodes[k] - 3340, 427786);
  CGoughArt art;
  const double first[6] = {0.3, 0.3, 0.3, 0.3, 0.3, 0.3};
  art.AllerEnPositionArticulaireAbsolue(first);
  double zero[6] = {};
  const double steps[6] = {0.001, -0.002, 0.003, 0, -0.25, 0.5};
  int resultZero = -99, resultSteps = -99;
  double afterZero[6], afterSteps[6];
  Executer(art, [&] {
    resultZero = art.IncrementerPositionArticulaire(zero);
    // The second command overwrites the targets, so those of the first are copied between the two
    // calls.
    std::copy(art.mPositionsCibles, art.mPositionsCibles + 6, afterZero);
    resultSteps = art.IncrementerPositionArticulaire(steps);
    std::copy(art.mPositionsCibles, art.mPositionsCibles + 6, afterSteps);
  });
  EXPECT_EQ(resultZero, 0);
  EXPECT_EQ(resultSteps, 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(afterZero[k], measured[k]) << "leg " << k;
    // The simulated legs do not move, so both commands start from the same measure: leg 4 goes to
    // 0.5 - 0.25 = 0.25, whatever the first command left.
    EXPECT_DOUBLE_EQ(afterSteps[k], measured[k] + steps[k]) << "from the measure, not the previous target";
    EXPECT_EQ(art.mCodesSortie[k], CalculerCodeJambeParDefaut(afterSteps[k])) << "leg " << k;
  }
}

TEST_F(PositionsJambes, CommandeRelativeApresUneLectureEchoueeNeChangeRien) {
  CGoughArt art;
  const double targets[6] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
  art.AllerEnPositionArticulaireAbsolue(targets);
  float codes[6];
  std::copy(art.mCodesSortie, art.mCodesSortie + 6, codes);
  // The reply can be queued before the cards are opened, because opening sends no request that
  // would use it up.
  apci3120sim::EnfilerReponses({CReponse{-1, EIO, {}}});
  const double steps[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  int result = 0;
  Executer(art, [&] { result = art.IncrementerPositionArticulaire(steps); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(mSortie, "Erreur: -1\n");
  EXPECT_EQ(mErreurs, "ioctl: Input/output error\n");
  // The reading comes before any change to the command, so a failure leaves targets and codes as
  // the absolute command set them.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(art.mPositionsCibles[k], targets[k]);
    EXPECT_EQ(art.mCodesSortie[k], codes[k]);
  }
}

// A driver code leaves the request block as sent: its words are channel numbers, and a command built
// from them would send every leg to its lower stop. Such a reading commands nothing.
TEST_F(PositionsJambes, CommandeRelativeApresUnCodePiloteNeCommandeRien) {
  for (int code = 1; code <= 9; ++code) {
    SCOPED_TRACE(code);
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    apci3120sim::EnfilerReponses({CReponse{code, 0, {}}});
    CGoughArt art;
    const double targets[6] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
    art.AllerEnPositionArticulaireAbsolue(targets);
    float codes[6];
    std::copy(art.mCodesSortie, art.mCodesSortie + 6, codes);
    // With a zero step, leg 0 would go to (0 - 3340) / 427786, about -0.0078, whose code of about
    // 4092 is raised to the lower limit 4510.
    const double zero[6] = {};
    int result = 0;
    Executer(art, [&] { result = art.IncrementerPositionArticulaire(zero); });
    // LireCodeurs returns the driver's positive code, but the relative command turns it into -1;
    // the code itself appears only in the output.
    EXPECT_EQ(result, -1);
    EXPECT_NE(mSortie.find("Erreur: " + std::to_string(code) + "\n"), std::string::npos);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(art.mPositionsCibles[k], targets[k]);
      EXPECT_EQ(art.mCodesSortie[k], codes[k]);
    }
  }
}

// Legs whose position is code / 10000 metres, so that 5 codes make exactly the tolerance.
CGoughParamArt DixMilleParMetre() {
  CGoughParamArt record;
  record.mOffsetCodeur = 0;
  record.mGainCodeur = 10000;
  return record;
}

TEST_F(PositionsJambes, AttenteContinueAUnEcartDExactementLaTolerance) {
  CGoughArt art(DixMilleParMetre());
  const double zero[6] = {};
  art.AllerEnPositionArticulaireAbsolue(zero);
  // Code 5 is 0.0005 m from the target, exactly the tolerance, and the wait goes on; code 4 is
  // 0.0004 m away and ends it.
  apci3120sim::EnfilerReponses({CReponse{0, 0, RemplirUniformement(5)}, CReponse{0, 0, RemplirUniformement(4)}});
  apci3120sim::ChoisirReponseParDefaut(CReponse{-1, EIO, {}});  // a third reading would fail
  int result = -99;
  Executer(art, [&] { result = art.AttendreFinMvt(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 2u);
  // Each good reading prints 22 lines, so two readings make 44.
  EXPECT_EQ(DecouperLignes(mSortie).size(), 44u);
  EXPECT_EQ(mSortie.find("NB_ITER_MAX"), std::string::npos);
}

TEST_F(PositionsJambes, AttenteAbandonneALaLectureApresLaBorne) {
  CGoughArt art;
  const double unreachable[6] = {0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
  art.AllerEnPositionArticulaireAbsolue(unreachable);
  // Code 3340 equals the default offset, so every leg stays at 0, 0.4 m from its target.
  apci3120sim::ChoisirCodesEntree(RemplirUniformement(3340));
  int result = -99;
  Executer(art, [&] { result = art.AttendreFinMvt(); });
  // Giving up returns 0, just as an arrival does; only the printed message tells them apart.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 30001u);
  const std::string ending = "Lecture 5 = 3340\nNB_ITER_MAX atteint\n";
  ASSERT_GE(mSortie.size(), ending.size());
  EXPECT_EQ(mSortie.substr(mSortie.size() - ending.size()), ending);
  // The line "Lecture 5 = 3340" takes 17 characters with its line end, so the first match of the
  // message must be the one in the ending.
  EXPECT_EQ(mSortie.find("NB_ITER_MAX"), mSortie.size() - ending.size() + 17) << "said once";
  EXPECT_EQ(DecouperLignes(mSortie).size(), 30001u * 22 + 1);
  EXPECT_EQ(mHorloge.LirePauses(), (std::vector<CPauseVue>{{1000000, 30001}})) << "one second, after the last reading";
}

// The targets are exactly the positions that a block left as sent converts to: a reading answered
// with a driver code would look like an arrival if it were compared.
TEST_F(PositionsJambes, AttenteNeCompareAucuneLectureReponduParUnCodePilote) {
  CGoughArt art;
  double untouched[6];
  {
    apci3120sim::EnfilerReponses({CReponse{7, 0, {}}});
    CCaptureSorties quiet;
    art.Ouvrir();
    // This first reading only collects the positions that an unanswered block converts to, and it
    // counts as one request in the totals below.
    ASSERT_EQ(art.LireCodeurs(untouched), 7);
  }
  art.AllerEnPositionArticulaireAbsolue(untouched);

  // Driver codes, then readings away from the targets, then one on them.
  apci3120sim::EnfilerReponses({CReponse{7, 0, {}}, CReponse{8, 0, {}}, CReponse{0, 0, RemplirUniformement(3340)}, CReponse{6, 0, {}},
                             CReponse{0, 0, PlacerCodesJambes({0, 3, 4, 11, 13, 8})}});
  int result = -99;
  Executer(art, [&] { result = art.AttendreFinMvt(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 1u + 5u);
  EXPECT_EQ(mSortie.find("NB_ITER_MAX"), std::string::npos);

  // Only driver codes: each reading still counts toward the bound.
  apci3120sim::ChoisirReponseParDefaut(CReponse{8, 0, {}});
  Executer(art, [&] { result = art.AttendreFinMvt(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 1u + 5u + 30001u);
  // A reading answered with a driver code prints one line instead of 22, and the last line is the
  // message about the bound.
  EXPECT_EQ(DecouperLignes(mSortie).size(), 30001u + 1);
  EXPECT_EQ(mSortie.substr(mSortie.size() - 20), "NB_ITER_MAX atteint\n");
}

TEST_F(PositionsJambes, AttenteFinitAussitotSurUneLectureEchouee) {
  CGoughArt art;
  const double zero[6] = {};
  art.AllerEnPositionArticulaireAbsolue(zero);
  apci3120sim::EnfilerReponses({CReponse{-1, EBUSY, {}}});
  int result = 0;
  Executer(art, [&] { result = art.AttendreFinMvt(); });
  EXPECT_EQ(result, -1);
  // A failed reading, unlike one answered with a driver code, is not tried again.
  EXPECT_EQ(apci3120sim::CompterRequetes(), 1u);
  EXPECT_EQ(mSortie, "Erreur: -1\n");
  EXPECT_EQ(mErreurs, "ioctl: Device or resource busy\n");
}

// The wait pauses one second once the legs have arrived, never between readings, and not at all when
// a reading fails.
TEST_F(PositionsJambes, AttentePauseUneSecondeApresLArriveeEtJamaisApresUneLectureEchouee) {
  struct CCas {
    const char* mNom;
    std::vector<CReponse> replies;
    int mResultat;
    // The request counts are relative to the start of the wait; the requests made before it are
    // added below.
    std::vector<CPauseVue> pauses;
  } cases[] = {
      {"arrival at the first reading", {CReponse{0, 0, RemplirUniformement(4)}}, 0, {{1000000, 1}}},
      {"arrival at the third reading",
       {CReponse{0, 0, RemplirUniformement(60)}, CReponse{0, 0, RemplirUniformement(20)}, CReponse{0, 0, RemplirUniformement(0)}},
       0,
       {{1000000, 3}}},
      {"first reading failed", {CReponse{-1, EIO, {}}}, -1, {}},
      {"reading failed on the way", {CReponse{0, 0, RemplirUniformement(60)}, CReponse{-1, EIO, {}}}, -1, {}},
  };
  for (const CCas& c : cases) {
    SCOPED_TRACE(c.mNom);
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    // A new clock for each case, since a clock keeps all its pauses. It is declared before the
    // drive object and so is destroyed after it.
    CHorlogeManuelle clock;
    CGoughArt art(DixMilleParMetre());
    const double zero[6] = {};
    art.AllerEnPositionArticulaireAbsolue(zero);
    {
      CCaptureSorties quiet;
      art.Ouvrir();
    }
    const std::size_t before = apci3120sim::CompterRequetes();
    apci3120sim::EnfilerReponses(c.replies);
    apci3120sim::ChoisirReponseParDefaut(CReponse{-1, EIO, {}});  // a reading beyond the script fails
    clock.AutoriserTout();
    art.ChangerHorloge(clock);
    int result = -99;
    {
      CCaptureSorties capture;
      result = art.AttendreFinMvt();
    }
    EXPECT_EQ(result, c.mResultat);
    // The wait must use the whole script and ask for nothing beyond it.
    EXPECT_EQ(apci3120sim::CompterRequetes() - before, c.replies.size());
    std::vector<CPauseVue> expected = c.pauses;
    for (CPauseVue& pause : expected) pause.mRequetesAvant += before;
    EXPECT_EQ(clock.LirePauses(), expected);
  }
}

TEST_F(PositionsJambes, AttenteAvantToutCommandeFinitALaPremiereBonneLecture) {
  CGoughArt art;
  int result = -99;
  Executer(art, [&] { result = art.AttendreFinMvt(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 1u);
  // Targets are NaN until the first command. A distance to NaN compares false with the tolerance,
  // so no leg counts as away and one good reading is enough.
  EXPECT_TRUE(std::isnan(art.mPositionsCibles[0]));
}

}  // namespace
