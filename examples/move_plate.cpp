// Moves the plate of the platform through a short list of poses, from rest to rest at each one, every
// axis within a speed and an acceleration limit. Every 20 ms (the drive's velocity loop period) it
// works out the next pose on the path, its legs' strokes by the inverse kinematics, commands them
// through the drive and sends their codes to the legs' outputs; after each pose it waits for the legs
// and checks that they arrived. Every 20 ms it also logs the commanded pose and the plate's pose worked
// out from the measured strokes (forward kinematics) to a CSV file.
//
// It follows move_legs, the pattern for every program that moves the platform: every argument is
// checked, and every pose along the whole path against the legs' reach, before the first card request
// (a pose out of reach refuses the whole move, nothing sent); it says what it will move and waits for
// Enter (--yes skips that); SIGINT or SIGTERM stops the motion and holds the legs where they are; after
// each end-of-motion wait it checks that the legs arrived, and sends nothing more if not.
//
// The drive reports each card read and write on standard output; this program writes its own lines
// on standard error.
#include <goughkin/CCinematiqueGough.h>
#include <goughkin/CGeometrieGough.h>
#include <goughkin/CLecteurReglages.h>
#include <legdrive/ArgumentsStricts.h>
#include <legdrive/Arrivee.h>
#include <legdrive/CArretSurSignal.h>
#include <legdrive/CGoughArt.h>
#include <legdrive/Confirmation.h>
#include <legdrive/Portee.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Horloge = std::chrono::steady_clock;

const char* const kProgramme = "move_plate";
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegre = kPi / 180;
// One command per period of the drive's velocity loop.
constexpr double kPeriode = CGoughArt::kPasDeTemps;

// Exit statuses (and 128 + the signal when SIGINT or SIGTERM stopped the motion).
constexpr int kReussite = 0;
constexpr int kEchecMouvement = 1; // a card request failed, the legs did not arrive, or their pose is unknown
constexpr int kRefus = 2;          // a bad command line or file, a pose out of reach, no confirmation

const char* const kUsage =
  "Usage: move_plate [--yes] [--geometry FILE] [--speed M_PER_S] [--angular-speed DEG_PER_S]\n"
  "                  [--acceleration M_PER_S2] [--angular-acceleration DEG_PER_S2] [LOG.csv [POSE...]]\n"
  "       move_plate --help\n"
  "Moves the plate from its pose now through each POSE in turn, from rest to rest, every axis within\n"
  "the speed and acceleration limits; logs time, phase, commanded and measured pose to LOG.csv every\n"
  "20 ms. A POSE is X,Y,Z,ROLL,PITCH,YAW: the plate frame in the base frame, metres and degrees,\n"
  "R = Rz(YAW) Ry(PITCH) Rx(ROLL). Defaults: move_plate.csv, and four poses about home: up 1 cm and\n"
  "2 cm along x; down 1 cm, -2 cm along y, rolled 5 degrees; pitched -5 and turned 10 degrees; home.\n"
  "  --speed M_PER_S                    each of x, y, z: 0.0001 to 0.05 (default 0.01)\n"
  "  --angular-speed DEG_PER_S          each of roll, pitch, yaw: 0.01 to 30 (default 5)\n"
  "  --acceleration M_PER_S2            each of x, y, z: 0.001 to 1 (default 0.02)\n"
  "  --angular-acceleration DEG_PER_S2  each of roll, pitch, yaw: 0.1 to 300 (default 10)\n"
  "  --geometry FILE    the lab's geometry ([platform] section of its settings file, see gough(1))\n"
  "  --yes              start without asking (for scripts); otherwise it asks on the terminal\n"
  "  --help             print this and touch no card\n"
  "Every pose along the path must put every leg within its stroke range and the drive's reach.\n"
  // Written by scripts/exit-statuses from doc/exit-statuses.
  // clang-format off
  // exit-statuses: begin
  "Exit status:\n"
  "  0    done, the plate at the last pose\n"
  "  1    a card request failed, the legs did not arrive, their pose could not be worked out,\n"
  "       or the log could not be written\n"
  "  2    a bad command line or geometry file, a pose out of reach, a log that cannot be\n"
  "       created, or no confirmation; nothing moved\n"
  "  130  stopped by SIGINT, the legs held where they were\n"
  "  143  stopped by SIGTERM, the legs held where they were\n"
  // exit-statuses: end
  // clang-format on
  ;

