#pragma once
// Runs code in a child process, for the paths that end the process.

#include <functional>
#include <string>
#include <vector>

struct CChildResult {
  int status = -1;  // exit status; -1 when the child did not exit (killed by a signal)
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs `body` in a forked child whose standard output and error are captured. A body that returns
// ends the child with status 0.
CChildResult RunInChild(const std::function<void()>& body);

// Runs a program with these arguments and environment additions ("NAME=value").
CChildResult RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
