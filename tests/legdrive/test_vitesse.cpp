// The joint velocity loop, on its own thread, against the virtual driver.
#include <legdrive/CGoughArt.h>

#include "support/Constantes.h"
#include "support/CCaptureSorties.h"
#include "support/CHorlogeManuelle.h"
#include "support/CodeSortieJambe.h"
#include "support/CartesVirtuelles.h"
#include "support/CTestCarteVirtuelle.h"
#include "support/Textes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <thread>

namespace
{

using apci3120sim::CReponse;

// Generous: the machine may be loaded, or running a sanitizer.
constexpr std::chrono::seconds kBorne(60);
// Only where nothing must happen.
constexpr std::chrono::milliseconds kQuiet(200);

// Leg k at about (k + 1) x 5 cm, or further out by `shift` codes.
std::array<std::uint32_t, 16> Inputs(std::uint32_t decalage)
{
  std::array<std::uint32_t, 16> codes{};
  // Each leg gets its own code, so legs that were swapped would show: leg 0 reads 3340 + 21389 =
  // 24729, and leg 5 reads 3340 + 6 x 21389 = 131674.
  for (int k = 0; k < 6; ++k) codes[kVoiesLecture[k]] = 3340 + 21389 * (k + 1) + decalage;
  return codes;
}

double Position(const std::array<std::uint32_t, 16>& entrees, int jambe)
{
  // The conversion to double comes before the subtraction; in unsigned arithmetic a code below
  // 3340 would wrap to a huge value.
  return (static_cast<double>(entrees[kVoiesLecture[jambe]]) - 3340) / 427786.0;
}

std::size_t Compter(const std::vector<std::string>& lignes, const std::string& ligne)
{
  return static_cast<std::size_t>(std::count(lignes.begin(), lignes.end(), ligne));
}

// Targets, codes and velocities of one moment, copied out so that they can be checked while the
// loop runs on or after the object is gone.
struct CInstantane
{
  double mCibles[6];
  float mCodes[6];
  double mVitesses[6];
};

CInstantane Snapshot(const CGoughArt& art)
{
  CInstantane instantane;
  // Held over all three copies. The loop's thread writes these arrays, and copying them without
  // the lock could join halves of two commands.
  std::lock_guard<std::mutex> verrou(art.mVerrou);
  std::copy(art.mPositionsCibles, art.mPositionsCibles + 6, instantane.mCibles);
  std::copy(art.mCodesSortie, art.mCodesSortie + 6, instantane.mCodes);
  std::copy(art.mVitesses, art.mVitesses + 6, instantane.mVitesses);
  return instantane;
}

class BoucleVitesseTest : public CTestCarteVirtuelle
{
protected:
  void SetUp() override
  {
    CTestCarteVirtuelle::SetUp();
    PreparerUneCarte();
    apci3120sim::ChoisirCodesEntree(Inputs(0));
    // Held by pointer so that a test can choose when the object dies, which is also when its loop
    // ends.
    mArt = std::make_unique<CGoughArt>();
    CCaptureSorties silence;
    mArt->Ouvrir();
  }
  // Waits until the driver has served `davantage` requests beyond those served so far.
  static bool ServirDavantage(std::size_t davantage)
  {
    // The count is read at the moment of the call, so requests served earlier do not help. The
    // result is false if the bound passes first.
    return apci3120sim::AttendreRequetes(apci3120sim::CompterRequetes() + davantage, kBorne);
  }
  std::unique_ptr<CGoughArt> mArt;
};

TEST_F(BoucleVitesseTest, GardeLesVitessesEloigneesDeZeroEtCommandeDepuisLesDernieresLectures)
{
  // The zeros of both signs and the tiny -1e-9 probe the edge of the rule that moves velocities
  // away from zero.
  const double vitesses[6] = {0, 0.1, -0.2, 0.05, -0.0, -1e-9};
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(vitesses);
  const bool enCours = !mArt->mArretVitesse;
  const bool servies = ServirDavantage(2);
  // From here on every reading gives the new codes.
  const std::array<std::uint32_t, 16> deplace = Inputs(4000);
  apci3120sim::ChoisirCodesEntree(deplace);
  // The loop reads, commands and then sleeps, on one thread. Once a second new reading is served,
  // the command drawn from the first is complete, so the snapshot below can only hold targets
  // built on the new codes.
  const bool serviesDeplacees = ServirDavantage(2);
  const CInstantane instantane = Snapshot(*mArt);
  // Ends the loop before the capture stops, so that none of its output escapes.
  mArt.reset();
  capture.Arreter();

  // The checks wait until the loop has ended, because a failed ASSERT leaves the function at once.
  ASSERT_TRUE(servies && serviesDeplacees);
  EXPECT_TRUE(enCours);
  // A velocity other than zero is moved 0.015 further from zero: 0.1 becomes 0.115, -0.2 becomes
  // -0.215 and -1e-9 becomes -0.015000001. Zero stays zero. Over one period leg 1 is thus sent
  // 0.115 x 0.02 = 0.0023 m beyond its measure.
  const double gardees[6] = {0, 0.115, -0.215, 0.065, -0.0, -0.015000001};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(instantane.mVitesses[k], gardees[k]);
    EXPECT_DOUBLE_EQ(instantane.mCibles[k], Position(deplace, k) + gardees[k] * 0.02)
      << "measured position + v x 0.02 s";
  }
  EXPECT_EQ(instantane.mVitesses[0], 0.0);
  // The sign has to be asked for separately, since -0.0 compares equal to 0.0 in the loop above.
  EXPECT_TRUE(std::signbit(instantane.mVitesses[4])) << "a negative zero is kept";
  EXPECT_EQ(instantane.mCibles[0], Position(deplace, 0)) << "velocity 0 keeps the measured position";
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(instantane.mCodes[k], CalculerCodeJambeParDefaut(instantane.mCibles[k])) << "leg " << k;
}

