// The libdc1394 calls, answered by the virtual bus. Every camera call checks its handle first.
#include <cstdio>

#include <dc1394/dc1394.h>

#include "CBus.h"

using dc1394sim::CBus;
using dc1394sim::CCameraVirtuelle;

namespace
{
// The report is written at exit even when no call came (the bus is created at load time).
const bool gBusInstalle = (CBus::Acceder(), true);

// The bus gets the entry point's name along with the handle. A null result means the handle was
// not accepted, which CAMERA_OU_ECHEC turns into an error code.
CCameraVirtuelle* TrouverCamera(dc1394camera_t* camera, const char* fonction)
{
  return CBus::Acceder().TrouverCamera(camera, fonction);
}

// What the camera says of one feature; DC1394_INVALID_FEATURE when it has not that one.
dc1394error_t LireFonctionDisponible(CCameraVirtuelle& c, dc1394feature_t feature, dc1394feature_info_t& info)
{
  // Cleared first, so that a field the camera does not fill reads as zero. The id goes in before
  // the call because the structure is the only argument that tells the camera which feature is
  // meant. The status comes from the available flag, not from what LireFonction returns.
  info = dc1394feature_info_t{};
  info.id = feature;
  c.LireFonction(&info);
  return info.available ? DC1394_SUCCESS : DC1394_INVALID_FEATURE;
}
} // namespace

// Declares the local c and may return from the enclosing function, so it stands as the first
// statement of an entry point that returns dc1394error_t and has a parameter named camera. It
// cannot be wrapped in a block, since c must stay visible to the lines after it, nor used twice in
// one scope.
#define CAMERA_OU_ECHEC(fonction)                                                                                      \
  CCameraVirtuelle* c = TrouverCamera(camera, fonction);                                                               \
  if (c == nullptr) {                                                                                                  \
    return DC1394_CAMERA_NOT_INITIALIZED;                                                                              \
  }

