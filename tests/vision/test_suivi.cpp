// The reference dot, the tracking loop, the snapshots and the stop, on a scripted camera in a
// real X server, with real clicks.
#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

#include <gtest/gtest.h>

#include "CCameraScriptee.h"
#include "CVision.h"
#include "support/CCaptureSorties.h"
#include "support/CCliqueur.h"
#include "support/CFenetre.h"
#include "support/Constantes.h"
#include "support/ImagesIndexables.h"
#include "support/ImagesSynthetiques.h"
#include "support/CEnvironnementServeurX.h"
#include "support/Textes.h"

namespace
{
using namespace std::chrono_literals;
constexpr auto kDelai = 60s; // generous bound for events that come within a second

// Frame A: four dots; by distance from the image centre (192, 144): (260, 200), (120.9, 64.2),
// (300, 100), (60, 230). Frame B: two dots, (150, 150) then (250, 60).
const std::vector<CDisque> kDisquesA = {{120.9, 64.2}, {260, 200}, {300, 100}, {60, 230}};
// Written in the reverse of the order in which the tests expect the centres: (150, 150) lies about
// 42 pixels from the image centre and (250, 60) about 102, so centresB begins with the second
// entry.
const std::vector<CDisque> kDisquesB = {{250, 60}, {150, 150}};

// The two captured streams, copied out while the capture is still alive so that the expectations
// can run after its scope has closed.
struct CSorties
{
  std::string sortie;
  std::string erreurs;
};

// Fixture holding one tracker and a handle on its scripted camera. Tests call Demarrer first,
// since mVision and mCamera are null until then.
class Suivi : public testing::Test
{
protected:
  // Builds the tracker on a new camera and runs InitCamera, which uses up grab 0 of the script;
  // the tracking thread's grabs therefore start at 1. A second call replaces the tracker and
  // redirects mCamera. The ASSERT leaves this helper without ending the calling test.
  void Demarrer(CCameraScriptee::CScript script)
  {
    auto camera = std::make_unique<CCameraScriptee>(std::move(script));
    // The address has to be read before the move below, which leaves camera null.
    mCamera = camera.get();
    mVision = std::make_unique<CVision>(std::move(camera));
    ASSERT_EQ(mVision->InitCamera(), 0);
  }

  // One drawn frame per list of discs, with a 5 ms period to keep the tests short. Tests ask for
  // more grabs than there are images and rely on the script starting again from its first one.
  static CCameraScriptee::CScript Script(std::vector<std::vector<CDisque>> images)
  {
    CCameraScriptee::CScript script;
    for (const auto& disques : images) {
      script.images.push_back(CreerImageAvecDisques(disques));
    }
    script.periode = 5ms;
    return script;
  }

  // LancerSuivi, the window being clicked at (u, v) until it returns.
  int LancerEnCliquant(int u, int v)
  {
    // The clicker lives exactly as long as the LancerSuivi call: it is built before the prompt can
    // appear and destroyed once the result is known, so no click is made after that by this
    // helper.
    CCliqueur cliqueur(u, v);
    return mVision->LancerSuivi();
  }

