/* Calls made by code built with 64-bit file offsets. */
#define _GNU_SOURCE
/* Has to precede every system include, since glibc chooses the 64-bit forms of stat, fstat, open
   and scandir while its headers are read. */
#define _FILE_OFFSET_BITS 64

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

int large_file_stat_mode(const char* path, unsigned* mode, unsigned* rdev_minor);
int large_file_open(const char* path);
int large_file_fstat_mode(int fd, unsigned* mode, unsigned* rdev_minor);
int large_file_count_entries(const char* dir);

int large_file_stat_mode(const char* path, unsigned* mode, unsigned* rdev_minor) {
  struct stat status;
  if (stat(path, &status) != 0) return -1;
  *mode = status.st_mode;
  *rdev_minor = minor(status.st_rdev);
  return 0;
}

int large_file_open(const char* path) { return open(path, O_RDWR); }

/* Writes the two outputs only once fstat has succeeded; after -1 they are unchanged. */
int large_file_fstat_mode(int fd, unsigned* mode, unsigned* rdev_minor) {
  struct stat status;
  if (fstat(fd, &status) != 0) return -1;
  *mode = status.st_mode;
  *rdev_minor = minor(status.st_rdev);
  return 0;
}

int large_file_count_entries(const char* dir) {
  struct dirent** list;
  /* The null filter keeps "." and "..", so an empty directory usually counts 2. On -1 no list was
     allocated, hence the check before freeing it. */
  const int count = scandir(dir, &list, NULL, alphasort);
  for (int i = 0; i < count; ++i) free(list[i]);
  if (count >= 0) free(list);
  return count;
}
