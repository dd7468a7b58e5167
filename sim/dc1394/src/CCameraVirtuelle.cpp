/*
 * Simulates one camera: its settings, the times at which its frames arrive, and the DMA buffers
 * they land in. No thread produces frames; calls that need the present state run Rattraper, which
 * makes the frames due since the last origin arrive one by one. A buffer goes from Libre to Plein
 * in ArriverTrame, to Sorti in Extraire and back to Libre in Rendre. The changing state is guarded
 * by mMutex, which the private helpers expect their caller to hold. RecommencerTrames restarts the
 * frame count and tells a waiting Extraire that its frame is void.
 */
#include "dc1394sim/CCameraVirtuelle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "CCanalIsochrone.h"
#include "dc1394sim/Encodage.h"

namespace dc1394sim
{
namespace
{
// Frames per second, announced by LireFonction and enforced by FixerValeurAbsolue. The lower bound
// also keeps the division in CalculerPeriode away from zero.
constexpr float kCadenceMin = 1.875f;
constexpr float kCadenceMax = 60.0f;

std::string NommerMode(dc1394video_mode_t mode)
{
  auto m = TrouverMode(mode);
  return m ? m->nom : "number " + std::to_string(static_cast<int>(mode));
}
} // namespace

CCameraVirtuelle::CCameraVirtuelle(const CReglagesCamera& reglages, unsigned numero, CHorloge& horloge,
                                   CJournal& journal, CSceneLab* scene)
  : mReglages(reglages), mHorloge(horloge), mJournal(journal), mScene(scene), mSequenceImages(reglages.motifImages),
    mVendeur(reglages.vendeur), mModele(reglages.modele), mMode(reglages.mode), mCadence(reglages.cadence),
    mAlimentee(reglages.alimentee), mVitesseIso(reglages.vitesseIso), mModeOperation(reglages.modeOperation),
    mCanal(std::make_unique<CCanalIsochrone>(reglages.dossierBus, reglages.guid + numero))
{
  // This first image is what LireTailleImage measures, so a size can be given before any capture.
  if (mScene) {
    mPremiereImage = mScene->FormerImageVide();
  } else if (auto image = mSequenceImages.LireImage(0)) {
    mPremiereImage = *image;
  } else if (numero == 0) {
    // Said where the user looks: a run on this camera fails at its first grab.
    const std::string texte = "footage " + mSequenceImages.FormerChemin(0) + " cannot be read";
    std::fprintf(stderr, "dc1394sim: %s\n", texte.c_str());
    mJournal.Noter(texte);
  }
  // The feature starts at the standard rate, so switching it to absolute control does not by
  // itself change the speed.
  mValeurAbsolue = static_cast<float>(CalculerImagesParSeconde(reglages.cadence));
  // Cameras get consecutive GUIDs: with a base of 0x100, number 2 is 0x102. The channel in the
  // initialiser list is keyed by the same sum.
  mDescription.guid = reglages.guid + numero;
  mDescription.unit = 0;
  mDescription.iidc_version = DC1394_IIDC_VERSION_1_31;
  // These pointers lead into the camera's own strings, and copies of the description share them,
  // so mVendeur and mModele must not change afterwards.
  mDescription.vendor = mVendeur.data();
  mDescription.model = mModele.data();
  mDescription.vendor_id = 0x0814;
  mDescription.model_id = 0x4361;
  mDescription.bmode_capable = reglages.modeB ? DC1394_TRUE : DC1394_FALSE;
  mDescription.can_switch_on_off = DC1394_TRUE;
}

// Defined here because deleting mCanal needs the full type from CCanalIsochrone.h.
CCameraVirtuelle::~CCameraVirtuelle() = default;

std::string CCameraVirtuelle::Nommer() const
{
  std::ostringstream nom;
  nom << "camera 0x" << std::hex << mDescription.guid;
  return nom.str();
}

bool CCameraVirtuelle::EstModeListe(dc1394video_mode_t mode) const
{
  return std::find(mReglages.modes.begin(), mReglages.modes.end(), mode) != mReglages.modes.end();
}

std::optional<CMode> CCameraVirtuelle::TrouverModeCourant() const
{
  return TrouverMode(mMode);
}

bool CCameraVirtuelle::EstFonctionCadenceActive() const
{
  return mReglages.fonctionCadence && mModeFonctionCadence == DC1394_FEATURE_MODE_MANUAL && mCommandeAbsolue;
}

// Seconds between frames. A positive allure overrides everything; next comes the feature's value,
// in Format 7 only; otherwise the standard rate applies. An allure of 50 gives 0.02 s whatever
// rate the program sets.
double CCameraVirtuelle::CalculerPeriode() const
{
  if (mReglages.allure > 0) {
    return 1.0 / mReglages.allure;
  }
  if (EstFormat7(mMode) && EstFonctionCadenceActive()) {
    return 1.0 / mValeurAbsolue;
  }
  return 1.0 / CalculerImagesParSeconde(mCadence);
}

dc1394error_t CCameraVirtuelle::ListerModes(dc1394video_modes_t* modes)
{
  // The library's struct holds a fixed array, so the configured list has to fit in it.
  modes->num = static_cast<uint32_t>(mReglages.modes.size());
  std::copy(mReglages.modes.begin(), mReglages.modes.end(), modes->modes);
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::LireMode(dc1394video_mode_t* mode)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  *mode = mMode;
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::FixerMode(dc1394video_mode_t mode)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (!EstModeListe(mode)) {
    mJournal.SignalerAbus(Nommer() + ": video mode " + NommerMode(mode) + " set, which the camera does not list");
    return DC1394_INVALID_VIDEO_MODE;
  }
  // ArriverTrame reads mMode for each frame, so a change now would alter the frame size in the
  // middle of a capture.
  if (mCapture) {
    mJournal.SignalerAbus(Nommer() + ": video mode set while the capture is set up");
    return DC1394_CAPTURE_IS_RUNNING;
  }
  mMode = mode;
  RecommencerTrames();
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::ListerCadences(dc1394video_mode_t mode, dc1394framerates_t* cadences)
{
  // Format 7 modes have no standard rates; the other listed modes all share one configured list.
  if (EstFormat7(mode) || !EstModeListe(mode)) {
    mJournal.SignalerAbus(Nommer() + ": frame rates asked for " + NommerMode(mode) + ", which has none");
    return DC1394_INVALID_VIDEO_FORMAT;
  }
  cadences->num = static_cast<uint32_t>(mReglages.cadences.size());
  std::copy(mReglages.cadences.begin(), mReglages.cadences.end(), cadences->framerates);
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::LireCadence(dc1394framerate_t* cadence)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  *cadence = mCadence;
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::FixerCadence(dc1394framerate_t cadence)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (EstFormat7(mMode)) {
    mJournal.SignalerAbus(Nommer() + ": standard frame rate set in Format 7");
    return DC1394_INVALID_VIDEO_FORMAT;
  }
  if (std::find(mReglages.cadences.begin(), mReglages.cadences.end(), cadence) == mReglages.cadences.end()) {
    mJournal.SignalerAbus(Nommer() + ": frame rate " + std::to_string(CalculerImagesParSeconde(cadence)) +
                          " set, which the camera does not list");
    return DC1394_INVALID_FRAMERATE;
  }
  if (mCapture) {
    mJournal.SignalerAbus(Nommer() + ": frame rate set while the capture is set up");
    return DC1394_CAPTURE_IS_RUNNING;
  }
  // Tested after the misuses, so those are still reported when this failure is configured. The old
  // rate stays in force.
  if (mReglages.echecCadence) {
    mJournal.Noter(Nommer() + ": the frame rate register refused the rate");
    return DC1394_FAILURE;
  }
  mCadence = cadence;
  RecommencerTrames();
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::LireTailleImage(dc1394video_mode_t mode, uint32_t* largeur, uint32_t* hauteur)
{
  auto m = TrouverMode(mode);
  if (!m || !EstModeListe(mode)) {
    mJournal.SignalerAbus(Nommer() + ": image size asked for " + NommerMode(mode) + ", which the camera does not list");
    return DC1394_INVALID_VIDEO_MODE;
  }
  unsigned l = 0;
  unsigned h = 0;
  CalculerTailleTrame(*m, mPremiereImage, l, h);
  *largeur = l;
  *hauteur = h;
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::LireCodage(dc1394video_mode_t mode, dc1394color_coding_t* codage)
{
  auto m = TrouverMode(mode);
  if (!m || !EstModeListe(mode)) {
    mJournal.SignalerAbus(Nommer() + ": colour coding asked for " + NommerMode(mode) +
                          ", which the camera does not list");
    return DC1394_INVALID_VIDEO_MODE;
  }
  *codage = m->codage;
  return DC1394_SUCCESS;
}

// Each mode has a single coding, so the list is LireCodage's answer alone, and codages is left
// untouched on error.
dc1394error_t CCameraVirtuelle::ListerCodages(dc1394video_mode_t mode, dc1394color_codings_t* codages)
{
  dc1394color_coding_t codage;
  const dc1394error_t erreur = LireCodage(mode, &codage);
  if (erreur == DC1394_SUCCESS) {
    codages->num = 1;
    codages->codings[0] = codage;
  }
  return erreur;
}

dc1394error_t CCameraVirtuelle::FixerCodage(dc1394video_mode_t mode, dc1394color_coding_t codage)
{
  dc1394color_coding_t seul;
  const dc1394error_t erreur = LireCodage(mode, &seul);
  if (erreur != DC1394_SUCCESS) {
    return erreur;
  }
  if (codage != seul) {
    mJournal.SignalerAbus(Nommer() + ": colour coding set that " + NommerMode(mode) + " does not list");
    return DC1394_INVALID_COLOR_CODING;
  }
  // Nothing to store: the only coding accepted is the one the mode already has.
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::LireTransmission(dc1394switch_t* etat)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  *etat = mTransmission ? DC1394_ON : DC1394_OFF;
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::FixerTransmission(dc1394switch_t etat, dc1394camera_t* poignee)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (etat == DC1394_ON && mReglages.echecTransmission) {
    mJournal.Noter(Nommer() + ": the isochronous transmission did not start");
    return DC1394_FAILURE;
  }
  // Frames due under the old state must arrive before it changes. With origin 0 and a period of
  // 0.1 s, switching off at 0.35 first delivers frames 1 to 3; once mTransmission is false,
  // Rattraper would skip them.
  Rattraper(mHorloge.LireHeure());
  mTransmission = etat == DC1394_ON;
  // Remembered so that Liberer can tell whether the handle being freed is the one that started the
  // transmission.
  mPoigneeTransmission = mTransmission ? poignee : nullptr;
  RecommencerTrames();
  mReveil.notify_all();
  return DC1394_SUCCESS;
}

bool CCameraVirtuelle::EstEnTransmission() const
{
  std::lock_guard<std::mutex> verrou(mMutex);
  return mTransmission;
}

dc1394error_t CCameraVirtuelle::FixerAlimentation(dc1394switch_t etat)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  Rattraper(mHorloge.LireHeure());
  mAlimentee = etat == DC1394_ON;
  RecommencerTrames();
  mReveil.notify_all();
  return DC1394_SUCCESS;
}

bool CCameraVirtuelle::EstAlimentee() const
{
  std::lock_guard<std::mutex> verrou(mMutex);
  return mAlimentee;
}

dc1394error_t CCameraVirtuelle::LireVitesseIso(dc1394speed_t* vitesse)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  *vitesse = mVitesseIso;
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::FixerVitesseIso(dc1394speed_t vitesse)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  // The ceiling follows the operation mode, so the higher speeds need FixerModeOperation to have
  // set 1394B first.
  const dc1394speed_t plafond =
    mModeOperation == DC1394_OPERATION_MODE_1394B ? DC1394_ISO_SPEED_3200 : DC1394_ISO_SPEED_400;
  if (vitesse < DC1394_ISO_SPEED_MIN || vitesse > plafond) {
    return DC1394_INVALID_ISO_SPEED;
  }
  if (mCapture) {
    mJournal.SignalerAbus(Nommer() + ": ISO speed set while the capture is set up");
    return DC1394_CAPTURE_IS_RUNNING;
  }
  Rattraper(mHorloge.LireHeure());
  mVitesseIso = vitesse;
  RecommencerTrames();
  mReveil.notify_all();
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::LireModeOperation(dc1394operation_mode_t* mode)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  *mode = mModeOperation;
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::FixerModeOperation(dc1394operation_mode_t mode)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  // Legacy is accepted on any camera, 1394B only when the settings allow it.
  if (mode != DC1394_OPERATION_MODE_LEGACY && (mode != DC1394_OPERATION_MODE_1394B || !mReglages.modeB)) {
    return DC1394_INVALID_ARGUMENT_VALUE;
  }
  if (mCapture) {
    mJournal.SignalerAbus(Nommer() + ": operation mode set while the capture is set up");
    return DC1394_CAPTURE_IS_RUNNING;
  }
  Rattraper(mHorloge.LireHeure());
  mModeOperation = mode;
  // Leaving 1394B, the camera falls back to the fastest legacy speed.
  if (mode == DC1394_OPERATION_MODE_LEGACY && mVitesseIso > DC1394_ISO_SPEED_400) {
    mVitesseIso = DC1394_ISO_SPEED_400;
  }
  RecommencerTrames();
  mReveil.notify_all();
  return DC1394_SUCCESS;
}

// Whether frames arrive at all. A speed above 400 can be set in 1394B mode, but the camera then
// stays silent, as it does when a trigger is configured, even with the transmission on.
bool CCameraVirtuelle::EstEmettrice() const
{
  return mTransmission && mAlimentee && mVitesseIso <= DC1394_ISO_SPEED_400 && !mReglages.declencheur;
}

bool CCameraVirtuelle::VerifierProprietaire(dc1394camera_t* poignee, const char* appel)
{
  if (!mCapture || poignee != mProprietaire) {
    mJournal.SignalerAbus(
      Nommer() + ": " + appel +
      (mCapture ? " on a handle whose capture is not set up (another handle set it up)" : " without a capture set up"));
    return false;
  }
  return true;
}

// The next frame comes one full period from now. mImageSuivante is left alone, so the footage goes
// on from where it was, and the new mDeparts value lets Extraire see that the frame it awaited no
// longer counts.
void CCameraVirtuelle::RecommencerTrames()
{
  mOrigine = mHorloge.LireHeure();
  mArrivees = 0;
  ++mDeparts;
}

dc1394error_t CCameraVirtuelle::DemarrerCapture(uint32_t tampons, dc1394camera_t* poignee)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  // The same handle asking twice is a misuse; another handle finding the channel busy is an
  // ordinary bus condition, so it is only noted.
  if (mCapture && poignee == mProprietaire) {
    mJournal.SignalerAbus(Nommer() + ": capture set up twice");
    return DC1394_CAPTURE_IS_RUNNING;
  }
  if (mCapture) {
    mJournal.Noter(Nommer() + ": its isochronous channel is taken by another handle's capture");
    return DC1394_NO_BANDWIDTH;
  }
  if (tampons == 0) {
    mJournal.SignalerAbus(Nommer() + ": capture set up with no DMA buffer");
    return DC1394_INVALID_ARGUMENT_VALUE;
  }
  if (mReglages.echecCapture) {
    mJournal.Noter(Nommer() + ": no bandwidth for the capture");
    return DC1394_NO_BANDWIDTH;
  }
  // Taken last, so that no refusal above has a channel to give back.
  if (!mCanal->Prendre()) {
    mJournal.Noter(Nommer() + ": its isochronous channel is taken by another program");
    return DC1394_NO_BANDWIDTH;
  }
  // Frames due before this moment pass while mCapture is still false; otherwise the next catch-up
  // would put them in the new buffers.
  Rattraper(mHorloge.LireHeure());
  // Emptied first, so that no buffer of an earlier capture survives the resize.
  mTampons.clear();
  mTampons.resize(tampons);
  mCapture = true;
  mProprietaire = poignee;
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::ArreterCapture(dc1394camera_t* poignee)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (!mCapture || poignee != mProprietaire) {
    return DC1394_CAPTURE_IS_NOT_SET; // as the library answers for a handle with no capture
  }
  const auto sortis =
    std::count_if(mTampons.begin(), mTampons.end(), [](const CTampon& t) { return t.etat == CTampon::Etat::Sorti; });
  if (sortis > 0) {
    mJournal.SignalerAbus(Nommer() + ": capture stopped with " + std::to_string(sortis) + " frame(s) not enqueued");
  }
  // Destroys the frames too: pointers obtained from Extraire are dead from here on, which is why
  // those still out were counted first.
  mTampons.clear();
  mCapture = false;
  mProprietaire = nullptr;
  mCanal->Rendre();
  // Wakes a dequeue that waits on a silent camera; it finds mCapture false and fails.
  mReveil.notify_all();
  return DC1394_SUCCESS;
}

void CCameraVirtuelle::Rattraper(double maintenant)
{
  if (!EstEmettrice()) {
    return;
  }
  // With origin 10 s, a period of 0.1 s and now 10.35, frames at 10.1, 10.2 and 10.3 arrive and
  // the one at 10.4 is left for later.
  while (CalculerHeureArrivee(mArrivees + 1) <= maintenant) {
    ArriverJusqua(mArrivees + 1);
  }
}

double CCameraVirtuelle::CalculerHeureArrivee(long numero) const
{
  // Multiplying from the origin keeps rounding errors from adding up. The period is the current
  // one, so changing it without RecommencerTrames would shift past frames as well: going from 0.1
  // s to 0.2 s would move frame 5 from 0.5 s to 1 s.
  return mOrigine + numero * CalculerPeriode();
}

// Does nothing when that frame has already come, so Extraire may call it after another thread has
// caught up.
void CCameraVirtuelle::ArriverJusqua(long numero)
{
  while (mArrivees < numero) {
    ++mArrivees;
    ArriverTrame(CalculerHeureArrivee(mArrivees));
  }
}

void CCameraVirtuelle::ArriverTrame(double arrivee)
{
  if (mFinSequence) {
    return;
  }
  // Advances even when nothing captures or no buffer is free: the footage plays like a live scene,
  // and lost frames leave gaps in the image numbers.
  long image = mImageSuivante++;
  if (!mScene && image >= mSequenceImages.CompterImages()) {
    // Empty footage ends here even when looping, which also keeps the modulo below from dividing
    // by zero.
    if (!mReglages.boucler || mSequenceImages.CompterImages() == 0) {
      mFinSequence = true;
      mJournal.Noter(Nommer() + ": end of the footage after " + std::to_string(image) + " frames");
      return;
    }
    // With 10 images, frame 23 shows image 3. The counter itself keeps growing.
    image %= mSequenceImages.CompterImages();
  }
  if (!mCapture) {
    return;
  }
  mJournal.Arrivee();
  auto libre =
    std::find_if(mTampons.begin(), mTampons.end(), [](const CTampon& t) { return t.etat == CTampon::Etat::Libre; });
  // The new frame is the one dropped; frames already waiting are not overwritten.
  if (libre == mTampons.end()) {
    mJournal.Perdue();
    return;
  }
  const auto mode = TrouverModeCourant();
  std::string verite;
  // The scene is given the frame's arrival time and that of the next frame, and fills verite,
  // which Extraire writes out only if the frame is delivered.
  auto contenu = mScene ? std::optional<CImageGrise>(mScene->Rendre(arrivee, arrivee + CalculerPeriode(), verite))
                        : mSequenceImages.LireImage(image);
  if (!mode || !contenu) {
    mJournal.Noter(Nommer() + ": footage image " + std::to_string(image) + " cannot be read");
    mFinSequence = true;
    return;
  }
  CTampon& t = *libre;
  t.etat = CTampon::Etat::Plein;
  // Buffers come back in any order, so their position says nothing about age; Extraire picks the
  // oldest by this number.
  t.sequence = mSequence++;
  t.image = image;
  t.arrivee = arrivee;
  t.donnees = EncoderTrame(*mode, *contenu);
  t.verite = std::move(verite);
  // Allocated once per buffer and then reused, so its address identifies the buffer when Rendre
  // gets the frame back.
  if (!t.trame) {
    t.trame = std::make_unique<dc1394video_frame_t>();
  }
  dc1394video_frame_t& f = *t.trame;
  f = dc1394video_frame_t{};
  unsigned largeur = 0;
  unsigned hauteur = 0;
  CalculerTailleTrame(*mode, *contenu, largeur, hauteur);
  // Points into t.donnees, which had to be filled first and must not be resized while the frame is
  // out.
  f.image = t.donnees.data();
  f.size[0] = largeur;
  f.size[1] = hauteur;
  f.color_coding = mode->codage;
  f.color_filter = DC1394_COLOR_FILTER_MIN;
  f.yuv_byte_order = DC1394_BYTE_ORDER_UYVY;
  f.data_depth = mode->codage == DC1394_COLOR_CODING_MONO16 ? 16 : 8;
  // Bytes per line without padding: 640 pixels of 2 bytes give 1280.
  f.stride = static_cast<uint32_t>(largeur * CompterOctetsParPixel(mode->codage));
  f.video_mode = mMode;
  f.total_bytes = t.donnees.size();
  f.image_bytes = static_cast<uint32_t>(t.donnees.size());
  f.padding_bytes = 0;
  // Seconds to microseconds, rounded: 1.5 s becomes 1500000.
  f.timestamp = static_cast<uint64_t>(std::llround(arrivee * 1e6));
  f.camera = mProprietaire;
  f.id = static_cast<uint32_t>(libre - mTampons.begin());
  f.allocated_image_bytes = t.donnees.size();
  f.little_endian = DC1394_FALSE;
  f.data_in_padding = DC1394_FALSE;
}

dc1394error_t CCameraVirtuelle::Extraire(dc1394camera_t* poignee, dc1394capture_policy_t politique,
                                         dc1394video_frame_t** trame)
{
  *trame = nullptr;
  std::unique_lock<std::mutex> verrou(mMutex);
  if (!VerifierProprietaire(poignee, "dequeue")) {
    return DC1394_CAPTURE_IS_NOT_SET;
  }
  // The misuses are the call's: once it waits, what another thread changes only keeps it waiting.
  for (bool appel = true;; appel = false) {
    Rattraper(mHorloge.LireHeure());
    // Counts frames delivered, not arrived: with 3, three dequeues succeed and the fourth fails,
    // even if buffers are full. A negative setting disables this, and the journal is told once.
    if (mReglages.debrancheApres >= 0 && mLivrees >= mReglages.debrancheApres) {
      if (!mDebranchee) {
        mDebranchee = true;
        mJournal.Noter(Nommer() + ": unplugged after " + std::to_string(mLivrees) + " frames");
      }
      return DC1394_FAILURE;
    }
    CTampon* plus_ancien = nullptr;
    long pleins = 0;
    for (CTampon& t : mTampons) {
      if (t.etat == CTampon::Etat::Plein) {
        ++pleins;
        if (!plus_ancien || t.sequence < plus_ancien->sequence) {
          plus_ancien = &t;
        }
      }
    }
    if (plus_ancien) {
      plus_ancien->etat = CTampon::Etat::Sorti;
      // pleins includes the frame being handed out, so three full buffers leave 2 behind.
      plus_ancien->trame->frames_behind = static_cast<uint32_t>(pleins - 1);
      ++mLivrees;
      mJournal.NoterLivraison(plus_ancien->image, plus_ancien->arrivee, mHorloge.LireHeure());
      // mLivrees has just been raised, so the first frame delivered is written as number 0.
      if (mScene) mScene->EcrireVerite(mLivrees - 1, plus_ancien->verite);
      *trame = plus_ancien->trame.get();
      return DC1394_SUCCESS;
    }
    // Reached only when no buffer is full, so frames that arrived before the footage ended are
    // still handed out.
    if (mFinSequence) {
      return DC1394_FAILURE;
    }
    if (politique == DC1394_CAPTURE_POLICY_POLL) {
      // Polling with nothing ready is a success with a null frame; callers must test the pointer
      // as well as the code.
      return DC1394_SUCCESS;
    }
    // No buffer is full at this point, so having none free means the program holds them all and no
    // frame could land.
    if (appel && std::none_of(mTampons.begin(), mTampons.end(),
                              [](const CTampon& t) { return t.etat == CTampon::Etat::Libre; })) {
      mJournal.SignalerAbus(Nommer() + ": dequeue that waits while every DMA buffer is out: it would wait forever");
      return DC1394_FAILURE;
    }
    if (appel && !mTransmission) {
      mJournal.SignalerAbus(Nommer() + ": dequeue that waits while the transmission is off: it would wait forever");
      return DC1394_FAILURE;
    }
    // Both are read before the lock is let go, to tell afterwards whether the awaited frame still
    // belongs to the same count.
    const long attendue = mArrivees + 1;
    const long departs = mDeparts;
    if (!EstEmettrice()) {
      // No frame comes until the camera is set to send one again (or the capture is stopped).
      mReveil.wait(verrou, [&] { return !mCapture || mDeparts != departs; });
    } else {
      const double prochaine = CalculerHeureArrivee(attendue);
      // The wait runs unlocked so that other threads can enqueue, change settings or stop the
      // capture, hence the checks that follow.
      verrou.unlock();
      mHorloge.AttendreJusqua(prochaine);
      verrou.lock();
    }
    if (!mCapture) {
      mJournal.SignalerAbus(Nommer() + ": capture stopped during a dequeue");
      return DC1394_FAILURE;
    }
    // The clock has reached that frame's time, so the frame has come, even where summing its time
    // again gives a hair more than the clock says (x87's wider sums on i386): else the dequeue
    // would wait for the same time again and again on a clock that only moves when waited on.
    if (mDeparts == departs) {
      ArriverJusqua(attendue);
    }
  }
}

dc1394error_t CCameraVirtuelle::Rendre(dc1394camera_t* poignee, dc1394video_frame_t* trame)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  // Checked before the search, because a buffer that was never filled has a null trame and would
  // match.
  if (trame == nullptr) {
    mJournal.SignalerAbus(Nommer() + ": null frame enqueued");
    return DC1394_INVALID_ARGUMENT_VALUE;
  }
  if (!VerifierProprietaire(poignee, "enqueue")) {
    return DC1394_CAPTURE_IS_NOT_SET;
  }
  for (CTampon& t : mTampons) {
    // Compares addresses only, so a pointer from elsewhere is refused without being read.
    if (t.trame.get() == trame) {
      if (t.etat != CTampon::Etat::Sorti) {
        mJournal.SignalerAbus(Nommer() + ": frame enqueued that is not out (enqueued twice?)");
        return DC1394_FAILURE;
      }
      t.etat = CTampon::Etat::Libre;
      // The DMA may write the buffer again at once: a program that still reads it gets noise.
      std::fill(t.donnees.begin(), t.donnees.end(), static_cast<unsigned char>(0xA5));
      return DC1394_SUCCESS;
    }
  }
  mJournal.SignalerAbus(Nommer() + ": frame enqueued that is not one of the capture's buffers");
  return DC1394_FAILURE;
}

