// talvex-servo: moves the plate until the camera sees the target where the goal puts it. It tracks
// the target's dots (the operator clicks one), and on every frame sends one relative position
// command, worked out through the image Jacobian of the discs (camera model and kinematics) with an
// adaptive gain, that moves the target's image toward the goal's. It stops when the image has
// converged, when a disc is lost, when a leg would reach or leave its end, and on SIGINT or SIGTERM,
// each with its line and status. Velocity mode is never used: its offset makes it cycle about a goal.
//
// It follows move_legs and move_plate, the pattern for every program that moves the platform: every
// argument and the goal's reach are checked before the first card request (refused, never clamped);
// it says what it will move and waits for Enter (--yes skips that); SIGINT or SIGTERM stops the motion
// and holds the legs; every command is checked against the legs' reach before it is sent.
//
// The drive and the tracker write on standard output; this program's own lines go to standard error.
#include <goughkin/CCinematiqueGough.h>
#include <goughkin/CGeometrieGough.h>
#include <goughkin/CLecteurReglages.h>
#include <legdrive/ArgumentsStricts.h>
#include <legdrive/CArretSurSignal.h>
#include <legdrive/CGoughArt.h>
#include <legdrive/Confirmation.h>
#include <legdrive/Portee.h>
#include <scene/LectureScene.h>
#include <scene/ProjectionCible.h>

#include <opencv2/core/utils/logger.hpp>

#include "CEstimateurPose.h"
#include "CLoiAsservissement.h"
#include "CVision.h"
#include "ChoixCamera.h"
#include "Console.h"
#include "PoseEnMatrice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

const char* const kProgramme = "talvex-servo";
constexpr double kDegre = M_PI / 180;

// Exit statuses (and 128 + the signal when SIGINT or SIGTERM stopped the motion).
constexpr int kConverge = 0;
constexpr int kEchecCarte = 1;  // a card request failed, or the log or standard output could not be written
constexpr int kRefus = 2;       // a bad command line or file, a goal out of reach, no confirmation
constexpr int kDisquePerdu = 4; // a disc of the target was not seen
// 5: memory ran out (PreparerConsole), as for talvex.
constexpr int kJambeEnBout = 6;     // a leg at its end, or a command that would take it beyond
constexpr int kSansConvergence = 7; // not converged within the time allowed
constexpr int kSuiviArrete = 255;   // the tracker stopped (the camera failed)

const char* const kUsage =
  "Usage: talvex-servo [--yes] [--geometry FILE] [--camera KIND[:ID]] [--goal-pose X,Y,Z,ROLL,PITCH,YAW |\n"
  "                    --goal-dots U0,V0,...] [--tolerance PX] [--gain-zero G] [--gain-far G]\n"
  "                    [--max-step M] [--timeout S] [--csv FILE]\n"
  "       talvex-servo --help\n"
  "Tracks the target's dots (click one dot in the window) and moves the plate, one relative position\n"
  "command a frame, until every disc lies within the tolerance of its goal on three frames in a row.\n"
  "The goal is a pose of the plate (base frame, metres and degrees, R = Rz(YAW) Ry(PITCH) Rx(ROLL);\n"
  "default: home) or each disc's pixel position in the target's order; either must be in view and\n"
  "within the legs' reach. Logs a CSV line a frame (default talvex-servo.csv): time, each disc's u v,\n"
  "the largest pixel error, the gain, the six strokes measured and commanded, the pose from the dots.\n"
  "  --tolerance PX   largest pixel error of a disc at convergence: 0.02 to 5 (default 0.15)\n"
  "  --gain-zero G    share of the error corrected a frame near the goal: 0.05 to 1 (default 0.7)\n"
  "  --gain-far G     the same far from it: 0.05 to 1, at most --gain-zero (default 0.3)\n"
  "  --max-step M     largest stroke change of one command, metres: 0.0005 to 0.02 (default 0.01)\n"
  "  --timeout S      camera seconds to converge in: 1 to 600 (default 30)\n"
  "  --geometry FILE  the lab's settings file ([platform], [camera], [target])\n"
  "  --camera KIND[:ID]  as talvex's\n"
  "  --yes            start without asking (for scripts); otherwise it asks on the terminal\n"
  "  --help           print this and touch no card\n"
  "Exit status: 0 converged; 1 a card request failed, or the log or standard output could not be\n"
  "written; 2 a bad command line or file, a goal out of view or reach, or no confirmation; 3 the window\n"
  "was lost before the click; 4 a disc was lost; 5 memory ran out; 6 a leg at its end, or a command\n"
  "that would take a leg out of reach; 7 not converged in time; 130 or 143 stopped by SIGINT or\n"
  "SIGTERM; 255 the tracker stopped (the camera cannot start or a frame shows no dot). The legs are\n"
  "held where they are on every stop.\n";

