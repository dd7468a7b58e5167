#pragma once

#include <cmath>
#include <limits>

#include <visp3/blob/vpDot2.h>

// The bounds of vpDot2's size test, worked out once from the template with its arithmetic (ViSP's
// getters are calls into its library).
struct CBornesTaille
{
  bool mActif;
  double mLargeurMin, mLargeurMax, mHauteurMin, mHauteurMax, mSurfaceMin, mSurfaceMax;

  explicit CBornesTaille(const vpDot2& gabarit)
  {
    const double eps = std::numeric_limits<double>::epsilon();
    const double largeurVoulue = gabarit.getWidth(), hauteurVoulue = gabarit.getHeight();
    const double surfaceVoulue = gabarit.getArea(), precision = gabarit.getSizePrecision();
    mActif = std::fabs(largeurVoulue) > eps && std::fabs(hauteurVoulue) > eps && std::fabs(surfaceVoulue) > eps &&
             std::fabs(precision) > eps;
    const double e = 0.001;
    mLargeurMin = largeurVoulue * precision - e;
    mLargeurMax = largeurVoulue / (precision + e);
    mHauteurMin = hauteurVoulue * precision - e;
    mHauteurMax = hauteurVoulue / (precision + e);
    mSurfaceMin = surfaceVoulue * (precision * precision) - e;
    mSurfaceMax = surfaceVoulue / (precision * precision + e);
  }
};
