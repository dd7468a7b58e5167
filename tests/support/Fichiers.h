#pragma once

#include <string>

// Files of the tests: made under the temporary directory, named "talvex-" + prefix + six random
// characters, and read back whole.

// A new empty file, closed; the caller removes it.
std::string CreerFichierTemporaire(const std::string& prefixe);

// A new file already removed from its directory, open for reading and writing: it goes with its
// last descriptor.
int OuvrirFichierAnonyme();

// The whole content of a file ("" when it cannot be read).
std::string LireFichier(const std::string& chemin);

// The whole content of the file behind a descriptor, from its start; the descriptor's offset does
// not move, so that writes through it go on where they were.
std::string LireDescripteur(int fd);
