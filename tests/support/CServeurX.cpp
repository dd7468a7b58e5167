#include "CServeurX.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Constantes.h"

extern char** environ;

CServeurX::CServeurX()
{
  int tube[2];
  if (pipe(tube) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const std::string fd = std::to_string(tube[1]);
  const char* const argv[] = {"Xvfb",     "-displayfd", fd.c_str(), "-screen",  "0",
                              kEcranXvfb, "-nolisten",  "tcp",      "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, tube[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int erreur = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(tube[1]);
  if (erreur != 0) {
    close(tube[0]);
    throw std::runtime_error("cannot start Xvfb (is it installed?)");
  }
  // Xvfb writes its display number once it accepts connections.
  std::string numero;
  pollfd attente{tube[0], POLLIN, 0};
  while (poll(&attente, 1, 30000) > 0) {
    char c;
    if (read(tube[0], &c, 1) != 1 || c == '\n') {
      break;
    }
    numero += c;
  }
  close(tube[0]);
  if (numero.empty()) {
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
    throw std::runtime_error("Xvfb did not start");
  }
  mNom = ":" + numero;
  setenv("DISPLAY", mNom.c_str(), 1);
}

namespace
{
// Xvfb loses a SIGTERM that arrives just before it sleeps waiting for clients, and then runs on:
// the request is repeated every second, and after ten seconds the server is killed.
void ArreterXvfb(pid_t pid)
{
  for (int centiemes = 0; centiemes < 1000; ++centiemes) {
    if (centiemes % 100 == 0) {
      kill(pid, SIGTERM);
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}
} // namespace

CServeurX::~CServeurX()
{
  if (mPid > 0) {
    ArreterXvfb(mPid);
  }
}
