/*
 * Reads a simulated camera's report line by line as "key: value" pairs, and gives the build's
 * LD_PRELOAD values for the two virtual devices. Frames, notes and misuses pile up in file order,
 * while a repeated counter keeps its last value.
 */
#include "CRapportCamera.h"

#include <fstream>
#include <sstream>

CRapportCamera LireRapportCamera(const std::string& chemin)
{
  CRapportCamera r;
  std::ifstream flux(chemin);
  // Taken before the loop, whose end leaves the stream in a failed state.
  r.lu = static_cast<bool>(flux);
  for (std::string ligne; std::getline(flux, ligne);) {
    // Only the first ": " splits the line, so a note may contain another.
    const auto deux_points = ligne.find(": ");
    if (deux_points == std::string::npos) {
      continue;
    }
    const std::string cle = ligne.substr(0, deux_points);
    const std::string valeur = ligne.substr(deux_points + 2);
    std::istringstream v(valeur);
    if (cle == "captures still set up") {
      v >> r.capturesEnCours;
    } else if (cle == "transmissions still on") {
      v >> r.transmissionsEnCours;
    } else if (cle == "frames delivered") {
      v >> r.livrees;
    } else if (cle == "frames arrived") {
      v >> r.arrivees;
    } else if (cle == "frames dropped") {
      v >> r.perdues;
    } else if (cle == "frame") {
      CRapportCamera::CTrame t{};
      v >> t.image >> t.arrivee >> t.remise;
      r.trames.push_back(t);
    } else if (cle == "note") {
      r.notes.push_back(valeur);
    } else if (cle == "misuse") {
      r.abus.push_back(valeur);
    }
  }
  return r;
}

std::string ComposerPrechargementCamera()
{
  return TALVEX_DC1394SIM_PRELOAD;
}

std::string ComposerPrechargementV4L2()
{
  return TALVEX_V4L2SIM_PRELOAD;
}
