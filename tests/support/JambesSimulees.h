#pragma once
// The simulated legs for the leg-drive tests.

#include <apci3120sim/PiloteVirtuel.h>

// Legs on the virtual clock, `pas` seconds per card read.
apci3120sim::CReglagesJambes ReglerJambesVirtuelles(double pas);
