// A velocity thread that cannot be created. This program's pthread_create fails on demand and
// otherwise hands over to the C library's.
#include <legdrive/CGoughArt.h>

#include "support/Capture.h"
#include "support/VirtualCards.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace {
std::atomic<bool> gCreationRefused{false};
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
  if (gCreationRefused) return EAGAIN;
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  return create(thread, attributes, routine, argument);
}

namespace {

class ThreadFailure : public CVirtualCardTest {};

TEST_F(ThreadFailure, IsReportedLeavesVelocityModeIdleAndTheNextCommandTriesAgain) {
  ScriptOneCard();
  const double velocities[6] = {0.1, 0, 0, 0, 0, 0};
  auto art = std::make_unique<CGoughArt>();
  CCapture capture;
  art->Ouvrir();
  gCreationRefused = true;
  const int refused = art->EnvoyerVitesseArticulaire(velocities);
  const bool idle = art->mArretVitesse;
  const std::string errAfterRefusal = [&] {
    capture.Stop();
    return capture.Err();
  }();
  const std::string outAfterRefusal = capture.Out();

  gCreationRefused = false;
  CCapture again;
  const int started = art->EnvoyerVitesseArticulaire(velocities);
  const bool running = !art->mArretVitesse;
  const bool served = apci3120sim::AttendreRequetes(1, std::chrono::seconds(60));
  art.reset();
  again.Stop();

  EXPECT_EQ(refused, -1);
  EXPECT_TRUE(idle);
  EXPECT_EQ(outAfterRefusal, "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n");
  EXPECT_EQ(errAfterRefusal, "pthread_create: Resource temporarily unavailable\n");
  EXPECT_EQ(started, 0);
  EXPECT_TRUE(running);
  EXPECT_TRUE(served);
  EXPECT_EQ(again.Err(), "Lancement\ntemps : 0.02\n");
}

}  // namespace
