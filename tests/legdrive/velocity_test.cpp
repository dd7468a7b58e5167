// The joint velocity loop, on its own thread, against the virtual driver.
#include <legdrive/CGoughArt.h>

#include "support/CCaptureSorties.h"
#include "support/CHorlogeManuelle.h"
#include "support/CodeSortieJambe.h"
#include "support/CTestCarteVirtuelle.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <thread>

namespace {

using apci3120sim::CReponse;

// Generous: the machine may be loaded, or running a sanitizer.
constexpr std::chrono::seconds kBorne(60);
// Only where nothing must happen.
constexpr std::chrono::milliseconds kQuiet(200);

// Entry k is the card input that carries leg k's position; Inputs leaves the ten other inputs at
// 0.
const int kVoieJambe[6] = {1, 4, 5, 12, 14, 9};

// Leg k at about (k + 1) x 5 cm, or further out by `shift` codes.
std::array<std::uint32_t, 16> Inputs(std::uint32_t shift) {
  std::array<std::uint32_t, 16> codes{};
  // Leg 0 without shift gets 3340 + 21389 = 24729, which Position turns into 21389 / 427786, about
  // 0.05 m. A shift of 4000 codes adds about 9.35 mm to each leg.
  for (int k = 0; k < 6; ++k) codes[kVoieJambe[k]] = 3340 + 21389 * (k + 1) + shift;
  return codes;
}

// Inverse of the conversion in Inputs. Some tests compare its result for exact equality with the
// targets, so even a rewrite that rounds differently can break them.
double Position(const std::array<std::uint32_t, 16>& inputs, int leg) {
  return (static_cast<double>(inputs[kVoieJambe[leg]]) - 3340) / 427786.0;
}

std::size_t Compter(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

struct CInstantane {
  double targets[6];
  float mCodes[6];
  double velocities[6];
};

// Copies the three arrays under one hold of the object's mutex, so that they belong to the same
// moment even while the loop is writing. Tests that need a last state must call it before they
// destroy the object.
CInstantane Snapshot(const CGoughArt& art) {
  CInstantane snapshot;
  std::lock_guard<std::mutex> verrou(art.mVerrou);
  std::copy(art.mPositionsCibles, art.mPositionsCibles + 6, snapshot.targets);
  std::copy(art.mCodesSortie, art.mCodesSortie + 6, snapshot.mCodes);
  std::copy(art.mVitesses, art.mVitesses + 6, snapshot.velocities);
  return snapshot;
}

class BoucleVitesseTest : public CTestCarteVirtuelle {
protected:
  // The card and its input codes must be in place before Ouvrir. The local capture swallows what
  // Ouvrir prints and ends with SetUp, so a test's own capture starts empty.
  void SetUp() override {
    CTestCarteVirtuelle::SetUp();
    PreparerUneCarte();
    apci3120sim::ChoisirCodesEntree(Inputs(0));
    mArt = std::make_unique<CGoughArt>();
    CCaptureSorties quiet;
    mArt->Ouvrir();
  }
  // Waits until the driver has served `more` requests beyond those served so far.
  static bool ServirDavantage(std::size_t more) {
    // The driver is asked to wait for a total, so the count so far is added first. The result is
    // false when kBorne runs out.
    return apci3120sim::AttendreRequetes(apci3120sim::CompterRequetes() + more, kBorne);
  }
  std::unique_ptr<CGoughArt> mArt;
};

TEST_F(BoucleVitesseTest, GardeLesVitessesEloigneesDeZeroEtCommandeDepuisLesDernieresLectures) {
  // Covers both signs, both zeros and a tiny value. A nonzero velocity is stored 0.015 further
  // from zero: 0.1 becomes 0.115 and -1e-9 becomes -0.015000001, while the zeros stay as they are.
  const double velocities[6] = {0, 0.1, -0.2, 0.05, -0.0, -1e-9};
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(velocities);
  const bool running = !mArt->mArretVitesse;
  const bool served = ServirDavantage(2);
  // From here on every reading gives the new codes.
  const std::array<std::uint32_t, 16> moved = Inputs(4000);
  apci3120sim::ChoisirCodesEntree(moved);
  // Two requests, because the loop is sequential: once the second is served, the period that made
  // the first has finished commanding from the new codes.
  const bool servedMoved = ServirDavantage(2);
  const CInstantane snapshot = Snapshot(*mArt);
  mArt.reset();
  // The capture ends before the checks, otherwise a failure message would land in its file instead
  // of on the real output.
  capture.Arreter();

  ASSERT_TRUE(served && servedMoved);
  EXPECT_TRUE(running);
  const double stored[6] = {0, 0.115, -0.215, 0.065, -0.0, -0.015000001};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(snapshot.velocities[k], stored[k]);
    // For leg 1 the moved code is 3340 + 42778 + 4000 = 50118, a position of about 0.10935; adding
    // 0.115 x 0.02 = 0.0023 gives a target of about 0.11165.
    EXPECT_DOUBLE_EQ(snapshot.targets[k], Position(moved, k) + stored[k] * 0.02) << "measured position + v x 0.02 s";
  }
  EXPECT_EQ(snapshot.velocities[0], 0.0);
  // The comparison above takes -0.0 and 0.0 as equal, so the sign bit needs its own check.
  EXPECT_TRUE(std::signbit(snapshot.velocities[4])) << "a negative zero is kept";
  EXPECT_EQ(snapshot.targets[0], Position(moved, 0)) << "velocity 0 keeps the measured position";
  for (int k = 0; k < 6; ++k) EXPECT_EQ(snapshot.mCodes[k], CalculerCodeJambeParDefaut(snapshot.targets[k])) << "leg " << k;
}

// Each period reads the card once and then sleeps 20 ms; the first reading comes before any sleep.
// The clock holds each sleep until the test lets it end, so the periods are counted, not timed.
TEST_F(BoucleVitesseTest, ChaquePeriodeLitUneFoisPuisDort20MillisecondesEnCommencantAussitot) {
  CHorlogeManuelle clock;
  // Installed before the loop starts, so that its first sleep already goes through this clock. The
  // clock is local: the object must be destroyed in the test's body, while the clock still exists.
  mArt->ChangerHorloge(clock);
  const double velocities[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  const std::size_t before = apci3120sim::CompterRequetes();
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(velocities);
  bool sleeping = clock.AttendrePauses(1, kBorne);
  // Ends one sleep, then waits for the next to begin. After the passes for periods 1 and 2, three
  // sleeps have begun and two were released; a wait that times out leaves the loop early.
  for (std::size_t period = 1; period < 3 && sleeping; ++period) {
    clock.Autoriser(1);
    sleeping = clock.AttendrePauses(period + 1, kBorne);
  }
  // Held in its third sleep, the loop must not read.
  const bool readWhileAsleep = apci3120sim::AttendreRequetes(before + 4, kQuiet);
  // The stop comes before the release: in the other order the loop could wake and begin a fourth
  // period. The release must in turn precede the reset, which waits for a loop still held in its
  // sleep.
  mArt->ArreterVitesseArticulaire();
  clock.AutoriserTout();
  mArt.reset();
  capture.Arreter();

  ASSERT_TRUE(sleeping);
  EXPECT_FALSE(readWhileAsleep);
  const std::vector<CPauseVue> pauses = clock.LirePauses();
  ASSERT_EQ(pauses.size(), 3u) << "the stop is seen after the sleep in progress";
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pauses[i].mMicrosecondes, 20000u);
    // The first pause must have seen before + 1 requests, the second before + 2: the reading
    // precedes the sleep in each period.
    EXPECT_EQ(pauses[i].mRequetesAvant, before + i + 1) << "one reading per period, before its sleep";
  }
  EXPECT_EQ(apci3120sim::CompterRequetes(), before + 3);
}

