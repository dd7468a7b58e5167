#include "PertePaquets.h"

#include <atomic>
#include <mutex>
#include <random>

#include <dlfcn.h>
#include <gio/gio.h>

namespace
{
// The GigE Vision control port: its packets (discovery, registers) always go through.
const guint16 kPortControle = 3956;

std::mutex gMutex;
double gRatio = 0.0;
std::mt19937 gAlea;
long gArret = -1;
long gTrame = -1;
bool gEntamee = false;

using FEnvoyer = gssize (*)(GSocket*, GSocketAddress*, const gchar*, gsize, GCancellable*, GError**);

FEnvoyer TrouverEnvoi()
{
  static const FEnvoyer envoi = reinterpret_cast<FEnvoyer>(dlsym(RTLD_NEXT, "g_socket_send_to"));
  return envoi;
}

bool EstControle(GSocket* socket)
{
  GSocketAddress* locale = g_socket_get_local_address(socket, nullptr);
  if (locale == nullptr) {
    return false;
  }
  const bool controle =
    G_IS_INET_SOCKET_ADDRESS(locale) && g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(locale)) == kPortControle;
  g_object_unref(locale);
  return controle;
}

// Whether the stream packet of the frame under way is to be dropped.
bool Perdre()
{
  std::lock_guard<std::mutex> verrou(gMutex);
  const bool arretee = gArret >= 0 && gTrame >= gArret;
  const bool perdu = arretee || (gRatio > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(gAlea) < gRatio);
  gEntamee = gEntamee || perdu;
  return perdu;
}
} // namespace

void FixerPertePaquets(double ratio, uint32_t graine)
{
  std::lock_guard<std::mutex> verrou(gMutex);
  gRatio = ratio;
  gAlea.seed(graine);
}

void FixerArretEmission(long trame)
{
  std::lock_guard<std::mutex> verrou(gMutex);
  gArret = trame;
}

bool CommencerTrame(long trame)
{
  std::lock_guard<std::mutex> verrou(gMutex);
  const bool entamee = gEntamee;
  gTrame = trame;
  gEntamee = false;
  return entamee;
}

bool TrameCouranteEntamee()
{
  std::lock_guard<std::mutex> verrou(gMutex);
  return gEntamee;
}

// Aravis's fake camera sends every packet with this GIO call; the program's definition comes first in
// the lookup order, so the library's calls reach it.
extern "C" gssize g_socket_send_to(GSocket* socket, GSocketAddress* adresse, const gchar* donnees, gsize taille,
                                   GCancellable* annulation, GError** erreur)
{
  if (!EstControle(socket) && Perdre()) {
    return static_cast<gssize>(taille); // sent, as far as the camera knows
  }
  return TrouverEnvoi()(socket, adresse, donnees, taille, annulation, erreur);
}
