#pragma once
// The output code a position command must give a default leg, computed apart from the drive: target x
// gain and then + 4510, each rounded once to double (exactly, whatever the floating-point unit),
// truncated toward zero, then kept within 4510 to 12000. Finite targets only.

int CalculerCodeJambeParDefaut(double cible);
