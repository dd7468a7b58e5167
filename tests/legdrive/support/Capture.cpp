#include "Capture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

// Provided by a sanitizer's runtime, absent otherwise.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

int gCaptureDepth = 0;  // captures running, one inside another

// A sanitizer ends the process with its report: written into the capture's file, nobody would read it.
// While a capture runs, reports go to the standard error that the outermost capture replaced.
void SendSanitizerReportsTo(int fd) {
  if (__sanitizer_set_report_fd != nullptr) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}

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

void ForgetCapturesInChild() {
  gCaptureDepth = 0;
  SendSanitizerReportsTo(STDERR_FILENO);
}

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
  if (gCaptureDepth++ == 0) SendSanitizerReportsTo(mRedirectErr.saved);
}

CCapture::~CCapture() { Stop(); }

void CCapture::Stop() {
  if (!mRunning) return;
  mRunning = false;
  FlushStreams();
  if (--gCaptureDepth == 0) SendSanitizerReportsTo(STDERR_FILENO);
  mOut = Finish(mRedirectOut);
  mErr = Finish(mRedirectErr);
}
