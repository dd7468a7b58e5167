// The fast whole-image search gives exactly the list of ViSP's own search on the template dot,
// on synthetic frames that stress its edges, for several reference dots.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ComparaisonDots.h"
#include "support/CSceneSynthetique.h"
#include "RechercheDots.h"
#include "support/ReferenceCliquee.h"

namespace
{
// Each test builds a frame and a reference dot, gives both to ViSP's search and to the fast one,
// and demands that MemesDots accept the two lists. A first suite crosses the table of hand-made
// scenes with the table of references; a second draws frames from a seed and searches each with
// three of those references. The tables hold builders, not images, so a frame is drawn only when
// its test runs. Tests reach the tables by index, so the order of the entries matters.
const unsigned char kFond = 30, kClair = 230, kGris = 120;

// The label ends up in the failure trace and the test's name; the function draws a fresh frame at
// each call, so tests share no image.
struct CCasScene
{
  const char* mNom;
  std::function<CSceneSynthetique()> mConstruire;
};

// INSTANTIATE_TEST_SUITE_P needs the table's size before the tests run. A static inside the
// function is built at the first call, so it doesn't depend on the order in which globals are
// initialised.
const std::vector<CCasScene>& Scenes()
{
  static const std::vector<CCasScene> scenes = {
    {"dots touchant le bord",
     [] {
       CSceneSynthetique s(320, 240, kFond);
       // Every centre lies less than 8 pixels from a border of the 320x240 frame, so each disc is
       // cut: at (6, 40) it would reach u = -2, and at the four corners about a quarter remains.
       const double bords[][2] = {{2, 120}, {317, 60}, {160, 1}, {100, 238}, {0, 0},   {319, 239},
                                  {0, 239}, {319, 0},  {6, 40},  {313, 200}, {250, 5}, {60, 234}};
       for (const auto& b : bords) s.Disque(b[0], b[1], 8, kClair);
       // These bars end flush with the border instead of being cut by it: Rectangle includes both
       // corners, so they fill column 0 and row 239, the last one.
       s.Rectangle(0, 90, 12, 104, kClair).Rectangle(200, 228, 214, 239, kClair);
       return s.Disque(160, 120, 8, kClair);
     }},
    {"deux dots qui se touchent",
     [] {
       return CSceneSynthetique(320, 240, kFond)
         .Disque(60, 60, 8, kClair)
         .Disque(76, 60, 8, kClair) // one pixel apart: touching
         .Disque(160, 60, 8, kClair)
         .Disque(170, 64, 8, kClair) // overlapping
         .Rectangle(40, 150, 54, 164, kClair)
         .Rectangle(55, 165, 69, 179, kClair) // corner to corner
         .Disque(200, 170, 7, kClair)
         .Disque(214, 184, 7, kClair)
         .Disque(260, 120, 8, kClair);
     }},
    {"anneaux",
     [] {
       // Radii are inner then outer: 8 and 9 give a ring about one pixel thick. Gaps between a
       // ring and the dot inside it are 5 pixels (14 - 9), then 2 (9 - 7).
       return CSceneSynthetique(360, 240, kFond)
         .Anneau(50, 50, 5, 9, kClair)
         .Anneau(130, 50, 8, 9, kClair)
         .Anneau(210, 50, 2, 10, kClair)
         .Anneau(300, 60, 14, 24, kClair)
         .Disque(300, 60, 9, kClair) // a dot inside a ring
         .Anneau(60, 160, 9, 13, kClair)
         .Disque(60, 160, 7, kClair)      // a dot filling most of the hole
         .Anneau(170, 170, 6, 40, kClair) // a dot-sized hole
         .Ellipse(290, 180, 16, 9, 0.5, kClair)
         .Ellipse(290, 180, 10, 4, 0.5, kFond);
     }},
    {"dots dans une grande region claire",
     [] {
       CSceneSynthetique s(400, 300, kFond);
       s.Rectangle(20, 20, 380, 280, kClair);
       const double trous[][2] = {{80, 80}, {160, 80}, {240, 90}, {320, 100}, {100, 200}, {200, 210}, {300, 220}};
       // The dark disc must come before the bright one, which would otherwise be painted over.
       // What is left is a dark ring 5 pixels wide (12 - 7) that isolates the dot from the bright
       // region.
       for (const auto& t : trous) s.Disque(t[0], t[1], 12, kFond).Disque(t[0], t[1], 7, kClair);
       return s.Disque(150, 150, 8, kFond).Disque(250, 150, 6, kGris).Disque(40, 260, 8, kFond);
     }},
    {"aucun dot", [] { return CSceneSynthetique(320, 240, kFond); }},
    {"une grande region claire seule",
     [] { return CSceneSynthetique(320, 240, kFond).Rectangle(30, 40, 290, 200, kClair); }},
    {"200 dots",
     [] {
       CSceneSynthetique s(640, 320, kFond);
       // Columns are 31.5 pixels apart, so every other one falls on half pixels, and radii run
       // from 6 to 9. Neighbours' radii add up to at most 17, well under the spacing, so no two
       // dots touch.
       for (int i = 0; i < 20; ++i)
         for (int j = 0; j < 10; ++j) s.Disque(16 + 31.5 * i + (j % 3), 16 + 31 * j + (i % 2), 6 + (i + j) % 4, kClair);
       return s;
     }},
    // Many dots, placed symmetrically about the image's centre (equal distances, which the list
    // keeps in the order found), some pairs closer than 3 pixels, some just farther.
    {"dots symetriques et paires proches",
     [] {
       CSceneSynthetique s(480, 360, kFond);
       for (int i = 0; i < 18; ++i)
         for (int j = 0; j < 13; ++j) {
           // (239.5, 179.5) is the middle of pixels 0 to 479 and 0 to 359. With i - 8.5 and j - 6
           // taking opposite values in pairs, each large disc has a mirror image at the same
           // distance from the centre.
           const double u = 239.5 + (i - 8.5) * 26, v = 179.5 + (j - 6) * 26;
           s.Disque(u, v, 5 + (i * j) % 3, kClair);
           // The gap to the large disc depends on both radii and the shift: about 0.5 pixel for
           // radius 7 shifted by 10, about 3.5 for radius 5 shifted by 11.
           if ((i + j) % 5 == 0) s.Disque(u + 9 + (i % 3), v + 1, 2.5, kClair);
         }
       return s;
     }},
    // Dots at random, with small ones beside them and inside their boxes: pairs closer and farther
    // than 3 pixels, in every place relative to the search's cells.
    {"dots au hasard et voisins",
     [] {
       CSceneSynthetique s(400, 300, kFond);
       uint32_t x = 12345;
       // The product wraps modulo 2^32, and the low 8 bits, the least random of such a generator,
       // are dropped. The remaining 24 bits divided by 2^24 lie in [0, 1), so max itself is not
       // reached.
       const auto tirer = [&x](double min, double max) {
         x = x * 1664525u + 1013904223u;
         return min + (max - min) * ((x >> 8) / double(1u << 24));
       };
       for (int k = 0; k < 160; ++k) {
         const double u = tirer(0, 400), v = tirer(0, 300), r = tirer(2, 7);
         s.Disque(u, v, r, kClair);
         // The companion's edge lies between 1 pixel inside the dot's right edge (1.5 - 2.5) and 3
         // pixels beyond it (4 - 1), measured along the row.
         if (k % 2 == 0) s.Disque(u + r + tirer(1.5, 4), v + tirer(-3, 3), tirer(1, 2.5), kClair);
       }
       return s;
     }},
    {"bruit et lignes fines",
     [] {
       CSceneSynthetique s(320, 240, kFond);
       s.Bruit(7, 0.25);
       // The remainders by 17 and 23 stagger the tops and bottoms, so neighbouring columns, two
       // pixels apart, start and end on different rows.
       for (int u = 10; u < 310; u += 3) s.Rectangle(u, 20 + (u % 17), u, 60 + (u % 23), kClair); // one-pixel columns
       s.Rectangle(10, 100, 300, 100, kClair).Rectangle(10, 104, 300, 105, kClair); // lines one and two rows high
       for (int u = 20; u < 300; u += 7)
         s.Rectangle(u, 130, u + 1, 131, kClair).Rectangle(u + 3, 140, u + 3, 140, kClair); // 2x2 blocks, single pixels
       return s.Disque(80, 190, 8, kClair).Disque(200, 190, 9, kClair);
     }},
    {"petits dots et pixels isoles",
     [] {
       CSceneSynthetique s(240, 180, kFond);
       for (int k = 0; k < 40; ++k) {
         // The step of 23.3 moves the centres to different fractions of a pixel (6, 29.3,
         // 52.6...), so discs of equal radius don't all cover the same pattern of pixels.
         const double u = 6 + (k % 10) * 23.3, v = 6 + (k / 10) * 43.0;
         // Radii go from 1.5 to 3.6. The block beside each disc is 1 to 3 pixels wide and 1 or 2
         // high, and six successive k give all six sizes.
         s.Disque(u, v, 1.5 + (k % 4) * 0.7, kClair)
           .Rectangle(static_cast<int>(u) + 8, static_cast<int>(v) + 14, static_cast<int>(u) + 8 + k % 3,
                      static_cast<int>(v) + 14 + k % 2, kClair);
       }
       return s;
     }},
    {"grands dots",
     [] {
       return CSceneSynthetique(400, 300, kFond)
         .Disque(60, 70, 20, kClair)
         .Disque(200, 60, 18, kClair)
         .Ellipse(330, 80, 26, 16, 0.8, kClair)
         .Disque(8, 200, 20, kClair)
         .Disque(200, 295, 22, kClair)
         .Anneau(300, 210, 12, 30, kClair)
         .Disque(120, 190, 21, kClair)
         .Disque(120, 190, 4, kFond);
     }},
    {"fouillis",
     [] {
       CSceneSynthetique s(480, 360, kFond);
       for (int k = 0; k < 60; ++k) {
         // 97 shares no factor with 460, nor 61 with 340, so the 60 shapes get distinct columns
         // and rows, scattered but the same at each run.
         const double u = (k * 97) % 460 + 10, v = (k * 61) % 340 + 10;
         if (k % 3 == 0)
           s.Ellipse(u, v, 4 + k % 13, 3 + k % 7, k * 0.3, kClair);
         else if (k % 3 == 1)
           s.Anneau(u, v, k % 5, 5 + k % 9, static_cast<unsigned char>(180 + k % 70));
         else
           s.Rectangle(static_cast<int>(u), static_cast<int>(v), static_cast<int>(u) + 3 + k % 20,
                       static_cast<int>(v) + 2 + k % 11, kClair);
       }
       // Noise comes last here, so it also falls on the shapes and can break their contours; in
       // the scene of thin lines it is laid first and the shapes cover it.
       return s.Bruit(11, 0.05);
     }},
    // Checkerboards: every dark cell is a hole whose inner contour has a dot's size; the cells of
    // one colour touch at their corners.
    {"damier de cases de 4 pixels", [] { return CSceneSynthetique(320, 240, kFond).Damier(4, kClair, kFond); }},
    {"damier de cases de 7 pixels", [] { return CSceneSynthetique(320, 240, kFond).Damier(7, kClair, kFond, 3, 5); }},
    {"damier de cases de 16 pixels", [] { return CSceneSynthetique(320, 240, kFond).Damier(16, kClair, kFond); }},
    {"damier de cases de 17 pixels, decale",
     [] { return CSceneSynthetique(321, 241, kFond).Damier(17, kClair, kFond, 9, 2); }},
    {"damier de cases de 40 pixels",
     [] { return CSceneSynthetique(320, 240, kFond).Damier(40, kClair, kFond, 13, 27); }},
    {"damier aleatoire de cases de 1 pixel",
     [] { return CSceneSynthetique(320, 240, kFond).DamierAleatoire(3, 1, kClair, kFond); }},
    {"damier aleatoire de cases de 2 pixels",
     [] { return CSceneSynthetique(320, 240, kFond).DamierAleatoire(5, 2, kClair, kFond); }},
    {"damier aleatoire de cases de 3 pixels",
     [] { return CSceneSynthetique(320, 240, kFond).DamierAleatoire(8, 3, kClair, kFond); }},
    {"bruit sur toute l'image", [] { return CSceneSynthetique(320, 240, kFond).Bruit(21, 1.0); }},
    {"bruit dense dans la bande", [] { return CSceneSynthetique(320, 240, kFond).Bruit(23, 0.6, 200, 255); }},
    {"grandes taches coupees par le bord",
     [] {
       // The first disc's centre is outside the frame and only its part up to u = 40 shows. The
       // last disc is the only whole one.
       return CSceneSynthetique(320, 240, kFond)
         .Disque(-20, 120, 60, kClair)
         .Ellipse(330, 30, 80, 40, 0.3, kClair)
         .Disque(160, 250, 45, kClair)
         .Disque(160, 100, 8, kClair);
     }},
  };
  return scenes;
}

struct CCasReference
{
  const char* mNom;
  std::function<vpDot2()> mConstruire;
};

// The reference comes from a frame of its own, not from the scene searched, so scenes without a
// matching dot can be tested too. The radius must leave the disc inside the 120x120 frame.
vpDot2 ReferenceDisque(double rayon)
{
  const CSceneSynthetique s = CSceneSynthetique(120, 120, kFond).Disque(60, 60, rayon, kClair);
  return CreerReferenceCliquee(s.Image(), 60, 60, true);
}

// The random suite picks entries 0, 1 and 6 by position: inserting or moving an entry changes what
// it tests.
const std::vector<CCasReference>& References()
{
  static const std::vector<CCasReference> references = {
    {"dot de rayon 8", [] { return ReferenceDisque(8); }},
    {"dot de rayon 3", [] { return ReferenceDisque(3); }},
    {"dot de rayon 20", [] { return ReferenceDisque(20); }},
    {"bande de tous les gris",
     [] {
       // The band covers every value of an 8-bit pixel, so grey level no longer tells dot from
       // background. Size and shape still come from the disc of radius 8.
       vpDot2 r = ReferenceDisque(8);
       r.setGrayLevelMin(0);
       r.setGrayLevelMax(255);
       return r;
     }},
    {"bande de tous les gris, sans test de taille",
     [] {
       vpDot2 r = ReferenceDisque(8);
       r.setGrayLevelMin(0);
       r.setGrayLevelMax(255);
       // Precision 0 turns the size test off, so a region isn't refused for being far larger than
       // the reference.
       r.setSizePrecision(0);
       return r;
     }},
    {"sans test de taille",
     [] {
       vpDot2 r = ReferenceDisque(8);
       r.setSizePrecision(0);
       return r;
     }},
    {"sans test de forme, contour tolerant",
     [] {
       vpDot2 r = ReferenceDisque(8);
       r.setEllipsoidShapePrecision(0);
       r.setEllipsoidBadPointsPercentage(0.3);
       return r;
     }},
  };
  return references;
}

class RechercheSurScene : public ::testing::TestWithParam<std::tuple<size_t, size_t>>
{
};

TEST_P(RechercheSurScene, DonneLaListeDeViSP)
{
  const CCasScene& scene = Scenes()[std::get<0>(GetParam())];
  const CCasReference& cas = References()[std::get<1>(GetParam())];
  const CSceneSynthetique s = scene.mConstruire();
  const vpDot2 reference = cas.mConstruire();
  SCOPED_TRACE(std::string(scene.mNom) + ", reference: " + cas.mNom);

  const auto attendus = RechercherDotsSimilairesViSP(reference, true, s.Image());
  const auto trouves = RechercherDotsSimilaires(reference, true, s.Image());
  EXPECT_TRUE(MemesDots(*attendus, *trouves));
  // The count goes into the test report and has no part in the verdict; it shows which cases
  // compared empty lists.
  RecordProperty("dots", static_cast<int>(trouves->size()));
}

// Range leaves out its end, so the indices cover both tables exactly, and a new entry is tested
// without any change here.
INSTANTIATE_TEST_SUITE_P(Scenes, RechercheSurScene,
                         ::testing::Combine(::testing::Range<size_t>(0, Scenes().size()),
                                            ::testing::Range<size_t>(0, References().size())),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& infos) {
                           std::string nom = std::string(Scenes()[std::get<0>(infos.param)].mNom) + "_" +
                                             References()[std::get<1>(infos.param)].mNom;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must be unique: "aucun dot" with "dot de rayon 8"
                           // becomes aucun_dot_dot_de_rayon_8. Labels must therefore differ by
                           // more than spaces or punctuation.
                           for (char& c : nom)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return nom;
                         });
