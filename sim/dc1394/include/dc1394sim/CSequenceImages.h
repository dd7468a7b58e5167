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

// Binary PGM (P5, 8-bit, at most 16384 pixels a side) images, regular files, named by a pattern
// with one integer, numbered from 1, such as ".../image.%04d.pgm".
class CSequenceImages
{
public:
  explicit CSequenceImages(std::string motif);

  // Image number `indice` (0 is the first file); nothing when that file cannot be read.
  std::optional<CImageGrise> LireImage(long indice) const;
  // How many files follow each other from the first (counted once).
  long CompterImages();
  // The file of image number `indice`.
  std::string FormerChemin(long indice) const;

private:
  std::string mMotif;
  long mNombre = -1;
};

std::optional<CImageGrise> LirePgm(const std::string& chemin);

// What is wrong with a footage pattern, "" when nothing: one %d (or %0Nd, N up to 10), %% for a
// percent sign, and names that fit a path.
std::string VerifierMotifImages(const std::string& motif);

} // namespace dc1394sim
