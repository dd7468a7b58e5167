#pragma once
// The simulated lab as the virtual camera sees it (TALVEX_LAB=NAME): at each frame's exposure time
// it reads the legs' strokes from the lab's plant segment, works out the plate's pose by the
// platform's forward kinematics, renders the target on it and keeps the frame's ground truth.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <goughkin/CCinematiqueGough.h>
#include <labsim/CRenduScene.h>
#include <labsim/CSegmentPlante.h>
#include <scene/LectureScene.h>

#include "dc1394sim/CJournal.h"
#include "dc1394sim/CReglages.h"
#include "dc1394sim/CSequenceImages.h"

namespace dc1394sim
{

// A lab that cannot be used (its segment or settings file); what() is the line to print.
class CErreurLab : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

class CSceneLab
{
public:
  // On the virtual clock the camera's times are the legs' virtual seconds.
  CSceneLab(const CReglagesLab& reglages, bool horlogeVirtuelle, CJournal& journal);
  ~CSceneLab();
  CSceneLab(const CSceneLab&) = delete;
  CSceneLab& operator=(const CSceneLab&) = delete;

  // An image of the frames' size (the floor alone).
  CImageGrise FormerImageVide() const;
  // The frame exposed at `instant` (camera seconds); `prochain` is the next frame's time, whose
  // sample the legs keep on the virtual clock. `verite` gets the frame's ground truth, the line of
  // the truth file without its index.
  CImageGrise Rendre(double instant, double prochain, std::string& verite);
  // A frame delivered, the `indice`-th from 0: its line in the truth file.
  void EcrireVerite(long indice, const std::string& verite);

private:
  void Signaler(const std::string& texte);

  CReglagesLab mReglages;
  bool mHorlogeVirtuelle;
  CJournal& mJournal;
  CCinematiqueGough mCinematique;
  scene::CSceneLabo mScene;
  labsim::CSegmentPlante mSegment;
  labsim::CRenduScene mRendu;
  std::array<double, 6> mCoursesDepart{};
  std::optional<CPosePlateau> mDernierePose; // Newton's start for the next frame
  std::FILE* mVerite = nullptr;
  bool mFinJambesSignalee = false;
  bool mSansPlaque = false;
  bool mPerteSignalee = false;
  bool mHorlogesSignalees = false;
};

} // namespace dc1394sim
