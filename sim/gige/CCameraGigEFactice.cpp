/*
 * Runs Aravis's fake camera at the size of recorded footage and fills each frame with the next
 * image. Construction reads the first image, sets the packet filter, writes a temporary
 * description and starts the camera, whose thread then calls back for each frame. Whether a frame
 * lost a packet is known only once the next one begins, so each fill first closes the journal
 * entry of the frame before. Stopping joins the thread, then closes the last frame.
 */
#include "CCameraGigEFactice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include <arv.h>
#include <unistd.h>

#include "PertePaquets.h"

namespace
{
const char* const kInterface = "127.0.0.1";

double Maintenant()
{
  // The monotonic clock does not jump when the system time is changed. 5 s and 250000000 ns give
  // 5.25.
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The fake camera's own description, where a camera without a frame-rate feature has it under
// another name.
std::string EcrireDescription(bool sansCadence)
{
  ArvFakeCamera* modele = arv_fake_camera_new("modele");
  size_t taille = 0;
  const char* xml = arv_fake_camera_get_genicam_xml(modele, &taille);
  // Copied by length before the model is released, since the text may belong to it.
  std::string texte(xml, taille);
  g_object_unref(modele);
  if (sansCadence) {
    const std::string nom = "Name=\"AcquisitionFrameRate\"";
    const auto position = texte.find(nom);
    if (position == std::string::npos) {
      throw std::runtime_error("the fake camera has no AcquisitionFrameRate feature to remove");
    }
    texte.replace(position, nom.size(), "Name=\"AcquisitionFrameRateFixed\"");
  }
  char chemin[] = "/tmp/talvex-gige-XXXXXX.xml";
  // 4 is the length of ".xml", the suffix mkstemps keeps after the X's it replaces in chemin. The
  // file outlives this function; its owner removes it.
  const int fd = mkstemps(chemin, 4);
  if (fd < 0) {
    throw std::runtime_error("cannot write the camera's description");
  }
  close(fd);
  std::ofstream(chemin, std::ios::binary) << texte;
  return chemin;
}

guint32 FormatPixels(const std::string& nom)
{
  if (nom == "Mono8") {
    return ARV_PIXEL_FORMAT_MONO_8;
  }
  if (nom == "Mono16") {
    return ARV_PIXEL_FORMAT_MONO_16;
  }
  throw std::runtime_error("unknown pixel format " + nom + " (Mono8 or Mono16)");
}
} // namespace

CCameraGigEFactice::CCameraGigEFactice(const CReglagesGigE& reglages) : mReglages(reglages), mFilm(reglages.motif)
{
  // Gives the frame size, and stands in later for any image that cannot be read.
  auto premiere = mFilm.LireImage(0);
  if (!premiere) {
    throw std::runtime_error("cannot read the footage's first image from " + reglages.motif);
  }
  mPremiere = std::move(*premiere);
  mNombreImages = mFilm.CompterImages();
  FixerPertePaquets(reglages.pertes, reglages.graine);
  FixerArretEmission(reglages.trames);

  mFichierXml = EcrireDescription(reglages.sansCadence);
  mCamera = arv_gv_fake_camera_new_full(kInterface, reglages.numeroSerie.c_str(), mFichierXml.c_str());
  if (mCamera == nullptr || !arv_gv_fake_camera_is_running(mCamera)) {
    // A destructor does not run when its constructor throws, so the file is removed here.
    std::remove(mFichierXml.c_str());
    throw std::runtime_error("the fake camera cannot listen on 127.0.0.1 (is another one running?)");
  }
  ArvFakeCamera* camera = arv_gv_fake_camera_get_fake_camera(mCamera);
  arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_WIDTH, mPremiere.largeur);
  arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_HEIGHT, mPremiere.hauteur);
  arv_fake_camera_write_register(camera, ARV_FAKE_CAMERA_REGISTER_PIXEL_FORMAT, FormatPixels(reglages.formatPixels));
  arv_fake_camera_set_fill_pattern(camera, reinterpret_cast<ArvFakeCameraFillPattern>(&CCameraGigEFactice::Remplir),
                                   this);
}

