#include "Console.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace
{
[[noreturn]] void TerminerSortiePerdue(int erreur)
{
  const std::string ligne =
    std::string(program_invocation_short_name) + ": cannot write to standard output: " + std::strerror(erreur) + "\n";
  std::fwrite(ligne.data(), 1, ligne.size(), stderr);
  std::fflush(stderr);
  // Without exit's clean-up: the other thread may still be using what it would destroy.
  _exit(kStatutSortiePerdue);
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
