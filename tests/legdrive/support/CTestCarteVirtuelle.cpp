#include "CTestCarteVirtuelle.h"

#include <sstream>

apci3120sim::CNoeud DecrireCarte(const std::string& name, unsigned minor) {
  apci3120sim::CNoeud node;
  node.mNom = name;
  node.mMineur = minor;
  return node;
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

std::vector<std::string> DecouperLignes(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

int TrouverDescripteurOuvert(const std::string& path) {
  for (const apci3120sim::COuverture& call : apci3120sim::LireOuvertures()) {
    if (call.mChemin == path) return call.mFd;
  }
  return -1;
}
