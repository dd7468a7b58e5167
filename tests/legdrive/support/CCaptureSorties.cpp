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
  char nom[] = "/tmp/legdrive-capture-XXXXXX";
  const int fd = mkstemp(nom);
  if (fd < 0) throw std::runtime_error("cannot create a capture file");
  unlink(nom);
  return fd;
}

}  // namespace

void OublierCapturesDansEnfant() {
  gProfondeurCaptures = 0;
  EnvoyerRapportsSanitizerVers(STDERR_FILENO);
}

std::string LireTout(int fd) {
  std::string texte;
  char tampon[65536];
  ssize_t nombre;
  lseek(fd, 0, SEEK_SET);
  while ((nombre = read(fd, tampon, sizeof tampon)) > 0) texte.append(tampon, static_cast<std::size_t>(nombre));
  return texte;
}

CCaptureSorties::CRedirection CCaptureSorties::Rediriger(int cible) {
  CRedirection redirection;
  redirection.mCible = cible;
  redirection.mFichier = CreerFichierTemporaire();
  redirection.mSauvegarde = dup(cible);
  dup2(redirection.mFichier, cible);
  return redirection;
}

std::string CCaptureSorties::Retablir(CRedirection& redirection) {
  dup2(redirection.mSauvegarde, redirection.mCible);
  close(redirection.mSauvegarde);
  std::string texte = LireTout(redirection.mFichier);
  close(redirection.mFichier);
  return texte;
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
