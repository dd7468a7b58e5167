#pragma once

#include <cstddef>
#include <vector>

// The room the map keeps after the image's pixels (its last block writes into it).
const size_t kMargeCarte = 32;

// The widest blocks, in bytes, that this processor builds the map with: 32 with AVX2, else 16.
unsigned OctetsParBlocCarte();

// The map of every pixel's neighbours in the grey-level band [niveauMin, niveauMax] of an image of
// largeur x hauteur pixels: per pixel, bit d set when its neighbour in Freeman direction d (0 right,
// 2 row + 1, 4 left, 6 row - 1) lies in the band; pixels outside the image are outside the band.
// Written into carte (largeur * hauteur bytes, row after row, and kMargeCarte after them); lignes
// is its working memory. Built octetsParBloc pixels at a time (16, or 32 where the processor can).
void ConstruireCarteVoisins(const unsigned char* pixels, unsigned largeur, unsigned hauteur, unsigned niveauMin,
                            unsigned niveauMax, std::vector<unsigned char>& carte, std::vector<unsigned char>& lignes,
                            unsigned octetsParBloc = OctetsParBlocCarte());
