#include "CCameraCapture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <visp3/core/vpDisplay.h>
#include <visp3/core/vpImagePoint.h>
#include <visp3/io/vpImageIo.h>

#include "Console.h"

namespace
{
const unsigned int kMarge = 8; // between the two views
const std::string kExtension = ".png";

// "shots/a.png" gives "shots", "a.png" gives "." and "/a.png" gives "/", where the plain cut would
// give an empty name.
std::string Dossier(const std::string& fichier)
{
  const std::string::size_type barre = fichier.find_last_of('/');
  if (barre == std::string::npos) {
    return ".";
  }
  return barre == 0 ? "/" : fichier.substr(0, barre);
}

// The process's umask, read while the program has no other thread (umask() sets it to read it).
mode_t LireMasque()
{
  static const mode_t masque = [] {
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return masque;
}

// A new empty file beside `fichier`, with the same extension (ViSP picks the format by it);
// its name, or "" with errno set.
std::string CreerTemporaire(const std::string& fichier)
{
  std::string modele = Dossier(fichier) + "/.talvex-capture-XXXXXX" + kExtension;
  const int fd = mkstemps(modele.data(), static_cast<int>(kExtension.size()));
  if (fd < 0) {
    return "";
  }
  fchmod(fd, 0666 & ~LireMasque()); // what a file written in place would get
  close(fd);
  return modele;
}

void VerifierChemin(const std::string& fichier)
{
  // The size test also keeps the subtraction below from wrapping, and refuses a bare ".png".
  if (fichier.size() <= kExtension.size() ||
      fichier.compare(fichier.size() - kExtension.size(), kExtension.size(), kExtension) != 0 ||
      fichier.back() == '/') {
    throw CErreurCapture("--screenshot " + fichier + ": the file name must end in " + kExtension);
  }
  struct stat etat;
  // A failing stat is let through: a destination that does not exist yet is the normal case.
  if (::stat(fichier.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode)) {
    throw CErreurCapture("--screenshot " + fichier + ": is a directory");
  }
  const std::string essai = CreerTemporaire(fichier);
  if (essai.empty()) {
    throw CErreurCapture("--screenshot " + fichier + ": cannot write in " + Dossier(fichier) + ": " +
                         std::strerror(errno));
  }
  std::remove(essai.c_str());
}
} // namespace

CCameraCapture::CCameraCapture(std::unique_ptr<CCamera> camera, std::string fichier)
  : mCamera(std::move(camera)), mFichier(std::move(fichier))
{
  // Checks the member, because the parameter has just been moved from.
  VerifierChemin(mFichier);
}

void CCameraCapture::Ouvrir(vpImage<unsigned char>& I)
{
  mCamera->Ouvrir(I);
}

void CCameraCapture::FixerCadenceStandard()
{
  mCamera->FixerCadenceStandard();
}

void CCameraCapture::Acquerir(vpImage<unsigned char>& I)
{
  // Grab 0 is the camera start-up's; grabs 1 and 2 are the tracking thread's first two.
  const int numero = mAcquisitions++;
  if (I.display != nullptr && (numero == 1 || numero == 2)) {
    vpDisplay::getImage(I, numero == 1 ? mApresClic : mApresSuivi);
    if (numero == 2) {
      Ecrire();
    }
  }
  mCamera->Acquerir(I);
}

void CCameraCapture::Ecrire()
{
  // The taller view sets the height and white fills the rest: two 640x480 views give 1288x480.
  const unsigned int hauteur = std::max(mApresClic.getHeight(), mApresSuivi.getHeight());
  const unsigned int largeur = mApresClic.getWidth() + kMarge + mApresSuivi.getWidth();
  vpImage<vpRGBa> cote_a_cote(hauteur, largeur, vpRGBa(255, 255, 255));
  cote_a_cote.insert(mApresClic, vpImagePoint(0, 0));
  cote_a_cote.insert(mApresSuivi, vpImagePoint(0, mApresClic.getWidth() + kMarge));
  // Failure is assumed first; the successful rename alone changes it.
  mEtat = CEtat::Echouee;
  std::string raison;
  const std::string temporaire = CreerTemporaire(mFichier);
  if (temporaire.empty()) {
    raison = std::strerror(errno);
  } else {
    // Whatever the writer throws, tracking goes on: the failure is the screenshot's alone.
    try {
      vpImageIo::write(cote_a_cote, temporaire, vpImageIo::IO_SYSTEM_LIB_BACKEND); // libpng for PNG
      if (std::rename(temporaire.c_str(), mFichier.c_str()) == 0) {
        mEtat = CEtat::Ecrite;
      } else {
        raison = std::strerror(errno);
      }
    } catch (const std::exception& e) {
      raison = e.what();
    } catch (...) {
      raison = "the image writer failed";
    }
    // After a successful rename the temporary name is gone, so there is something to remove only
    // on failure.
    if (mEtat != CEtat::Ecrite) {
      std::remove(temporaire.c_str());
    }
  }
  if (mEtat != CEtat::Ecrite) {
    EcrireEtVider(stderr, "talvex-replay: cannot write the screenshot " + mFichier + ": " + raison + "\n");
  }
}
