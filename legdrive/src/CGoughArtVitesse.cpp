// The joint velocity loop of CGoughArt.
#include <legdrive/CGoughArt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>

namespace
{

constexpr double kDecalageVitesse = CGoughArt::kDecalageVitesse;
constexpr double kPasDeTemps = CGoughArt::kPasDeTemps;
constexpr unsigned int kSommeilBoucle = 20000; // microseconds

// Adds the offset in the direction of motion; zero stays zero, so a leg told to stand still does
// not creep.
double Decaler(double vitesse)
{
  if (vitesse > 0) return vitesse + kDecalageVitesse;
  if (vitesse < 0) return vitesse - kDecalageVitesse;
  return vitesse;
}

} // namespace

int CGoughArt::EnvoyerVitesseArticulaire(const double* vitesses)
{
  {
    std::lock_guard<std::mutex> verrou(mVerrou);
    for (int k = 0; k < 6; ++k) mVitesses[k] = Decaler(vitesses[k]);
  }
  if (!mArretVitesse) return 0; // the running loop takes the new velocities from its next period

  // A loop asked to stop may still be in its last period: wait for it, so that one loop at most runs.
  AttendreFinBoucle();
  // Cleared before the thread starts: BoucleVitesse tests the flag first and would otherwise end
  // without a single period.
  mArretVitesse = false;
  const int erreur = pthread_create(&mThreadVitesse, nullptr, LancerBoucleVitesse, this);
  if (erreur != 0) {
    // Back to stopped, so that the next call tries to start a loop again instead of relying on one
    // that does not exist.
    mArretVitesse = true;
    errno = erreur;
    std::perror("pthread_create");
    return -1;
  }
  mBoucleAJoindre = true;
  return 0;
}

// Only asks: the loop sees the flag at its next test and may still finish a period.
// AttendreFinBoucle does the waiting.
void CGoughArt::ArreterVitesseArticulaire()
{
  mArretVitesse = true;
}

CCommandeArticulaire CGoughArt::CopierCommande() const
{
  CCommandeArticulaire commande;
  std::lock_guard<std::mutex> verrou(mVerrou);
  std::copy(mCodesSortie, mCodesSortie + 6, commande.mCodesSortie);
  std::copy(mPositionsCibles, mPositionsCibles + 6, commande.mPositionsCibles);
  return commande;
}

void CGoughArt::ChangerHorloge(CHorloge& horloge)
{
  mHorloge = &horloge;
}

void CGoughArt::AttendreFinBoucle()
{
  if (!mBoucleAJoindre) return;
  pthread_join(mThreadVitesse, nullptr);
  mBoucleAJoindre = false;
}

void CGoughArt::BoucleVitesse()
{
  std::cerr << "Lancement" << std::endl;
  std::cerr << "temps : " << kPasDeTemps << std::endl;
  while (!mArretVitesse) {
    double increments[6];
    {
      // Held for the copy alone: IncrementerPositionArticulaire takes mVerrou again further down,
      // and a std::mutex locked twice by one thread would deadlock.
      std::lock_guard<std::mutex> verrou(mVerrou);
      for (int k = 0; k < 6; ++k) increments[k] = mVitesses[k] * kPasDeTemps;
    }
    // Adds the step to the positions just read and only prepares the command; EnvoyerCommande
    // writes it to the card. After a failed reading the former command stays and the loop goes on.
    IncrementerPositionArticulaire(increments);
    mHorloge.load()->Dormir(kSommeilBoucle);
  }
}

void* LancerBoucleVitesse(void* art)
{
  std::cout << "Ici" << std::endl;
  static_cast<CGoughArt*>(art)->BoucleVitesse();
  pthread_exit(nullptr);
}
