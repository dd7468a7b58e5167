// talvex: tracks the dots of the target seen by the lab's camera (IEEE-1394 by default).
#include <cstdlib>
#include <string>

#include "ArretSurSignal.h"
#include "CVision.h"
#include "ChoixCamera.h"
#include "Console.h"
#include "PiloteSuivi.h"
#include "StatutsSortie.h"

namespace
{
// Reads the command line, has ChoisirCamera build the camera, then installs the signal handling
// and lets PiloterSuivi drive a CVision that takes the camera over. A bad argument is refused with
// status 2 before any camera is chosen.
const int kStatutEntreeInvalide = 2;

const std::string kAide = std::string("Usage: talvex [--camera KIND[:ID]]\n"
                                      "Tracks the dots of a target: click one dot in the window; the program then\n"
                                      "reports the dots found once a second, ten times.\n") +
                          kAideChoixCamera + "  --help               this text\n" + kStatutsSortieTalvex;

int Refuser(const std::string& raison)
{
  EcrireEtVider(stderr, "talvex: " + raison + " (see talvex --help)\n");
  return kStatutEntreeInvalide;
}
} // namespace

int main(int argc, char** argv)
{
  PreparerConsole();
  std::string choix = "1394";
  bool choisie = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      // Arguments are read left to right, so a bad one before --help is refused first.
      EcrireEtVider(stdout, kAide);
      VerifierSortie();
      return 0;
    }
    if (argument == "--camera" && i + 1 < argc && !choisie) {
      choix = argv[++i];
      choisie = true;
    } else if (argument.rfind("--camera=", 0) == 0 && !choisie) {
      // Skips the nine characters of "--camera=": "--camera=1394" leaves "1394".
      choix = argument.substr(9);
      choisie = true;
    } else if (argument == "--camera" || argument.rfind("--camera=", 0) == 0) {
      // Reached by a repeat, or by a final --camera with no value; choisie tells which.
      return Refuser(choisie ? "--camera given twice" : "--camera needs KIND[:ID]");
    } else {
      return Refuser("unknown argument " + argument);
    }
  }
  std::unique_ptr<CCamera> camera;
  try {
    camera = ChoisirCamera(choix, choisie);
  } catch (const CErreurChoixCamera& e) {
    EcrireEtVider(stderr, std::string("talvex: ") + e.what() + "\n");
    // On POSIX systems the shell sees 255, distinct from the 2 of a refused argument.
    std::exit(-1);
  }

  InstallerArretSurSignal();
  {
    CVision vision(std::move(camera));
    PiloterSuivi(vision);
  }
  VerifierSortie();
  return 0;
}
