#pragma once

#include <string>

#include <visp3/gui/vpDisplayX.h>

struct _XDisplay; // Xlib's Display, whose header defines macros that other headers cannot bear

// The image window of the tracker: ViSP's X11 window (not safe for concurrent use from two
// threads, so the tracker hands it from one thread to the other), made to survive its loss.
// Xlib ends the process on an X error or on a lost X server; on this window's connection both
// are recorded instead, and showing a frame on a lost window throws as any display failure.
class CAffichage : public vpDisplayX
{
public:
  CAffichage() = default;
  ~CAffichage() override;
  CAffichage(const CAffichage&) = delete;
  CAffichage& operator=(const CAffichage&) = delete;

  // Opens the window of I's size at (x, y) as vpDisplayX does, on a connection of its own.
  void init(vpImage<unsigned char>& I, int x, int y, const std::string& titre);

  // True once the window or its X server is lost (an X error on its connection, such as the
  // window destroyed by another client, or the connection broken). Waits for the X server's
  // answer to what was sent before.
  bool EstPerdue();

protected:
  using vpDisplayX::displayImage;
  // Throws vpDisplayException when the window is lost.
  void displayImage(const vpImage<unsigned char>& I) override;
  void closeDisplay() override;

private:
  _XDisplay* mConnexion = nullptr;
};
