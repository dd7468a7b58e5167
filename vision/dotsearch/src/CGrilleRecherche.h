#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include <visp3/blob/vpDot2.h>

// The sampling grid of vpDot2's area search and the limit of its walk from a germ to the first
// border, both derived from the template dot as vpDot2 derives them.
struct CGrilleRecherche
{
  unsigned mPasU, mPasV; // columns and rows between two germs
  // The walk gives up at a whole distance d > mPasMax from its germ.
  int64_t mPasMax;

  // The columns of the whole steps of the grid within distance: distance / mPasU * mPasU. With a
  // product rather than a division, which would wait on the germ's first border at every germ.
  unsigned ColonnesDesPasU(unsigned distance) const
  {
    // With m = ceil(2^32 / mPasU) = (2^32 + e) / mPasU, e < mPasU, distance * m / 2^32 passes
    // distance / mPasU by distance * e / (mPasU 2^32): too little to reach the next whole number
    // while distance * mPasU < 2^32.
    if (distance > mDistanceMaxProduit) return distance / mPasU * mPasU;
    return static_cast<unsigned>((uint64_t{distance} * mInversePasU) >> 32) * mPasU;
  }

  explicit CGrilleRecherche(const vpDot2& gabarit)
  {
    mPasU = static_cast<unsigned>(gabarit.getWidth() * gabarit.getMaxSizeSearchDistancePrecision() / std::sqrt(2.));
    mPasV = static_cast<unsigned>(gabarit.getHeight() * gabarit.getMaxSizeSearchDistancePrecision() / std::sqrt(2.0));
    if (mPasU == 0) mPasU = 1;
    if (mPasV == 0) mPasV = 1;
    mInversePasU = ((uint64_t{1} << 32) + mPasU - 1) / mPasU;
    mDistanceMaxProduit = UINT32_MAX / mPasU;
    // vpDot2 limits the walk when the template has a width, to distances beyond this one.
    const bool limitee = gabarit.getWidth() > 0;
    const double distance = gabarit.getWidth() / (gabarit.getMaxSizeSearchDistancePrecision() + 0.001);
    // d > x exactly when d > floor(x), for whole d >= 0 (every d is beyond a negative limit, as
    // beyond -1); a limit of NaN or beyond any distance never stops.
    const bool sansLimite = !limitee || !(distance < 4e18);
    mPasMax = sansLimite     ? std::numeric_limits<int64_t>::max()
              : distance < 0 ? -1
                             : static_cast<int64_t>(std::floor(distance));
  }

private:
  uint64_t mInversePasU = 0;
  unsigned mDistanceMaxProduit = 0;
};
