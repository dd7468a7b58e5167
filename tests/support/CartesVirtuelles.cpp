/*
 * Sets up the virtual driver's card layout and input codes, and searches the openings it recorded.
 */
#include "CartesVirtuelles.h"

apci3120sim::CNoeud DecrireCarte(const std::string& nom, unsigned mineur)
{
  apci3120sim::CNoeud noeud;
  noeud.mNom = nom;
  noeud.mMineur = mineur;
  return noeud;
}

void PreparerUneCarte()
{
  apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
  apci3120sim::AjouterNoeud(DecrireCarte("0", 0));
}

void PreparerUneCarteAuxEntrees(std::uint32_t code)
{
  PreparerUneCarte();
  std::array<std::uint32_t, 16> entrees;
  entrees.fill(code);
  apci3120sim::ChoisirCodesEntree(entrees);
}

std::array<std::uint32_t, 16> CalculerCodesDepuisMille()
{
  std::array<std::uint32_t, 16> codes;
  // Each channel gets a different code, 1000 to 1015, so a mixed-up channel shows in the values.
  for (std::uint32_t j = 0; j < 16; ++j) codes[j] = 1000 + j;
  return codes;
}

int TrouverDescripteurOuvert(const std::string& chemin)
{
  for (const apci3120sim::COuverture& appel : apci3120sim::LireOuvertures()) {
    // The first recorded opening wins when the path was opened more than once.
    if (appel.mChemin == chemin) return appel.mFd;
  }
  return -1;
}