TEST_F(BoucleVitesseTest, SecondeCommandeRemplaceSeulementLesVitesses) {
  const double first[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  const double second[6] = {-0.1, 0, 0, 0, 0, 0.2};
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(first);
  const bool served = ServirDavantage(1);
  const int result = mArt->EnvoyerVitesseArticulaire(second);
  // No wait before this snapshot: the call itself must have stored the new velocities when it
  // returns.
  const CInstantane snapshot = Snapshot(*mArt);
  const bool servedAfter = ServirDavantage(2);
  mArt.reset();
  capture.Arreter();

  ASSERT_TRUE(served && servedAfter);
  EXPECT_EQ(result, 0);
  EXPECT_DOUBLE_EQ(snapshot.velocities[0], -0.115);
  EXPECT_DOUBLE_EQ(snapshot.velocities[5], 0.215);
  const std::vector<std::string> out = DecouperLignes(capture.LireSortie());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], "Ici");
  EXPECT_EQ(Compter(out, "Ici"), 1u) << "one thread";
  EXPECT_EQ(capture.LireErreurs(), "Lancement\ntemps : 0.02\n");
  // 24729 is leg 0's code from Inputs(0). The counts can be compared because the object is gone,
  // so no period is left between its request and its printed line.
  EXPECT_EQ(Compter(out, "Lecture 0 = 24729"), apci3120sim::CompterRequetes()) << "one read per period";
}

