#pragma once
// Sends what the process writes on standard output and standard error into a pipe that a thread
// drains, as a program's reports would go to a pager or a log collector. Results go to Report().

#include <cstdio>
#include <thread>

class CPipeSink {
public:
  CPipeSink();
  ~CPipeSink();
  CPipeSink(const CPipeSink&) = delete;
  CPipeSink& operator=(const CPipeSink&) = delete;

  // The standard output as it was before the sink.
  std::FILE* Report() const { return mReport; }
  // Puts standard output and error back, waits for the drain and returns the bytes it read.
  unsigned long long Stop();

private:
  int mSavedOut = -1;
  int mSavedErr = -1;
  int mReadEnd = -1;
  std::FILE* mReport = nullptr;
  std::thread mDrain;
  unsigned long long mBytes = 0;
  bool mRunning = true;
};
