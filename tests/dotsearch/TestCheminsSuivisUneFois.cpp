// Every path is followed once: the first borders of the scanned rows that lie on one path (in the
// state in which vpDot2 starts there) get that path's number, and no other. A first border that the
// follower forgets to mark costs a second walk of its path without changing any result, so only a
// test that looks at the numbers sees it. Each path's box and surface are those of the plain walk,
// on images up to more than 32767 pixels across.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CContoursBande.h"
#include "CMemoireContours.h"
#include "support/CSceneSynthetique.h"
#include "RechercheDots.h"

namespace
{
const unsigned char kFond = 30, kClair = 230;
const unsigned kMin = kClair - 10, kMax = 255;

// vpDot2's walk, the plainest way: from a pixel reached in direction "arrivee", the next step is the
// first of arrivee + 2, + 1, + 0, - 1 ... whose pixel is in the band.
class CMarcheSimple
{
public:
  explicit CMarcheSimple(const vpImage<unsigned char>& I) : mI(I) {}

  bool DansBande(int u, int v) const
  {
    return u >= 0 && v >= 0 && u < static_cast<int>(mI.getWidth()) && v < static_cast<int>(mI.getHeight()) &&
           mI[v][u] >= kMin && mI[v][u] <= kMax;
  }
  // -1: no neighbour in the band.
  int Suivante(int u, int v, int arrivee) const
  {
    static const int essais[8] = {2, 1, 0, 7, 6, 5, 4, 3};
    for (int k : essais) {
      const int d = (arrivee + k) & 7;
      if (DansBande(u + kDu[d], v + kDv[d])) return d;
    }
    return -1;
  }
  // A state: the pixel and the direction it is left in.
  int64_t Etat(int u, int v, int d) const { return (static_cast<int64_t>(v) * mI.getWidth() + u) * 8 + d; }

  static constexpr int kDu[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  static constexpr int kDv[8] = {0, 1, 1, 1, 0, -1, -1, -1};

private:
  const vpImage<unsigned char>& mI;
};

// A path as the plain walk finds it: its smallest state (the paths are cycles of states), or -1 -
// the pixel for a first border without neighbours; the box of its pixels and twice its surface
// (the trapezoids under its steps).
struct CChemin
{
  int64_t mIdentite = 0;
  int mUMin = 0, mUMax = 0, mVMin = 0, mVMax = 0;
  int64_t mDoubleSurface = 0;
};

// The path that each first border starts, worked out once per path.
class CIdentitesChemins
{
public:
  explicit CIdentitesChemins(const vpImage<unsigned char>& I) : mMarche(I) {}

