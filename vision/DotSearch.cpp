#include "DotSearch.h"

std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilaires(vpDot2& reference, const vpImage<unsigned char>& I)
{
  auto dots = std::make_unique<std::list<vpDot2>>();
  reference.searchDotsInArea(I, 0, 0, I.getWidth(), I.getHeight(), *dots);
  return dots;
}
