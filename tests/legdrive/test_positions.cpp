// Leg positions, the limit test, position commands and the end-of-motion wait.
#include <legdrive/CGoughArt.h>

#include "support/Constantes.h"
#include "support/CCaptureSorties.h"
#include "support/ArithmetiqueExacte.h"
#include "support/CHorlogeManuelle.h"
#include "support/CodeSortieJambe.h"
#include "support/CartesVirtuelles.h"
#include "support/CTestCarteVirtuelle.h"
#include "support/Textes.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{

using apci3120sim::CReponse;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The same code on every input channel.
std::array<std::uint32_t, 16> RemplirUniformement(std::uint32_t code)
{
  std::array<std::uint32_t, 16> codes;
  codes.fill(code);
  return codes;
}

// Input codes that give leg k the code legCodes[k].
std::array<std::uint32_t, 16> PlacerCodesJambes(const std::array<std::int32_t, 6>& codesJambes)
{
  std::array<std::uint32_t, 16> codes{};
  // The cast wraps modulo 2^32, so a leg may be given a negative code; the drive reads the word
  // back as signed. The reading test needs this for its position of -0.5.
  for (int k = 0; k < 6; ++k) codes[kVoiesLecture[k]] = static_cast<std::uint32_t>(codesJambes[k]);
  return codes;
}

// Compares the stored bytes, because == would not do: a NaN never equals itself, and 0.0 equals
// -0.0.
bool MemesBits(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CommandePosition, CodesTronquesEtBornesAvecLesParametresParDefaut)
{
  // Each row sends one target to all six legs. The code is the lower limit 4510 plus a gain times
  // the target, cut to a whole number and held within 4510 to 12000: 0.0625 gives 7853 and 0.125
  // gives 11197. A NaN target ends at the lower limit, 1e300 and infinity at the upper one, so the
  // limits must act before any conversion to an integer, which could not hold such values.
  struct CCas
  {
    double mCible;
    float code;
  } cas[] = {{0, 4510},      {0.0625, 7853}, {0.125, 11197}, {0.345, 12000}, {-0.01, 4510}, {kNaN, 4510},
             {1e300, 12000}, {-1e300, 4510}, {kInf, 12000},  {-kInf, 4510},  {4e4, 12000}};
  CGoughArt art;
  for (const CCas& c : cas) {
    const double cibles[6] = {c.mCible, c.mCible, c.mCible, c.mCible, c.mCible, c.mCible};
    EXPECT_EQ(art.AllerEnPositionArticulaireAbsolue(cibles), 0);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(art.mCodesSortie[k], c.code) << "target " << c.mCible << " leg " << k;
      // The limits act on the code alone: a target of 1e300 is stored unchanged while its code
      // stops at 12000.
      EXPECT_TRUE(MemesBits(art.mPositionsCibles[k], c.mCible)) << "the target is kept as given";
    }
  }
}

TEST(CommandePosition, ChaqueJambeUtiliseSesPropresParametres)
{
  // Legs 0, 4 and 5 keep the defaults. Leg 2 shows the gain at work: 1.5 x 1000 + 4510 = 6010.
  CGoughParamArt enregistrements[6];
  enregistrements[1].mCodeMin = 9000; // inverted code limits: always the lower one
  enregistrements[1].mCodeMax = 6000;
  enregistrements[2].mGainSortie = 1000;
  // Limits on both sides of zero tell truncation from rounding down: -2.34375 becomes -2, where a
  // floor would give -3.
  enregistrements[3].mCodeMin = -100;
  enregistrements[3].mCodeMax = 100;
  enregistrements[3].mGainSortie = 1e5;
  CGoughArt art(enregistrements);

  // Leg 3: 0.0009765625 x 1e5 - 100 = -2.34375, truncated toward zero.
  const double cibles[6] = {0.0625, 0.05, 1.5, 0.0009765625, 0, 0};
  art.AllerEnPositionArticulaireAbsolue(cibles);
  EXPECT_EQ(art.mCodesSortie[0], 7853);
  EXPECT_EQ(art.mCodesSortie[1], 9000);
  EXPECT_EQ(art.mCodesSortie[2], 6010);
  EXPECT_EQ(art.mCodesSortie[3], -2);
  for (double cible : {-1.0, 0.0, 1.0, kNaN, 1e300}) {
    const double memes[6] = {cible, cible, cible, cible, cible, cible};
    art.AllerEnPositionArticulaireAbsolue(memes);
    EXPECT_EQ(art.mCodesSortie[1], 9000) << cible;
  }
}

