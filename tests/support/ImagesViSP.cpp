/*
 * Probes the file with fopen first, so that a missing one gives false and does not reach ViSP's
 * reader.
 */
#include "ImagesViSP.h"

#include <cstdio>

#include <visp3/io/vpImageIo.h>

bool LireImageSiPresente(const std::string& chemin, vpImage<unsigned char>& I)
{
  if (std::FILE* f = std::fopen(chemin.c_str(), "rb")) {
    std::fclose(f);
  } else {
    return false;
  }
  vpImageIo::read(I, chemin);
  return true;
}
