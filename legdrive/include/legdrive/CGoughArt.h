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
// Reading the fields: they are public so that a program can read them (for instance mCodesSortie,
// to send the codes of the last position command to the card with EnvoyerTensionsCodeurs, mapping
// leg k to output mVoiesEcriture[k]). Only the object writes them; a program must not.

#include <legdrive/CGoughParamArt.h>
#include <legdrive/CTableCartes.h>

#include <pthread.h>

class CGoughArt {
public:
  // Default parameters on all six legs.
  CGoughArt();
  // A copy of record k on leg k; `params` points to six records.
  explicit CGoughArt(const CGoughParamArt* params);
  // A copy of `param` on every leg.
  explicit CGoughArt(const CGoughParamArt& param);
  // Closes the card descriptors and frees their table.
  ~CGoughArt();
  CGoughArt(const CGoughArt&) = delete;
  CGoughArt& operator=(const CGoughArt&) = delete;

  // Finds and opens the cards (printing "total: N cards"), sets the channel maps; always returns 0.
  // Called again, it closes the cards it opened before and finds them anew.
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

  CTableCartes mCartes;        // open card descriptors, by device minor number
  int mVoiesLecture[6];        // analog input of each leg's position sensor
  int mVoiesEcriture[6];       // analog output of each leg
  float mCodesSortie[6];       // output codes of the last position command
  CGoughParamArt mParam[6];    // fixed at construction
  double mPositionsCibles[6];  // targets of the last position command, metres
  bool mArretVitesse = true;   // velocity loop stop flag: true while no loop runs
  double mVitesses[6];         // commanded joint velocities, metres per second
  pthread_t mThreadVitesse{};  // the last velocity thread started
};
