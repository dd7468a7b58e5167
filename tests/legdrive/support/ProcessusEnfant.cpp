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
  char name[] = "/tmp/legdrive-child-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a capture file");
  unlink(name);
  return fd;
}

}  // namespace

CResultatEnfant ExecuterDansEnfant(const std::function<void()>& body) {
  const int out = CreerFichierTemporaire();
  const int err = CreerFichierTemporaire();
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    OublierCapturesDansEnfant();
    body();
    std::cout.flush();
    std::fflush(nullptr);
    _exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  CResultatEnfant result;
  if (WIFEXITED(wstatus)) result.mStatut = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.mSignal = WTERMSIG(wstatus);
  result.mSortie = LireTout(out);
  result.mErreurs = LireTout(err);
  close(out);
  close(err);
  return result;
}

CResultatEnfant ExecuterProgramme(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  return ExecuterDansEnfant([&] {
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::perror("execv");
    _exit(127);
  });
}
