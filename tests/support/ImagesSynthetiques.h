#pragma once

#include <vector>

#include <visp3/core/vpImage.h>

// Synthetic frames: white discs on a plate of one-pixel stripes (grey 20 and 120), in which the
// dot tracker finds no dot: a click on the plate finds nothing.
struct CDisque
{
  double u; // centre column
  double v; // centre row
  double rayon = 9;
};

constexpr unsigned int kLargeurImage = 384;
constexpr unsigned int kHauteurImage = 288;

vpImage<unsigned char> CreerImageAvecDisques(const std::vector<CDisque>& disques, unsigned int largeur = kLargeurImage,
                                             unsigned int hauteur = kHauteurImage);
