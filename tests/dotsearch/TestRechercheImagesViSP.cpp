// On Debian's ViSP images that hold dots (calibration grids, targets, circles, ellipses, a
// painting), the fast search gives exactly ViSP's list for references clicked on them.
//   Clics/*    a dot of each image, clicked
//   Grilles/*  a reference clicked at every node of a 6x5 grid of each image but Klimt, where ViSP's
//              search takes seconds to minutes per reference (slow)

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <visp3/io/vpImageIo.h>

#include "ComparaisonDots.h"
#include "support/CSceneSynthetique.h"
#include "RechercheDots.h"
#include "support/Constantes.h"
#include "support/ImagesViSP.h"
#include "support/ReferenceCliquee.h"

namespace
{
const std::string kDossier = std::string(kDossierImagesViSP) + "/";

struct CClic
{
  const char* mImage;
  double mU, mV;
};

// A dot of each image: grid dots, target dots, a large circle and ellipse, the large blob cut by
// the border of ellipse-1, and Klimt clicked where the germ of the search leaves the column grid.
const std::vector<CClic> kClics = {
  {"calibration/grid36-01.pgm", 189, 56},  {"calibration/grid36-02.pgm", 189, 33},
  {"calibration/grid36-03.pgm", 189, 102}, {"mire/mire.pgm", 173, 208},
  {"circle/circle.pgm", 173, 65},          {"ellipse/ellipse.pgm", 173, 98},
  {"ellipse-1/image.0030.pgm", 173, 10},   {"ellipse-1/image.0040.pgm", 10, 43},
  {"Klimt/Klimt.pgm", 261, 232},
};

const std::vector<const char*> kImages = {
  "calibration/grid36-01.pgm",
  "calibration/grid36-02.pgm",
  "calibration/grid36-03.pgm",
  "calibration/grid36-04.pgm",
  "mire/mire.pgm",
  "circle/circle.pgm",
  "ellipse/ellipse.pgm",
  "ellipse-1/image.0001.pgm",
  "ellipse-1/image.0040.pgm",
};

bool Lire(const std::string& nom, vpImage<unsigned char>& I)
{
  return LireImageSiPresente(kDossier + nom, I);
}

std::string Nom(const char* image, size_t index)
{
  std::string nom = std::string(image) + "_" + std::to_string(index);
  for (char& c : nom)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return nom;
}

// Compares the two searches for the reference clicked at (u, v); false when no dot is there.
bool Comparer(const vpImage<unsigned char>& I, double u, double v)
{
  vpDot2 reference;
  try {
    reference = CreerReferenceCliquee(I, u, v, true);
  } catch (const vpException&) {
    return false;
  }
  SCOPED_TRACE("reference clicked at (" + std::to_string(u) + ", " + std::to_string(v) + ")");
  EXPECT_TRUE(
    MemesDots(*RechercherDotsSimilairesViSP(reference, true, I), *RechercherDotsSimilaires(reference, true, I)));
  return true;
}

class RechercheSurClic : public ::testing::TestWithParam<CClic>
{
};

TEST_P(RechercheSurClic, DonneLaListeDeViSP)
{
  const CClic& clic = GetParam();
  vpImage<unsigned char> I;
  ASSERT_TRUE(Lire(clic.mImage, I)) << "missing " << kDossier << clic.mImage << " (package visp-images-data)";
  EXPECT_TRUE(Comparer(I, clic.mU, clic.mV)) << "no dot at the click";
}

INSTANTIATE_TEST_SUITE_P(Clics, RechercheSurClic, ::testing::ValuesIn(kClics),
                         [](const ::testing::TestParamInfo<CClic>& infos) {
                           return Nom(infos.param.mImage, infos.index);
                         });

class RechercheSurGrille : public ::testing::TestWithParam<const char*>
{
};

TEST_P(RechercheSurGrille, DonneLaListeDeViSP)
{
  vpImage<unsigned char> I;
  ASSERT_TRUE(Lire(GetParam(), I)) << "missing " << kDossier << GetParam() << " (package visp-images-data)";
  int references = 0;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i) references += Comparer(I, (i + 0.5) * I.getWidth() / 6, (j + 0.5) * I.getHeight() / 5);
  RecordProperty("references", references);
}

INSTANTIATE_TEST_SUITE_P(Grilles, RechercheSurGrille, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<const char*>& infos) {
                           return Nom(infos.param, infos.index);
                         });
} // namespace
