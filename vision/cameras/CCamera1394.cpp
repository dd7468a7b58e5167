#include "CCamera1394.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <string>

#include <unistd.h>

#include <dc1394/dc1394.h>
#include <visp3/core/vpFrameGrabberException.h>

#include "FinAbrupte.h"
#include "TrameDc1394.h"

namespace
{
const float kImagesParSeconde = 7.5f;

// How long the end of the process waits for a grab under way: a camera may send nothing.
constexpr std::chrono::milliseconds kAttenteGrab{500};

// The camera that is open, and the lock under which it is used (one grab at most at a time).
std::mutex gMutexCamera;
CCamera1394* gCameraOuverte = nullptr;
std::atomic<uint64_t> gGuidOuverte{0}; // read without the lock when a grab holds it
std::atomic<bool> gFinProcessus{false};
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

// Through a handle of our own: the control registers answer whatever the grabber's handle is doing.
void ArreterTransmission(uint64_t guid)
{
  CContexte contexte(dc1394_new());
  if (!contexte) {
    return;
  }
  CCameraDc1394 camera(dc1394_camera_new(contexte.get(), guid));
  if (camera) {
    dc1394_video_set_transmission(camera.get(), DC1394_OFF);
  }
}

void Dire(const std::string& texte)
{
  const std::string ligne = std::string(program_invocation_short_name) + ": " + texte + "\n";
  std::fwrite(ligne.data(), 1, ligne.size(), stderr);
  std::fflush(stderr);
}

std::string NommerGuid(uint64_t guid)
{
  char texte[24];
  std::snprintf(texte, sizeof texte, "0x%016" PRIx64, guid);
  return texte;
}

// The GUID that TALVEX_CAMERA_GUID gives (hexadecimal, 0x optional), if any.
std::optional<uint64_t> LireGuidEnvironnement()
{
  const char* choix = std::getenv("TALVEX_CAMERA_GUID");
  if (choix == nullptr) {
    return std::nullopt;
  }
  const std::string texte = choix;
  const std::string chiffres = texte.rfind("0x", 0) == 0 || texte.rfind("0X", 0) == 0 ? texte.substr(2) : texte;
  if (chiffres.empty() || chiffres.size() > 16 ||
      chiffres.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    Dire("TALVEX_CAMERA_GUID=" + texte + " is not a GUID (up to 16 hexadecimal digits)");
    Refuser("Bad camera GUID");
  }
  return std::strtoull(chiffres.c_str(), nullptr, 16);
}

// The index of the camera of that GUID (`origine` says who asked for it), or of the first one.
unsigned ChoisirCamera(vp1394TwoGrabber& grabber, std::optional<uint64_t> guid, const std::string& origine)
{
  if (!guid) {
    return 0;
  }
  for (unsigned i = 0; i < grabber.getNumCameras(); ++i) {
    grabber.setCamera(i);
    if (grabber.getGuid() == *guid) {
      return i;
    }
  }
  Dire("no camera with GUID " + NommerGuid(*guid) + " (" + origine + ") on the bus");
  Refuser("No camera of that GUID");
  return 0;
}

// Through a handle of our own, before the capture: ViSP powers the camera off when it closes it,
// and leaves the ISO speed and operation mode as a previous program set them. Legacy mode at S400
// is what every IIDC camera and every 1394 path takes (and far more than the tracker's frames
// need); a camera that refuses it gets the fastest slower speed it takes.
void PreparerCamera(uint64_t guid)
{
  CContexte contexte = NouveauContexte();
  CCameraDc1394 camera(dc1394_camera_new(contexte.get(), guid));
  if (!camera) {
    Refuser("Camera not reachable");
  }
  Dire("camera " + std::string(camera->vendor != nullptr ? camera->vendor : "?") + " " +
       (camera->model != nullptr ? camera->model : "?") + ", GUID " + NommerGuid(guid));
  if (dc1394_camera_set_power(camera.get(), DC1394_ON) != DC1394_SUCCESS) {
    Refuser("Camera cannot be powered on");
  }
  if (dc1394_video_set_operation_mode(camera.get(), DC1394_OPERATION_MODE_LEGACY) != DC1394_SUCCESS) {
    Refuser("Camera refuses the legacy operation mode");
  }
  for (const auto& [vitesse, nom] : {std::pair{DC1394_ISO_SPEED_400, "S400"}, std::pair{DC1394_ISO_SPEED_200, "S200"},
                                     std::pair{DC1394_ISO_SPEED_100, "S100"}}) {
    dc1394speed_t lue = DC1394_ISO_SPEED_MAX;
    if (dc1394_video_set_iso_speed(camera.get(), vitesse) == DC1394_SUCCESS &&
        dc1394_video_get_iso_speed(camera.get(), &lue) == DC1394_SUCCESS && lue == vitesse) {
      Dire(std::string("camera set to ISO speed ") + nom + ", operation mode legacy (1394A)");
      return;
    }
  }
  Refuser("Camera refuses every ISO speed");
}

void FermerALaSortie()
{
  FermerCamera1394Ouverte();
}

// A lock tried again and again (not a timed lock: the thread sanitizer does not follow those).
bool PrendreAvantDelai(std::mutex& mutex, std::chrono::milliseconds delai)
{
  const auto limite = std::chrono::steady_clock::now() + delai;
  while (!mutex.try_lock()) {
    if (std::chrono::steady_clock::now() >= limite) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Once the process is ending, a grab waits for its end instead of failing with a trace.
void AttendreFinProcessus()
{
  for (;;) {
    pause();
  }
}
} // namespace

void FermerCamera1394Ouverte()
{
  gFinProcessus = true;
  if (PrendreAvantDelai(gMutexCamera, kAttenteGrab)) {
    std::lock_guard<std::mutex> verrou(gMutexCamera, std::adopt_lock);
    if (gCameraOuverte != nullptr) {
      gCameraOuverte->mGrabber.reset();
      gCameraOuverte = nullptr;
      gGuidOuverte = 0;
    }
    return;
  }
  // A grab waits in the library, which cannot stop a capture under a dequeue: the camera at least
  // stops sending, and the end of the process releases the rest.
  if (const uint64_t guid = gGuidOuverte) {
    ArreterTransmission(guid);
  }
}

CCamera1394::CCamera1394(uint64_t guid) : mGuidVoulu(guid) {}

CCamera1394::~CCamera1394()
{
  std::lock_guard<std::mutex> verrou(gMutexCamera);
  mGrabber.reset();
  if (gCameraOuverte == this) {
    gCameraOuverte = nullptr;
    gGuidOuverte = 0;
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
  std::call_once(gFermetureASortie, [] {
    std::atexit(FermerALaSortie);
    InscrireLiberationAvantFin(FermerCamera1394Ouverte);
  });
  std::lock_guard<std::mutex> verrou(gMutexCamera);
  mGrabber.reset();
  NouveauContexte();
  mGrabber = std::make_unique<vp1394TwoGrabber>(false);
  gCameraOuverte = this;
  // Starting the capture again in the camera's current video mode opens it and learns the frame
  // size; ViSP's open(I) would also grab, with its unsafe acquire().
  const std::optional<uint64_t> voulu = mGuidVoulu ? mGuidVoulu : LireGuidEnvironnement();
  mGrabber->setCamera(ChoisirCamera(*mGrabber, voulu, mGuidVoulu ? "asked for" : "TALVEX_CAMERA_GUID"));
  const uint64_t guid = mGrabber->getGuid();
  gGuidOuverte = guid;
  PreparerCamera(guid);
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
  std::unique_lock<std::mutex> verrou(gMutexCamera);
  if (gFinProcessus) {
    verrou.unlock();
    AttendreFinProcessus();
  }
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