dc1394error_t CCameraVirtuelle::LireFonction(dc1394feature_info_t* info)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  // The caller passes the feature in info->id, so it is saved before the struct is cleared.
  const dc1394feature_t id = info->id;
  *info = dc1394feature_info_t{};
  info->id = id;
  // Any other feature is reported as absent, which is a successful answer and not an error.
  if (id != DC1394_FEATURE_FRAME_RATE || !mReglages.fonctionCadence) {
    info->available = DC1394_FALSE;
    return DC1394_SUCCESS;
  }
  info->available = DC1394_TRUE;
  info->absolute_capable = DC1394_TRUE;
  info->readout_capable = DC1394_TRUE;
  info->on_off_capable = DC1394_TRUE;
  info->is_on = DC1394_ON;
  info->current_mode = mModeFonctionCadence;
  info->modes.num = 2;
  info->modes.modes[0] = DC1394_FEATURE_MODE_MANUAL;
  info->modes.modes[1] = DC1394_FEATURE_MODE_AUTO;
  info->abs_control = mCommandeAbsolue ? DC1394_ON : DC1394_OFF;
  info->abs_value = mValeurAbsolue;
  info->abs_min = kCadenceMin;
  info->abs_max = kCadenceMax;
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::FixerModeFonction(dc1394feature_t fonction, dc1394feature_mode_t mode)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (fonction == DC1394_FEATURE_FRAME_RATE && mReglages.fonctionCadence) {
    // Manual or automatic mode can change the period, so frames due at the old one arrive first
    // and the count then restarts.
    Rattraper(mHorloge.LireHeure());
    mModeFonctionCadence = mode;
    RecommencerTrames();
    return DC1394_SUCCESS;
  }
  return DC1394_INVALID_FEATURE;
}