TEST(TestButee, CompareStrictementLaLimiteHauteDAbord)
{
  // The answer is 0 above the upper limit, 1 below the lower one, 2 between them and -1 for a leg
  // outside 0 to 5. Both comparisons are strict, so 0.485 and 0.345 still count as between. NaN
  // also gives 2, since it is neither above nor below anything.
  struct CCas
  {
    double position;
    int mJambe;
    int mAttendu;
  } cas[] = {{0.485, 0, 2}, {0.4851, 1, 0}, {0.345, 2, 2}, {0.3449, 3, 1},
             {kNaN, 4, 2},  {1e9, 5, 0},    {0.4, -1, -1}, {0.4, 6, -1}};
  const CGoughArt art;
  for (const CCas& c : cas)
    EXPECT_EQ(art.EstEnButee(c.position, c.mJambe), c.mAttendu) << c.position << " leg " << c.mJambe;

  // Crossed limits reveal the order of the two tests. 0.45 is both above 0.4 and below 0.5, and
  // the answer 0 shows that the upper limit is tried first. 0.4 is not strictly above 0.4, so it
  // falls through to the lower test and gives 1.
  CGoughParamArt inverse;
  inverse.mPositionMin = 0.5;
  inverse.mPositionMax = 0.4;
  const CGoughArt impair(inverse);
  EXPECT_EQ(impair.EstEnButee(0.45, 0), 0);
  EXPECT_EQ(impair.EstEnButee(0.3, 0), 1);
  EXPECT_EQ(impair.EstEnButee(0.4, 0), 1);
}

class PositionsJambes : public CTestCarteVirtuelle
{
protected:
  void SetUp() override
  {
    CTestCarteVirtuelle::SetUp();
    PreparerUneCarte();
  }
  // Opens the cards quietly and runs `corps` with its output captured; pauses are recorded, not slept.
  void Executer(CGoughArt& art, const std::function<void()>& corps)
  {
    // The manual clock holds a sleep until it is allowed. The wait sleeps on the test's own
    // thread, so without this permission nothing could release it and the test would hang.
    mHorloge.AutoriserTout();
    art.ChangerHorloge(mHorloge);
    {
      // Opening prints the list of cards. It gets a capture of its own, so that mSortie holds only
      // what the body printed.
      CCaptureSorties silence;
      art.Ouvrir();
    }
    CCaptureSorties capture;
    corps();
    capture.Arreter();
    mSortie = capture.LireSortie();
    mErreurs = capture.LireErreurs();
  }
  std::string mSortie;
  std::string mErreurs;
  // The drive goes on using this clock after Executer returns. As a fixture member it outlives the
  // drives that the test bodies declare.
  CHorlogeManuelle mHorloge;
};

TEST_F(PositionsJambes, LectureConvertitLesCodesCapteursJambeParJambe)
{
  // A position is (code - offset) / gain, leg by leg. Leg 3 has its own record, so (104 - 100) / 2
  // = 2, while leg 2 uses the defaults and its code of -210553 gives -0.5.
  CGoughParamArt enregistrements[6];
  enregistrements[3].mOffsetCodeur = 100;
  enregistrements[3].mGainCodeur = 2;
  CGoughArt art(enregistrements);
  apci3120sim::ChoisirCodesEntree(PlacerCodesJambes({3340, 3340 + 427786, 3340 - 213893, 104, 3340 + 42778, 0}));
  double positions[6];
  // A value that no reading here returns, so a body that never ran cannot pass for a success.
  int resultat = -99;
  Executer(art, [&] { resultat = art.LireCodeurs(positions); });
  EXPECT_EQ(resultat, 0);
  EXPECT_EQ(positions[0], 0.0);
  EXPECT_EQ(positions[1], 1.0);
  EXPECT_EQ(positions[2], -0.5);
  EXPECT_EQ(positions[3], 2.0);
  EXPECT_DOUBLE_EQ(positions[4], 42778 / 427786.0);
  EXPECT_DOUBLE_EQ(positions[5], -3340 / 427786.0);
}

TEST_F(PositionsJambes, LectureTransmetLeResultatEtConvertitCeQueContientLeBloc)
{
  // A failed or refused read leaves the block as sent: the legs get words 1, 4, 5, 12, 14 and 9.
  const double intact[6] = {0, 3, 4, 11, 13, 8};
  // One reply carries a driver code, the other is a failed call. Word w of a block left as sent
  // holds w - 1, so word 9 gives leg 5 the code 8. LireCodeurs converts such words all the same,
  // so a caller must look at the result before using the positions.
  for (const CReponse& reponse : {CReponse{7, 0, {}}, CReponse{-1, EIO, {}}}) {
    SCOPED_TRACE(reponse.mResultat);
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    apci3120sim::EnfilerReponses({reponse});
    CGoughArt art;
    double positions[6];
    int resultat = -99;
    Executer(art, [&] { resultat = art.LireCodeurs(positions); });
    EXPECT_EQ(resultat, reponse.mResultat);
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(positions[k], (intact[k] - 3340) / 427786.0) << "leg " << k;
  }
}

