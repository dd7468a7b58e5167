/*
 * Delivers grey frames from a camera driven through Aravis. Ouvrir connects, settles the pixel
 * format and queues empty buffers on a stream; the acquisition itself starts at the first
 * Acquerir, so the rate can be set in between. A grab pops a buffer, copies its pixels into the
 * image and pushes it back, which keeps the same buffers circulating. The handles live in members,
 * so after an Ouvrir that throws halfway, Fermer still finds and releases them at the next Ouvrir
 * or at destruction.
 */
#include "CCameraGenICam.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <arv.h>
#include <visp3/core/vpFrameGrabberException.h>

namespace
{
const double kImagesParSeconde = 7.5;
// The rate read back may differ by the camera's rounding of its frame period.
const double kToleranceCadence = 0.01;
// Frames the stream may hold while the tracker works on one.
const int kTamponsAnneau = 8;

// Takes ownership of erreur, whose text is copied before it is freed. It may be null, for a check
// that failed without a library error.
[[noreturn]] void Echouer(vpFrameGrabberException::errorFrameGrabberCodeEnum code, const std::string& quoi,
                          GError* erreur)
{
  std::string message = quoi;
  if (erreur != nullptr) {
    message += ": " + std::string(erreur->message);
    g_error_free(erreur);
  }
  throw vpFrameGrabberException(code, message);
}

std::string Texte(const char* valeur)
{
  return valeur != nullptr && *valeur != '\0' ? valeur : "?";
}
} // namespace

CCameraGenICam::CCameraGenICam(std::string identifiant) : mIdentifiant(std::move(identifiant)) {}

// The count is not reset by Ouvrir, so the total covers every opening of this object.
CCameraGenICam::~CCameraGenICam()
{
  Fermer();
  if (mIncompletes > 0) {
    std::fprintf(stderr, "genicam: %ld incomplete frames skipped\n", mIncompletes);
    std::fflush(stderr);
  }
}

// Each step tests its own handle and clears it, so this may run twice, or on a camera that is only
// partly open. The acquisition stops before the stream that receives it goes.
void CCameraGenICam::Fermer()
{
  if (mCamera != nullptr && mAcquisition) {
    arv_camera_stop_acquisition(mCamera, nullptr);
  }
  mAcquisition = false;
  if (mStream != nullptr) {
    g_object_unref(mStream);
    mStream = nullptr;
  }
  if (mCamera != nullptr) {
    g_object_unref(mCamera);
    mCamera = nullptr;
  }
}

void CCameraGenICam::Ouvrir(vpImage<unsigned char>& I)
{
  using E = vpFrameGrabberException;
  Fermer();
  GError* erreur = nullptr;
  mCamera = arv_camera_new(mIdentifiant.empty() ? nullptr : mIdentifiant.c_str(), &erreur);
  if (mCamera == nullptr) {
    Echouer(E::initializationError, "No GenICam camera" + (mIdentifiant.empty() ? "" : " " + mIdentifiant), erreur);
  }
  ArvPixelFormat format = arv_camera_get_pixel_format(mCamera, &erreur);
  // Mono8 and Mono16 stay as found. Another format is changed and then read back, so the test
  // below judges what the camera really uses.
  if (erreur == nullptr && format != ARV_PIXEL_FORMAT_MONO_8 && format != ARV_PIXEL_FORMAT_MONO_16) {
    arv_camera_set_pixel_format(mCamera, ARV_PIXEL_FORMAT_MONO_8, &erreur);
    if (erreur == nullptr) {
      format = arv_camera_get_pixel_format(mCamera, &erreur);
    }
  }
  if (erreur != nullptr || (format != ARV_PIXEL_FORMAT_MONO_8 && format != ARV_PIXEL_FORMAT_MONO_16)) {
    Echouer(E::settingError, "The camera gives neither Mono8 nor Mono16", erreur);
  }
  mSeize = format == ARV_PIXEL_FORMAT_MONO_16;
  gint x = 0;
  gint y = 0;
  gint largeur = 0;
  gint hauteur = 0;
  arv_camera_get_region(mCamera, &x, &y, &largeur, &hauteur, &erreur);
  if (erreur != nullptr || largeur <= 0 || hauteur <= 0) {
    Echouer(E::initializationError, "No frame size", erreur);
  }
  mLargeur = static_cast<unsigned>(largeur);
  mHauteur = static_cast<unsigned>(hauteur);
  arv_camera_set_acquisition_mode(mCamera, ARV_ACQUISITION_MODE_CONTINUOUS, &erreur);
  if (erreur != nullptr) {
    Echouer(E::settingError, "No continuous acquisition", erreur);
  }
  mStream = arv_camera_create_stream(mCamera, nullptr, nullptr, &erreur);
  if (mStream == nullptr) {
    Echouer(E::initializationError, "No stream", erreur);
  }
  // The payload depends on the pixel format, so it is asked for once that is settled.
  const guint taille = arv_camera_get_payload(mCamera, &erreur);
  if (erreur != nullptr || taille == 0) {
    Echouer(E::initializationError, "No payload size", erreur);
  }
  // The stream owns the buffers pushed to it and has only these to fill.
  for (int i = 0; i < kTamponsAnneau; ++i) {
    arv_stream_push_buffer(mStream, arv_buffer_new(taille, nullptr));
  }
  mDescription = "genicam " + Texte(arv_camera_get_vendor_name(mCamera, nullptr)) + " " +
                 Texte(arv_camera_get_model_name(mCamera, nullptr)) + " " +
                 Texte(arv_camera_get_device_id(mCamera, nullptr));
  I.resize(mHauteur, mLargeur);
}

