// A data race while the output is captured; under ThreadSanitizer its report must still be seen.
#include "support/CCaptureSorties.h"

#include <cstdio>
#include <thread>

namespace
{

int gPartage = 0;

void Ecrire()
{
  for (int i = 0; i < 1000; ++i) gPartage = gPartage + 1;
}

} // namespace

int main()
{
  CCaptureSorties capture;
  std::thread premier(Ecrire);
  std::thread deuxieme(Ecrire);
  premier.join();
  deuxieme.join();
  capture.Arreter();
  std::printf("%d\n", gPartage);
  return 0;
}
