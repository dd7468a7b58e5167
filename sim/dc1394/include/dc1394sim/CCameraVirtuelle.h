#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <dc1394/dc1394.h>

#include "dc1394sim/CSequenceImages.h"
#include "dc1394sim/CHorloge.h"
#include "dc1394sim/CJournal.h"
#include "dc1394sim/CMode.h"
#include "dc1394sim/CReglages.h"
#include "dc1394sim/CSceneLab.h"

namespace dc1394sim
{

class CCanalIsochrone;

// One virtual IIDC camera: its video modes and rates, its isochronous transmission, and the
// capture's ring of DMA buffers, filled at the frame rate by the camera's clock. Frames that
// arrive while every buffer is full or out are dropped, as on the bus. Each member answers the
// libdc1394 call of the same role; a misuse goes to the journal and the call fails.
class CCameraVirtuelle
{
public:
  // With a lab scene, the camera renders it instead of playing footage, and writes its truth.
  CCameraVirtuelle(const CReglagesCamera& reglages, unsigned numero, CHorloge& horloge, CJournal& journal,
                   CSceneLab* scene = nullptr);
  CCameraVirtuelle(const CCameraVirtuelle&) = delete;
  CCameraVirtuelle& operator=(const CCameraVirtuelle&) = delete;
  ~CCameraVirtuelle();

  // What libdc1394 tells of this camera (each handle gets a copy).
  const dc1394camera_t& Description() const { return mDescription; }
  uint64_t LireGuid() const { return mDescription.guid; }

  dc1394error_t ListerModes(dc1394video_modes_t* modes);
  dc1394error_t LireMode(dc1394video_mode_t* mode);
  dc1394error_t FixerMode(dc1394video_mode_t mode);
  dc1394error_t ListerCadences(dc1394video_mode_t mode, dc1394framerates_t* cadences);
  dc1394error_t LireCadence(dc1394framerate_t* cadence);
  dc1394error_t FixerCadence(dc1394framerate_t cadence);
  dc1394error_t LireTailleImage(dc1394video_mode_t mode, uint32_t* largeur, uint32_t* hauteur);
  dc1394error_t LireCodage(dc1394video_mode_t mode, dc1394color_coding_t* codage);
  dc1394error_t ListerCodages(dc1394video_mode_t mode, dc1394color_codings_t* codages);
  dc1394error_t FixerCodage(dc1394video_mode_t mode, dc1394color_coding_t codage);

  dc1394error_t FixerAlimentation(dc1394switch_t etat);
  bool EstAlimentee() const;
  dc1394error_t LireVitesseIso(dc1394speed_t* vitesse);
  dc1394error_t FixerVitesseIso(dc1394speed_t vitesse);
  dc1394error_t LireModeOperation(dc1394operation_mode_t* mode);
  dc1394error_t FixerModeOperation(dc1394operation_mode_t mode);

  dc1394error_t LireTransmission(dc1394switch_t* etat);
  // `poignee` is the handle that asks (the one whose release while it transmits is reported).
  dc1394error_t FixerTransmission(dc1394switch_t etat, dc1394camera_t* poignee = nullptr);

  // The capture belongs to the handle that set it up: its frames name that handle, and only that
  // handle dequeues, enqueues and stops it. The camera's channel is the bus's: a second capture,
  // of another handle or another program, fails for want of it.
  dc1394error_t DemarrerCapture(uint32_t tampons, dc1394camera_t* poignee);
  dc1394error_t ArreterCapture(dc1394camera_t* poignee);
  dc1394error_t Extraire(dc1394camera_t* poignee, dc1394capture_policy_t politique, dc1394video_frame_t** trame);
  dc1394error_t Rendre(dc1394camera_t* poignee, dc1394video_frame_t* trame);

  // The features: only the frame rate (Format 7, when the camera has it) is available.
  dc1394error_t LireFonction(dc1394feature_info_t* info);
  dc1394error_t FixerModeFonction(dc1394feature_t fonction, dc1394feature_mode_t mode);
  dc1394error_t FixerCommandeAbsolue(dc1394feature_t fonction, dc1394switch_t etat);
  dc1394error_t FixerValeurAbsolue(dc1394feature_t fonction, float valeur);
  dc1394error_t LireValeurAbsolue(dc1394feature_t fonction, float* valeur);

  // dc1394_camera_free of a handle: a capture it left set up, or a transmission it left on, is a
  // misuse; the capture is stopped.
  void Liberer(dc1394camera_t* poignee);
  bool EstEnCapture() const;
  bool EstEnTransmission() const;
  // At the end of the process: the capture must have been stopped, the transmission too.
  void Terminer();

private:
  struct CTampon
  {
    enum class Etat
    {
      Libre,
      Plein,
      Sorti
    };
    Etat etat = Etat::Libre;
    long sequence = 0;
    long image = 0;
    double arrivee = 0;
    std::vector<unsigned char> donnees;
    std::unique_ptr<dc1394video_frame_t> trame;
    std::string verite; // the lab's truth of the frame
  };

  bool EstFonctionCadenceActive() const;
  // Whether frames come at all: powered, transmitting within the path's speed, not waiting for a trigger.
  bool EstEmettrice() const;
  // The capture of `poignee`, or a misuse reported for `appel`.
  bool VerifierProprietaire(dc1394camera_t* poignee, const char* appel);
  double CalculerPeriode() const;
  bool EstModeListe(dc1394video_mode_t mode) const;
  std::optional<CMode> TrouverModeCourant() const;
  // Brings the ring up to the clock: every frame period elapsed since the last look is a frame.
  void Rattraper(double maintenant);
  // Time of frame `numero` since the last restart of the frame timing (1: the first).
  double CalculerHeureArrivee(long numero) const;
  // Every frame up to `numero` since the last restart has come.
  void ArriverJusqua(long numero);
  void ArriverTrame(double arrivee);
  // Restarts the frame timing at now (after a change of transmission or rate).
  void RecommencerTrames();
  std::string Nommer() const;

  CReglagesCamera mReglages;
  CHorloge& mHorloge;
  CJournal& mJournal;
  CSceneLab* mScene;
  CSequenceImages mSequenceImages;
  CImageGrise mPremiereImage;
  std::string mVendeur;
  std::string mModele;
  dc1394camera_t mDescription{};

  mutable std::mutex mMutex;
  dc1394video_mode_t mMode;
  dc1394framerate_t mCadence;
  dc1394color_coding_t mCodageFormat7 = DC1394_COLOR_CODING_MONO8;
  dc1394feature_mode_t mModeFonctionCadence = DC1394_FEATURE_MODE_AUTO;
  bool mCommandeAbsolue = false;
  float mValeurAbsolue = 15.0f;
  bool mTransmission = false;
  dc1394camera_t* mPoigneeTransmission = nullptr; // the handle that turned it on
  bool mAlimentee = true;
  dc1394speed_t mVitesseIso;
  dc1394operation_mode_t mModeOperation;
  std::unique_ptr<CCanalIsochrone> mCanal;
  std::condition_variable mReveil; // a dequeue that waits for a camera that sends nothing
  bool mCapture = false;
  dc1394camera_t* mProprietaire = nullptr; // the handle of the capture
  double mOrigine = 0;                     // time of the last restart of the frame timing
  long mArrivees = 0;                      // frame periods elapsed since mOrigine
  long mDeparts = 0;                       // restarts of the frame timing, so a wait knows one came meanwhile
  long mImageSuivante = 0;
  bool mFinSequence = false;
  long mSequence = 0;
  long mLivrees = 0;
  bool mDebranchee = false;
  std::vector<CTampon> mTampons;
};

} // namespace dc1394sim