TEST_F(BoucleVitesseTest, ArretAuReposNeChangeRien) {
  CCaptureSorties capture;
  mArt->ArreterVitesseArticulaire();
  const bool stopped = mArt->mArretVitesse;
  const CInstantane snapshot = Snapshot(*mArt);
  // SetUp makes no request, so a total of one would already betray a loop started by the stop.
  const bool anyRequest = apci3120sim::AttendreRequetes(1, kQuiet);
  capture.Arreter();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(anyRequest);
  EXPECT_EQ(capture.LireSortie(), "");
  EXPECT_EQ(capture.LireErreurs(), "");
  for (int k = 0; k < 6; ++k) EXPECT_EQ(snapshot.velocities[k], 0.0);
}

TEST_F(BoucleVitesseTest, RedemarrageApresUnArretLanceUneSeuleNouvelleBoucle) {
  const double velocities[6] = {0.1, 0, 0, 0, 0, 0};
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(velocities);
  const bool served = ServirDavantage(2);
  mArt->ArreterVitesseArticulaire();
  // A raised flag means that a stop was asked for or that the loop is at rest; it does not prove
  // that the thread has ended.
  const bool stopping = mArt->mArretVitesse;
  // At once, while the stopped loop may still be in its last period.
  mArt->EnvoyerVitesseArticulaire(velocities);
  const bool restarted = !mArt->mArretVitesse;
  const bool servedAgain = ServirDavantage(2);
  mArt->ArreterVitesseArticulaire();
  mArt->EnvoyerVitesseArticulaire(velocities);
  const bool servedThird = ServirDavantage(2);
  mArt.reset();
  const std::size_t served_at_end = apci3120sim::CompterRequetes();
  const bool requestAfterEnd = apci3120sim::AttendreRequetes(served_at_end + 1, kQuiet);
  capture.Arreter();

  ASSERT_TRUE(served && servedAgain && servedThird);
  EXPECT_TRUE(stopping);
  EXPECT_TRUE(restarted);
  EXPECT_FALSE(requestAfterEnd) << "no loop outlives the object";
  // One "Ici" per loop started: a restart that merely revived the stopping loop would print fewer.
  EXPECT_EQ(Compter(DecouperLignes(capture.LireSortie()), "Ici"), 3u);
  EXPECT_EQ(capture.LireErreurs(), "Lancement\ntemps : 0.02\nLancement\ntemps : 0.02\nLancement\ntemps : 0.02\n");
}

// A failed read, or one answered with a driver code (whose block holds channel numbers, not
// positions), commands nothing for that period; the loop goes on.
TEST_F(BoucleVitesseTest, ChaqueLectureSansSuccesDonneUneLigneDErreurParPeriodeNeCommandeRienEtLaBoucleContinue) {
  // One driver reply and the text it must add per period. A result of -1 also prints the errno
  // text on standard error; 8 adds a time-out line; 7 gives the plain error line alone.
  struct CCas {
    CReponse reply;
    const char* outPerPeriod;
    const char* errPerPeriod;
  } cases[] = {
      {CReponse{-1, EIO, {}}, "Erreur: -1\n", "ioctl: Input/output error\n"},
      {CReponse{8, 0, {}}, "Time out.\nErreur: 8\n", ""},
      {CReponse{7, 0, {}}, "Erreur: 7\n", ""},
  };
  for (const CCas& c : cases) {
    SCOPED_TRACE(c.reply.mResultat);
    // Resets the request count as well, so that the total read below covers this case's periods
    // alone.
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    mArt = std::make_unique<CGoughArt>();
    {
      CCaptureSorties quiet;
      mArt->Ouvrir();
    }
    apci3120sim::ChoisirReponseParDefaut(c.reply);
    const double velocities[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
    CCaptureSorties capture;
    mArt->EnvoyerVitesseArticulaire(velocities);
    const bool served = ServirDavantage(5);
    mArt->ArreterVitesseArticulaire();
    mArt->Ouvrir();  // waits for the loop to end
    capture.Arreter();

    ASSERT_TRUE(served);
    const CInstantane after = Snapshot(*mArt);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isnan(after.targets[k])) << "no command, leg " << k;
    // The number of periods depends on timing, at least five here, so the expected text is built
    // from the requests counted. With five periods, the reply 7 gives "Ici" followed by five
    // "Erreur: 7" lines.
    const std::size_t periods = apci3120sim::CompterRequetes();
    std::string out = "Ici\n", err = "Lancement\ntemps : 0.02\n";
    for (std::size_t i = 0; i < periods; ++i) {
      out += c.outPerPeriod;
      err += c.errPerPeriod;
    }
    // The closing card report comes from the second Ouvrir, which runs while the capture is still
    // on. Its place after the last error line also shows that the loop had ended by then.
    EXPECT_EQ(capture.LireSortie(), out + "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n");
    EXPECT_EQ(capture.LireErreurs(), err);
  }
}

