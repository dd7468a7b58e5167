#include <legdrive/apci3120_cards.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

constexpr std::size_t kTailleChemin = 100;

void LibererListe(dirent** liste, int taille)
{
  for (int i = 0; i < taille; ++i) std::free(liste[i]);
  std::free(liste);
}

constexpr const char* kAucunDossierCartes =
  "apci3120: no card directory: looked for /proc/sys/apci3120 and /dev/apci3120 (is the card's driver loaded?)";

} // namespace

int get_real_dir_entry(const dirent* entree)
{
  return std::strcmp(entree->d_name, ".") != 0 && std::strcmp(entree->d_name, "..") != 0;
}

int apci3120_find_cards(int** cartes)
{
  struct stat etat;
  bool formeProc;
  if (stat("/proc/sys/apci3120", &etat) == 0) {
    formeProc = true;
  } else if (stat("/dev/apci3120", &etat) == 0) {
    formeProc = false;
  } else {
    // Say where the card was looked for before the system's reason.
    const int erreur = errno;
    std::fprintf(stderr, "%s\n", kAucunDossierCartes);
    errno = erreur;
    std::perror("fstat");
    std::exit(1);
  }
  const char* const dossier = formeProc ? "/proc/sys/apci3120/" : "/dev/apci3120/";

  dirent** liste = nullptr;
  const int taille = scandir(dossier, &liste, get_real_dir_entry, alphasort);
  if (taille < 0) {
    std::perror("scandir");
    return 0;
  }
  if (taille == 0) {
    std::free(liste);
    return 0;
  }

  int* table = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(taille)));
  *cartes = table;
  if (table == nullptr) {
    std::perror("malloc");
    LibererListe(liste, taille);
    return 0;
  }
  std::fill(table, table + taille, -1);

  for (int i = 0; i < taille; ++i) {
    // The node path lives in a buffer of 100 bytes: a longer one is cut to its first 99 characters.
    std::string chemin = std::string(dossier) + liste[i]->d_name + (formeProc ? "/ctrl" : "");
    if (chemin.size() >= kTailleChemin) chemin.resize(kTailleChemin - 1);

    // Close-on-exec: a program the drive's user starts must not inherit the card.
    const int fd = open(chemin.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      std::perror("open");
      std::exit(1);
    }
    if (fstat(fd, &etat) != 0) {
      std::perror("fstat");
      std::exit(1);
    }
    if (!S_ISCHR(etat.st_mode)) {
      std::printf("file %d is not a character device\n", i);
      std::exit(1);
    }
    const unsigned majeur = major(etat.st_rdev);
    const unsigned mineur = minor(etat.st_rdev);
    std::printf("%s, major:%d minor:%d \n", chemin.c_str(), static_cast<int>(majeur), static_cast<int>(mineur));

    // The minor number indexes the table: a node that would land outside it is left out rather than
    // written past the table. A later node of the same minor takes the slot; the one it replaces is
    // closed, as nothing could reach it any more.
    if (mineur >= static_cast<unsigned>(taille)) {
      std::fprintf(stderr, "%s: minor %u does not fit a table of %d cards, node ignored\n", chemin.c_str(), mineur,
                   taille);
      close(fd);
    } else {
      if (table[mineur] >= 0) close(table[mineur]);
      table[mineur] = fd;
    }
  }
  LibererListe(liste, taille);
  return taille;
}
