#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class CProcessus;

// One click of the left button on pixel (u, v) of the tracker's window; returns once xdotool
// has sent it.
void Cliquer(int u, int v);

// Clicks the left button on pixel (u, v) of the tracker's window (which sits at screen
// (100, 100), inside a border of one pixel) with xdotool, again every few tenths of a second until destroyed: a click
// that comes before the window waits for one is dropped by it, the next one is taken.
class CCliqueur
{
public:
  CCliqueur(int u, int v);
  ~CCliqueur();
  CCliqueur(const CCliqueur&) = delete;
  CCliqueur& operator=(const CCliqueur&) = delete;

private:
  void Cliquer() const;

  const int mX;
  const int mY;
  std::mutex mMutex;
  std::condition_variable mArret;
  bool mArrete = false;
  std::thread mThread;
};

// Waits for the program's prompt, then clicks pixel (u, v) of its window until tracking has started
// (kSuiviLance on its standard error), looking every `pas`; false when the delay ran out first.
bool CliquerJusquAuSuivi(CProcessus& programme, int u, int v, std::chrono::milliseconds delai,
                         std::chrono::microseconds pas = std::chrono::milliseconds(20));
