// The simulated lab in two processes, each on its preloaded stand-in as under any program: a control
// program moves the legs behind the virtual card, a camera program takes frames from the virtual
// camera, which renders the plate the legs hold.
#include <goughkin/CCinematiqueGough.h>
#include <labsim/CSegmentPlante.h>

#include "support/CDossierTemporaire.h"
#include "support/CProcessus.h"
#include "support/Fichiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

using namespace std::chrono_literals;

constexpr std::size_t kOctetsTrame = 640 * 480;
constexpr double kPeriode = 1.0 / 15; // the camera's power-up rate

// One line of the truth file.
struct CVerite
{
  long indice = -1;
  double instant = 0;
  std::array<double, 6> courses{};
  CPosePlateau pose;
  std::array<std::array<double, 2>, 5> disques{};
  bool AUnePose() const { return !std::isnan(pose.x); }
};

std::vector<CVerite> LireVerite(const std::string& chemin)
{
  std::vector<CVerite> lignes;
  std::istringstream flux(LireFichier(chemin));
  std::string ligne;
  EXPECT_TRUE(std::getline(flux, ligne));
  EXPECT_EQ(ligne.rfind("# frame exposure_s stroke0_m", 0), 0u) << ligne;
  while (std::getline(flux, ligne)) {
    std::istringstream mots(ligne);
    std::vector<double> n;
    for (std::string mot; mots >> mot;) n.push_back(std::strtod(mot.c_str(), nullptr));
    EXPECT_EQ(n.size(), 24u) << ligne;
    if (n.size() != 24) break;
    CVerite v;
    v.indice = static_cast<long>(n[0]);
    v.instant = n[1];
    for (int k = 0; k < 6; ++k) v.courses[k] = n[2 + k];
    const double radian = 3.14159265358979323846 / 180;
    v.pose = CPosePlateau{n[8], n[9], n[10], n[11] * radian, n[12] * radian, n[13] * radian};
    for (int d = 0; d < 5; ++d) v.disques[d] = {n[14 + 2 * d], n[15 + 2 * d]};
    lignes.push_back(v);
  }
  return lignes;
}

class Lab : public ::testing::Test
{
protected:
  Lab() : mNom("test-" + std::to_string(getpid()) + "-" + std::to_string(gNumero++)) { Effacer(); }
  ~Lab() override { Effacer(); }
  void Effacer() const { shm_unlink(("/talvex-lab-" + mNom).c_str()); }
  std::string Fichier(const std::string& nom) const { return mDossier.LireChemin() + "/" + nom; }

  std::unique_ptr<CProcessus> LancerCamera(long trames, const std::string& nom, std::vector<std::string> reglages)
  {
    reglages.insert(reglages.end(),
                    {"LD_PRELOAD=" TALVEX_LAB_CAMERA, "TALVEX_LAB=" + mNom,
                     "DC1394SIM_TRUTH=" + Fichier(nom + ".truth"), "DC1394SIM_REPORT=" + Fichier(nom + ".report")});
    return std::make_unique<CProcessus>(
      std::vector<std::string>{TALVEX_PRISE_TRAMES, std::to_string(trames), Fichier(nom + ".frames")}, reglages);
  }
  // On the virtual clock: once the camera waits for the legs, so that they start after it has
  // taken the segment (legs that ended before are not waited for).
  static void AttendreLaCamera(CProcessus& camera)
  {
    ASSERT_TRUE(camera.AttendreErreurs("on the virtual clock the camera waits for the legs to start\n", 60s))
      << camera.LireErreurs();
  }
  std::unique_ptr<CProcessus> LancerJambes(std::vector<std::string> arguments, std::vector<std::string> reglages)
  {
    reglages.insert(reglages.end(), {"LD_PRELOAD=" TALVEX_LAB_CARTE, "TALVEX_LAB=" + mNom});
    arguments.insert(arguments.begin(), TALVEX_JAMBES_SCRIPTEES);
    return std::make_unique<CProcessus>(arguments, reglages);
  }
  std::vector<std::string> LireTrames(const std::string& nom) const
  {
    const std::string octets = LireFichier(Fichier(nom + ".frames"));
    std::vector<std::string> trames;
    for (std::size_t p = 0; p + kOctetsTrame <= octets.size(); p += kOctetsTrame) {
      trames.push_back(octets.substr(p, kOctetsTrame));
    }
    return trames;
  }
  // Both ended well, neither reported a misuse.
  static void VerifierFin(CProcessus& camera, CProcessus& jambes)
  {
    EXPECT_EQ(jambes.Attendre(60s), 0) << jambes.LireErreurs();
    EXPECT_EQ(camera.Attendre(60s), 0) << camera.LireErreurs();
    EXPECT_EQ(camera.LireErreurs().find("misuse"), std::string::npos) << camera.LireErreurs();
    // The card's stand-in speaks only to complain.
    EXPECT_EQ(jambes.LireErreurs().find("apci3120sim:"), std::string::npos) << jambes.LireErreurs();
  }

