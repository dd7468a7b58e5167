#include "CGermesDansBande.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CGrilleRecherche.h"

namespace
{
struct CLigne
{
  std::vector<unsigned char> mPixels;
  unsigned char mDansBande[256];
  unsigned mMin, mMax;
};

CLigne LigneAuHasard(unsigned largeur, unsigned min, unsigned max, double partDansBande, std::mt19937& hasard)
{
  CLigne l{std::vector<unsigned char>(largeur), {}, min, max};
  for (unsigned g = 0; g < 256; ++g) l.mDansBande[g] = g >= min && g <= max;
  std::bernoulli_distribution dedans(partDansBande);
  std::uniform_int_distribution<int> niveau(0, 255);
  // A level in the band with the chance asked for, else one outside it, where the band leaves one.
  const bool bandeVide = min > max, bandePleine = min == 0 && max >= 255;
  for (auto& p : l.mPixels) {
    const bool voulu = dedans(hasard);
    do {
      p = static_cast<unsigned char>(niveau(hasard));
    } while (l.mDansBande[p] != voulu && !(voulu ? bandeVide : bandePleine));
  }
  return l;
}

// The first of u, u + pas ... whose pixel is in the band, the plainest way.
unsigned ProchainAttendu(const CLigne& l, unsigned u, unsigned pas)
{
  for (uint64_t k = u; k < l.mPixels.size(); k += pas)
    if (l.mDansBande[l.mPixels[k]]) return static_cast<unsigned>(k);
  return static_cast<unsigned>(l.mPixels.size());
}

// The plainest count of the pixels of the band that follow u without a gap.
size_t DansBandeApresAttendu(const CLigne& l, unsigned u)
{
  size_t n = 0;
  while (u + 1 + n < l.mPixels.size() && l.mDansBande[l.mPixels[u + 1 + n]]) ++n;
  return n;
}

// f(line, step, germs) on rows of random pixels: widths on both sides of the bytes, blocks and
// windows of bits; steps on both sides of a window; bands of every kind; textures and sparse rows.
template <class F>
void PourDesLignesAuHasard(F f)
{
  std::mt19937 hasard(1394);
  const unsigned largeurs[] = {1, 7, 8, 9, 15, 16, 17, 56, 57, 63, 64, 65, 130};
  const unsigned pas[] = {1, 2, 3, 7, 56, 57, 58, 200};
  const struct
  {
    unsigned mMin, mMax;
    bool mParBlocs;
  } bandes[] = {{100, 160, true}, {0, 255, true}, {200, 100, false}};
  for (unsigned largeur : largeurs)
    for (unsigned p : pas)
      for (const auto& b : bandes)
        for (double part : {0.5, 0.05, 0.95}) {
          const CLigne l = LigneAuHasard(largeur, b.mMin, b.mMax, part, hasard);
          std::vector<uint8_t> bits;
          CGermesDansBande germes(largeur, p, bits);
          germes.Preparer(l.mPixels.data(), l.mDansBande, b.mParBlocs, b.mMin, b.mMax);
          SCOPED_TRACE("width " + std::to_string(largeur) + ", step " + std::to_string(p) + ", band [" +
                       std::to_string(b.mMin) + ", " + std::to_string(b.mMax) + "], " + std::to_string(part) +
                       " in it");
          f(l, p, germes);
        }
}
} // namespace

TEST(GermesDansBande, DonnentLePremierGermeDansLaBandeDepuisChaqueColonne)
{
  PourDesLignesAuHasard([](const CLigne& l, unsigned p, const CGermesDansBande& germes) {
    for (unsigned u = 0; u < l.mPixels.size() + 3; ++u)
      ASSERT_EQ(germes.Prochain(u), ProchainAttendu(l, u, p)) << "from " << u;
  });
}

