// On every frame of the recorded target footage, at its own size and scaled up, the fast search
// gives exactly ViSP's list.
//
//   test_dotsearch_footage WxH     (the size the footage is scaled to with ViSP)

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <visp3/core/vpImageTools.h>
#include <visp3/io/vpImageIo.h>

#include "ComparaisonDots.h"
#include "support/CSceneSynthetique.h"
#include "RechercheDots.h"
#include "support/ReferenceCliquee.h"
#include "support/Constantes.h"
#include "support/ImagesFilm.h"
#include "support/ImagesViSP.h"

namespace
{
unsigned gLargeur = 384, gHauteur = 288;

// Under AddressSanitizer, ViSP's own search (the reference) runs about five times slower: that
// build checks every third frame, the normal build every frame.
#if defined(__SANITIZE_ADDRESS__)
const int kPas = 3;
#else
const int kPas = 1;
#endif

bool LireImage(int numero, vpImage<unsigned char>& I)
{
  vpImage<unsigned char> source;
  if (!LireImageSiPresente(ConstruireCheminImage(numero), source)) return false;
  if (source.getWidth() == gLargeur && source.getHeight() == gHauteur)
    I = source;
  else
    vpImageTools::resize(source, I, gLargeur, gHauteur, vpImageTools::INTERPOLATION_LINEAR);
  return true;
}

TEST(RechercheSurFilm, ChaqueImageDonneLaListeDeViSP)
{
  vpImage<unsigned char> I;
  ASSERT_TRUE(LireImage(1, I)) << "no footage at " << kMotifFilm << " (package visp-images-data)";
  const double echelle = gLargeur / 384.0;
  const vpDot2 reference = CreerReferenceCliquee(I, kClicU * echelle, kClicV * echelle, true);

  int images = 0;
  size_t dots = 0;
  for (int numero = 1; LireImage(numero, I); numero += kPas) {
    SCOPED_TRACE("frame " + std::to_string(numero));
    const auto attendus = RechercherDotsSimilairesViSP(reference, true, I);
    const auto trouves = RechercherDotsSimilaires(reference, true, I);
    ASSERT_TRUE(MemesDots(*attendus, *trouves));
    ++images;
    dots += trouves->size();
  }
  EXPECT_GE(images, 500 / kPas);
  EXPECT_GE(dots, 3u * static_cast<size_t>(images)) << "the target's dots should be found";
  RecordProperty("frames", images);
}
} // namespace

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1 && std::sscanf(argv[1], "%ux%u", &gLargeur, &gHauteur) != 2) {
    std::fprintf(stderr, "usage: %s [WxH]\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
