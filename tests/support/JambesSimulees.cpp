/*
 * Prepares settings for simulated legs that run on a virtual clock, and copies a joint command's
 * six codes into the card's eight outputs.
 */
#include "JambesSimulees.h"

#include <legdrive/CGoughArt.h>

apci3120sim::CReglagesJambes ReglerJambesVirtuelles(double pas)
{
  apci3120sim::CReglagesJambes reglages;
  reglages.mHorloge = apci3120sim::CHorlogeJambes::Virtuelle;
  reglages.mPas = pas;
  return reglages;
}

int EnvoyerCommande(CGoughArt& art)
{
  return EnvoyerCommande(art, art.CopierCommande());
}

int EnvoyerCommande(CGoughArt& art, const CCommandeArticulaire& commande)
{
  double codes[8] = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
  // With mVoiesEcriture[0] equal to 3, leg 0's code lands in codes[3]; a channel must lie between
  // 0 and 7.
  for (int k = 0; k < 6; ++k) codes[art.mVoiesEcriture[k]] = commande.mCodesSortie[k];
  return art.EnvoyerTensionsCodeurs(codes);
}
