/*
 * Blocks the stop signals in the constructing thread and leaves them to a watcher thread, which
 * waits in sigwait. The first one asks the velocity loop to stop, then either ends the program, if
 * no command went out through this object, or commands the legs to stay where they were just read.
 * A lock shared with the senders keeps the two apart.
 */
#include <legdrive/CArretSurSignal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

bool EstIgnore(int signal)
{
  struct sigaction action;
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

const char* NommerSignal(int signal)
{
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal";
}

} // namespace

CArretSurSignal::CArretSurSignal(CGoughArt& art, const char* programme) : mArt(art), mProgramme(programme)
{
  sigemptyset(&mSignaux);
  if (!EstIgnore(SIGINT)) sigaddset(&mSignaux, SIGINT);
  // SIGTERM is always watched: the destructor wakes the thread with it.
  sigaddset(&mSignaux, SIGTERM);
  // Blocked before the thread starts: it inherits this mask, and sigwait needs its signals
  // blocked. Threads this one creates later inherit it too.
  pthread_sigmask(SIG_BLOCK, &mSignaux, &mMasqueAvant);
  const int erreur = pthread_create(
    &mFil, nullptr,
    [](void* moi) -> void* {
      static_cast<CArretSurSignal*>(moi)->Surveiller();
      return nullptr;
    },
    this);
  if (erreur != 0) {
    // Without the watcher nothing could stop a motion: refuse to go on.
    std::fprintf(stderr, "%s: cannot watch for SIGINT and SIGTERM: %s\n", mProgramme, std::strerror(erreur));
    std::exit(1);
  }
}

CArretSurSignal::~CArretSurSignal()
{
  // Set before the wake-up, so that the watcher returns instead of taking this SIGTERM for a stop
  // request.
  mFin = true;
  pthread_kill(mFil, SIGTERM);
  pthread_join(mFil, nullptr);
  pthread_sigmask(SIG_SETMASK, &mMasqueAvant, nullptr);
}

int CArretSurSignal::EnvoyerCommande(const CCommandeArticulaire& commande)
{
  // The test and the card write share Arreter's lock: no command sent here can fall between its
  // reading of the legs and its hold write.
  std::lock_guard<std::mutex> verrou(mVerrouEnvoi);
  if (EstDemande()) {
    errno = EINTR;
    return -1;
  }
  // Set before the write, so that even a failed one rules out the "nothing moved" ending.
  mEnvoiFait = true;
  return mArt.EnvoyerCommande(commande);
}

int CArretSurSignal::EnvoyerCommande()
{
  return EnvoyerCommande(mArt.CopierCommande());
}

void CArretSurSignal::Surveiller()
{
  for (;;) {
    int signal = 0;
    if (sigwait(&mSignaux, &signal) != 0) continue;
    if (mFin) return;
    if (EstDemande()) {
      std::fprintf(stderr, "%s: %s again: ending at once\n", mProgramme, NommerSignal(signal));
      _exit(128 + signal);
    }
    Arreter(signal);
  }
}

void CArretSurSignal::Arreter(int signal)
{
  mArt.ArreterVitesseArticulaire();
  std::lock_guard<std::mutex> verrou(mVerrouEnvoi);
  mSignal = signal;
  if (!mEnvoiFait) {
    std::fprintf(stderr, "%s: %s before any motion: nothing moved\n", mProgramme, NommerSignal(signal));
    // Not fflush(nullptr): it would wait for standard input, which a confirmation may be reading.
    std::fflush(stdout);
    std::fflush(stderr);
    // The lock is still held, so no sender can start a motion meanwhile. SIGINT gives status 128 +
    // 2 = 130.
    _exit(128 + signal);
  }
  double positions[6];
  if (mArt.LireCodeurs(positions) != 0) {
    std::fprintf(stderr, "%s: %s: motion stopped; the legs could not be read, so they go on to the last codes sent\n",
                 mProgramme, NommerSignal(signal));
    return;
  }
  mArt.AllerEnPositionArticulaireAbsolue(positions);
  const int resultat = mArt.EnvoyerCommande();
  std::fprintf(stderr, "%s: %s: motion stopped, %s\n", mProgramme, NommerSignal(signal),
               resultat == 0 ? "the legs held where they are" : "and the card write that holds the legs failed");
}