struct COptions
{
  bool mAide = false;
  bool mOui = false;
  std::string mGeometrie;
  std::string mCamera;
  std::string mJournal = "talvex-servo.csv";
  std::optional<std::vector<double>> mPoseBut; // metres and radians
  std::optional<std::vector<double>> mPointsBut;
  double mTolerance = 0.15;
  CGainAdaptatif mGain;
  double mPasMax = 0.01;
  double mDelai = 30;
};

std::vector<double> LireListe(const char* nom, const std::string& texte, std::size_t attendus, double min, double max)
{
  std::vector<double> v;
  std::size_t debut = 0;
  for (;;) {
    const std::size_t virgule = texte.find(',', debut);
    v.push_back(LireDecimal(nom, texte.substr(debut, virgule - debut).c_str(), min, max));
    if (virgule == std::string::npos) break;
    debut = virgule + 1;
  }
  if (attendus != 0 && v.size() != attendus)
    throw CRefus(std::string(nom) + ": \"" + texte + "\" has " + std::to_string(v.size()) + " numbers, not " +
                 std::to_string(attendus));
  return v;
}

COptions LireOptions(int argc, char** argv)
{
  COptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto valeur = [&](const char* nom) -> std::string {
      if (i + 1 == argc) throw CRefus(a + " needs a value (" + nom + ")");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      o.mAide = true;
    } else if (a == "--yes" || a == "-y") {
      o.mOui = true;
    } else if (a == "--geometry") {
      o.mGeometrie = valeur("FILE");
      if (o.mGeometrie.empty()) throw CRefus("--geometry: an empty file name");
    } else if (a == "--camera") {
      o.mCamera = valeur("KIND[:ID]");
    } else if (a == "--csv") {
      o.mJournal = valeur("FILE");
      if (o.mJournal.empty()) throw CRefus("--csv: an empty file name");
    } else if (a == "--goal-pose") {
      if (o.mPointsBut) throw CRefus("--goal-pose and --goal-dots: one goal only");
      std::vector<double> p = LireListe("--goal-pose", valeur("X,Y,Z,ROLL,PITCH,YAW"), 6, -180, 180);
      for (int k = 0; k < 3; ++k)
        if (std::fabs(p[k]) > 1) throw CRefus("--goal-pose: " + std::to_string(p[k]) + " m is outside -1 to 1");
      for (int k = 3; k < 6; ++k) p[k] *= kDegre;
      o.mPoseBut = p;
    } else if (a == "--goal-dots") {
      if (o.mPoseBut) throw CRefus("--goal-pose and --goal-dots: one goal only");
      o.mPointsBut = LireListe("--goal-dots", valeur("U0,V0,..."), 0, -1e5, 1e5);
    } else if (a == "--tolerance") {
      o.mTolerance = LireDecimal("--tolerance", valeur("PX").c_str(), 0.02, 5);
    } else if (a == "--gain-zero") {
      o.mGain.zero = LireDecimal("--gain-zero", valeur("G").c_str(), 0.05, 1);
    } else if (a == "--gain-far") {
      o.mGain.infini = LireDecimal("--gain-far", valeur("G").c_str(), 0.05, 1);
    } else if (a == "--max-step") {
      o.mPasMax = LireDecimal("--max-step", valeur("M").c_str(), 0.0005, 0.02);
    } else if (a == "--timeout") {
      o.mDelai = LireDecimal("--timeout", valeur("S").c_str(), 1, 600);
    } else {
      throw CRefus("unknown argument " + a);
    }
  }
  if (!o.mAide && o.mGain.infini > o.mGain.zero)
    throw CRefus("--gain-far " + std::to_string(o.mGain.infini) + " is above --gain-zero " +
                 std::to_string(o.mGain.zero));
  return o;
}

