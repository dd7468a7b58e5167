// A data race while the output is captured; under ThreadSanitizer its report must still be seen.
#include "support/CCaptureSorties.h"

#include <cstdio>
#include <thread>

namespace {

int gShared = 0;

void Ecrire() {
  for (int i = 0; i < 1000; ++i) gShared = gShared + 1;
}

}  // namespace

int main() {
  CCaptureSorties capture;
  std::thread first(Ecrire);
  std::thread second(Ecrire);
  first.join();
  second.join();
  capture.Arreter();
  std::printf("%d\n", gShared);
  return 0;
}