TEST_F(PositionsJambes, CommandeRelativePartDesPositionsMesurees)
{
  const std::array<std::int32_t, 6> codesJambes = {3340,          3340 + 427786,   3340 + 42778, 3340 + 2 * 42778,
                                                   3340 + 213893, 3340 + 4 * 42778};
  apci3120sim::ChoisirCodesEntree(PlacerCodesJambes(codesJambes));
  double mesurees[6];
  for (int k = 0; k < 6; ++k) mesurees[k] = exact::Diviser(codesJambes[k] - 3340, 427786);
  CGoughArt art;
  // A first target unlike the measures shows where the increment starts from: leg 0 must go to
  // 0.001, not to 0.301.
  const double premier[6] = {0.3, 0.3, 0.3, 0.3, 0.3, 0.3};
  art.AllerEnPositionArticulaireAbsolue(premier);
  double zero[6] = {};
  const double deplacements[6] = {0.001, -0.002, 0.003, 0, -0.25, 0.5};
  int resultatZero = -99, resultatDeplacements = -99;
  double apresZero[6], apresDeplacements[6];
  Executer(art, [&] {
    // A zero increment is still a command: it replaces the targets of 0.3 by the measured
    // positions.
    resultatZero = art.IncrementerPositionArticulaire(zero);
    std::copy(art.mPositionsCibles, art.mPositionsCibles + 6, apresZero);
    resultatDeplacements = art.IncrementerPositionArticulaire(deplacements);
    std::copy(art.mPositionsCibles, art.mPositionsCibles + 6, apresDeplacements);
  });
  EXPECT_EQ(resultatZero, 0);
  EXPECT_EQ(resultatDeplacements, 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(apresZero[k], mesurees[k]) << "leg " << k;
    EXPECT_DOUBLE_EQ(apresDeplacements[k], mesurees[k] + deplacements[k])
      << "from the measure, not the previous target";
    // Leg 1 aims at 1 - 0.002 = 0.998. Its target keeps that value although the code has long
    // reached its upper limit.
    EXPECT_EQ(art.mCodesSortie[k], CalculerCodeJambeParDefaut(apresDeplacements[k])) << "leg " << k;
  }
}

TEST_F(PositionsJambes, CommandeRelativeApresUneLectureEchoueeNeChangeRien)
{
  CGoughArt art;
  const double cibles[6] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
  art.AllerEnPositionArticulaireAbsolue(cibles);
  float codes[6];
  std::copy(art.mCodesSortie, art.mCodesSortie + 6, codes);
  // Queued before the card is opened, yet it answers the reading, because opening takes no reply
  // from this queue.
  apci3120sim::EnfilerReponses({CReponse{-1, EIO, {}}});
  const double deplacements[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  int resultat = 0;
  Executer(art, [&] { resultat = art.IncrementerPositionArticulaire(deplacements); });
  EXPECT_EQ(resultat, -1);
  EXPECT_EQ(mSortie, "Erreur: -1\n");
  EXPECT_EQ(mErreurs, "ioctl: Input/output error\n");
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(art.mPositionsCibles[k], cibles[k]);
    EXPECT_EQ(art.mCodesSortie[k], codes[k]);
  }
}

// A driver code leaves the request block as sent: its words are channel numbers, and a command built
// from them would send every leg to its lower stop. Such a reading commands nothing.
TEST_F(PositionsJambes, CommandeRelativeApresUnCodePiloteNeCommandeRien)
{
  for (int code = 1; code <= 9; ++code) {
    SCOPED_TRACE(code);
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    apci3120sim::EnfilerReponses({CReponse{code, 0, {}}});
    CGoughArt art;
    const double cibles[6] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06};
    art.AllerEnPositionArticulaireAbsolue(cibles);
    float codes[6];
    std::copy(art.mCodesSortie, art.mCodesSortie + 6, codes);
    const double zero[6] = {};
    int resultat = 0;
    Executer(art, [&] { resultat = art.IncrementerPositionArticulaire(zero); });
    // LireCodeurs hands a driver code on to its caller, whereas the relative command turns each of
    // these codes into -1.
    EXPECT_EQ(resultat, -1);
    // Searched for rather than compared whole, because a code may print more than this line, as 8
    // does with its time-out message.
    EXPECT_NE(mSortie.find("Erreur: " + std::to_string(code) + "\n"), std::string::npos);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(art.mPositionsCibles[k], cibles[k]);
      EXPECT_EQ(art.mCodesSortie[k], codes[k]);
    }
  }
}

