// A data race while the output is captured; under ThreadSanitizer its report must still be seen.
#include "support/CCaptureSorties.h"

#include <cstdio>
#include <thread>

namespace {

int gShared = 0;

void Write() {
  for (int i = 0; i < 1000; ++i) gShared = gShared + 1;
}

}  // namespace

int main() {
  CCaptureSorties capture;
  std::thread first(Write);
  std::thread second(Write);
  first.join();
  second.join();
  capture.Arreter();
  std::printf("%d\n", gShared);
  return 0;
}
