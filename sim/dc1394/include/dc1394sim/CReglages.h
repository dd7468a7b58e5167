#pragma once

#include "dc1394sim/MasqueDisque.h"
#include <cstdint>
#include <string>
#include <vector>

#include <dc1394/dc1394.h>

namespace dc1394sim
{

// What one virtual camera plays (the environment variables of Simulateur.h set them).
struct CReglagesCamera
{
  uint64_t guid = 0x0814436102a1b2c3ull;
  std::string vendeur = "Talvex";
  std::string modele = "Virtual dot-target camera";
  std::vector<dc1394video_mode_t> modes = {DC1394_VIDEO_MODE_FORMAT7_0, DC1394_VIDEO_MODE_640x480_MONO8,
                                           DC1394_VIDEO_MODE_640x480_YUV422, DC1394_VIDEO_MODE_640x480_RGB8,
                                           DC1394_VIDEO_MODE_640x480_MONO16};
  dc1394video_mode_t mode = DC1394_VIDEO_MODE_FORMAT7_0;
  std::vector<dc1394framerate_t> cadences = {DC1394_FRAMERATE_7_5, DC1394_FRAMERATE_15, DC1394_FRAMERATE_30,
                                             DC1394_FRAMERATE_60};
  dc1394framerate_t cadence = DC1394_FRAMERATE_15;
  bool fonctionCadence = true; // Format 7: the frame-rate feature, with absolute control
  double allure = 0;           // frames per second whatever was set (0: as set)
  std::string motifImages = "/usr/share/visp-images-data/ViSP-images/mire-2/image.%04d.pgm";
  bool boucler = false; // at the end of the footage: start again (true) or stop delivering
  bool echecCapture = false;
  bool echecCadence = false;
  bool echecTransmission = false;
  bool declencheur = false; // waits for an external trigger that never comes: sends no frame
  long debrancheApres = -1; // unplugged once that many frames were delivered (-1: never)
  bool alimentee = true;    // powered at start (a previous program may have left it off)
  bool modeB = false;       // 1394B capable
  dc1394operation_mode_t modeOperation = DC1394_OPERATION_MODE_LEGACY; // at start
  dc1394speed_t vitesseIso = DC1394_ISO_SPEED_400;                     // at start
  std::string dossierBus; // where programs share the bus's channels ("": a bus of its own)
};

// The simulated lab (TALVEX_LAB and the settings of Simulateur.h): the first camera renders the
// plate that the virtual card's legs move, instead of playing footage.
struct CReglagesLab
{
  std::string lab;       // "": no lab
  std::string geometrie; // the lab's settings file ("": the defaults)
  double bruit = 2;      // standard deviation of the sensor's noise, grey levels
  uint64_t graine = 1;
  std::string verite;   // the ground truth file ("": none)
  CMasqueDisque masque; // a disc painted out (DC1394SIM_HIDE_DISC)
};

struct CReglages
{
  int cameras = 1;
  bool echecNew = false;
  bool echecCameraNew = false;
  bool horlogeVirtuelle = false;
  std::string rapport; // file the report is written to at exit ("": none)
  CReglagesCamera camera;
  CReglagesLab lab;
};

// The settings named in the environment; a value that cannot be used is reported on standard
// error and its default kept.
CReglages LireEnvironnement();

} // namespace dc1394sim
