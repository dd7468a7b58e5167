// talvex: tracks the dots of the target seen by the lab's IEEE-1394 camera.
#include "ArretSurSignal.h"
#include "CVision.h"
#include "Console.h"
#include "PiloteSuivi.h"

int main()
{
  InstallerArretSurSignal();
  {
    CVision vision;
    PiloterSuivi(vision);
  }
  VerifierSortie();
  return 0;
}
