#pragma once

#include <string>
#include <vector>

#include "CCamera.h"

// A V4L2 video capture device (a UVC webcam, a frame grabber) through the kernel interface, with
// mmap buffers. ViSP's own V4L2 grabber offers 25 and 50 frames per second only, hence this one.
// Frames come as 8-bit grey: GREY, or the luma of YUYV; a device in another format is set to GREY
// (or YUYV), and refused when it takes neither.
// Its operations may be called from any one thread at a time.
class CCameraV4L2 final : public CCamera
{
public:
  explicit CCameraV4L2(std::string noeud = "/dev/video0");
  ~CCameraV4L2() override;

  // Opens the node, checks that it captures video by streaming, sets the format and maps a ring of
  // buffers; grabs nothing.
  void Ouvrir(vpImage<unsigned char>& I) override;
  // 7.5 frames per second, or the nearest rate the device offers, said on standard error; throws
  // when the device's frame rate cannot be set at all.
  void FixerCadenceStandard() override;
  // The next complete frame: frames the driver flags as errors are counted and skipped. Throws
  // when no complete frame comes within kDelaiTrameMs.
  void Acquerir(vpImage<unsigned char>& I) override;
  // "v4l2 DRIVER CARD NODE" once open.
  std::string Decrire() const override;

  long CompterTramesIncompletes() const { return mIncompletes; }

  // How long a grab waits for a complete frame: fifteen periods at 7.5 frames per second.
  static constexpr int kDelaiTrameMs = 2000;

private:
  struct CTampon
  {
    void* memoire = nullptr;
    size_t longueur = 0;
  };
  void Fermer();
  int Commander(unsigned long requete, void* argument) const;

  std::string mNoeud;
  int mFd = -1;
  std::vector<CTampon> mTampons;
  bool mFlux = false;
  bool mYuyv = false;
  unsigned mLargeur = 0;
  unsigned mHauteur = 0;
  unsigned mOctetsParLigne = 0;
  std::string mDescription;
  long mIncompletes = 0;
};