  // Not owned: the camera was handed to mVision, so this pointer must not be used once mVision has
  // been reset.
  CCameraScriptee* mCamera = nullptr;
  std::unique_ptr<CVision> mVision;
};

// Expected description of the dot drawn at (120.9, 64.2); the tests that compare it click on (121,
// 64). The whole text is compared, down to the six decimals.
const char* const kCaracteristiques = "Dot characteristics: \n"
                                      "  width : 18.000000\n"
                                      "  height: 18.000000\n"
                                      "  surface: 227.000000\n"
                                      "  gray level min: 199\n"
                                      "  gray level max: 255\n"
                                      "  grayLevelPrecision: 0.850000\n"
                                      "  sizePrecision: 0.650000\n"
                                      "  ellipsoidShapePrecision: 0.800000\n";
// Expected output for one frame A, nearest dot first. Coordinates have six significant digits,
// hence 260 without decimals and 120.855 for the disc drawn at 120.9: the measured centre is not
// exactly the drawn one.
const char* const kBlocA = "\n4 dots are detected\n"
                           "Dot 0 : 260 200\n"
                           "Dot 1 : 120.855 64.1953\n"
                           "Dot 2 : 300 100\n"
                           "Dot 3 : 60 230\n";
// A failed grab gives this trace and then the next one. The number after the # is part of the
// compared text, so a change there in CVision's traces must be repeated here.
const char* const kTrace98 = "!!\tCVision: BoucleSuivi(#98) : Error caught during acquiring\n";
const char* const kTrace83 = "!!\tCVision: LancerBoucleSuivi(#83) : Erreur durant la boucle de suivi\n";

// Removes each occurrence of motif. The search restarts at the beginning after an erasure, so an
// occurrence formed by joining the two remaining sides goes too. The motif must not be empty,
// because an empty one is found again without end.
std::string Sans(std::string texte, const std::string& motif)
{
  for (auto i = texte.find(motif); i != std::string::npos; i = texte.find(motif)) {
    texte.erase(i, motif.size());
  }
  return texte;
}

// Waits until the captured standard error holds the text n times.
bool AttendreErreurs(const CCaptureSorties& capture, const std::string& texte, int n = 1)
{
  const auto limite = std::chrono::steady_clock::now() + kDelai;
  // At least n occurrences are enough, and text already captured counts, so a caller waiting for a
  // second trace must pass 2 and not 1. The steady clock keeps the deadline independent of changes
  // to the system time.
  while (CompterOccurrences(capture.LireErreurs(), texte) < n) {
    if (std::chrono::steady_clock::now() > limite) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The pixels of a cross of size 10 centred on column u, row v, with the given colour: its arms
// reach 5 pixels out on either side.
::testing::AssertionResult CroixEn(const vpImage<vpRGBa>& fenetre, int u, int v, bool (*couleur)(const vpRGBa&))
{
  // The two outermost pixels of each arm are enough to fix the position. For (120, 64) the
  // horizontal ones are columns 115, 116, 124 and 125; a cross centred on column 121 would start
  // at 116 and leave 115 uncoloured. The centre must be at least 5 pixels from the window's edges.
  const int points[][2] = {{u - 5, v}, {u - 4, v}, {u + 4, v}, {u + 5, v},
                           {u, v - 5}, {u, v - 4}, {u, v + 4}, {u, v + 5}};
  for (const auto& p : points) {
    // Images are indexed by row first, so the v coordinate comes before u.
    if (!couleur(fenetre[p[1]][p[0]])) {
      return ::testing::AssertionFailure() << "pixel (" << p[0] << ", " << p[1] << ") of the cross at (" << u << ", "
                                           << v << ") has not the cross's colour";
    }
  }
  return ::testing::AssertionSuccess();
}

// The failing first grab is what makes the green cross observable: a tracked frame would be
// displayed over it and marked in red.
TEST_F(Suivi, UnClicSurUnDotAfficheSesCaracteristiquesEtMarqueSonCentreTronqueEnVert)
{
  CCameraScriptee::CScript script = Script({kDisquesA});
  script.echecAcquisition = 1; // the tracking thread's first grab: the window keeps the click's cross
  Demarrer(script);
  CSorties s;
  int resultat = 0;
  {
    CCaptureSorties capture;
    resultat = LancerEnCliquant(121, 64);
    // Both traces must be in the captured text before it is read below, and they come from the
    // tracking thread at a moment the test does not control.
    AttendreErreurs(capture, kTrace83);
    EXPECT_EQ(mVision->ArreterSuivi(), 0);
    s = {capture.LireSortie(), capture.LireErreurs()};
  }

  EXPECT_EQ(resultat, 0);
  EXPECT_EQ(s.sortie, std::string(kInvite) + kCaracteristiques);
  // The thread's traces may come between the two halves of the start line.
  EXPECT_NE(s.erreurs.find(std::string(kTrace98) + kTrace83), std::string::npos) << s.erreurs;
  // With the traces cut out, "ok ? ... " and "ok" meet again, whether the thread wrote between
  // them or after them.
  EXPECT_EQ(Sans(Sans(s.erreurs, kTrace98), kTrace83), "ok ? ... ok\n");
  EXPECT_TRUE(mVision->Points()->empty()); // nothing was published
  // The dot's centre is (120.855, 64.1953): the cross is on column 120, row 64.
  EXPECT_TRUE(CroixEn(LireFenetre(kTitreFenetre), 120, 64, EstVert));
}

// (192, 250) is on the plate: the nearest dot, (260, 200), is about 84 pixels away. The second
// half reuses the same tracker to show that the refusal left it able to start.
TEST_F(Suivi, UnClicLoinDeToutDotNeLanceAucunThreadEtUnClicSuivantPeutEncoreLancerLeSuivi)
{
  Demarrer(Script({kDisquesA}));
  CSorties s;
  int resultat = 0;
  {
    CCaptureSorties capture;
    resultat = LancerEnCliquant(192, 250);
    s = {capture.LireSortie(), capture.LireErreurs()};
  }
  EXPECT_EQ(resultat, -1);
  EXPECT_EQ(s.sortie, kInvite);
  EXPECT_EQ(s.erreurs, "Cannot initialize the tracking...\n");
  EXPECT_EQ(mVision->ArreterSuivi(), 0);       // no thread to wait for
  EXPECT_EQ(mCamera->NombreAcquisitions(), 1); // only the camera start-up's

  {
    CCaptureSorties capture;
    resultat = LancerEnCliquant(260, 200);
    s.sortie = capture.LireSortie();
  }
  EXPECT_EQ(resultat, 0);
  // rfind with position 0 tests that the text starts with the prompt; what follows depends on how
  // many frames were tracked.
  EXPECT_EQ(s.sortie.rfind(kInvite, 0), 0u);
  // The count stood at 1 after the refused start, so a second grab proves that the thread now
  // runs.
  EXPECT_TRUE(mCamera->AttendreAcquisitions(2, kDelai));
  EXPECT_EQ(mVision->ArreterSuivi(), 0);
}

// Queued clicks on the plate would make the second start answer -1 and print its refusal if they
// were taken as the reply.
TEST_F(Suivi, LesClicsFaitsAvantLInviteNeSontPasPrisPourLaReponse)
{
  Demarrer(Script({kDisquesA}));
  int resultat = 0;
  std::string erreurs;
  {
    CCaptureSorties capture;
    LancerEnCliquant(260, 200);
    for (int i = 0; i < 3; ++i) {
      Cliquer(192, 250); // on the plate, while tracking runs: nobody waits for these
    }
    // Waiting for two more frames leaves the clicks time to reach the window while tracking still
    // runs. The target is relative because the count keeps rising.
    mCamera->AttendreAcquisitions(mCamera->NombreAcquisitions() + 2, kDelai);
    mVision->ArreterSuivi();
    resultat = LancerEnCliquant(260, 200);
    mVision->ArreterSuivi();
    erreurs = capture.LireErreurs();
  }
  EXPECT_EQ(resultat, 0);
  EXPECT_EQ(erreurs.find("Cannot initialize the tracking..."), std::string::npos);
}

TEST_F(Suivi, ChaqueImageEstAfficheeEnEntierEtSesDotsMarquesEnRouge)
{
  Demarrer(Script({kDisquesA}));
  CSorties s;
  {
    CCaptureSorties capture;
    LancerEnCliquant(121, 64);
    mCamera->AttendreAcquisitions(4, kDelai); // three frames done
    mVision->ArreterSuivi();
    s = {capture.LireSortie(), capture.LireErreurs()};
  }

  const std::string debut = std::string(kInvite) + kCaracteristiques;
  ASSERT_EQ(s.sortie.rfind(debut, 0), 0u) << s.sortie;
  const std::string blocs = s.sortie.substr(debut.size());
  const int nombreBlocs = CompterOccurrences(blocs, kBlocA);
  EXPECT_GE(nombreBlocs, 3);
  // Timing decides how many frames are tracked, so the expected text is built from the number of
  // blocks found. With five blocks, the output must be kBlocA five times in a row with nothing
  // between or after.
  EXPECT_EQ(blocs, [&] {
    std::string attendu;
    for (int i = 0; i < nombreBlocs; ++i) {
      attendu += kBlocA;
    }
    return attendu;
  }());
  EXPECT_EQ(s.erreurs, "ok ? ... ok\n");

  const vpImage<vpRGBa> fenetre = LireFenetre(kTitreFenetre);
  // Fatal on mismatch, since the cross checks index pixels of this image directly.
  ASSERT_EQ(fenetre.getWidth(), kLargeurImage);
  EXPECT_TRUE(CroixEn(fenetre, 260, 200, EstRouge));
  EXPECT_TRUE(CroixEn(fenetre, 120, 64, EstRouge)); // 120.855 64.1953, truncated
  EXPECT_TRUE(CroixEn(fenetre, 300, 100, EstRouge));
  EXPECT_TRUE(CroixEn(fenetre, 60, 230, EstRouge));
}

// Copies the coordinates out in list order, so that a later comparison does not depend on the
// vpDot2 objects still being the same.
std::vector<std::pair<double, double>> Centres(const std::list<vpDot2>& dots)
{
  std::vector<std::pair<double, double>> centres;
  for (const vpDot2& dot : dots) {
    centres.emplace_back(dot.getCog().get_u(), dot.getCog().get_v());
  }
  return centres;
}

TEST_F(Suivi, UnClicheGardeLesDotsDUneImageEtLesImagesSuivantesNYTouchentPas)
{
  // InitCamera takes A, the frame clicked on, so the thread's first frame is B and the two then
  // alternate.
  Demarrer(Script({kDisquesA, kDisquesB}));
  const std::vector<std::pair<double, double>> centresA = {{260, 200}, {120.855, 64.1953}, {300, 100}, {60, 230}};
  const std::vector<std::pair<double, double>> centresB = {{150, 150}, {250, 60}};
  std::vector<std::vector<std::pair<double, double>>> vus;
  std::unique_ptr<std::list<vpDot2>> premier;
  std::vector<std::pair<double, double>> premierAuDebut;
  {
    CCaptureSorties capture;
    LancerEnCliquant(260, 200);
    // The third grab follows the first tracked frame, so a list has been published by the time
    // Points is called.
    ASSERT_TRUE(mCamera->AttendreAcquisitions(3, kDelai));
    // This snapshot is held while the loop goes on publishing; the copy of its centres made next
    // is the witness it is compared with at the end.
    premier = mVision->Points();
    premierAuDebut = Centres(*premier);
    for (int i = 0; i < 20; ++i) {
      vus.push_back(Centres(*mVision->Points()));
      // Lets the loop move on between snapshots, so that the twenty of them meet both frames.
      mCamera->AttendreAcquisitions(mCamera->NombreAcquisitions() + 1, kDelai);
    }
    mVision->ArreterSuivi();
  }

  EXPECT_EQ(Centres(*premier), premierAuDebut);
  bool aVuA = false;
  bool aVuB = false;
  for (const auto& centres : vus) {
    // Accepts 4 or 2 dots: a size of 4 is compared with itself, and another size with 2. A list of
    // 3, mixing two frames, would fail here.
    ASSERT_EQ(centres.size() == 4 ? centres.size() : 2u, centres.size());
    const auto& attendus = centres.size() == 4 ? centresA : centresB;
    (centres.size() == 4 ? aVuA : aVuB) = true;
    for (size_t i = 0; i < centres.size(); ++i) {
      // The expected values are rounded to six significant digits, such as 120.855, so an exact
      // comparison would fail.
      EXPECT_NEAR(centres[i].first, attendus[i].first, 1e-3);
      EXPECT_NEAR(centres[i].second, attendus[i].second, 1e-3);
    }
  }
  EXPECT_TRUE(aVuA && aVuB);
}

TEST_F(Suivi, UnEchecDAcquisitionFinitLaBoucleGardeLesDerniersDotsEtBloqueUnNouveauDepartJusquALArret)
{
  CCameraScriptee::CScript script = Script({kDisquesA});
  // Counted from 0, with grab 0 made by InitCamera: grabs 1, 2 and 3 are tracked and grab 4 fails.
  script.echecAcquisition = 4; // after three tracked frames
  Demarrer(script);
  CSorties s;
  int relance = 0;
  int redemarrage = 0;
  size_t pointsApresErreur = 0;
  int acquisitionsApresRefus = 0;
  {
    CCaptureSorties capture;
    LancerEnCliquant(260, 200);
    ASSERT_TRUE(AttendreErreurs(capture, kTrace83));
    pointsApresErreur = mVision->Points()->size();
    relance = mVision->LancerSuivi(); // no click needed: it refuses at once
    // 200 ms is forty camera periods, so a thread wrongly started by the refused call would push
    // the count past 5.
    std::this_thread::sleep_for(200ms);
    acquisitionsApresRefus = mCamera->NombreAcquisitions();
    EXPECT_EQ(mVision->ArreterSuivi(), 0);
    redemarrage = LancerEnCliquant(260, 200); // asks for a click again and starts a new thread
    // The first run's trace is already in the capture, so the wait is for the second.
    AttendreErreurs(capture, kTrace83, 2);
    mCamera->AttendreAcquisitions(acquisitionsApresRefus + 1, kDelai);
    mVision->ArreterSuivi();
    s = {capture.LireSortie(), capture.LireErreurs()};
  }

  EXPECT_EQ(pointsApresErreur, 4u);
  EXPECT_EQ(relance, 0);
  EXPECT_EQ(acquisitionsApresRefus, 5); // start-up, three frames, the failed grab
  EXPECT_EQ(redemarrage, 0);
  EXPECT_EQ(CompterOccurrences(s.sortie, kInvite), 2);
  EXPECT_EQ(CompterOccurrences(s.sortie, kBlocA), 3);
  EXPECT_EQ(mCamera->NombreAcquisitions(), 6); // the new thread's grab, which fails too
  const std::string refus = "!!\tCVision: LancerSuivi(#172) : Suivi deja lance.\n"
                            "!!\tCVision: LancerSuivi(#173) : Appel de CVision::ArreterSuivi() necessaire\n";
  // The text before the refusal belongs to the first start alone. If the refusal were absent, find
  // would give npos and the whole text would be kept; the count on the next line then fails.
  const std::string premierePartie = s.erreurs.substr(0, s.erreurs.find(refus));
  EXPECT_EQ(CompterOccurrences(s.erreurs, refus), 1);
  EXPECT_EQ(Sans(Sans(premierePartie, kTrace98), kTrace83), "ok ? ... ok\n");
  EXPECT_EQ(CompterOccurrences(s.erreurs, std::string(kTrace98) + kTrace83), 2) << s.erreurs;
  // Two for three calls to LancerSuivi: the refused one prints no start line.
  EXPECT_EQ(CompterOccurrences(s.erreurs, "ok ? ... "), 2);
}

// A frame whose size is not the first frame's, after one tracked frame: a failed grab that
// neither the window nor the search sees; a new start tracks the frames of the right size again.
struct CCasAutreTaille
{
  const char* nom;
  unsigned int largeur;
  unsigned int hauteur;
};

// GoogleTest finds this function by its argument's namespace and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const CCasAutreTaille& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class AutreTaille : public Suivi, public testing::WithParamInterface<CCasAutreTaille>
{
};

TEST_P(AutreTaille, EstUneAcquisitionEchoueeQuiGardeLesDerniersDots)
{
  const CCasAutreTaille& cas = GetParam();
  if (!EstIndexableParViSP(cas.largeur, cas.hauteur)) {
    GTEST_SKIP() << kImageNonIndexable;
  }
  CCameraScriptee::CScript script = Script({kDisquesA, kDisquesA});
  // vpImage takes the height before the width.
  script.images.push_back(vpImage<unsigned char>(cas.hauteur, cas.largeur, 255));
  Demarrer(script); // grab 0: A; the thread's: A, the other size, then A again after a new start
  CSorties s;
  size_t pointsApresErreur = 0;
  int redemarrage = 0;
  {
    CCaptureSorties capture;
    LancerEnCliquant(260, 200);
    ASSERT_TRUE(AttendreErreurs(capture, kTrace83));
    pointsApresErreur = mVision->Points()->size();
    EXPECT_EQ(mVision->ArreterSuivi(), 0);
    redemarrage = LancerEnCliquant(260, 200);
    // Start-up, one A and the odd frame make three grabs. Waiting for the fifth gives the new
    // thread a frame A to track before it is stopped.
    mCamera->AttendreAcquisitions(5, kDelai);
    mVision->ArreterSuivi();
    s = {capture.LireSortie(), capture.LireErreurs()};
  }
  EXPECT_EQ(pointsApresErreur, 4u);
  EXPECT_EQ(redemarrage, 0);
  EXPECT_GE(CompterOccurrences(s.sortie, kBlocA), 2) << s.sortie;
  const std::string refus = "Frame of " + std::to_string(cas.largeur) + "x" + std::to_string(cas.hauteur) +
                            " pixels, not the 384x288 of the first frame\n";
  // Compares up to the end of the first kTrace83 and leaves out the second start, whose traces
  // depend on how far the thread gets before the stop.
  EXPECT_EQ(s.erreurs.substr(0, s.erreurs.find(kTrace83) + std::string(kTrace83).size()),
            "ok ? ... ok\n" + refus + kTrace98 + kTrace83);
}

// 288x384 has the same 110592 pixels as 384x288, so comparing pixel counts would not tell them
// apart. 65536x65537 is 4295032832 pixels, which a 32-bit product would reduce to 65536.
INSTANTIATE_TEST_SUITE_P(Cas, AutreTaille,
                         testing::Values(CCasAutreTaille{"PlusPetite", 200, 100},
                                         CCasAutreTaille{"PlusGrande", 500, 400},
                                         CCasAutreTaille{"MemeNombreDePixelsAutreForme", 288, 384},
                                         CCasAutreTaille{"NombreDePixelsDeborde", 65536, 65537}),
                         [](const testing::TestParamInfo<CCasAutreTaille>& info) {
                           return std::string(info.param.nom);
                         });

TEST_F(Suivi, UnThreadImpossibleACreerEstSignaleEtLaisseLeSuiviArrete)
{
  Demarrer(Script({kDisquesA}));
  // Default thread attributes asking for a stack that no address space holds, 32- or 64-bit.
  pthread_attr_t ancien;
  // Kept so that the process-wide default can be put back after the call.
  pthread_getattr_default_np(&ancien);
  pthread_attr_t enorme;
  pthread_attr_init(&enorme);
  // Three quarters of the size_t range: 3221225469 bytes in 32 bits, about 1.4e19 in 64. Dividing
  // before multiplying avoids overflow.
  pthread_attr_setstacksize(&enorme, std::numeric_limits<std::size_t>::max() / 4 * 3);
  CSorties s;
  int resultat = 0;
  {
    CCliqueur cliqueur(260, 200); // its own thread is made before the change
    CCaptureSorties capture;
    pthread_setattr_default_np(&enorme);
    resultat = mVision->LancerSuivi();
    // Restored at once, because the default applies to every thread the process creates without
    // attributes of its own, including those of the second start below.
    pthread_setattr_default_np(&ancien);
    s = {capture.LireSortie(), capture.LireErreurs()};
  }
  pthread_attr_destroy(&enorme);
  pthread_attr_destroy(&ancien);

  EXPECT_EQ(resultat, -1);
  EXPECT_EQ(s.erreurs, "ok ? ... \n!!\tCVision: LancerSuivi(#226) : Creation du thread de suivi impossible\n");
  EXPECT_EQ(mVision->ArreterSuivi(), 0);
  // The stop flag stayed up: a new start asks for a click and runs.
  {
    CCaptureSorties capture;
    resultat = LancerEnCliquant(260, 200);
  }
  EXPECT_EQ(resultat, 0);
  EXPECT_TRUE(mCamera->AttendreAcquisitions(2, kDelai));
  EXPECT_EQ(mVision->ArreterSuivi(), 0);
}

// Frame A prints four dots and frame B two, so the heading of a block tells which tracker wrote
// it.
TEST_F(Suivi, DetruireLeSuiviArreteDAbordSonThread)
{
  Demarrer(Script({kDisquesA}));
  CCaptureSorties capture;
  ASSERT_EQ(LancerEnCliquant(260, 200), 0);
  ASSERT_TRUE(mCamera->AttendreAcquisitions(3, kDelai));
  mVision.reset(); // without ArreterSuivi
  // Counted after the destruction, when the first tracker's output must be complete; the same
  // count is expected at the end.
  const int blocsA = CompterOccurrences(capture.LireSortie(), "\n4 dots are detected\n");

  // Its loop has ended: another tracker starts one, and the first prints nothing more.
  Demarrer(Script({kDisquesB}));
  EXPECT_EQ(LancerEnCliquant(150, 150), 0);
  EXPECT_TRUE(mCamera->AttendreAcquisitions(3, kDelai));
  EXPECT_EQ(mVision->ArreterSuivi(), 0);
  capture.Arreter();
  EXPECT_GT(blocsA, 0);
  EXPECT_EQ(CompterOccurrences(capture.LireSortie(), "\n4 dots are detected\n"), blocsA);
  EXPECT_GT(CompterOccurrences(capture.LireSortie(), "\n2 dots are detected\n"), 0);
  // Two start lines and no trace: a loop ended by destroying its tracker does not report a failed
  // grab.
  EXPECT_EQ(capture.LireErreurs(), "ok ? ... ok\nok ? ... ok\n");
}
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // Must come before RUN_ALL_TESTS, as the tests open windows and click in them.
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
