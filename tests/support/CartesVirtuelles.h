#pragma once
// Common scripts of the virtual driver for the leg-drive tests and benchmarks.

#include <apci3120sim/PiloteVirtuel.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

// One character-device node of this name and minor number.
apci3120sim::CNoeud DecrireCarte(const std::string& nom, unsigned mineur);

// The dev layout with one card, node "0" of minor 0.
void PreparerUneCarte();

// The same, every input channel reading `code`.
void PreparerUneCarteAuxEntrees(std::uint32_t code);

// Input codes 1000 + j on channel j.
std::array<std::uint32_t, 16> CalculerCodesDepuisMille();

// The descriptor the driver handed out for this path (-1 when it never opened).
int TrouverDescripteurOuvert(const std::string& chemin);

// Read failures a card may give during a movement (its errno), and the drive's report of each.
struct CDefautLecture
{
  int mErreur;
  const char* mRapport;
};
inline const CDefautLecture kDefautsLecture[] = {
  {EIO, "ioctl: Input/output error\n"},
  {EBUSY, "ioctl: Device or resource busy\n"},
};
