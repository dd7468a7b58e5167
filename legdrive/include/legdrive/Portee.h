#pragma once
// Where a leg can be sent: the positions whose output code (position x mGainSortie + mCodeMin, the
// drive's output law) lies between the lowest and highest codes that both the position command and
// the card write keep as they are, max(mCodeMin, 5000) to min(mCodeMax, 12000). Beyond them the
// drive or the card would clamp the code and the leg stop short of its target; a program refuses
// such a target instead. With the default parameters: about 0.00916 to 0.14 m.

#include <legdrive/CGoughArt.h>
#include <legdrive/CRefus.h>

struct CPortee
{
  double mMin; // metres
  double mMax; // metres; below mMin when the parameters reach nothing (a gain of 0, say)
};

CPortee CalculerPortee(const CGoughParamArt& param);
// Whether the drive's output law sends this leg to `position` without clamping.
bool EstAPortee(const CGoughParamArt& param, double position);

// Refuses (CRefus) the first of six targets out of its leg's reach:
//   leg 2: target 0.2 m is out of reach (0.0091589 to 0.14 m)
void VerifierPortee(const CGoughArt& art, const double* cibles);
// Refuses a velocity move that could take a leg out of reach: from `depart`, at the velocities the
// drive commands for `vitesses` (each non-zero one 0.015 m/s further from zero) for `duree` seconds
// and one period more, since the loop's periods last at least its step.
//   leg 0: a velocity move of 3 s at 0.05 m/s from 0.09 m reaches 0.2795 m, out of reach (...)
void VerifierPorteeVitesse(const CGoughArt& art, const double* depart, const double* vitesses, double duree);
