/* Between the C library entry points (Interpose.c) and the virtual driver (PiloteVirtuel.cpp). */
#ifndef APCI3120SIM_FRONTIERE_H
#define APCI3120SIM_FRONTIERE_H

#ifdef __cplusplus
extern "C"
{
#endif

  struct apci3120sim_etat
  {
    unsigned mMode; /* st_mode */
    unsigned mMajeur;
    unsigned mMineur;
  };

  struct apci3120sim_entree
  {
    char mNom[256];
  };

  /* Whether a path is the driver's: "/proc/sys/apci3120" or "/dev/apci3120", or anything below them. */
  int apci3120sim_est_chemin_carte(const char* chemin);

  /* For card paths. Each returns -1 with errno set on failure. */
  int apci3120sim_examiner_chemin(const char* chemin, struct apci3120sim_etat* statut);
  int apci3120sim_ouvrir(const char* chemin, int drapeaux);
  /* The listing of a card directory, "." and ".." first: a malloc'ed array of *nombre entries. */
  struct apci3120sim_entree* apci3120sim_lister(const char* dossier, int* nombre);

  /* For descriptors: *traite tells whether the descriptor was one of the driver's. */
  int apci3120sim_examiner_descripteur(int fd, struct apci3120sim_etat* statut, int* traite);
  int apci3120sim_repondre(int fd, unsigned long requete, void* bloc, int* traite);
  int apci3120sim_fermer(int fd, int* traite);

#ifdef __cplusplus
}
#endif

#endif