  CChemin Chemin(int u, int v)
  {
    const int d0 = mMarche.Suivante(u, v, 6);
    if (d0 < 0) return {-1 - mMarche.Etat(u, v, 0) / 8};
    const int64_t depart = mMarche.Etat(u, v, d0);
    const auto connu = mIdentites.find(depart);
    if (connu != mIdentites.end()) return mChemins[connu->second];
    std::vector<int64_t> etats;
    CChemin c{0, u, u, v, v, 0};
    int pu = u, pv = v, d = d0;
    do {
      etats.push_back(mMarche.Etat(pu, pv, d));
      c.mDoubleSurface += CMarcheSimple::kDu[d] * (2 * static_cast<int64_t>(pv) + CMarcheSimple::kDv[d]);
      pu += CMarcheSimple::kDu[d];
      pv += CMarcheSimple::kDv[d];
      c.mUMin = std::min(c.mUMin, pu);
      c.mUMax = std::max(c.mUMax, pu);
      c.mVMin = std::min(c.mVMin, pv);
      c.mVMax = std::max(c.mVMax, pv);
      d = mMarche.Suivante(pu, pv, d);
    } while (pu != u || pv != v || d != d0);
    c.mIdentite = *std::min_element(etats.begin(), etats.end());
    for (int64_t e : etats) mIdentites[e] = c.mIdentite;
    mChemins[c.mIdentite] = c;
    return c;
  }

private:
  CMarcheSimple mMarche;
  std::map<int64_t, int64_t> mIdentites;
  std::map<int64_t, CChemin> mChemins;
};

// A texture along the long side of an image more than 32767 pixels across, from 30000 to 32799:
// its walks build the neighbour map, and their boxes and surfaces go beyond 16 bits.
CSceneSynthetique TextureAuLoin(bool large)
{
  const unsigned longueur = 32800, cote = 12;
  CSceneSynthetique s(large ? longueur : cote, large ? cote : longueur, kFond);
  s.DamierAleatoire(9, 2, kClair, kFond);
  return large ? s.Rectangle(0, 0, 29999, cote - 1, kFond) : s.Rectangle(0, 0, cote - 1, 29999, kFond);
}

struct CCas
{
  const char* mNom;
  std::function<CSceneSynthetique()> mConstruire;
};

// Long straight runs up and down across the scanned rows, textures whose runs are too short to be
// looked for, sparse scenes walked without the map, and paths that touch the image's border.
const CCas kCas[] = {
  {"damier 16 px", [] { return CSceneSynthetique(640, 480, kFond).Damier(16, kClair, kFond, 5, 3); }},
  {"damier 40 px", [] { return CSceneSynthetique(400, 300, kFond).Damier(40, kClair, kFond, 13, 27); }},
  {"damier aleatoire 2 px", [] { return CSceneSynthetique(320, 240, kFond).DamierAleatoire(7, 2, kClair, kFond); }},
  {"bruit", [] { return CSceneSynthetique(200, 150, kFond).Bruit(3, 0.5, 0, 255); }},
  {"grands disques et anneaux",
   [] {
     return CSceneSynthetique(640, 480, kFond)
       .Disque(160, 200, 150, kClair)
       .Anneau(480, 240, 60, 230, kClair)
       .Disque(480, 240, 30, kClair)
       .Rectangle(0, 400, 639, 479, kClair);
   }},
  {"quelques dots",
   [] { return CSceneSynthetique(640, 480, kFond).Disque(100, 100, 8, kClair).Disque(500, 300, 8, kClair); }},
  {"texture loin a droite", [] { return TextureAuLoin(true); }},
  {"texture loin en bas", [] { return TextureAuLoin(false); }},
};

void PrintTo(const CCas& cas, std::ostream* os)
{
  *os << cas.mNom;
}

class CheminsSuivisUneFois : public ::testing::TestWithParam<std::tuple<CCas, unsigned>>
{
};

// One search over the first borders of the scanned rows, with the memory given: each gets its
// path's number, and each path one number.
void VerifierUnNumeroParChemin(const vpImage<unsigned char>& I, unsigned pasLignes, CMemoireContours& memoire)
{
  CContoursBande bande(I, kMin, kMax, pasLignes, memoire);
  CIdentitesChemins identites(I);
  std::map<uint32_t, int64_t> cheminDuNumero;
  std::map<int64_t, uint32_t> numeroDuChemin;
  for (unsigned v = 0; v < I.getHeight(); v += pasLignes)
    for (unsigned u = 0; u < I.getWidth(); ++u) {
      if (!bande.EstDansBande(u, v) || bande.EstDansBande(u + 1, v)) continue;
      const CChemin attendu = identites.Chemin(static_cast<int>(u), static_cast<int>(v));
      const int64_t chemin = attendu.mIdentite;
      uint32_t numero = bande.ContourConnu(u, v);
      if (numero-- == 0) { // a path's box and surface, when it is followed
        const CContourSuivi& contour = bande.SuivreNouveauContour(u, v);
        numero = contour.mNumero;
        if (!contour.mIsole) {
          ASSERT_TRUE(contour.mFerme) << "at (" << u << ", " << v << ")";
          ASSERT_EQ(contour.mDoubleSurface, attendu.mDoubleSurface) << "at (" << u << ", " << v << ")";
          ASSERT_EQ(std::vector<int>({static_cast<int>(contour.mUMin), static_cast<int>(contour.mUMax),
                                      static_cast<int>(contour.mVMin), static_cast<int>(contour.mVMax)}),
                    std::vector<int>({attendu.mUMin, attendu.mUMax, attendu.mVMin, attendu.mVMax}))
            << "box at (" << u << ", " << v << ")";
        }
      }
      const auto a = cheminDuNumero.emplace(numero, chemin);
      ASSERT_EQ(a.first->second, chemin) << "path number " << numero << " given to another path at (" << u << ", " << v
                                         << ")";
      const auto b = numeroDuChemin.emplace(chemin, numero);
      ASSERT_EQ(b.first->second, numero) << "the path of (" << u << ", " << v << ") followed again";
    }
  EXPECT_GT(numeroDuChemin.size(), 1u);
}

TEST_P(CheminsSuivisUneFois, UnNumeroParChemin)
{
  if (!kRechercheRapide) GTEST_SKIP() << "the search is ViSP's own here (x87 float arithmetic)";
  const CSceneSynthetique scene = std::get<0>(GetParam()).mConstruire();
  CMemoireContours memoire;
  VerifierUnNumeroParChemin(scene.Image(), std::get<1>(GetParam()), memoire);
}

// The marks that earlier searches left in the memory mean nothing to the next one, also once the
// numbers of the searches have gone round the largest mark: of 16 bits on images whose scanned
// rows hold fewer first borders than that, else of 32.
TEST(MemoireDesChemins, OublieLesMarquesDesRecherchesPassees)
{
  if (!kRechercheRapide) GTEST_SKIP() << "the search is ViSP's own here (x87 float arithmetic)";
  const CSceneSynthetique premiere = CSceneSynthetique(320, 240, kFond).DamierAleatoire(7, 2, kClair, kFond);
  const CSceneSynthetique seconde = CSceneSynthetique(320, 240, kFond).DamierAleatoire(8, 2, kClair, kFond);
  const CSceneSynthetique etroite = CSceneSynthetique(200, 300, kFond).DamierAleatoire(9, 3, kClair, kFond);
  const CSceneSynthetique grande =
    CSceneSynthetique(400, 330, kFond).DamierAleatoire(10, 2, kClair, kFond); // 66000 first borders at most
  CMemoireContours memoire;
  ASSERT_NO_FATAL_FAILURE(VerifierUnNumeroParChemin(premiere.Image(), 3, memoire));
  ASSERT_NO_FATAL_FAILURE(VerifierUnNumeroParChemin(seconde.Image(), 3, memoire));
  ASSERT_NO_FATAL_FAILURE(VerifierUnNumeroParChemin(etroite.Image(), 2, memoire));
  ASSERT_NO_FATAL_FAILURE(VerifierUnNumeroParChemin(grande.Image(), 1, memoire));
  ASSERT_NO_FATAL_FAILURE(VerifierUnNumeroParChemin(grande.Image(), 1, memoire));
  EXPECT_GT(memoire.mMarques16.mBase, 0u);
  EXPECT_GT(memoire.mMarques32.mBase, 0u);
  // Fewer numbers left than the next search needs, in marks of either size.
  memoire.mMarques16.mBase = UINT16_MAX - 50;
  memoire.mMarques32.mBase = UINT32_MAX - 50;
  ASSERT_NO_FATAL_FAILURE(VerifierUnNumeroParChemin(premiere.Image(), 3, memoire));
  ASSERT_NO_FATAL_FAILURE(VerifierUnNumeroParChemin(seconde.Image(), 3, memoire));
  ASSERT_NO_FATAL_FAILURE(VerifierUnNumeroParChemin(grande.Image(), 1, memoire));
  ASSERT_NO_FATAL_FAILURE(VerifierUnNumeroParChemin(grande.Image(), 1, memoire));
}

std::string NomDuCas(const ::testing::TestParamInfo<std::tuple<CCas, unsigned>>& info)
{
  std::string nom;
  for (const char* c = std::get<0>(info.param).mNom; *c; ++c)
    nom += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return nom + "_rangees_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Scenes, CheminsSuivisUneFois,
                         ::testing::Combine(::testing::ValuesIn(kCas), ::testing::Values(1u, 3u, 9u, 16u)), NomDuCas);
} // namespace