// The run after a germ, and the first germ past it: runs across windows of bits and up to the
// row's end, runs that end on either side of the window read at the germ.
TEST(GermesDansBande, DonnentLaSuiteDUnGermeEtLePremierGermeApres)
{
  PourDesLignesAuHasard([](const CLigne& l, unsigned p, const CGermesDansBande& germes) {
    const unsigned largeur = static_cast<unsigned>(l.mPixels.size());
    for (unsigned u = 0; u < largeur; ++u) {
      if (l.mDansBande[l.mPixels[u]]) {
        ASSERT_EQ(germes.DansBandeApres(u), DansBandeApresAttendu(l, u)) << "at " << u;
      }
      for (size_t apres : {size_t{0}, size_t{1}, size_t{p - 1}, size_t{p}, size_t{54}, size_t{55}, size_t{56},
                           size_t{57}, size_t{120}, DansBandeApresAttendu(l, u)})
        ASSERT_EQ(germes.ProchainApres(u, apres), ProchainAttendu(l, static_cast<unsigned>(u + (apres / p + 1) * p), p))
          << "from " << u << " past " << apres;
    }
  });
}

TEST(GermesDansBande, ImprevisiblesQuandLaBandeChangeSouventLeLongDeLaLigne)
{
  std::mt19937 hasard(7);
  CLigne texture = LigneAuHasard(640, 100, 160, 0.5, hasard);
  CLigne uni = texture;
  for (auto& p : uni.mPixels) p = 120;
  CLigne bandes = texture; // the band 32 pixels out of 64
  for (unsigned u = 0; u < 640; ++u) bandes.mPixels[u] = (u / 32) % 2 ? 120 : 10;
  std::vector<uint8_t> bits;
  CGermesDansBande germes(640, 3, bits);
  germes.Preparer(texture.mPixels.data(), texture.mDansBande, true, 100, 160);
  EXPECT_TRUE(germes.Imprevisible());
  germes.Preparer(uni.mPixels.data(), uni.mDansBande, true, 100, 160);
  EXPECT_FALSE(germes.Imprevisible());
  germes.Preparer(bandes.mPixels.data(), bandes.mDansBande, true, 100, 160);
  EXPECT_FALSE(germes.Imprevisible());
  // Cells of 3 pixels at random, a germ in each: the band changes at every other germ or so.
  CLigne cellules = texture;
  for (unsigned u = 0; u < 640; ++u)
    cellules.mPixels[u] = u % 3 == 0 ? (hasard() % 2 ? 120 : 10) : cellules.mPixels[u - 1];
  germes.Preparer(cellules.mPixels.data(), cellules.mDansBande, true, 100, 160);
  EXPECT_TRUE(germes.Imprevisible());
  // Sparse noise changes often, but the germs are almost all outside: the test per germ is predicted.
  const CLigne rare = LigneAuHasard(640, 100, 160, 0.05, hasard);
  germes.Preparer(rare.mPixels.data(), rare.mDansBande, true, 100, 160);
  EXPECT_FALSE(germes.Imprevisible());
}

// The grid's whole steps within a distance, from a product, against the division: at the
// distances where the product errs most (one short of a multiple), up to the largest where it is
// used and past it, for steps from 1 to beyond 2^31.
TEST(GrilleRecherche, ColonnesDesPasEntiersCommeLaDivision)
{
  std::mt19937 hasard(12);
  for (double largeur : {1.0, 3.0, 4.3, 10.0, 141.5, 92683.0, 3.1e9}) {
    vpDot2 gabarit;
    gabarit.setWidth(largeur);
    gabarit.setMaxSizeSearchDistancePrecision(1.0);
    const CGrilleRecherche grille(gabarit);
    const unsigned pas = grille.mPasU, limite = UINT32_MAX / pas, haut = limite / pas * pas;
    std::vector<unsigned> distances = {0, 1, pas - 1, pas, pas + 1, haut - 1, haut, limite, limite + 1, UINT32_MAX};
    std::uniform_int_distribution<unsigned> quotient(0, limite / pas);
    for (unsigned k = 0; k < 2000; ++k) distances.push_back(quotient(hasard) * pas + pas - 1);
    for (unsigned d : distances)
      EXPECT_EQ(grille.ColonnesDesPasU(d), d / pas * pas) << "step " << pas << ", distance " << d;
  }
}
