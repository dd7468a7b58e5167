// The velocity loop driving the simulated legs, with a program thread that forwards the codes of
// each period to the card as a user's program does.
#include <legdrive/CGoughArt.h>

#include <legdrive/apci3120_driver.h>

#include "support/CCaptureSorties.h"
#include "support/JambesSimulees.h"
#include "support/CTestCarteVirtuelle.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <thread>

namespace {

using apci3120sim::CReglagesJambes;
using apci3120sim::CEtatJambes;
using apci3120sim::CReponse;

constexpr std::chrono::seconds kBorne(60);
constexpr double kPasDeTemps = 0.02;  // the loop's increment per period is velocity x this

bool Contient(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t Compter(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

bool ServirDavantage(std::size_t more) {
  return apci3120sim::AttendreRequetes(apci3120sim::CompterRequetes() + more, kBorne);
}

// The output code that a target gets with the default parameters.
float CalculerCodeParDefaut(double target) {
  const double code = std::trunc(target * CGoughParamArt().mGainSortie + 4510);
  return static_cast<float>(std::min(std::max(code, 4510.0), 12000.0));
}

// Sends each new position command of the drive to the card, from its own thread, and checks that
// each copy it takes holds the codes of its own targets.
class CRelais {
public:
  explicit CRelais(CGoughArt& art) : mArt(art), mThread([this] { Relayer(); }) {}
  ~CRelais() {
    mArret = true;
    mThread.join();
  }
  int CompterDesaccords() const { return mDesaccords; }

private:
  void Relayer() {
    float sent[6] = {};
    while (!mArret) {
      const CCommandeArticulaire commande = mArt.CopierCommande();
      if (!std::equal(sent, sent + 6, commande.mCodesSortie) && !std::isnan(commande.mPositionsCibles[0])) {
        for (int k = 0; k < 6; ++k) {
          if (commande.mCodesSortie[k] != CalculerCodeParDefaut(commande.mPositionsCibles[k])) ++mDesaccords;
        }
        std::copy(commande.mCodesSortie, commande.mCodesSortie + 6, sent);
        EnvoyerCommande(mArt);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  CGoughArt& mArt;
  std::atomic<bool> mArret{false};
  std::atomic<int> mDesaccords{0};
  std::thread mThread;
};

class JambesEnModeVitesse : public CTestCarteVirtuelle {
protected:
  void OuvrirAvecJambes(const CReglagesJambes& legs) {
    PreparerUneCarte();
    apci3120sim::PlacerJambes(legs);
    mArt = std::make_unique<CGoughArt>();
    CCaptureSorties quiet;
    mArt->Ouvrir();
  }
  std::unique_ptr<CGoughArt> mArt;
};

// Mean time between the loop's readings, the only reads made.
double MesurerPeriodeMoyenneLecture() {
  std::vector<std::chrono::steady_clock::time_point> reads;
  for (const apci3120sim::CRequete& request : apci3120sim::LireRequetes()) {
    if (request.mNumero == APCI3120_READ_ANALOG_INPUTS) reads.push_back(request.mInstant);
  }
  if (reads.size() < 2) return NAN;
  return std::chrono::duration<double>(reads.back() - reads.front()).count() / static_cast<double>(reads.size() - 1);
}

TEST_F(JambesEnModeVitesse, ChaqueJambeAvanceALaVitesseQueDonneLaPeriodeDeLaBoucle) {
  CReglagesJambes legs;  // the real clock
  legs.mRetard = 0.002;   // a leg that settles well within a period
  legs.mVitesseMax = 0.5;
  OuvrirAvecJambes(legs);
  const double velocities[6] = {0.01, -0.01, 0.02, -0.02, 0.005, 0};
  const double stored[6] = {0.025, -0.025, 0.035, -0.035, 0.02, 0};

  CCaptureSorties quiet;
  CEtatJambes first;
  CEtatJambes last;
  bool served = false;
  int mismatches = 0;
  {
    CRelais forwarder(*mArt);
    mArt->EnvoyerVitesseArticulaire(velocities);
    served = ServirDavantage(20);  // about ten periods, reads and writes
    first = apci3120sim::LireEtatJambes();
    served = served && ServirDavantage(120);
    last = apci3120sim::LireEtatJambes();
    mArt->ArreterVitesseArticulaire();
    mismatches = forwarder.CompterDesaccords();
  }
  mArt.reset();
  quiet.Arreter();
  ASSERT_TRUE(served);
  EXPECT_EQ(mismatches, 0) << "a copy mixed two commands";

  const double period = MesurerPeriodeMoyenneLecture();
  const double elapsed = last.mInstant - first.mInstant;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("leg " + std::to_string(k));
    const double achieved = (last.mPositions[k] - first.mPositions[k]) / elapsed;
    // One increment per period of the loop as it really runs, longer than the step it assumes.
    const double expected = stored[k] * kPasDeTemps / period;
    if (expected == 0) {
      // The code of a target is truncated: a still leg creeps down by about one output code per period.
      EXPECT_LE(std::fabs(achieved), 1.5 / CGoughParamArt().mGainSortie / period);
    } else {
      EXPECT_NEAR(achieved / expected, 1, 0.25) << "achieved " << achieved << " m/s, expected " << expected;
    }
  }
}

TEST_F(JambesEnModeVitesse, DefautsDeLectureEnPleinMouvementSontSignalesAChaquePeriodeEtLeMouvementReprend) {
  struct CCas {
    int mErreur;
    const char* report;
  } cases[] = {
      {EIO, "ioctl: Input/output error\n"},
      {EBUSY, "ioctl: Device or resource busy\n"},
  };
  for (const CCas& c : cases) {
    SCOPED_TRACE(c.report);
    apci3120sim::Reinitialiser();
    OuvrirAvecJambes(ReglerJambesVirtuelles(kPasDeTemps));
    const double velocities[6] = {0.02, 0.02, 0.02, -0.02, -0.02, -0.02};
    CCaptureSorties capture;
    bool served = false;
    const CEtatJambes start = apci3120sim::LireEtatJambes();
    CEtatJambes before, held, stillHeld, resumed;
    {
      CRelais forwarder(*mArt);
      mArt->EnvoyerVitesseArticulaire(velocities);
      served = ServirDavantage(20);
      before = apci3120sim::LireEtatJambes();
      apci3120sim::ChoisirReponseParDefaut(CReponse{-1, c.mErreur, std::nullopt});
      // Without a reading no command changes, so only the loop's reads come now.
      served = served && ServirDavantage(5);
      held = apci3120sim::LireEtatJambes();
      served = served && ServirDavantage(5);
      stillHeld = apci3120sim::LireEtatJambes();
      apci3120sim::ChoisirReponseParDefaut(CReponse{});
      served = served && ServirDavantage(20);
      resumed = apci3120sim::LireEtatJambes();
      mArt->ArreterVitesseArticulaire();
    }
    mArt.reset();
    capture.Arreter();
    ASSERT_TRUE(served);
    EXPECT_GE(Compter(DecouperLignes(capture.LireSortie()), "Erreur: -1"), 5u);
    EXPECT_TRUE(Contient(capture.LireErreurs(), c.report));
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE("leg " + std::to_string(k));
      const double direction = velocities[k] > 0 ? 1 : -1;
      EXPECT_GT(direction * (before.mPositions[k] - start.mPositions[k]), 0.002) << "moving before the fault";
      EXPECT_NEAR(stillHeld.mPositions[k], held.mPositions[k], 1e-6) << "no command while the card fails";
      EXPECT_GT(direction * (resumed.mPositions[k] - stillHeld.mPositions[k]), 0.002) << "moving again after it";
    }
  }
}

}  // namespace
