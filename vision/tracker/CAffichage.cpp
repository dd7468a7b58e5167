#include "CAffichage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

#include <visp3/core/vpDisplayException.h>

namespace
{
// The connections of our windows, and those of them that are lost. Xlib calls its handlers on
// whichever thread made the call that met the failure.
std::mutex gMutexConnexions;
std::set<Display*> gConnexions;
std::set<Display*> gConnexionsPerdues;
XErrorHandler gErreurPrecedente = nullptr;
XIOErrorHandler gErreurESPrecedente = nullptr;

// Set while this thread opens one of our windows: the connection it opens is ours.
thread_local bool tOuverture = false;
thread_local Display* tOuverte = nullptr;
thread_local bool tConnexionRefusee = false; // no connection could be opened

bool EstNotre(Display* d)
{
  std::lock_guard<std::mutex> verrou(gMutexConnexions);
  return gConnexions.count(d) != 0;
}

void MarquerPerdue(Display* d)
{
  std::lock_guard<std::mutex> verrou(gMutexConnexions);
  gConnexionsPerdues.insert(d);
}

int SurErreurX(Display* d, XErrorEvent* e)
{
  if (EstNotre(d)) {
    MarquerPerdue(d);
    return 0;
  }
  return gErreurPrecedente != nullptr ? gErreurPrecedente(d, e) : 0;
}

// Xlib's default would print and exit; on our connections the exit handler below follows.
int SurErreurES(Display* d)
{
  if (EstNotre(d)) {
    return 0;
  }
  return gErreurESPrecedente != nullptr ? gErreurESPrecedente(d) : 0;
}

// Returning, instead of exiting, leaves the connection dead: Xlib's calls on it do nothing.
// Xlib took the display's user lock for its exit; released here, or every other thread that
// touches the display (the one that closes the window) would wait for it forever.
// Xlib (1.8) also released the display's own lock for the exit, and the call that met the loss
// releases it again once the handler returns: it is taken back here, so that the two releases
// match two locks instead of one release unlocking a free mutex.
void SurConnexionPerdue(Display* d, void*)
{
  MarquerPerdue(d);
  XUnlockDisplay(d);
  LockDisplay(d);
}

// ViSP only says that the window failed: which display, and why, is said first.
void DireConnexionImpossible()
{
  const char* affichage = std::getenv("DISPLAY");
  const std::string raison = affichage == nullptr || *affichage == '\0'
                               ? "cannot open the X display: DISPLAY is not set"
                               : std::string("cannot open the X display ") + affichage +
                                   ": no X server answers there (or it refuses this program)";
  const std::string ligne = std::string(program_invocation_short_name) + ": " + raison + "\n";
  std::fwrite(ligne.data(), 1, ligne.size(), stderr);
  std::fflush(stderr);
}

void InstallerGestionnaires()
{
  static std::once_flag fait;
  std::call_once(fait, [] {
    gErreurPrecedente = XSetErrorHandler(SurErreurX);
    gErreurESPrecedente = XSetIOErrorHandler(SurErreurES);
  });
}
} // namespace

// ViSP opens its window's connection itself and keeps it private: the connection opened while
// one of our windows is initialised is taken here, to give it the exit handler of lost servers.
extern "C" Display* XOpenDisplay(const char* nom)
{
  using COuverture = Display* (*)(const char*);
  static const auto ouvrir = reinterpret_cast<COuverture>(dlsym(RTLD_NEXT, "XOpenDisplay"));
  Display* d = ouvrir(nom);
  if (d == nullptr && tOuverture) {
    tConnexionRefusee = true;
  }
  if (d != nullptr && tOuverture) {
    {
      std::lock_guard<std::mutex> verrou(gMutexConnexions);
      gConnexions.insert(d);
    }
    XSetIOErrorExitHandler(d, SurConnexionPerdue, nullptr);
    tOuverte = d;
  }
  return d;
}

// A connection closed is forgotten (after the close, whose own errors on a lost window are ours).
extern "C" int XCloseDisplay(Display* d)
{
  using CFermeture = int (*)(Display*);
  static const auto fermer = reinterpret_cast<CFermeture>(dlsym(RTLD_NEXT, "XCloseDisplay"));
  const int resultat = fermer(d);
  {
    std::lock_guard<std::mutex> verrou(gMutexConnexions);
    gConnexions.erase(d);
    gConnexionsPerdues.erase(d);
  }
  if (tOuverte == d) {
    tOuverte = nullptr;
  }
  return resultat;
}

CAffichage::~CAffichage()
{
  closeDisplay();
}

void CAffichage::init(vpImage<unsigned char>& I, int x, int y, const std::string& titre)
{
  InstallerGestionnaires();
  closeDisplay();
  tOuverture = true;
  tOuverte = nullptr;
  tConnexionRefusee = false;
  try {
    vpDisplayX::init(I, x, y, titre);
  } catch (...) {
    tOuverture = false;
    if (tConnexionRefusee) {
      DireConnexionImpossible();
    }
    throw;
  }
  tOuverture = false;
  mConnexion = tOuverte;
}

bool CAffichage::EstPerdue()
{
  if (mConnexion == nullptr) {
    return false;
  }
  XSync(mConnexion, False);
  std::lock_guard<std::mutex> verrou(gMutexConnexions);
  return gConnexionsPerdues.count(mConnexion) != 0;
}

void CAffichage::displayImage(const vpImage<unsigned char>& I)
{
  vpDisplayX::displayImage(I);
  if (EstPerdue()) {
    throw vpDisplayException(vpDisplayException::connexionError, "The window or its X server is lost");
  }
}

void CAffichage::closeDisplay()
{
  vpDisplayX::closeDisplay();
  mConnexion = nullptr;
}
