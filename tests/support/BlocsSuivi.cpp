/*
 * Brings the tracker's printed text and ViSP's dot objects to the same "Dot i : u v" lines, so
 * that the two can be compared as plain strings. Two functions cut text into blocks of lines, and
 * two write text from dots.
 */
#include "BlocsSuivi.h"

#include <cstdio>
#include <sstream>

#include "Textes.h"

std::vector<std::vector<std::string>> DecouperBlocsTrames(const std::string& sortie)
{
  std::vector<std::vector<std::string>> blocs;
  for (const std::string& ligne : DecouperLignes(sortie)) {
    // A header opens a block even if no dot follows, so block n stays frame n; "Dot " lines before
    // the first header are dropped.
    if (ligne.find(" dots are detected") != std::string::npos) {
      blocs.emplace_back();
    } else if (ligne.rfind("Dot ", 0) == 0 && !blocs.empty()) {
      blocs.back().push_back(ligne);
    }
  }
  return blocs;
}

std::vector<std::vector<std::string>> LireRapportsCommeBlocs(const std::string& sortie)
{
  auto rapports = GrouperRapportsPoints(sortie);
  for (auto& rapport : rapports) {
    for (std::string& ligne : rapport) {
      // "Point " is six characters: "Point 3 : 10 20" becomes "Dot 3 : 10 20".
      ligne = "Dot " + ligne.substr(6);
    }
  }
  return rapports;
}

std::string EcrireCaracteristiques(vpDot2& dot)
{
  char texte[1024];
  std::snprintf(texte, sizeof texte,
                "Dot characteristics: \n  width : %lf\n  height: %lf\n  surface: %lf\n  gray level min: %d\n"
                "  gray level max: %d\n  grayLevelPrecision: %lf\n  sizePrecision: %lf\n"
                "  ellipsoidShapePrecision: %lf\n",
                dot.getWidth(), dot.getHeight(), dot.getArea(), static_cast<int>(dot.getGrayLevelMin()),
                static_cast<int>(dot.getGrayLevelMax()), dot.getGrayLevelPrecision(), dot.getSizePrecision(),
                dot.getEllipsoidShapePrecision());
  return texte;
}

std::vector<std::string> EcrireLignesDots(const std::list<vpDot2>& dots)
{
  std::vector<std::string> lignes;
  int i = 0;
  for (const vpDot2& dot : dots) {
    std::ostringstream ligne;
    // Default stream precision keeps six significant digits: 123.4567 is written 123.457.
    ligne << "Dot " << i++ << " : " << dot.getCog().get_u() << " " << dot.getCog().get_v();
    lignes.push_back(ligne.str());
  }
  return lignes;
}
