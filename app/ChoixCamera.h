#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "CCamera.h"

// A camera choice that names no camera kind the programs know; what() is the one line to print.
class CErreurChoixCamera : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// What --camera KIND[:ID] takes, for the programs' help.
extern const char* const kAideChoixCamera;

// The camera that `choix` names: "1394[:GUID]" (that camera, else TALVEX_CAMERA_GUID's, else the
// first of the bus), "genicam[:DEVICE-ID]"
// (Aravis's device ID or address; the first camera found without one), "v4l2[:NODE]" (a V4L2
// capture device, /dev/video0 without one). A choice that matches
// no camera is found out when the camera is opened. With `nommer`, the camera names itself
// on standard error once it is open.
std::unique_ptr<CCamera> ChoisirCamera(const std::string& choix, bool nommer);
