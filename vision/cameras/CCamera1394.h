#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <visp3/sensor/vp1394TwoGrabber.h>

#include "CCamera.h"

// The IEEE-1394 camera that TALVEX_CAMERA_GUID names (the first one of the bus without it), in
// the video mode it is already set to; powered on, in legacy mode at S400 (named, and its
// settings said, on standard error).
// Its operations may be called from any one thread at a time; FermerCamera1394Ouverte may come
// from another thread at any time.
class CCamera1394 final : public CCamera
{
public:
  CCamera1394() = default;
  // The camera of that GUID, whatever TALVEX_CAMERA_GUID says.
  explicit CCamera1394(uint64_t guid);
  ~CCamera1394() override;

  // Starts the capture and gives I the frame size; grabs nothing, so that the first frame the
  // camera delivers is the first one shown, and a camera that delivers none fails at the grab.
  void Ouvrir(vpImage<unsigned char>& I) override;
  // 7.5 frames per second: the standard rate, or in Format 7 (which has no standard rates) the
  // camera's frame-rate feature; throws when the camera cannot take that rate.
  void FixerCadenceStandard() override;
  void Acquerir(vpImage<unsigned char>& I) override;
  // The frame's timestamp from the bus (libdc1394's microseconds), in seconds.
  double InstantTrame() const override { return mInstantTrame; }

private:
  friend void FermerCamera1394Ouverte();

  vp1394TwoGrabber& AccederGrabber();

  // Created by Ouvrir: ViSP's grabber probes the bus (and throws) as soon as it is constructed.
  std::unique_ptr<vp1394TwoGrabber> mGrabber;
  std::optional<uint64_t> mGuidVoulu;
  double mInstantTrame = std::nan("");
};

// Stops the capture and the transmission of the camera that is open and releases it, so that
// its isochronous channel and bandwidth are not left taken when the process ends (at exit, on
// SIGINT or SIGTERM, on lost output). Waits at most half a second for a grab under way; when the
// grab still waits (the library cannot stop a capture under a dequeue), only the transmission is
// stopped. From then on a grab waits for the end of the process instead of failing.
void FermerCamera1394Ouverte();
