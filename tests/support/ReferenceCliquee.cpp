/*
 * Sets up a dot tracker on a clicked point with the precisions held in the shared constants.
 */
#include "ReferenceCliquee.h"

#include "Constantes.h"

vpDot2 CreerReferenceCliquee(const vpImage<unsigned char>& I, double u, double v, bool graphismes)
{
  vpDot2 reference;
  reference.setGraphics(graphismes);
  reference.setGrayLevelPrecision(kPrecisionNiveauGris);
  // vpImagePoint takes the row first, hence (v, u).
  reference.initTracking(I, vpImagePoint(v, u), 0);
  reference.setSizePrecision(kPrecisionTaille);
  reference.setEllipsoidShapePrecision(kPrecisionForme);
  return reference;
}
