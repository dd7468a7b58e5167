/*
 * Points descriptors 1 and 2 at a pipe until Arreter() or destruction, while a thread counts the
 * bytes. The report stream has its own duplicate of the old output, so it stays usable after
 * Arreter().
 */
#include "CPuitsTube.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>

CPuitsTube::CPuitsTube() {
  int butees[2];
  if (pipe(butees) != 0) throw std::runtime_error("pipe failed");
  // Text buffered earlier must leave now, or it would go into the pipe and be counted.
  std::cout.flush();
  std::fflush(nullptr);
  mSortieSauvee = dup(STDOUT_FILENO);
  mErreurSauvee = dup(STDERR_FILENO);
  mRapport = fdopen(dup(mSortieSauvee), "w");
  dup2(butees[1], STDOUT_FILENO);
  dup2(butees[1], STDERR_FILENO);
  close(butees[1]);
  mBoutLecture = butees[0];
  mVidange = std::thread([this] {
    char tampon[65536];
    ssize_t nombre;
    while ((nombre = read(mBoutLecture, tampon, sizeof tampon)) > 0) mOctets += static_cast<unsigned long long>(nombre);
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
  // The join makes this count final; later calls return it unchanged.
  return mOctets;
}

CPuitsTube::~CPuitsTube() {
  Arreter();
  std::fclose(mRapport);
}
