/*
 * Simulates six legs that are driven by output codes and read back as sensor codes. Write turns
 * codes into demands, Advance moves the positions toward them by a fixed step or by the steady
 * clock, and Sense turns positions into codes. They share mState, whose time only moves forward,
 * so Sense shows the legs as of the latest advance.
 */
#include "LegModel.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace apci3120sim {
namespace {

// A leg moves toward its demand as a first-order lag, its speed bounded by maxSpeed: at the bound
// while the error is larger than maxSpeed x lag, then exponentially.
double Move(double position, double demand, double elapsed, double maxSpeed, double lag) {
  double error = demand - position;
  const double linear = maxSpeed * std::max(lag, 0.0);
  if (std::fabs(error) > linear) {
    // From 0 to a demand of 1 with maxSpeed 0.1 and lag 0.5, the bound holds for 9.5 s, until the
    // error is 0.05; after 10 s the leg is at about 0.982.
    const double atBound = maxSpeed > 0 ? std::min(elapsed, (std::fabs(error) - linear) / maxSpeed) : elapsed;
    position += std::copysign(maxSpeed * atBound, error);
    elapsed -= atBound;
    error = demand - position;
  }
  if (elapsed <= 0) return position;
  const double remaining = lag > 0 ? std::exp(-elapsed / lag) : 0.0;
  return demand - error * remaining;
}

}  // namespace

CLegModel::CLegModel(const CLegSettings& settings)
    : mSettings(settings),
      mOrigin(std::chrono::steady_clock::now()),
      mRandom(settings.seed),
      mNoise(0.0, std::max(settings.noise, 0.0)) {
  const double start = Clamp(settings.start);
  mState.positions.fill(start);
  // Demands equal to the positions keep the legs still until the first Write.
  mState.demands.fill(start);
}

double CLegModel::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - mOrigin).count();
}

double CLegModel::Clamp(double position) const {
  return std::min(std::max(position, mSettings.lowerEnd), mSettings.upperEnd);
}

void CLegModel::AdvanceTo(double time) {
  const double elapsed = time - mState.time;
  if (elapsed <= 0) return;
  for (int k = 0; k < 6; ++k) {
    mState.positions[k] =
        Clamp(Move(mState.positions[k], mState.demands[k], elapsed, mSettings.maxSpeed, mSettings.lag));
  }
  mState.time = time;
}

void CLegModel::Advance() {
  if (mSettings.clock == LegClock::Virtual) {
    AdvanceTo(mState.time + mSettings.step);
    return;
  }
  // The card converts for a while before it answers.
  if (mSettings.readTime > 0) std::this_thread::sleep_for(std::chrono::duration<double>(mSettings.readTime));
  AdvanceTo(Now());
}

std::uint32_t CLegModel::SensorCode(double position) {
  double code = mSettings.sensorOffset + mSettings.sensorGain * position;
  if (mSettings.noise > 0) code += mNoise(mRandom);
  code = std::round(code);
  // Also catches NaN. Both limits come before the cast, which is undefined for values outside the
  // integer's range.
  if (!(code > 0)) return 0;
  if (code > 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(code);
}

void CLegModel::Sense(std::array<std::uint32_t, 16>& codes) {
  for (int k = 0; k < 6; ++k) {
    const int channel = mSettings.inputChannels[k];
    // Channels without a leg keep the code the caller put there.
    if (channel >= 0 && channel < 16) codes[channel] = SensorCode(mState.positions[k]);
  }
}

void CLegModel::Write(std::uint32_t first, std::uint32_t count, const std::uint32_t* values) {
  // The legs have moved under the old demands until this write.
  if (mSettings.clock == LegClock::Real) AdvanceTo(Now());
  for (std::uint32_t i = 0; i < count && i < 8; ++i) {
    const std::uint32_t channel = first + i;
    for (int k = 0; k < 6; ++k) {
      if (mSettings.outputChannels[k] < 0 || static_cast<std::uint32_t>(mSettings.outputChannels[k]) != channel) {
        continue;
      }
      // Clamping keeps the demand between the ends. Legs that share a channel all take it.
      mState.demands[k] = Clamp((static_cast<double>(values[i]) - mSettings.codeMin) / mSettings.outputGain);
    }
  }
}

}  // namespace apci3120sim
