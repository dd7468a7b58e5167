// A velocity thread that cannot be created. This program's pthread_create fails on demand and
// otherwise hands over to the C library's.
#include <legdrive/CGoughArt.h>

#include "support/CCaptureSorties.h"
#include "support/CTestCarteVirtuelle.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace {
// Atomic because other threads may reach the function below while the test changes the flag.
std::atomic<bool> gCreationRefused{false};
}

// Has the C library's name, signature and C linkage, so this program's calls resolve here first.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
  // pthread functions return the error number instead of setting errno; EAGAIN gives the "Resource
  // temporarily unavailable" text expected below.
  if (gCreationRefused) return EAGAIN;
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  // RTLD_NEXT looks past this definition to the next one; a plain call by name would recurse.
  static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  return create(thread, attributes, routine, argument);
}

namespace {

class EchecThread : public CTestCarteVirtuelle {};

TEST_F(EchecThread, EstSignaleLaisseLeModeVitesseAuReposEtLaCommandeSuivanteReessaie) {
  PreparerUneCarte();
  const double velocities[6] = {0.1, 0, 0, 0, 0, 0};
  auto art = std::make_unique<CGoughArt>();
  CCaptureSorties capture;
  art->Ouvrir();
  gCreationRefused = true;
  const int refused = art->EnvoyerVitesseArticulaire(velocities);
  const bool idle = art->mArretVitesse;
  // Stops this capture before reading, so that the second one starts from the real outputs.
  const std::string errAfterRefusal = [&] {
    capture.Arreter();
    return capture.LireErreurs();
  }();
  const std::string outAfterRefusal = capture.LireSortie();

  gCreationRefused = false;
  CCaptureSorties again;
  const int started = art->EnvoyerVitesseArticulaire(velocities);
  const bool running = !art->mArretVitesse;
  // A served request shows that the new thread really runs, beyond the flag and the return value.
  const bool served = apci3120sim::AttendreRequetes(1, std::chrono::seconds(60));
  art.reset();
  again.Arreter();

  EXPECT_EQ(refused, -1);
  EXPECT_TRUE(idle);
  EXPECT_EQ(outAfterRefusal, "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n");
  EXPECT_EQ(errAfterRefusal, "pthread_create: Resource temporarily unavailable\n");
  EXPECT_EQ(started, 0);
  EXPECT_TRUE(running);
  EXPECT_TRUE(served);
  EXPECT_EQ(again.LireErreurs(), "Lancement\ntemps : 0.02\n");
}

}  // namespace
