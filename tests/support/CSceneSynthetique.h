#pragma once

#include <cmath>
#include <cstdint>

#include <visp3/blob/vpDot2.h>
#include <visp3/core/vpImage.h>

// Synthetic grey-level frames for the dot search's tests and benchmark: shapes painted on a uniform background.
class CSceneSynthetique
{
public:
  CSceneSynthetique(unsigned largeur, unsigned hauteur, unsigned char fond) : mImage(hauteur, largeur, fond) {}

  CSceneSynthetique& Disque(double cu, double cv, double rayon, unsigned char gris)
  {
    return Anneau(cu, cv, -1, rayon, gris);
  }

  // The pixels whose centre lies at a distance in (rayonInterieur, rayonExterieur] from (cu, cv).
  CSceneSynthetique& Anneau(double cu, double cv, double rayonInterieur, double rayonExterieur, unsigned char gris)
  {
    return Peindre(
      [=](double u, double v) {
        const double d = std::hypot(u - cu, v - cv);
        return d > rayonInterieur && d <= rayonExterieur;
      },
      gris);
  }

  CSceneSynthetique& Ellipse(double cu, double cv, double a, double b, double angle, unsigned char gris)
  {
    const double c = std::cos(angle), s = std::sin(angle);
    return Peindre(
      [=](double u, double v) {
        const double x = (u - cu) * c + (v - cv) * s, y = -(u - cu) * s + (v - cv) * c;
        return (x * x) / (a * a) + (y * y) / (b * b) <= 1;
      },
      gris);
  }

  // Columns u0..u1 and rows v0..v1, inclusive, clipped to the image.
  CSceneSynthetique& Rectangle(int u0, int v0, int u1, int v1, unsigned char gris)
  {
    return Peindre([=](double u, double v) { return u >= u0 && u <= u1 && v >= v0 && v <= v1; }, gris);
  }

  // A fraction of the pixels, chosen by a seeded generator, set to random grey levels.
  CSceneSynthetique& Bruit(uint32_t graine, double fraction, unsigned char min = 0, unsigned char max = 255)
  {
    uint32_t x = graine * 2654435761u + 1;
    for (unsigned i = 0; i < mImage.getSize(); ++i) {
      x = x * 1664525u + 1013904223u;
      if ((x >> 8) / double(1u << 24) < fraction) {
        x = x * 1664525u + 1013904223u;
        mImage.bitmap[i] = static_cast<unsigned char>(min + (x >> 8) % (max - min + 1u));
      }
    }
    return *this;
  }

  // Square cells of the given side, alternately clair and fonce, offset by (decalageU, decalageV).
  CSceneSynthetique& Damier(unsigned cellule, unsigned char clair, unsigned char fonce, unsigned decalageU = 0,
                            unsigned decalageV = 0)
  {
    for (unsigned v = 0; v < mImage.getHeight(); ++v)
      for (unsigned u = 0; u < mImage.getWidth(); ++u)
        mImage[v][u] = ((u + decalageU) / cellule + (v + decalageV) / cellule) % 2 ? fonce : clair;
    return *this;
  }

  // Square cells of the given side, each clair or fonce at random (seeded).
  CSceneSynthetique& DamierAleatoire(uint32_t graine, unsigned cellule, unsigned char clair, unsigned char fonce)
  {
    const unsigned colonnes = (mImage.getWidth() + cellule - 1) / cellule;
    for (unsigned v = 0; v < mImage.getHeight(); ++v)
      for (unsigned u = 0; u < mImage.getWidth(); ++u) {
        uint32_t x = (graine * 2654435761u) ^ ((v / cellule) * colonnes + u / cellule) * 2246822519u;
        x ^= x >> 15;
        x *= 2654435761u;
        x ^= x >> 13;
        mImage[v][u] = (x >> 7) & 1 ? clair : fonce;
      }
    return *this;
  }

  const vpImage<unsigned char>& Image() const { return mImage; }

private:
  template <class Dedans>
  CSceneSynthetique& Peindre(Dedans dedans, unsigned char gris)
  {
    for (unsigned v = 0; v < mImage.getHeight(); ++v)
      for (unsigned u = 0; u < mImage.getWidth(); ++u)
        if (dedans(u, v)) mImage[v][u] = gris;
    return *this;
  }

  vpImage<unsigned char> mImage;
};
