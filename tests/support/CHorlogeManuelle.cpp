/*
 * Holds each Dormir on a condition variable until the test grants it, so that a test can step the
 * drive pause by pause. The same variable signals new pauses to AttendrePauses and new grants to
 * Dormir, hence notify_all everywhere.
 */
#include "CHorlogeManuelle.h"

#include <apci3120sim/PiloteVirtuel.h>

bool operator==(const CPauseVue& a, const CPauseVue& b)
{
  return a.mMicrosecondes == b.mMicrosecondes && a.mRequetesAvant == b.mRequetesAvant;
}

void PrintTo(const CPauseVue& pause, std::ostream* os)
{
  *os << pause.mMicrosecondes << " us after " << pause.mRequetesAvant << " requests";
}

void CHorlogeManuelle::Dormir(unsigned int microsecondes)
{
  const std::size_t requetes = apci3120sim::CompterRequetes();
  std::unique_lock<std::mutex> verrou(mVerrou);
  // A pause's index decides when it returns: with mAutorisees at 2, pauses 0 and 1 return and
  // pause 2 waits. Grants may therefore come before the pauses they release.
  const std::size_t indice = mPauses.size();
  mPauses.push_back({microsecondes, requetes});
  mChangement.notify_all();
  mChangement.wait(verrou, [&] { return mToutAutoriser || indice < mAutorisees; });
}

void CHorlogeManuelle::Autoriser(std::size_t nombre)
{
  std::lock_guard<std::mutex> verrou(mVerrou);
  mAutorisees += nombre;
  mChangement.notify_all();
}

void CHorlogeManuelle::AutoriserTout()
{
  std::lock_guard<std::mutex> verrou(mVerrou);
  mToutAutoriser = true;
  mChangement.notify_all();
}

bool CHorlogeManuelle::AttendrePauses(std::size_t nombre, std::chrono::milliseconds borne)
{
  std::unique_lock<std::mutex> verrou(mVerrou);
  return mChangement.wait_for(verrou, borne, [&] { return mPauses.size() >= nombre; });
}

std::vector<CPauseVue> CHorlogeManuelle::LirePauses() const
{
  std::lock_guard<std::mutex> verrou(mVerrou);
  return mPauses;
}
