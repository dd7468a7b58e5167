/*
 * Stands in for real sleeping: a pause is recorded with the number of requests made so far, then
 * blocks its thread until another call allows it, all under one mutex and condition variable.
 */
#include "CHorlogeManuelle.h"

#include <apci3120sim/PiloteVirtuel.h>

bool operator==(const CPauseVue& a, const CPauseVue& b) {
  return a.mMicrosecondes == b.mMicrosecondes && a.mRequetesAvant == b.mRequetesAvant;
}

void PrintTo(const CPauseVue& pause, std::ostream* os) {
  *os << pause.mMicrosecondes << " us after " << pause.mRequetesAvant << " requests";
}

void CHorlogeManuelle::Dormir(unsigned int microseconds) {
  const std::size_t requests = apci3120sim::CompterRequetes();
  std::unique_lock<std::mutex> lock(mVerrou);
  const std::size_t index = mPauses.size();
  mPauses.push_back({microseconds, requests});
  mChangement.notify_all();
  // Permits add up and may come early: after Autoriser(2), pauses 0 and 1 pass and the third
  // waits.
  mChangement.wait(lock, [&] { return mToutAutoriser || index < mAutorisees; });
}

void CHorlogeManuelle::Autoriser(std::size_t count) {
  std::lock_guard<std::mutex> lock(mVerrou);
  mAutorisees += count;
  mChangement.notify_all();
}

void CHorlogeManuelle::AutoriserTout() {
  std::lock_guard<std::mutex> lock(mVerrou);
  mToutAutoriser = true;
  mChangement.notify_all();
}

bool CHorlogeManuelle::AttendrePauses(std::size_t count, std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mVerrou);
  // Gives false if the bound passes first; pauses count once begun, even while blocked.
  return mChangement.wait_for(lock, bound, [&] { return mPauses.size() >= count; });
}

std::vector<CPauseVue> CHorlogeManuelle::LirePauses() const {
  std::lock_guard<std::mutex> lock(mVerrou);
  return mPauses;
}
