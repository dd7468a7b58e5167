#include "ArretSurSignal.h"

#include <csignal>
#include <thread>

#include <pthread.h>

#include "CCamera1394.h"

void InstallerArretSurSignal()
{
  sigset_t signaux;
  sigemptyset(&signaux);
  sigaddset(&signaux, SIGINT);
  sigaddset(&signaux, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
  std::thread([signaux] {
    int signal = 0;
    if (sigwait(&signaux, &signal) != 0) {
      return;
    }
    FermerCamera1394Ouverte();
    // The signal again, now with its default action: the process ends as killed by it.
    std::signal(signal, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &signaux, nullptr);
    std::raise(signal);
  }).detach();
}
