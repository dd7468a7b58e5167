#include "CCameraCapture.h"

#include <visp3/core/vpDisplay.h>
#include <visp3/core/vpException.h>
#include <visp3/core/vpImagePoint.h>
#include <visp3/io/vpImageIo.h>

#include "Console.h"

namespace
{
const unsigned int kMarge = 8; // between the two views
}

CCameraCapture::CCameraCapture(std::unique_ptr<CCamera> camera, std::string fichier)
  : mCamera(std::move(camera)), mFichier(std::move(fichier))
{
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
  const unsigned int hauteur = std::max(mApresClic.getHeight(), mApresSuivi.getHeight());
  const unsigned int largeur = mApresClic.getWidth() + kMarge + mApresSuivi.getWidth();
  vpImage<vpRGBa> cote_a_cote(hauteur, largeur, vpRGBa(255, 255, 255));
  cote_a_cote.insert(mApresClic, vpImagePoint(0, 0));
  cote_a_cote.insert(mApresSuivi, vpImagePoint(0, mApresClic.getWidth() + kMarge));
  try {
    vpImageIo::write(cote_a_cote, mFichier, vpImageIo::IO_SYSTEM_LIB_BACKEND); // libpng for PNG
    mEcrite = true;
  } catch (const vpException& e) {
    EcrireEtVider(stderr, "talvex-replay: cannot write the screenshot " + mFichier + ": " + e.getMessage() + "\n");
  }
}
