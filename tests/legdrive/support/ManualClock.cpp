/*
 * Records each pause and blocks the pausing thread until the test releases it. One mutex guards
 * both the pauses and the permissions, and one condition variable serves both directions: Dormir
 * announces a new pause on it, Allow and AllowAll announce a permission.
 */
#include "ManualClock.h"

#include <apci3120sim/PiloteVirtuel.h>

bool operator==(const CPauseSeen& a, const CPauseSeen& b) {
  return a.microseconds == b.microseconds && a.requestsBefore == b.requestsBefore;
}

void PrintTo(const CPauseSeen& pause, std::ostream* os) {
  *os << pause.microseconds << " us after " << pause.requestsBefore << " requests";
}

void CManualClock::Dormir(unsigned int microseconds) {
  const std::size_t requests = apci3120sim::CompterRequetes();
  std::unique_lock<std::mutex> lock(mMutex);
  // The index is the pause's rank: with mAllowed at 2, pauses 0 and 1 return and pause 2 waits.
  // Permissions given in advance therefore count.
  const std::size_t index = mPauses.size();
  mPauses.push_back({microseconds, requests});
  mChanged.notify_all();
  mChanged.wait(lock, [&] { return mAllowAll || index < mAllowed; });
}

void CManualClock::Allow(std::size_t count) {
  std::lock_guard<std::mutex> lock(mMutex);
  mAllowed += count;
  mChanged.notify_all();
}

void CManualClock::AllowAll() {
  std::lock_guard<std::mutex> lock(mMutex);
  mAllowAll = true;
  mChanged.notify_all();
}

bool CManualClock::WaitForPauses(std::size_t count, std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mMutex);
  return mChanged.wait_for(lock, bound, [&] { return mPauses.size() >= count; });
}

std::vector<CPauseSeen> CManualClock::Pauses() const {
  std::lock_guard<std::mutex> lock(mMutex);
  return mPauses;
}
