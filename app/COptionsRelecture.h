#pragma once

#include <stdexcept>
#include <string>

// The command line of talvex-replay.
struct COptionsRelecture
{
  std::string motif;
  double imagesParSeconde = 7.5;
  bool boucler = false;
  std::string capture; // where to write the window's screenshot; empty: none
  bool aide = false;
};

// A command line that cannot be used; the message says why, in one line.
class CErreurOptions : public std::invalid_argument
{
public:
  using std::invalid_argument::invalid_argument;
};

COptionsRelecture AnalyserOptions(int argc, const char* const* argv);

extern const std::string kAideRelecture;
