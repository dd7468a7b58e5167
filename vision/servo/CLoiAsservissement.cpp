/*
 * Turns one frame's disc centres into six stroke increments. The largest dot error sets the gain;
 * a least-squares solve on the stroke Jacobian gives the full correction, which is scaled by the
 * gain and then capped. No state is kept between steps, and the kinematics object is held by
 * reference, so it must outlive this one.
 */
#include "CLoiAsservissement.h"

#include "ResolutionLineaire.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

double CGainAdaptatif::Calculer(double erreurPx) const
{
  const double ecart = zero - infini;
  if (ecart == 0) return zero;
  // With the default gains, an error of 10 px gives 0.4 * exp(-1) + 0.3, about 0.45.
  return ecart * std::exp(-pente * erreurPx / ecart) + infini;
}

CLoiAsservissement::CLoiAsservissement(const scene::CSceneLabo& scene, const CCinematiqueGough& cinematique,
                                       std::vector<std::array<double, 2>> but, CGainAdaptatif gain, double pasMax)
  : mScene(scene), mCinematique(cinematique), mBut(std::move(but)), mGain(gain), mPasMax(pasMax)
{
  if (mBut.size() != mScene.mCible.mDisques.size())
    throw std::invalid_argument("the goal gives " + std::to_string(mBut.size()) + " dots for " +
                                std::to_string(mScene.mCible.mDisques.size()) + " discs");
}

double CLoiAsservissement::MesurerErreur(const std::vector<std::array<double, 2>>& points) const
{
  double pire = 0;
  for (std::size_t d = 0; d < mBut.size(); ++d)
    pire = std::max(pire, std::hypot(points.at(d)[0] - mBut[d][0], points.at(d)[1] - mBut[d][1]));
  return pire;
}

CPasAsservissement CLoiAsservissement::CalculerPas(const std::vector<std::array<double, 2>>& points,
                                                   const CPosePlateau& pose) const
{
  CPasAsservissement pas;
  // This must run before the loop below: its at() throws when there are fewer points than goal
  // dots, while the loop indexes unchecked.
  pas.erreurMaxPx = MesurerErreur(points);
  pas.gain = mGain.Calculer(pas.erreurMaxPx);
  // The strokes' change that best moves every disc onto its goal, then the gain's share of it.
  std::vector<double> erreur;
  for (std::size_t d = 0; d < mBut.size(); ++d) {
    erreur.push_back(mBut[d][0] - points[d][0]);
    erreur.push_back(mBut[d][1] - points[d][1]);
  }
  const CVecteur6 dq =
    ResoudreMoindresCarres(CalculerJacobienneCourses(mScene.mCamera, mScene.mCible, mCinematique, pose), erreur);
  double plusGrand = 0;
  for (int k = 0; k < 6; ++k) {
    pas.increments[k] = pas.gain * dq[k];
    plusGrand = std::max(plusGrand, std::fabs(pas.increments[k]));
  }
  // One factor for all six keeps their ratios: a largest increment of 4 mm under a 1 mm limit
  // multiplies each by 0.25.
  if (plusGrand > mPasMax) {
    pas.reduit = true;
    for (double& x : pas.increments) x *= mPasMax / plusGrand;
  }
  return pas;
}
