#pragma once
// Runs code in a child process, for the paths that end the process.

#include <functional>
#include <string>
#include <vector>

struct CResultatEnfant
{
  int mStatut = -1; // exit status; -1 when the child did not exit (killed by a signal)
  int mSignal = 0;
  std::string mSortie;
  std::string mErreurs;
};

// Runs `corps` in a forked child whose standard output and error are captured. A body that returns
// ends the child with status 0.
CResultatEnfant ExecuterDansEnfant(const std::function<void()>& corps);

// Runs a program with these arguments and environment additions ("NAME=value").
CResultatEnfant ExecuterProgramme(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environnement);
