/*
 * Runs a function in a forked copy of the process and returns how the copy ended, along with what
 * it wrote. Output goes to two temporary files rather than pipes, so the parent can wait first and
 * read afterwards, however much the child wrote. RunProgram passes RunInChild a body that replaces
 * the process image.
 */
#include "Child.h"

#include "Capture.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int NewTemporaryFile() {
  char name[] = "/tmp/legdrive-child-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a capture file");
  unlink(name);
  return fd;
}

}  // namespace

CChildResult RunInChild(const std::function<void()>& body) {
  const int out = NewTemporaryFile();
  const int err = NewTemporaryFile();
  // Text still buffered here would be duplicated by fork and written again by the child's own
  // flush, into the capture files.
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    ForgetCapturesInChild();
    body();
    std::cout.flush();
    std::fflush(nullptr);
    // Skips the atexit handlers and static destructors inherited from the parent.
    _exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  CChildResult result;
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  result.out = ReadWhole(out);
  result.err = ReadWhole(err);
  close(out);
  close(err);
  return result;
}

CChildResult RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
  return RunInChild([&] {
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::perror("execv");
    _exit(127);
  });
}
