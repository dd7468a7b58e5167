/*
 * Executes a function in a forked child and reports its exit status or signal with both captured
 * outputs. The capture files lose their name as soon as they are created, so nothing stays in /tmp
 * once the last descriptor is closed. ExecuterProgramme gives ExecuterDansEnfant a body that does
 * not return: it becomes the program or exits.
 */
#include "ProcessusEnfant.h"

#include "CCaptureSorties.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int CreerFichierTemporaire() {
  char nom[] = "/tmp/legdrive-child-XXXXXX";
  const int fd = mkstemp(nom);
  if (fd < 0) throw std::runtime_error("cannot create a capture file");
  unlink(nom);
  return fd;
}

}  // namespace

CResultatEnfant ExecuterDansEnfant(const std::function<void()>& corps) {
  const int sortie = CreerFichierTemporaire();
  const int erreur = CreerFichierTemporaire();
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
    _exit(0);
  }
  int statutAttente = 0;
  waitpid(pid, &statutAttente, 0);
  CResultatEnfant resultat;
  if (WIFEXITED(statutAttente)) resultat.mStatut = WEXITSTATUS(statutAttente);
  if (WIFSIGNALED(statutAttente)) resultat.mSignal = WTERMSIG(statutAttente);
  resultat.mSortie = LireTout(sortie);
  resultat.mErreurs = LireTout(erreur);
  close(sortie);
  close(erreur);
  return resultat;
}

CResultatEnfant ExecuterProgramme(const std::vector<std::string>& arguments, const std::vector<std::string>& environnement) {
  return ExecuterDansEnfant([&] {
    // putenv keeps the pointer instead of copying, so the strings must live until execv, which
    // they do in the caller's vector.
    for (const std::string& reglage : environnement) putenv(const_cast<char*>(reglage.c_str()));
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // No search through PATH: the first argument must be a usable path.
    execv(argv[0], argv.data());
    std::perror("execv");
    _exit(127);
  });
}
