#pragma once

#include <cmath>
#include <limits>

#include <visp3/blob/vpDot2.h>

#include "CDoubleX87.h"

// The bounds of vpDot2's size test, worked out once from the template with its arithmetic, R: double
// or CDoubleX87 (ViSP's getters are calls into its library).
struct CBornesTaille
{
  bool mActif;
  double mLargeurMin, mLargeurMax, mHauteurMin, mHauteurMax, mSurfaceMin, mSurfaceMax;

  template <class R = double>
  static CBornesTaille Calculer(const vpDot2& gabarit)
  {
    CBornesTaille b;
    const double eps = std::numeric_limits<double>::epsilon();
    const R largeurVoulue = gabarit.getWidth(), hauteurVoulue = gabarit.getHeight();
    const R surfaceVoulue = gabarit.getArea(), precision = gabarit.getSizePrecision();
    b.mActif = std::fabs(Valeur(largeurVoulue)) > eps && std::fabs(Valeur(hauteurVoulue)) > eps &&
               std::fabs(Valeur(surfaceVoulue)) > eps && std::fabs(Valeur(precision)) > eps;
    const R e = 0.001;
    b.mLargeurMin = Valeur(largeurVoulue * precision - e);
    b.mLargeurMax = Valeur(largeurVoulue / (precision + e));
    b.mHauteurMin = Valeur(hauteurVoulue * precision - e);
    b.mHauteurMax = Valeur(hauteurVoulue / (precision + e));
    b.mSurfaceMin = Valeur(surfaceVoulue * (precision * precision) - e);
    b.mSurfaceMax = Valeur(surfaceVoulue / (precision * precision + e));
    return b;
  }

  explicit CBornesTaille(const vpDot2& gabarit) : CBornesTaille(Calculer<double>(gabarit)) {}

  // vpDot2's size test of a dot of box largeur x hauteur and of that surface.
  bool Passe(double largeur, double hauteur, double surface) const
  {
    if (!mActif) return true;
    // All six compared, then one branch: on a texture, which fails first is random.
    return (mLargeurMin < largeur) & (largeur < mLargeurMax) & (mHauteurMin < hauteur) & (hauteur < mHauteurMax) &
           (mSurfaceMin < surface) & (surface < mSurfaceMax);
  }

  bool operator==(const CBornesTaille& b) const
  {
    return mActif == b.mActif && MemeDouble(mLargeurMin, b.mLargeurMin) && MemeDouble(mLargeurMax, b.mLargeurMax) &&
           MemeDouble(mHauteurMin, b.mHauteurMin) && MemeDouble(mHauteurMax, b.mHauteurMax) &&
           MemeDouble(mSurfaceMin, b.mSurfaceMin) && MemeDouble(mSurfaceMax, b.mSurfaceMax);
  }

private:
  CBornesTaille() = default;
};
