// A camera program of the lab's tests, run with the virtual camera preloaded: takes N frames through
// libdc1394 in the camera's power-up mode and appends each frame's bytes to FILE.
//   prise_trames N FILE
// Status 0 when the N frames came; 1 with the failing call's name on standard error.
#include <dc1394/dc1394.h>

#include <cstdio>
#include <cstdlib>

namespace
{

int Echouer(const char* appel)
{
  std::fprintf(stderr, "prise_trames: %s failed\n", appel);
  return 1;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: prise_trames N FILE\n");
    return 2;
  }
  const long nombre = std::atol(argv[1]);
  std::FILE* sortie = std::fopen(argv[2], "wb");
  if (sortie == nullptr) return Echouer("fopen");
  dc1394_t* contexte = dc1394_new();
  if (contexte == nullptr) return Echouer("dc1394_new");
  dc1394camera_list_t* liste = nullptr;
  if (dc1394_camera_enumerate(contexte, &liste) != DC1394_SUCCESS || liste->num == 0) {
    return Echouer("dc1394_camera_enumerate");
  }
  dc1394camera_t* camera = dc1394_camera_new(contexte, liste->ids[0].guid);
  dc1394_camera_free_list(liste);
  if (camera == nullptr) return Echouer("dc1394_camera_new");
  if (dc1394_capture_setup(camera, 4, DC1394_CAPTURE_FLAGS_DEFAULT) != DC1394_SUCCESS) {
    return Echouer("dc1394_capture_setup");
  }
  if (dc1394_video_set_transmission(camera, DC1394_ON) != DC1394_SUCCESS) {
    return Echouer("dc1394_video_set_transmission");
  }
  int statut = 0;
  for (long i = 0; i < nombre; ++i) {
    dc1394video_frame_t* trame = nullptr;
    if (dc1394_capture_dequeue(camera, DC1394_CAPTURE_POLICY_WAIT, &trame) != DC1394_SUCCESS || trame == nullptr) {
      statut = Echouer("dc1394_capture_dequeue");
      break;
    }
    std::fwrite(trame->image, 1, trame->image_bytes, sortie);
    if (dc1394_capture_enqueue(camera, trame) != DC1394_SUCCESS) {
      statut = Echouer("dc1394_capture_enqueue");
      break;
    }
  }
  std::fclose(sortie);
  dc1394_video_set_transmission(camera, DC1394_OFF);
  dc1394_capture_stop(camera);
  dc1394_camera_free(camera);
  dc1394_free(contexte);
  return statut;
}
