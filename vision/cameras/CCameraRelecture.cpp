#include "CCameraRelecture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include <visp3/core/vpException.h>
#include <visp3/core/vpImageConvert.h>
#include <visp3/core/vpRGBa.h>
#include <visp3/core/vpFrameGrabberException.h>
#include <visp3/io/vpImageIo.h>

#include "MotifSequence.h"

namespace
{
bool EstUneSequence(const std::string& motif)
{
  return motif.find('%') != std::string::npos;
}

bool EstUnFichier(const std::string& chemin)
{
  struct stat etat;
  return ::stat(chemin.c_str(), &etat) == 0 && S_ISREG(etat.st_mode);
}

bool EstUnDossier(const std::string& chemin)
{
  struct stat etat;
  return ::stat(chemin.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode);
}

std::string Dossier(const std::string& motif)
{
  const std::string::size_type barre = motif.find_last_of('/');
  if (barre == std::string::npos) {
    return ".";
  }
  return barre == 0 ? "/" : motif.substr(0, barre);
}

std::string Taille(unsigned int largeur, unsigned int hauteur)
{
  return std::to_string(largeur) + "x" + std::to_string(hauteur);
}

// A frame whose buffer does not hold width x height pixels (a header whose product does not fit
// ViSP's pixel count) cannot be used.
bool EstEntiere(const vpImage<unsigned char>& I)
{
  return static_cast<unsigned long long>(I.getWidth()) * I.getHeight() == I.getSize();
}

// One line on standard error naming the frame that the grab after it refuses.
void SignalerImage(const std::string& fichier, const std::string& raison)
{
  const std::string ligne = "talvex-replay: " + fichier + ": " + raison + "\n";
  std::fwrite(ligne.data(), 1, ligne.size(), stderr);
  std::fflush(stderr);
}

// ViSP reads video files through OpenCV, which tries every capture back-end on a file it cannot
// open: camera and streaming back-ends then probe devices (and leak while doing so). Files need
// only the file readers. A setting already in the environment is kept.
void LimiterLecteursVideo()
{
  static std::once_flag fait;
  std::call_once(fait, [] {
    for (const char* variable :
         {"OPENCV_VIDEOIO_PRIORITY_GSTREAMER", "OPENCV_VIDEOIO_PRIORITY_INTEL_MFX", "OPENCV_VIDEOIO_PRIORITY_V4L2",
          "OPENCV_VIDEOIO_PRIORITY_FIREWIRE", "OPENCV_VIDEOIO_PRIORITY_UEYE", "OPENCV_VIDEOIO_PRIORITY_GPHOTO2"}) {
      setenv(variable, "0", 0);
    }
  });
}

// ViSP knows a file's format by its extension only, and fails without one in a way its callers
// cannot catch as its own.
bool APourExtension(const std::string& chemin)
{
  const std::string::size_type barre = chemin.find_last_of('/');
  const std::string nom = barre == std::string::npos ? chemin : chemin.substr(barre + 1);
  const std::string::size_type point = nom.find_last_of('.');
  return point != std::string::npos && point > 0 && point + 1 < nom.size();
}

// A PGM or PPM file's maximum grey value, which ViSP takes without a look: 0 has no grey level.
// What is wrong with it, "" when nothing (or not such a file).
std::string VerifierValeurMax(const std::string& fichier)
{
  const std::string::size_type point = fichier.find_last_of('.');
  const std::string extension = point == std::string::npos ? "" : fichier.substr(point);
  if (extension != ".pgm" && extension != ".ppm" && extension != ".pnm") {
    return "";
  }
  std::ifstream flux(fichier, std::ios::binary);
  std::string magique;
  flux >> magique;
  long valeurs[3] = {0, 0, 0};
  for (long& valeur : valeurs) {
    while (flux >> std::ws && flux.peek() == '#') {
      flux.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    flux >> valeur;
  }
  if (flux && (magique == "P2" || magique == "P3" || magique == "P5" || magique == "P6") &&
      (valeurs[2] <= 0 || valeurs[2] > 65535)) {
    return "its maximum grey value is " + std::to_string(valeurs[2]) + ", not 1 to 65535";
  }
  return "";
}

// Checks what ViSP's reader would only report vaguely, or not at all.
void VerifierChemin(const std::string& motif)
{
  if (motif.empty()) {
    throw CErreurRelecture("no footage given");
  }
  if (!APourExtension(motif)) {
    throw CErreurRelecture(motif + ": the file name has no extension (such as .pgm or .avi) to tell its format");
  }
  if (EstUneSequence(motif)) {
    VerifierMotif(motif);
    // ViSP takes the directory of a pattern as it stands.
    if (Dossier(motif).find('%') != std::string::npos) {
      throw CErreurRelecture(motif + ": the % signs of a pattern belong in its file name, not in its directory");
    }
    if (!EstUnDossier(Dossier(motif))) {
      throw CErreurRelecture(motif + ": no such directory");
    }
  } else if (!EstUnFichier(motif)) {
    throw CErreurRelecture(motif + ": no such file");
  }
}
} // namespace

CCameraRelecture::CCameraRelecture(const std::string& motif, double imagesParSeconde, bool boucler)
  : mMotif(motif), mBoucler(boucler)
{
  if (!(imagesParSeconde >= kImagesParSecondeMin) || !std::isfinite(imagesParSeconde)) {
    std::ostringstream minimum;
    minimum << kImagesParSecondeMin;
    throw CErreurRelecture("the frame rate must be a number of frames per second of at least " + minimum.str());
  }
  mPeriode = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
    std::chrono::duration<double>(1.0 / imagesParSeconde));
  VerifierChemin(motif);
  LimiterLecteursVideo();
  Rembobiner();
  mProchaineImage = std::chrono::steady_clock::now();
}

