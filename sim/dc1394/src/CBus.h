#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <dc1394/dc1394.h>

#include "dc1394sim/CCameraVirtuelle.h"
#include "dc1394sim/CHorloge.h"
#include "dc1394sim/CJournal.h"
#include "dc1394sim/CReglages.h"

struct __dc1394_t
{
  bool libre = false;
};

namespace dc1394sim
{

// The bus as the process sees it through libdc1394: the library contexts and camera lists it
// handed out, and the cameras on the bus. Lives as long as the process (threads may still call
// while it exits); the report is written when the process ends.
class CBus
{
public:
  static CBus& Acceder();

  // A context, or null when the settings make dc1394_new fail.
  dc1394_t* CreerContexte();
  void LibererContexte(dc1394_t* contexte);
  // The context, or null after a misuse (unknown or freed) reported for `fonction`.
  dc1394_t* VerifierContexte(dc1394_t* contexte, const char* fonction);

  dc1394camera_list_t* CreerListe();
  void LibererListe(dc1394camera_list_t* liste);

  // A new handle on the camera of that GUID (null when there is none).
  dc1394camera_t* CreerPoignee(dc1394_t* contexte, uint64_t guid);
  void LibererPoignee(dc1394camera_t* camera);
  // The open camera behind a handle, or null after a misuse reported for `fonction`.
  CCameraVirtuelle* TrouverCamera(dc1394camera_t* camera, const char* fonction);

  bool DoitEchouerCameraNew() const { return mReglages.echecCameraNew; }
  CJournal& AccederJournal() { return mJournal; }

  // Checks what must hold at the end and writes the report (see Simulateur.h), when the
  // process used the library.
  void Terminer();
  // Writes the report as things stand; also done at every capture set-up and stop, so that a
  // process killed by a signal leaves the state it died in.
  void EcrireRapport();

private:
  CBus();

  CReglages mReglages;
  std::unique_ptr<CHorloge> mHorloge;
  CJournal mJournal;
  std::unique_ptr<CSceneLab> mScene; // the lab the first camera renders
  bool mLabEnPanne = false;          // a lab that cannot be used: dc1394_new fails
  std::mutex mMutex;
  std::mutex mMutexRapport;
  // A process that never called libdc1394 (a shell or a tool the preload reached) writes no report.
  bool mUtilise = false;
  std::vector<std::unique_ptr<CCameraVirtuelle>> mCameras;
  std::vector<std::unique_ptr<dc1394_t>> mContextes;
  struct CPoignee
  {
    dc1394camera_t description;
    CCameraVirtuelle* camera;
    dc1394_t* contexte;
    bool libre = false;
  };
  std::vector<std::unique_ptr<CPoignee>> mPoignees;
  struct CListe
  {
    std::unique_ptr<dc1394camera_list_t> liste;
    std::vector<dc1394camera_id_t> ids;
    bool libre = false;
  };
  std::vector<std::unique_ptr<CListe>> mListes;
};

} // namespace dc1394sim
