// The GenICam camera through the real Aravis client on a real GigE Vision camera: Aravis's own fake
// camera, served on 127.0.0.1 by sim/gige from the footage. Frames must be the footage images the
// server sent whole, in order; the camera's faults must throw where the tracker expects them.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCameraGenICam.h"
#include "dc1394sim/CSequenceImages.h"
#include "support/CServeurGigE.h"
#include "support/Constantes.h"

namespace
{
// True when I holds the footage image `image` (0: the first file).
bool EstImageDuFilm(const vpImage<unsigned char>& I, long image)
{
  const auto attendue = dc1394sim::CSequenceImages(kMotifFilm).LireImage(image);
  if (!attendue || attendue->largeur != I.getWidth() || attendue->hauteur != I.getHeight()) {
    return false;
  }
  return std::equal(attendue->pixels.begin(), attendue->pixels.end(), I.bitmap);
}

// The grabbed frames are footage images of frames the server sent whole, in the order sent.
void VerifierSuite(const std::vector<vpImage<unsigned char>>& trames, const CRapportCamera& rapport)
{
  ASSERT_TRUE(rapport.lu);
  size_t suivante = 0;
  for (size_t k = 0; k < trames.size(); ++k) {
    while (suivante < rapport.trames.size() && !EstImageDuFilm(trames[k], rapport.trames[suivante].image)) {
      ++suivante;
    }
    ASSERT_LT(suivante, rapport.trames.size()) << "frame " << k << " is no footage image sent whole after the previous";
    ++suivante;
  }
}

class TramesGenICam : public testing::TestWithParam<const char*>
{
};

TEST_P(TramesGenICam, SontLesImagesEnvoyeesEntieresDansLOrdre)
{
  CServeurGigE serveur({"--pixel-format", GetParam()});
  std::vector<vpImage<unsigned char>> trames;
  std::string description;
  {
    CCameraGenICam camera(CServeurGigE::kAdresse);
    vpImage<unsigned char> I;
    camera.Ouvrir(I);
    EXPECT_EQ(I.getWidth(), 384u);
    EXPECT_EQ(I.getHeight(), 288u);
    ASSERT_NO_THROW(camera.FixerCadenceStandard());
    for (int k = 0; k < 8; ++k) {
      ASSERT_NO_THROW(camera.Acquerir(I));
      trames.push_back(I);
    }
    EXPECT_EQ(camera.CompterTramesIncompletes(), 0);
    description = camera.Decrire();
  }
  EXPECT_EQ(description.rfind("genicam ", 0), 0u) << description;
  EXPECT_NE(description.find("TALVEX01"), std::string::npos) << description;
  const CRapportCamera rapport = serveur.Arreter();
  ASSERT_GE(rapport.trames.size(), trames.size());
  for (size_t k = 0; k < trames.size(); ++k) {
    EXPECT_TRUE(EstImageDuFilm(trames[k], rapport.trames[k].image)) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, TramesGenICam, testing::Values("Mono8", "Mono16"));

TEST(PertesGenICam, LesTramesIncompletesSontCompteesEtSautees)
{
  CServeurGigE serveur({"--loss", "0.01", "--seed", "7"});
  std::vector<vpImage<unsigned char>> trames;
  long incompletes = 0;
  {
    CCameraGenICam camera(CServeurGigE::kAdresse);
    vpImage<unsigned char> I;
    camera.Ouvrir(I);
    camera.FixerCadenceStandard();
    for (int k = 0; k < 10; ++k) {
      ASSERT_NO_THROW(camera.Acquerir(I));
      trames.push_back(I);
    }
    incompletes = camera.CompterTramesIncompletes();
  }
  const CRapportCamera rapport = serveur.Arreter();
  // About 80 packets a frame: at 1 % loss about half the frames lose one.
  EXPECT_GT(rapport.perdues, 0);
  EXPECT_GT(incompletes, 0);
  VerifierSuite(trames, rapport);
}

struct CPanneGenICam
{
  const char* nom;
  std::vector<std::string> options; // of the server; none: no server at all
  bool serveur;
  int etape; // the step that throws: 0 open, 1 rate, 2 + n the grab after n frames
};

void PrintTo(const CPanneGenICam& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class PanneGenICam : public testing::TestWithParam<CPanneGenICam>
{
};

TEST_P(PanneGenICam, LEtapeAttendueEchoue)
{
  std::unique_ptr<CServeurGigE> serveur;
  if (GetParam().serveur) {
    serveur = std::make_unique<CServeurGigE>(GetParam().options);
  }
  CCameraGenICam camera(CServeurGigE::kAdresse);
  vpImage<unsigned char> I;
  const int etape = GetParam().etape;
  if (etape == 0) {
    EXPECT_ANY_THROW(camera.Ouvrir(I));
    return;
  }
  ASSERT_NO_THROW(camera.Ouvrir(I));
  if (etape == 1) {
    EXPECT_ANY_THROW(camera.FixerCadenceStandard());
    return;
  }
  ASSERT_NO_THROW(camera.FixerCadenceStandard());
  for (int k = 0; k < etape - 2; ++k) {
    ASSERT_NO_THROW(camera.Acquerir(I)) << "frame " << k;
  }
  EXPECT_ANY_THROW(camera.Acquerir(I));
}

INSTANTIATE_TEST_SUITE_P(Pannes, PanneGenICam,
                         testing::Values(CPanneGenICam{"AucuneCamera", {}, false, 0},
                                         CPanneGenICam{"SansReglageDeCadence", {"--no-frame-rate"}, true, 1},
                                         CPanneGenICam{"AucuneTrame", {"--frames", "0"}, true, 2},
                                         CPanneGenICam{"LesTramesSArretent", {"--frames", "3"}, true, 5},
                                         CPanneGenICam{"ToutesIncompletes", {"--loss", "0.5"}, true, 2}),
                         [](const testing::TestParamInfo<CPanneGenICam>& info) { return std::string(info.param.nom); });
} // namespace
