#pragma once
// The six simulated legs behind the virtual card (settings in PiloteVirtuel.h). Not thread-safe: the
// driver calls it under its own lock.

#include <apci3120sim/PiloteVirtuel.h>
#include <labsim/CSegmentPlante.h>

#include <chrono>
#include <memory>
#include <random>

namespace apci3120sim
{

class CModeleJambes
{
public:
  // labsim::CErreurSegment when the lab's segment cannot be used.
  explicit CModeleJambes(const CReglagesJambes& reglages);

  // A read of the inputs takes time: one step of the virtual clock, or the read's duration on the
  // real one; the legs move until then.
  void Avancer();
  // The legs' sensor codes in place of the codes of their input channels.
  void Mesurer(std::array<std::uint32_t, 16>& codes);
  // A write of `nombre` outputs from `premiere`: each leg wired to one of them gets a new demand.
  void Ecrire(std::uint32_t premiere, std::uint32_t nombre, const std::uint32_t* valeurs);

  CEtatJambes LireEtat() const { return mEtat; }

private:
  double Maintenant() const;
  void AvancerJusquA(double instant);
  double Borner(double position) const;
  std::uint32_t CalculerCodeCapteur(double position);
  void Publier();

  CReglagesJambes mReglages;
  std::chrono::steady_clock::time_point mOrigine;
  CEtatJambes mEtat;
  std::mt19937 mAleatoire;
  std::normal_distribution<double> mBruit;
  std::unique_ptr<labsim::CSegmentPlante> mSegment; // the lab's, when there is one
  double mOrigineMonotone = 0;                      // CLOCK_MONOTONIC seconds at mOrigine
};

} // namespace apci3120sim
