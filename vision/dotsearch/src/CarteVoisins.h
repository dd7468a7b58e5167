#pragma once

#include <vector>

// The map of every pixel's neighbours in the grey-level band [niveauMin, niveauMax] of an image of
// largeur x hauteur pixels: per pixel, bit d set when its neighbour in Freeman direction d (0 right,
// 2 row + 1, 4 left, 6 row - 1) lies in the band; pixels outside the image are outside the band.
// Written into carte (largeur * hauteur bytes, row after row, and some room after them); lignes is
// its working memory.
void ConstruireCarteVoisins(const unsigned char* pixels, unsigned largeur, unsigned hauteur, unsigned niveauMin,
                            unsigned niveauMax, std::vector<unsigned char>& carte, std::vector<unsigned char>& lignes);
