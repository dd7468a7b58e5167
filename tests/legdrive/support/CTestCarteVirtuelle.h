#pragma once
// Common scripts of the virtual driver for the leg-drive tests.

#include <apci3120sim/PiloteVirtuel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Every test starts from a virtual driver with no card directory.
class CTestCarteVirtuelle : public ::testing::Test {
protected:
  void SetUp() override { apci3120sim::Reinitialiser(); }
};

// One character-device node of this name and minor number.
apci3120sim::CNoeud DecrireCarte(const std::string& nom, unsigned mineur);

// The dev layout with one card, node "0" of minor 0.
void PreparerUneCarte();

// Input codes 1000 + j on channel j.
std::array<std::uint32_t, 16> CalculerCodesDepuisMille();

// The text split into its lines, line ends dropped.
std::vector<std::string> DecouperLignes(const std::string& texte);

// The descriptor the driver handed out for this path (-1 when it never opened).
int TrouverDescripteurOuvert(const std::string& chemin);
