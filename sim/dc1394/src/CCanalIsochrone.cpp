/*
 * Holds a camera's channel as an exclusive flock on a per-GUID file: Prendre opens and locks the
 * file, and the descriptor in mFd is the hold until Rendre or the destructor closes it. When
 * PreparerDossierBus returns "", mFichier stays empty and Prendre succeeds without a lock.
 */
#include "CCanalIsochrone.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dc1394sim
{

CCanalIsochrone::CCanalIsochrone(std::string dossierBus, uint64_t guid)
{
  if (!dossierBus.empty()) {
    // The name takes 9 characters, 16 digits and the final null, 26 bytes in all.
    char nom[32];
    std::snprintf(nom, sizeof nom, "/channel-%016llx", static_cast<unsigned long long>(guid));
    mFichier = dossierBus + nom;
  }
}

CCanalIsochrone::~CCanalIsochrone()
{
  Rendre();
}

bool CCanalIsochrone::Prendre()
{
  if (mFichier.empty() || mFd >= 0) {
    return true;
  }
  const int fd = open(mFichier.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return true; // no shared bus to model: this program has the channel to itself
  }
  // LOCK_NB makes a held channel an immediate false instead of a wait.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  mFd = fd;
  return true;
}

void CCanalIsochrone::Rendre()
{
  if (mFd >= 0) {
    close(mFd);
    mFd = -1;
  }
}

std::string PreparerDossierBus(const std::string& dossier)
{
  if (mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "dc1394sim: bus directory %s: %s; each program has a bus of its own\n", dossier.c_str(),
                 std::strerror(errno));
    return "";
  }
  struct stat etat;
  // EEXIST may also mean a file or a link; lstat does not follow links, so a link fails S_ISDIR.
  if (lstat(dossier.c_str(), &etat) != 0 || !S_ISDIR(etat.st_mode) || etat.st_uid != geteuid() ||
      (etat.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    std::fprintf(stderr,
                 "dc1394sim: bus directory %s is not a directory of this user's alone; each program has a bus of "
                 "its own\n",
                 dossier.c_str());
    return "";
  }
  return dossier;
}

} // namespace dc1394sim
