// Recorded footage replayed as a camera.
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <visp3/core/vpException.h>
#include <visp3/io/vpImageIo.h>
#include <visp3/io/vpVideoWriter.h>

#include "CCameraRelecture.h"
#include "MotifSequence.h"
#include "support/Constantes.h"
#include "support/ImagesFilm.h"
#include "support/CCaptureSorties.h"
#include "support/ImagesSynthetiques.h"
#include "support/CDossierTemporaire.h"

namespace
{
// Builds small image sequences, a video and damaged files in a temporary directory, then replays
// them through CCameraRelecture. The camera is constructed on a pattern or file name, opened with
// Ouvrir, optionally given its pace by FixerCadenceStandard, then asked for frames with Acquerir.
// Each synthetic frame has its own grey level, so one pixel tells which frame came out. Input that
// cannot be replayed is refused by the constructor with CErreurRelecture, while a grab that has no
// usable frame throws vpException.
constexpr double kRapide = 1000; // frames per second: the pace is not what these tests look at

// The format must stay the same as the pattern given to the camera: number 7 gives
// "/image.0007.pgm" after the directory. The longest int takes 11 characters, so 64 bytes cannot
// be overrun.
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
      // ViSP takes the height first: 4 rows of 6 columns, filled with 10, 20 or 30. The unequal
      // sides let the tests notice a swap of width and height.
      vpImage<unsigned char> image(4, 6, static_cast<unsigned char>(10 * (i + 1)));
      // The files are 0007 to 0009, so the camera has to find the first number on disk; one that
      // assumed 0 or 1 would find nothing.
      vpImageIo::write(image, Fichier(mDossier.LireChemin(), 7 + i));
    }
    mMotif = mDossier.LireChemin() + "/image.%04d.pgm";
  }

  CDossierTemporaire mDossier;
  std::string mMotif;
};

TEST_F(Sequence, LivreChaqueImageDansLOrdrePuisEchoueCommeUneCameraDebranchee)
{
  CCameraRelecture camera(mMotif, kRapide, false);
  vpImage<unsigned char> I;
  camera.Ouvrir(I);
  EXPECT_EQ(I.getWidth(), 6u);
  EXPECT_EQ(I.getHeight(), 4u);
  camera.FixerCadenceStandard();
  // The first grab must give 10 although Ouvrir has already received the image: opening does not
  // use up a frame.
  for (int attendu : {10, 20, 30}) {
    camera.Acquerir(I);
    EXPECT_EQ(I[0][0], attendu);
  }
  // File 0010 does not exist, so the fourth grab throws rather than giving the last frame again.
  EXPECT_THROW(camera.Acquerir(I), vpException);
}

TEST_F(Sequence, RecommenceASaFinQuandElleBoucle)
{
  CCameraRelecture camera(mMotif, kRapide, true);
  vpImage<unsigned char> I;
  camera.Ouvrir(I);
  camera.FixerCadenceStandard();
  std::string vus;
  // Seven grabs over three frames are 3 + 3 + 1, which crosses the end twice and so shows that the
  // second restart works like the first.
  for (int i = 0; i < 7; ++i) {
    camera.Acquerir(I);
    vus += std::to_string(I[0][0]) + " ";
  }
  EXPECT_EQ(vus, "10 20 30 10 20 30 10 ");
}

