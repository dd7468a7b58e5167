#pragma once

#include <string>

#include "COptionsRelecture.h"

// The command line of talvex-pose.
struct COptionsPose
{
  std::string relecture;         // footage to replay instead of the lab camera; empty: the camera
  std::string camera;            // --camera KIND[:ID] (ChoixCamera.h); empty: not given
  double imagesParSeconde = 7.5; // the footage's pace
  bool boucler = false;          // the footage starts again at its end
  std::string csv;               // where the CSV goes; empty: standard output
  std::string geometrie;         // the lab's geometry file; empty: the defaults
  long images = 0;               // frames after which the run ends; 0: until the camera stops
  bool aide = false;
};

// Throws CErreurOptions (one line) for a command line that cannot be used.
COptionsPose AnalyserOptionsPose(int argc, const char* const* argv);

extern const char* const kAidePose;