CCameraRelecture::~CCameraRelecture() = default;

void CCameraRelecture::Rembobiner()
{
  auto lecteur = std::make_unique<vpVideoReader>();
  try {
    lecteur->setFileName(mMotif);
  } catch (const std::exception&) {
    throw CErreurRelecture(mMotif + ": neither an image sequence pattern (such as dir/image.%04d.pgm)"
                                    " nor the name of a video file");
  }
  if (lecteur->isVideoFormat() && EstUneSequence(mMotif)) {
    throw CErreurRelecture(mMotif + ": a video file name has no % pattern");
  }
  try {
    lecteur->open(mPremiereImage);
  } catch (const std::exception&) {
    if (!lecteur->isVideoFormat() && lecteur->getFirstFrameIndex() < 0) {
      throw CErreurRelecture(mMotif + ": no file matches the pattern");
    }
    if (lecteur->isVideoFormat()) {
      throw CErreurRelecture(mMotif + ": cannot read it as a video");
    }
    throw CErreurRelecture(mMotif + ": cannot read the first frame as an image");
  }
  if (mPremiereImage.getSize() == 0) {
    throw CErreurRelecture(mMotif + ": the first frame is empty");
  }
  if (!EstEntiere(mPremiereImage)) {
    throw CErreurRelecture(mMotif + ": the first frame claims " +
                           Taille(mPremiereImage.getWidth(), mPremiereImage.getHeight()) + " pixels");
  }
  if (!lecteur->isVideoFormat()) {
    const std::string premier = NommerImage(mMotif, lecteur->getFirstFrameIndex());
    const std::string raison = VerifierValeurMax(premier);
    if (!raison.empty()) {
      throw CErreurRelecture(premier + ": " + raison);
    }
  }
  mNumeroAttendu = lecteur->getFirstFrameIndex();
  mLecteur = std::move(lecteur);
  mDerniereLivree = false;
}

void CCameraRelecture::Ouvrir(vpImage<unsigned char>& I)
{
  I = mPremiereImage;
}

void CCameraRelecture::FixerCadenceStandard()
{
  mProchaineImage = std::chrono::steady_clock::now() + mPeriode;
}

void CCameraRelecture::Attendre()
{
  std::this_thread::sleep_until(mProchaineImage);
  const auto maintenant = std::chrono::steady_clock::now();
  mProchaineImage = (mProchaineImage > maintenant ? mProchaineImage : maintenant) + mPeriode;
}

bool CCameraRelecture::LireSuivante(vpImage<unsigned char>& I)
{
  if (mLecteur->isVideoFormat()) {
    if (mDerniereLivree) {
      return false;
    }
    // The colour read tells a frame past the end of a video whose length OpenCV does not know
    // (the reader then moves its last index before the frame asked for); the grey read does not.
    vpImage<vpRGBa> couleur;
    mLecteur->acquire(couleur);
    if (mLecteur->getFrameIndex() > mLecteur->getLastFrameIndex()) {
      return false;
    }
    vpImageConvert::convert(couleur, I);
    mDerniereLivree = mLecteur->end();
    return true;
  }
  return LireImageDeSequence(I);
}

bool CCameraRelecture::LireImageDeSequence(vpImage<unsigned char>& I)
{
  // ViSP's reader would skip the frames that it cannot read, or deliver the previous frame
  // again for a last one: the frames are read one by one, each by its name.
  if (mNumeroAttendu > mLecteur->getLastFrameIndex()) {
    return false;
  }
  const std::string fichier = NommerImage(mMotif, mNumeroAttendu++);
  const std::string raison = VerifierValeurMax(fichier);
  if (!raison.empty()) {
    SignalerImage(fichier, raison);
    throw vpFrameGrabberException(vpFrameGrabberException::otherError, "Frame not readable");
  }
  try {
    vpImageIo::read(I, fichier);
  } catch (const std::exception&) {
    SignalerImage(fichier, EstUnFichier(fichier) ? "cannot read it as an image" : "missing from the sequence");
    throw vpFrameGrabberException(vpFrameGrabberException::otherError, "Frame not readable");
  }
  if (I.getWidth() != mPremiereImage.getWidth() || I.getHeight() != mPremiereImage.getHeight() || !EstEntiere(I)) {
    SignalerImage(fichier, Taille(I.getWidth(), I.getHeight()) + " pixels, unlike the first frame's " +
                             Taille(mPremiereImage.getWidth(), mPremiereImage.getHeight()));
    throw vpFrameGrabberException(vpFrameGrabberException::otherError, "Frame of another size");
  }
  return true;
}

void CCameraRelecture::Acquerir(vpImage<unsigned char>& I)
{
  Attendre();
  if (LireSuivante(I)) {
    ++mImagesLivrees;
    return;
  }
  if (mBoucler) {
    Rembobiner();
    if (LireSuivante(I)) {
      ++mImagesLivrees;
      return;
    }
  }
  throw vpFrameGrabberException(vpFrameGrabberException::otherError, "End of the footage");
}

double CCameraRelecture::InstantTrame() const
{
  if (mImagesLivrees == 0) {
    return std::nan("");
  }
  return static_cast<double>(mImagesLivrees - 1) * std::chrono::duration<double>(mPeriode).count();
}
