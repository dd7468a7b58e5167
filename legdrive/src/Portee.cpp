/*
 * Works out which positions a leg can be sent to without its output code being clamped, and throws
 * CRefus for moves that leave them. The usable codes are the overlap of the leg's own range and
 * the card write's limits. Velocity moves are judged by their start and their predicted end.
 */
#include <legdrive/Portee.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{

double CodeMinGarde(const CGoughParamArt& param)
{
  return std::max<double>(param.mCodeMin, CGoughArt::kCodeEcritMin);
}

double CodeMaxGarde(const CGoughParamArt& param)
{
  return std::min<double>(param.mCodeMax, CGoughArt::kCodeEcritMax);
}

std::string Ecrire(double valeur)
{
  char texte[32];
  std::snprintf(texte, sizeof texte, "%.8g", valeur);
  return texte;
}

std::string DecrirePortee(const CGoughParamArt& param)
{
  const CPortee portee = CalculerPortee(param);
  if (!(portee.mMin <= portee.mMax)) return "this leg's parameters reach no position";
  return Ecrire(portee.mMin) + " to " + Ecrire(portee.mMax) + " m";
}

double DecalerVitesse(double vitesse)
{
  if (vitesse > 0) return vitesse + CGoughArt::kDecalageVitesse;
  if (vitesse < 0) return vitesse - CGoughArt::kDecalageVitesse;
  return vitesse;
}

} // namespace

CPortee CalculerPortee(const CGoughParamArt& param)
{
  // A zero, negative, infinite or not-a-number gain reaches nothing: the minimum above the maximum
  // marks the range as empty, which DecrirePortee tests.
  if (!(param.mGainSortie > 0) || !std::isfinite(param.mGainSortie)) return {0, -1};
  // With codes 4510 to 12000, both within the card's limits, and 53500 codes per metre, this gives
  // 0 to 7490 / 53500 = 0.14 m.
  return {(CodeMinGarde(param) - param.mCodeMin) / param.mGainSortie,
          (CodeMaxGarde(param) - param.mCodeMin) / param.mGainSortie};
}

bool EstAPortee(const CGoughParamArt& param, double position)
{
  if (!(param.mGainSortie > 0) || !std::isfinite(position)) return false;
  // The same arithmetic as the position command, so that no rounding lets a clamped code through.
  const double code = position * param.mGainSortie + param.mCodeMin;
  // Compared before truncation: with an upper limit of 12000, a code of 12000.4 is refused
  // although the command would cut it to 12000.
  return code >= CodeMinGarde(param) && code <= CodeMaxGarde(param);
}

void VerifierPortee(const CGoughArt& art, const double* cibles)
{
  for (int k = 0; k < 6; ++k) {
    if (!EstAPortee(art.mParam[k], cibles[k])) {
      throw CRefus("leg " + std::to_string(k) + ": target " + Ecrire(cibles[k]) + " m is out of reach (" +
                   DecrirePortee(art.mParam[k]) + ")");
    }
  }
}

void VerifierPorteeVitesse(const CGoughArt& art, const double* depart, const double* vitesses, double duree)
{
  for (int k = 0; k < 6; ++k) {
    // The velocity loop adds the same offset, so the requested velocity alone would understate the
    // travel.
    const double vitesse = DecalerVitesse(vitesses[k]);
    const double arrivee = depart[k] + vitesse * (duree + CGoughArt::kPasDeTemps);
    // The predicted path is a straight line, so two ends within reach put every point between them
    // within reach.
    if (!std::isfinite(vitesse) || !std::isfinite(duree) || !EstAPortee(art.mParam[k], depart[k]) ||
        !EstAPortee(art.mParam[k], arrivee)) {
      throw CRefus("leg " + std::to_string(k) + ": a velocity move of " + Ecrire(duree) + " s at " +
                   Ecrire(vitesses[k]) + " m/s from " + Ecrire(depart[k]) + " m reaches " + Ecrire(arrivee) +
                   " m, out of reach (" + DecrirePortee(art.mParam[k]) + ")");
    }
  }
}
