/*
 * Diverts descriptors 1 and 2 into a pipe and counts what comes out, until Stop() or destruction
 * restores them. Report() writes through a separate duplicate, which only the destructor closes.
 */
#include "PipeSink.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>

CPipeSink::CPipeSink() {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  // Flushed before the switch so that earlier output reaches its old destination and stays out of
  // the count.
  std::cout.flush();
  std::fflush(nullptr);
  mSavedOut = dup(STDOUT_FILENO);
  mSavedErr = dup(STDERR_FILENO);
  mReport = fdopen(dup(mSavedOut), "w");
  dup2(ends[1], STDOUT_FILENO);
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);
  mReadEnd = ends[0];
  mDrain = std::thread([this] {
    char buffer[65536];
    ssize_t count;
    while ((count = read(mReadEnd, buffer, sizeof buffer)) > 0) mBytes += static_cast<unsigned long long>(count);
  });
}

unsigned long long CPipeSink::Stop() {
  // Lets the destructor call Stop() again without closing descriptors twice.
  if (mRunning) {
    mRunning = false;
    std::cout.flush();
    std::fflush(stdout);
    // Putting the descriptors back closes the pipe's last write end: the drain sees its end.
    dup2(mSavedOut, STDOUT_FILENO);
    dup2(mSavedErr, STDERR_FILENO);
    close(mSavedOut);
    close(mSavedErr);
    mDrain.join();
    close(mReadEnd);
  }
  return mBytes;
}

CPipeSink::~CPipeSink() {
  Stop();
  std::fclose(mReport);
}
