#include "CPuitsTube.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>

CPuitsTube::CPuitsTube() {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  std::cout.flush();
  std::fflush(nullptr);
  mSortieSauvee = dup(STDOUT_FILENO);
  mErreurSauvee = dup(STDERR_FILENO);
  mRapport = fdopen(dup(mSortieSauvee), "w");
  dup2(ends[1], STDOUT_FILENO);
  dup2(ends[1], STDERR_FILENO);
  close(ends[1]);
  mBoutLecture = ends[0];
  mVidange = std::thread([this] {
    char buffer[65536];
    ssize_t count;
    while ((count = read(mBoutLecture, buffer, sizeof buffer)) > 0) mOctets += static_cast<unsigned long long>(count);
  });
}

unsigned long long CPuitsTube::Arreter() {
  if (mEnCours) {
    mEnCours = false;
    std::cout.flush();
    std::fflush(stdout);
    // Putting the descriptors back closes the pipe's last write end: the drain sees its end.
    dup2(mSortieSauvee, STDOUT_FILENO);
    dup2(mErreurSauvee, STDERR_FILENO);
    close(mSortieSauvee);
    close(mErreurSauvee);
    mVidange.join();
    close(mBoutLecture);
  }
  return mOctets;
}

CPuitsTube::~CPuitsTube() {
  Arreter();
  std::fclose(mRapport);
}
