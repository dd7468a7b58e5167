/* The C library entry points that reach the card: card paths and node descriptors go to the virtual
 * driver, everything else to the C library's own functions, found past this object in the lookup
 * order. Every variant a program may call is here: the plain and large-file forms (a 32-bit program
 * built with _FILE_OFFSET_BITS=64 calls stat64, fstat64, open64 and scandir64), and the __xstat family
 * of programs built against a C library older than 2.33. */
#define _GNU_SOURCE
#undef _FILE_OFFSET_BITS

#include "Frontiere.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

/* Recent C library headers no longer declare this family, so the definitions below get their
   prototypes here. Where the headers still declare it, repeating a matching declaration is
   allowed. */
int __xstat(int version, const char* chemin, struct stat* buf);
int __xstat64(int version, const char* chemin, struct stat64* buf);
int __fxstat(int version, int fd, struct stat* buf);
int __fxstat64(int version, int fd, struct stat64* buf);

/* The functions that would have been called without this object, filled once by trouver_libc and
   only read afterwards. A null member means that no such symbol was found. A member may be used
   only after LIBC has run, which the form LIBC(x) ? libc.x(...) : SANS_LIBC ensures, because the
   condition is evaluated first. */
static struct
{
  int (*stat)(const char*, struct stat*);
  int (*stat64)(const char*, struct stat64*);
  int (*xstat)(int, const char*, struct stat*);
  int (*xstat64)(int, const char*, struct stat64*);
  int (*fstat)(int, struct stat*);
  int (*fstat64)(int, struct stat64*);
  int (*fxstat)(int, int, struct stat*);
  int (*fxstat64)(int, int, struct stat64*);
  /* The pointer types of open, open64 and ioctl keep the "...", since calling a variadic function
     through a type without it is undefined. */
  int (*open)(const char*, int, ...);
  int (*open64)(const char*, int, ...);
  int (*scandir)(const char*, struct dirent***, int (*)(const struct dirent*),
                 int (*)(const struct dirent**, const struct dirent**));
  int (*scandir64)(const char*, struct dirent64***, int (*)(const struct dirent64*),
                   int (*)(const struct dirent64**, const struct dirent64**));
  int (*ioctl)(int, unsigned long, ...);
  int (*close)(int);
} libc;

/* Several threads may make the first call at the same time; pthread_once lets one of them fill the
   table while the others wait, so none sees it half filled. */
static pthread_once_t libc_trouvee = PTHREAD_ONCE_INIT;

/* RTLD_NEXT starts the search after this object. An ordinary lookup could find the wrappers below,
   which would then call themselves without end. All the pointers are looked up together, the first
   time that a wrapper needs the C library. */
