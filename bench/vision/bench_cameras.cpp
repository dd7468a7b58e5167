// The unchanged talvex on the GenICam camera (the fake GigE Vision camera over the loopback
// interface) and on the V4L2 device (the virtual one, preloaded), at 7.5 and 30 frames per second:
// frames the camera sent during tracking against frames the loop processed, and the age of each
// published list (from its frame's arrival, as the camera's report dates it, to the loop's line for
// it, which it writes right after publishing), median and 99th percentile.
//   bench_cameras TALVEX LIBV4L2SIM   (needs Xvfb and xdotool; the GigE server is the build's)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/CCliqueur.h"
#include "support/CDossierTemporaire.h"
#include "support/CProcessus.h"
#include "support/CRapportCamera.h"
#include "support/CServeurGigE.h"
#include "support/CServeurX.h"
#include "support/Constantes.h"
#include "support/ImagesFilm.h"
#include "support/Statistiques.h"

namespace
{
using namespace std::chrono_literals;
// The first frames after the click waited in the ring while the operator clicked: left out.
constexpr size_t kTramesEnAttente = 5;

double Maintenant()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The times at which the loop's lines came out, read every tenth of a millisecond, until the end.
std::vector<double> SuivrePublications(CProcessus& programme)
{
  std::vector<double> publications;
  size_t position = 0;
  std::string reste;
  for (bool fin = false; !fin;) {
    fin = programme.Termine();
    reste += programme.LireSortieDepuis(position);
    const double t = Maintenant();
    for (size_t p; (p = reste.find('\n')) != std::string::npos; reste.erase(0, p + 1)) {
      if (reste.substr(0, p).find(" dots are detected") != std::string::npos) {
        publications.push_back(t);
      }
    }
    std::this_thread::sleep_for(100us);
  }
  programme.Attendre(60s);
  return publications;
}

void Ecrire(const char* genre, double cadence, const std::vector<double>& publications, const CRapportCamera& camera)
{
  std::vector<double> ages;
  for (size_t i = kTramesEnAttente; i < publications.size() && i + 1 < camera.trames.size(); ++i) {
    ages.push_back(1000 * (publications[i] - camera.trames[i + 1].arrivee));
  }
  double envoyees = 0;
  if (camera.trames.size() > kTramesEnAttente + 1) {
    const auto& premiere = camera.trames[kTramesEnAttente + 1];
    envoyees = std::round((camera.trames.back().arrivee - premiere.arrivee) * cadence) + 1;
  }
  const double traitees = publications.size() > kTramesEnAttente ? publications.size() - kTramesEnAttente : 0;
  std::printf("| %-7s | %5.1f | %6.0f | %6.0f | %6.1f %% | %7.1f | %7.1f | %s\n", genre, cadence, envoyees, traitees,
              envoyees > 0 ? 100 * (envoyees - traitees) / envoyees : 0.0, CalculerQuantile(ages, 0.5),
              CalculerQuantile(ages, 0.99), camera.abus.empty() ? "" : "misuse reported");
  std::fflush(stdout);
}

void MesurerGenICam(const std::string& talvex, double cadence)
{
  // The footage's first image, looped: a still scene, so that the dot clicked is where the click goes.
  CDossierTemporaire dossier;
  CServeurGigE serveur(
    {"--pace", std::to_string(cadence), "--footage", LierDebutFilm(dossier.LireChemin(), 1), "--footage-end", "loop"});
  CProcessus programme({talvex, "--camera", std::string("genicam:") + CServeurGigE::kAdresse});
  if (!programme.AttendreSortie(kInvite, 60s)) {
    std::fprintf(stderr, "bench_cameras: talvex did not start on the GenICam camera\n");
    return;
  }
  CliquerJusquAuSuivi(programme, kClicU, kClicV, 60s, 1ms);
  const auto publications = SuivrePublications(programme);
  Ecrire("genicam", cadence, publications, serveur.Arreter());
}

void MesurerV4L2(const std::string& talvex, const std::string& prechargement, double cadence)
{
  CDossierTemporaire dossier;
  const std::string rapport = dossier.LireChemin() + "/report";
  CProcessus programme({talvex, "--camera", "v4l2"},
                       {"LD_PRELOAD=" + prechargement, "V4L2SIM_REPORT=" + rapport,
                        "V4L2SIM_PACE=" + std::to_string(cadence), "V4L2SIM_FOOTAGE_END=loop",
                        "V4L2SIM_FOOTAGE=" + LierDebutFilm(dossier.LireChemin(), 1)});
  if (!programme.AttendreSortie(kInvite, 60s)) {
    std::fprintf(stderr, "bench_cameras: talvex did not start on the V4L2 device\n");
    return;
  }
  CliquerJusquAuSuivi(programme, kClicU, kClicV, 60s, 1ms);
  const auto publications = SuivrePublications(programme);
  Ecrire("v4l2", cadence, publications, LireRapportCamera(rapport));
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_cameras TALVEX LIBV4L2SIM\n");
    return 2;
  }
  CServeurX serveur;
  std::printf("| camera | frames/s | sent during tracking | processed | lost | list age median (ms) | p99 (ms) |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (double cadence : {7.5, 30.0}) {
    MesurerGenICam(argv[1], cadence);
    MesurerV4L2(argv[1], argv[2], cadence);
  }
  return 0;
}
