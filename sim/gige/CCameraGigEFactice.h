#pragma once

#include <memory>
#include <string>

#include "dc1394sim/CJournal.h"
#include "dc1394sim/CSequenceImages.h"

struct _ArvGvFakeCamera;
struct _ArvBuffer;

// What the fake GigE Vision camera is asked to be.
struct CReglagesGigE
{
  std::string numeroSerie = "TALVEX01";
  std::string motif;        // footage, a printf pattern of the image number from 1
  bool boucler = true;      // after the last image, the first again; else the last again
  double pertes = 0.0;      // ratio of stream packets lost
  unsigned graine = 1;      // of the losses
  long trames = -1;         // frames sent before the stream stops (-1: never stops)
  bool sansCadence = false; // no AcquisitionFrameRate feature: the rate cannot be set
  std::string formatPixels = "Mono8";
  double cadenceImposee = 0; // frames per second whatever the client set (0: as set)
};

// Aravis's fake GigE Vision camera on 127.0.0.1, at the footage's size, filling each frame with the
// next footage image. Its journal lists the frames sent whole, in order.
class CCameraGigEFactice
{
public:
  // Throws std::runtime_error when the footage cannot be read or the camera cannot start.
  explicit CCameraGigEFactice(const CReglagesGigE& reglages);
  ~CCameraGigEFactice();
  CCameraGigEFactice(const CCameraGigEFactice&) = delete;
  CCameraGigEFactice& operator=(const CCameraGigEFactice&) = delete;

  // Stops the camera (its thread ends) and closes the journal of the last frame.
  void Arreter();
  const dc1394sim::CJournal& Journal() const { return mJournal; }

private:
  static void Remplir(_ArvBuffer* tampon, void* camera, unsigned, unsigned, int);
  void RemplirTrame(_ArvBuffer* tampon);
  void Clore(bool entamee);

  CReglagesGigE mReglages;
  dc1394sim::CSequenceImages mFilm;
  dc1394sim::CImageGrise mPremiere;
  long mNombreImages = 0;
  std::string mFichierXml;
  _ArvGvFakeCamera* mCamera = nullptr;
  dc1394sim::CJournal mJournal;
  long mTrame = -1;  // the frame under way
  long mImage = -1;  // its footage image
  double mEnvoi = 0; // when it was filled, seconds of the monotonic clock
};
