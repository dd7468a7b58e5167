/*
 * Reads a disc mask written as text and paints the chosen disc of the target out of an image. The
 * parser fills its result only once the whole text is accepted; the painter projects the disc to a
 * conic for the given pose and tests each pixel against it.
 */
#include "dc1394sim/MasqueDisque.h"

#include <scene/ProjectionCible.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace dc1394sim
{

bool AnalyserMasqueDisque(const std::string& texte, CMasqueDisque& masque)
{
  const std::size_t arobase = texte.find('@');
  const std::string disque = texte.substr(0, arobase);
  if (disque.empty() || disque.size() > 3 || disque.find_first_not_of("0123456789") != std::string::npos) return false;
  CMasqueDisque lu;
  lu.disque = std::strtol(disque.c_str(), nullptr, 10);
  if (arobase != std::string::npos) {
    const std::string depuis = texte.substr(arobase + 1);
    char* fin = nullptr;
    errno = 0;
    lu.depuis = std::strtod(depuis.c_str(), &fin);
    if (depuis.empty() || *fin != '\0' || errno != 0 || !(lu.depuis >= 0) || !std::isfinite(lu.depuis)) return false;
  }
  masque = lu;
  return true;
}

void PeindreDisque(std::vector<unsigned char>& pixels, const scene::CModeleCamera& camera,
                   const scene::CModeleCible& cible, const scene::CPoseRigide& pose, std::size_t disque)
{
  // at() throws std::out_of_range for a disc the target does not have.
  const auto& centre = cible.mDisques.at(disque);
  const scene::CMatrice3 conique = scene::CalculerConiqueDisque(scene::CalculerHomographie(camera, cible, pose),
                                                                centre[0], centre[1], 1.5 * cible.mRayon);
  const auto gris = static_cast<unsigned char>(cible.mGrisPlateau);
  for (unsigned v = 0; v < camera.mHauteur; ++v) {
    for (unsigned u = 0; u < camera.mLargeur; ++u) {
      const double p[3] = {static_cast<double>(u), static_cast<double>(v), 1.0};
      double q = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += p[i] * conique[i][j] * p[j];
      // The sign matters: zero or less is the painted side, boundary included.
      if (q <= 0) pixels[static_cast<std::size_t>(v) * camera.mLargeur + u] = gris;
    }
  }
}

} // namespace dc1394sim
