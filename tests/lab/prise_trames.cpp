// A camera program of the lab's tests, run with the virtual camera preloaded: takes N frames through
// libdc1394 in the camera's power-up mode and appends each frame's bytes to FILE.
//   prise_trames N FILE
// Status 0 when the N frames came; 1 with the failing call's name on standard error.
#include <dc1394/dc1394.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

int Echouer(const char* appel)
{
  std::fprintf(stderr, "prise_trames: %s failed\n", appel);
  return 1;
}

// What the program holds, released on every way out, a failed call's too.
struct CLibererContexte
{
  void operator()(dc1394_t* contexte) const { dc1394_free(contexte); }
};
struct CLibererCamera
{
  void operator()(dc1394camera_t* camera) const { dc1394_camera_free(camera); }
};
struct CFermerFichier
{
  void operator()(std::FILE* fichier) const { std::fclose(fichier); }
};

// The capture set up, stopped at the end; the transmission, once on, turned off first.
class CCapture
{
public:
  explicit CCapture(dc1394camera_t* camera) : mCamera(camera) {}
  ~CCapture()
  {
    if (mTransmission) dc1394_video_set_transmission(mCamera, DC1394_OFF);
    if (mPreparee) dc1394_capture_stop(mCamera);
  }
  CCapture(const CCapture&) = delete;
  CCapture& operator=(const CCapture&) = delete;
  bool Preparer()
  {
    return mPreparee = dc1394_capture_setup(mCamera, 4, DC1394_CAPTURE_FLAGS_DEFAULT) == DC1394_SUCCESS;
  }
  bool Emettre() { return mTransmission = dc1394_video_set_transmission(mCamera, DC1394_ON) == DC1394_SUCCESS; }

private:
  dc1394camera_t* mCamera;
  bool mPreparee = false;
  bool mTransmission = false;
};

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: prise_trames N FILE\n");
    return 2;
  }
  const long nombre = std::atol(argv[1]);
  const std::unique_ptr<std::FILE, CFermerFichier> sortie(std::fopen(argv[2], "wb"));
  if (!sortie) return Echouer("fopen");
  const std::unique_ptr<dc1394_t, CLibererContexte> contexte(dc1394_new());
  if (!contexte) return Echouer("dc1394_new");
  dc1394camera_list_t* liste = nullptr;
  if (dc1394_camera_enumerate(contexte.get(), &liste) != DC1394_SUCCESS || liste == nullptr) {
    return Echouer("dc1394_camera_enumerate");
  }
  if (liste->num == 0) {
    dc1394_camera_free_list(liste);
    return Echouer("dc1394_camera_enumerate");
  }
  const std::unique_ptr<dc1394camera_t, CLibererCamera> camera(dc1394_camera_new(contexte.get(), liste->ids[0].guid));
  dc1394_camera_free_list(liste);
  if (!camera) return Echouer("dc1394_camera_new");
  CCapture capture(camera.get());
  if (!capture.Preparer()) return Echouer("dc1394_capture_setup");
  if (!capture.Emettre()) return Echouer("dc1394_video_set_transmission");
  for (long i = 0; i < nombre; ++i) {
    dc1394video_frame_t* trame = nullptr;
    if (dc1394_capture_dequeue(camera.get(), DC1394_CAPTURE_POLICY_WAIT, &trame) != DC1394_SUCCESS ||
        trame == nullptr) {
      return Echouer("dc1394_capture_dequeue");
    }
    std::fwrite(trame->image, 1, trame->image_bytes, sortie.get());
    if (dc1394_capture_enqueue(camera.get(), trame) != DC1394_SUCCESS) return Echouer("dc1394_capture_enqueue");
  }
  return 0;
}
