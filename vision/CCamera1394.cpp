#include "CCamera1394.h"

#include <visp3/core/vpFrameGrabberException.h>

#include "TrameDc1394.h"

CCamera1394::~CCamera1394() = default;

vp1394TwoGrabber& CCamera1394::Grabber()
{
  if (!mGrabber) {
    throw vpFrameGrabberException(vpFrameGrabberException::initializationError, "Camera not opened");
  }
  return *mGrabber;
}

void CCamera1394::Ouvrir(vpImage<unsigned char>& I)
{
  mGrabber.reset();
  mGrabber = std::make_unique<vp1394TwoGrabber>(false);
  // Starting the capture again in the camera's current video mode opens it; ViSP's open(I)
  // would also grab with its unsafe acquire().
  mGrabber->setCamera(0);
  vp1394TwoGrabber::vp1394TwoVideoModeType mode;
  mGrabber->getVideoMode(mode);
  mGrabber->setVideoMode(mode);
  Acquerir(I);
}

void CCamera1394::FixerCadenceStandard()
{
  Grabber().setFramerate(vp1394TwoGrabber::vpFRAMERATE_7_5);
}

void CCamera1394::Acquerir(vpImage<unsigned char>& I)
{
  vp1394TwoGrabber& grabber = Grabber();
  // ViSP's own acquire() reads the frame even when the capture failed; dequeue() hands us
  // the null frame instead, which the conversion turns into an exception.
  dc1394video_frame_t* trame = grabber.dequeue();
  try {
    ConvertirTrameEnGris(trame, I);
  } catch (...) {
    grabber.enqueue(trame); // the ring buffer gets its slot back (a null frame is ignored)
    throw;
  }
  grabber.enqueue(trame);
}