void CCameraGenICam::FixerCadenceStandard()
{
  using E = vpFrameGrabberException;
  if (mCamera == nullptr) {
    throw E(E::initializationError, "Camera not opened");
  }
  GError* erreur = nullptr;
  arv_camera_set_frame_rate(mCamera, kImagesParSeconde, &erreur);
  if (erreur != nullptr) {
    Echouer(E::settingError, "Frame rate refused", erreur);
  }
  const double lue = arv_camera_get_frame_rate(mCamera, &erreur);
  // With this tolerance 7.495 read back passes, and 7.48 is refused.
  if (erreur != nullptr || std::fabs(lue - kImagesParSeconde) > kToleranceCadence) {
    Echouer(E::settingError, "Frame rate not kept: " + std::to_string(lue), erreur);
  }
}

void CCameraGenICam::Acquerir(vpImage<unsigned char>& I)
{
  using E = vpFrameGrabberException;
  if (mStream == nullptr) {
    throw E(E::initializationError, "Camera not opened");
  }
  if (!mAcquisition) {
    GError* erreur = nullptr;
    arv_camera_start_acquisition(mCamera, &erreur);
    if (erreur != nullptr) {
      Echouer(E::initializationError, "Acquisition refused", erreur);
    }
    mAcquisition = true;
  }
  using Horloge = std::chrono::steady_clock;
  // One deadline covers the whole call, skipped frames included: after 1.5 s of damaged frames the
  // next pop waits at most 0.5 s, so a camera that sends nothing usable still ends in the
  // exception.
  const auto limite = Horloge::now() + std::chrono::microseconds(kDelaiTrameUs);
  for (;;) {
    const auto reste = std::chrono::duration_cast<std::chrono::microseconds>(limite - Horloge::now()).count();
    // A negative remainder cast to unsigned would become an enormous wait, hence the test first.
    ArvBuffer* tampon = reste > 0 ? arv_stream_timeout_pop_buffer(mStream, static_cast<guint64>(reste)) : nullptr;
    if (tampon == nullptr) {
      throw E(E::otherError, "No complete frame in time");
    }
    size_t taille = 0;
    const auto* pixels = static_cast<const unsigned char*>(arv_buffer_get_data(tampon, &taille));
    const size_t octets = mSeize ? 2 : 1;
    // The byte count guards the copy below: a 640x480 Mono16 frame needs 614400 bytes. A frame of
    // other dimensions than Ouvrir learned is skipped and counted as well.
    if (arv_buffer_get_status(tampon) != ARV_BUFFER_STATUS_SUCCESS || pixels == nullptr ||
        arv_buffer_get_image_width(tampon) != static_cast<gint>(mLargeur) ||
        arv_buffer_get_image_height(tampon) != static_cast<gint>(mHauteur) ||
        taille < static_cast<size_t>(mLargeur) * mHauteur * octets) {
      ++mIncompletes;
      // Without this, each skipped frame would take one buffer out of the ring until none was
      // left.
      arv_stream_push_buffer(mStream, tampon);
      continue;
    }
    I.resize(mHauteur, mLargeur);
    const size_t n = static_cast<size_t>(mLargeur) * mHauteur;
    for (size_t i = 0; i < n; ++i) {
      I.bitmap[i] = mSeize ? pixels[2 * i + 1] : pixels[i]; // Mono16 is little-endian: its high byte
    }
    arv_stream_push_buffer(mStream, tampon);
    return;
  }
}

std::string CCameraGenICam::Decrire() const
{
  return mDescription;
}