std::string DecrirePose(const CPosePlateau& p)
{
  // Tenths of a millimetre and hundredths of a degree; what rounds to zero is written 0, not -0.
  auto arrondir = [](double v, double pas) { return std::fabs(v) < pas / 2 ? 0.0 : v; };
  char texte[160];
  std::snprintf(texte, sizeof texte, "(%.4f, %.4f, %.4f m, %.2f, %.2f, %.2f deg)", arrondir(p.x, 1e-4),
                arrondir(p.y, 1e-4), arrondir(p.z, 1e-4), arrondir(p.roulis / kDegre, 1e-2),
                arrondir(p.tangage / kDegre, 1e-2), arrondir(p.lacet / kDegre, 1e-2));
  return texte;
}

// Each frame's dots, handed from the tracking thread to the main thread.
struct CTrame
{
  std::vector<CPointImage> points;
  double instant = 0;
  long numero = -1;
};

class CBoiteTrames
{
public:
  void Deposer(std::vector<CPointImage> points, double instant)
  {
    std::lock_guard<std::mutex> verrou(mVerrou);
    mTrame.points = std::move(points);
    mTrame.instant = instant;
    ++mTrame.numero;
    mSignal.notify_all();
  }
  // The latest frame after `apres`, waiting at most `delai`; nothing when none came.
  std::optional<CTrame> Prendre(long apres, std::chrono::microseconds delai)
  {
    std::unique_lock<std::mutex> verrou(mVerrou);
    if (!mSignal.wait_for(verrou, delai, [&] { return mTrame.numero > apres; })) return std::nullopt;
    return mTrame;
  }

private:
  std::mutex mVerrou;
  std::condition_variable mSignal;
  CTrame mTrame;
};

// The stroke range that both the geometry and the drive's reach allow, per leg.
struct CBornes
{
  double min[6];
  double max[6];
};

CBornes CalculerBornes(const CGoughArt& art, const CGeometrieGough& g)
{
  CBornes b{};
  for (int k = 0; k < 6; ++k) {
    const CPortee p = CalculerPortee(art.mParam[k]);
    b.min[k] = std::max(p.mMin, g.CourseMin());
    b.max[k] = std::min(p.mMax, g.CourseMax());
  }
  return b;
}

// Within this of an end, a leg counts as at its end.
constexpr double kMargeBout = 0.0005;

} // namespace

