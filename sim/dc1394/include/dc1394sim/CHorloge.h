#pragma once

#include <chrono>
#include <mutex>

namespace dc1394sim
{

// The camera's time, in seconds. A dequeue that waits for the next frame waits on it.
class CHorloge
{
public:
  virtual ~CHorloge() = default;
  virtual double LireHeure() = 0;
  // Returns once LireHeure() has reached t (a camera that sums t again may find it a rounding
  // step further: it takes the wait's end as t all the same).
  virtual void AttendreJusqua(double t) = 0;
};

// The machine's monotonic clock (the same in every process: CLOCK_MONOTONIC).
class CHorlogeReelle final : public CHorloge
{
public:
  double LireHeure() override;
  void AttendreJusqua(double t) override;
};

// A clock that only moves when told to: a wait jumps to the awaited time at once, so frames come
// as fast as the program takes them; Avancer lets a test spend time between calls.
class CHorlogeVirtuelle final : public CHorloge
{
public:
  explicit CHorlogeVirtuelle(double debut = 1000.0) : mMaintenant(debut) {}
  double LireHeure() override;
  void AttendreJusqua(double t) override;
  void Avancer(double secondes);

private:
  std::mutex mMutex;
  double mMaintenant;
};

} // namespace dc1394sim