dc1394error_t CCameraVirtuelle::FixerCommandeAbsolue(dc1394feature_t fonction, dc1394switch_t etat)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (fonction != DC1394_FEATURE_FRAME_RATE || !mReglages.fonctionCadence) {
    return DC1394_INVALID_FEATURE;
  }
  // Same order as in FixerModeFonction: catch up, change, restart.
  Rattraper(mHorloge.LireHeure());
  mCommandeAbsolue = etat == DC1394_ON;
  RecommencerTrames();
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::FixerValeurAbsolue(dc1394feature_t fonction, float valeur)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (fonction != DC1394_FEATURE_FRAME_RATE || !mReglages.fonctionCadence) {
    return DC1394_INVALID_FEATURE;
  }
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(valeur >= kCadenceMin && valeur <= kCadenceMax)) {
    mJournal.SignalerAbus(Nommer() + ": frame rate " + std::to_string(valeur) + " out of the feature's range");
    return DC1394_INVALID_ARGUMENT_VALUE;
  }
  if (mReglages.echecCadence) {
    mJournal.Noter(Nommer() + ": the frame-rate feature refused the rate");
    return DC1394_FAILURE;
  }
  Rattraper(mHorloge.LireHeure());
  mValeurAbsolue = valeur;
  RecommencerTrames();
  return DC1394_SUCCESS;
}

