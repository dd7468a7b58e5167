#include "CarteVoisins.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// Freeman direction d as a step of (colonne, ligne): 0 right, 2 down, 4 left, 6 up.
const int kPasColonne[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int kPasLigne[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// The map worked out pixel by pixel, the plainest way.
std::vector<unsigned char> CarteAttendue(const std::vector<unsigned char>& pixels, int largeur, int hauteur,
                                         unsigned niveauMin, unsigned niveauMax)
{
  std::vector<unsigned char> carte(pixels.size(), 0);
  for (int ligne = 0; ligne < hauteur; ++ligne) {
    for (int colonne = 0; colonne < largeur; ++colonne) {
      unsigned char bits = 0;
      for (int d = 0; d < 8; ++d) {
        const int c = colonne + kPasColonne[d];
        const int l = ligne + kPasLigne[d];
        if (c < 0 || l < 0 || c >= largeur || l >= hauteur) {
          continue;
        }
        const unsigned niveau = pixels[static_cast<size_t>(l) * largeur + c];
        if (niveau >= niveauMin && niveau <= niveauMax) {
          bits |= static_cast<unsigned char>(1u << d);
        }
      }
      carte[static_cast<size_t>(ligne) * largeur + colonne] = bits;
    }
  }
  return carte;
}

struct CBande
{
  unsigned min;
  unsigned max;
};

// Bands at the edges of what the walk meets: empty, one level, the whole byte, beyond 255.
const CBande kBandes[] = {{0, 255},   {100, 160}, {128, 128}, {0, 0},     {255, 255},
                          {200, 100}, {1, 0},     {50, 300},  {256, 400}, {0, 1000}};

// Widths on both sides of the 16- and 32-pixel blocks, and the one-pixel image.
const int kLargeurs[] = {1, 2, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 70};
const int kHauteurs[] = {1, 2, 3, 40};

// Each block width the map is built with on this machine.
std::vector<unsigned> LargeursDeBloc()
{
  std::vector<unsigned> largeurs{16};
  if (OctetsParBlocCarte() == 32) largeurs.push_back(32);
  return largeurs;
}
} // namespace

TEST(CarteVoisins, EgaleLeCompteDePixelEnPixelPourToutesTaillesEtBandes)
{
  for (unsigned octetsParBloc : LargeursDeBloc()) {
    SCOPED_TRACE(std::to_string(octetsParBloc) + "-byte blocks");
    std::mt19937 hasard(1394);
    std::uniform_int_distribution<int> niveau(0, 255);
    for (int largeur : kLargeurs) {
      for (int hauteur : kHauteurs) {
        std::vector<unsigned char> pixels(static_cast<size_t>(largeur) * hauteur);
        // Half the images in two levels, so that bands cut through many neighbours, half in any level.
        const bool deuxNiveaux = (largeur + hauteur) % 2 == 0;
        for (auto& p : pixels) {
          p = static_cast<unsigned char>(deuxNiveaux ? (niveau(hasard) < 128 ? 120 : 140) : niveau(hasard));
        }
        for (const CBande& bande : kBandes) {
          std::vector<unsigned char> carte;
          std::vector<unsigned char> lignes;
          ConstruireCarteVoisins(pixels.data(), static_cast<unsigned>(largeur), static_cast<unsigned>(hauteur),
                                 bande.min, bande.max, carte, lignes, octetsParBloc);
          ASSERT_GE(carte.size(), pixels.size());
          carte.resize(pixels.size());
          EXPECT_EQ(carte, CarteAttendue(pixels, largeur, hauteur, bande.min, bande.max))
            << largeur << "x" << hauteur << ", band [" << bande.min << ", " << bande.max << "]";
        }
      }
    }
  }
}

TEST(CarteVoisins, UneCarteReutiliseeNeGardeRienDeLaPrecedente)
{
  std::vector<unsigned char> carte;
  std::vector<unsigned char> lignes;
  const std::vector<unsigned char> clair(33 * 5, 200);
  ConstruireCarteVoisins(clair.data(), 33, 5, 0, 255, carte, lignes);
  const std::vector<unsigned char> petite(3 * 2, 10);
  ConstruireCarteVoisins(petite.data(), 3, 2, 0, 255, carte, lignes);
  ASSERT_GE(carte.size(), petite.size());
  carte.resize(petite.size());
  EXPECT_EQ(carte, CarteAttendue(petite, 3, 2, 0, 255));
}
