#pragma once
// The simulated legs for the leg-drive tests, and the step a program adds to move them: sending the
// codes of the last position command to the legs' outputs.

#include <apci3120sim/PiloteVirtuel.h>

class CGoughArt;
struct CCommandeArticulaire;

// Legs on the virtual clock, `pas` seconds per card read.
apci3120sim::CReglagesJambes ReglerJambesVirtuelles(double pas);

// Sends the codes of the last position command, leg k's to output mVoiesEcriture[k] (outputs that
// no leg uses get the lowest code the write sends). Returns the card write's result.
int EnvoyerCommande(CGoughArt& art);
// The same for that command.
int EnvoyerCommande(CGoughArt& art, const CCommandeArticulaire& commande);
