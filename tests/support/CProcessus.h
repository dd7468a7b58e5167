#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Where a program's standard output goes: a file of its own (read with LireSortie), a full disk
// (/dev/full), a pipe whose reading end is closed, or a pipe read into that file until
// FermerSortie closes its reading end; SIGPIPE is ignored for both pipes.
enum class CSortie
{
  Fichier,
  DisquePlein,
  TubeFerme,
  Tube
};

// How a program is started, beyond where its output goes.
struct CLancement
{
  CSortie sortie = CSortie::Fichier;
  // SIGPIPE with its default action also on a pipe, as a shell starts a pipeline.
  bool sigpipeParDefaut = false;
  // Signals the program inherits as ignored (a background job of a non-interactive shell).
  std::vector<int> signauxIgnores;
  // Descriptors among 0, 1 and 2 that the program finds closed.
  std::vector<int> descripteursFermes;
};

// A program run by a test, its standard output and error going to files of their own.
// The destructor kills it if it still runs.
class CProcessus
{
public:
  // The program's standard output goes where `sortie` says; `environnement` holds "NAME=value"
  // variables added to (or replacing those of) the test's environment.
  explicit CProcessus(const std::vector<std::string>& argv, CSortie sortie = CSortie::Fichier);
  CProcessus(const std::vector<std::string>& argv, const std::vector<std::string>& environnement,
             CSortie sortie = CSortie::Fichier);
  CProcessus(const std::vector<std::string>& argv, const std::vector<std::string>& environnement,
             const CLancement& lancement);
  ~CProcessus();
  CProcessus(const CProcessus&) = delete;
  CProcessus& operator=(const CProcessus&) = delete;

  // Waits until the standard output holds the text; false when the delay ran out or the
  // program ended first.
  bool AttendreSortie(const std::string& texte, std::chrono::milliseconds delai);
  // The same for the standard error, looked at every `pas`.
  bool AttendreErreurs(const std::string& texte, std::chrono::milliseconds delai,
                       std::chrono::microseconds pas = std::chrono::milliseconds(20));

  // Waits for the end of the program and returns its exit status (0 to 255), or -1 when it
  // was killed by a signal or the delay ran out (the program is then killed).
  int Attendre(std::chrono::milliseconds delai);

  std::string LireSortie() const;
  std::string LireErreurs() const;
  // What the standard output got from byte `position` on; `position` moves past it.
  std::string LireSortieDepuis(size_t& position) const;

  void EnvoyerSignal(int signal) const;
  // The signal that ended the program (0 when it exited or still runs).
  int LireSignalDeFin() const { return mSignal; }

  // Whether the program has ended (its status is then kept for Attendre).
  bool Termine();

  // CSortie::Tube: stops reading the program's standard output and closes the pipe's reading
  // end, so that its next writes fail.
  void FermerSortie();

private:
  void LireTube();
  bool AttendreTexte(const std::string& fichier, const std::string& texte, std::chrono::milliseconds delai,
                     std::chrono::microseconds pas);

  pid_t mPid = -1;
  int mStatut = -1;
  int mSignal = 0;
  std::string mFichierSortie;
  std::string mFichierErreurs;
  int mTube = -1; // reading end, CSortie::Tube
  std::atomic<bool> mFermerTube{false};
  std::thread mLecteurTube;
};
