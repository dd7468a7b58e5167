#include "TraceErreur.h"

#include <cstdio>
#include <string>

void TraceErreur(const char* module, const char* fonction, int ligne, const char* message)
{
  // Composed first and written in one call, so that a line from another thread never lands inside it.
  std::string line = "!!\t";
  line += module;
  line += ": ";
  line += fonction;
  line += "(#";
  line += std::to_string(ligne);
  line += ") :";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
