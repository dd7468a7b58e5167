#pragma once
// A clock for the leg drive that sleeps only when the test allows it: each pause is recorded with
// the number of card requests the virtual driver had served when it began, then waits until the
// test lets it return.

#include <legdrive/CHorloge.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <vector>

struct CPauseVue
{
  unsigned int mMicrosecondes;
  std::size_t mRequetesAvant; // card requests served when the pause began
};
bool operator==(const CPauseVue& a, const CPauseVue& b);
void PrintTo(const CPauseVue& pause, std::ostream* os); // for GoogleTest's messages

class CHorlogeManuelle : public CHorloge
{
public:
  void Dormir(unsigned int microsecondes) override;

  // Lets `nombre` more pauses return (those waiting now first).
  void Autoriser(std::size_t nombre);
  // Lets every pause return at once, from now on.
  void AutoriserTout();
  // Waits until `nombre` pauses have begun; false after `borne`.
  bool AttendrePauses(std::size_t nombre, std::chrono::milliseconds borne);
  std::vector<CPauseVue> LirePauses() const;

private:
  mutable std::mutex mVerrou;
  std::condition_variable mChangement;
  std::vector<CPauseVue> mPauses;
  std::size_t mAutorisees = 0;
  bool mToutAutoriser = false;
};
