#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

// Where a capture sends the process's standard output and error: a file each, read back with
// LireSortie and LireErreurs (for tests), or one pipe that a thread drains and counts, as a
// program's reports would go to a pager or a log collector (for benchmarks).
enum class CDestinationSorties
{
  Fichiers,
  Tube
};

// Captures what the process writes on standard output and standard error, at the descriptors, so
// that printf, puts, perror and the standard streams are all caught, from every thread, until
// Arreter or the destructor. A sanitizer's report is not captured: it goes to the standard error the
// capture replaced, since the process ends with it.
class CCaptureSorties
{
public:
  explicit CCaptureSorties(CDestinationSorties destination = CDestinationSorties::Fichiers);
  ~CCaptureSorties();
  CCaptureSorties(const CCaptureSorties&) = delete;
  CCaptureSorties& operator=(const CCaptureSorties&) = delete;

  // Puts standard output and error back (for a pipe: once the drain has read all).
  void Arreter();

  // Fichiers: what was written so far, while the capture runs and after it.
  std::string LireSortie() const;
  std::string LireErreurs() const;

  // Tube: the bytes the drain read; all of them once Arreter returned.
  unsigned long long LireOctetsLus() const { return mOctetsLus; }

  // The standard output as it was before the capture, for a program's own results.
  std::FILE* LireSortieOrigine() const { return mSortieOrigineFlux; }

private:
  bool mEnCours = true;
  int mSortieOrigine = -1;
  int mErreursOrigine = -1;
  std::FILE* mSortieOrigineFlux = nullptr;
  int mFichierSortie = -1; // Fichiers
  int mFichierErreurs = -1;
  int mTube = -1; // Tube: the reading end
  std::thread mVidange;
  std::atomic<unsigned long long> mOctetsLus{0};
};

// What a call returned, and what the process printed during it.
template <typename T>
struct CAppelCapture
{
  T resultat;
  std::string sortie;
  std::string erreurs;
};

// Makes the call under a capture.
template <typename Appel>
auto AppelerEnCapturant(Appel&& appel) -> CAppelCapture<decltype(appel())>
{
  CCaptureSorties capture;
  auto resultat = appel();
  return {std::move(resultat), capture.LireSortie(), capture.LireErreurs()};
}

// In a child forked while a capture runs: its sanitizer reports go to its own standard error, and
// captures it starts are its own.
void OublierCapturesDansEnfant();
