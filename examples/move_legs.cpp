// Moves the six legs of the platform: all of them to one position, then at a constant velocity for a
// few seconds (legs 0, 2 and 4 out, 1, 3 and 5 in), then stops and prints where they ended. Every
// 10 ms it logs the time, the phase, and each leg's target and measured position to a CSV file.
//
// It is the pattern for every program that moves the platform: every argument is checked, and every
// target against the legs' reach, before the first card request; it says what it will move and waits
// for Enter (--yes skips that); SIGINT or SIGTERM stops the motion and holds the legs where they are;
// after the end-of-motion wait it checks that the legs arrived, and sends nothing more if not.
//
// The drive reports each card read and write on standard output; this program writes its own lines
// on standard error.
#include <legdrive/ArgumentsStricts.h>
#include <legdrive/Arrivee.h>
#include <legdrive/CArretSurSignal.h>
#include <legdrive/CGoughArt.h>
#include <legdrive/Confirmation.h>
#include <legdrive/Portee.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Horloge = std::chrono::steady_clock;

const char* const kProgramme = "move_legs";

// Exit statuses (and 128 + the signal when SIGINT or SIGTERM stopped the motion).
constexpr int kReussite = 0;
constexpr int kEchecMouvement = 1; // a card request failed, or the legs did not arrive
constexpr int kRefus = 2;          // a bad command line, a target out of reach, no confirmation

const char* const kUsage =
  "Usage: move_legs [--yes] [LOG.csv [POSITION_M [VELOCITY_M_PER_S [SECONDS]]]]\n"
  "       move_legs --help\n"
  "Moves every leg of the platform to POSITION_M, then legs 0, 2 and 4 out and 1, 3 and 5 in at\n"
  "VELOCITY_M_PER_S for SECONDS, then stops; logs time, phase, targets and measured positions to\n"
  "LOG.csv every 10 ms. Defaults: move_legs.csv 0.09 0.005 2.\n"
  "  POSITION_M        within the legs' reach (0.0091589 to 0.14 with the default parameters)\n"
  "  VELOCITY_M_PER_S  -0.05 to 0.05; the drive adds 0.015 m/s to any non-zero velocity\n"
  "  SECONDS           0.02 to 60; the whole velocity move must stay within reach\n"
  "  --yes             start without asking (for scripts); otherwise it asks on the terminal\n"
  "  --help            print this and touch no card\n"
  // Written by scripts/exit-statuses from doc/exit-statuses.
  // clang-format off
  // exit-statuses: begin
  "Exit status:\n"
  "  0    done, the legs where asked\n"
  "  1    a card request failed, the legs did not arrive, or the log could not be written\n"
  "  2    a bad command line, a target out of reach, a log that cannot be created, or no\n"
  "       confirmation; nothing moved\n"
  "  130  stopped by SIGINT, the legs held where they were\n"
  "  143  stopped by SIGTERM, the legs held where they were\n"
  // exit-statuses: end
  // clang-format on
  ;

struct COptions
{
  bool mAide = false;
  bool mOui = false;
  std::string mJournal = "move_legs.csv";
  double mPosition = 0.09;
  double mVitesse = 0.005;
  double mDuree = 2;
};

// The positions every leg can reach: the intersection of the six legs' reach.
CPortee CalculerPorteeCommune(const CGoughArt& art)
{
  CPortee commune = CalculerPortee(art.mParam[0]);
  for (int k = 1; k < 6; ++k) {
    const CPortee portee = CalculerPortee(art.mParam[k]);
    commune.mMin = std::max(commune.mMin, portee.mMin);
    commune.mMax = std::min(commune.mMax, portee.mMax);
  }
  return commune;
}

bool EstUnNombre(const char* texte)
{
  try {
    LireDecimal("", texte, -HUGE_VAL, HUGE_VAL);
    return true;
  } catch (const CRefus&) {
    return false;
  }
}

