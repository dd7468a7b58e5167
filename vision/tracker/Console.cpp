#include "Console.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include "FinAbrupte.h"

// tcmalloc's switch that has a failed malloc call the new handler too (linked only where the
// program uses tcmalloc): the C code of the libraries (the window's image) then fails the same way
// instead of writing through a null pointer.
extern "C" int tc_set_new_mode(int flag) __attribute__((weak));

namespace
{
[[noreturn]] void TerminerSortiePerdue(int erreur)
{
  const std::string ligne =
    std::string(program_invocation_short_name) + ": cannot write to standard output: " + std::strerror(erreur) + "\n";
  std::fwrite(ligne.data(), 1, ligne.size(), stderr);
  std::fflush(stderr);
  LibererAvantFin();
  // Without exit's clean-up: the other thread may still be using what it would destroy.
  _exit(kStatutSortiePerdue);
}

// Whatever asked for the memory, the run cannot go on: said without allocating, the devices let
// go, and a status of its own (not a misleading message of the step that failed).
void SurMemoireEpuisee()
{
  char ligne[256];
  const int longueur = std::snprintf(ligne, sizeof ligne, "%s: out of memory\n", program_invocation_short_name);
  if (longueur > 0) {
    const ssize_t ecrits = write(STDERR_FILENO, ligne, static_cast<size_t>(longueur));
    static_cast<void>(ecrits);
  }
  LibererAvantFin();
  _exit(kStatutMemoireEpuisee);
}

void VerifierFlux(std::FILE* flux, bool ecrit)
{
  if (flux == stdout && (!ecrit || std::ferror(stdout))) {
    TerminerSortiePerdue(errno != 0 ? errno : EIO);
  }
}

// Writes the text in one call, without flushing the stream.
void Ecrire(std::FILE* flux, const std::string& texte)
{
  errno = 0;
  VerifierFlux(flux, std::fwrite(texte.data(), 1, texte.size(), flux) == texte.size());
}
} // namespace

void EcrireEtVider(std::FILE* flux, const std::string& texte)
{
  Ecrire(flux, texte);
  VerifierFlux(flux, std::fflush(flux) == 0);
}

void VerifierSortie()
{
  errno = 0;
  VerifierFlux(stdout, std::fflush(stdout) == 0);
}

void PreparerConsole()
{
  // A descriptor left closed would be taken by the next file or socket opened (the X
  // connection), and the program's lines would go there. Read-only, so that writes to a closed
  // standard output still fail as they would have.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int nul = open("/dev/null", O_RDONLY);
      if (nul >= 0 && nul != fd) {
        dup2(nul, fd);
        close(nul);
      }
    }
  }
  // A closed pipe on standard output is lost output like any other: said, and the devices let go.
  std::signal(SIGPIPE, SIG_IGN);
  std::set_new_handler(SurMemoireEpuisee);
  if (tc_set_new_mode != nullptr) {
    tc_set_new_mode(1);
  }
}
