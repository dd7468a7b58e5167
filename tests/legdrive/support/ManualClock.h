#pragma once
// A clock for the leg drive that sleeps only when the test allows it: each pause is recorded with
// the number of card requests the virtual driver had served when it began, then waits until the
// test lets it return.

#include <legdrive/CHorloge.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <vector>

struct CPauseSeen {
  unsigned int microseconds;
  std::size_t requestsBefore;  // card requests served when the pause began
};
bool operator==(const CPauseSeen& a, const CPauseSeen& b);
void PrintTo(const CPauseSeen& pause, std::ostream* os);  // for GoogleTest's messages

class CManualClock : public CHorloge {
public:
  void Dormir(unsigned int microseconds) override;

  // Lets `count` more pauses return (those waiting now first).
  void Allow(std::size_t count);
  // Lets every pause return at once, from now on.
  void AllowAll();
  // Waits until `count` pauses have begun; false after `bound`.
  bool WaitForPauses(std::size_t count, std::chrono::milliseconds bound);
  std::vector<CPauseSeen> Pauses() const;

private:
  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<CPauseSeen> mPauses;
  std::size_t mAllowed = 0;
  bool mAllowAll = false;
};
