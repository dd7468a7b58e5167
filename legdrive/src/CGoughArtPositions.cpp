// Leg positions and position commands of CGoughArt.
#include <legdrive/CGoughArt.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{

constexpr double kToleranceArrivee = CGoughArt::kToleranceArrivee;
constexpr unsigned int kPauseFinMvt = 1000000; // microseconds

// target x gain + code of position 0, truncated toward zero, clamped to the leg's code range.
int CodeDeSortie(double cible, const CGoughParamArt& param)
{
  const double brut = cible * param.mGainSortie + param.mCodeMin;
  int code;
  if (std::isnan(brut)) {
    code = param.mCodeMin;
  } else if (brut >= 2147483648.0) {
    code = 2147483647; // beyond int: above every upper clamp
  } else if (brut <= -2147483649.0) {
    code = -2147483647 - 1;
  } else {
    code = static_cast<int>(brut);
  }
  if (code > param.mCodeMax) code = param.mCodeMax;
  if (code < param.mCodeMin) code = param.mCodeMin;
  return code;
}

} // namespace

int CGoughArt::LireCodeurs(double* positions)
{
  double codes[6];
  const int resultat = LireTensionsCodeurs(codes);
  for (int k = 0; k < 6; ++k) positions[k] = (codes[k] - mParam[k].mOffsetCodeur) / mParam[k].mGainCodeur;
  return resultat;
}

int CGoughArt::EstEnButee(double position, int jambe) const
{
  if (jambe < 0 || jambe >= 6) return -1;
  if (position > mParam[jambe].mPositionMax) return 0;
  if (position < mParam[jambe].mPositionMin) return 1;
  return 2;
}

int CGoughArt::AllerEnPositionArticulaireAbsolue(const double* cibles)
{
  float codes[6];
  for (int k = 0; k < 6; ++k) codes[k] = static_cast<float>(CodeDeSortie(cibles[k], mParam[k]));
  std::lock_guard<std::mutex> verrou(mVerrou);
  std::copy(cibles, cibles + 6, mPositionsCibles);
  std::copy(codes, codes + 6, mCodesSortie);
  return 0;
}

int CGoughArt::IncrementerPositionArticulaire(const double* increments)
{
  double positions[6];
  const int resultat = LireCodeurs(positions);
  // A driver code leaves the request block in place: its words are channel numbers, not positions,
  // and a command built from them would drive every leg to its stop.
  if (resultat != 0) {
    std::cout << "Erreur: " << resultat << std::endl;
    return -1;
  }
  for (int k = 0; k < 6; ++k) positions[k] += increments[k];
  return AllerEnPositionArticulaireAbsolue(positions);
}

int CGoughArt::AttendreFinMvt()
{
  int lectures = 0;
  for (;;) {
    double positions[6];
    const int resultat = LireCodeurs(positions);
    if (resultat < 0) {
      std::cout << "Erreur: " << resultat << std::endl;
      return -1;
    }
    ++lectures;
    if (lectures > NB_ITER_MAX) {
      std::cout << "NB_ITER_MAX atteint" << std::endl;
      break;
    }
    // A reading answered with a driver code holds no positions: it decides nothing.
    if (resultat != 0) continue;
    double cibles[6];
    {
      std::lock_guard<std::mutex> verrou(mVerrou);
      std::copy(mPositionsCibles, mPositionsCibles + 6, cibles);
    }
    // A deviation that is not a number never wins the comparison (so no target yet means none).
    double ecart = 0;
    for (int k = 0; k < 6; ++k) {
      const double d = std::fabs(cibles[k] - positions[k]);
      if (d > ecart) ecart = d;
    }
    if (ecart < kToleranceArrivee) break;
  }
  mHorloge.load()->Dormir(kPauseFinMvt);
  return 0;
}