COptions LireOptions(int argc, char** argv, const CGoughArt& art)
{
  COptions options;
  std::vector<const char*> valeurs;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      options.mAide = true;
    } else if (std::strcmp(argument, "--yes") == 0 || std::strcmp(argument, "-y") == 0) {
      options.mOui = true;
    } else if (argument[0] == '-' && !(argument[1] >= '0' && argument[1] <= '9') && argument[1] != '.') {
      throw CRefus(std::string("unknown option ") + argument);
    } else {
      valeurs.push_back(argument);
    }
  }
  if (options.mAide) return options;
  if (valeurs.size() > 4) throw CRefus(std::string("too many arguments, from ") + valeurs[4]);
  if (valeurs.size() > 0) {
    if (valeurs[0][0] == '\0' || valeurs[0][0] == '-') {
      throw CRefus(std::string("LOG.csv: \"") + valeurs[0] + "\" is not a file name to write (write ./" + valeurs[0] +
                   " for a name that starts with -)");
    }
    // "move_legs 0.05" would log to a file named 0.05 and move the legs to the default position.
    if (EstUnNombre(valeurs[0])) {
      throw CRefus(std::string("LOG.csv: \"") + valeurs[0] +
                   "\" is a number, not a file name to write (the log comes first; write ./" + valeurs[0] +
                   " for a file of that name)");
    }
    options.mJournal = valeurs[0];
  }
  const CPortee portee = CalculerPorteeCommune(art);
  if (valeurs.size() > 1) options.mPosition = LireDecimal("POSITION_M", valeurs[1], portee.mMin, portee.mMax);
  if (valeurs.size() > 2) options.mVitesse = LireDecimal("VELOCITY_M_PER_S", valeurs[2], -0.05, 0.05);
  if (valeurs.size() > 3) options.mDuree = LireDecimal("SECONDS", valeurs[3], 0.02, 60);
  return options;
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
      if (resultat == 0) {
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

bool AfficherPositions(CGoughArt& art, const char* titre, double* positions)
{
  const int resultat = art.LireCodeurs(positions);
  std::fprintf(stderr, "%s%s\n", titre, resultat == 0 ? "" : " (the card read failed)");
  for (int k = 0; k < 6; ++k) std::fprintf(stderr, "  leg %d: %.6f m\n", k, positions[k]);
  return resultat == 0;
}

std::string DecrireMouvement(const COptions& options)
{
  const double commandee = options.mVitesse == 0 ? 0 : std::abs(options.mVitesse) + CGoughArt::kDecalageVitesse;
  char texte[400];
  std::snprintf(texte, sizeof texte,
                "%s will move every leg of the platform: all six to %g m, then legs 0, 2 and 4 %s and 1, 3 "
                "and 5 %s at %g m/s (%g asked, the drive adds %g) for %g s, up to %g m each.",
                kProgramme, options.mPosition, options.mVitesse >= 0 ? "out" : "in",
                options.mVitesse >= 0 ? "in" : "out", commandee, std::abs(options.mVitesse),
                options.mVitesse == 0 ? 0 : CGoughArt::kDecalageVitesse, options.mDuree, commandee * options.mDuree);
  return texte;
}

// Moves the legs; returns the exit status.
int Deplacer(CGoughArt& art, CArretSurSignal& arret, const COptions& options, CJournal& journal)
{
  // To the position: compute the codes, send them to the legs' outputs, wait for the legs, check.
  journal.ChangerPhase("absolute");
  const double p = options.mPosition;
  const double cibles[6] = {p, p, p, p, p, p};
  art.AllerEnPositionArticulaireAbsolue(cibles);
  const int envoi = arret.EnvoyerCommande();
  if (arret.EstDemande()) return arret.StatutSortie();
  if (envoi != 0) {
    std::fprintf(stderr, "%s: the card write failed: the legs may not move\n", kProgramme);
    return kEchecMouvement;
  }
  const int attente = art.AttendreFinMvt();
  if (arret.EstDemande()) return arret.StatutSortie();
  if (attente != 0) {
    std::fprintf(stderr, "%s: the legs could not be read while they moved to %g m: nothing more sent\n", kProgramme, p);
    return kEchecMouvement;
  }
  if (VerifierArrivee(art) != 0) {
    std::fprintf(stderr, "%s: the legs did not reach %g m: nothing more sent\n", kProgramme, p);
    return kEchecMouvement;
  }

  // At the velocity: the loop computes new codes each period; forward each new set to the card.
  journal.ChangerPhase("velocity");
  const double v = options.mVitesse;
  const double vitesses[6] = {v, -v, v, -v, v, -v};
  if (art.EnvoyerVitesseArticulaire(vitesses) != 0) return kEchecMouvement;
  int etat = kReussite;
  const auto fin = Horloge::now() + std::chrono::duration<double>(options.mDuree);
  CCommandeArticulaire envoyee = art.CopierCommande();
  while (Horloge::now() < fin && !arret.EstDemande() && etat == kReussite) {
    const CCommandeArticulaire commande = art.CopierCommande();
    if (!std::equal(commande.mCodesSortie, commande.mCodesSortie + 6, envoyee.mCodesSortie)) {
      // The check before the move allows for every period; a target out of reach here is a fault.
      for (int k = 0; k < 6 && etat == kReussite; ++k) {
        if (!EstAPortee(art.mParam[k], commande.mPositionsCibles[k])) {
          std::fprintf(stderr, "%s: leg %d: the velocity loop's target %g m is out of reach: stopped\n", kProgramme, k,
                       commande.mPositionsCibles[k]);
          etat = kEchecMouvement;
        }
      }
      if (etat == kReussite && arret.EnvoyerCommande(commande) != 0 && !arret.EstDemande()) {
        std::fprintf(stderr, "%s: the card write failed during the velocity move: stopped\n", kProgramme);
        etat = kEchecMouvement;
      }
      envoyee = commande;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  art.ArreterVitesseArticulaire();
  if (arret.EstDemande()) return arret.StatutSortie();
  if (etat != kReussite) return etat;
  // The loop may still finish the period in progress: then send its last codes too.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (arret.EnvoyerCommande() != 0 && !arret.EstDemande()) return kEchecMouvement;
  journal.ChangerPhase("stopped");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return arret.EstDemande() ? arret.StatutSortie() : kReussite;
}

// The log's owner: closes it on every way out of main (the last close, checked, releases it first).
struct CFermerFichier
{
  void operator()(std::FILE* fichier) const { std::fclose(fichier); }
};

} // namespace

int main(int argc, char** argv)
{
  CGoughArt art;
  COptions options;
  try {
    options = LireOptions(argc, argv, art);
    if (options.mAide) {
      std::fputs(kUsage, stdout);
      return kReussite;
    }
    const double p = options.mPosition;
    const double cibles[6] = {p, p, p, p, p, p};
    const double vitesses[6] = {options.mVitesse,  -options.mVitesse, options.mVitesse,
                                -options.mVitesse, options.mVitesse,  -options.mVitesse};
    VerifierPortee(art, cibles);
    VerifierPorteeVitesse(art, cibles, vitesses, options.mDuree);
  } catch (const CRefus& refus) {
    std::fprintf(stderr, "%s: %s\n", kProgramme, refus.what());
    return kRefus;
  }

  // Before any thread: the drive's velocity loop and the log's must not take the signals.
  CArretSurSignal arret(art, kProgramme);

  std::unique_ptr<std::FILE, CFermerFichier> fichier(std::fopen(options.mJournal.c_str(), "w"));
  if (!fichier) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramme, options.mJournal.c_str(), std::strerror(errno));
    return kRefus;
  }

  art.Ouvrir();
  double positions[6];
  if (!AfficherPositions(art, "legs at the start:", positions)) {
    std::fprintf(stderr, "%s: the legs cannot be read: nothing moved\n", kProgramme);
    return kEchecMouvement;
  }
  if (!ConfirmerMouvement(kProgramme, DecrireMouvement(options) + " Clear the platform first.", options.mOui)) {
    return kRefus;
  }

  int etat;
  {
    CJournal journal(art, fichier.get());
    etat = Deplacer(art, arret, options, journal);
  }
  // Closed here, where a failed write shows: the log did not reach the disk.
  if (std::fclose(fichier.release()) != 0) {
    std::fprintf(stderr, "%s: %s: the log could not be written\n", kProgramme, options.mJournal.c_str());
    if (etat == kReussite) etat = kEchecMouvement;
  }
  AfficherPositions(art, etat > 128 ? "legs at the end (stopped by a signal):" : "legs at the end:", positions);
  art.Fermer();
  return etat;
}
