#include "TraceErreur.h"

#include <cstdio>
#include <string>

void TraceErreur(const char* module, const char* fonction, int ligne, const char* message)
{
  // Composed first and written in one call, so that a line from another thread never lands inside it.
  std::string texte = "!!\t";
  texte += module;
  texte += ": ";
  texte += fonction;
  texte += "(#";
  texte += std::to_string(ligne);
  texte += ") :";
  texte += message;
  texte += '\n';
  std::fwrite(texte.data(), 1, texte.size(), stderr);
  std::fflush(stderr);
}
