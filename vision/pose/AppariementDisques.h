#pragma once

#include <vector>

#include <visp3/core/vpHomogeneousMatrix.h>

#include <scene/CModeleCamera.h>
#include <scene/CModeleCible.h>

// A dot of the tracker, in pixels.
struct CPointImage
{
  double u, v;
};

// Which dot shows which disc of the target.
struct CAppariement
{
  enum class CIssue
  {
    Unique,      // one match fits; pointDuDisque holds it
    Ambigu,      // several matches fit as well (a symmetric subset of discs in view): none kept
    Aucun,       // no match fits
    TropPeu,     // fewer dots than the four a pose needs
    TropDePoints // more dots than kPointsAuPlus: no search
  };
  CIssue issue = CIssue::Aucun;
  std::vector<int> pointDuDisque; // for each disc, the index of its dot, or -1 when not seen
  double erreurPx = 0;            // reprojection of the pose that the match implies
  vpHomogeneousMatrix cMt;        // that pose: the target's plane (z = 0, discs at their x y) in the camera frame
};

// The largest number of dots searched for a match (the number of hypotheses grows with it).
constexpr int kPointsAuPlus = 8;

// A match is accepted when the dots fit a view of their discs within this many pixels (root mean
// square over the matched discs, of a pose read from the plane's homography, before refinement).
constexpr double kToleranceAppariementPx = 2.0;

// Matches the dots to the target's discs whatever their order: as many discs as possible (at
// most one missing for a five-disc target, down to four in any case), every extra dot left out.
// Only views from the target's face are considered. Projection keeps the convex hull and its
// order, so a hypothesis pairs hull with hull in turn and the inner points among themselves; it
// is accepted when the homography of its pairs, read as a pose through the camera's intrinsics,
// reprojects them within kToleranceAppariementPx. The match is unique when no other hypothesis
// with as many discs is accepted.
CAppariement ApparierDisques(const std::vector<CPointImage>& points, const scene::CModeleCible& cible,
                             const scene::CModeleCamera& camera);
