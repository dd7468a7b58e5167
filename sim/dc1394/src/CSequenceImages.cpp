/*
 * Supplies frames from numbered PGM files. VerifierMotifImages must accept a pattern before
 * CSequenceImages gets it, because FormerChemin hands it to snprintf as the format with a single
 * int. LireImage and CompterImages both go through FormerChemin, which turns indices from 0 into
 * file numbers from 1.
 */
#include "dc1394sim/CSequenceImages.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace dc1394sim
{

namespace
{
// Larger footage is refused rather than read: a camera's frame, not a whole disk.
constexpr unsigned kCoteMax = 16384;
constexpr int kLargeurMaxMotif = 10;
constexpr std::string::size_type kLongueurMaxNom = 4095;

// stat follows links, so a link to a regular file counts; directories and pipes do not.
bool EstFichierOrdinaire(const std::string& chemin)
{
  struct stat etat;
  return stat(chemin.c_str(), &etat) == 0 && S_ISREG(etat.st_mode);
}
} // namespace

// Returns "" for a usable pattern, else the reason for the refusal.
std::string VerifierMotifImages(const std::string& motif)
{
  int conversions = 0;
  int largeur = 0;
  for (std::string::size_type i = 0; i < motif.size(); ++i) {
    if (motif[i] != '%') {
      continue;
    }
    if (i + 1 < motif.size() && motif[i + 1] == '%') {
      ++i;
      continue;
    }
    std::string::size_type j = i + 1;
    if (j < motif.size() && motif[j] == '0') {
      ++j;
    }
    largeur = 0;
    const std::string::size_type chiffres = j;
    // At most three digits are read, which keeps largeur small; a fourth is then found where 'd'
    // must be and refused. "%04d" gives a width of 4.
    while (j < motif.size() && motif[j] >= '0' && motif[j] <= '9' && j - chiffres < 3) {
      largeur = largeur * 10 + (motif[j++] - '0');
    }
    if (j >= motif.size() || motif[j] != 'd' || largeur > kLargeurMaxMotif) {
      return "only %d, %0Nd with N up to " + std::to_string(kLargeurMaxMotif) +
             ", and %% may follow a percent sign in a pattern";
    }
    ++conversions;
    i = j;
  }
  if (conversions != 1) {
    return conversions == 0 ? "a pattern needs one %d for the frame number" : "a pattern has one %d only";
  }
  // An int prints as at most 11 characters and the width is at most 10, so an accepted name fits
  // FormerChemin's 4096 bytes with its null.
  if (motif.size() + 11 > kLongueurMaxNom) {
    return "its names would be longer than " + std::to_string(kLongueurMaxNom) + " characters";
  }
  return "";
}

std::optional<CImageGrise> LirePgm(const std::string& chemin)
{
  if (!EstFichierOrdinaire(chemin)) {
    return std::nullopt;
  }
  std::ifstream flux(chemin, std::ios::binary);
  std::string magique;
  CImageGrise image;
  unsigned maximum = 0;
  flux >> magique >> image.largeur >> image.hauteur >> maximum;
  // The sides are bounded before the resize: at most 16384 x 16384, or 268435456 bytes.
  if (!flux || magique != "P5" || maximum != 255 || image.largeur == 0 || image.hauteur == 0 ||
      image.largeur > kCoteMax || image.hauteur > kCoteMax) {
    return std::nullopt;
  }
  flux.get(); // the one white-space character before the pixels
  image.pixels.resize(static_cast<size_t>(image.largeur) * image.hauteur);
  flux.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  if (!flux) {
    return std::nullopt;
  }
  return image;
}

CSequenceImages::CSequenceImages(std::string motif) : mMotif(std::move(motif)) {}

std::string CSequenceImages::FormerChemin(long indice) const
{
  char chemin[4096];
  std::snprintf(chemin, sizeof chemin, mMotif.c_str(), static_cast<int>(indice + 1));
  return chemin;
}

std::optional<CImageGrise> CSequenceImages::LireImage(long indice) const
{
  return LirePgm(FormerChemin(indice));
}

long CSequenceImages::CompterImages()
{
  // A negative mNombre means not counted yet. The count stops at the first gap, so files 1, 2 and
  // 4 give 2, and it is then kept.
  if (mNombre < 0) {
    mNombre = 0;
    while (EstFichierOrdinaire(FormerChemin(mNombre))) {
      ++mNombre;
    }
  }
  return mNombre;
}

} // namespace dc1394sim
