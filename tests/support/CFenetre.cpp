/*
 * Finds a viewable window by its exact title, then reads its geometry or pixels, or destroys it.
 * Each of these operations opens its own X connection, searches with Trouver, and closes the
 * connection on every return path through CConnexion. The colour tests at the end classify single
 * pixels by fixed thresholds.
 */
#include "CFenetre.h"

#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
struct CFermeture
{
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using CConnexion = std::unique_ptr<Display, CFermeture>;

// Looks only at direct children of the root, so a window that a window manager has put inside a
// frame is not found.
std::optional<Window> Trouver(Display* d, const std::string& titre)
{
  Window racine = 0;
  Window parent = 0;
  Window* enfants = nullptr;
  unsigned int nombre = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &racine, &parent, &enfants, &nombre)) {
    return std::nullopt;
  }
  std::optional<Window> trouvee;
  for (unsigned int i = 0; i < nombre && !trouvee; ++i) {
    char* nom = nullptr;
    XWindowAttributes attributs;
    // The name is allocated by Xlib and must be freed whether or not it matches the title.
    if (XFetchName(d, enfants[i], &nom) && nom != nullptr) {
      if (titre == nom && XGetWindowAttributes(d, enfants[i], &attributs) && attributs.map_state == IsViewable) {
        trouvee = enfants[i];
      }
      XFree(nom);
    }
  }
  if (enfants != nullptr) {
    XFree(enfants);
  }
  return trouvee;
}
} // namespace

std::optional<CFenetre> ChercherFenetre(const std::string& titre)
{
  CConnexion d(XOpenDisplay(nullptr));
  if (!d) {
    return std::nullopt;
  }
  const auto fenetre = Trouver(d.get(), titre);
  if (!fenetre) {
    return std::nullopt;
  }
  XWindowAttributes attributs;
  XGetWindowAttributes(d.get(), *fenetre, &attributs);
  int x = 0;
  int y = 0;
  Window enfant = 0;
  // Translating (0, 0) gives the content's origin, inside the border: (101, 101) for a window at
  // (100, 100) with a border of one pixel.
  XTranslateCoordinates(d.get(), *fenetre, DefaultRootWindow(d.get()), 0, 0, &x, &y, &enfant);
  return CFenetre{attributs.x,
                  attributs.y,
                  x,
                  y,
                  static_cast<unsigned int>(attributs.width),
                  static_cast<unsigned int>(attributs.height)};
}

bool DetruireFenetre(const std::string& titre)
{
  CConnexion d(XOpenDisplay(nullptr));
  if (!d) {
    return false;
  }
  const auto fenetre = Trouver(d.get(), titre);
  if (!fenetre) {
    return false;
  }
  XDestroyWindow(d.get(), *fenetre);
  // Sends the request and waits until the server has processed it, before the connection closes.
  XSync(d.get(), False);
  return true;
}

vpImage<vpRGBa> LireFenetre(const std::string& titre)
{
  vpImage<vpRGBa> pixels;
  CConnexion d(XOpenDisplay(nullptr));
  if (!d) {
    return pixels;
  }
  const auto fenetre = Trouver(d.get(), titre);
  if (!fenetre) {
    return pixels;
  }
  XWindowAttributes attributs;
  XGetWindowAttributes(d.get(), *fenetre, &attributs);
  XImage* image = XGetImage(d.get(), *fenetre, 0, 0, static_cast<unsigned int>(attributs.width),
                            static_cast<unsigned int>(attributs.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return pixels;
  }
  // vpImage takes the height first, and is indexed by row v, then column u.
  pixels.resize(static_cast<unsigned int>(attributs.height), static_cast<unsigned int>(attributs.width));
  for (int v = 0; v < attributs.height; ++v) {
    for (int u = 0; u < attributs.width; ++u) {
      const unsigned long p = XGetPixel(image, u, v);
      // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF2010
      // gives (255, 32, 16).
      pixels[v][u] = vpRGBa(static_cast<unsigned char>((p & image->red_mask) >> 16),
                            static_cast<unsigned char>((p & image->green_mask) >> 8),
                            static_cast<unsigned char>(p & image->blue_mask));
    }
  }
  XDestroyImage(image);
  return pixels;
}

bool EstRouge(const vpRGBa& p)
{
  return p.R > 200 && p.G < 60 && p.B < 60;
}

bool EstVert(const vpRGBa& p)
{
  return p.G > 200 && p.R < 60 && p.B < 60;
}
