#pragma once
// The six simulated legs behind the virtual card (settings in VirtualDriver.h). Not thread-safe: the
// driver calls it under its own lock.

#include <apci3120sim/VirtualDriver.h>

#include <chrono>
#include <random>

namespace apci3120sim {

class CLegModel {
public:
  explicit CLegModel(const CLegSettings& settings);

  // A read of the inputs takes time: one step of the virtual clock, or the read's duration on the
  // real one; the legs move until then.
  void Advance();
  // The legs' sensor codes in place of the codes of their input channels.
  void Sense(std::array<std::uint32_t, 16>& codes);
  // A write of `count` outputs from `first`: each leg wired to one of them gets a new demand.
  void Write(std::uint32_t first, std::uint32_t count, const std::uint32_t* values);

  CLegState State() const { return mState; }

private:
  double Now() const;
  void AdvanceTo(double time);
  double Clamp(double position) const;
  std::uint32_t SensorCode(double position);

  CLegSettings mSettings;
  std::chrono::steady_clock::time_point mOrigin;
  CLegState mState;
  std::mt19937 mRandom;
  std::normal_distribution<double> mNoise;
};

}  // namespace apci3120sim
