/*
 * Two clocks with the same calls, in seconds: the real one reads the steady clock and sleeps, the
 * virtual one keeps a number behind a mutex and jumps ahead instead of waiting.
 */
#include "dc1394sim/CHorloge.h"

#include <thread>

namespace dc1394sim
{

double CHorlogeReelle::LireHeure()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CHorlogeReelle::AttendreJusqua(double t)
{
  const auto echeance = std::chrono::steady_clock::time_point(
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(t)));
  std::this_thread::sleep_until(echeance);
}

double CHorlogeVirtuelle::LireHeure()
{
  std::lock_guard<std::mutex> verrou(mMutex);
  return mMaintenant;
}

void CHorlogeVirtuelle::AttendreJusqua(double t)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  // Waiting does not turn time back: waiting until 3.0 at 5.0 leaves 5.0.
  if (t > mMaintenant) {
    mMaintenant = t;
  }
}

void CHorlogeVirtuelle::Avancer(double secondes)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  mMaintenant += secondes;
}

} // namespace dc1394sim
