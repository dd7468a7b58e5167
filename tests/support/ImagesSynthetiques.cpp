/*
 * Paints the striped plate first and then each disc over it, so that overlapping discs merge into
 * one white area.
 */
#include "ImagesSynthetiques.h"

vpImage<unsigned char> CreerImageAvecDisques(const std::vector<CDisque>& disques, unsigned int largeur,
                                             unsigned int hauteur)
{
  // vpImage takes the height first, and its pixels are indexed [row][column].
  vpImage<unsigned char> image(hauteur, largeur);
  for (unsigned int v = 0; v < hauteur; ++v) {
    for (unsigned int u = 0; u < largeur; ++u) {
      image[v][u] = (u % 2 == 0) ? 20 : 120;
    }
  }
  for (const CDisque& d : disques) {
    for (unsigned int v = 0; v < hauteur; ++v) {
      for (unsigned int u = 0; u < largeur; ++u) {
        // d.u is a double, so the difference is signed: a pixel left of the centre gives a
        // negative value, not an unsigned wrap.
        const double du = u - d.u;
        const double dv = v - d.v;
        if (du * du + dv * dv <= d.rayon * d.rayon) {
          image[v][u] = 255;
        }
      }
    }
  }
  return image;
}
