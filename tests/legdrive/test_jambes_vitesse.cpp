// The velocity loop driving the simulated legs, with a program thread that forwards the codes of
// each period to the card as a user's program does.
#include <legdrive/CGoughArt.h>

#include <legdrive/apci3120_driver.h>

#include "support/CCaptureSorties.h"
#include "support/JambesSimulees.h"
#include "support/CartesVirtuelles.h"
#include "support/CodeSortieJambe.h"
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

using apci3120sim::CEtatJambes;
using apci3120sim::CReglagesJambes;
using apci3120sim::CReponse;

constexpr std::chrono::seconds kBorne(60);
constexpr double kPasDeTemps = 0.02; // the loop's increment per period is velocity x this

bool Contient(const std::string& texte, const std::string& partie)
{
  return texte.find(partie) != std::string::npos;
}

std::size_t Compter(const std::vector<std::string>& lignes, const std::string& ligne)
{
  return static_cast<std::size_t>(std::count(lignes.begin(), lignes.end(), ligne));
}

bool ServirDavantage(std::size_t davantage)
{
  return apci3120sim::AttendreRequetes(apci3120sim::CompterRequetes() + davantage, kBorne);
}

// Sends each new position command of the drive to the card, from its own thread, and checks that
// each copy it takes holds the codes of its own targets.
class CRelais
{
public:
  explicit CRelais(CGoughArt& art) : mArt(art), mThread([this] { Relayer(); }) {}
  ~CRelais()
  {
    mArret = true;
    mThread.join();
  }
  int CompterDesaccords() const { return mDesaccords; }

private:
  void Relayer()
  {
    float envoyes[6] = {};
    while (!mArret) {
      const CCommandeArticulaire commande = mArt.CopierCommande();
      if (!std::equal(envoyes, envoyes + 6, commande.mCodesSortie) && !std::isnan(commande.mPositionsCibles[0])) {
        for (int k = 0; k < 6; ++k) {
          if (commande.mCodesSortie[k] != static_cast<float>(CalculerCodeJambeParDefaut(commande.mPositionsCibles[k])))
            ++mDesaccords;
        }
        std::copy(commande.mCodesSortie, commande.mCodesSortie + 6, envoyes);
        mArt.EnvoyerCommande();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  CGoughArt& mArt;
  std::atomic<bool> mArret{false};
  std::atomic<int> mDesaccords{0};
  std::thread mThread;
};

class JambesEnModeVitesse : public CTestCarteVirtuelle
{
protected:
  void OuvrirAvecJambes(const CReglagesJambes& jambes)
  {
    PreparerUneCarte();
    apci3120sim::PlacerJambes(jambes);
    mArt = std::make_unique<CGoughArt>();
    CCaptureSorties silence;
    mArt->Ouvrir();
  }
  std::unique_ptr<CGoughArt> mArt;
};

// Mean time between the loop's readings, the only reads made.
double MesurerPeriodeMoyenneLecture()
{
  std::vector<std::chrono::steady_clock::time_point> lectures;
  for (const apci3120sim::CRequete& requete : apci3120sim::LireRequetes()) {
    if (requete.mNumero == APCI3120_READ_ANALOG_INPUTS) lectures.push_back(requete.mInstant);
  }
  if (lectures.size() < 2) return NAN;
  return std::chrono::duration<double>(lectures.back() - lectures.front()).count() /
         static_cast<double>(lectures.size() - 1);
}

TEST_F(JambesEnModeVitesse, ChaqueJambeAvanceALaVitesseQueDonneLaPeriodeDeLaBoucle)
{
  CReglagesJambes jambes; // the real clock
  jambes.mRetard = 0.002; // a leg that settles well within a period
  jambes.mVitesseMax = 0.5;
  OuvrirAvecJambes(jambes);
  const double vitesses[6] = {0.01, -0.01, 0.02, -0.02, 0.005, 0};
  const double gardees[6] = {0.025, -0.025, 0.035, -0.035, 0.02, 0};

  CCaptureSorties silence;
  CEtatJambes premier;
  CEtatJambes dernier;
  bool servies = false;
  int desaccords = 0;
  {
    CRelais relais(*mArt);
    mArt->EnvoyerVitesseArticulaire(vitesses);
    servies = ServirDavantage(20); // about ten periods, reads and writes
    premier = apci3120sim::LireEtatJambes();
    servies = servies && ServirDavantage(120);
    dernier = apci3120sim::LireEtatJambes();
    mArt->ArreterVitesseArticulaire();
    desaccords = relais.CompterDesaccords();
  }
  mArt.reset();
  silence.Arreter();
  ASSERT_TRUE(servies);
  EXPECT_EQ(desaccords, 0) << "a copy mixed two commands";

  const double periode = MesurerPeriodeMoyenneLecture();
  const double ecoule = dernier.mInstant - premier.mInstant;
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("leg " + std::to_string(k));
    const double atteint = (dernier.mPositions[k] - premier.mPositions[k]) / ecoule;
    // One increment per period of the loop as it really runs, longer than the step it assumes.
    const double attendu = gardees[k] * kPasDeTemps / periode;
    if (attendu == 0) {
      // The code of a target is truncated: a still leg creeps down by about one output code per period.
      EXPECT_LE(std::fabs(atteint), 1.5 / CGoughParamArt().mGainSortie / periode);
    } else {
      EXPECT_NEAR(atteint / attendu, 1, 0.25) << "achieved " << atteint << " m/s, expected " << attendu;
    }
  }
}

TEST_F(JambesEnModeVitesse, DefautsDeLectureEnPleinMouvementSontSignalesAChaquePeriodeEtLeMouvementReprend)
{
  for (const CDefautLecture& c : kDefautsLecture) {
    SCOPED_TRACE(c.mRapport);
    apci3120sim::Reinitialiser();
    OuvrirAvecJambes(ReglerJambesVirtuelles(kPasDeTemps));
    const double vitesses[6] = {0.02, 0.02, 0.02, -0.02, -0.02, -0.02};
    CCaptureSorties capture;
    bool servies = false;
    const CEtatJambes debut = apci3120sim::LireEtatJambes();
    CEtatJambes avant, tenu, encoreTenu, repris;
    {
      CRelais relais(*mArt);
      mArt->EnvoyerVitesseArticulaire(vitesses);
      servies = ServirDavantage(20);
      avant = apci3120sim::LireEtatJambes();
      apci3120sim::ChoisirReponseParDefaut(CReponse{-1, c.mErreur, std::nullopt});
      // Without a reading no command changes, so only the loop's reads come now.
      servies = servies && ServirDavantage(5);
      tenu = apci3120sim::LireEtatJambes();
      servies = servies && ServirDavantage(5);
      encoreTenu = apci3120sim::LireEtatJambes();
      apci3120sim::ChoisirReponseParDefaut(CReponse{});
      servies = servies && ServirDavantage(20);
      repris = apci3120sim::LireEtatJambes();
      mArt->ArreterVitesseArticulaire();
    }
    mArt.reset();
    capture.Arreter();
    ASSERT_TRUE(servies);
    EXPECT_GE(Compter(DecouperLignes(capture.LireSortie()), "Erreur: -1"), 5u);
    EXPECT_TRUE(Contient(capture.LireErreurs(), c.mRapport));
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE("leg " + std::to_string(k));
      const double direction = vitesses[k] > 0 ? 1 : -1;
      EXPECT_GT(direction * (avant.mPositions[k] - debut.mPositions[k]), 0.002) << "moving before the fault";
      EXPECT_NEAR(encoreTenu.mPositions[k], tenu.mPositions[k], 1e-6) << "no command while the card fails";
      EXPECT_GT(direction * (repris.mPositions[k] - encoreTenu.mPositions[k]), 0.002) << "moving again after it";
    }
  }
}

} // namespace