int main(int argc, char** argv)
{
  PreparerConsole();
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  CGoughArt art;
  COptions options;
  std::optional<CCinematiqueGough> cinematique;
  std::optional<CGeometrieGough> geometrie;
  std::optional<scene::CSceneLabo> lieu;
  std::vector<std::array<double, 2>> but;
  CPosePlateau poseBut{};
  try {
    options = LireOptions(argc, argv);
    if (options.mAide) {
      std::fputs(kUsage, stdout);
      return kConverge;
    }
    try {
      geometrie.emplace(options.mGeometrie.empty() ? CGeometrieGough() : LireGeometrie(options.mGeometrie));
      cinematique.emplace(*geometrie);
      lieu.emplace(options.mGeometrie.empty() ? scene::FormerSceneParDefaut(cinematique->PoseRepos())
                                              : scene::LireScene(options.mGeometrie, cinematique->PoseRepos()));
    } catch (const std::exception& e) {
      throw CRefus(e.what());
    }
    const std::size_t disques = lieu->mCible.mDisques.size();
    if (options.mPointsBut) {
      const std::vector<double>& p = *options.mPointsBut;
      if (p.size() != 2 * disques)
        throw CRefus("--goal-dots: " + std::to_string(p.size()) + " numbers, not " + std::to_string(2 * disques) +
                     " (u v of each of the " + std::to_string(disques) + " discs)");
      std::vector<CPointImage> points;
      for (std::size_t d = 0; d < disques; ++d) {
        if (p[2 * d] < 0 || p[2 * d] > lieu->mCamera.mLargeur - 1 || p[2 * d + 1] < 0 ||
            p[2 * d + 1] > lieu->mCamera.mHauteur - 1)
          throw CRefus("--goal-dots: disc " + std::to_string(d) + " at " + std::to_string(p[2 * d]) + " " +
                       std::to_string(p[2 * d + 1]) + " is outside the image");
        but.push_back({p[2 * d], p[2 * d + 1]});
        points.push_back({p[2 * d], p[2 * d + 1]});
      }
      // The goal's pose, to check its reach: the dots must be the target's image at one pose.
      const CPoseMesuree m = CEstimateurPose(lieu->mCamera, lieu->mCible).Estimer(points);
      if (!m.valide || m.erreurPx > 1.0)
        throw CRefus("--goal-dots: no pose of the plate shows the target's discs there");
      poseBut = PoseDeMatrice(m.bMp);
    } else {
      poseBut = options.mPoseBut ? CPosePlateau{(*options.mPoseBut)[0], (*options.mPoseBut)[1], (*options.mPoseBut)[2],
                                                (*options.mPoseBut)[3], (*options.mPoseBut)[4], (*options.mPoseBut)[5]}
                                 : cinematique->PoseRepos();
      const auto centres = scene::CalculerCentresDisques(lieu->mCamera, lieu->mCible, scene::ConvertirPose(poseBut));
      if (!centres) throw CRefus("the goal " + DecrirePose(poseBut) + " is out of the camera's view");
      for (const auto& c : *centres) {
        if (c[0] < 0 || c[0] > lieu->mCamera.mLargeur - 1 || c[1] < 0 || c[1] > lieu->mCamera.mHauteur - 1)
          throw CRefus("the goal " + DecrirePose(poseBut) + " puts a disc out of the image");
      }
      but = *centres;
    }
    const CResultatInverse inverse = cinematique->CalculerInverse(poseBut);
    if (!inverse.atteignable) throw CRefus("the goal " + DecrirePose(poseBut) + " is out of reach: " + inverse.message);
    try {
      VerifierPortee(art, inverse.courses.data());
    } catch (const CRefus& r) {
      throw CRefus("the goal " + DecrirePose(poseBut) + " is out of reach: " + r.what());
    }
    // A goal that puts a leg at its end would stop the loop there.
    const CBornes bornes = CalculerBornes(art, *geometrie);
    for (int k = 0; k < 6; ++k) {
      if (inverse.courses[k] < bornes.min[k] + kMargeBout || inverse.courses[k] > bornes.max[k] - kMargeBout) {
        char texte[160];
        std::snprintf(texte, sizeof texte, "leg %d at its end there (%.5f m, reach %.5f to %.5f m)", k,
                      inverse.courses[k], bornes.min[k], bornes.max[k]);
        throw CRefus("the goal " + DecrirePose(poseBut) + " is out of reach: " + texte);
      }
    }
  } catch (const CRefus& refus) {
    std::fprintf(stderr, "%s: %s\n", kProgramme, refus.what());
    return kRefus;
  }
  std::unique_ptr<CCamera> camera;
  try {
    camera = ChoisirCamera(options.mCamera.empty() ? "1394" : options.mCamera, !options.mCamera.empty());
  } catch (const CErreurChoixCamera& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return kRefus;
  }

  // Before any thread: the tracker's must not take the signals.
  CArretSurSignal arret(art, kProgramme);

  std::FILE* journal = std::fopen(options.mJournal.c_str(), "w");
  if (journal == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramme, options.mJournal.c_str(), std::strerror(errno));
    return kRefus;
  }
  std::fprintf(journal, "time_s,frame");
  for (std::size_t d = 0; d < but.size(); ++d) std::fprintf(journal, ",u%zu,v%zu", d, d);
  std::fprintf(journal, ",error_px,gain");
  for (int k = 0; k < 6; ++k) std::fprintf(journal, ",stroke%d_m", k);
  for (int k = 0; k < 6; ++k) std::fprintf(journal, ",cmd_stroke%d_m", k);
  std::fprintf(journal, ",x_m,y_m,z_m,roll_deg,pitch_deg,yaw_deg\n");

  // The card first: on the simulated lab the camera's first frame waits for the legs.
  art.Ouvrir();
  const CBornes bornes = CalculerBornes(art, *geometrie);
  double positions[6];
  if (art.LireCodeurs(positions) != 0) {
    std::fprintf(stderr, "%s: the legs cannot be read: nothing moved\n", kProgramme);
    std::fclose(journal);
    return kEchecCarte;
  }
  for (int k = 0; k < 6; ++k) {
    if (positions[k] < bornes.min[k] + kMargeBout || positions[k] > bornes.max[k] - kMargeBout) {
      std::fprintf(stderr, "%s: leg %d at its end (%.5f m, reach %.5f to %.5f m): nothing moved\n", kProgramme, k,
                   positions[k], bornes.min[k], bornes.max[k]);
      std::fclose(journal);
      return kJambeEnBout;
    }
  }

  CEstimateurPose estimateur(lieu->mCamera, lieu->mCible);
  const CLoiAsservissement loi(*lieu, *cinematique, but, options.mGain, options.mPasMax);
  CBoiteTrames boite;
  int etat = kSansConvergence;
  {
    CVision vision(std::move(camera));
    vision.FixerObservateur([&](const std::list<vpDot2>& dots, double instant) {
      std::vector<CPointImage> points;
      for (const vpDot2& dot : dots) points.push_back({dot.getCog().get_u(), dot.getCog().get_v()});
      boite.Deposer(std::move(points), instant);
    });
    // The camera and the click; meanwhile on the simulated lab's virtual clock, the legs' time moves
    // only with their readings: a thread keeps reading them until the loop below takes over.
    std::atomic<bool> lectureFinie{false};
    std::thread lecteur([&] {
      double p[6];
      while (!lectureFinie) {
        art.LireCodeurs(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const int init = vision.InitCamera();
    int suivi = init == 0 ? vision.LancerSuivi() : -1;
    lectureFinie = true;
    lecteur.join();
    // The tracker stops; on the virtual clock its frame under way waits for the legs' readings,
    // which go on until it has.
    auto ArreterSuiviEnLisant = [&] {
      std::atomic<bool> arrete{false};
      std::thread arreteur([&] {
        vision.ArreterSuivi();
        arrete = true;
      });
      double p[6];
      while (!arrete) {
        art.LireCodeurs(p);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      arreteur.join();
    };
    if (init != 0 || suivi != 0) {
      std::fclose(journal);
      return kSuiviArrete;
    }
    char limites[160];
    std::snprintf(limites, sizeof limites, " (largest disc error %g pixel), at most %g m of stroke a frame.",
                  options.mTolerance, options.mPasMax);
    const std::string description = std::string(kProgramme) + " will move the plate until the camera sees it at " +
                                    DecrirePose(poseBut) + limites + " Clear the platform first.";
    if (!ConfirmerMouvement(kProgramme, description, options.mOui)) {
      ArreterSuiviEnLisant();
      std::fclose(journal);
      return kRefus;
    }

    long dernier = -1;
    int convergees = 0;
    double premier = std::nan("");
    const auto debut = std::chrono::steady_clock::now();
    CPosePlateau pose = poseBut;
    bool finie = false;
    while (!finie) {
      if (arret.EstDemande()) {
        std::fprintf(stderr, "%s: stopped by signal %d: the legs held\n", kProgramme, arret.Signal());
        etat = arret.StatutSortie();
        break;
      }
      if (vision.SuiviTermine()) {
        std::fprintf(stderr, "%s: the tracking stopped (the camera failed): the legs held\n", kProgramme);
        etat = kSuiviArrete;
        break;
      }
      // Between frames the legs are read: a leg at its end is seen at once, and on the simulated lab's
      // virtual clock their time moves on.
      const std::optional<CTrame> trame = boite.Prendre(dernier, std::chrono::milliseconds(1));
      if (!trame) {
        if (art.LireCodeurs(positions) != 0) {
          std::fprintf(stderr, "%s: the legs cannot be read: stopped\n", kProgramme);
          etat = kEchecCarte;
          break;
        }
        continue;
      }
      dernier = trame->numero;
      double instant = trame->instant;
      if (std::isnan(instant))
        instant = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
      if (std::isnan(premier)) premier = instant;
      const double temps = instant - premier;

      const CPoseMesuree mesure = estimateur.Estimer(trame->points);
      std::vector<std::array<double, 2>> disques;
      int perdu = -1;
      for (std::size_t d = 0; d < but.size(); ++d) {
        const int i = d < mesure.pointDuDisque.size() ? mesure.pointDuDisque[d] : -1;
        if (i < 0 || !mesure.valide) {
          perdu = static_cast<int>(d);
          break;
        }
        disques.push_back({trame->points[i].u, trame->points[i].v});
      }
      if (mesure.valide) pose = PoseDeMatrice(mesure.bMp);
      if (art.LireCodeurs(positions) != 0) {
        std::fprintf(stderr, "%s: the legs cannot be read: stopped\n", kProgramme);
        etat = kEchecCarte;
        break;
      }
      double cibles[6];
      std::copy(positions, positions + 6, cibles);
      double erreur = std::nan("");
      double gain = std::nan("");
      if (perdu >= 0) {
        std::fprintf(stderr, "%s: disc %d lost at %.3f s (frame %ld, %zu dots seen): the legs held\n", kProgramme,
                     perdu, temps, trame->numero, trame->points.size());
        etat = kDisquePerdu;
        finie = true;
      } else {
        erreur = loi.MesurerErreur(disques);
        convergees = erreur <= options.mTolerance ? convergees + 1 : 0;
        if (convergees >= 3) {
          std::fprintf(stderr, "%s: converged at %.3f s: largest disc error %.3f pixel, plate at %s\n", kProgramme,
                       temps, erreur, DecrirePose(pose).c_str());
          etat = kConverge;
          finie = true;
        } else if (temps > options.mDelai) {
          std::fprintf(stderr, "%s: not converged in %g s: largest disc error %.3f pixel: the legs held\n", kProgramme,
                       options.mDelai, erreur);
          etat = kSansConvergence;
          finie = true;
        }
      }
      for (int k = 0; k < 6 && !finie; ++k) {
        if (positions[k] < bornes.min[k] + kMargeBout || positions[k] > bornes.max[k] - kMargeBout) {
          std::fprintf(stderr, "%s: leg %d at its end (%.5f m, reach %.5f to %.5f m) at %.3f s: the legs held\n",
                       kProgramme, k, positions[k], bornes.min[k], bornes.max[k], temps);
          etat = kJambeEnBout;
          finie = true;
        }
      }
      if (!finie) {
        CPasAsservissement pas;
        try {
          pas = loi.CalculerPas(disques, pose);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s: no step at %s (%s): the legs held\n", kProgramme, DecrirePose(pose).c_str(),
                       e.what());
          etat = kJambeEnBout;
          finie = true;
        }
        gain = pas.gain;
        // The relative command: the drive adds the increments to the legs' positions; each target is
        // checked against the leg's reach before anything is sent.
        if (!finie && art.IncrementerPositionArticulaire(pas.increments.data()) != 0) {
          std::fprintf(stderr, "%s: the legs cannot be read: stopped\n", kProgramme);
          etat = kEchecCarte;
          break;
        }
        const CCommandeArticulaire commande = art.CopierCommande();
        for (int k = 0; k < 6 && !finie; ++k) {
          cibles[k] = commande.mPositionsCibles[k];
          if (cibles[k] < bornes.min[k] + kMargeBout || cibles[k] > bornes.max[k] - kMargeBout) {
            std::fprintf(stderr,
                         "%s: the command would take leg %d to %.5f m, at or beyond its end (reach %.5f to %.5f m) at "
                         "%.3f s: not sent, the legs held\n",
                         kProgramme, k, cibles[k], bornes.min[k], bornes.max[k], temps);
            etat = kJambeEnBout;
            finie = true;
          }
        }
        if (!finie) {
          const int envoi = arret.EnvoyerCommande(commande);
          if (arret.EstDemande()) {
            std::fprintf(stderr, "%s: stopped by signal %d: the legs held\n", kProgramme, arret.Signal());
            etat = arret.StatutSortie();
            finie = true;
          } else if (envoi != 0) {
            std::fprintf(stderr, "%s: the card write failed: stopped\n", kProgramme);
            etat = kEchecCarte;
            finie = true;
          }
        }
      }
      std::fprintf(journal, "%.6f,%ld", instant, trame->numero);
      for (std::size_t d = 0; d < but.size(); ++d) {
        if (d < disques.size())
          std::fprintf(journal, ",%.4f,%.4f", disques[d][0], disques[d][1]);
        else
          std::fprintf(journal, ",,");
      }
      std::fprintf(journal, ",%.4f,%.4f", erreur, gain);
      for (double p : positions) std::fprintf(journal, ",%.6f", p);
      for (double c : cibles) std::fprintf(journal, ",%.6f", c);
      if (mesure.valide)
        std::fprintf(journal, ",%.6f,%.6f,%.6f,%.4f,%.4f,%.4f\n", pose.x, pose.y, pose.z, pose.roulis / kDegre,
                     pose.tangage / kDegre, pose.lacet / kDegre);
      else
        std::fprintf(journal, ",,,,,,\n");
      std::fflush(journal); // a line a frame, as it happens
    }
    // Holding the legs: nothing more is sent.
    ArreterSuiviEnLisant();
  }
  if (std::fclose(journal) != 0) {
    std::fprintf(stderr, "%s: %s: the log could not be written\n", kProgramme, options.mJournal.c_str());
    if (etat == kConverge) etat = kEchecCarte;
  }
  art.Fermer();
  return etat;
}
