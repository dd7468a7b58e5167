#pragma once

#include <memory>
#include <string>

#include "CCamera.h"

struct _ArvCamera;
struct _ArvStream;

// A GenICam camera (GigE Vision, USB3 Vision) through Aravis: the one whose device ID is given, or
// the first found. Frames come as 8-bit grey: Mono8, or Mono16 by its high byte; a camera in
// another pixel format is set to Mono8, and refused when it cannot take it.
// Its operations may be called from any one thread at a time.
class CCameraGenICam final : public CCamera
{
public:
  // An empty ID: the first camera found.
  explicit CCameraGenICam(std::string identifiant = {});
  ~CCameraGenICam() override;

  // Connects, sets the pixel format, and prepares a stream with a ring of buffers; grabs nothing.
  void Ouvrir(vpImage<unsigned char>& I) override;
  // AcquisitionFrameRate to 7.5 frames per second, read back; throws when the camera does not
  // keep that rate (no such feature, out of its range, another value read back).
  void FixerCadenceStandard() override;
  // The next complete frame: incomplete ones (lost packets) are counted and skipped. Throws when
  // no complete frame comes within kDelaiTrame.
  void Acquerir(vpImage<unsigned char>& I) override;
  // "genicam VENDOR MODEL ID" once open.
  std::string Decrire() const override;

  // Incomplete frames skipped so far.
  long CompterTramesIncompletes() const { return mIncompletes; }

  // How long a grab waits for a complete frame: fifteen periods at 7.5 frames per second.
  static constexpr long kDelaiTrameUs = 2000000;

private:
  void Fermer();

  std::string mIdentifiant;
  _ArvCamera* mCamera = nullptr;
  _ArvStream* mStream = nullptr;
  bool mAcquisition = false;
  bool mSeize = false; // Mono16
  unsigned mLargeur = 0;
  unsigned mHauteur = 0;
  std::string mDescription;
  long mIncompletes = 0;
};
