#pragma once

#include <string>
#include <vector>

// The report of the virtual IEEE-1394 camera (DC1394SIM_REPORT), read back.
struct CRapportCamera
{
  bool lu = false;               // the file was there
  int capturesEnCours = -1;      // still set up as the report was written
  int transmissionsEnCours = -1; // still on as the report was written
  long livrees = 0;
  long arrivees = 0;
  long perdues = 0;
  struct CTrame
  {
    long image;     // footage image (0: the first file)
    double arrivee; // seconds, monotonic clock
    double remise;
  };
  std::vector<CTrame> trames; // delivered, in order
  std::vector<std::string> notes;
  std::vector<std::string> abus;
};

CRapportCamera LireRapportCamera(const std::string& chemin);

// LD_PRELOAD's value for a program under test: the virtual camera, after the sanitizer's runtime
// when the programs are built with one.
std::string ComposerPrechargementCamera();
// The same for the virtual V4L2 device, whose report (V4L2SIM_REPORT) reads as the camera's.
std::string ComposerPrechargementV4L2();
