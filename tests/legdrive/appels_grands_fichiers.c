/* Calls made by code built with 64-bit file offsets. */
#define _GNU_SOURCE
/* Must come before the first system header: glibc then gives off_t 64 bits and maps stat, fstat,
   open and scandir to their 64-bit variants. */
#define _FILE_OFFSET_BITS 64

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

int examiner_mode_64(const char* chemin, unsigned* mode, unsigned* mineur_rdev);
int ouvrir_64(const char* chemin);
int examiner_descripteur_64(int fd, unsigned* mode, unsigned* mineur_rdev);
int compter_entrees_64(const char* dossier);

/* On failure both outputs keep their former values, so the caller must test the result first. */
int examiner_mode_64(const char* chemin, unsigned* mode, unsigned* mineur_rdev)
{
  struct stat etat;
  if (stat(chemin, &etat) != 0) return -1;
  *mode = etat.st_mode;
  *mineur_rdev = minor(etat.st_rdev);
  return 0;
}

int ouvrir_64(const char* chemin)
{
  return open(chemin, O_RDWR);
}

int examiner_descripteur_64(int fd, unsigned* mode, unsigned* mineur_rdev)
{
  struct stat etat;
  if (fstat(fd, &etat) != 0) return -1;
  *mode = etat.st_mode;
  *mineur_rdev = minor(etat.st_rdev);
  return 0;
}

int compter_entrees_64(const char* dossier)
{
  struct dirent** list;
  /* With no filter, "." and ".." are counted too. A failure gives -1, for which neither the loop
     nor the final free runs. */
  const int nombre = scandir(dossier, &list, NULL, alphasort);
  for (int i = 0; i < nombre; ++i) free(list[i]);
  if (nombre >= 0) free(list);
  return nombre;
}
