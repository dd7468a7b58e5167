/*
 * Builds the paths of the footage's images and links its first images into another directory, so
 * that a test can replay a shortened film.
 */
#include "ImagesFilm.h"

#include <cstdio>
#include <stdexcept>

#include <unistd.h>

#include "Constantes.h"

std::string ConstruireCheminImage(int numero)
{
  char chemin[4096];
  std::snprintf(chemin, sizeof chemin, kMotifFilm, numero);
  return chemin;
}

std::string LierDebutFilm(const std::string& dossier, int images)
{
  const std::string motif = dossier + "/image.%04d.pgm";
  for (int i = 1; i <= images; ++i) {
    char cible[4096];
    std::snprintf(cible, sizeof cible, motif.c_str(), i);
    // symlink does not overwrite: a second call on the same directory throws at image 1.
    if (symlink(ConstruireCheminImage(i).c_str(), cible) != 0) {
      throw std::runtime_error("cannot link " + std::string(cible));
    }
  }
  return motif;
}