// A video file of three frames whose grey level tells the frame.
TEST(CameraRelecture, LivreLesImagesDUnFichierVideoEtBoucleDessus)
{
  CDossierTemporaire dossier;
  const std::string film = dossier.LireChemin() + "/film.avi";
  {
    vpVideoWriter ecrivain;
    // Motion JPEG loses some precision, which is why the levels read back are compared within 8.
    // The levels are 80 apart, so this tolerance cannot confuse two frames.
    ecrivain.setCodec(cv::VideoWriter::fourcc('M', 'J', 'P', 'G'));
    ecrivain.setFileName(film);
    vpImage<unsigned char> image(48, 64, 40);
    // The image passed here gives the writer its frame size. The frames expected back are the
    // three saved below, and no fourth one for this call.
    ecrivain.open(image);
    for (unsigned char niveau : {40, 120, 200}) {
      image = niveau;
      ecrivain.saveFrame(image);
    }
    // The video is closed before a camera opens it, so that the file is complete on disk.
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

TEST(CameraRelecture, LitLeFilmDeLaMireADots)
{
  CCameraRelecture camera(kMotifFilm, kRapide, false);
  vpImage<unsigned char> I;
  camera.Ouvrir(I);
  EXPECT_EQ(I.getWidth(), 384u);
  EXPECT_EQ(I.getHeight(), 288u);
  vpImage<unsigned char> premiere;
  // The footage starts at file number 1. The comparison covers the size and every pixel, so the
  // replay must hand over the file's grey levels unchanged.
  vpImageIo::read(premiere, ConstruireCheminImage(1));
  camera.Acquerir(I);
  EXPECT_TRUE(I == premiere);
}

struct CCasIllisible
{
  const char* nom;
  // Relative to a fresh directory holding "texte.pgm", "texte.0001.pgm", "texte.avi", "film",
  // "0001" and "zero.0001.pgm" (a PGM whose maximum grey value is 0).
  const char* motif;
  // The text expected after the name and ": " in the exception's message.
  const char* raison;
};

void PrintTo(const CCasIllisible& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class FilmIllisible : public testing::TestWithParam<CCasIllisible>
{
};

TEST_P(FilmIllisible, EstRefuseAvecUneRaisonClaire)
{
  CDossierTemporaire dossier;
  // Files whose names could be accepted but whose content is plain text, so that the refusal has
  // to come from reading them or from the missing extension.
  for (const char* nom : {"texte.pgm", "texte.0001.pgm", "texte.avi", "film"}) {
    std::ofstream(dossier.LireChemin() + "/" + nom) << "not an image\n";
  }
  for (const char* nom : {"0001", "zero.0001.pgm"}) {
    // The header announces 4x4 pixels and 16 bytes follow, so the data has the right length and
    // the zero maximum is the one defect. The file "0001" lets the pattern "%04d" match something,
    // so that case is refused for its extension and not for a missing file.
    std::ofstream(dossier.LireChemin() + "/" + nom, std::ios::binary) << "P5\n4 4\n0\n" << std::string(16, '\0');
  }
  const std::string motif = dossier.LireChemin() + "/" + GetParam().motif;
  try {
    CCameraRelecture camera(motif, kRapide, false);
    // Reached when the constructor did not throw; the refusal must come before Ouvrir.
    ADD_FAILURE() << "accepted";
  } catch (const CErreurRelecture& e) {
    // A zero maximum is a defect of one file, so the message names that file. The other cases name
    // the path or pattern as it was given.
    const std::string nomme =
      std::string(GetParam().motif) == "zero.%04d.pgm" ? dossier.LireChemin() + "/zero.0001.pgm" : motif;
    EXPECT_EQ(std::string(e.what()), nomme + ": " + GetParam().raison);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Cas, FilmIllisible,
  testing::Values(CCasIllisible{"FichierAbsent", "absent.avi", "no such file"},
                  CCasIllisible{"DossierAbsent", "absent/image.%04d.pgm", "no such directory"},
                  CCasIllisible{"RienNeCorrespond", "image.%04d.pgm", "no file matches the pattern"},
                  CCasIllisible{"PasUneImage", "texte.%04d.pgm", "cannot read the first frame as an image"},
                  CCasIllisible{"PasUneVideo", "texte.avi", "cannot read it as a video"},
                  CCasIllisible{"VideoSansExtension", "film",
                                "the file name has no extension (such as .pgm or .avi) to tell its format"},
                  CCasIllisible{"MotifSansExtension", "%04d",
                                "the file name has no extension (such as .pgm or .avi) to tell its format"},
                  CCasIllisible{"FichierSystemeSansExtension", "../../../../../../../../etc/passwd",
                                "the file name has no extension (such as .pgm or .avi) to tell its format"},
                  CCasIllisible{"ValeurMaxNulle", "zero.%04d.pgm", "its maximum grey value is 0, not 1 to 65535"},
                  CCasIllisible{"UneImageSeuleNEstPasUnMotif", "texte.pgm",
                                "neither an image sequence pattern (such as dir/image.%04d.pgm) nor the name of a "
                                "video file"}),
  [](const testing::TestParamInfo<CCasIllisible>& info) { return std::string(info.param.nom); });

TEST(CameraRelecture, RefuseUneCadenceNonPositiveOuTropLentePourSaPeriode)
{
  // Zero and negative rates have no usable period, and tiny positive ones have one that is too
  // long: 0.0009 frames per second means about 1111 seconds between frames.
  for (double cadence : {0.0, -1.0, 0.0009, 1e-300}) {
    EXPECT_THROW(CCameraRelecture(kMotifFilm, cadence, false), CErreurRelecture) << cadence;
  }
  // The minimum itself is accepted, so the bound is inclusive.
  EXPECT_NO_THROW(CCameraRelecture(kMotifFilm, kImagesParSecondeMin, false));
}

// Patterns that ViSP would format into its fixed buffer as they stand.
struct CCasMotif
{
  const char* nom;
  std::string motif;  // after the fresh directory and a slash
  const char* raison; // empty: accepted
};

void PrintTo(const CCasMotif& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class Motif : public testing::TestWithParam<CCasMotif>
{
};

TEST_P(Motif, NEstAccepteQueSiSesNomsSeFormatentSansRisque)
{
  CDossierTemporaire dossier;
  // One file exists, numbered 0001. A well-formed pattern that formats 1 differently, such as "%d"
  // giving "1" or "%010d" giving "0000000001", passes the format check and then fails with "no
  // file matches".
  vpImageIo::write(vpImage<unsigned char>(4, 6, 50), dossier.LireChemin() + "/image.0001.pgm");
  const std::string motif = dossier.LireChemin() + "/" + GetParam().motif;
  try {
    CCameraRelecture camera(motif, kRapide, false);
    EXPECT_STREQ(GetParam().raison, "") << "accepted";
  } catch (const CErreurRelecture& e) {
    const std::string raison = GetParam().raison;
    // An empty reason means that the pattern should have been accepted. This has to stop the test
    // here, since every message ends with an empty string and the next check would pass.
    ASSERT_NE(raison, "") << e.what();
    const std::string message = e.what();
    // The end alone is compared, because the message starts with a temporary path that changes
    // from run to run.
    EXPECT_EQ(message.substr(message.size() - raison.size()), raison) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
    // The bound also holds for the pattern of more than 4000 characters, so the message cannot
    // quote such a name in full.
    EXPECT_LT(message.size(), 400u);
  }
}

const char* const kSeulementD = ": only %d, %0Nd with N up to 10, and %% may follow a percent sign in a pattern";

// Widths 10 and 11 stand on either side of the limit. In the last case 4080 letters and
// "/image.0001.pgm" make 4095 characters, so the temporary directory in front takes the name over
// the maximum.
INSTANTIATE_TEST_SUITE_P(
  Cas, Motif,
  testing::Values(
    CCasMotif{"QuatreChiffres", "image.%04d.pgm", ""},
    CCasMotif{"SansLargeur", "image.%d.pgm", "no file matches the pattern"},
    CCasMotif{"LargeurDix", "image.%010d.pgm", "no file matches the pattern"},
    CCasMotif{"LargeurOnze", "image.%011d.pgm", kSeulementD},
    CCasMotif{"LargeurEnorme", "image.%5000d.pgm", kSeulementD},
    CCasMotif{"LargeurPlusEnorme", "image.%999999d.pgm", kSeulementD},
    CCasMotif{"DeuxConversions", "image.%d%d.pgm", ": a pattern has one %d only"},
    CCasMotif{"UneChaine", "image.%s.pgm", kSeulementD}, CCasMotif{"Hexadecimal", "image.%04x.pgm", kSeulementD},
    CCasMotif{"DrapeauGauche", "image.%-4d.pgm", kSeulementD}, CCasMotif{"Precision", "image.%.4d.pgm", kSeulementD},
    CCasMotif{"EntierLong", "image.%ld.pgm", kSeulementD}, CCasMotif{"PourcentFinal", "image.%04d.pgm%", kSeulementD},
    CCasMotif{"SeulementUnPourcentLitteral", "image%%.pgm", ": a pattern needs one %d for the frame number"},
    CCasMotif{"PourcentLitteralPuisNumero", "image%%.%04d.pgm", "no file matches the pattern"},
    CCasMotif{"PourcentDansLeDossier", "100%%/image.%04d.pgm",
              ": the % signs of a pattern belong in its file name, not in its directory"},
    CCasMotif{"NomTropLong", std::string(4080, 'a') + "/image.%04d.pgm",
              ": the names of this pattern would be longer than 4095 characters"}),
  [](const testing::TestParamInfo<CCasMotif>& info) { return std::string(info.param.nom); });

// A width is a minimum: "%02d" leaves 123 whole and "%3d" pads 5 with two spaces. A doubled
// percent sign gives one, in the directory as in the file name.
TEST(Motif, NommeLesFichiersDeSesImages)
{
  EXPECT_EQ(NommerImage("d/image.%04d.pgm", 7), "d/image.0007.pgm");
  EXPECT_EQ(NommerImage("d/image.%d.pgm", 12), "d/image.12.pgm");
  EXPECT_EQ(NommerImage("d/image.%3d.pgm", 5), "d/image.  5.pgm");
  EXPECT_EQ(NommerImage("d/100%%/i%%.%02d.pgm", 123), "d/100%/i%.123.pgm");
}

// A third frame that cannot be used, after two good ones: the grab that reaches it fails and a
// line names its file.
struct CCasTroisieme
{
  const char* nom;
  std::string contenu; // of image.0009.pgm, whose good frames are 6 wide and 4 high
  const char* raison;
};

void PrintTo(const CCasTroisieme& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class TroisiemeImage : public testing::TestWithParam<CCasTroisieme>
{
};

std::string Pgm(unsigned int largeur, unsigned int hauteur, std::string::size_type octets)
{
  // The byte count is separate from the size announced, so a file can be cut short: Pgm(6, 4, 10)
  // announces 24 pixels and carries 10.
  return "P5\n" + std::to_string(largeur) + " " + std::to_string(hauteur) + "\n255\n" + std::string(octets, '\x40');
}

TEST_P(TroisiemeImage, FaitEchouerLAcquisitionEtEstNommee)
{
  CDossierTemporaire dossier;
  for (int i = 7; i <= 8; ++i) {
    vpImageIo::write(vpImage<unsigned char>(4, 6, 10), Fichier(dossier.LireChemin(), i));
  }
  // The case "Absente" writes nothing, which leaves a hole at number 9.
  if (!std::string(GetParam().nom).empty() && std::string(GetParam().nom) != "Absente") {
    std::ofstream(Fichier(dossier.LireChemin(), 9), std::ios::binary) << GetParam().contenu;
  }
  // The pass where frame 9 is the last must come first, because file 0010, once written, stays in
  // the directory for the second pass.
  for (bool derniere : {true, false}) {
    if (!derniere || std::string(GetParam().nom) == "Absente") { // a last frame missing is the end
      vpImageIo::write(vpImage<unsigned char>(4, 6, 10), Fichier(dossier.LireChemin(), 10));
    }
    CCameraRelecture camera(dossier.LireChemin() + "/image.%04d.pgm", kRapide, false);
    vpImage<unsigned char> I;
    camera.Ouvrir(I);
    camera.Acquerir(I);
    camera.Acquerir(I);
    std::string erreurs;
    {
      // The capture surrounds the failing grab alone, and its text is copied out before the object
      // is destroyed.
      CCaptureSorties capture;
      EXPECT_THROW(camera.Acquerir(I), vpException);
      erreurs = capture.LireErreurs();
    }
    // Equality with the whole text also proves that the failure prints exactly one line.
    EXPECT_EQ(erreurs, "talvex-replay: " + Fichier(dossier.LireChemin(), 9) + ": " + GetParam().raison + "\n")
      << (derniere ? "the last frame" : "a frame followed by another");
  }
}

// A 4x6 image has the same 24 pixels as a 6x4 one, so comparing pixel counts would not be enough.
// In the last case 65536 x 65537 is 2^32 + 65536, which wraps to 65536 in 32 bits, exactly the
// number of bytes supplied; the size must therefore be judged without that product.
INSTANTIATE_TEST_SUITE_P(
  Cas, TroisiemeImage,
  testing::Values(
    CCasTroisieme{"Dechets", "not an image\n", "cannot read it as an image"},
    CCasTroisieme{"Tronquee", Pgm(6, 4, 10), "cannot read it as an image"},
    CCasTroisieme{"Absente", "", "missing from the sequence"},
    CCasTroisieme{"PlusPetite", Pgm(5, 4, 20), "5x4 pixels, unlike the first frame's 6x4"},
    CCasTroisieme{"PlusGrande", Pgm(7, 5, 35), "7x5 pixels, unlike the first frame's 6x4"},
    CCasTroisieme{"MemeNombreDePixelsAutreForme", Pgm(4, 6, 24), "4x6 pixels, unlike the first frame's 6x4"},
    CCasTroisieme{"ProduitDeborde", Pgm(65536, 65537, 65536), "65536x65537 pixels, unlike the first frame's 6x4"}),
  [](const testing::TestParamInfo<CCasTroisieme>& info) { return std::string(info.param.nom); });
} // namespace