// Each period reads the card once and then sleeps 20 ms; the first reading comes before any sleep.
// The clock holds each sleep until the test lets it end, so the periods are counted, not timed.
TEST_F(BoucleVitesseTest, ChaquePeriodeLitUneFoisPuisDort20MillisecondesEnCommencantAussitot)
{
  CHorlogeManuelle clock;
  // Set before the loop starts, so that its very first sleep is already held by this clock.
  mArt->ChangerHorloge(clock);
  const double vitesses[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  const std::size_t avant = apci3120sim::CompterRequetes();
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(vitesses);
  bool endormi = clock.AttendrePauses(1, kBorne);
  // Each round lets one sleep end and waits for the next to begin. Two rounds bring the loop into
  // its third sleep, with three readings done.
  for (std::size_t periode = 1; periode < 3 && endormi; ++periode) {
    clock.Autoriser(1);
    endormi = clock.AttendrePauses(periode + 1, kBorne);
  }
  // Held in its third sleep, the loop must not read.
  const bool lectureEndormie = apci3120sim::AttendreRequetes(avant + 4, kQuiet);
  // Asked for while the loop is held asleep, so the loop can only notice it once that sleep ends.
  mArt->ArreterVitesseArticulaire();
  // Needed before the object is destroyed: destruction waits for the loop, and the loop would
  // otherwise stay in its held sleep.
  clock.AutoriserTout();
  // The loop sleeps on the local clock, so the object has to go before the clock does.
  mArt.reset();
  capture.Arreter();

  ASSERT_TRUE(endormi);
  EXPECT_FALSE(lectureEndormie);
  const std::vector<CPauseVue> pauses = clock.LirePauses();
  ASSERT_EQ(pauses.size(), 3u) << "the stop is seen after the sleep in progress";
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pauses[i].mMicrosecondes, 20000u);
    EXPECT_EQ(pauses[i].mRequetesAvant, avant + i + 1) << "one reading per period, before its sleep";
  }
  EXPECT_EQ(apci3120sim::CompterRequetes(), avant + 3);
}