// Legs whose position is code / 10000 metres, so that 5 codes make exactly the tolerance.
CGoughParamArt DixMilleParMetre()
{
  // These replace the defaults 3340 and 427786. A single record given to the constructor serves
  // all six legs.
  CGoughParamArt enregistrement;
  enregistrement.mOffsetCodeur = 0;
  enregistrement.mGainCodeur = 10000;
  return enregistrement;
}

TEST_F(PositionsJambes, AttenteContinueAUnEcartDExactementLaTolerance)
{
  CGoughArt art(DixMilleParMetre());
  const double zero[6] = {};
  art.AllerEnPositionArticulaireAbsolue(zero);
  // Code 5 stands 5 / 10000 = 0.0005 m from the target 0, which is the tolerance itself and not
  // yet an arrival. Code 4, at 0.0004 m, is one, so the wait needs both readings.
  apci3120sim::EnfilerReponses({CReponse{0, 0, RemplirUniformement(5)}, CReponse{0, 0, RemplirUniformement(4)}});
  apci3120sim::ChoisirReponseParDefaut(CReponse{-1, EIO, {}}); // a third reading would fail
  int resultat = -99;
  Executer(art, [&] { resultat = art.AttendreFinMvt(); });
  EXPECT_EQ(resultat, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 2u);
  // Each reading prints 16 channel lines and 6 leg lines, so two of them print 44.
  EXPECT_EQ(DecouperLignes(mSortie).size(), 44u);
  EXPECT_EQ(mSortie.find("NB_ITER_MAX"), std::string::npos);
}

TEST_F(PositionsJambes, AttenteAbandonneALaLectureApresLaBorne)
{
  CGoughArt art;
  // The sensor code 3340 means position 0, so every leg stays 0.4 m short and only the bound can
  // end the wait.
  const double inaccessible[6] = {0.4, 0.4, 0.4, 0.4, 0.4, 0.4};
  art.AllerEnPositionArticulaireAbsolue(inaccessible);
  apci3120sim::ChoisirCodesEntree(RemplirUniformement(3340));
  int resultat = -99;
  Executer(art, [&] { resultat = art.AttendreFinMvt(); });
  // Giving up returns 0, just as an arrival does; here only the printed line tells them apart.
  EXPECT_EQ(resultat, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 30001u);
  const std::string terminaison = "Lecture 5 = 3340\nNB_ITER_MAX atteint\n";
  ASSERT_GE(mSortie.size(), terminaison.size());
  EXPECT_EQ(mSortie.substr(mSortie.size() - terminaison.size()), terminaison);
  // The Lecture line takes 17 characters with its newline. Finding the first occurrence right
  // after it proves that there is no earlier one.
  EXPECT_EQ(mSortie.find("NB_ITER_MAX"), mSortie.size() - terminaison.size() + 17) << "said once";
  EXPECT_EQ(DecouperLignes(mSortie).size(), 30001u * 22 + 1);
  EXPECT_EQ(mHorloge.LirePauses(), (std::vector<CPauseVue>{{1000000, 30001}})) << "one second, after the last reading";
}

// The targets are exactly the positions that a block left as sent converts to: a reading answered
// with a driver code would look like an arrival if it were compared.
TEST_F(PositionsJambes, AttenteNeCompareAucuneLectureReponduParUnCodePilote)
{
  CGoughArt art;
  double intact[6];
  {
    apci3120sim::EnfilerReponses({CReponse{7, 0, {}}});
    CCaptureSorties silence;
    art.Ouvrir();
    ASSERT_EQ(art.LireCodeurs(intact), 7);
  }
  art.AllerEnPositionArticulaireAbsolue(intact);

  // Driver codes, then readings away from the targets, then one on them.
  apci3120sim::EnfilerReponses({CReponse{7, 0, {}}, CReponse{8, 0, {}}, CReponse{0, 0, RemplirUniformement(3340)},
                                CReponse{6, 0, {}}, CReponse{0, 0, PlacerCodesJambes({0, 3, 4, 11, 13, 8})}});
  int resultat = -99;
  Executer(art, [&] { resultat = art.AttendreFinMvt(); });
  EXPECT_EQ(resultat, 0);
  // One request for the reading above, then five. The first, second and fourth replies also
  // convert to the targets, but only the fifth counts as an arrival.
  EXPECT_EQ(apci3120sim::CompterRequetes(), 1u + 5u);
  EXPECT_EQ(mSortie.find("NB_ITER_MAX"), std::string::npos);

  // Only driver codes: each reading still counts toward the bound.
  apci3120sim::ChoisirReponseParDefaut(CReponse{8, 0, {}});
  Executer(art, [&] { resultat = art.AttendreFinMvt(); });
  EXPECT_EQ(resultat, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 1u + 5u + 30001u);
  EXPECT_EQ(DecouperLignes(mSortie).size(), 30001u + 1);
  EXPECT_EQ(mSortie.substr(mSortie.size() - 20), "NB_ITER_MAX atteint\n");
}

