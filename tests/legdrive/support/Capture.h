#pragma once
// Captures what the process writes on standard output and standard error, at the descriptors, so that
// printf, puts, perror and the standard streams are all caught, from every thread. A sanitizer's
// report is not captured: it goes to the standard error the capture replaced, since the process ends
// with it.

#include <string>

class CCapture {
public:
  CCapture();
  ~CCapture();
  CCapture(const CCapture&) = delete;
  CCapture& operator=(const CCapture&) = delete;

  // Ends the capture; Out and Err then hold what was written.
  void Stop();
  const std::string& Out() const { return mOut; }
  const std::string& Err() const { return mErr; }

private:
  struct CRedirect {
    int target = -1;
    int saved = -1;
    int file = -1;
  };
  static CRedirect Start(int target);
  static std::string Finish(CRedirect& redirect);

  CRedirect mRedirectOut;
  CRedirect mRedirectErr;
  bool mRunning = true;
  std::string mOut;
  std::string mErr;
};

// In a child forked while a capture runs: its sanitizer reports go to its own standard error, and
// captures it starts are its own.
void ForgetCapturesInChild();

// The text read back from a descriptor of a file, from its start.
std::string ReadWhole(int fd);
