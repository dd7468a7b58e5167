/*
 * Runs a function in a forked child, or a program through CProcessus, and gathers the exit status,
 * the signal and both output streams into one result. The forked child writes to two anonymous
 * files opened before the fork, which the parent reads once waitpid has returned.
 */
#include "ProcessusEnfant.h"

#include "CCaptureSorties.h"
#include "CProcessus.h"
#include "Fichiers.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

CResultatEnfant ExecuterDansEnfant(const std::function<void()>& corps)
{
  const int sortie = OuvrirFichierAnonyme();
  const int erreur = OuvrirFichierAnonyme();
  // Text still buffered here would be copied into the child by fork and flushed a second time,
  // into the captured output.
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(sortie, STDOUT_FILENO);
    dup2(erreur, STDERR_FILENO);
    OublierCapturesDansEnfant();
    corps();
    std::cout.flush();
    std::fflush(nullptr);
    // _exit skips the exit handlers and static destructors that the child inherited from the test
    // program; hence the explicit flushes just before.
    _exit(0);
  }
  int statutAttente = 0;
  waitpid(pid, &statutAttente, 0);
  CResultatEnfant resultat;
  if (WIFEXITED(statutAttente)) resultat.mStatut = WEXITSTATUS(statutAttente);
  if (WIFSIGNALED(statutAttente)) resultat.mSignal = WTERMSIG(statutAttente);
  // The child shares these descriptors' offsets and has moved them to the end of its text, so the
  // reading must not depend on the offset.
  resultat.mSortie = LireDescripteur(sortie);
  resultat.mErreurs = LireDescripteur(erreur);
  close(sortie);
  close(erreur);
  return resultat;
}

CResultatEnfant ExecuterProgramme(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environnement)
{
  CProcessus programme(arguments, environnement);
  CResultatEnfant resultat;
  // No bound of its own: the test's time bound ends a program that never does.
  resultat.mStatut = programme.Attendre(std::chrono::hours(24));
  resultat.mSignal = programme.LireSignalDeFin();
  resultat.mSortie = programme.LireSortie();
  resultat.mErreurs = programme.LireErreurs();
  return resultat;
}
