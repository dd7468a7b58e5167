/* The C library entry points that reach the card: card paths and node descriptors go to the virtual
 * driver, everything else to the C library's own functions, found past this object in the lookup
 * order. Every variant a program may call is here: the plain and large-file forms (a 32-bit program
 * built with _FILE_OFFSET_BITS=64 calls stat64, fstat64, open64 and scandir64), and the __xstat family
 * of programs built against a C library older than 2.33. */
#define _GNU_SOURCE
#undef _FILE_OFFSET_BITS

#include "Boundary.h"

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

int __xstat(int version, const char* path, struct stat* buf);
int __xstat64(int version, const char* path, struct stat64* buf);
int __fxstat(int version, int fd, struct stat* buf);
int __fxstat64(int version, int fd, struct stat64* buf);

static struct {
  int (*stat)(const char*, struct stat*);
  int (*stat64)(const char*, struct stat64*);
  int (*xstat)(int, const char*, struct stat*);
  int (*xstat64)(int, const char*, struct stat64*);
  int (*fstat)(int, struct stat*);
  int (*fstat64)(int, struct stat64*);
  int (*fxstat)(int, int, struct stat*);
  int (*fxstat64)(int, int, struct stat64*);
  int (*open)(const char*, int, ...);
  int (*open64)(const char*, int, ...);
  int (*scandir)(const char*, struct dirent***, int (*)(const struct dirent*),
                 int (*)(const struct dirent**, const struct dirent**));
  int (*scandir64)(const char*, struct dirent64***, int (*)(const struct dirent64*),
                   int (*)(const struct dirent64**, const struct dirent64**));
  int (*ioctl)(int, unsigned long, ...);
  int (*close)(int);
} libc;

static pthread_once_t libc_found = PTHREAD_ONCE_INIT;

