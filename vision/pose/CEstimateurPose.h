#pragma once

#include <vector>

#include <visp3/core/vpHomogeneousMatrix.h>

#include "AppariementDisques.h"
#include <scene/CModeleCamera.h>
#include <scene/CModeleCible.h>
#include "DrapeauxPose.h"

// The plate's pose that one frame's dots give.
struct CPoseMesuree
{
  bool valide = false;            // a pose was computed (the flags say what else holds)
  vpHomogeneousMatrix bMp;        // the plate frame in the base frame
  vpHomogeneousMatrix cMp;        // the plate frame in the camera frame
  double erreurPx = 0;            // reprojection of the kept pose, pixels (root mean square)
  double erreurAutrePx = 0;       // reprojection of the other planar pose
  unsigned drapeaux = 0;          // DrapeauPose bits
  std::vector<int> pointDuDisque; // for each disc, the index of its dot, or -1
};

// Two planar poses are told apart when the other pose's reprojection error is at least this many
// times the kept one's; closer than that, the frame is flagged kPoseAmbigue.
constexpr double kRapportAmbiguite = 3.0;
// Reprojection errors below this (pixels) count as this much when the two are compared: exact
// points then flag a target square to the line of sight to its centre, where the two poses meet,
// and nothing else.
constexpr double kPlancherErreurPx = 0.01;

// The plate's pose from the dots, in the base frame, through the camera's pose there.
// The dots are matched to the discs (ApparierDisques); ViSP's linear (Lagrange) pose, refined by
// its virtual visual servoing, gives one pose (from the match's pose where that fits better); the other planar pose is
// refined by the same servoing from that pose's normal mirrored about the line of sight to the target's centre (when
// the servoing slides back to the first pose, that branch has no minimum of its own and the
// mirrored pose stands for it); the one with the lower reprojection error is kept.
class CEstimateurPose
{
public:
  CEstimateurPose(const scene::CModeleCamera& camera, const scene::CModeleCible& cible);

  CPoseMesuree Estimer(const std::vector<CPointImage>& points) const;

  const scene::CModeleCamera& Camera() const { return mCamera; }
  const scene::CModeleCible& Cible() const { return mCible; }

private:
  scene::CModeleCamera mCamera;
  scene::CModeleCible mCible;
  vpHomogeneousMatrix mbMc; // the camera frame in the base frame
  vpHomogeneousMatrix mpMt; // the target's plane in the plate frame
};
