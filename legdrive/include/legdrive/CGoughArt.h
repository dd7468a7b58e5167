#pragma once
// The leg drive of the six-legged platform, through an APCI-3120 analog I/O card.
//
// Every six-entry array, those of the object and those its operations take or fill, is indexed by
// leg, 0 to 5. Card codes (whole converter counts) travel as doubles.
//
// Calling order: construct, Ouvrir, then the card operations, Fermer last. The card operations address
// the card whose device minor number is 0; without it they fail with -1 (reported "ioctl: No such
// device").
//
// Threads: one program thread may use the object while its velocity loop runs on the loop thread.
// Position reads, position and velocity commands and AttendreFinMvt are all safe then.
//
// Getting a command to the legs: the position commands and the velocity loop only compute codes;
// EnvoyerCommande sends them, leg k's code to output mVoiesEcriture[k].
//
// Reading the fields: they are public so that a program can read them. Only the object writes them;
// a program must not.
//  - mParam is fixed at construction; mCartes, mVoiesLecture and mVoiesEcriture by Ouvrir.
//  - mCodesSortie, mPositionsCibles and mVitesses change under mVerrou, six at a time. While the
//    velocity loop may be running, take the last position command with CopierCommande (codes and
//    targets of the same command); mVitesses, copy holding mVerrou.
//    Before the first position command, mCodesSortie and mPositionsCibles hold not-a-number.
//  - mArretVitesse is atomic: read it directly.
//  - mThreadVitesse is the object's to join, never the program's.

#include <legdrive/CGoughParamArt.h>
#include <legdrive/CHorloge.h>
#include <legdrive/CTableCartes.h>

#include <atomic>
#include <mutex>
#include <pthread.h>

// A copy of the last position command: its output codes and targets, in leg order.
struct CCommandeArticulaire
{
  float mCodesSortie[6];
  double mPositionsCibles[6];
};

class CGoughArt
{
public:
  // Default parameters on all six legs.
  CGoughArt();
  // A copy of record k on leg k; `params` points to six records.
  explicit CGoughArt(const CGoughParamArt* params);
  // A copy of `param` on every leg.
  explicit CGoughArt(const CGoughParamArt& param);
  // Stops the velocity loop and waits for it, closes the card descriptors and frees their table.
  ~CGoughArt();
  CGoughArt(const CGoughArt&) = delete;
  CGoughArt& operator=(const CGoughArt&) = delete;

  // Finds and opens the cards (printing "total: N cards"), sets the channel maps; always returns 0.
  // Called again, it ends velocity mode (waiting for the loop) and finds the cards anew; the cards it
  // opened before are closed once new ones are found, and kept when none is.
  int Ouvrir();
  // Leaves the cards open: they stay usable until the object is destroyed.
  void Fermer();

  // Writes the eight analog outputs, codes[j] to output j, each clamped to 5000..12000 (truncated
  // toward zero; a code that is not a number sends 5000). Reports and returns the driver's result.
  int EnvoyerTensionsCodeurs(const double* codes);
  // Reads the sixteen analog inputs and fills codes[k] with the code of input mVoiesLecture[k], in
  // every case (after a failure, from the request block as it stands). Reports and returns the
  // driver's result.
  int LireTensionsCodeurs(double* codes);

  // Positions in metres of the six legs from one card read, (code - mOffsetCodeur) / mGainCodeur,
  // converted whatever the read's result; returns that result.
  int LireCodeurs(double* positions);
  // 0 when the position lies above the leg's upper limit, 1 below its lower limit, 2 otherwise
  // (a limit itself, and not-a-number, give 2); -1 for a leg index outside 0 to 5.
  int EstEnButee(double position, int jambe) const;
  // Keeps the six targets and their output codes: target x mGainSortie + mCodeMin truncated toward
  // zero, then clamped to mCodeMax, then to mCodeMin. A target that is not a number gives mCodeMin.
  // Touches no card; returns 0.
  int AllerEnPositionArticulaireAbsolue(const double* cibles);
  // Commands the measured positions plus the increments; when the read does not succeed (a failure
  // or a driver code), prints "Erreur: <result>" and returns -1, commanding nothing.
  int IncrementerPositionArticulaire(const double* increments);
  // Reads positions until the largest deviation from the targets is below 0.0005 m, or gives up
  // ("NB_ITER_MAX atteint") after NB_ITER_MAX + 1 readings; then pauses one second and returns 0.
  // A failed read prints "Erreur: <result>" and returns -1 at once; a reading answered with a driver
  // code is not compared, but counts toward the bound. Before any position command
  // there is no target, and the first good reading ends the wait.
  int AttendreFinMvt();
  // Stores the velocities, each moved 0.015 m/s away from zero, and starts the loop thread if none
  // runs; a loop asked to stop is waited for first, so that one loop at most runs. Returns 0, or -1
  // (reported on standard error) when the thread cannot be created.
  int EnvoyerVitesseArticulaire(const double* vitesses);
  // Asks the loop to stop after its current period, and returns at once.
  void ArreterVitesseArticulaire();
  // The codes and targets of the last position command, copied together: safe from any thread,
  // the velocity loop running or not.
  CCommandeArticulaire CopierCommande() const;
  // Sends a command's codes to the card: leg k's code to output mVoiesEcriture[k], the outputs that
  // carry no leg at the lowest code the card write sends (kCodeEcritMin). Returns the card write's
  // result. Without an argument: the last position command, as CopierCommande gives it.
  int EnvoyerCommande(const CCommandeArticulaire& commande);
  int EnvoyerCommande();
  // For tests: the clock of the final pause of AttendreFinMvt and of the velocity loop's sleep,
  // instead of the system's. `horloge` must outlive every pause the object takes with it.
  void ChangerHorloge(CHorloge& horloge);

  static constexpr int NB_ITER_MAX = 30000;
  // AttendreFinMvt ends when the largest deviation is strictly below this, metres.
  static constexpr double kToleranceArrivee = 0.0005;
  // The card write sends every code clamped to these.
  static constexpr double kCodeEcritMin = 5000;
  static constexpr double kCodeEcritMax = 12000;
  // The velocity loop: each non-zero velocity moved this far from zero (m/s), times this step (s)
  // added to the measured positions once a period.
  static constexpr double kDecalageVitesse = 0.015;
  static constexpr double kPasDeTemps = 0.02;

  CTableCartes mCartes;                  // open card descriptors, by device minor number
  int mVoiesLecture[6];                  // analog input of each leg's position sensor
  int mVoiesEcriture[6];                 // analog output of each leg
  float mCodesSortie[6];                 // output codes of the last position command
  CGoughParamArt mParam[6];              // fixed at construction
  double mPositionsCibles[6];            // targets of the last position command, metres
  std::atomic<bool> mArretVitesse{true}; // velocity loop stop flag: true while no loop runs
  double mVitesses[6];                   // commanded joint velocities, metres per second
  pthread_t mThreadVitesse{};            // the last velocity thread started
  mutable std::mutex mVerrou;            // guards mCodesSortie, mPositionsCibles and mVitesses

private:
  friend void* LancerBoucleVitesse(void* art);
  // One relative command per period, velocities x 0.02 s, until the stop flag is set.
  void BoucleVitesse();
  // Joins the last loop thread if it has not been joined yet.
  void AttendreFinBoucle();

  bool mBoucleAJoindre = false;
  std::atomic<CHorloge*> mHorloge{&HorlogeSysteme()};
};

// Start routine of the velocity thread: prints "Ici", runs the loop of the CGoughArt it is given,
// ends the thread.
void* LancerBoucleVitesse(void* art);