// Random frames: overlapping discs, rings, ellipses, bars and holes of many sizes and grey levels
// on a noisy background, so that contours touch, nest and pinch in every way.
CSceneSynthetique SceneAleatoire(uint32_t graine)
{
  // The frame depends on the sequence of draws: adding, removing or moving one changes everything
  // drawn after it, for every seed.
  uint32_t x = graine;
  const auto tirer = [&x](double min, double max) {
    x = x * 1664525u + 1013904223u;
    return min + (max - min) * ((x >> 8) / double(1u << 24));
  };
  CSceneSynthetique s(256, 192, kFond);
  s.Bruit(graine, tirer(0, 0.3), 0, 200);
  const int formes = static_cast<int>(tirer(10, 60));
  for (int k = 0; k < formes; ++k) {
    const double u = tirer(-10, 266), v = tirer(-10, 202), r = tirer(1, 25);
    // About 70% of the shapes are bright (180 to 254); the others (0 to 179) dig holes or notches
    // in what is already painted.
    const unsigned char gris = static_cast<unsigned char>(tirer(0, 1) < 0.7 ? tirer(180, 255) : tirer(0, 180));
    // Truncation gives 0 to 3 with equal chances; default takes the 3.
    switch (static_cast<int>(tirer(0, 4))) {
    case 0:
      s.Disque(u, v, r, gris);
      break;
    case 1:
      s.Anneau(u, v, tirer(0, r), r, gris);
      break;
    case 2:
      s.Ellipse(u, v, r, tirer(1, r), tirer(0, 3.2), gris);
      break;
    default:
      // Adding a draw that is never negative before truncating keeps the second corner from
      // falling before the first, so a bar has at least one pixel in each direction.
      s.Rectangle(static_cast<int>(u), static_cast<int>(v), static_cast<int>(u + tirer(0, 2 * r)),
                  static_cast<int>(v + tirer(0, r)), gris);
    }
  }
  return s;
}

class RechercheSurSceneAleatoire : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(RechercheSurSceneAleatoire, DonneLaListeDeViSP)
{
  const CSceneSynthetique s = SceneAleatoire(GetParam());
  for (size_t i : {size_t{0}, size_t{1}, size_t{6}}) {
    const CCasReference& cas = References()[i];
    SCOPED_TRACE(std::string("reference: ") + cas.mNom);
    const vpDot2 reference = cas.mConstruire();
    EXPECT_TRUE(MemesDots(*RechercherDotsSimilairesViSP(reference, true, s.Image()),
                          *RechercherDotsSimilaires(reference, true, s.Image())));
  }
}

// Seeds 1 to 60. With no name function, GoogleTest numbers the tests from 0, so test 16 uses seed
// 17.
INSTANTIATE_TEST_SUITE_P(Graines, RechercheSurSceneAleatoire, ::testing::Range<uint32_t>(1, 61));
} // namespace