CCameraGigEFactice::~CCameraGigEFactice()
{
  Arreter();
}

void CCameraGigEFactice::Arreter()
{
  // Makes a second call harmless, as when the destructor follows an explicit stop.
  if (mCamera == nullptr) {
    return;
  }
  g_object_unref(mCamera); // joins the camera's thread
  mCamera = nullptr;
  std::remove(mFichierXml.c_str());
  Clore(TrameCouranteEntamee());
}

void CCameraGigEFactice::Remplir(_ArvBuffer* tampon, void* camera, unsigned, unsigned, int)
{
  static_cast<CCameraGigEFactice*>(camera)->RemplirTrame(tampon);
}

void CCameraGigEFactice::Clore(bool entamee)
{
  if (mTrame < 0) {
    return;
  }
  // With trames at 3, frames 0 to 2 are journalled and frame 3 onward is not.
  if (mReglages.trames >= 0 && mTrame >= mReglages.trames) {
    return; // never sent
  }
  if (entamee) {
    mJournal.Perdue();
  } else {
    mJournal.NoterLivraison(mImage, mEnvoi, mEnvoi);
  }
}

void CCameraGigEFactice::RemplirTrame(_ArvBuffer* tampon)
{
  // Must come before the counter moves: Clore reads the number, image and time of the frame that
  // has just ended, while CommencerTrame returns its loss flag and resets it for the new one.
  Clore(CommencerTrame(mTrame + 1));
  ++mTrame;
  mEnvoi = Maintenant();
  // With 3 images, frame 3 shows image 0 when looping and image 2 otherwise.
  mImage = mReglages.boucler ? mTrame % mNombreImages : std::min(mTrame, mNombreImages - 1);
  if (mReglages.trames < 0 || mTrame < mReglages.trames) {
    mJournal.Arrivee();
  }
  // 25 frames per second give 40000 microseconds. Writing it at each frame overrides a rate the
  // client sets meanwhile.
  if (mReglages.cadenceImposee > 0) {
    // The period of the next frame, which the camera reads once this one is sent.
    arv_fake_camera_write_register(arv_gv_fake_camera_get_fake_camera(mCamera),
                                   ARV_FAKE_CAMERA_REGISTER_ACQUISITION_FRAME_PERIOD_US,
                                   static_cast<guint32>(1e6 / mReglages.cadenceImposee));
  }
  auto image = mFilm.LireImage(mImage);
  const dc1394sim::CImageGrise& source = image ? *image : mPremiere;

  // The buffer's size as given counts the bytes received, not yet set here: the camera's payload is
  // what it holds (the fake camera checks that before it asks for the pixels).
  const size_t taille = arv_fake_camera_get_payload(arv_gv_fake_camera_get_fake_camera(mCamera));
  auto* pixels = static_cast<unsigned char*>(const_cast<void*>(arv_buffer_get_data(tampon, nullptr)));
  const size_t largeur = arv_buffer_get_image_width(tampon);
  const size_t hauteur = arv_buffer_get_image_height(tampon);
  const bool seize = arv_buffer_get_image_pixel_format(tampon) == ARV_PIXEL_FORMAT_MONO_16;
  const size_t octets = seize ? 2 : 1;
  // A client can change the region or format. The frame still goes out and counts, with its pixels
  // unwritten. 640 by 480 in Mono16 needs 614400 bytes.
  if (pixels == nullptr || largeur != source.largeur || hauteur != source.hauteur ||
      taille < largeur * hauteur * octets) {
    mJournal.Noter("frame " + std::to_string(mTrame) + " not filled: the camera's region is not the footage's size");
    return;
  }
  for (size_t i = 0; i < largeur * hauteur; ++i) {
    if (seize) {
      // Little-endian, the footage's grey level in the high byte.
      pixels[2 * i] = 0;
      pixels[2 * i + 1] = source.pixels[i];
    } else {
      pixels[i] = source.pixels[i];
    }
  }
}
