#include "CCaptureSorties.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

// Provided by a sanitizer's runtime, absent otherwise.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

int gProfondeurCaptures = 0;  // captures running, one inside another

// A sanitizer ends the process with its report: written into the capture's file, nobody would read it.
// While a capture runs, reports go to the standard error that the outermost capture replaced.
void EnvoyerRapportsSanitizerVers(int fd) {
  if (__sanitizer_set_report_fd != nullptr) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
}

void ViderFlux() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}

int CreerFichierTemporaire() {
  char name[] = "/tmp/legdrive-capture-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a capture file");
  unlink(name);
  return fd;
}

}  // namespace

void OublierCapturesDansEnfant() {
  gProfondeurCaptures = 0;
  EnvoyerRapportsSanitizerVers(STDERR_FILENO);
}

std::string LireTout(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t count;
  lseek(fd, 0, SEEK_SET);
  while ((count = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(count));
  return text;
}

CCaptureSorties::CRedirection CCaptureSorties::Rediriger(int target) {
  CRedirection redirect;
  redirect.mCible = target;
  redirect.mFichier = CreerFichierTemporaire();
  redirect.mSauvegarde = dup(target);
  dup2(redirect.mFichier, target);
  return redirect;
}

std::string CCaptureSorties::Retablir(CRedirection& redirect) {
  dup2(redirect.mSauvegarde, redirect.mCible);
  close(redirect.mSauvegarde);
  std::string text = LireTout(redirect.mFichier);
  close(redirect.mFichier);
  return text;
}

CCaptureSorties::CCaptureSorties() {
  ViderFlux();
  mRedirectionSortie = Rediriger(STDOUT_FILENO);
  mRedirectionErreur = Rediriger(STDERR_FILENO);
  if (gProfondeurCaptures++ == 0) EnvoyerRapportsSanitizerVers(mRedirectionErreur.mSauvegarde);
}

CCaptureSorties::~CCaptureSorties() { Arreter(); }

void CCaptureSorties::Arreter() {
  if (!mEnCours) return;
  mEnCours = false;
  ViderFlux();
  if (--gProfondeurCaptures == 0) EnvoyerRapportsSanitizerVers(STDERR_FILENO);
  mSortie = Retablir(mRedirectionSortie);
  mErreurs = Retablir(mRedirectionErreur);
}