static void trouver_libc(void)
{
  libc.stat = (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
  libc.stat64 = (int (*)(const char*, struct stat64*))dlsym(RTLD_NEXT, "stat64");
  /* The symbols of this family start with two underscores, the members do not. Where dlsym finds
     nothing the member is null and the wrapper fails with ENOSYS instead of jumping to address
     zero. */
  libc.xstat = (int (*)(int, const char*, struct stat*))dlsym(RTLD_NEXT, "__xstat");
  libc.xstat64 = (int (*)(int, const char*, struct stat64*))dlsym(RTLD_NEXT, "__xstat64");
  libc.fstat = (int (*)(int, struct stat*))dlsym(RTLD_NEXT, "fstat");
  libc.fstat64 = (int (*)(int, struct stat64*))dlsym(RTLD_NEXT, "fstat64");
  libc.fxstat = (int (*)(int, int, struct stat*))dlsym(RTLD_NEXT, "__fxstat");
  libc.fxstat64 = (int (*)(int, int, struct stat64*))dlsym(RTLD_NEXT, "__fxstat64");
  libc.open = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  libc.open64 = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open64");
  libc.scandir = (int (*)(const char*, struct dirent***, int (*)(const struct dirent*),
                          int (*)(const struct dirent**, const struct dirent**)))dlsym(RTLD_NEXT, "scandir");
  libc.scandir64 = (int (*)(const char*, struct dirent64***, int (*)(const struct dirent64*),
                            int (*)(const struct dirent64**, const struct dirent64**)))dlsym(RTLD_NEXT, "scandir64");
  libc.ioctl = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  libc.close = (int (*)(int))dlsym(RTLD_NEXT, "close");
}

/* The C library's function, or failing with ENOSYS where it has none (the __xstat family may be gone). */
#define LIBC(function) (pthread_once(&libc_trouvee, trouver_libc), libc.function)
/* A comma expression, so that it sets errno and still has the value -1 that the wrapper returns
   from its conditional. */
#define SANS_LIBC (errno = ENOSYS, -1)

/* A macro because struct stat and struct stat64 are distinct types that share these member names.
   Clearing must come first or it would wipe the fields set after it; size, times, owner and inode
   number stay zero. The major and minor go to st_rdev, the device a node stands for, and not to
   st_dev, the device of the file system that holds it. */
#define REMPLIR_STAT(buf, statut)                                                                                      \
  do {                                                                                                                 \
    memset((buf), 0, sizeof *(buf));                                                                                   \
    (buf)->st_mode = (statut).mMode;                                                                                   \
    (buf)->st_rdev = makedev((statut).mMajeur, (statut).mMineur);                                                      \
    (buf)->st_nlink = 1;                                                                                               \
    (buf)->st_blksize = 4096;                                                                                          \
  } while (0)

/* Returns from the enclosing function on both paths, so what follows it in a wrapper runs only for
   paths that are not the card's. On failure buf is left untouched and the errno set by
   apci3120sim_examiner_chemin reaches the caller. */
#define STAT_CHEMIN(chemin, buf)                                                                                       \
  do {                                                                                                                 \
    struct apci3120sim_etat statut;                                                                                    \
    if (apci3120sim_examiner_chemin((chemin), &statut) != 0) return -1;                                                \
    REMPLIR_STAT((buf), statut);                                                                                       \
    return 0;                                                                                                          \
  } while (0)

/* Unlike STAT_CHEMIN, this falls through when the descriptor is not the driver's, and the wrapper
   goes on to the C library. traite has no initial value, so apci3120sim_examiner_descripteur must
   set it on every call, failures included. buf is filled only on success. */
#define STAT_DESCRIPTEUR(fd, buf)                                                                                      \
  do {                                                                                                                 \
    struct apci3120sim_etat statut;                                                                                    \
    int traite;                                                                                                        \
    int resultat = apci3120sim_examiner_descripteur((fd), &statut, &traite);                                           \
    if (traite) {                                                                                                      \
      if (resultat == 0) REMPLIR_STAT((buf), statut);                                                                  \
      return resultat;                                                                                                 \
    }                                                                                                                  \
  } while (0)

/* The path alone decides who answers. If the driver fails on a card path, its error is returned
   and the C library is not tried, so the real file system has no say below the card's directories. */
int stat(const char* chemin, struct stat* buf)
{
  if (apci3120sim_est_chemin_carte(chemin)) STAT_CHEMIN(chemin, buf);
  return LIBC(stat) ? libc.stat(chemin, buf) : SANS_LIBC;
}

/* Passes on to stat64 and not to stat: on a 32-bit system the two structures can differ in layout,
   and the wrong function would fill buf with misplaced fields. */
int stat64(const char* chemin, struct stat64* buf)
{
  if (apci3120sim_est_chemin_carte(chemin)) STAT_CHEMIN(chemin, buf);
  return LIBC(stat64) ? libc.stat64(chemin, buf) : SANS_LIBC;
}

/* version tells the C library which layout of struct stat the caller expects. It plays no part for
   a card path, where buf is filled in the layout this object was compiled with. */
int __xstat(int version, const char* chemin, struct stat* buf)
{
  if (apci3120sim_est_chemin_carte(chemin)) STAT_CHEMIN(chemin, buf);
  return LIBC(xstat) ? libc.xstat(version, chemin, buf) : SANS_LIBC;
}

/* The large-file twin of __xstat; version has to be handed on unchanged, since the C library may
   refuse one it does not know. */
int __xstat64(int version, const char* chemin, struct stat64* buf)
{
  if (apci3120sim_est_chemin_carte(chemin)) STAT_CHEMIN(chemin, buf);
  return LIBC(xstat64) ? libc.xstat64(version, chemin, buf) : SANS_LIBC;
}

/* A descriptor has no path to test, so the driver is asked about each one first, ordinary files
   included, and the C library is called only when traite comes back as 0. */
int fstat(int fd, struct stat* buf)
{
  STAT_DESCRIPTEUR(fd, buf);
  return LIBC(fstat) ? libc.fstat(fd, buf) : SANS_LIBC;
}

int fstat64(int fd, struct stat64* buf)
{
  STAT_DESCRIPTEUR(fd, buf);
  return LIBC(fstat64) ? libc.fstat64(fd, buf) : SANS_LIBC;
}

/* For programs whose fstat was compiled into a call to __fxstat; without this entry they would go
   past the driver for a node it opened. */
int __fxstat(int version, int fd, struct stat* buf)
{
  STAT_DESCRIPTEUR(fd, buf);
  return LIBC(fxstat) ? libc.fxstat(version, fd, buf) : SANS_LIBC;
}

int __fxstat64(int version, int fd, struct stat64* buf)
{
  STAT_DESCRIPTEUR(fd, buf);
  return LIBC(fxstat64) ? libc.fxstat64(version, fd, buf) : SANS_LIBC;
}

/* The mode argument is there only when a file may be created. */
static mode_t lire_mode(int drapeaux, va_list arguments)
{
  /* O_TMPFILE consists of several bits, O_DIRECTORY among them, so all of them must match. A plain
     non-zero test would take an open with O_DIRECTORY alone for a creation and read an argument
     that the caller did not pass. */
  return (drapeaux & O_CREAT) || (drapeaux & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

int open(const char* chemin, int drapeaux, ...)
{
  va_list arguments;
  va_start(arguments, drapeaux);
  const mode_t mode = lire_mode(drapeaux, arguments);
  va_end(arguments);
  /* The mode is dropped for a card path: apci3120sim_ouvrir takes only the path and the flags. */
  if (apci3120sim_est_chemin_carte(chemin)) return apci3120sim_ouvrir(chemin, drapeaux);
  /* mode is passed each time, as 0 when the caller gave none; the C library looks at it only when
     the flags call for it. */
  return LIBC(open) ? libc.open(chemin, drapeaux, mode) : SANS_LIBC;
}

/* Must go on to open64: on a 32-bit system plain open may refuse a file too large for a 32-bit
   offset, which open64 accepts. */
int open64(const char* chemin, int drapeaux, ...)
{
  va_list arguments;
  va_start(arguments, drapeaux);
  const mode_t mode = lire_mode(drapeaux, arguments);
  va_end(arguments);
  if (apci3120sim_est_chemin_carte(chemin)) return apci3120sim_ouvrir(chemin, drapeaux);
  return LIBC(open64) ? libc.open64(chemin, drapeaux, mode) : SANS_LIBC;
}

/* A listing like the C library's: entries malloc'ed one by one, kept by the filter, sorted by compar. */
#define DEFINIR_LISTE(function, dirent_type)                                                                           \
  static int function(const char* dossier, dirent_type*** liste, int (*filter)(const dirent_type*),                    \
                      int (*compar)(const dirent_type**, const dirent_type**))                                         \
  {                                                                                                                    \
    int nombre;                                                                                                        \
    struct apci3120sim_entree* entrees = apci3120sim_lister(dossier, &nombre);                                         \
    if (entrees == NULL) return -1;                                                                                    \
    dirent_type** gardees = malloc((size_t)(nombre > 0 ? nombre : 1) * sizeof *gardees);                               \
    int nombre_gardees = 0;                                                                                            \
    for (int i = 0; gardees != NULL && i < nombre; ++i) {                                                              \
      dirent_type* entree = calloc(1, sizeof *entree);                                                                 \
      if (entree == NULL) {                                                                                            \
        while (nombre_gardees > 0) free(gardees[--nombre_gardees]);                                                    \
        free(gardees);                                                                                                 \
        gardees = NULL;                                                                                                \
        break;                                                                                                         \
      }                                                                                                                \
      entree->d_ino = (unsigned)i + 1;                                                                                 \
      entree->d_reclen = sizeof *entree;                                                                               \
      entree->d_type = DT_UNKNOWN;                                                                                     \
      memcpy(entree->d_name, entrees[i].mNom, sizeof entree->d_name);                                                  \
      if (filter != NULL && !filter(entree)) {                                                                         \
        free(entree);                                                                                                  \
        continue;                                                                                                      \
      }                                                                                                                \
      gardees[nombre_gardees++] = entree;                                                                              \
    }                                                                                                                  \
    free(entrees);                                                                                                     \
    if (gardees == NULL) {                                                                                             \
      errno = ENOMEM;                                                                                                  \
      return -1;                                                                                                       \
    }                                                                                                                  \
    for (int i = 1; compar != NULL && i < nombre_gardees; ++i) {                                                       \
      for (int j = i; j > 0 && compar((const dirent_type**)&gardees[j - 1], (const dirent_type**)&gardees[j]) > 0;     \
           --j) {                                                                                                      \
        dirent_type* echangee = gardees[j];                                                                            \
        gardees[j] = gardees[j - 1];                                                                                   \
        gardees[j - 1] = echangee;                                                                                     \
      }                                                                                                                \
    }                                                                                                                  \
    *liste = gardees;                                                                                                  \
    return nombre_gardees;                                                                                             \
  }

/* Makes one listing function per entry type. The driver's array is freed inside; the caller frees
   each kept entry and then the list, as after the C library's scandir. At least one slot is
   requested, because malloc(0) may return null and would pass for a lack of memory. If an entry
   cannot be allocated, those kept so far are freed and the call fails with ENOMEM. */
DEFINIR_LISTE(lister_dossier_carte, struct dirent)
DEFINIR_LISTE(lister_dossier_carte64, struct dirent64)

int scandir(const char* dossier, struct dirent*** liste, int (*filter)(const struct dirent*),
            int (*compar)(const struct dirent**, const struct dirent**))
{
  /* Entries carry DT_UNKNOWN, so a program that needs the type has to call stat, which comes back
     to the wrappers above. The insertion sort swaps only when compar is positive, so equal entries
     keep their order; with a null compar the driver's order stays, "." and ".." first. */
  if (apci3120sim_est_chemin_carte(dossier)) return lister_dossier_carte(dossier, liste, filter, compar);
  return LIBC(scandir) ? libc.scandir(dossier, liste, filter, compar) : SANS_LIBC;
}

int scandir64(const char* dossier, struct dirent64*** liste, int (*filter)(const struct dirent64*),
              int (*compar)(const struct dirent64**, const struct dirent64**))
{
  /* Each name is copied as sizeof d_name bytes out of mNom, so mNom must be at least as large as
     d_name in both entry types. Keep this in mind before shortening the 256 bytes in Frontiere.h. */
  if (apci3120sim_est_chemin_carte(dossier)) return lister_dossier_carte64(dossier, liste, filter, compar);
  return LIBC(scandir64) ? libc.scandir64(dossier, liste, filter, compar) : SANS_LIBC;
}

int ioctl(int fd, unsigned long requete, ...)
{
  va_list arguments;
  va_start(arguments, requete);
  /* The type of the argument depends on the request, which is not examined here; it is read as a
     pointer and handed on in that form to whichever side answers. */
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  int traite;
  const int resultat = apci3120sim_repondre(fd, requete, argument, &traite);
  /* resultat has a meaning only when traite is set; otherwise the same request goes to the C
     library, whose result and errno the caller sees. */
  if (traite) return resultat;
  return LIBC(ioctl) ? libc.ioctl(fd, requete, argument) : SANS_LIBC;
}

/* When the driver claims the descriptor, the C library's close is not called from here, so giving
   back what apci3120sim_ouvrir took is left to apci3120sim_fermer. */
int close(int fd)
{
  int traite;
  const int resultat = apci3120sim_fermer(fd, &traite);
  if (traite) return resultat;
  return LIBC(close) ? libc.close(fd) : SANS_LIBC;
}
