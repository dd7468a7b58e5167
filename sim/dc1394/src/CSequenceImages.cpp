/*
 * Reads numbered 8-bit binary PGM files as a sequence of grey images, addressed from 0. One printf
 * pattern gives the paths, and a file that cannot be read gives an empty optional.
 */
#include "dc1394sim/CSequenceImages.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace dc1394sim
{

std::optional<CImageGrise> LirePgm(const std::string& chemin)
{
  std::ifstream flux(chemin, std::ios::binary);
  std::string magique;
  CImageGrise image;
  unsigned maximum = 0;
  flux >> magique >> image.largeur >> image.hauteur >> maximum;
  if (!flux || magique != "P5" || maximum != 255 || image.largeur == 0 || image.hauteur == 0) {
    return std::nullopt;
  }
  flux.get(); // the one white-space character before the pixels
  image.pixels.resize(static_cast<size_t>(image.largeur) * image.hauteur);
  flux.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  // Fewer bytes than width times height set the fail state, so a cut file is refused.
  if (!flux) {
    return std::nullopt;
  }
  return image;
}

CSequenceImages::CSequenceImages(std::string motif) : mMotif(std::move(motif)) {}

std::string CSequenceImages::FormerChemin(long indice) const
{
  char chemin[4096];
  // Files are numbered from 1: index 0 with img%03d.pgm gives img001.pgm.
  std::snprintf(chemin, sizeof chemin, mMotif.c_str(), static_cast<int>(indice + 1));
  return chemin;
}

std::optional<CImageGrise> CSequenceImages::LireImage(long indice) const
{
  return LirePgm(FormerChemin(indice));
}

long CSequenceImages::CompterImages()
{
  // Negative means not counted yet. The first gap ends the count, so files 1, 2 and 4 give 2.
  if (mNombre < 0) {
    mNombre = 0;
    struct stat etat;
    while (stat(FormerChemin(mNombre).c_str(), &etat) == 0) {
      ++mNombre;
    }
  }
  return mNombre;
}

} // namespace dc1394sim
