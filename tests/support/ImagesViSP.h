#pragma once

#include <string>

#include <visp3/core/vpImage.h>

// The image of that file read with ViSP; false, I unchanged, when there is no such file (a package
// of images missing).
bool LireImageSiPresente(const std::string& chemin, vpImage<unsigned char>& I);
