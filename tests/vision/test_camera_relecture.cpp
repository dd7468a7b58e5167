// Recorded footage replayed as a camera.
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <visp3/core/vpException.h>
#include <visp3/io/vpImageIo.h>
#include <visp3/io/vpVideoWriter.h>

#include "CCameraRelecture.h"
#include "support/Images.h"
#include "support/Processus.h"

namespace
{
constexpr double kRapide = 1000; // frames per second: the pace is not what these tests look at

std::string Fichier(const std::string& dossier, int numero)
{
  char nom[64];
  std::snprintf(nom, sizeof nom, "/image.%04d.pgm", numero);
  return dossier + nom;
}

// A sequence of three frames, numbered from 7, whose first pixel tells the frame.
class Sequence : public testing::Test
{
protected:
  void SetUp() override
  {
    for (int i = 0; i < 3; ++i) {
      vpImage<unsigned char> image(4, 6, static_cast<unsigned char>(10 * (i + 1)));
      vpImageIo::write(image, Fichier(mDossier.Chemin(), 7 + i));
    }
    mMotif = mDossier.Chemin() + "/image.%04d.pgm";
  }

  CDossierTemporaire mDossier;
  std::string mMotif;
};

TEST_F(Sequence, DeliversEveryFrameInOrderThenFailsAsAnUnpluggedCamera)
{
  CCameraRelecture camera(mMotif, kRapide, false);
  vpImage<unsigned char> I;
  camera.Ouvrir(I);
  EXPECT_EQ(I.getWidth(), 6u);
  EXPECT_EQ(I.getHeight(), 4u);
  camera.FixerCadenceStandard();
  for (int attendu : {10, 20, 30}) {
    camera.Acquerir(I);
    EXPECT_EQ(I[0][0], attendu);
  }
  EXPECT_THROW(camera.Acquerir(I), vpException);
}

TEST_F(Sequence, StartsAgainAtItsEndWhenItLoops)
{
  CCameraRelecture camera(mMotif, kRapide, true);
  vpImage<unsigned char> I;
  camera.Ouvrir(I);
  camera.FixerCadenceStandard();
  std::string vus;
  for (int i = 0; i < 7; ++i) {
    camera.Acquerir(I);
    vus += std::to_string(I[0][0]) + " ";
  }
  EXPECT_EQ(vus, "10 20 30 10 20 30 10 ");
}

// A video file of three frames whose grey level tells the frame.
TEST(CameraRelecture, DeliversTheFramesOfAVideoFileAndLoopsOverIt)
{
  CDossierTemporaire dossier;
  const std::string film = dossier.Chemin() + "/film.avi";
  {
    vpVideoWriter ecrivain;
    ecrivain.setCodec(cv::VideoWriter::fourcc('M', 'J', 'P', 'G'));
    ecrivain.setFileName(film);
    vpImage<unsigned char> image(48, 64, 40);
    ecrivain.open(image);
    for (unsigned char niveau : {40, 120, 200}) {
      image = niveau;
      ecrivain.saveFrame(image);
    }
    ecrivain.close();
  }
  for (bool boucler : {false, true}) {
    CCameraRelecture camera(film, kRapide, boucler);
    vpImage<unsigned char> I;
    camera.Ouvrir(I);
    EXPECT_EQ(I.getWidth(), 64u);
    camera.FixerCadenceStandard();
    for (int attendu : {40, 120, 200}) {
      camera.Acquerir(I);
      EXPECT_NEAR(I[24][32], attendu, 8);
    }
    if (boucler) {
      camera.Acquerir(I);
      EXPECT_NEAR(I[24][32], 40, 8);
    } else {
      EXPECT_THROW(camera.Acquerir(I), vpException);
    }
  }
}

TEST(CameraRelecture, ReadsTheDotTargetFootage)
{
  CCameraRelecture camera(TALVEX_FOOTAGE, kRapide, false);
  vpImage<unsigned char> I;
  camera.Ouvrir(I);
  EXPECT_EQ(I.getWidth(), 384u);
  EXPECT_EQ(I.getHeight(), 288u);
  vpImage<unsigned char> premiere;
  vpImageIo::read(premiere, "/usr/share/visp-images-data/ViSP-images/mire-2/image.0001.pgm");
  camera.Acquerir(I);
  EXPECT_TRUE(I == premiere);
}

struct CCasIllisible
{
  const char* nom;
  const char* motif; // relative to a fresh directory holding "texte.pgm", "texte.0001.pgm", "texte.avi"
  const char* raison;
};

void PrintTo(const CCasIllisible& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class FootageIllisible : public testing::TestWithParam<CCasIllisible>
{
};

TEST_P(FootageIllisible, IsRefusedWithAClearReason)
{
  CDossierTemporaire dossier;
  for (const char* nom : {"texte.pgm", "texte.0001.pgm", "texte.avi"}) {
    std::ofstream(dossier.Chemin() + "/" + nom) << "not an image\n";
  }
  const std::string motif = dossier.Chemin() + "/" + GetParam().motif;
  try {
    CCameraRelecture camera(motif, kRapide, false);
    ADD_FAILURE() << "accepted";
  } catch (const CErreurRelecture& e) {
    EXPECT_EQ(std::string(e.what()), motif + ": " + GetParam().raison);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Cas, FootageIllisible,
  testing::Values(CCasIllisible{"NoSuchFile", "absent.avi", "no such file"},
                  CCasIllisible{"NoSuchDirectory", "absent/image.%04d.pgm", "no such directory"},
                  CCasIllisible{"NothingMatches", "image.%04d.pgm", "no file matches the pattern"},
                  CCasIllisible{"NotAnImage", "texte.%04d.pgm", "cannot read the first frame as an image"},
                  CCasIllisible{"NotAVideo", "texte.avi", "cannot read it as a video"},
                  CCasIllisible{"ASingleImageIsNoPattern", "texte.pgm",
                                "neither an image sequence pattern (such as dir/image.%04d.pgm) nor the name of a "
                                "video file"}),
  [](const testing::TestParamInfo<CCasIllisible>& info) { return std::string(info.param.nom); });

TEST(CameraRelecture, RefusesAPaceThatIsNotPositive)
{
  EXPECT_THROW(CCameraRelecture(TALVEX_FOOTAGE, 0, false), CErreurRelecture);
}
} // namespace
