/*
 * Creates temporary files with mkstemp and reads files or descriptors whole into strings. Modele
 * ends each name with six X's, which mkstemp replaces in place.
 */
#include "Fichiers.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace
{
std::string Modele(const std::string& prefixe)
{
  return (std::filesystem::temp_directory_path() / ("talvex-" + prefixe)).string() + "XXXXXX";
}
} // namespace

std::string CreerFichierTemporaire(const std::string& prefixe)
{
  std::string modele = Modele(prefixe);
  const int fd = mkstemp(modele.data());
  if (fd < 0) {
    throw std::runtime_error("mkstemp failed");
  }
  // Only the name is returned; the empty file stays on disk until the caller removes it.
  close(fd);
  return modele;
}

int OuvrirFichierAnonyme()
{
  std::string modele = Modele("anonyme-");
  const int fd = mkstemp(modele.data());
  if (fd < 0) {
    throw std::runtime_error("mkstemp failed");
  }
  // The file loses its name but lives until its last descriptor is closed.
  unlink(modele.c_str());
  return fd;
}

std::string LireFichier(const std::string& chemin)
{
  std::ifstream flux(chemin, std::ios::binary);
  std::ostringstream contenu;
  contenu << flux.rdbuf();
  return contenu.str();
}

std::string LireDescripteur(int fd)
{
  std::string texte;
  char tampon[65536];
  off_t position = 0;
  ssize_t lus = 0;
  // pread leaves the descriptor's own offset where it was, so reading does not disturb a writer
  // that shares it.
  while ((lus = pread(fd, tampon, sizeof tampon, position)) > 0) {
    texte.append(tampon, static_cast<size_t>(lus));
    position += lus;
  }
  return texte;
}
