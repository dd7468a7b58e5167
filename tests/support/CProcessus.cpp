/*
 * Runs a program as a child process, with its standard output and error kept in temporary files
 * that can be read while it runs. The constructor prepares environment, descriptors and signals,
 * then spawns; in the Tube mode a thread copies the pipe into the output file, so the reading
 * methods work the same way. Waiting is done by polling, and Termine is where a normal end is
 * noticed and the status stored. mPid is the shared state: positive while the child is still to be
 * reaped, -1 afterwards.
 */
#include "CProcessus.h"

#include "Fichiers.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// Tests run side by side: each program they start has a virtual IEEE-1394 bus of its own, unless
// the test names a directory for programs to share one (DC1394SIM_BUS).
const bool gBusSepares = (setenv("DC1394SIM_BUS", "", 0), true);
} // namespace

CProcessus::CProcessus(const std::vector<std::string>& argv, CSortie sortie) : CProcessus(argv, {}, sortie) {}

CProcessus::CProcessus(const std::vector<std::string>& argv, const std::vector<std::string>& environnement,
                       CSortie sortie)
  : CProcessus(argv, environnement, CLancement{sortie, false, {}, {}})
{
}

CProcessus::CProcessus(const std::vector<std::string>& argv, const std::vector<std::string>& environnement,
                       const CLancement& lancement)
  : mFichierSortie(CreerFichierTemporaire("out-")), mFichierErreurs(CreerFichierTemporaire("err-"))
{
  std::vector<std::string> variables = environnement;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string variable = *e;
    // The name keeps its '=', so a given "DISPLAY=" replaces the inherited DISPLAY but not a
    // variable whose name merely begins that way.
    const std::string nom = variable.substr(0, variable.find('=') + 1);
    bool remplacee = false;
    for (const std::string& v : environnement) {
      remplacee = remplacee || v.rfind(nom, 0) == 0;
    }
    if (!remplacee) {
      variables.push_back(variable);
    }
  }
  std::vector<char*> env;
  for (const std::string& v : variables) {
    // These pointers borrow from the strings in variables, which must not change or go away before
    // the spawn.
    env.push_back(const_cast<char*>(v.c_str()));
  }
  env.push_back(nullptr);
  std::vector<char*> arguments;
  for (const std::string& a : argv) {
    arguments.push_back(const_cast<char*>(a.c_str()));
  }
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  int tube[2] = {-1, -1};
  struct sigaction ancienSigpipe = {};
  if (lancement.sortie == CSortie::TubeFerme || lancement.sortie == CSortie::Tube) {
    if (pipe(tube) != 0) {
      throw std::runtime_error("pipe failed");
    }
    // Descriptor 1 must be made from the write end before that end is closed in the child.
    posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
    posix_spawn_file_actions_addclose(&actions, tube[0]);
    posix_spawn_file_actions_addclose(&actions, tube[1]);
    // An ignored signal stays ignored in the program started.
    struct sigaction ignorer = {};
    ignorer.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignorer, &ancienSigpipe);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1,
                                     lancement.sortie == CSortie::DisquePlein ? "/dev/full" : mFichierSortie.c_str(),
                                     O_WRONLY | O_TRUNC, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, mFichierErreurs.c_str(), O_WRONLY | O_TRUNC, 0);
  for (int fd : lancement.descripteursFermes) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  posix_spawnattr_t attributs;
  posix_spawnattr_init(&attributs);
  sigset_t parDefaut;
  sigemptyset(&parDefaut);
  // Undoes, for the child alone, the ignored SIGPIPE it would inherit: a write to a closed pipe
  // then kills it instead of failing with EPIPE.
  if (lancement.sigpipeParDefaut) {
    sigaddset(&parDefaut, SIGPIPE);
  }
  posix_spawnattr_setsigdefault(&attributs, &parDefaut);
  posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGDEF);
  std::vector<struct sigaction> anciens(lancement.signauxIgnores.size());
  for (size_t i = 0; i < lancement.signauxIgnores.size(); ++i) {
    struct sigaction ignorer = {};
    ignorer.sa_handler = SIG_IGN;
    // Signal dispositions belong to the whole test process, so the old ones are kept and put back
    // right after the spawn.
    sigaction(lancement.signauxIgnores[i], &ignorer, &anciens[i]);
  }
  const int erreur = posix_spawn(&mPid, arguments[0], &actions, &attributs, arguments.data(), env.data());
  for (size_t i = 0; i < lancement.signauxIgnores.size(); ++i) {
    sigaction(lancement.signauxIgnores[i], &anciens[i], nullptr);
  }
  posix_spawnattr_destroy(&attributs);
  posix_spawn_file_actions_destroy(&actions);
  if (lancement.sortie == CSortie::TubeFerme || lancement.sortie == CSortie::Tube) {
    sigaction(SIGPIPE, &ancienSigpipe, nullptr);
    // While the parent held this write end, the reader would never see the end of the pipe.
    close(tube[1]);
    if (lancement.sortie == CSortie::Tube) {
      mTube = tube[0];
      mLecteurTube = std::thread(&CProcessus::LireTube, this);
    } else {
      close(tube[0]); // the program's writes now fail
    }
  }
  if (erreur != 0) {
    throw std::runtime_error("cannot start " + argv.front());
  }
}

