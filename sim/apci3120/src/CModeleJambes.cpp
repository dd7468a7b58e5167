#include "CModeleJambes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <thread>

// The legs move, and their codes round, as on every machine: in double arithmetic (SSE2 on 32-bit
// x86, see talvex_double_ieee), not in the x87 unit's 80 bits.
static_assert(FLT_EVAL_METHOD == 0, "the simulated legs must compute in double precision");

namespace apci3120sim
{
namespace
{

// A leg moves toward its demand as a first-order lag, its speed bounded by vitesseMax: at the bound
// while the error is larger than vitesseMax x retard, then exponentially.
double Deplacer(double position, double consigne, double ecoule, double vitesseMax, double retard)
{
  double erreur = consigne - position;
  const double lineaire = vitesseMax * std::max(retard, 0.0);
  if (std::fabs(erreur) > lineaire) {
    // With defaults (0.1 m/s, 0.01 s) lineaire is 0.001 m: an error of 0.003 m over 0.05 s runs
    // 0.02 s at full speed, then decays for 0.03 s to about 0.00005 m. A zero speed uses up all
    // the time without moving.
    const double aLaBorne = vitesseMax > 0 ? std::min(ecoule, (std::fabs(erreur) - lineaire) / vitesseMax) : ecoule;
    position += std::copysign(vitesseMax * aLaBorne, erreur);
    ecoule -= aLaBorne;
    erreur = consigne - position;
  }
  if (ecoule <= 0) return position;
  const double restant = retard > 0 ? std::exp(-ecoule / retard) : 0.0;
  return consigne - erreur * restant;
}

} // namespace

CModeleJambes::CModeleJambes(const CReglagesJambes& reglages)
  : mReglages(reglages), mOrigine(std::chrono::steady_clock::now()), mAleatoire(reglages.mGraine),
    mBruit(0.0, std::max(reglages.mBruit, 0.0))
{
  for (int k = 0; k < 6; ++k) {
    const double debut = Borner(reglages.mDepartParJambe ? (*reglages.mDepartParJambe)[k] : reglages.mDepart);
    mEtat.mPositions[k] = debut;
    mEtat.mConsignes[k] = debut;
  }
  mOrigineMonotone = std::chrono::duration<double>(mOrigine.time_since_epoch()).count();
  if (!reglages.mLab.empty()) {
    mSegment = std::make_unique<labsim::CSegmentPlante>(reglages.mLab, labsim::CRoleSegment::Jambes,
                                                        reglages.mHorloge == CHorlogeJambes::Virtuelle
                                                          ? labsim::CHorlogePlante::Virtuelle
                                                          : labsim::CHorlogePlante::Reelle);
    Publier();
  }
}

void CModeleJambes::Publier()
{
  if (!mSegment) return;
  // On the real clock the camera compares with its monotonic clock; the virtual one is the legs'.
  labsim::CEchantillonPlante echantillon;
  echantillon.mInstant =
    mReglages.mHorloge == CHorlogeJambes::Virtuelle ? mEtat.mInstant : mOrigineMonotone + mEtat.mInstant;
  echantillon.mCourses = mEtat.mPositions;
  mSegment->Publier(echantillon);
}

double CModeleJambes::Maintenant() const
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - mOrigine).count();
}

double CModeleJambes::Borner(double position) const
{
  return std::min(std::max(position, mReglages.mButeeBasse), mReglages.mButeeHaute);
}

void CModeleJambes::AvancerJusquA(double instant)
{
  const double ecoule = instant - mEtat.mInstant;
  if (ecoule <= 0) return;
  for (int k = 0; k < 6; ++k) {
    mEtat.mPositions[k] =
      Borner(Deplacer(mEtat.mPositions[k], mEtat.mConsignes[k], ecoule, mReglages.mVitesseMax, mReglages.mRetard));
  }
  mEtat.mInstant = instant;
  Publier();
}

void CModeleJambes::Avancer()
{
  // Virtual time passes here alone, one mPas per read, whatever the real time between reads.
  if (mReglages.mHorloge == CHorlogeJambes::Virtuelle) {
    AvancerJusquA(mEtat.mInstant + mReglages.mPas);
    return;
  }
  // The card converts for a while before it answers.
  if (mReglages.mDureeLecture > 0) std::this_thread::sleep_for(std::chrono::duration<double>(mReglages.mDureeLecture));
  AvancerJusquA(Maintenant());
}

std::uint32_t CModeleJambes::CalculerCodeCapteur(double position)
{
  double code = mReglages.mOffsetCapteur + mReglages.mGainCapteur * position;
  if (mReglages.mBruit > 0) code += mBruit(mAleatoire);
  code = std::round(code);
  // Written as a negation so that NaN also gives 0; converting NaN or an out-of-range double to an
  // integer is undefined.
  if (!(code > 0)) return 0;
  if (code > 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(code);
}

void CModeleJambes::Mesurer(std::array<std::uint32_t, 16>& codes)
{
  for (int k = 0; k < 6; ++k) {
    const int voie = mReglages.mVoiesEntree[k];
    if (voie >= 0 && voie < 16) codes[voie] = CalculerCodeCapteur(mEtat.mPositions[k]);
  }
}

void CModeleJambes::Ecrire(std::uint32_t premiere, std::uint32_t nombre, const std::uint32_t* valeurs)
{
  // The legs have moved under the old demands until this write.
  if (mReglages.mHorloge == CHorlogeJambes::Reelle) AvancerJusquA(Maintenant());
  for (std::uint32_t i = 0; i < nombre && i < 8; ++i) {
    const std::uint32_t voie = premiere + i;
    for (int k = 0; k < 6; ++k) {
      if (mReglages.mVoiesSortie[k] < 0 || static_cast<std::uint32_t>(mReglages.mVoiesSortie[k]) != voie) {
        continue;
      }
      // With defaults, code 8255 gives 3745 / 53500 = 0.07 m. The cast to double comes before the
      // subtraction, so a code below mCodeMin goes negative and is clamped to the lower stop
      // instead of wrapping round.
      mEtat.mConsignes[k] = Borner((static_cast<double>(valeurs[i]) - mReglages.mCodeMin) / mReglages.mGainSortie);
    }
  }
}

} // namespace apci3120sim
