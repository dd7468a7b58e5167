// The C library's entry points that reach a video node: the virtual device's node and descriptor go
// to it, everything else to the C library's own functions.
#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "CPeripheriqueVirtuel.h"
#include "Libc.h"

namespace
{
template <typename F>
F Trouver(const char* nom)
{
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, nom));
}

using FOuvrir = int (*)(const char*, int, ...);
using FOuvrirA = int (*)(int, const char*, int, ...);
using FFermer = int (*)(int);
using FCommander = int (*)(int, unsigned long, ...);

// The node's path, read once; the device itself is built only when its node is opened, so that the
// C library's calls in a program that never opens it go on untouched.
bool EstNoeud(const char* chemin)
{
  static const std::string noeud = [] {
    const char* valeur = std::getenv("V4L2SIM_DEVICE");
    return std::string(valeur != nullptr && *valeur != '\0' ? valeur : "/dev/video0");
  }();
  return chemin != nullptr && noeud == chemin;
}

// Whether the device exists and fd is its descriptor.
bool EstDescripteur(int fd)
{
  return fd >= 0 && gDescripteur.load() == fd;
}

mode_t LireMode(int drapeaux, va_list& arguments)
{
  return (drapeaux & O_CREAT) || (drapeaux & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}
} // namespace

namespace libc
{
int Fermer(int fd)
{
  static const FFermer fermer = Trouver<FFermer>("close");
  return fermer(fd);
}
// The system calls themselves, not the C library's functions: a sanitizer's runtime maps memory before
// the dynamic loader can be asked for anything, through these entry points when they are linked in.
void* Projeter(void* adresse, size_t longueur, int protection, int drapeaux, int fd, long decalage)
{
#if defined(__i386__)
  const long resultat = syscall(SYS_mmap2, adresse, longueur, protection, drapeaux, fd, decalage / 4096);
#else
  const long resultat = syscall(SYS_mmap, adresse, longueur, protection, drapeaux, fd, decalage);
#endif
  return resultat == -1 ? MAP_FAILED : reinterpret_cast<void*>(resultat);
}
int Deprojeter(void* adresse, size_t longueur)
{
  return static_cast<int>(syscall(SYS_munmap, adresse, longueur));
}
} // namespace libc

extern "C"
{

  __attribute__((visibility("default"))) int open(const char* chemin, int drapeaux, ...)
  {
    va_list arguments;
    va_start(arguments, drapeaux);
    const mode_t mode = LireMode(drapeaux, arguments);
    va_end(arguments);
    if (EstNoeud(chemin)) {
      return CPeripheriqueVirtuel::Instance().Ouvrir(drapeaux);
    }
    static const FOuvrir ouvrir = Trouver<FOuvrir>("open");
    return ouvrir(chemin, drapeaux, mode);
  }

  __attribute__((visibility("default"))) int open64(const char* chemin, int drapeaux, ...)
  {
    va_list arguments;
    va_start(arguments, drapeaux);
    const mode_t mode = LireMode(drapeaux, arguments);
    va_end(arguments);
    if (EstNoeud(chemin)) {
      return CPeripheriqueVirtuel::Instance().Ouvrir(drapeaux);
    }
    static const FOuvrir ouvrir = Trouver<FOuvrir>("open64");
    return ouvrir(chemin, drapeaux, mode);
  }

  __attribute__((visibility("default"))) int openat(int dossier, const char* chemin, int drapeaux, ...)
  {
    va_list arguments;
    va_start(arguments, drapeaux);
    const mode_t mode = LireMode(drapeaux, arguments);
    va_end(arguments);
    if (EstNoeud(chemin)) {
      return CPeripheriqueVirtuel::Instance().Ouvrir(drapeaux);
    }
    static const FOuvrirA ouvrir = Trouver<FOuvrirA>("openat");
    return ouvrir(dossier, chemin, drapeaux, mode);
  }

  __attribute__((visibility("default"))) int close(int fd)
  {
    if (EstDescripteur(fd)) {
      return CPeripheriqueVirtuel::Instance().Fermer(fd);
    }
    return libc::Fermer(fd);
  }

  __attribute__((visibility("default"))) int ioctl(int fd, unsigned long requete, ...)
  {
    va_list arguments;
    va_start(arguments, requete);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (EstDescripteur(fd)) {
      return CPeripheriqueVirtuel::Instance().Commander(fd, requete, argument);
    }
    static const FCommander commander = Trouver<FCommander>("ioctl");
    return commander(fd, requete, argument);
  }

  // The C library declares these three without exceptions.
  __attribute__((visibility("default"))) void* mmap(void* adresse, size_t longueur, int protection, int drapeaux,
                                                    int fd, off_t decalage) noexcept
  {
    if (EstDescripteur(fd)) {
      return CPeripheriqueVirtuel::Instance().Projeter(fd, longueur, protection, decalage);
    }
    return libc::Projeter(adresse, longueur, protection, drapeaux, fd, decalage);
  }

  // On 32-bit x86 its offset is 64 bits wide, where mmap's is 32.
  __attribute__((visibility("default"))) void* mmap64(void* adresse, size_t longueur, int protection, int drapeaux,
                                                      int fd, __off64_t decalage) noexcept
  {
    if (EstDescripteur(fd)) {
      return CPeripheriqueVirtuel::Instance().Projeter(fd, longueur, protection, static_cast<long>(decalage));
    }
#if defined(__i386__)
    const long resultat =
      syscall(SYS_mmap2, adresse, longueur, protection, drapeaux, fd, static_cast<long>(decalage / 4096));
    return resultat == -1 ? MAP_FAILED : reinterpret_cast<void*>(resultat);
#else
    return libc::Projeter(adresse, longueur, protection, drapeaux, fd, decalage);
#endif
  }

  __attribute__((visibility("default"))) int munmap(void* adresse, size_t longueur) noexcept
  {
    int resultat = 0;
    if (gDescripteur.load() != kJamaisOuvert &&
        CPeripheriqueVirtuel::Instance().Deprojeter(adresse, longueur, resultat)) {
      return resultat;
    }
    return libc::Deprojeter(adresse, longueur);
  }
}
