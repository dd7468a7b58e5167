#pragma once
// Stops a motion on SIGINT or SIGTERM. Construct it at the start of main, before any thread is
// started (the drive's velocity loop included): it blocks both signals in the threads created after
// it and takes them on a thread of its own. Send every command through its EnvoyerCommande.
//
// On the first signal it
//  - asks the drive's velocity loop to stop (ArreterVitesseArticulaire);
//  - sends nothing more: EnvoyerCommande then refuses;
//  - if a command was sent, holds the legs where they are: reads them and sends their measured
//    positions as the last command, so that a program waiting in AttendreFinMvt sees them arrived;
//  - if nothing was sent yet (the program is still asking for confirmation, say), ends the process
//    at once with status 128 + the signal: nothing moved.
// A second signal ends the process at once. A SIGINT that the process inherited as ignored (a
// background job of a shell) stays ignored; SIGTERM is always taken, since stopping is the safe side.
// The destructor puts the signal mask back.

#include <legdrive/CGoughArt.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <pthread.h>

class CArretSurSignal
{
public:
  // `programme` names the program in its lines on standard error.
  CArretSurSignal(CGoughArt& art, const char* programme);
  ~CArretSurSignal();
  CArretSurSignal(const CArretSurSignal&) = delete;
  CArretSurSignal& operator=(const CArretSurSignal&) = delete;

  // Sends the command's codes (CGoughArt::EnvoyerCommande) and returns the card write's result;
  // after a signal it sends nothing and returns -1 with errno EINTR.
  int EnvoyerCommande(const CCommandeArticulaire& commande);
  // The same for the drive's last position command.
  int EnvoyerCommande();
  // Whether a signal asked the motion to stop.
  bool EstDemande() const { return mSignal.load() != 0; }
  // The signal that came (0: none), and the status a program stopped by it ends with, 128 + it.
  int Signal() const { return mSignal.load(); }
  int StatutSortie() const { return 128 + mSignal.load(); }

private:
  void Surveiller();
  void Arreter(int signal);

  CGoughArt& mArt;
  const char* mProgramme;
  sigset_t mSignaux;
  sigset_t mMasqueAvant;
  std::atomic<int> mSignal{0};
  std::atomic<bool> mFin{false};
  std::mutex mVerrouEnvoi; // a hold never interleaves with a send
  bool mEnvoiFait = false; // under mVerrouEnvoi
  pthread_t mFil{};
};
