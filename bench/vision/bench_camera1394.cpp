// The unchanged talvex on the virtual IEEE-1394 camera at 7.5, 30 and 60 frames per second:
// frames the camera sent during tracking against frames the loop processed, and the age of each
// published list (from its frame's arrival in the DMA ring to the loop's line for it, which it
// writes right after publishing), median and 99th percentile.
//   bench_camera1394 TALVEX LIBDC1394SIM   (needs Xvfb and xdotool, starts its own X server)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "support/CCliqueur.h"
#include "support/Constantes.h"
#include "support/ImagesFilm.h"
#include "support/CDossierTemporaire.h"
#include "support/CProcessus.h"
#include "support/CRapportCamera.h"
#include "support/CServeurX.h"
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

void Mesurer(const std::string& talvex, const std::string& prechargement, double cadence)
{
  CDossierTemporaire dossier;
  const std::string rapport = dossier.LireChemin() + "/report";
  // The footage's first image, looped: a still scene, so that the dot clicked is where the click
  // goes however many frames passed before (at 30 frames per second and more, the start of the
  // capture already lets one go by) and however long the click takes.
  CProcessus programme({talvex}, {"LD_PRELOAD=" + prechargement, "DC1394SIM_REPORT=" + rapport,
                                  "DC1394SIM_PACE=" + std::to_string(cadence), "DC1394SIM_FOOTAGE_END=loop",
                                  "DC1394SIM_FOOTAGE=" + LierDebutFilm(dossier.LireChemin(), 1)});
  if (!programme.AttendreSortie(kInvite, 60s)) {
    std::fprintf(stderr, "bench_camera1394: talvex did not start\n");
    return;
  }
  CliquerJusquAuSuivi(programme, kClicU, kClicV, 60s, 1ms);
  // Each loop line is timed as it appears in the output, read every tenth of a millisecond.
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
  const CRapportCamera camera = LireRapportCamera(rapport);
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
  std::printf("| %5.1f | %6.0f | %6.0f | %6.1f %% | %7.1f | %7.1f | %s\n", cadence, envoyees, traitees,
              envoyees > 0 ? 100 * (envoyees - traitees) / envoyees : 0.0, CalculerQuantile(ages, 0.5),
              CalculerQuantile(ages, 0.99), camera.abus.empty() ? "" : "misuse reported");
  std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_camera1394 TALVEX LIBDC1394SIM\n");
    return 2;
  }
  CServeurX serveur;
  std::printf("| frames/s | sent during tracking | processed | dropped | list age median (ms) | p99 (ms) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (double cadence : {7.5, 30.0, 60.0}) {
    Mesurer(argv[1], argv[2], cadence);
  }
  return 0;
}
