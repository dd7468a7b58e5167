#pragma once

#include <optional>
#include <string>

#include <visp3/core/vpImage.h>
#include <visp3/core/vpRGBa.h>

// What the X server shows of a top-level window, read through a connection of the test's own.
// Use it while no other thread of the process draws (the tracker's window is not thread-safe).
struct CFenetre
{
  int x = 0; // position of the window (its border's outer corner) on the screen
  int y = 0;
  int xInterieur = 0; // screen position of pixel (0, 0) of its content
  int yInterieur = 0;
  unsigned int largeur = 0;
  unsigned int hauteur = 0;
};

// The first mapped top-level window with that title, or nothing.
std::optional<CFenetre> ChercherFenetre(const std::string& titre);

// The pixels of that window as the screen shows them (empty image when there is no such window).
vpImage<vpRGBa> LireFenetre(const std::string& titre);

// Destroys that window from a connection of the test's own, as another client may; false when
// there is no such window.
bool DetruireFenetre(const std::string& titre);

// Pixel colours of the overlays.
bool EstRouge(const vpRGBa& p);
bool EstVert(const vpRGBa& p);
