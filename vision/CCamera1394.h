#pragma once

#include <memory>

#include <visp3/sensor/vp1394TwoGrabber.h>

#include "CCamera.h"

// The first IEEE-1394 camera of the bus, in the video mode it is already set to.
class CCamera1394 final : public CCamera
{
public:
  CCamera1394() = default;
  ~CCamera1394() override;

  void Ouvrir(vpImage<unsigned char>& I) override;
  void FixerCadenceStandard() override;
  void Acquerir(vpImage<unsigned char>& I) override;

private:
  vp1394TwoGrabber& Grabber();

  // Created by Ouvrir: ViSP's grabber probes the bus (and throws) as soon as it is constructed.
  std::unique_ptr<vp1394TwoGrabber> mGrabber;
};