TEST_F(BoucleVitesseTest, SecondeCommandeRemplaceSeulementLesVitesses)
{
  const double premier[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  const double seconde[6] = {-0.1, 0, 0, 0, 0, 0.2};
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(premier);
  const bool servies = ServirDavantage(1);
  const int resultat = mArt->EnvoyerVitesseArticulaire(seconde);
  // Taken straight after the call, without waiting for a period: the second command has already
  // stored its velocities, -0.1 as -0.115 and 0.2 as 0.215.
  const CInstantane instantane = Snapshot(*mArt);
  const bool serviesApres = ServirDavantage(2);
  mArt.reset();
  capture.Arreter();

  ASSERT_TRUE(servies && serviesApres);
  EXPECT_EQ(resultat, 0);
  EXPECT_DOUBLE_EQ(instantane.mVitesses[0], -0.115);
  EXPECT_DOUBLE_EQ(instantane.mVitesses[5], 0.215);
  const std::vector<std::string> sortie = DecouperLignes(capture.LireSortie());
  ASSERT_FALSE(sortie.empty());
  EXPECT_EQ(sortie[0], "Ici");
  // The loop prints this line once when it starts, so counting it counts the threads started.
  EXPECT_EQ(Compter(sortie, "Ici"), 1u) << "one thread";
  EXPECT_EQ(capture.LireErreurs(), "Lancement\ntemps : 0.02\n");
  EXPECT_EQ(Compter(sortie, "Lecture 0 = 24729"), apci3120sim::CompterRequetes()) << "one read per period";
}

TEST_F(BoucleVitesseTest, ArretAuReposNeChangeRien)
{
  CCaptureSorties capture;
  mArt->ArreterVitesseArticulaire();
  const bool arrete = mArt->mArretVitesse;
  const CInstantane instantane = Snapshot(*mArt);
  // No request has been served since the set-up, so even a single one would come from a loop that
  // should not exist.
  const bool uneRequete = apci3120sim::AttendreRequetes(1, kQuiet);
  capture.Arreter();
  EXPECT_TRUE(arrete);
  EXPECT_FALSE(uneRequete);
  EXPECT_EQ(capture.LireSortie(), "");
  EXPECT_EQ(capture.LireErreurs(), "");
  for (int k = 0; k < 6; ++k) EXPECT_EQ(instantane.mVitesses[k], 0.0);
}

TEST_F(BoucleVitesseTest, RedemarrageApresUnArretLanceUneSeuleNouvelleBoucle)
{
  const double vitesses[6] = {0.1, 0, 0, 0, 0, 0};
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(vitesses);
  const bool servies = ServirDavantage(2);
  mArt->ArreterVitesseArticulaire();
  const bool arret = mArt->mArretVitesse;
  // At once, while the stopped loop may still be in its last period.
  mArt->EnvoyerVitesseArticulaire(vitesses);
  // The new start must clear the stop flag without reviving the old loop. The three start lines
  // counted below show one loop for each start.
  const bool redemarre = !mArt->mArretVitesse;
  const bool serviesDeNouveau = ServirDavantage(2);
  mArt->ArreterVitesseArticulaire();
  mArt->EnvoyerVitesseArticulaire(vitesses);
  const bool serviesTroisieme = ServirDavantage(2);
  mArt.reset();
  // Read after the object is destroyed, when the count must be final; one more request would
  // betray a surviving loop.
  const std::size_t servies_a_la_fin = apci3120sim::CompterRequetes();
  const bool requeteApresFin = apci3120sim::AttendreRequetes(servies_a_la_fin + 1, kQuiet);
  capture.Arreter();

  ASSERT_TRUE(servies && serviesDeNouveau && serviesTroisieme);
  EXPECT_TRUE(arret);
  EXPECT_TRUE(redemarre);
  EXPECT_FALSE(requeteApresFin) << "no loop outlives the object";
  EXPECT_EQ(Compter(DecouperLignes(capture.LireSortie()), "Ici"), 3u);
  EXPECT_EQ(capture.LireErreurs(), "Lancement\ntemps : 0.02\nLancement\ntemps : 0.02\nLancement\ntemps : 0.02\n");
}

// A velocity command right after a stop, while the stopped loop still sleeps in its last period:
// the new loop waits for the old one, so that one loop at most reads, once a period. Were the old
// loop not waited for, it would wake to a clear flag and go on beside the new one.
TEST_F(BoucleVitesseTest, RedemarrageDansLaFenetreDArretAttendLAncienneBoucle)
{
  CHorlogeManuelle horloge;
  mArt->ChangerHorloge(horloge);
  const double vitesses[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  const std::size_t avant = apci3120sim::CompterRequetes();
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(vitesses);
  const bool premierSommeil = horloge.AttendrePauses(1, kBorne);
  mArt->ArreterVitesseArticulaire();
  // Held in its sleep, the old loop cannot end: the new command waits for it on its own thread.
  std::thread relance([&] { mArt->EnvoyerVitesseArticulaire(vitesses); });
  const bool deuxiemeBoucleSansAttendre = horloge.AttendrePauses(2, kQuiet);
  horloge.Autoriser(1);
  relance.join();
  bool endormi = horloge.AttendrePauses(2, kBorne);
  std::size_t liberees = 1;
  for (; liberees < 4 && endormi; ++liberees) {
    horloge.Autoriser(1);
    endormi = horloge.AttendrePauses(liberees + 2, kBorne);
  }
  // Every loop is now held in a sleep: nothing more may begin.
  const bool pauseEnTrop = horloge.AttendrePauses(liberees + 2, kQuiet);
  const std::size_t lectures = apci3120sim::CompterRequetes() - avant;
  mArt->ArreterVitesseArticulaire();
  horloge.AutoriserTout();
  mArt.reset();
  capture.Arreter();

  ASSERT_TRUE(premierSommeil && endormi);
  EXPECT_FALSE(deuxiemeBoucleSansAttendre) << "a second loop started while the first slept";
  EXPECT_FALSE(pauseEnTrop) << "two loops sleep at once";
  // One reading before each pause begun: the old loop's one, then the new loop's.
  EXPECT_EQ(lectures, liberees + 1);
  EXPECT_EQ(Compter(DecouperLignes(capture.LireSortie()), "Ici"), 2u);
}

// Velocity commands from the program's thread while the loop reads them every period, the test
// taking no lock of its own that would order the two: each period must use the six velocities of
// one command (all out or all in, never a mix), and ThreadSanitizer sees any unguarded access.
class CHorlogeQuiRegarde : public CHorloge
{
public:
  explicit CHorlogeQuiRegarde(CGoughArt& art) : mArt(art) {}
  // Called by the loop after each period's command: looks at it instead of sleeping.
  void Dormir(unsigned int) override
  {
    const CCommandeArticulaire commande = mArt.CopierCommande();
    int sorties = 0, entrees = 0;
    for (int k = 0; k < 6; ++k) {
      if (commande.mPositionsCibles[k] > mMesurees[k]) ++sorties;
      if (commande.mPositionsCibles[k] < mMesurees[k]) ++entrees;
    }
    if (sorties != 6 && entrees != 6) ++mMelanges;
    ++mPeriodes;
  }
  double mMesurees[6] = {};
  std::atomic<int> mPeriodes{0};
  std::atomic<int> mMelanges{0};

private:
  CGoughArt& mArt;
};

TEST_F(BoucleVitesseTest, ChaquePeriodeLitLesVitessesDUneSeuleCommande)
{
  CHorlogeQuiRegarde horloge(*mArt);
  const std::array<std::uint32_t, 16> entrees = Inputs(0);
  for (int k = 0; k < 6; ++k) horloge.mMesurees[k] = Position(entrees, k);
  mArt->ChangerHorloge(horloge);
  const double dehors[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
  const double dedans[6] = {-0.1, -0.1, -0.1, -0.1, -0.1, -0.1};
  CCaptureSorties silence;
  mArt->EnvoyerVitesseArticulaire(dehors);
  for (int i = 0; i < 100000000 && (i < 20000 || horloge.mPeriodes < 50); ++i)
    mArt->EnvoyerVitesseArticulaire(i % 2 ? dehors : dedans);
  mArt->ArreterVitesseArticulaire();
  mArt.reset();
  silence.Arreter();

  EXPECT_GE(horloge.mPeriodes.load(), 50);
  EXPECT_EQ(horloge.mMelanges.load(), 0);
}

// A failed read, or one answered with a driver code (whose block holds channel numbers, not
// positions), commands nothing for that period; the loop goes on.
TEST_F(BoucleVitesseTest, ChaqueLectureSansSuccesDonneUneLigneDErreurParPeriodeNeCommandeRienEtLaBoucleContinue)
{
  // A failed call also reports its errno on stderr. A driver code is reported on stdout only, and
  // 8 adds a time-out line before it.
  struct CCas
  {
    CReponse mReponse;
    const char* mSortieParPeriode;
    const char* mErreurParPeriode;
  } cas[] = {
    {CReponse{-1, EIO, {}}, "Erreur: -1\n", "ioctl: Input/output error\n"},
    {CReponse{8, 0, {}}, "Time out.\nErreur: 8\n", ""},
    {CReponse{7, 0, {}}, "Erreur: 7\n", ""},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mReponse.mResultat);
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    // A new object for each case: its targets are NaN until a first command, which is how the test
    // sees that nothing was commanded.
    mArt = std::make_unique<CGoughArt>();
    {
      CCaptureSorties silence;
      mArt->Ouvrir();
    }
    apci3120sim::ChoisirReponseParDefaut(c.mReponse);
    const double vitesses[6] = {0.1, 0.1, 0.1, 0.1, 0.1, 0.1};
    CCaptureSorties capture;
    mArt->EnvoyerVitesseArticulaire(vitesses);
    const bool servies = ServirDavantage(5);
    mArt->ArreterVitesseArticulaire();
    mArt->Ouvrir(); // waits for the loop to end
    capture.Arreter();

    ASSERT_TRUE(servies);
    const CInstantane apres = Snapshot(*mArt);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isnan(apres.mCibles[k])) << "no command, leg " << k;
    // The loop has ended, so this count is final. It is at least 5 but depends on timing, so the
    // expected text is built from it, one group of lines per period.
    const std::size_t periodes = apci3120sim::CompterRequetes();
    std::string sortie = "Ici\n", erreur = "Lancement\ntemps : 0.02\n";
    for (std::size_t i = 0; i < periodes; ++i) {
      sortie += c.mSortieParPeriode;
      erreur += c.mErreurParPeriode;
    }
    // The card list comes last because the second opening prints it only after the loop has
    // finished.
    EXPECT_EQ(capture.LireSortie(), sortie + "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n");
    EXPECT_EQ(capture.LireErreurs(), erreur);
  }
}

TEST_F(BoucleVitesseTest, DetruireLObjetTermineDAbordSaBoucle)
{
  // The fixture's own object holds an open card, which would spoil the check for open descriptors
  // at the end.
  mArt.reset();
  const double vitesses[6] = {0.1, 0, 0, 0, 0, 0};
  // The object is destroyed once with its loop in full run and once just after a stop, when the
  // loop may still be in its last period.
  for (bool arretDAbord : {false, true}) {
    SCOPED_TRACE(arretDAbord ? "stopping" : "running");
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    CCaptureSorties capture;
    auto art = std::make_unique<CGoughArt>();
    art->Ouvrir();
    art->EnvoyerVitesseArticulaire(vitesses);
    const bool servies = ServirDavantage(1);
    if (arretDAbord) art->ArreterVitesseArticulaire();
    art.reset();
    const std::size_t servies_a_la_fin = apci3120sim::CompterRequetes();
    const bool requeteApresFin = apci3120sim::AttendreRequetes(servies_a_la_fin + 1, kQuiet);
    capture.Arreter();
    ASSERT_TRUE(servies);
    EXPECT_FALSE(requeteApresFin);
    EXPECT_TRUE(apci3120sim::LireDescripteursOuverts().empty());
  }
}

TEST_F(BoucleVitesseTest, OuvrirDeNouveauTermineLeModeVitesseAvantDeRemplacerLesCartes)
{
  const double vitesses[6] = {0.1, 0, 0, 0, 0, 0};
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(vitesses);
  const bool servies = ServirDavantage(1);
  // Called with the loop running and no stop asked for: opening has to stop it and wait for it
  // before the cards change.
  mArt->Ouvrir();
  const bool arrete = mArt->mArretVitesse;
  const std::size_t servies_a_la_reouverture = apci3120sim::CompterRequetes();
  const bool requeteApres = apci3120sim::AttendreRequetes(servies_a_la_reouverture + 1, kQuiet);
  capture.Arreter();
  ASSERT_TRUE(servies);
  EXPECT_TRUE(arrete);
  EXPECT_FALSE(requeteApres);
  // One descriptor, not two: the card opened first was closed when the new one took its place.
  EXPECT_EQ(apci3120sim::LireDescripteursOuverts().size(), 1u);
}

// The program's thread reads and commands while the loop commands every period. Each command
// replaces the six targets and codes as one: a snapshot never mixes two commands.
TEST_F(BoucleVitesseTest, ThreadAppelantEtBouclePartagentLObjetSansDanger)
{
  const double encore[6] = {};
  const std::array<std::uint32_t, 16> entrees = Inputs(0);
  double positionsMesurees[6];
  for (int k = 0; k < 6; ++k) positionsMesurees[k] = Position(entrees, k);
  std::vector<std::string> melange;
  int resultatAttente = -99;
  CCaptureSorties capture;
  mArt->EnvoyerVitesseArticulaire(encore); // the loop sets every target to its measured position
  const bool servies = ServirDavantage(1);
  for (int i = 0; i < 150; ++i) {
    // The caller gives all six legs one target, from 0.2 up to 0.2149, while the loop gives each
    // leg its own measured position. A snapshot that is neither uniform nor equal to the measures
    // must therefore mix two commands.
    const double c = 0.2 + i * 1e-4;
    const double memes[6] = {c, c, c, c, c, c};
    mArt->AllerEnPositionArticulaireAbsolue(memes);
    double positions[6];
    mArt->LireCodeurs(positions);
    mArt->EnvoyerVitesseArticulaire(encore);
    // Now and then the caller also commands from a reading of its own, which sets the same targets
    // as the loop does at velocity 0.
    if (i % 10 == 0) mArt->IncrementerPositionArticulaire(encore);
    const CInstantane s = Snapshot(*mArt);
    bool depuisAppelant = true, depuisMesure = true;
    for (int k = 0; k < 6; ++k) {
      depuisAppelant = depuisAppelant && s.mCibles[k] == s.mCibles[0] && s.mCodes[k] == s.mCodes[0];
      depuisMesure = depuisMesure && s.mCibles[k] == positionsMesurees[k] &&
                     s.mCodes[k] == CalculerCodeJambeParDefaut(positionsMesurees[k]);
    }
    if (!depuisAppelant && !depuisMesure) melange.push_back("round " + std::to_string(i));
  }
  // Replaces the last uniform targets by the measured positions. From here on the loop sets the
  // same ones, so the wait finds the legs already in place.
  mArt->IncrementerPositionArticulaire(encore);
  resultatAttente = mArt->AttendreFinMvt();
  mArt.reset();
  capture.Arreter();

  ASSERT_TRUE(servies);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(melange.empty()) << melange.front();
  EXPECT_EQ(resultatAttente, 0);
}

} // namespace
