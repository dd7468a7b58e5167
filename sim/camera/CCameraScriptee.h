#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include <visp3/core/vpImage.h>

#include "CCamera.h"

// A camera that plays a script: frames from memory, delivered in turn and again from the
// first after the last, and failures where the script puts them. It counts what it was
// asked, so that a test can wait for a grab or check that none happened.
class CCameraScriptee final : public CCamera
{
public:
  struct CScript
  {
    std::vector<vpImage<unsigned char>> images; // at least one
    bool echecOuverture = false;
    bool echecCadence = false;
    // Number (0 for the first Acquerir) of the grab that fails; every later grab fails too,
    // as with an unplugged camera.
    std::optional<int> echecAcquisition;
    // Time each grab waits before it delivers.
    std::chrono::microseconds periode{0};
  };

  explicit CCameraScriptee(CScript script);

  void Ouvrir(vpImage<unsigned char>& I) override;
  void FixerCadenceStandard() override;
  void Acquerir(vpImage<unsigned char>& I) override;

  // What the camera was asked so far (callable from any thread).
  int NombreOuvertures() const;
  int NombreCadences() const;
  int NombreAcquisitions() const; // grabs begun, failed ones included

  // Waits until at least n grabs have begun; false when the delay ran out first.
  bool AttendreAcquisitions(int n, std::chrono::milliseconds delai) const;

private:
  const CScript mScript;
  mutable std::mutex mMutex;
  mutable std::condition_variable mChangement;
  int mOuvertures = 0;
  int mCadences = 0;
  int mAcquisitions = 0;
};
