#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dc1394sim
{

// An 8-bit grey image.
struct CImageGrise
{
  unsigned largeur = 0;
  unsigned hauteur = 0;
  std::vector<unsigned char> pixels; // row after row
};

// Binary PGM (P5, 8-bit) images named by a printf pattern with one integer, numbered from 1,
// such as ".../image.%04d.pgm".
class CSequenceImages
{
public:
  explicit CSequenceImages(std::string motif);

  // Image number `indice` (0 is the first file); nothing when that file cannot be read.
  std::optional<CImageGrise> LireImage(long indice) const;
  // How many files follow each other from the first (counted once).
  long CompterImages();

private:
  std::string FormerChemin(long indice) const;

  std::string mMotif;
  long mNombre = -1;
};

std::optional<CImageGrise> LirePgm(const std::string& chemin);

} // namespace dc1394sim
