#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>

#include <pthread.h>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>
#include <visp3/core/vpImagePoint.h>

#include "CAffichage.h"
#include "CCamera.h"

// Guards CVision::mDots: the tracking thread holds it while it replaces, prints and draws the
// dots of a frame; Points holds it while it copies them.
extern pthread_mutex_t gMutexSuivi;

// The tracking thread (one per process), created by CVision::LancerSuivi and joined by
// CVision::ArreterSuivi.
extern pthread_t gBoucleSuivi;

// Exit status of the process when the window is closed, or its X server lost, while the
// operator is asked to click the reference dot.
constexpr int kStatutFenetrePerdue = 3;

// Start routine of the tracking thread; arg is the CVision whose loop it runs.
void* LancerBoucleSuivi(void* arg);

// The dot tracker: a camera, the window that shows its frames, the reference dot clicked by
// the operator, and the dots that the tracking thread finds in every frame.
// All member functions but Points are for the main thread; Points may be called from any.
class CVision
{
public:
  // Tracks with the given camera, which the program chose (none: InitCamera finds no camera).
  explicit CVision(std::unique_ptr<CCamera> camera);
  // Stops the tracking thread first if it still runs.
  ~CVision();

  CVision(const CVision&) = delete;
  CVision& operator=(const CVision&) = delete;

  // Opens the camera at its working frame rate, grabs a first frame and shows it in the window.
  // 0 on success; -1 no camera, -2 frame rate refused, -3 no first frame (or one too small to
  // track: under 2x2 pixels), -4 no window.
  int InitCamera();

  // Asks the operator to click a dot (blocks until the click; ends the process with status
  // kStatutFenetrePerdue when the window is lost first), makes it the reference dot and
  // starts the tracking thread. 0 when tracking runs; -1 when it could not be started.
  // While a thread it started has not been stopped by ArreterSuivi (it runs, or ended by an
  // error), it asks for nothing, says so and returns 0: that thread uses the image, the window
  // and the reference dot.
  int LancerSuivi();

  // The tracking loop (tracking thread). 0 on a stop request; -3 grab failed (a frame whose
  // size is not the first frame's is a failed grab); -4 display failed; -5 the dot search,
  // printing or drawing of a frame failed.
  int BoucleSuivi();

  // A copy of the dots last published by the tracking loop, in their order (empty before the
  // first publication). The caller owns it.
  std::unique_ptr<std::list<vpDot2>> Points();

  // What a program does with each frame's dots, on the tracking thread, after they are published:
  // the dots in the tracker's order and the time the camera gave the frame (seconds, NaN when none).
  using CObservateurTrame = std::function<void(const std::list<vpDot2>& dots, double instant)>;
  // Before LancerSuivi: every frame's dots go to observateur, which then stands for the loop's
  // per-frame console lines (the count and one line per dot are not written).
  void FixerObservateur(CObservateurTrame observateur);

  // True once a tracking loop that was started has ended of itself (a failed grab, display or
  // search); any thread may ask.
  bool SuiviTermine() const { return mSuiviTermine; }

  // Asks the tracking loop to stop and waits for the tracking thread's end. Returns the join's
  // status, or 0 at once when this object has no tracking thread to join.
  int ArreterSuivi();

private:
  vpImagePoint AttendreClic();
  bool TraiterImage();

  std::unique_ptr<CCamera> mGrabber;
  vpImage<unsigned char> mImage;
  vpImage<unsigned char> mImagePrecedente; // the frame before the grab under way
  CAffichage mDisplay;
  bool mCameraInitialisee;
  vpDot2 mDotReference;
  std::unique_ptr<std::list<vpDot2>> mDots;
  std::atomic<bool> mArretSuivi;
  CObservateurTrame mObservateur;
  std::atomic<bool> mSuiviTermine{false};

  friend void* LancerBoucleSuivi(void* arg);
};
