#pragma once

#include <string>

// The file of footage image `numero` (1 to kImagesFilm).
std::string ConstruireCheminImage(int numero);

// The footage's first `images` images linked into `dossier` under the footage's own names; returns
// the pattern that plays them.
std::string LierDebutFilm(const std::string& dossier, int images);
