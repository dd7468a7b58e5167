/*
 * Writes text by its size, embedded nulls included, then optionally flushes it.
 */
#include "Console.h"

void Ecrire(std::FILE* flux, const std::string& texte)
{
  std::fwrite(texte.data(), 1, texte.size(), flux);
}

void EcrireEtVider(std::FILE* flux, const std::string& texte)
{
  Ecrire(flux, texte);
  std::fflush(flux);
}