struct COptions
{
  bool mAide = false;
  bool mOui = false;
  std::string mJournal = "move_plate.csv";
  std::string mGeometrie;
  double mVitesse = 0.01;                      // m/s
  double mVitesseAngulaire = 5 * kDegre;       // rad/s
  double mAcceleration = 0.02;                 // m/s^2
  double mAccelerationAngulaire = 10 * kDegre; // rad/s^2
  std::vector<std::string> mPoses;             // as written, read once the geometry is known
};

// "X,Y,Z,ROLL,PITCH,YAW", metres and degrees, every field a number.
CPosePlateau LirePose(int numero, const std::string& texte)
{
  static const char* const kChamps[6] = {"X", "Y", "Z", "ROLL", "PITCH", "YAW"};
  std::vector<std::string> champs;
  std::size_t debut = 0;
  for (;;) {
    const std::size_t virgule = texte.find(',', debut);
    champs.push_back(texte.substr(debut, virgule - debut));
    if (virgule == std::string::npos) break;
    debut = virgule + 1;
  }
  const std::string nom = "POSE " + std::to_string(numero);
  if (champs.size() != 6)
    throw CRefus(nom + ": \"" + texte + "\" is not X,Y,Z,ROLL,PITCH,YAW (" + std::to_string(champs.size()) +
                 " fields, not 6)");
  double v[6];
  for (int k = 0; k < 6; ++k) {
    const std::string champ = nom + " " + kChamps[k];
    v[k] = k < 3 ? LireDecimal(champ.c_str(), champs[k].c_str(), -1, 1)
                 : LireDecimal(champ.c_str(), champs[k].c_str(), -180, 180) * kDegre;
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// Six numbers separated by commas, whatever their values.
bool EstUnePose(const std::string& texte)
{
  std::size_t debut = 0;
  for (int k = 0; k < 6; ++k) {
    const std::size_t virgule = texte.find(',', debut);
    if ((k < 5) == (virgule == std::string::npos)) return false;
    try {
      LireDecimal("", texte.substr(debut, virgule - debut).c_str(), -HUGE_VAL, HUGE_VAL);
    } catch (const CRefus&) {
      return false;
    }
    debut = virgule + 1;
  }
  return true;
}

COptions LireOptions(int argc, char** argv)
{
  COptions options;
  std::vector<const char*> valeurs;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // The options that take a value: the next argument, read strictly.
    auto valeur = [&](const char* nom) -> const char* {
      if (i + 1 == argc) throw CRefus(argument + " needs a value (" + nom + ")");
      return argv[++i];
    };
    if (argument == "--help" || argument == "-h") {
      options.mAide = true;
    } else if (argument == "--yes" || argument == "-y") {
      options.mOui = true;
    } else if (argument == "--geometry") {
      options.mGeometrie = valeur("FILE");
      if (options.mGeometrie.empty()) throw CRefus("--geometry: an empty file name");
    } else if (argument == "--speed") {
      options.mVitesse = LireDecimal("--speed", valeur("M_PER_S"), 0.0001, 0.05);
    } else if (argument == "--angular-speed") {
      options.mVitesseAngulaire = LireDecimal("--angular-speed", valeur("DEG_PER_S"), 0.01, 30) * kDegre;
    } else if (argument == "--acceleration") {
      options.mAcceleration = LireDecimal("--acceleration", valeur("M_PER_S2"), 0.001, 1);
    } else if (argument == "--angular-acceleration") {
      options.mAccelerationAngulaire = LireDecimal("--angular-acceleration", valeur("DEG_PER_S2"), 0.1, 300) * kDegre;
    } else if (argument[0] == '-' && argument.size() > 1 && !(argument[1] >= '0' && argument[1] <= '9') &&
               argument[1] != '.') {
      throw CRefus("unknown option " + argument);
    } else {
      valeurs.push_back(argv[i]);
    }
  }
  if (options.mAide) return options;
  if (!valeurs.empty()) {
    if (valeurs[0][0] == '\0' || valeurs[0][0] == '-') {
      throw CRefus(std::string("LOG.csv: \"") + valeurs[0] + "\" is not a file name to write (write ./" + valeurs[0] +
                   " for a name that starts with -)");
    }
    // "move_plate POSE" would log to a file named after the pose and move through the default poses.
    if (EstUnePose(valeurs[0])) {
      throw CRefus(std::string("LOG.csv: \"") + valeurs[0] +
                   "\" is a pose, not a file name to write (the log comes first; write ./" + valeurs[0] +
                   " for a file of that name)");
    }
    options.mJournal = valeurs[0];
    options.mPoses.assign(valeurs.begin() + 1, valeurs.end());
  }
  return options;
}

// The poses to go through: those given, or four about home.
std::vector<CPosePlateau> ListerPoses(const COptions& options, const CCinematiqueGough& cinematique)
{
  std::vector<CPosePlateau> poses;
  for (std::size_t i = 0; i < options.mPoses.size(); ++i)
    poses.push_back(LirePose(static_cast<int>(i) + 1, options.mPoses[i]));
  if (!poses.empty()) return poses;
  const CPosePlateau h = cinematique.PoseRepos();
  poses.push_back({h.x + 0.02, h.y, h.z + 0.01, 0, 0, 0});
  poses.push_back({h.x, h.y - 0.02, h.z - 0.01, 5 * kDegre, 0, 0});
  poses.push_back({h.x, h.y, h.z, 0, -5 * kDegre, 10 * kDegre});
  poses.push_back(h);
  return poses;
}

double LireAxe(const CPosePlateau& p, int axe)
{
  const double v[6] = {p.x, p.y, p.z, p.roulis, p.tangage, p.lacet};
  return v[axe];
}

// A move from rest to rest: every axis goes along (1 - cos(pi t / T)) / 2 of its way, whose peak speed
// is pi / (2 T) and peak acceleration pi^2 / (2 T^2) times the way; T is what the most demanding axis
// needs to keep both within its limits.
struct CSegment
{
  CPosePlateau depart;
  CPosePlateau arrivee;
  double duree = 0;                           // seconds
  std::vector<CPosePlateau> poses;            // one a period, the last the arrival
  std::vector<std::array<double, 6>> courses; // their strokes
};

CSegment TracerSegment(const COptions& options, const CPosePlateau& depart, const CPosePlateau& arrivee)
{
  CSegment s;
  s.depart = depart;
  s.arrivee = arrivee;
  for (int axe = 0; axe < 6; ++axe) {
    const double chemin = std::fabs(LireAxe(arrivee, axe) - LireAxe(depart, axe));
    const double vitesse = axe < 3 ? options.mVitesse : options.mVitesseAngulaire;
    const double acceleration = axe < 3 ? options.mAcceleration : options.mAccelerationAngulaire;
    s.duree = std::max({s.duree, kPi * chemin / (2 * vitesse), kPi * std::sqrt(chemin / (2 * acceleration))});
  }
  const int periodes = static_cast<int>(std::ceil(s.duree / kPeriode));
  for (int k = 1; k <= periodes; ++k) {
    const double f = k == periodes ? 1.0 : (1 - std::cos(kPi * k * kPeriode / s.duree)) / 2;
    auto entre = [f](double a, double b) { return a + f * (b - a); };
    s.poses.push_back({entre(depart.x, arrivee.x), entre(depart.y, arrivee.y), entre(depart.z, arrivee.z),
                       entre(depart.roulis, arrivee.roulis), entre(depart.tangage, arrivee.tangage),
                       entre(depart.lacet, arrivee.lacet)});
  }
  if (s.poses.empty()) s.poses.push_back(arrivee);
  return s;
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

// The strokes of a pose; refuses (CRefus) a pose that puts a stroke out of its range or out of the
// drive's reach, `ou` saying which pose it is.
std::array<double, 6> CalculerCourses(const CCinematiqueGough& cinematique, const CGoughArt& art,
                                      const CPosePlateau& pose, const std::string& ou)
{
  const CResultatInverse r = cinematique.CalculerInverse(pose);
  if (!r.atteignable) throw CRefus(ou + ": out of reach: " + r.message);
  try {
    VerifierPortee(art, r.courses.data());
  } catch (const CRefus& refus) {
    throw CRefus(ou + ": " + refus.what());
  }
  return r.courses;
}

// Works out the strokes of every pose along the segment, refusing the first one out of reach.
// `nom` says which move it is.
void VerifierSegment(const CCinematiqueGough& cinematique, const CGoughArt& art, CSegment& s, const std::string& nom)
{
  for (std::size_t k = 0; k < s.poses.size(); ++k) {
    char quand[64];
    std::snprintf(quand, sizeof quand, " at %.2f s", (k + 1) * kPeriode);
    s.courses.push_back(
      CalculerCourses(cinematique, art, s.poses[k], nom + " passes " + DecrirePose(s.poses[k]) + quand));
  }
}

// Writes one CSV row every 20 ms, from its own thread, until destroyed: the commanded pose, and the
// pose of the measured strokes solved from the last one.
class CJournal
{
public:
  CJournal(CGoughArt& art, const CCinematiqueGough& cinematique, std::FILE* fichier, const CPosePlateau& depart)
    : mArt(art), mCinematique(cinematique), mFichier(fichier), mDebut(Horloge::now()), mCommandee(depart),
      mMesuree(depart)
  {
    std::fprintf(mFichier, "time_s,phase,cmd_x_m,cmd_y_m,cmd_z_m,cmd_roll_deg,cmd_pitch_deg,cmd_yaw_deg,"
                           "x_m,y_m,z_m,roll_deg,pitch_deg,yaw_deg");
    for (int k = 0; k < 6; ++k) std::fprintf(mFichier, ",stroke_%d_m", k);
    std::fprintf(mFichier, "\n");
    mFil = std::thread([this] { Journaliser(); });
  }
  ~CJournal()
  {
    mArret = true;
    mFil.join();
  }
  CJournal(const CJournal&) = delete;
  CJournal& operator=(const CJournal&) = delete;

  void ChangerPhase(const std::string& phase)
  {
    std::lock_guard<std::mutex> verrou(mVerrou);
    mPhase = phase;
  }
  void ChangerCommande(const CPosePlateau& pose)
  {
    std::lock_guard<std::mutex> verrou(mVerrou);
    mCommandee = pose;
  }

private:
  void Journaliser()
  {
    for (auto prochaine = Horloge::now(); !mArret; prochaine += std::chrono::milliseconds(20)) {
      double positions[6];
      if (mArt.LireCodeurs(positions) == 0) {
        const double temps = std::chrono::duration<double>(Horloge::now() - mDebut).count();
        std::array<double, 6> courses;
        std::copy(positions, positions + 6, courses.begin());
        const CResultatDirecte r = mCinematique.CalculerDirecte(courses, mMesuree);
        if (r.pose) mMesuree = *r.pose;
        std::lock_guard<std::mutex> verrou(mVerrou);
        std::fprintf(mFichier, "%.4f,%s", temps, mPhase.c_str());
        EcrirePose(mCommandee, true);
        EcrirePose(mMesuree, r.pose.has_value());
        for (double c : courses) std::fprintf(mFichier, ",%.6f", c);
        std::fprintf(mFichier, "\n");
      }
      std::this_thread::sleep_until(prochaine);
    }
  }
  // A pose that could not be worked out is logged as nan.
  void EcrirePose(const CPosePlateau& p, bool connue)
  {
    const double v[6] = {p.x, p.y, p.z, p.roulis / kDegre, p.tangage / kDegre, p.lacet / kDegre};
    for (double x : v) std::fprintf(mFichier, connue ? ",%.7f" : ",nan", x);
  }

  CGoughArt& mArt;
  const CCinematiqueGough& mCinematique;
  std::FILE* mFichier;
  const Horloge::time_point mDebut;
  std::mutex mVerrou; // guards mPhase and mCommandee
  std::string mPhase = "start";
  CPosePlateau mCommandee;
  CPosePlateau mMesuree; // the journal thread's own
  std::atomic<bool> mArret{false};
  std::thread mFil;
};

// The plate's pose from one reading of the legs, solved from `depart`.
CResultatDirecte MesurerPose(CGoughArt& art, const CCinematiqueGough& cinematique, const CPosePlateau& depart)
{
  double positions[6];
  if (art.LireCodeurs(positions) != 0) {
    CResultatDirecte echec;
    echec.message = "the legs could not be read";
    return echec;
  }
  std::array<double, 6> courses;
  std::copy(positions, positions + 6, courses.begin());
  return cinematique.CalculerDirecte(courses, depart);
}

// Moves the plate along every segment; returns the exit status.
int Deplacer(CGoughArt& art, CArretSurSignal& arret, const CCinematiqueGough& cinematique,
             const std::vector<CSegment>& segments, CJournal& journal)
{
  for (std::size_t n = 0; n < segments.size(); ++n) {
    const CSegment& s = segments[n];
    const std::string numero = std::to_string(n + 1);
    journal.ChangerPhase("to_pose_" + numero);
    auto prochaine = Horloge::now();
    for (std::size_t k = 0; k < s.poses.size(); ++k) {
      journal.ChangerCommande(s.poses[k]);
      art.AllerEnPositionArticulaireAbsolue(s.courses[k].data());
      const int envoi = arret.EnvoyerCommande();
      if (arret.EstDemande()) return arret.StatutSortie();
      if (envoi != 0) {
        std::fprintf(stderr, "%s: the card write failed on the way to pose %s: stopped\n", kProgramme, numero.c_str());
        return kEchecMouvement;
      }
      prochaine += std::chrono::microseconds(static_cast<long>(kPeriode * 1e6));
      std::this_thread::sleep_until(prochaine);
    }
    const int attente = art.AttendreFinMvt();
    if (arret.EstDemande()) return arret.StatutSortie();
    if (attente != 0) {
      std::fprintf(stderr, "%s: the legs could not be read on the way to pose %s: nothing more sent\n", kProgramme,
                   numero.c_str());
      return kEchecMouvement;
    }
    if (VerifierArrivee(art) != 0) {
      std::fprintf(stderr, "%s: the legs did not reach pose %s: nothing more sent\n", kProgramme, numero.c_str());
      return kEchecMouvement;
    }
    journal.ChangerPhase("at_pose_" + numero);
    const CResultatDirecte mesuree = MesurerPose(art, cinematique, s.arrivee);
    if (!mesuree.pose) {
      std::fprintf(stderr, "%s: the plate's pose at pose %s cannot be worked out: %s: nothing more sent\n", kProgramme,
                   numero.c_str(), mesuree.message.c_str());
      return kEchecMouvement;
    }
    const CPosePlateau& m = *mesuree.pose;
    const double metres =
      std::sqrt((m.x - s.arrivee.x) * (m.x - s.arrivee.x) + (m.y - s.arrivee.y) * (m.y - s.arrivee.y) +
                (m.z - s.arrivee.z) * (m.z - s.arrivee.z));
    const double degres = std::max({std::fabs(m.roulis - s.arrivee.roulis), std::fabs(m.tangage - s.arrivee.tangage),
                                    std::fabs(m.lacet - s.arrivee.lacet)}) /
                          kDegre;
    std::fprintf(stderr, "pose %s %s reached: %.3f mm and %.4f deg off\n", numero.c_str(),
                 DecrirePose(s.arrivee).c_str(), metres * 1000, degres);
    // A few rows of the log at the pose.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (arret.EstDemande()) return arret.StatutSortie();
  }
  return kReussite;
}

// The log's owner: closes it on every way out of main (the last close, checked, releases it first).
struct CFermerFichier
{
  void operator()(std::FILE* fichier) const { std::fclose(fichier); }
};

} // namespace

int main(int argc, char** argv)
{
  CGoughArt art;
  COptions options;
  std::vector<CPosePlateau> poses;
  std::vector<CSegment> segments(1); // the first, from the pose the legs are at, once they are read
  std::optional<CCinematiqueGough> cinematique;
  try {
    options = LireOptions(argc, argv);
    if (options.mAide) {
      std::fputs(kUsage, stdout);
      return kReussite;
    }
    try {
      cinematique.emplace(options.mGeometrie.empty() ? CGeometrieGough() : LireGeometrie(options.mGeometrie));
    } catch (const CErreurReglages& erreur) {
      throw CRefus(erreur.what());
    } catch (const CErreurGeometrie& erreur) {
      throw CRefus(erreur.what());
    }
    poses = ListerPoses(options, *cinematique);
    // Every pose given, then the path between them, before any card request.
    for (std::size_t i = 0; i < poses.size(); ++i)
      CalculerCourses(*cinematique, art, poses[i], "pose " + std::to_string(i + 1) + " " + DecrirePose(poses[i]));
    for (std::size_t i = 0; i + 1 < poses.size(); ++i) {
      segments.push_back(TracerSegment(options, poses[i], poses[i + 1]));
      VerifierSegment(*cinematique, art, segments.back(),
                      "the move from pose " + std::to_string(i + 1) + " to pose " + std::to_string(i + 2));
    }
  } catch (const CRefus& refus) {
    std::fprintf(stderr, "%s: %s\n", kProgramme, refus.what());
    return kRefus;
  }

  // Before any thread: the log's must not take the signals.
  CArretSurSignal arret(art, kProgramme);

  std::unique_ptr<std::FILE, CFermerFichier> fichier(std::fopen(options.mJournal.c_str(), "w"));
  if (!fichier) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramme, options.mJournal.c_str(), std::strerror(errno));
    return kRefus;
  }

  art.Ouvrir();
  const CResultatDirecte maintenant = MesurerPose(art, *cinematique, cinematique->PoseRepos());
  if (!maintenant.pose) {
    std::fprintf(stderr, "%s: the plate's pose cannot be worked out from the legs: %s: nothing moved\n", kProgramme,
                 maintenant.message.c_str());
    return kEchecMouvement;
  }
  std::fprintf(stderr, "plate at the start: %s\n", DecrirePose(*maintenant.pose).c_str());
  try {
    segments[0] = TracerSegment(options, *maintenant.pose, poses[0]);
    VerifierSegment(*cinematique, art, segments[0], "the move from the plate's pose now to pose 1");
  } catch (const CRefus& refus) {
    std::fprintf(stderr, "%s: %s: nothing moved\n", kProgramme, refus.what());
    return kRefus;
  }

  double duree = 0;
  for (const CSegment& s : segments) duree += s.duree;
  std::string description =
    std::string(kProgramme) + " will move the plate through " + std::to_string(poses.size()) + " poses:";
  for (std::size_t i = 0; i < poses.size(); ++i)
    description += " " + std::to_string(i + 1) + " " + DecrirePose(poses[i]);
  char limites[200];
  std::snprintf(limites, sizeof limites, ", each axis at up to %g m/s or %g deg/s, in about %.1f s.", options.mVitesse,
                options.mVitesseAngulaire / kDegre, duree);
  if (!ConfirmerMouvement(kProgramme, description + limites + " Clear the platform first.", options.mOui)) {
    return kRefus;
  }

  int etat;
  {
    CJournal journal(art, *cinematique, fichier.get(), *maintenant.pose);
    etat = Deplacer(art, arret, *cinematique, segments, journal);
  }
  // Closed here, where a failed write shows: the log did not reach the disk.
  if (std::fclose(fichier.release()) != 0) {
    std::fprintf(stderr, "%s: %s: the log could not be written\n", kProgramme, options.mJournal.c_str());
    if (etat == kReussite) etat = kEchecMouvement;
  }
  const CResultatDirecte fin = MesurerPose(art, *cinematique, *maintenant.pose);
  std::fprintf(stderr, "%s %s\n", etat > 128 ? "plate at the end (stopped by a signal):" : "plate at the end:",
               fin.pose ? DecrirePose(*fin.pose).c_str() : ("unknown, " + fin.message).c_str());
  art.Fermer();
  return etat;
}
