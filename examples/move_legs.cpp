// Moves the six legs of the platform: all of them to one position, then at a constant velocity for a
// few seconds (legs 0, 2 and 4 out, 1, 3 and 5 in), then stops and prints where they ended. Every
// 10 ms it logs the time, the phase, and each leg's target and measured position to a CSV file.
//
// Usage: move_legs [log.csv [position_m [velocity_m_per_s [seconds]]]]
//        (defaults: move_legs.csv 0.09 0.005 2; the drive adds 0.015 m/s to a velocity)
// The drive reports each card read and write on standard output; this program writes its own lines
// on standard error.
#include <legdrive/CGoughArt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace
{

using Horloge = std::chrono::steady_clock;

// Sends the codes of the drive's last position command to the card, leg k's to its output
// mVoiesEcriture[k]; the outputs that carry no leg get the lowest code the card write sends.
int EnvoyerCommande(CGoughArt& art, const CCommandeArticulaire& commande)
{
  double codes[8] = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
  for (int k = 0; k < 6; ++k) codes[art.mVoiesEcriture[k]] = commande.mCodesSortie[k];
  return art.EnvoyerTensionsCodeurs(codes);
}

// Writes one CSV row every 10 ms, from its own thread, until destroyed.
class CJournal
{
public:
  CJournal(CGoughArt& art, std::FILE* fichier) : mArt(art), mFichier(fichier), mDebut(Horloge::now())
  {
    std::fprintf(mFichier, "time_s,phase");
    for (int k = 0; k < 6; ++k) std::fprintf(mFichier, ",target_%d_m", k);
    for (int k = 0; k < 6; ++k) std::fprintf(mFichier, ",measured_%d_m", k);
    std::fprintf(mFichier, "\n");
    mFil = std::thread([this] { Journaliser(); });
  }
  ~CJournal()
  {
    mArret = true;
    mFil.join();
  }
  CJournal(const CJournal&) = delete;
  CJournal& operator=(const CJournal&) = delete;

  void ChangerPhase(const char* phase)
  {
    std::lock_guard<std::mutex> verrou(mVerrouPhase);
    mPhase = phase;
  }

private:
  void Journaliser()
  {
    for (auto prochaine = Horloge::now(); !mArret; prochaine += std::chrono::milliseconds(10)) {
      double positions[6];
      const int resultat = mArt.LireCodeurs(positions);
      const CCommandeArticulaire commande = mArt.CopierCommande();
      if (resultat >= 0) {
        const double temps = std::chrono::duration<double>(Horloge::now() - mDebut).count();
        std::lock_guard<std::mutex> verrou(mVerrouPhase);
        std::fprintf(mFichier, "%.4f,%s", temps, mPhase.c_str());
        for (double cible : commande.mPositionsCibles) std::fprintf(mFichier, ",%.6f", cible);
        for (double position : positions) std::fprintf(mFichier, ",%.6f", position);
        std::fprintf(mFichier, "\n");
      }
      std::this_thread::sleep_until(prochaine);
    }
  }

  CGoughArt& mArt;
  std::FILE* mFichier;
  const Horloge::time_point mDebut;
  std::mutex mVerrouPhase;
  std::string mPhase = "start";
  std::atomic<bool> mArret{false};
  std::thread mFil;
};

void AfficherPositions(CGoughArt& art, const char* titre)
{
  double positions[6];
  const int resultat = art.LireCodeurs(positions);
  std::fprintf(stderr, "%s%s\n", titre, resultat == 0 ? "" : " (the card read failed)");
  for (int k = 0; k < 6; ++k) std::fprintf(stderr, "  leg %d: %.6f m\n", k, positions[k]);
}

} // namespace

int main(int argc, char** argv)
{
  const char* chemin = argc > 1 ? argv[1] : "move_legs.csv";
  const double position = argc > 2 ? std::atof(argv[2]) : 0.09;
  const double vitesse = argc > 3 ? std::atof(argv[3]) : 0.005;
  const double duree = argc > 4 ? std::atof(argv[4]) : 2;

  std::FILE* fichier = std::fopen(chemin, "w");
  if (fichier == nullptr) {
    std::perror(chemin);
    return 1;
  }

  CGoughArt art;
  art.Ouvrir();
  AfficherPositions(art, "legs at the start:");
  int etat = 0;
  {
    CJournal journal(art, fichier);

    // To the position: compute the codes, send them to the legs' outputs, wait for the legs.
    journal.ChangerPhase("absolute");
    const double cibles[6] = {position, position, position, position, position, position};
    art.AllerEnPositionArticulaireAbsolue(cibles);
    if (EnvoyerCommande(art, art.CopierCommande()) != 0 || art.AttendreFinMvt() != 0) {
      std::fprintf(stderr, "move_legs: the legs could not be moved to %g m\n", position);
      etat = 1;
    }

    if (etat == 0) {
      // At the velocity: the loop computes new codes each period; forward each new set to the card.
      journal.ChangerPhase("velocity");
      const double vitesses[6] = {vitesse, -vitesse, vitesse, -vitesse, vitesse, -vitesse};
      art.EnvoyerVitesseArticulaire(vitesses);
      const auto fin = Horloge::now() + std::chrono::duration<double>(duree);
      CCommandeArticulaire envoyee = art.CopierCommande();
      while (Horloge::now() < fin) {
        const CCommandeArticulaire commande = art.CopierCommande();
        if (!std::equal(commande.mCodesSortie, commande.mCodesSortie + 6, envoyee.mCodesSortie)) {
          EnvoyerCommande(art, commande);
          envoyee = commande;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      art.ArreterVitesseArticulaire();
      // The loop may still finish the period in progress: then send its last codes too.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EnvoyerCommande(art, art.CopierCommande());
      journal.ChangerPhase("stopped");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  std::fclose(fichier);
  AfficherPositions(art, "legs at the end:");
  art.Fermer();
  return etat;
}