TEST_F(PositionsJambes, AttenteFinitAussitotSurUneLectureEchouee)
{
  CGoughArt art;
  const double zero[6] = {};
  art.AllerEnPositionArticulaireAbsolue(zero);
  // A failed call ends the wait at once with -1, unlike a driver code, after which the wait reads
  // again.
  apci3120sim::EnfilerReponses({CReponse{-1, EBUSY, {}}});
  int resultat = 0;
  Executer(art, [&] { resultat = art.AttendreFinMvt(); });
  EXPECT_EQ(resultat, -1);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 1u);
  EXPECT_EQ(mSortie, "Erreur: -1\n");
  EXPECT_EQ(mErreurs, "ioctl: Device or resource busy\n");
}

// The wait pauses one second once the legs have arrived, never between readings, and not at all when
// a reading fails.
TEST_F(PositionsJambes, AttentePauseUneSecondeApresLArriveeEtJamaisApresUneLectureEchouee)
{
  // The request count in each expected pause is relative to the start of the wait. In the second
  // row the legs stand 0.006 m, then 0.002 m, then 0 m from the target, so only the third reading
  // is within 0.0005 m.
  struct CCas
  {
    const char* mNom;
    std::vector<CReponse> mReponses;
    int mResultat;
    std::vector<CPauseVue> pauses;
  } cas[] = {
    {"arrival at the first reading", {CReponse{0, 0, RemplirUniformement(4)}}, 0, {{1000000, 1}}},
    {"arrival at the third reading",
     {CReponse{0, 0, RemplirUniformement(60)}, CReponse{0, 0, RemplirUniformement(20)},
      CReponse{0, 0, RemplirUniformement(0)}},
     0,
     {{1000000, 3}}},
    {"first reading failed", {CReponse{-1, EIO, {}}}, -1, {}},
    {"reading failed on the way", {CReponse{0, 0, RemplirUniformement(60)}, CReponse{-1, EIO, {}}}, -1, {}},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    CHorlogeManuelle clock;
    CGoughArt art(DixMilleParMetre());
    const double zero[6] = {};
    art.AllerEnPositionArticulaireAbsolue(zero);
    {
      CCaptureSorties silence;
      art.Ouvrir();
    }
    // Taken after opening, so that only the readings of the wait itself are compared with the
    // script.
    const std::size_t avant = apci3120sim::CompterRequetes();
    apci3120sim::EnfilerReponses(c.mReponses);
    apci3120sim::ChoisirReponseParDefaut(CReponse{-1, EIO, {}}); // a reading beyond the script fails
    clock.AutoriserTout();
    art.ChangerHorloge(clock);
    int resultat = -99;
    {
      CCaptureSorties capture;
      resultat = art.AttendreFinMvt();
    }
    EXPECT_EQ(resultat, c.mResultat);
    EXPECT_EQ(apci3120sim::CompterRequetes() - avant, c.mReponses.size());
    std::vector<CPauseVue> attendu = c.pauses;
    for (CPauseVue& pause : attendu) pause.mRequetesAvant += avant;
    EXPECT_EQ(clock.LirePauses(), attendu);
  }
}

TEST_F(PositionsJambes, AttenteAvantToutCommandeFinitALaPremiereBonneLecture)
{
  // The targets are still NaN before a first command. A distance to NaN is NaN too and never
  // compares as too large, so no leg is held to be away and one good reading ends the wait.
  CGoughArt art;
  int resultat = -99;
  Executer(art, [&] { resultat = art.AttendreFinMvt(); });
  EXPECT_EQ(resultat, 0);
  EXPECT_EQ(apci3120sim::CompterRequetes(), 1u);
  EXPECT_TRUE(std::isnan(art.mPositionsCibles[0]));
}

} // namespace