  static inline int gNumero = 0;
  std::string mNom;
  CDossierTemporaire mDossier;
};

const std::vector<std::string> kVirtuel{"DC1394SIM_CLOCK=virtual", "APCI3120_SIM_LEG_CLOCK=virtual"};

std::vector<std::string> Avec(std::vector<std::string> a, const std::vector<std::string>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The centroid of the grey levels above the plate's over a window around (u, v).
std::array<double, 2> MesurerDisque(const std::string& trame, double u, double v)
{
  double masse = 0, su = 0, sv = 0;
  for (int i = static_cast<int>(v) - 20; i <= static_cast<int>(v) + 20; ++i) {
    for (int j = static_cast<int>(u) - 20; j <= static_cast<int>(u) + 20; ++j) {
      const double w = static_cast<unsigned char>(trame[static_cast<std::size_t>(i) * 640 + j]) - 40.0;
      masse += w;
      su += w * j;
      sv += w * i;
    }
  }
  return {su / masse, sv / masse};
}

TEST_F(Lab, SurLHorlogeVirtuelleLesTramesMontrentLaPlaqueQueLaVeriteDecrit)
{
  auto camera = LancerCamera(45, "a", Avec(kVirtuel, {"DC1394SIM_NOISE=0"}));
  AttendreLaCamera(*camera);
  auto jambes = LancerJambes({"cercle", "30", "100"}, kVirtuel);
  VerifierFin(*camera, *jambes);
  const auto verite = LireVerite(Fichier("a.truth"));
  const auto trames = LireTrames("a");
  ASSERT_EQ(verite.size(), 45u);
  ASSERT_EQ(trames.size(), 45u);
  const CCinematiqueGough cinematique;
  for (std::size_t i = 0; i < verite.size(); ++i) {
    const CVerite& v = verite[i];
    EXPECT_EQ(v.indice, static_cast<long>(i));
    // Frame n arrives n periods after the transmission started, at the legs' virtual zero.
    EXPECT_NEAR(v.instant, (i + 1) * kPeriode, 1e-9) << i;
    ASSERT_TRUE(v.AUnePose()) << i;
    // The pose is the one of the strokes.
    const CResultatInverse inverse = cinematique.CalculerInverse(v.pose);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(inverse.courses[k], v.courses[k], 1e-7) << i << " leg " << k;
    for (int d = 0; d < 5; ++d) {
      const auto mesure = MesurerDisque(trames[i], v.disques[d][0], v.disques[d][1]);
      EXPECT_NEAR(mesure[0], v.disques[d][0], 0.05) << i << " disc " << d;
      EXPECT_NEAR(mesure[1], v.disques[d][1], 0.05) << i << " disc " << d;
    }
  }
  // The legs moved the plate: 3 s of path, shown from its start.
  EXPECT_GT(std::fabs(verite[40].courses[0] - verite[0].courses[0]), 0.01);
  EXPECT_GT(std::fabs(verite[40].disques[0][0] - verite[0].disques[0][0]), 1.0);
}

TEST_F(Lab, DeuxTournagesSurLHorlogeVirtuelleDonnentLesMemesTramesOctetPourOctet)
{
  for (const char* tournage : {"premier", "second"}) {
    Effacer();
    auto camera = LancerCamera(30, tournage, kVirtuel);
    AttendreLaCamera(*camera);
    auto jambes = LancerJambes({"cercle", "20", "100"}, kVirtuel);
    VerifierFin(*camera, *jambes);
  }
  const std::string premier = LireFichier(Fichier("premier.frames"));
  EXPECT_EQ(premier.size(), 30 * kOctetsTrame);
  EXPECT_TRUE(premier == LireFichier(Fichier("second.frames")));
  EXPECT_EQ(LireFichier(Fichier("premier.truth")), LireFichier(Fichier("second.truth")));
  const auto trames = LireTrames("premier");
  EXPECT_NE(trames.front(), trames.back());
}

TEST_F(Lab, LUnOuLAutreProcessusPeutDemarrerLePremier)
{
  for (const bool cameraDAbord : {true, false}) {
    SCOPED_TRACE(cameraDAbord ? "camera first" : "legs first");
    Effacer();
    const std::string nom = cameraDAbord ? "camera" : "jambes";
    std::unique_ptr<CProcessus> camera, jambes;
    if (cameraDAbord) camera = LancerCamera(30, nom, {});
    // The legs step through their path in about a second of card reads.
    jambes = LancerJambes({"cercle", "20", "300"}, {});
    if (!cameraDAbord) camera = LancerCamera(30, nom, {});
    VerifierFin(*camera, *jambes);
    const auto verite = LireVerite(Fichier(nom + ".truth"));
    ASSERT_EQ(verite.size(), 30u);
    bool bouge = false;
    for (const CVerite& v : verite) {
      EXPECT_TRUE(v.AUnePose());
      bouge = bouge || std::fabs(v.courses[0] - 0.07) > 0.005;
    }
    EXPECT_TRUE(bouge);
  }
}

TEST_F(Lab, QuandLesJambesFinissentEnCoursDeRouteLaPlaqueResteOuEllesLaLaissent)
{
  // On the virtual clock the camera waits for the legs' time: it must stop waiting once they end.
  for (const bool virtuel : {false, true}) {
    SCOPED_TRACE(virtuel ? "virtual clock" : "real clock");
    Effacer();
    const std::string nom = virtuel ? "fin-virtuelle" : "fin";
    auto camera = LancerCamera(30, nom, virtuel ? kVirtuel : std::vector<std::string>{});
    if (virtuel) AttendreLaCamera(*camera);
    auto jambes = LancerJambes({"cercle", "10", "100"}, virtuel ? kVirtuel : std::vector<std::string>{});
    VerifierFin(*camera, *jambes);
    EXPECT_NE(camera->LireErreurs().find("dc1394sim: lab " + mNom + ": the legs' process "), std::string::npos)
      << camera->LireErreurs();
    EXPECT_NE(camera->LireErreurs().find("has ended: the plate stays where they left it\n"), std::string::npos);
    const auto verite = LireVerite(Fichier(nom + ".truth"));
    ASSERT_EQ(verite.size(), 30u);
    EXPECT_EQ(verite[28].courses, verite.back().courses);
    EXPECT_EQ(verite[28].disques, verite.back().disques);
  }
}

TEST_F(Lab, SansJambesLaCameraMontreLaPlaqueALaMaison)
{
  const std::array<std::array<double, 2>, 5> maison{{{416, 144}, {224, 144}, {224, 336}, {416, 336}, {368, 240}}};
  // No segment yet: the camera makes it and waits for no one.
  auto seule = LancerCamera(3, "seule", {});
  EXPECT_EQ(seule->Attendre(60s), 0) << seule->LireErreurs();
  EXPECT_EQ(seule->LireErreurs(), "");
  for (const CVerite& v : LireVerite(Fichier("seule.truth"))) {
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(v.courses[k], 0.07, 1e-12);
    for (int d = 0; d < 5; ++d) {
      EXPECT_NEAR(v.disques[d][0], maison[d][0], 1e-6);
      EXPECT_NEAR(v.disques[d][1], maison[d][1], 1e-6);
    }
  }
  // A segment whose legs ended before the camera started: the plate where they left it, and said.
  auto jambes = LancerJambes({"cercle", "4", "1000"}, {});
  EXPECT_EQ(jambes->Attendre(60s), 0) << jambes->LireErreurs();
  auto apres = LancerCamera(3, "apres", {});
  EXPECT_EQ(apres->Attendre(60s), 0) << apres->LireErreurs();
  EXPECT_NE(apres->LireErreurs().find("has ended: the plate stays where they left it"), std::string::npos)
    << apres->LireErreurs();
  const auto verite = LireVerite(Fichier("apres.truth"));
  ASSERT_EQ(verite.size(), 3u);
  EXPECT_GT(std::fabs(verite[0].courses[0] - 0.07), 0.005);
  // On the virtual clock too, ended legs are not waited for.
  auto virtuelle = LancerCamera(3, "apres-virtuelle", kVirtuel);
  EXPECT_EQ(virtuelle->Attendre(60s), 0) << virtuelle->LireErreurs();
  EXPECT_NE(virtuelle->LireErreurs().find("has ended"), std::string::npos) << virtuelle->LireErreurs();
  EXPECT_EQ(LireVerite(Fichier("apres-virtuelle.truth")).size(), 3u);
}

TEST_F(Lab, DesCoursesSansPoseNeMontrentPasDePlaqueLeTempsQuIlFaut)
{
  auto camera = LancerCamera(60, "hors", Avec(kVirtuel, {"DC1394SIM_NOISE=0"}));
  AttendreLaCamera(*camera);
  auto jambes = LancerJambes({"hors", "2000"}, kVirtuel);
  VerifierFin(*camera, *jambes);
  const std::string erreurs = camera->LireErreurs();
  EXPECT_NE(erreurs.find(": no plate in the frames from "), std::string::npos) << erreurs;
  EXPECT_NE(erreurs.find("the plate is seen again from "), std::string::npos) << erreurs;
  const auto verite = LireVerite(Fichier("hors.truth"));
  const auto trames = LireTrames("hors");
  ASSERT_EQ(verite.size(), 60u);
  ASSERT_EQ(trames.size(), 60u);
  long sansPose = 0;
  for (std::size_t i = 0; i < verite.size(); ++i) {
    if (verite[i].AUnePose()) continue;
    ++sansPose;
    EXPECT_TRUE(std::isnan(verite[i].disques[4][1])) << i;
    EXPECT_EQ(trames[i], std::string(kOctetsTrame, static_cast<char>(20)))
      << "frame " << i << " shows more than the floor";
  }
  EXPECT_GT(sansPose, 0);
  EXPECT_TRUE(verite.back().AUnePose());
}

TEST_F(Lab, UnSegmentDUneAutreVersionArreteLesDeuxBouchonsEnUneLigne)
{
  {
    labsim::CSegmentPlante neuf(mNom, labsim::CRoleSegment::Camera, labsim::CHorlogePlante::Reelle);
  }
  const int d = shm_open(("/talvex-lab-" + mNom).c_str(), O_RDWR, 0);
  ASSERT_GE(d, 0);
  void* octets = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, d, 0);
  ASSERT_NE(octets, MAP_FAILED);
  static_cast<unsigned char*>(octets)[8] = 7; // the version
  munmap(octets, 4096);
  close(d);
  const std::string ligne = "lab segment /talvex-lab-" + mNom + ": has version 7, not 1; remove /dev/shm/talvex-lab-" +
                            mNom + " once no process uses it";

  auto camera = LancerCamera(5, "etranger", {});
  EXPECT_EQ(camera->Attendre(60s), 1);
  EXPECT_EQ(camera->LireErreurs(), "dc1394sim: " + ligne + "; no IEEE-1394 bus\nprise_trames: dc1394_new failed\n");

  auto jambes = LancerJambes({"cercle", "2", "2"}, {});
  EXPECT_EQ(jambes->Attendre(60s), 1);
  EXPECT_EQ(jambes->LireErreurs(),
            "apci3120sim: " + ligne +
              "; the card is not there\njambes_scriptees: open failed: No such file or directory\n");
}

} // namespace