// Runs in its own thread until the pipe ends or FermerSortie asks it to stop.
void CProcessus::LireTube()
{
  std::ofstream fichier(mFichierSortie, std::ios::binary | std::ios::app);
  pollfd attente{mTube, POLLIN, 0};
  while (!mFermerTube) {
    // The 20 ms limit lets the loop look at mFermerTube again even when the program prints
    // nothing.
    if (poll(&attente, 1, 20) <= 0) {
      continue;
    }
    char tampon[4096];
    const ssize_t lus = read(mTube, tampon, sizeof tampon);
    if (lus <= 0) {
      break;
    }
    fichier.write(tampon, lus);
    // Without the flush, AttendreSortie and LireSortie would miss text still held in the stream's
    // buffer.
    fichier.flush();
  }
}

// The thread is joined before the descriptor is closed, so it cannot read from a number that has
// been closed or reused. A second call, such as the destructor's, finds nothing left to do.
void CProcessus::FermerSortie()
{
  mFermerTube = true;
  if (mLecteurTube.joinable()) {
    mLecteurTube.join();
  }
  if (mTube >= 0) {
    close(mTube);
    mTube = -1;
  }
}

CProcessus::~CProcessus()
{
  FermerSortie();
  if (!Termine()) {
    kill(mPid, SIGKILL);
    waitpid(mPid, nullptr, 0);
  }
  std::remove(mFichierSortie.c_str());
  std::remove(mFichierErreurs.c_str());
}

// Not a mere query: the call that finds the child ended also reaps it and stores its result.
// Setting mPid to -1 then keeps later calls from signalling or waiting for a process number the
// system may have given to another.
bool CProcessus::Termine()
{
  if (mPid < 0) {
    return true;
  }
  int etat = 0;
  if (waitpid(mPid, &etat, WNOHANG) != mPid) {
    return false;
  }
  // An exit with 6 gives status 6 and signal 0; a death by SIGKILL gives status -1 and signal 9.
  mStatut = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  mSignal = WIFSIGNALED(etat) ? WTERMSIG(etat) : 0;
  mPid = -1;
  return true;
}

bool CProcessus::AttendreTexte(const std::string& fichier, const std::string& texte, std::chrono::milliseconds delai,
                               std::chrono::microseconds pas)
{
  const auto limite = std::chrono::steady_clock::now() + delai;
  while (std::chrono::steady_clock::now() < limite) {
    if (LireFichier(fichier).find(texte) != std::string::npos) {
      return true;
    }
    if (Termine()) {
      // Reads once more, since the program may have written the text between the last look and its
      // end.
      return LireFichier(fichier).find(texte) != std::string::npos;
    }
    std::this_thread::sleep_for(pas);
  }
  return false;
}

bool CProcessus::AttendreSortie(const std::string& texte, std::chrono::milliseconds delai)
{
  return AttendreTexte(mFichierSortie, texte, delai, std::chrono::milliseconds(20));
}

bool CProcessus::AttendreErreurs(const std::string& texte, std::chrono::milliseconds delai,
                                 std::chrono::microseconds pas)
{
  return AttendreTexte(mFichierErreurs, texte, delai, pas);
}

// Past the delay the child is killed and reaped, and the result is -1. Once the child has ended,
// further calls return the stored status at once.
int CProcessus::Attendre(std::chrono::milliseconds delai)
{
  const auto limite = std::chrono::steady_clock::now() + delai;
  while (!Termine()) {
    if (std::chrono::steady_clock::now() >= limite) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
      mPid = -1;
      mStatut = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return mStatut;
}

void CProcessus::EnvoyerSignal(int signal) const
{
  // The test matters: kill with -1 would signal every process the user may signal.
  if (mPid > 0) {
    kill(mPid, signal);
  }
}

std::string CProcessus::LireSortie() const
{
  return LireFichier(mFichierSortie);
}

// The caller keeps the position between calls: from 0, with 12 bytes in the file, it gets those 12
// and the position becomes 12, so the next call returns only what came after.
std::string CProcessus::LireSortieDepuis(size_t& position) const
{
  std::ifstream flux(mFichierSortie, std::ios::binary);
  flux.seekg(static_cast<std::streamoff>(position));
  std::ostringstream suite;
  suite << flux.rdbuf();
  const std::string texte = suite.str();
  position += texte.size();
  return texte;
}

std::string CProcessus::LireErreurs() const
{
  return LireFichier(mFichierErreurs);
}
