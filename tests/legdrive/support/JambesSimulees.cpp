/*
 * Prepares settings for legs on a virtual clock and writes a drive's command to its card outputs.
 */
#include "JambesSimulees.h"

#include <legdrive/CGoughArt.h>

apci3120sim::CReglagesJambes ReglerJambesVirtuelles(double step) {
  apci3120sim::CReglagesJambes settings;
  settings.mHorloge = apci3120sim::CHorlogeJambes::Virtuelle;
  settings.mPas = step;
  return settings;
}

int EnvoyerCommande(CGoughArt& art) {
  const CCommandeArticulaire commande = art.CopierCommande();
  double codes[8] = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
  // Commands go by leg, outputs by channel; channels without a leg keep 5000.
  for (int k = 0; k < 6; ++k) codes[art.mVoiesEcriture[k]] = commande.mCodesSortie[k];
  return art.EnvoyerTensionsCodeurs(codes);
}
