/*
 * Builds leg settings on the virtual clock, other fields keeping their defaults.
 */
#include "JambesSimulees.h"

apci3120sim::CReglagesJambes ReglerJambesVirtuelles(double pas)
{
  apci3120sim::CReglagesJambes reglages;
  reglages.mHorloge = apci3120sim::CHorlogeJambes::Virtuelle;
  reglages.mPas = pas;
  return reglages;
}
