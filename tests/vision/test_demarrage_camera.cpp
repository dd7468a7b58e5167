// Camera start-up and the checks made before tracking, on a scripted camera and a real X server.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CCameraScriptee.h"
#include "CVision.h"
#include "support/CCaptureSorties.h"
#include "support/CFenetre.h"
#include "support/Constantes.h"
#include "support/ImagesIndexables.h"
#include "support/ImagesSynthetiques.h"
#include "support/CEnvironnementServeurX.h"

namespace
{
// One 320x240 frame with a single disc centred at (100, 100). InitCamera takes one frame, so this
// script is enough for a full start, and the window test reads its pixels back at these
// coordinates.
CCameraScriptee::CScript ScriptSimple()
{
  CCameraScriptee::CScript script;
  script.images = {CreerImageAvecDisques({{100, 100}}, 320, 240)};
  return script;
}

// DISPLAY pointing at no X server for the lifetime of the object.
// DISPLAY set to `affichage` (unset for nullptr) while it lives.
class CSansServeurX
{
public:
  // The old value is copied into mAncien before the body runs, because setenv and unsetenv may
  // invalidate the pointer that getenv returned.
  explicit CSansServeurX(const char* affichage) : mAncien(std::getenv("DISPLAY"))
  {
    if (affichage != nullptr) {
      setenv("DISPLAY", affichage, 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  // Puts the old display back, so that the window search later in the same test, and the tests
  // that follow, reach the X server again.
  ~CSansServeurX() { setenv("DISPLAY", mAncien.c_str(), 1); }

private:
  std::string mAncien;
};

// One way for InitCamera to fail. The flags choose the stage that fails, and the two expected
// counts show how far the start went: a failed opening gives 0 and 0, a refused rate 1 and 0, a
// failed first frame or display 1 and 1.
struct CCasEchec
{
  const char* nom;
  bool echecOuverture;
  bool echecCadence;
  bool echecAcquisition;
  bool sansServeurX;
  int resultat;
  const char* sortie;
  const char* erreurs;
  int cadencesAttendues;
  int acquisitionsAttendues;
  const char* affichage = nullptr;  // DISPLAY without an X server (nullptr: unset)
  // Read only when sansServeurX is set; in the other cases the trace must stand alone.
  const char* raisonAffichage = ""; // the line said before the trace, after the program's name
};

void PrintTo(const CCasEchec& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class DemarrageEchoue : public testing::TestWithParam<CCasEchec>
{
};

// Each case breaks one stage of InitCamera, then checks the return value, both output streams in
// full and the calls the camera received, so an extra message or a stage run after the failure
// fails the test.
TEST_P(DemarrageEchoue, DonneSonResultatEtSonMessageSeulement)
{
  const CCasEchec& cas = GetParam();
  CCameraScriptee::CScript script = ScriptSimple();
  script.echecOuverture = cas.echecOuverture;
  script.echecCadence = cas.echecCadence;
  if (cas.echecAcquisition) {
    // Acquisitions are numbered from 0, so this makes the first one fail. The script's default is
    // kept in the other cases.
    script.echecAcquisition = 0;
  }
  auto camera = std::make_unique<CCameraScriptee>(script);
  // Taken before the move, since CVision then owns the camera. The pointer is good for as long as
  // vision lives, which is to the end of the test.
  CCameraScriptee* journal = camera.get();
  CVision vision(std::move(camera));

  const auto demarrage = AppelerEnCapturant([&] {
    // Declared inside the lambda so that DISPLAY is changed for InitCamera alone: the return value
    // is computed first, then the destructor restores the variable before the window search below.
    std::unique_ptr<CSansServeurX> sansX;
    if (cas.sansServeurX) {
      sansX = std::make_unique<CSansServeurX>(cas.affichage);
    }
    return vision.InitCamera();
  });
  EXPECT_EQ(demarrage.resultat, cas.resultat);
  EXPECT_EQ(demarrage.sortie, cas.sortie);
  // The display reason comes before the trace and starts with this test binary's own name, so it
  // is built at run time rather than written in the table. Without a display case it is empty and
  // the trace is compared alone.
  const std::string raison =
    cas.sansServeurX ? std::string(program_invocation_short_name) + ": " + cas.raisonAffichage + "\n" : "";
  EXPECT_EQ(demarrage.erreurs, raison + cas.erreurs);
  EXPECT_EQ(journal->NombreOuvertures(), 1);
  EXPECT_EQ(journal->NombreCadences(), cas.cadencesAttendues);
  EXPECT_EQ(journal->NombreAcquisitions(), cas.acquisitionsAttendues);

  // The camera is not started: tracking cannot begin.
  EXPECT_EQ(AppelerEnCapturant([&] { return vision.LancerSuivi(); }).resultat, -1);
  // The display is back by now, so finding nothing means that the failed start left no window, not
  // that the search had no server to ask.
  EXPECT_FALSE(ChercherFenetre(kTitreFenetre).has_value());
}

// The rows follow the order of the stages: opening gives -1, rate -2, first frame -3, display -4.
// The last two share a result and a trace and differ only in the reason, one for a server that
// does not answer and one for an unset DISPLAY.
INSTANTIATE_TEST_SUITE_P(
  Cas, DemarrageEchoue,
  testing::Values(CCasEchec{"SansCamera", true, false, false, false, -1, "Impossible de detecter la camera\n", "", 0,
                            0},
                  CCasEchec{"CadenceRefusee", false, true, false, false, -2, "",
                            "!!\tCVision: InitCamera(#33) :Mauvaise frequence\n", 1, 0},
                  CCasEchec{"SansPremiereImage", false, false, true, false, -3, "",
                            "!!\tCVision: InitCamera(#41) : Error caught during acquiring\n", 1, 1},
                  CCasEchec{"SansServeurX", false, false, false, true, -4, "",
                            "!!\tCVision: InitCamera(#58) :Error while displaying the image\n", 1, 1, ":65000",
                            "cannot open the X display :65000: no X server answers there (or it refuses this program)"},
                  CCasEchec{"DisplayNonDefini", false, false, false, true, -4, "",
                            "!!\tCVision: InitCamera(#58) :Error while displaying the image\n", 1, 1, nullptr,
                            "cannot open the X display: DISPLAY is not set"}),
  [](const testing::TestParamInfo<CCasEchec>& info) { return std::string(info.param.nom); });

// Frames that ViSP's dot tracker cannot work on (it loops or crashes on one row or one column),
// refused before ViSP sees them; the smallest frame that it can track is started.
struct CCasTaille
{
  const char* nom;
  unsigned int largeur;
  unsigned int hauteur;
  bool refusee;
};

void PrintTo(const CCasTaille& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class TailleImage : public testing::TestWithParam<CCasTaille>
{
};

TEST_P(TailleImage, TropPetitePourLeSuiviNEstPasUnePremiereImage)
{
  const CCasTaille& cas = GetParam();
  // Asked before the image is built, so that a size this check rejects never reaches the vpImage
  // constructor.
  if (!EstIndexableParViSP(cas.largeur, cas.hauteur)) {
    GTEST_SKIP() << kImageNonIndexable;
  }
  CCameraScriptee::CScript script;
  // vpImage takes the height first: the case 1x288 becomes 288 rows of one column.
  script.images = {vpImage<unsigned char>(cas.hauteur, cas.largeur, 200)};
  CVision vision(std::make_unique<CCameraScriptee>(script));
  const auto demarrage = AppelerEnCapturant([&] { return vision.InitCamera(); });
  // The two streams are joined, so the test fixes the text and its order but not which stream
  // carries the first line.
  const std::string sorties = demarrage.sortie + demarrage.erreurs;
  if (cas.refusee) {
    EXPECT_EQ(demarrage.resultat, -3);
    EXPECT_EQ(sorties, "Frame of " + std::to_string(cas.largeur) + "x" + std::to_string(cas.hauteur) +
                         " pixels: cannot be tracked (2x2 at least)\n"
                         "!!\tCVision: InitCamera(#41) : Error caught during acquiring\n");
    // A refused frame must stop the start before the window opens.
    EXPECT_FALSE(ChercherFenetre(kTitreFenetre).has_value());
  } else {
    EXPECT_EQ(demarrage.resultat, 0);
    EXPECT_EQ(sorties, "");
  }
}

// 65536 x 65537 is 4295032832, which wraps to 65536 in 32 bits. A check on the pixel count alone
// would see a plausible image there. 2x2 is the smallest size accepted, next to the refused single
// row and single column.
INSTANTIATE_TEST_SUITE_P(Cas, TailleImage,
                         testing::Values(CCasTaille{"UnPixelDeLarge", 1, 288, true},
                                         CCasTaille{"UnPixelDeHaut", 384, 1, true}, CCasTaille{"UnPixel", 1, 1, true},
                                         CCasTaille{"NombreDePixelsDeborde", 65536, 65537, true},
                                         CCasTaille{"DeuxSurDeux", 2, 2, false}),
                         [](const testing::TestParamInfo<CCasTaille>& info) { return std::string(info.param.nom); });

TEST(DemarrageCamera, OuvreLaFenetreEn100x100ALaTailleDeLImage)
{
  auto camera = std::make_unique<CCameraScriptee>(ScriptSimple());
  CCameraScriptee* journal = camera.get();
  CVision vision(std::move(camera));
  const auto demarrage = AppelerEnCapturant([&] { return vision.InitCamera(); });

  ASSERT_EQ(demarrage.resultat, 0);
  EXPECT_EQ(demarrage.sortie + demarrage.erreurs, "");
  EXPECT_EQ(journal->NombreCadences(), 1);
  EXPECT_EQ(journal->NombreAcquisitions(), 1);
  const auto fenetre = ChercherFenetre(kTitreFenetre);
  // Stops the test here when there is no window, since the lines below dereference the optional.
  ASSERT_TRUE(fenetre.has_value());
  EXPECT_EQ(fenetre->x, 100);
  EXPECT_EQ(fenetre->y, 100);
  EXPECT_EQ(fenetre->xInterieur, kOrigineFenetre); // inside its border
  EXPECT_EQ(fenetre->yInterieur, kOrigineFenetre);
  EXPECT_EQ(fenetre->largeur, 320u);
  EXPECT_EQ(fenetre->hauteur, 240u);
  // The first frame is shown: the disc at (100, 100) is white on black.
  const vpImage<vpRGBa> pixels = LireFenetre(kTitreFenetre);
  // Checked before indexing, so that the pixels read below lie within the image's width.
  ASSERT_EQ(pixels.getWidth(), 320u);
  EXPECT_EQ(pixels[100][100].R, 255);
  // ViSP indexes by row, then column. Row 10 is clear of the disc, and its neighbouring columns
  // 160 and 161 hold 20 and 120, so a picture shifted sideways by one pixel would fail here.
  EXPECT_EQ(pixels[10][160].R, 20);
  EXPECT_EQ(pixels[10][161].R, 120);
}

TEST(DemarrageCamera, LeSuiviAvantLaCameraDonneLesDeuxTracesSeulement)
{
  auto camera = std::make_unique<CCameraScriptee>(ScriptSimple());
  CCameraScriptee* journal = camera.get();
  CVision vision(std::move(camera));
  const auto suivi = AppelerEnCapturant([&] { return vision.LancerSuivi(); });

  EXPECT_EQ(suivi.resultat, -1);
  EXPECT_EQ(suivi.sortie, "");
  EXPECT_EQ(suivi.erreurs, "!!\tCVision: LancerSuivi(#167) : Camera non initialisee.\n"
                           "!!\tCVision: LancerSuivi(#168) : Appel de CVision::InitCamera() necessaire\n");
  // LancerSuivi does not start the camera on its own: the refusal comes before any opening.
  EXPECT_EQ(journal->NombreOuvertures(), 0);
  EXPECT_EQ(vision.ArreterSuivi(), 0); // no thread: returns at once
  EXPECT_TRUE(vision.Points()->empty());
}
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // Comes before the tests run, because they open windows, look them up and save the current
  // DISPLAY.
  InstallerServeurX();
  return RUN_ALL_TESTS();
}
