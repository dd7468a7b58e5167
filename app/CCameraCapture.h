#pragma once

#include <memory>
#include <string>

#include <visp3/core/vpImage.h>
#include <visp3/core/vpRGBa.h>

#include "CCamera.h"

// A camera that also takes a screenshot of the tracker's window: what the window shows when
// the tracking thread asks for its first frame (the clicked frame and its green cross) and for
// its second one (the first tracked frame and its red crosses), side by side in one PNG.
// It relies on the tracker grabbing into the image that its window shows, and reads the
// window on the thread that grabs, which is the one that uses the window at that moment.
class CCameraCapture final : public CCamera
{
public:
  CCameraCapture(std::unique_ptr<CCamera> camera, std::string fichier);

  void Ouvrir(vpImage<unsigned char>& I) override;
  void FixerCadenceStandard() override;
  void Acquerir(vpImage<unsigned char>& I) override;

  // True once the screenshot is written. Read it after the tracking thread has been joined.
  bool Ecrite() const { return mEcrite; }

private:
  void Ecrire();

  std::unique_ptr<CCamera> mCamera;
  std::string mFichier;
  int mAcquisitions = 0;
  vpImage<vpRGBa> mApresClic;
  vpImage<vpRGBa> mApresSuivi;
  bool mEcrite = false;
};
