#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <visp3/core/vpImage.h>
#include <visp3/core/vpRGBa.h>

#include "CCamera.h"

// A screenshot file that cannot be written; the message says why, in one line.
class CErreurCapture : public std::invalid_argument
{
public:
  using std::invalid_argument::invalid_argument;
};

// A camera that also takes a screenshot of the tracker's window: what the window shows when
// the tracking thread asks for its first frame (the clicked frame and its green cross) and for
// its second one (the first tracked frame and its red crosses), side by side in one PNG.
// It relies on the tracker grabbing into the image that its window shows, and reads the
// window on the thread that grabs, which is the one that uses the window at that moment.
// The file appears whole or not at all: it is written under a temporary name beside it, then
// renamed.
class CCameraCapture final : public CCamera
{
public:
  enum class CEtat
  {
    NonAtteinte, // tracking has not reached its first frame
    Ecrite,
    Echouee // the write failed; a line on standard error said why
  };

  // Throws CErreurCapture when the file cannot be a PNG written there: its name does not end
  // in .png, it is a directory, or its directory does not exist or cannot be written.
  CCameraCapture(std::unique_ptr<CCamera> camera, std::string fichier);

  void Ouvrir(vpImage<unsigned char>& I) override;
  void FixerCadenceStandard() override;
  void Acquerir(vpImage<unsigned char>& I) override;

  // Read it after the tracking thread has been joined.
  CEtat Etat() const { return mEtat; }

private:
  void Ecrire();

  std::unique_ptr<CCamera> mCamera;
  std::string mFichier;
  int mAcquisitions = 0;
  vpImage<vpRGBa> mApresClic;
  vpImage<vpRGBa> mApresSuivi;
  CEtat mEtat = CEtat::NonAtteinte;
};
