/*
 * Each call first counts itself under the mutex and wakes any waiter, then fails or answers as the
 * script says, so a failing call is counted too. The script never changes once built and is read
 * without the lock; the mutex guards the three counters. AttendreAcquisitions sleeps on the same
 * condition variable that the counting calls notify.
 */
#include "CCameraScriptee.h"

#include <stdexcept>
#include <thread>

#include <visp3/core/vpFrameGrabberException.h>

CCameraScriptee::CCameraScriptee(CScript script) : mScript(std::move(script))
{
  // Ouvrir takes the first image and Acquerir divides by their number, so an empty list has to
  // stop here.
  if (mScript.images.empty()) {
    throw std::invalid_argument("CCameraScriptee: the script has no frame");
  }
}

void CCameraScriptee::Ouvrir(vpImage<unsigned char>& I)
{
  {
    std::lock_guard<std::mutex> verrou(mMutex);
    ++mOuvertures;
  }
  mChangement.notify_all();
  if (mScript.echecOuverture) {
    throw vpFrameGrabberException(vpFrameGrabberException::initializationError, "No cameras found");
  }
  I.resize(mScript.images.front().getHeight(), mScript.images.front().getWidth());
}

void CCameraScriptee::FixerCadenceStandard()
{
  {
    std::lock_guard<std::mutex> verrou(mMutex);
    ++mCadences;
  }
  mChangement.notify_all();
  if (mScript.echecCadence) {
    throw vpFrameGrabberException(vpFrameGrabberException::settingError, "Framerate not supported");
  }
}

void CCameraScriptee::Acquerir(vpImage<unsigned char>& I)
{
  int numero = 0;
  {
    std::lock_guard<std::mutex> verrou(mMutex);
    numero = mAcquisitions++;
  }
  mChangement.notify_all();
  // The wait is done without the lock, so the counters can be read while a grab is in progress.
  if (mScript.periode.count() > 0) {
    std::this_thread::sleep_for(mScript.periode);
  }
  if (mScript.echecAcquisition && numero >= *mScript.echecAcquisition) {
    throw vpFrameGrabberException(vpFrameGrabberException::otherError, "No frame captured");
  }
  // With 3 images, grab 4 takes image 4 % 3 = 1, the second.
  I = mScript.images[static_cast<size_t>(numero) % mScript.images.size()];
}

int CCameraScriptee::NombreOuvertures() const
{
  std::lock_guard<std::mutex> verrou(mMutex);
  return mOuvertures;
}

int CCameraScriptee::NombreCadences() const
{
  std::lock_guard<std::mutex> verrou(mMutex);
  return mCadences;
}

int CCameraScriptee::NombreAcquisitions() const
{
  std::lock_guard<std::mutex> verrou(mMutex);
  return mAcquisitions;
}

bool CCameraScriptee::AttendreAcquisitions(int n, std::chrono::milliseconds delai) const
{
  std::unique_lock<std::mutex> verrou(mMutex);
  return mChangement.wait_for(verrou, delai, [&] { return mAcquisitions >= n; });
}
