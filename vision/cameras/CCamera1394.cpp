#include "CCamera1394.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include <dc1394/dc1394.h>
#include <visp3/core/vpFrameGrabberException.h>

#include "TrameDc1394.h"

namespace
{
const float kImagesParSeconde = 7.5f;

// The camera that is open, and the lock under which it is used (one grab at most at a time).
std::mutex gMutexCamera;
CCamera1394* gCameraOuverte = nullptr;
std::once_flag gFermetureASortie;

struct CLibererContexte
{
  void operator()(dc1394_t* contexte) const { dc1394_free(contexte); }
};
struct CLibererCamera
{
  void operator()(dc1394camera_t* camera) const { dc1394_camera_free(camera); }
};
using CContexte = std::unique_ptr<dc1394_t, CLibererContexte>;
using CCameraDc1394 = std::unique_ptr<dc1394camera_t, CLibererCamera>;

CContexte NouveauContexte()
{
  // Without the bus's kernel support libdc1394 gives no context; ViSP would go on with none.
  CContexte contexte(dc1394_new());
  if (!contexte) {
    throw vpFrameGrabberException(vpFrameGrabberException::initializationError, "No IEEE-1394 bus");
  }
  return contexte;
}

void Refuser(const char* message)
{
  throw vpFrameGrabberException(vpFrameGrabberException::settingError, message);
}

// In Format 7 the rate is the frame-rate feature's absolute value, in frames per second.
void FixerCadenceFormat7(uint64_t guid, float imagesParSeconde)
{
  CContexte contexte = NouveauContexte();
  CCameraDc1394 camera(dc1394_camera_new(contexte.get(), guid));
  if (!camera) {
    Refuser("Camera not reachable");
  }
  dc1394feature_info_t info{};
  info.id = DC1394_FEATURE_FRAME_RATE;
  if (dc1394_feature_get(camera.get(), &info) != DC1394_SUCCESS || !info.available || !info.absolute_capable ||
      imagesParSeconde < info.abs_min || imagesParSeconde > info.abs_max) {
    Refuser("No frame-rate feature for that rate");
  }
  float lue = 0;
  if (dc1394_feature_set_power(camera.get(), DC1394_FEATURE_FRAME_RATE, DC1394_ON) != DC1394_SUCCESS ||
      dc1394_feature_set_mode(camera.get(), DC1394_FEATURE_FRAME_RATE, DC1394_FEATURE_MODE_MANUAL) != DC1394_SUCCESS ||
      dc1394_feature_set_absolute_control(camera.get(), DC1394_FEATURE_FRAME_RATE, DC1394_ON) != DC1394_SUCCESS ||
      dc1394_feature_set_absolute_value(camera.get(), DC1394_FEATURE_FRAME_RATE, imagesParSeconde) != DC1394_SUCCESS ||
      dc1394_feature_get_absolute_value(camera.get(), DC1394_FEATURE_FRAME_RATE, &lue) != DC1394_SUCCESS ||
      std::fabs(lue - imagesParSeconde) > 0.01f) {
    Refuser("Frame rate refused");
  }
}

void FermerALaSortie()
{
  FermerCamera1394Ouverte();
}
} // namespace

void FermerCamera1394Ouverte()
{
  std::lock_guard<std::mutex> verrou(gMutexCamera);
  if (gCameraOuverte != nullptr) {
    gCameraOuverte->mGrabber.reset();
    gCameraOuverte = nullptr;
  }
}

CCamera1394::~CCamera1394()
{
  std::lock_guard<std::mutex> verrou(gMutexCamera);
  mGrabber.reset();
  if (gCameraOuverte == this) {
    gCameraOuverte = nullptr;
  }
}

vp1394TwoGrabber& CCamera1394::AccederGrabber()
{
  if (!mGrabber) {
    throw vpFrameGrabberException(vpFrameGrabberException::initializationError, "Camera not opened");
  }
  return *mGrabber;
}

void CCamera1394::Ouvrir(vpImage<unsigned char>& I)
{
  // exit(-1) ends the process without the destructors: the capture is stopped all the same.
  std::call_once(gFermetureASortie, [] { std::atexit(FermerALaSortie); });
  std::lock_guard<std::mutex> verrou(gMutexCamera);
  mGrabber.reset();
  NouveauContexte();
  mGrabber = std::make_unique<vp1394TwoGrabber>(false);
  gCameraOuverte = this;
  // Starting the capture again in the camera's current video mode opens it and learns the frame
  // size; ViSP's open(I) would also grab, with its unsafe acquire().
  mGrabber->setCamera(0);
  vp1394TwoGrabber::vp1394TwoVideoModeType mode;
  mGrabber->getVideoMode(mode);
  mGrabber->setVideoMode(mode);
  I.resize(mGrabber->getHeight(), mGrabber->getWidth());
}

void CCamera1394::FixerCadenceStandard()
{
  std::lock_guard<std::mutex> verrou(gMutexCamera);
  vp1394TwoGrabber& grabber = AccederGrabber();
  vp1394TwoGrabber::vp1394TwoVideoModeType mode;
  grabber.getVideoMode(mode);
  // ViSP's setFramerate does nothing at all in Format 7.
  if (grabber.isVideoModeFormat7(mode)) {
    FixerCadenceFormat7(grabber.getGuid(), kImagesParSeconde);
  } else {
    grabber.setFramerate(vp1394TwoGrabber::vpFRAMERATE_7_5);
  }
}

void CCamera1394::Acquerir(vpImage<unsigned char>& I)
{
  std::lock_guard<std::mutex> verrou(gMutexCamera);
  vp1394TwoGrabber& grabber = AccederGrabber();
  // ViSP's own acquire() reads the frame even when the capture failed; dequeue() hands us
  // the null frame instead, which the conversion turns into an exception.
  dc1394video_frame_t* trame = grabber.dequeue();
  try {
    ConvertirTrameEnGris(trame, I);
    mInstantTrame = static_cast<double>(trame->timestamp) * 1e-6;
  } catch (...) {
    grabber.enqueue(trame); // the ring buffer gets its slot back (a null frame is ignored)
    throw;
  }
  grabber.enqueue(trame);
}
