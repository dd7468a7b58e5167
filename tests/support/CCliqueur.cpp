/*
 * Clicks on the tracker's window by running xdotool, once or repeatedly from a thread.
 * CliquerJusquAuSuivi keeps a CCliqueur alive while it watches the program's standard error, so
 * the clicking ends when that wait returns.
 */
#include "CCliqueur.h"

#include <chrono>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include "CProcessus.h"
#include "Constantes.h"

extern char** environ;

CCliqueur::CCliqueur(int u, int v) : mX(kOrigineFenetre + u), mY(kOrigineFenetre + v)
{
  mThread = std::thread([this] {
    std::unique_lock<std::mutex> verrou(mMutex);
    while (!mArrete) {
      // The mutex is released during the click, so the destructor can set mArrete while xdotool
      // runs.
      verrou.unlock();
      Cliquer();
      verrou.lock();
      mArret.wait_for(verrou, std::chrono::milliseconds(300), [this] { return mArrete; });
    }
  });
}

CCliqueur::~CCliqueur()
{
  {
    std::lock_guard<std::mutex> verrou(mMutex);
    mArrete = true;
  }
  // Wakes the thread from its 300 ms wait at once; join then has only a click in progress to wait
  // for.
  mArret.notify_all();
  mThread.join();
}

void CCliqueur::Cliquer() const
{
  ::Cliquer(mX - kOrigineFenetre, mY - kOrigineFenetre);
}

void Cliquer(int u, int v)
{
  const std::string x = std::to_string(kOrigineFenetre + u);
  const std::string y = std::to_string(kOrigineFenetre + v);
  const char* const argv[] = {"xdotool", "mousemove", x.c_str(), y.c_str(), "click", "1", nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
    waitpid(pid, nullptr, 0);
  }
}

bool CliquerJusquAuSuivi(CProcessus& programme, int u, int v, std::chrono::milliseconds delai,
                         std::chrono::microseconds pas)
{
  if (!programme.AttendreSortie(kInvite, delai)) {
    return false;
  }
  const CCliqueur cliqueur(u, v);
  return programme.AttendreErreurs(kSuiviLance, delai, pas);
}
