#pragma once

#include "CModeleCamera.h"
#include "CModeleCible.h"

// The lab's target when its geometry file gives none: five discs of 8 mm, 0.02 m above the plate
// joints' plane, the fifth off centre so that no turn of the target looks the same.
CModeleCible CibleParDefaut();

// The lab's camera when its geometry file gives none: 640x480, focal length 800 pixels,
// principal point (320, 240), 0.5 m above the target's plane at the plate's home height
// zPlateauRepos, looking straight down (camera x along base x, camera y along base -y).
CModeleCamera CameraParDefaut(double zPlateauRepos, double hauteurCible = 0.02);
