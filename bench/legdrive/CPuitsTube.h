#pragma once
// Sends what the process writes on standard output and standard error into a pipe that a thread
// drains, as a program's reports would go to a pager or a log collector. Results go to LireRapport().

#include <cstdio>
#include <thread>

class CPuitsTube {
public:
  CPuitsTube();
  ~CPuitsTube();
  CPuitsTube(const CPuitsTube&) = delete;
  CPuitsTube& operator=(const CPuitsTube&) = delete;

  // The standard output as it was before the sink.
  std::FILE* LireRapport() const { return mRapport; }
  // Puts standard output and error back, waits for the drain and returns the bytes it read.
  unsigned long long Arreter();

private:
  int mSortieSauvee = -1;
  int mErreurSauvee = -1;
  int mBoutLecture = -1;
  std::FILE* mRapport = nullptr;
  std::thread mVidange;
  unsigned long long mOctets = 0;
  bool mEnCours = true;
};
