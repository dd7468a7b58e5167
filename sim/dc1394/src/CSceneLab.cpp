/*
 * Renders the camera's frames of a plate moved by another process, the legs, whose strokes come
 * through a segment. Rendre reads the strokes at the frame's instant, solves the plate's pose,
 * draws the target and forms a truth line, which EcrireVerite writes once the caller gives the
 * frame's index. The last pose and the flags of messages already given carry over from one Rendre
 * to the next. On the virtual clock the two processes keep step: Rendre waits for the legs' time,
 * then announces the next instant it needs.
 */
#include "dc1394sim/CSceneLab.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include <goughkin/CGeometrieGough.h>
#include <goughkin/CLecteurReglages.h>
#include <scene/ProjectionCible.h>

namespace dc1394sim
{
namespace
{

constexpr double kDegre = 180 / 3.14159265358979323846;

// An empty path gives the default geometry. Settings errors become CErreurLab, as in the two
// helpers below, so the constructor reports them as one type.
CGeometrieGough LireGeometrieLab(const std::string& chemin)
{
  if (chemin.empty()) return CGeometrieGough();
  try {
    return LireGeometrie(chemin);
  } catch (const CErreurReglages& e) {
    throw CErreurLab(e.what());
  }
}

scene::CSceneLabo LireSceneLab(const std::string& chemin, const CPosePlateau& repos)
{
  if (chemin.empty()) return scene::FormerSceneParDefaut(repos);
  try {
    return scene::LireScene(chemin, repos);
  } catch (const CErreurReglages& e) {
    throw CErreurLab(e.what());
  }
}

labsim::CSegmentPlante OuvrirSegment(const std::string& lab, bool horlogeVirtuelle)
{
  try {
    return labsim::CSegmentPlante(lab, labsim::CRoleSegment::Camera,
                                  horlogeVirtuelle ? labsim::CHorlogePlante::Virtuelle
                                                   : labsim::CHorlogePlante::Reelle);
  } catch (const labsim::CErreurSegment& e) {
    throw CErreurLab(e.what());
  }
}

// 17 significant digits let a double be read back exactly. The longest result has 24 characters,
// plus the space and the null: 26 of the 32 bytes.
void Ajouter(std::string& ligne, double valeur)
{
  char texte[32];
  std::snprintf(texte, sizeof texte, " %.17g", valeur);
  ligne += texte;
}

} // namespace

// Geometry and scene are read from the same path. The scene needs the rest pose and the renderer
// needs the scene, so the class must declare mCinematique, mScene and mRendu in that order:
// members are initialised in declaration order, whatever this list says.
CSceneLab::CSceneLab(const CReglagesLab& reglages, bool horlogeVirtuelle, CJournal& journal)
  : mReglages(reglages), mHorlogeVirtuelle(horlogeVirtuelle), mJournal(journal),
    mCinematique(LireGeometrieLab(reglages.geometrie)),
    mScene(LireSceneLab(reglages.geometrie, mCinematique.PoseRepos())),
    mSegment(OuvrirSegment(reglages.lab, horlogeVirtuelle)),
    mRendu(mScene.mCamera, mScene.mCible, reglages.bruit, reglages.graine)
{
  // The strokes of the rest pose stand in for the legs' until the segment has a sample.
  mCoursesDepart = mCinematique.CalculerInverse(mCinematique.PoseRepos()).courses;
  // A negative number hides no disc and passes. With 5 discs, 4 is the last one accepted.
  if (reglages.masque.disque >= static_cast<long>(mScene.mCible.mDisques.size())) {
    throw CErreurLab("DC1394SIM_HIDE_DISC: the target has no disc " + std::to_string(reglages.masque.disque) +
                     " (discs 0 to " + std::to_string(mScene.mCible.mDisques.size() - 1) + ")");
  }
  if (!reglages.verite.empty()) {
    mVerite = std::fopen(reglages.verite.c_str(), "w");
    if (mVerite == nullptr) {
      throw CErreurLab("truth file " + reglages.verite + " cannot be written: " + std::strerror(errno));
    }
    // The columns must keep the order in which EcrireVerite and Rendre write them: index, instant,
    // six strokes, six pose values, then u and v of each disc. Four discs make 22 columns.
    std::string entete = "# frame exposure_s";
    for (int k = 0; k < 6; ++k) entete += " stroke" + std::to_string(k) + "_m";
    entete += " x_m y_m z_m roll_deg pitch_deg yaw_deg";
    for (std::size_t d = 0; d < mScene.mCible.mDisques.size(); ++d) {
      entete += " u" + std::to_string(d) + " v" + std::to_string(d);
    }
    std::fprintf(mVerite, "%s\n", entete.c_str());
    std::fflush(mVerite);
  }
  mJournal.Noter("lab " + reglages.lab + ": the camera renders the plate (" + mSegment.LireNom() + ")");
  // On the virtual clock, the legs keep what the first frame needs.
  if (mHorlogeVirtuelle) mSegment.AnnoncerBesoin(0);
}

CSceneLab::~CSceneLab()
{
  if (mVerite != nullptr) std::fclose(mVerite);
}

void CSceneLab::Signaler(const std::string& texte)
{
  std::fprintf(stderr, "dc1394sim: lab %s: %s\n", mReglages.lab.c_str(), texte.c_str());
  mJournal.Noter("lab " + mReglages.lab + ": " + texte);
}

CImageGrise CSceneLab::FormerImageVide() const
{
  CImageGrise image;
  image.largeur = mScene.mCamera.mLargeur;
  image.hauteur = mScene.mCamera.mHauteur;
  image.pixels.assign(static_cast<std::size_t>(image.largeur) * image.hauteur,
                      static_cast<unsigned char>(mScene.mCible.mGrisSol));
  return image;
}

// Leaves in verite the frame's truth line without its index; prochain is the instant of the frame
// to come, used on the virtual clock only.
CImageGrise CSceneLab::Rendre(double instant, double prochain, std::string& verite)
{
  // The clocks are compared only while the legs are alive, and a mismatch is told once.
  const auto horlogeJambes = mSegment.LireHorlogeEcrivain();
  if (horlogeJambes && mSegment.EstEcrivainVivant() && !mHorlogesSignalees &&
      (*horlogeJambes == labsim::CHorlogePlante::Virtuelle) != mHorlogeVirtuelle) {
    mHorlogesSignalees = true;
    Signaler(std::string("the legs run on the ") + (mHorlogeVirtuelle ? "real" : "virtual") +
             " clock and the camera on the " + (mHorlogeVirtuelle ? "virtual" : "real") +
             " one: set APCI3120_SIM_LEG_CLOCK and DC1394SIM_CLOCK alike");
  }
  // On the virtual clock the camera's time is the legs': a frame waits until their time has reached
  // it, or until they end. Legs that never took the segment yet are waited for; legs that took it and
  // ended (in this run or an earlier one) are not.
  if (mHorlogeVirtuelle) {
    // The samples are polled about every 100 microseconds, but whether the legs still live is
    // looked up again only after 20 ms. A frame at 0.50 s waits while the latest sample is at 0.49
    // s and goes on once one is at 0.50 s or later.
    auto verification = std::chrono::steady_clock::now();
    bool vivant = mSegment.EstEcrivainVivant();
    bool attenteSignalee = false;
    for (;;) {
      // Writer 0 means that no legs have taken the segment yet, and the loop has no time limit for
      // that wait.
      if (mSegment.LireEcrivain() == 0) {
        if (!attenteSignalee) Signaler("on the virtual clock the camera waits for the legs to start");
        attenteSignalee = true;
        vivant = true; // the legs that come next run, until a look says otherwise
      } else if (!vivant) {
        break;
      } else {
        const labsim::CLecturePlante dernier = mSegment.LireDernier();
        if (dernier.mEtat == labsim::CLecturePlante::CEtat::Trouve && dernier.mEchantillon.mInstant >= instant) break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (std::chrono::steady_clock::now() - verification > std::chrono::milliseconds(20)) {
        vivant = mSegment.EstEcrivainVivant();
        verification = std::chrono::steady_clock::now();
      }
    }
  }
  // The read comes before the announcement: once prochain is announced, the legs need no longer
  // keep the strokes of this earlier instant.
  const labsim::CLecturePlante lu = mSegment.LireA(instant);
  if (mHorlogeVirtuelle) mSegment.AnnoncerBesoin(prochain);
  if (!mFinJambesSignalee && mSegment.LireEcrivain() != 0 && !mSegment.EstEcrivainVivant()) {
    mFinJambesSignalee = true;
    Signaler("the legs' process " + std::to_string(mSegment.LireEcrivain()) +
             " has ended: the plate stays where they left it");
  }
  if (lu.mEtat == labsim::CLecturePlante::CEtat::Perdu && !mPerteSignalee) {
    mPerteSignalee = true;
    Signaler("the legs' strokes at " + std::to_string(instant) +
             " s are no longer kept (a frame waited long for its dequeue): the oldest kept are shown");
  }
  // A Perdu reading still carries a sample, the oldest kept; only Rien falls back on the rest
  // strokes.
  const std::array<double, 6> courses =
    lu.mEtat == labsim::CLecturePlante::CEtat::Rien ? mCoursesDepart : lu.mEchantillon.mCourses;

  // Strokes alone can fit several poses of a Gough platform, so the last pose found goes in with
  // them, or the rest pose before there is one.
  const CResultatDirecte directe =
    mCinematique.CalculerDirecte(courses, mDernierePose.value_or(mCinematique.PoseRepos()));
  std::optional<scene::CPoseRigide> pose;
  std::optional<std::vector<std::array<double, 2>>> centres;
  if (directe.pose) {
    pose = scene::ConvertirPose(*directe.pose);
    centres = scene::CalculerCentresDisques(mScene.mCamera, mScene.mCible, *pose);
  }
  // The centres are missing either when the strokes give no pose or when the projection fails.
  // mSansPlaque keeps the previous frame's state, so a message appears at each change and not at
  // each frame.
  if (!centres) {
    if (!mSansPlaque) {
      Signaler(directe.pose
                 ? "the plate leaves the camera's view: no plate in the frames from " + std::to_string(instant) + " s"
                 : "the strokes give no pose (" + directe.message + "): no plate in the frames from " +
                     std::to_string(instant) + " s");
    }
    mSansPlaque = true;
  } else if (mSansPlaque) {
    mSansPlaque = false;
    Signaler("the plate is seen again from " + std::to_string(instant) + " s");
  }
  // Kept even when the plate is out of view; a failed solution leaves the previous pose in place.
  if (directe.pose) mDernierePose = directe.pose;

  CImageGrise image;
  image.largeur = mScene.mCamera.mLargeur;
  image.hauteur = mScene.mCamera.mHauteur;
  // Centres are computed only from a pose, so testing them also guards the dereference. A null
  // pose draws the scene without the plate.
  mRendu.Rendre(centres ? &*pose : nullptr, image.pixels);
  if (centres && mReglages.masque.disque >= 0 && instant >= mReglages.masque.depuis) {
    PeindreDisque(image.pixels, mScene.mCamera, mScene.mCible, *pose,
                  static_cast<std::size_t>(mReglages.masque.disque));
  }

  verite.clear();
  Ajouter(verite, instant);
  for (double c : courses) Ajouter(verite, c);
  const double nan = std::nan("");
  // Missing values are written as nan to keep the column count. A plate out of view still has its
  // pose in numbers, with nan for the disc centres.
  const CPosePlateau p = directe.pose.value_or(CPosePlateau{nan, nan, nan, nan, nan, nan});
  for (double v : {p.x, p.y, p.z, p.roulis * kDegre, p.tangage * kDegre, p.lacet * kDegre}) Ajouter(verite, v);
  for (std::size_t d = 0; d < mScene.mCible.mDisques.size(); ++d) {
    Ajouter(verite, centres ? (*centres)[d][0] : nan);
    Ajouter(verite, centres ? (*centres)[d][1] : nan);
  }
  return image;
}

void CSceneLab::EcrireVerite(long indice, const std::string& verite)
{
  if (mVerite == nullptr) return;
  // No space in the format, since verite begins with one: index 7 and " 0.5" give "7 0.5".
  std::fprintf(mVerite, "%ld%s\n", indice, verite.c_str());
  std::fflush(mVerite);
}

} // namespace dc1394sim
