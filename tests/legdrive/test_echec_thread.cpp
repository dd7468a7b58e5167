// A velocity thread that cannot be created. This program's pthread_create fails on demand and
// otherwise hands over to the C library's.
#include <legdrive/CGoughArt.h>

#include "support/CCaptureSorties.h"
#include "support/CartesVirtuelles.h"
#include "support/CTestCarteVirtuelle.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
// Starts false, so threads created before the test sets it are real ones. It is atomic because any
// thread may enter the replacement below while the test changes it.
std::atomic<bool> gCreationRefusee{false};
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributs, void* (*routine)(void*),
                              void* argument)
{
  // The pthread functions return their error number and do not set errno, so the caller must take
  // EAGAIN from the result. The thread handle stays unwritten on this path.
  if (gCreationRefusee) return EAGAIN;
  using CCreationThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  // RTLD_NEXT looks the name up in the objects loaded after this one. Calling pthread_create by
  // name here would come back to this function without end.
  static const CCreationThread creer = reinterpret_cast<CCreationThread>(dlsym(RTLD_NEXT, "pthread_create"));
  return creer(thread, attributs, routine, argument);
}

namespace
{

class EchecThread : public CTestCarteVirtuelle
{
};

TEST_F(EchecThread, EstSignaleLaisseLeModeVitesseAuReposEtLaCommandeSuivanteReessaie)
{
  PreparerUneCarte();
  const double vitesses[6] = {0.1, 0, 0, 0, 0, 0};
  auto art = std::make_unique<CGoughArt>();
  CCaptureSorties capture;
  art->Ouvrir();
  gCreationRefusee = true;
  const int refusee = art->EnvoyerVitesseArticulaire(vitesses);
  const bool auRepos = art->mArretVitesse;
  // The capture is stopped before it is read, and before the second one begins, so each text
  // covers one attempt.
  const std::string erreurApresRefus = [&] {
    capture.Arreter();
    return capture.LireErreurs();
  }();
  const std::string sortieApresRefus = capture.LireSortie();

  gCreationRefusee = false;
  CCaptureSorties deNouveau;
  const int demarre = art->EnvoyerVitesseArticulaire(vitesses);
  const bool enCours = !art->mArretVitesse;
  const bool servies = apci3120sim::AttendreRequetes(1, std::chrono::seconds(60));
  // The drive is destroyed before the capture stops, so whatever it prints while shutting down
  // also has to match the expected text.
  art.reset();
  deNouveau.Arreter();

  EXPECT_EQ(refusee, -1);
  EXPECT_TRUE(auRepos);
  EXPECT_EQ(sortieApresRefus, "/dev/apci3120/0, major:240 minor:0 \ntotal: 1 cards\n");
  // This is the C library's text for EAGAIN, which ties the message to the value returned by the
  // replacement.
  EXPECT_EQ(erreurApresRefus, "pthread_create: Resource temporarily unavailable\n");
  EXPECT_EQ(demarre, 0);
  EXPECT_TRUE(enCours);
  EXPECT_TRUE(servies);
  EXPECT_EQ(deNouveau.LireErreurs(), "Lancement\ntemps : 0.02\n");
}

} // namespace
