#include "Capture.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace {

void FlushStreams() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}

int NewTemporaryFile() {
  char name[] = "/tmp/legdrive-capture-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a capture file");
  unlink(name);
  return fd;
}

}  // namespace

std::string ReadWhole(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t count;
  lseek(fd, 0, SEEK_SET);
  while ((count = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(count));
  return text;
}

CCapture::CRedirect CCapture::Start(int target) {
  CRedirect redirect;
  redirect.target = target;
  redirect.file = NewTemporaryFile();
  redirect.saved = dup(target);
  dup2(redirect.file, target);
  return redirect;
}

std::string CCapture::Finish(CRedirect& redirect) {
  dup2(redirect.saved, redirect.target);
  close(redirect.saved);
  std::string text = ReadWhole(redirect.file);
  close(redirect.file);
  return text;
}

CCapture::CCapture() {
  FlushStreams();
  mRedirectOut = Start(STDOUT_FILENO);
  mRedirectErr = Start(STDERR_FILENO);
}

CCapture::~CCapture() { Stop(); }

void CCapture::Stop() {
  if (!mRunning) return;
  mRunning = false;
  FlushStreams();
  mOut = Finish(mRedirectOut);
  mErr = Finish(mRedirectErr);
}
