#include "CCaptureSorties.h"

#include <cstdint>
#include <iostream>
#include <stdexcept>

#include <unistd.h>

#include "Fichiers.h"

// Provided by a sanitizer's runtime, absent otherwise.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace
{
int gProfondeurCaptures = 0; // captures running, one inside another

// A sanitizer ends the process with its report: written into the capture's file, nobody would read
// it. While a capture runs, reports go to the standard error that the outermost capture replaced.
void EnvoyerRapportsSanitizerVers(int fd)
{
  if (__sanitizer_set_report_fd != nullptr) {
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  }
}

void ViderFlux()
{
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}
} // namespace

void OublierCapturesDansEnfant()
{
  gProfondeurCaptures = 0;
  EnvoyerRapportsSanitizerVers(STDERR_FILENO);
}

CCaptureSorties::CCaptureSorties(CDestinationSorties destination)
{
  int sortie = -1;
  int erreurs = -1;
  int tube[2] = {-1, -1};
  if (destination == CDestinationSorties::Fichiers) {
    mFichierSortie = OuvrirFichierAnonyme();
    mFichierErreurs = OuvrirFichierAnonyme();
    sortie = mFichierSortie;
    erreurs = mFichierErreurs;
  } else {
    if (pipe(tube) != 0) {
      throw std::runtime_error("pipe failed");
    }
    sortie = erreurs = tube[1];
    mTube = tube[0];
  }
  ViderFlux();
  mSortieOrigine = dup(STDOUT_FILENO);
  mErreursOrigine = dup(STDERR_FILENO);
  mSortieOrigineFlux = fdopen(dup(mSortieOrigine), "w");
  dup2(sortie, STDOUT_FILENO);
  dup2(erreurs, STDERR_FILENO);
  if (destination == CDestinationSorties::Tube) {
    close(tube[1]);
    mVidange = std::thread([this] {
      char tampon[65536];
      ssize_t lus = 0;
      while ((lus = read(mTube, tampon, sizeof tampon)) > 0) {
        mOctetsLus += static_cast<unsigned long long>(lus);
      }
    });
  }
  if (gProfondeurCaptures++ == 0) {
    EnvoyerRapportsSanitizerVers(mErreursOrigine);
  }
}

CCaptureSorties::~CCaptureSorties()
{
  Arreter();
  if (mSortieOrigineFlux != nullptr) {
    std::fclose(mSortieOrigineFlux);
  }
  for (const int fd : {mFichierSortie, mFichierErreurs}) {
    if (fd >= 0) {
      close(fd);
    }
  }
}

void CCaptureSorties::Arreter()
{
  if (!mEnCours) {
    return;
  }
  mEnCours = false;
  ViderFlux();
  if (--gProfondeurCaptures == 0) {
    EnvoyerRapportsSanitizerVers(STDERR_FILENO);
  }
  // Putting the descriptors back closes the pipe's last write end: the drain sees its end.
  dup2(mSortieOrigine, STDOUT_FILENO);
  dup2(mErreursOrigine, STDERR_FILENO);
  close(mSortieOrigine);
  close(mErreursOrigine);
  if (mVidange.joinable()) {
    mVidange.join();
    close(mTube);
  }
}

std::string CCaptureSorties::LireSortie() const
{
  if (mEnCours) {
    std::cout.flush();
    std::fflush(stdout);
  }
  return mFichierSortie < 0 ? std::string() : LireDescripteur(mFichierSortie);
}

std::string CCaptureSorties::LireErreurs() const
{
  if (mEnCours) {
    std::cerr.flush();
    std::fflush(stderr);
  }
  return mFichierErreurs < 0 ? std::string() : LireDescripteur(mFichierErreurs);
}