// The camera's scripted fault: from the time it names on, one disc painted out in the plate's grey,
// nothing else of the frames changed, the truth unchanged; a disc the target lacks is refused.
TEST_F(Lab, UnDisqueCacheEstPeintDuGrisDuPlateauDesLInstantDit)
{
  for (const char* tournage : {"entier", "cache"}) {
    Effacer();
    const bool cache = std::string(tournage) == "cache";
    auto camera = LancerCamera(
      15, tournage,
      Avec(kVirtuel, cache ? std::vector<std::string>{"DC1394SIM_HIDE_DISC=2@1"} : std::vector<std::string>{}));
    AttendreLaCamera(*camera);
    auto jambes = LancerJambes({"cercle", "10", "100"}, kVirtuel);
    VerifierFin(*camera, *jambes);
  }
  EXPECT_EQ(LireFichier(Fichier("entier.truth")), LireFichier(Fichier("cache.truth")));
  const auto verite = LireVerite(Fichier("cache.truth"));
  const auto entier = LireTrames("entier");
  const auto cache = LireTrames("cache");
  ASSERT_EQ(verite.size(), 15u);
  ASSERT_EQ(entier.size(), 15u);
  ASSERT_EQ(cache.size(), 15u);
  // The disc's image is about 13 pixels in radius; the paint covers 1.5 times the disc.
  for (std::size_t i = 0; i < verite.size(); ++i) {
    const bool peinte = verite[i].instant >= 1.0;
    const auto& centre = verite[i].disques[2];
    long differents = 0;
    for (int v = 0; v < 480; ++v) {
      for (int u = 0; u < 640; ++u) {
        const std::size_t p = static_cast<std::size_t>(v) * 640 + u;
        const double r = std::hypot(u - centre[0], v - centre[1]);
        if (peinte && r < 16) {
          EXPECT_EQ(static_cast<unsigned char>(cache[i][p]), 40) << "frame " << i << " at " << u << " " << v;
        }
        if (cache[i][p] != entier[i][p]) {
          ++differents;
          EXPECT_TRUE(peinte && r < 22) << "frame " << i << " at " << u << " " << v;
        }
      }
    }
    if (peinte) {
      EXPECT_GT(differents, 400) << "frame " << i;
    }
  }

  Effacer();
  auto refus = LancerCamera(1, "refus", {"DC1394SIM_HIDE_DISC=5"});
  EXPECT_EQ(refus->Attendre(60s), 1);
  EXPECT_NE(refus->LireErreurs().find("dc1394sim: DC1394SIM_HIDE_DISC: the target has no disc 5 (discs 0 to 4); no "
                                      "IEEE-1394 bus\n"),
            std::string::npos)
    << refus->LireErreurs();
}

// A second program on a camera whose capture the first holds: the set-up fails, the program says so
// in its line and ends with status 1 (no crash that would hide why), and the first goes on.
TEST_F(Lab, UneSecondePriseDeLaMemeCameraEchoueEnUneLigneSansGenerLaPremiere)
{
  const std::vector<std::string> bus{"DC1394SIM_BUS=" + Fichier("bus")};
  auto premiere = LancerCamera(30, "premiere", Avec(kVirtuel, bus));
  AttendreLaCamera(*premiere);
  auto seconde = LancerCamera(3, "seconde", bus);
  EXPECT_EQ(seconde->Attendre(60s), 1) << seconde->LireErreurs();
  EXPECT_EQ(seconde->LireSignalDeFin(), 0);
  EXPECT_NE(seconde->LireErreurs().find("prise_trames: dc1394_capture_setup failed\n"), std::string::npos)
    << seconde->LireErreurs();
  auto jambes = LancerJambes({"cercle", "10", "100"}, kVirtuel);
  VerifierFin(*premiere, *jambes);
  EXPECT_EQ(LireVerite(Fichier("premiere.truth")).size(), 30u);
}
