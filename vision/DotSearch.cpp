#include "DotSearch.h"

vpDot2 GabaritRecherche(const vpDot2& reference, bool graphics)
{
  vpDot2 gabarit;
  gabarit.setGraphics(graphics);
  gabarit.setWidth(reference.getWidth());
  gabarit.setHeight(reference.getHeight());
  gabarit.setArea(reference.getArea());
  gabarit.setGrayLevelMin(reference.getGrayLevelMin());
  gabarit.setGrayLevelMax(reference.getGrayLevelMax());
  gabarit.setGrayLevelPrecision(reference.getGrayLevelPrecision());
  gabarit.setSizePrecision(reference.getSizePrecision());
  gabarit.setEllipsoidShapePrecision(reference.getEllipsoidShapePrecision());
  gabarit.setEllipsoidBadPointsPercentage(reference.getEllipsoidBadPointsPercentage());
  gabarit.setMaxSizeSearchDistancePrecision(reference.getMaxSizeSearchDistancePrecision());
  return gabarit;
}

std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilaires(const vpDot2& reference, bool graphics,
                                                            const vpImage<unsigned char>& I)
{
  vpDot2 gabarit = GabaritRecherche(reference, graphics);
  auto dots = std::make_unique<std::list<vpDot2>>();
  gabarit.searchDotsInArea(I, 0, 0, I.getWidth(), I.getHeight(), *dots);
  return dots;
}
