// talvex: tracks the dots of the target seen by the lab's IEEE-1394 camera.
#include "CVision.h"
#include "Console.h"
#include "PiloteSuivi.h"

int main()
{
  {
    CVision vision;
    PiloterSuivi(vision);
  }
  VerifierSortie();
  return 0;
}
