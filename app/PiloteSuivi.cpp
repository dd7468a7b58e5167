/*
 * Runs one tracking session on the calling thread, sleeping before each report so that the first
 * comes one period after the launch.
 */
#include "PiloteSuivi.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "Console.h"

void PiloterSuivi(CVision& vision, std::chrono::microseconds periode)
{
  if (vision.InitCamera() != 0) {
    // The shell sees this as 255. exit() does not destroy the callers' local objects, vision
    // included.
    std::exit(-1);
  }
  vision.LancerSuivi(); // on failure it has said why; the reports come all the same

  for (int rapport = 0; rapport < kNombreRapports; ++rapport) {
    std::this_thread::sleep_for(periode);
    const auto points = vision.Points();
    int n = 0;
    for (const vpDot2& dot : *points) {
      std::ostringstream ligne;
      ligne << "Point " << n << " : " << dot.getCog().get_u() << " " << dot.getCog().get_v() << "\n";
      EcrireEtVider(stdout, ligne.str());
      ++n;
    }
  }

  vision.ArreterSuivi();
}
