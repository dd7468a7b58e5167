#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include <visp3/core/vpImage.h>
#include <visp3/io/vpVideoReader.h>

#include "CCamera.h"

// The footage cannot be read; the message says what is wrong, in one line.
class CErreurRelecture : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// The slowest pace accepted: slower, a frame's period would not fit the clock's durations.
constexpr double kImagesParSecondeMin = 0.001;

// A camera that replays recorded footage read with ViSP's video reader: an image sequence
// named by a printf-style pattern (dir/image.%04d.pgm) or a video file. Frames come at the
// pace of a camera: each grab blocks until one period after the previous frame (at once when
// the caller is late). At the end of the footage it starts again from the first frame when
// it loops, and otherwise fails as an unplugged camera would. A frame of a sequence that cannot
// be read, or whose size is not the first frame's, fails the grab after a line on standard
// error that names its file.
class CCameraRelecture final : public CCamera
{
public:
  // Reads the first frame; throws CErreurRelecture when the footage cannot be read.
  // imagesParSeconde must be at least kImagesParSecondeMin.
  CCameraRelecture(const std::string& motif, double imagesParSeconde, bool boucler);
  ~CCameraRelecture() override;

  // Gives I the first frame; the first grab delivers that frame again.
  void Ouvrir(vpImage<unsigned char>& I) override;
  // The footage's working rate is the pace given at construction: the pace starts here.
  void FixerCadenceStandard() override;
  void Acquerir(vpImage<unsigned char>& I) override;
  // The frame's time in the footage as played: its rank among the frames delivered (from 0)
  // times the period.
  double InstantTrame() const override;

private:
  void Rembobiner();
  bool LireSuivante(vpImage<unsigned char>& I);
  bool LireImageDeSequence(vpImage<unsigned char>& I);
  void Attendre();

  std::string mMotif;
  std::chrono::steady_clock::duration mPeriode;
  bool mBoucler;
  std::unique_ptr<vpVideoReader> mLecteur;
  vpImage<unsigned char> mPremiereImage;
  bool mDerniereLivree = false;
  long mNumeroAttendu = 0; // of a sequence's next frame
  long mImagesLivrees = 0;

  std::chrono::steady_clock::time_point mProchaineImage;
};
