#pragma once
// A scripted fault of the simulated lab's camera (DC1394SIM_HIDE_DISC): one disc of the target
// painted out of the frames from a time on, as a hand or a cable over it would, so that a program
// that tracks the dots can be seen to lose one.

#include <scene/CModeleCamera.h>
#include <scene/CModeleCible.h>
#include <scene/CPoseRigide.h>

#include <cstddef>
#include <string>
#include <vector>

namespace dc1394sim
{

struct CMasqueDisque
{
  long disque = -1;  // the disc in the target's order, from 0 (-1: none hidden)
  double depuis = 0; // camera seconds: frames exposed at or after it
};

// "DISC" or "DISC@SECONDS"; false when the text is neither.
bool AnalyserMasqueDisque(const std::string& texte, CMasqueDisque& masque);

// Paints the disc out of a frame of the plate at `pose`: every pixel of the image of a disc of
// 1.5 times its radius about its centre takes the plate's grey.
void PeindreDisque(std::vector<unsigned char>& pixels, const scene::CModeleCamera& camera,
                   const scene::CModeleCible& cible, const scene::CPoseRigide& pose, std::size_t disque);

} // namespace dc1394sim
