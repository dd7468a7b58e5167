/*
 * Redirects descriptors 1 and 2 to temporary files for the lifetime of an object. The constructor
 * keeps duplicates of the original descriptors, the readers flush and then read the files by name,
 * and the destructor puts the originals back and deletes the files.
 */
#include "CaptureSorties.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "Processus.h"

namespace
{
int Rediriger(int fd, std::string& fichier)
{
  // mkstemp replaces the six X's in place, so this string becomes the file's name.
  std::string modele = (std::filesystem::temp_directory_path() / "talvex-capture-").string() + "XXXXXX";
  const int cible = mkstemp(modele.data());
  if (cible < 0) {
    throw std::runtime_error("mkstemp failed");
  }
  fichier = modele;
  const int origine = dup(fd);
  dup2(cible, fd);
  // After dup2, fd itself refers to the file, so the first descriptor is no longer needed.
  close(cible);
  return origine;
}

void Retablir(int fd, int origine)
{
  dup2(origine, fd);
  close(origine);
}
} // namespace

CCaptureSorties::CCaptureSorties()
{
  // Text printed before the capture must reach its original destination, not the file.
  std::fflush(stdout);
  std::fflush(stderr);
  mSortieOrigine = Rediriger(1, mFichierSortie);
  mErreursOrigine = Rediriger(2, mFichierErreurs);
}

CCaptureSorties::~CCaptureSorties()
{
  // Flushed before the descriptors are restored; otherwise text buffered during the capture would
  // come out on the original streams.
  std::fflush(stdout);
  std::fflush(stderr);
  Retablir(1, mSortieOrigine);
  Retablir(2, mErreursOrigine);
  std::remove(mFichierSortie.c_str());
  std::remove(mFichierErreurs.c_str());
}

std::string CCaptureSorties::Sortie() const
{
  std::fflush(stdout);
  return LireFichier(mFichierSortie);
}

std::string CCaptureSorties::Erreurs() const
{
  std::fflush(stderr);
  return LireFichier(mFichierErreurs);
}