TEST_F(BoucleVitesseTest, DetruireLObjetTermineDAbordSaBoucle) {
  // SetUp's object goes first, so that the open descriptors checked at the end can come from this
  // test's objects alone.
  mArt.reset();
  const double velocities[6] = {0.1, 0, 0, 0, 0, 0};
  // Destruction must wait for the loop both when it is running freely and when a stop was asked
  // for but its last period may still be under way.
  for (bool stopFirst : {false, true}) {
    SCOPED_TRACE(stopFirst ? "stopping" : "running");
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    CCaptureSorties capture;
    auto art = std::make_unique<CGoughArt>();
    art->Ouvrir();
    art->EnvoyerVitesseArticulaire(velocities);
    const bool served = ServirDavantage(1);
    if (stopFirst) art->ArreterVitesseArticulaire();
    art.reset();
    const std::size_t served_at_end = apci3120sim::CompterRequetes();
    const bool requestAfterEnd = apci3120sim::AttendreRequetes(served_at_end + 1, kQuiet);
    capture.Arreter();
    ASSERT_TRUE(served);
    EXPECT_FALSE(requestAfterEnd);
    EXPECT_TRUE(apci3120sim::LireDescripteursOuverts().empty());
  }
}

TEST_F(BoucleVitesseTest, OuvrirDeNouveauTermineLeModeVitesseAvantDeRemplacerLesCartes) {
  const double velocities[6] = {0.1, 0, 0, 0, 0, 0};
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(velocities);
  const bool served = ServirDavantage(1);
  mArt->Ouvrir();
  const bool stopped = mArt->mArretVitesse;
  const std::size_t served_at_reopen = apci3120sim::CompterRequetes();
  const bool requestAfter = apci3120sim::AttendreRequetes(served_at_reopen + 1, kQuiet);
  capture.Arreter();
  ASSERT_TRUE(served);
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(requestAfter);
  // One card, one descriptor: the one from the first opening must have been closed.
  EXPECT_EQ(apci3120sim::LireDescripteursOuverts().size(), 1u);
}

// The program's thread reads and commands while the loop commands every period. Each command
// replaces the six targets and codes as one: a snapshot never mixes two commands.
TEST_F(BoucleVitesseTest, ThreadAppelantEtBouclePartagentLObjetSansDanger) {
  const double still[6] = {};
  const std::array<std::uint32_t, 16> inputs = Inputs(0);
  double measuredPositions[6];
  for (int k = 0; k < 6; ++k) measuredPositions[k] = Position(inputs, k);
  std::vector<std::string> mixed;
  int waitResult = -99;
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(still);  // the loop sets every target to its measured position
  const bool served = ServirDavantage(1);
  for (int i = 0; i < 150; ++i) {
    // The caller's target runs from 0.2 to 0.2149 and is the same for the six legs, whereas the
    // measured positions differ from leg to leg. That tells the two sources apart.
    const double c = 0.2 + i * 1e-4;
    const double same[6] = {c, c, c, c, c, c};
    mArt->AllerEnPositionArticulaireAbsolue(same);
    double positions[6];
    mArt->LireCodeurs(positions);
    mArt->EnvoyerVitesseArticulaire(still);
    if (i % 10 == 0) mArt->IncrementerPositionArticulaire(still);
    const CInstantane s = Snapshot(*mArt);
    // Either source may have written last, so both are accepted, but all six targets and codes
    // must come from the same one. Exact comparison is meant: one leg from the other source clears
    // both flags.
    bool fromCaller = true, fromMeasure = true;
    for (int k = 0; k < 6; ++k) {
      fromCaller = fromCaller && s.targets[k] == s.targets[0] && s.mCodes[k] == s.mCodes[0];
      fromMeasure = fromMeasure && s.targets[k] == measuredPositions[k] && s.mCodes[k] == CalculerCodeJambeParDefaut(measuredPositions[k]);
    }
    // Recorded rather than asserted here, because the capture is still running.
    if (!fromCaller && !fromMeasure) mixed.push_back("round " + std::to_string(i));
  }
  // A zero move from the measured positions, with inputs that never change, leaves nothing to wait
  // for, hence the 0 expected from AttendreFinMvt.
  mArt->IncrementerPositionArticulaire(still);
  waitResult = mArt->AttendreFinMvt();
  mArt.reset();
  capture.Arreter();

  ASSERT_TRUE(served);
  // The message is evaluated only on failure, so front() is not called on an empty vector.
  EXPECT_TRUE(mixed.empty()) << mixed.front();
  EXPECT_EQ(waitResult, 0);
}

}  // namespace
