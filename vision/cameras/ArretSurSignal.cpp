/*
 * Blocks SIGINT and SIGTERM in the calling thread, whose later threads inherit the mask, and
 * leaves a detached thread to take them with sigwait, so that the release runs as ordinary code
 * and not in a signal handler.
 */
#include "ArretSurSignal.h"

#include <csignal>
#include <initializer_list>
#include <thread>

#include <pthread.h>

#include "FinAbrupte.h"

namespace
{
bool EstIgnore(int signal)
{
  struct sigaction action = {};
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}
} // namespace

void InstallerArretSurSignal()
{
  sigset_t signaux;
  sigemptyset(&signaux);
  for (int signal : {SIGINT, SIGTERM}) {
    if (!EstIgnore(signal)) {
      sigaddset(&signaux, signal);
    }
  }
  if (sigisemptyset(&signaux)) {
    return;
  }
  pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
  std::thread([signaux] {
    int signal = 0;
    if (sigwait(&signaux, &signal) != 0) {
      return;
    }
    LibererAvantFin();
    // The signal again, now with its default action: the process ends as killed by it.
    std::signal(signal, SIG_DFL);
    // Still blocked in this thread, the raised signal would only stay pending.
    sigset_t seul;
    sigemptyset(&seul);
    sigaddset(&seul, signal);
    pthread_sigmask(SIG_UNBLOCK, &seul, nullptr);
    std::raise(signal);
  }).detach();
}
