/*
 * Sets up a one-card virtual driver for the tests and offers small helpers for input codes,
 * printed text and opened paths.
 */
#include "CTestCarteVirtuelle.h"

#include <sstream>

apci3120sim::CNoeud DecrireCarte(const std::string& nom, unsigned mineur) {
  apci3120sim::CNoeud noeud;
  noeud.mNom = nom;
  noeud.mMineur = mineur;
  return noeud;
}

void PreparerUneCarte() {
  apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
  apci3120sim::AjouterNoeud(DecrireCarte("0", 0));
}

std::array<std::uint32_t, 16> CalculerCodesDepuisMille() {
  std::array<std::uint32_t, 16> codes;
  for (std::uint32_t j = 0; j < 16; ++j) codes[j] = 1000 + j;
  return codes;
}

std::vector<std::string> DecouperLignes(const std::string& texte) {
  std::vector<std::string> lignes;
  std::istringstream flux(texte);
  // A last line without a line end still counts, and an empty text gives no lines.
  for (std::string ligne; std::getline(flux, ligne);) lignes.push_back(ligne);
  return lignes;
}

int TrouverDescripteurOuvert(const std::string& chemin) {
  for (const apci3120sim::COuverture& appel : apci3120sim::LireOuvertures()) {
    // The first recorded opening of the path wins if there are several.
    if (appel.mChemin == chemin) return appel.mFd;
  }
  return -1;
}
