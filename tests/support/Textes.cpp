/*
 * Cuts captured output into lines, counts a motif in it and groups a tracker's point lines into
 * reports.
 */
#include "Textes.h"

#include <sstream>

std::vector<std::string> DecouperLignes(const std::string& texte)
{
  std::vector<std::string> lignes;
  std::istringstream flux(texte);
  // A final line end adds no empty line: "a\nb\n" gives two lines, while "a\n\nb" gives three.
  for (std::string ligne; std::getline(flux, ligne);) {
    lignes.push_back(ligne);
  }
  return lignes;
}

int CompterOccurrences(const std::string& texte, const std::string& motif)
{
  int n = 0;
  // The search resumes after the whole match, so "aa" counts once in "aaa".
  for (auto i = texte.find(motif); i != std::string::npos; i = texte.find(motif, i + motif.size())) {
    ++n;
  }
  return n;
}

std::vector<std::vector<std::string>> GrouperRapportsPoints(const std::string& sortie)
{
  std::vector<std::vector<std::string>> rapports;
  for (const std::string& ligne : DecouperLignes(sortie)) {
    // rfind from position 0 can match only at the start of the line, which makes it a prefix test.
    if (ligne.rfind("Point ", 0) != 0) {
      continue;
    }
    if (ligne.rfind("Point 0 : ", 0) == 0) {
      rapports.emplace_back();
    }
    // Point lines that come before the first Point 0 belong to no report and are dropped.
    if (!rapports.empty()) {
      rapports.back().push_back(ligne);
    }
  }
  return rapports;
}