dc1394error_t CCameraVirtuelle::LireValeurAbsolue(dc1394feature_t fonction, float* valeur)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (fonction != DC1394_FEATURE_FRAME_RATE || !mReglages.fonctionCadence) {
    return DC1394_INVALID_FEATURE;
  }
  *valeur = mValeurAbsolue;
  return DC1394_SUCCESS;
}

void CCameraVirtuelle::Liberer(dc1394camera_t* poignee)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  // Only the handle that started the transmission is blamed. The transmission itself stays on, so
  // the camera keeps sending.
  if (mTransmission && poignee == mPoigneeTransmission) {
    mJournal.SignalerAbus(Nommer() + ": camera freed with the transmission it started still on");
    mPoigneeTransmission = nullptr;
  }
  // Another handle's capture survives; only the owner's is torn down below, much as ArreterCapture
  // does.
  if (poignee != mProprietaire || !mCapture) {
    return;
  }
  const auto sortis =
    std::count_if(mTampons.begin(), mTampons.end(), [](const CTampon& t) { return t.etat == CTampon::Etat::Sorti; });
  mJournal.SignalerAbus(Nommer() + ": camera freed with its capture set up" +
                        (sortis > 0 ? " and " + std::to_string(sortis) + " frame(s) not enqueued" : std::string()));
  mTampons.clear();
  mCapture = false;
  mProprietaire = nullptr;
  mCanal->Rendre();
  mReveil.notify_all();
}

bool CCameraVirtuelle::EstEnCapture() const
{
  std::lock_guard<std::mutex> verrou(mMutex);
  return mCapture;
}

// Reports what was left on without changing it, so the report written afterwards still counts the
// capture and the transmission.
void CCameraVirtuelle::Terminer()
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (mCapture) {
    mJournal.SignalerAbus(Nommer() + ": capture still set up when the process ended");
  }
  if (mTransmission) {
    mJournal.SignalerAbus(Nommer() + ": transmission still on when the process ended");
  }
}

} // namespace dc1394sim
