#include "FinAbrupte.h"

#include <atomic>

namespace
{
std::atomic<void (*)()> gLiberer{nullptr};
} // namespace

void InscrireLiberationAvantFin(void (*liberer)())
{
  gLiberer = liberer;
}

void LibererAvantFin()
{
  if (void (*liberer)() = gLiberer.load()) {
    liberer();
  }
}