static void find_libc(void) {
  libc.stat = (int (*)(const char*, struct stat*))dlsym(RTLD_NEXT, "stat");
  libc.stat64 = (int (*)(const char*, struct stat64*))dlsym(RTLD_NEXT, "stat64");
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
#define LIBC(function) (pthread_once(&libc_found, find_libc), libc.function)
#define NO_LIBC (errno = ENOSYS, -1)

#define FILL_STAT(buf, status)                                  \
  do {                                                          \
    memset((buf), 0, sizeof *(buf));                            \
    (buf)->st_mode = (status).mode;                             \
    (buf)->st_rdev = makedev((status).major, (status).minor);   \
    (buf)->st_nlink = 1;                                        \
    (buf)->st_blksize = 4096;                                   \
  } while (0)

#define STAT_PATH(path, buf)                                    \
  do {                                                          \
    struct apci3120sim_status status;                           \
    if (apci3120sim_stat((path), &status) != 0) return -1;      \
    FILL_STAT((buf), status);                                   \
    return 0;                                                   \
  } while (0)

#define STAT_FD(fd, buf)                                        \
  do {                                                          \
    struct apci3120sim_status status;                           \
    int handled;                                                \
    int result = apci3120sim_fstat((fd), &status, &handled);    \
    if (handled) {                                              \
      if (result == 0) FILL_STAT((buf), status);                \
      return result;                                            \
    }                                                           \
  } while (0)

int stat(const char* path, struct stat* buf) {
  if (apci3120sim_is_card_path(path)) STAT_PATH(path, buf);
  return LIBC(stat) ? libc.stat(path, buf) : NO_LIBC;
}

int stat64(const char* path, struct stat64* buf) {
  if (apci3120sim_is_card_path(path)) STAT_PATH(path, buf);
  return LIBC(stat64) ? libc.stat64(path, buf) : NO_LIBC;
}

int __xstat(int version, const char* path, struct stat* buf) {
  if (apci3120sim_is_card_path(path)) STAT_PATH(path, buf);
  return LIBC(xstat) ? libc.xstat(version, path, buf) : NO_LIBC;
}

int __xstat64(int version, const char* path, struct stat64* buf) {
  if (apci3120sim_is_card_path(path)) STAT_PATH(path, buf);
  return LIBC(xstat64) ? libc.xstat64(version, path, buf) : NO_LIBC;
}

int fstat(int fd, struct stat* buf) {
  STAT_FD(fd, buf);
  return LIBC(fstat) ? libc.fstat(fd, buf) : NO_LIBC;
}

int fstat64(int fd, struct stat64* buf) {
  STAT_FD(fd, buf);
  return LIBC(fstat64) ? libc.fstat64(fd, buf) : NO_LIBC;
}

int __fxstat(int version, int fd, struct stat* buf) {
  STAT_FD(fd, buf);
  return LIBC(fxstat) ? libc.fxstat(version, fd, buf) : NO_LIBC;
}

int __fxstat64(int version, int fd, struct stat64* buf) {
  STAT_FD(fd, buf);
  return LIBC(fxstat64) ? libc.fxstat64(version, fd, buf) : NO_LIBC;
}

/* The mode argument is there only when a file may be created. */
static mode_t mode_argument(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if (apci3120sim_is_card_path(path)) return apci3120sim_open(path, flags);
  return LIBC(open) ? libc.open(path, flags, mode) : NO_LIBC;
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  if (apci3120sim_is_card_path(path)) return apci3120sim_open(path, flags);
  return LIBC(open64) ? libc.open64(path, flags, mode) : NO_LIBC;
}

/* A listing like the C library's: entries malloc'ed one by one, kept by the filter, sorted by compar. */
#define DEFINE_LIST(function, dirent_type)                                                             \
  static int function(const char* dir, dirent_type*** list, int (*filter)(const dirent_type*),        \
                  int (*compar)(const dirent_type**, const dirent_type**)) {                      \
    int count;                                                                                     \
    struct apci3120sim_entry* entries = apci3120sim_list(dir, &count);                             \
    if (entries == NULL) return -1;                                                                \
    dirent_type** kept = malloc((size_t)(count > 0 ? count : 1) * sizeof *kept);                   \
    int kept_count = 0;                                                                            \
    for (int i = 0; kept != NULL && i < count; ++i) {                                              \
      dirent_type* entry = calloc(1, sizeof *entry);                                               \
      if (entry == NULL) {                                                                         \
        while (kept_count > 0) free(kept[--kept_count]);                                           \
        free(kept);                                                                                \
        kept = NULL;                                                                               \
        break;                                                                                     \
      }                                                                                            \
      entry->d_ino = (unsigned)i + 1;                                                              \
      entry->d_reclen = sizeof *entry;                                                             \
      entry->d_type = DT_UNKNOWN;                                                                  \
      memcpy(entry->d_name, entries[i].name, sizeof entry->d_name);                                \
      if (filter != NULL && !filter(entry)) {                                                      \
        free(entry);                                                                               \
        continue;                                                                                  \
      }                                                                                            \
      kept[kept_count++] = entry;                                                                  \
    }                                                                                              \
    free(entries);                                                                                 \
    if (kept == NULL) {                                                                            \
      errno = ENOMEM;                                                                              \
      return -1;                                                                                   \
    }                                                                                              \
    for (int i = 1; compar != NULL && i < kept_count; ++i) {                                       \
      for (int j = i; j > 0 && compar((const dirent_type**)&kept[j - 1], (const dirent_type**)&kept[j]) > 0; --j) { \
        dirent_type* swapped = kept[j];                                                            \
        kept[j] = kept[j - 1];                                                                     \
        kept[j - 1] = swapped;                                                                     \
      }                                                                                            \
    }                                                                                              \
    *list = kept;                                                                                  \
    return kept_count;                                                                             \
  }

DEFINE_LIST(list_card_directory, struct dirent)
DEFINE_LIST(list_card_directory64, struct dirent64)

int scandir(const char* dir, struct dirent*** list, int (*filter)(const struct dirent*),
            int (*compar)(const struct dirent**, const struct dirent**)) {
  if (apci3120sim_is_card_path(dir)) return list_card_directory(dir, list, filter, compar);
  return LIBC(scandir) ? libc.scandir(dir, list, filter, compar) : NO_LIBC;
}

int scandir64(const char* dir, struct dirent64*** list, int (*filter)(const struct dirent64*),
              int (*compar)(const struct dirent64**, const struct dirent64**)) {
  if (apci3120sim_is_card_path(dir)) return list_card_directory64(dir, list, filter, compar);
  return LIBC(scandir64) ? libc.scandir64(dir, list, filter, compar) : NO_LIBC;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  int handled;
  const int result = apci3120sim_ioctl(fd, request, argument, &handled);
  if (handled) return result;
  return LIBC(ioctl) ? libc.ioctl(fd, request, argument) : NO_LIBC;
}

int close(int fd) {
  int handled;
  const int result = apci3120sim_close(fd, &handled);
  if (handled) return result;
  return LIBC(close) ? libc.close(fd) : NO_LIBC;
}