// C linkage gives these definitions the plain symbol names that a program built against libdc1394
// looks for. The signatures must therefore stay those of the dc1394 header.
extern "C"
{

  dc1394_t* dc1394_new(void)
  {
    return CBus::Acceder().CreerContexte();
  }

  void dc1394_free(dc1394_t* dc1394)
  {
    CBus::Acceder().LibererContexte(dc1394);
  }

  // The checks go from the place for the list to the context, and the list is made only when both
  // pass. A missing place is noted in the journal as a misuse and nothing is written.
  dc1394error_t dc1394_camera_enumerate(dc1394_t* dc1394, dc1394camera_list_t** list)
  {
    if (list == nullptr) {
      CBus::Acceder().AccederJournal().SignalerAbus("dc1394_camera_enumerate with no place for the list");
      return DC1394_INVALID_ARGUMENT_VALUE;
    }
    *list = nullptr;
    // The caller's pointer is already null here, so a refused context leaves no stale list behind
    // for it to read or free.
    if (!CBus::Acceder().VerifierContexte(dc1394, "dc1394_camera_enumerate")) {
      return DC1394_FAILURE;
    }
    *list = CBus::Acceder().CreerListe();
    return DC1394_SUCCESS;
  }

  void dc1394_camera_free_list(dc1394camera_list_t* list)
  {
    CBus::Acceder().LibererListe(list);
  }

  // Returns null both for a refused context and for a failure the bus has been told to produce;
  // the journal gets a note from here only in the second case.
  dc1394camera_t* dc1394_camera_new(dc1394_t* dc1394, uint64_t guid)
  {
    CBus& bus = CBus::Acceder();
    if (!bus.VerifierContexte(dc1394, "dc1394_camera_new")) {
      return nullptr;
    }
    // Asked only after the context is accepted, so a call with a bad context does not consult the
    // bus about a planned failure.
    if (bus.DoitEchouerCameraNew()) {
      bus.AccederJournal().Noter("dc1394_camera_new failed");
      return nullptr;
    }
    return bus.CreerPoignee(dc1394, guid);
  }

  void dc1394_camera_free(dc1394camera_t* camera)
  {
    CBus::Acceder().LibererPoignee(camera);
  }

  dc1394error_t dc1394_camera_print_info(dc1394camera_t* camera, FILE* fd)
  {
    CAMERA_OU_ECHEC("dc1394_camera_print_info");
    // Vendor, model and GUID come from the handle itself, not from the virtual camera. The GUID is
    // padded to 16 hexadecimal digits: 0x1234 prints as 0x0000000000001234. The cast matches the
    // %llx format whatever type uint64_t is on the platform.
    std::fprintf(fd, "------ Camera information ------\nVendor : %s\nModel : %s\nGUID : 0x%016llx\n", camera->vendor,
                 camera->model, static_cast<unsigned long long>(camera->guid));
    return DC1394_SUCCESS;
  }

  dc1394error_t dc1394_camera_set_power(dc1394camera_t* camera, dc1394switch_t pwr)
  {
    CAMERA_OU_ECHEC("dc1394_camera_set_power");
    return c->FixerAlimentation(pwr);
  }

  // A known handle gets success and nothing else happens: neither the bus nor the camera is
  // touched, so handles and capture state stay as they were.
  dc1394error_t dc1394_reset_bus(dc1394camera_t* camera)
  {
    CAMERA_OU_ECHEC("dc1394_reset_bus");
    return DC1394_SUCCESS;
  }

  // The writes are accepted and dropped, which is why the offset, values and count have no names.
  // A client that sets registers goes on as if they had been taken.
  dc1394error_t dc1394_set_control_registers(dc1394camera_t* camera, uint64_t, const uint32_t*, uint32_t)
  {
    CAMERA_OU_ECHEC("dc1394_set_control_registers");
    return DC1394_SUCCESS;
  }

  dc1394error_t dc1394_video_get_supported_modes(dc1394camera_t* camera, dc1394video_modes_t* video_modes)
  {
    CAMERA_OU_ECHEC("dc1394_video_get_supported_modes");
    return c->ListerModes(video_modes);
  }

  dc1394error_t dc1394_video_get_mode(dc1394camera_t* camera, dc1394video_mode_t* video_mode)
  {
    CAMERA_OU_ECHEC("dc1394_video_get_mode");
    return c->LireMode(video_mode);
  }

  dc1394error_t dc1394_video_set_mode(dc1394camera_t* camera, dc1394video_mode_t video_mode)
  {
    CAMERA_OU_ECHEC("dc1394_video_set_mode");
    return c->FixerMode(video_mode);
  }

  // The frame rates are listed for the mode passed in, which need not be the one the camera is set
  // to.
  dc1394error_t dc1394_video_get_supported_framerates(dc1394camera_t* camera, dc1394video_mode_t video_mode,
                                                      dc1394framerates_t* framerates)
  {
    CAMERA_OU_ECHEC("dc1394_video_get_supported_framerates");
    return c->ListerCadences(video_mode, framerates);
  }

  dc1394error_t dc1394_video_get_framerate(dc1394camera_t* camera, dc1394framerate_t* framerate)
  {
    CAMERA_OU_ECHEC("dc1394_video_get_framerate");
    return c->LireCadence(framerate);
  }

  dc1394error_t dc1394_video_set_framerate(dc1394camera_t* camera, dc1394framerate_t framerate)
  {
    CAMERA_OU_ECHEC("dc1394_video_set_framerate");
    return c->FixerCadence(framerate);
  }

  dc1394error_t dc1394_video_get_transmission(dc1394camera_t* camera, dc1394switch_t* pwr)
  {
    CAMERA_OU_ECHEC("dc1394_video_get_transmission");
    return c->LireTransmission(pwr);
  }

  dc1394error_t dc1394_video_set_transmission(dc1394camera_t* camera, dc1394switch_t pwr)
  {
    CAMERA_OU_ECHEC("dc1394_video_set_transmission");
    // The result is kept while the report is written, so the report also covers a refused change
    // and the client still gets the camera's own answer. The handle goes along with the switch, as
    // it does for starting and stopping capture.
    const dc1394error_t erreur = c->FixerTransmission(pwr, camera);
    CBus::Acceder().EcrireRapport();
    return erreur;
  }

  dc1394error_t dc1394_video_get_iso_speed(dc1394camera_t* camera, dc1394speed_t* speed)
  {
    CAMERA_OU_ECHEC("dc1394_video_get_iso_speed");
    return c->LireVitesseIso(speed);
  }

  dc1394error_t dc1394_video_set_iso_speed(dc1394camera_t* camera, dc1394speed_t speed)
  {
    CAMERA_OU_ECHEC("dc1394_video_set_iso_speed");
    return c->FixerVitesseIso(speed);
  }

  dc1394error_t dc1394_video_get_operation_mode(dc1394camera_t* camera, dc1394operation_mode_t* mode)
  {
    CAMERA_OU_ECHEC("dc1394_video_get_operation_mode");
    return c->LireModeOperation(mode);
  }

  dc1394error_t dc1394_video_set_operation_mode(dc1394camera_t* camera, dc1394operation_mode_t mode)
  {
    CAMERA_OU_ECHEC("dc1394_video_set_operation_mode");
    return c->FixerModeOperation(mode);
  }

  // Takes no camera, so there is no handle to check: the answer depends on the mode alone.
  dc1394bool_t dc1394_is_video_mode_scalable(dc1394video_mode_t video_mode)
  {
    return dc1394sim::EstFormat7(video_mode) ? DC1394_TRUE : DC1394_FALSE;
  }

  dc1394bool_t dc1394_is_video_mode_still_image(dc1394video_mode_t video_mode)
  {
    // EXIF is the one mode answered as a still image.
    return video_mode == DC1394_VIDEO_MODE_EXIF ? DC1394_TRUE : DC1394_FALSE;
  }

  dc1394error_t dc1394_get_image_size_from_video_mode(dc1394camera_t* camera, dc1394video_mode_t video_mode,
                                                      uint32_t* width, uint32_t* height)
  {
    CAMERA_OU_ECHEC("dc1394_get_image_size_from_video_mode");
    // The mode is the argument's, not the current one. The two Format7 size calls below go through
    // this same camera method, so for a given mode the three always agree.
    return c->LireTailleImage(video_mode, width, height);
  }

  dc1394error_t dc1394_get_color_coding_from_video_mode(dc1394camera_t* camera, dc1394video_mode_t video_mode,
                                                        dc1394color_coding_t* color_coding)
  {
    CAMERA_OU_ECHEC("dc1394_get_color_coding_from_video_mode");
    return c->LireCodage(video_mode, color_coding);
  }

  dc1394error_t dc1394_format7_get_image_size(dc1394camera_t* camera, dc1394video_mode_t video_mode, uint32_t* width,
                                              uint32_t* height)
  {
    CAMERA_OU_ECHEC("dc1394_format7_get_image_size");
    return c->LireTailleImage(video_mode, width, height);
  }

  dc1394error_t dc1394_format7_get_max_image_size(dc1394camera_t* camera, dc1394video_mode_t video_mode,
                                                  uint32_t* h_size, uint32_t* v_size)
  {
    CAMERA_OU_ECHEC("dc1394_format7_get_max_image_size");
    // The largest size is the same answer as the current size, in keeping with a camera that has
    // no region of interest to make an image smaller.
    return c->LireTailleImage(video_mode, h_size, v_size);
  }

  dc1394error_t dc1394_format7_get_color_coding(dc1394camera_t* camera, dc1394video_mode_t video_mode,
                                                dc1394color_coding_t* color_coding)
  {
    CAMERA_OU_ECHEC("dc1394_format7_get_color_coding");
    // Same path as dc1394_get_color_coding_from_video_mode, so one coding is reported for a mode
    // whichever call asks.
    return c->LireCodage(video_mode, color_coding);
  }

  dc1394error_t dc1394_format7_get_color_codings(dc1394camera_t* camera, dc1394video_mode_t video_mode,
                                                 dc1394color_codings_t* codings)
  {
    CAMERA_OU_ECHEC("dc1394_format7_get_color_codings");
    return c->ListerCodages(video_mode, codings);
  }

  dc1394error_t dc1394_format7_set_color_coding(dc1394camera_t* camera, dc1394video_mode_t video_mode,
                                                dc1394color_coding_t color_coding)
  {
    CAMERA_OU_ECHEC("dc1394_format7_set_color_coding");
    return c->FixerCodage(video_mode, color_coding);
  }

  // The handle is checked before the misuse is noted, so a call on a bad handle returns the handle
  // error instead. No argument of the region is read: even a request for the full image is
  // refused.
  dc1394error_t dc1394_format7_set_roi(dc1394camera_t* camera, dc1394video_mode_t, dc1394color_coding_t, int32_t,
                                       int32_t, int32_t, int32_t, int32_t)
  {
    CAMERA_OU_ECHEC("dc1394_format7_set_roi");
    CBus::Acceder().AccederJournal().SignalerAbus(
      "dc1394_format7_set_roi: the virtual camera has no region of interest");
    return DC1394_FUNCTION_NOT_SUPPORTED;
  }

  dc1394error_t dc1394_capture_setup(dc1394camera_t* camera, uint32_t num_dma_buffers, uint32_t)
  {
    CAMERA_OU_ECHEC("dc1394_capture_setup");
    // The last argument, the capture flags, is ignored. The camera receives the buffer count and
    // the handle, and the report is written whether or not the capture started.
    const dc1394error_t erreur = c->DemarrerCapture(num_dma_buffers, camera);
    CBus::Acceder().EcrireRapport();
    return erreur;
  }

  dc1394error_t dc1394_capture_stop(dc1394camera_t* camera)
  {
    CAMERA_OU_ECHEC("dc1394_capture_stop");
    // As at setup, the answer is held until the report is written, so a refused stop is reported
    // too.
    const dc1394error_t erreur = c->ArreterCapture(camera);
    CBus::Acceder().EcrireRapport();
    return erreur;
  }

  dc1394error_t dc1394_capture_dequeue(dc1394camera_t* camera, dc1394capture_policy_t policy,
                                       dc1394video_frame_t** frame)
  {
    CAMERA_OU_ECHEC("dc1394_capture_dequeue");
    // The handle is passed on beside the policy so the camera has the client's own pointer to work
    // with. Unlike setup and stop, the two calls made for each frame do not write the report.
    return c->Extraire(camera, policy, frame);
  }

  dc1394error_t dc1394_capture_enqueue(dc1394camera_t* camera, dc1394video_frame_t* frame)
  {
    CAMERA_OU_ECHEC("dc1394_capture_enqueue");
    // Hands back a frame obtained from dc1394_capture_dequeue; what the camera answers about it is
    // returned as is.
    return c->Rendre(camera, frame);
  }

  dc1394error_t dc1394_feature_get(dc1394camera_t* camera, dc1394feature_info_t* feature)
  {
    CAMERA_OU_ECHEC("dc1394_feature_get");
    // The caller must have set feature->id, since it alone says which feature to read.
    return c->LireFonction(feature);
  }

  dc1394error_t dc1394_feature_get_all(dc1394camera_t* camera, dc1394featureset_t* features)
  {
    CAMERA_OU_ECHEC("dc1394_feature_get_all");
    // Slot i describes the feature numbered DC1394_FEATURE_MIN + i, so slot 0 is
    // DC1394_FEATURE_MIN itself. The id must be set before LireFonction reads the slot. Its result
    // is dropped so that one feature the camera lacks does not stop the others from being read;
    // callers look at each slot's available flag.
    for (int i = 0; i < DC1394_FEATURE_NUM; ++i) {
      features->feature[i].id = static_cast<dc1394feature_t>(DC1394_FEATURE_MIN + i);
      c->LireFonction(&features->feature[i]);
    }
    return DC1394_SUCCESS;
  }

  dc1394error_t dc1394_feature_print_all(dc1394featureset_t* features, FILE* fd)
  {
    // Works on the set alone, without a camera. Features not available are skipped, and the
    // absolute value is printed with six decimals, so 0.5 shows as 0.500000.
    for (const dc1394feature_info_t& f : features->feature) {
      if (f.available) {
        std::fprintf(fd, "Feature %d: %f\n", static_cast<int>(f.id), static_cast<double>(f.abs_value));
      }
    }
    return DC1394_SUCCESS;
  }

  dc1394error_t dc1394_feature_get_mode(dc1394camera_t* camera, dc1394feature_t feature, dc1394feature_mode_t* mode)
  {
    CAMERA_OU_ECHEC("dc1394_feature_get_mode");
    dc1394feature_info_t info;
    // The mode is written even when the feature is not available, so the caller must look at the
    // status before using it.
    const dc1394error_t statut = LireFonctionDisponible(*c, feature, info);
    *mode = info.current_mode;
    return statut;
  }

  dc1394error_t dc1394_feature_get_modes(dc1394camera_t* camera, dc1394feature_t feature, dc1394feature_modes_t* modes)
  {
    CAMERA_OU_ECHEC("dc1394_feature_get_modes");
    dc1394feature_info_t info;
    // The modes are copied out whatever the status, as in dc1394_feature_get_mode.
    const dc1394error_t statut = LireFonctionDisponible(*c, feature, info);
    *modes = info.modes;
    return statut;
  }

  dc1394error_t dc1394_feature_set_mode(dc1394camera_t* camera, dc1394feature_t feature, dc1394feature_mode_t mode)
  {
    CAMERA_OU_ECHEC("dc1394_feature_set_mode");
    return c->FixerModeFonction(feature, mode);
  }

  dc1394error_t dc1394_feature_set_power(dc1394camera_t* camera, dc1394feature_t feature, dc1394switch_t)
  {
    CAMERA_OU_ECHEC("dc1394_feature_set_power");
    dc1394feature_info_t info;
    // The switch itself is not applied: the call only answers whether the camera has the feature,
    // and its state stays as it was.
    return LireFonctionDisponible(*c, feature, info);
  }

  dc1394error_t dc1394_feature_get_value(dc1394camera_t* camera, dc1394feature_t feature, uint32_t* value)
  {
    CAMERA_OU_ECHEC("dc1394_feature_get_value");
    dc1394feature_info_t info;
    // This is the integer value field; the absolute one has its own call, which asks the camera
    // directly.
    const dc1394error_t statut = LireFonctionDisponible(*c, feature, info);
    *value = info.value;
    return statut;
  }

  dc1394error_t dc1394_feature_set_value(dc1394camera_t* camera, dc1394feature_t, uint32_t)
  {
    CAMERA_OU_ECHEC("dc1394_feature_set_value");
    // Integer values are refused for every feature once the handle is accepted. A client changes a
    // feature through dc1394_feature_set_absolute_value.
    return DC1394_INVALID_FEATURE;
  }

  dc1394error_t dc1394_feature_set_absolute_control(dc1394camera_t* camera, dc1394feature_t feature, dc1394switch_t pwr)
  {
    CAMERA_OU_ECHEC("dc1394_feature_set_absolute_control");
    // The camera decides here, by feature, whether absolute control can be switched; nothing is
    // filtered before it.
    return c->FixerCommandeAbsolue(feature, pwr);
  }

  dc1394error_t dc1394_feature_set_absolute_value(dc1394camera_t* camera, dc1394feature_t feature, float value)
  {
    CAMERA_OU_ECHEC("dc1394_feature_set_absolute_value");
    return c->FixerValeurAbsolue(feature, value);
  }

  dc1394error_t dc1394_feature_get_absolute_value(dc1394camera_t* camera, dc1394feature_t feature, float* value)
  {
    CAMERA_OU_ECHEC("dc1394_feature_get_absolute_value");
    return c->LireValeurAbsolue(feature, value);
  }

  // Vendor features of AVT cameras: the virtual camera is not one.
  dc1394error_t dc1394_avt_get_auto_gain(dc1394camera_t* camera, uint32_t*, uint32_t*)
  {
    // The handle is still checked first, so a bad one gives the same error as elsewhere. The two
    // outputs are left unwritten, as they are in the shutter reading below.
    CAMERA_OU_ECHEC("dc1394_avt_get_auto_gain");
    return DC1394_FUNCTION_NOT_SUPPORTED;
  }

  dc1394error_t dc1394_avt_set_auto_gain(dc1394camera_t* camera, uint32_t, uint32_t)
  {
    // Refused without looking at the limits, so no gain range is kept.
    CAMERA_OU_ECHEC("dc1394_avt_set_auto_gain");
    return DC1394_FUNCTION_NOT_SUPPORTED;
  }

  dc1394error_t dc1394_avt_get_auto_shutter(dc1394camera_t* camera, uint32_t*, uint32_t*)
  {
    CAMERA_OU_ECHEC("dc1394_avt_get_auto_shutter");
    return DC1394_FUNCTION_NOT_SUPPORTED;
  }

  dc1394error_t dc1394_avt_set_auto_shutter(dc1394camera_t* camera, uint32_t, uint32_t)
  {
    CAMERA_OU_ECHEC("dc1394_avt_set_auto_shutter");
    return DC1394_FUNCTION_NOT_SUPPORTED;
  }

} // extern "C"
