#pragma once
// The control law of the visual servoing: from one frame's discs to the six stroke increments of
// one relative position command that moves the target's image toward the goal's.

#include "JacobienneImage.h"

#include <goughkin/CCinematiqueGough.h>
#include <scene/LectureScene.h>

#include <array>
#include <vector>

// The gain: the share of the image error one command corrects, high near the goal (where the legs
// follow a small step closely) and lower far from it (where a large step would overshoot through the
// legs' lag): gain(e) = (zero - infini) exp(-pente e / (zero - infini)) + infini, e the largest dot
// error in pixels.
struct CGainAdaptatif
{
  double zero = 0.7;   // the gain at no error
  double infini = 0.3; // the gain far from the goal
  double pente = 0.04; // its slope at no error, per pixel (negative: it falls)
  double Calculer(double erreurPx) const;
};

// One frame's step.
struct CPasAsservissement
{
  std::array<double, 6> increments{}; // metres, leg 0 first
  double erreurMaxPx = 0;             // the largest distance of a disc to its goal, pixels
  double gain = 0;
  bool reduit = false; // the step was scaled down to the largest increment allowed
};

class CLoiAsservissement
{
public:
  // `but`: the goal's disc centres in the target's order (pixels); `pasMax`: the largest stroke
  // increment of one command (metres): a larger step is scaled down whole, keeping its direction.
  CLoiAsservissement(const scene::CSceneLabo& scene, const CCinematiqueGough& cinematique,
                     std::vector<std::array<double, 2>> but, CGainAdaptatif gain, double pasMax);

  // `points`: the discs' centres seen, in the target's order; `pose`: the plate's pose now (where the
  // Jacobians are taken). Throws CErreurSinguliere at a singular pose.
  CPasAsservissement CalculerPas(const std::vector<std::array<double, 2>>& points, const CPosePlateau& pose) const;

  // The largest distance of a disc to its goal, pixels.
  double MesurerErreur(const std::vector<std::array<double, 2>>& points) const;

  const std::vector<std::array<double, 2>>& But() const { return mBut; }

private:
  scene::CSceneLabo mScene;
  const CCinematiqueGough& mCinematique;
  std::vector<std::array<double, 2>> mBut;
  CGainAdaptatif mGain;
  double mPasMax;
};
