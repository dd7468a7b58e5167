#pragma once

#include <string>
#include <vector>

#include "CEstimateurPose.h"

// The CSV header of a target of n discs: time_s, u and v of each disc, the pose, the error, flags.
std::string EnteteCsvPose(size_t nombreDisques);

// One frame's CSV line (ended by a newline): its time, the dots of the discs in the target's
// order (empty where not seen), the pose in the base frame (empty when none), the flags.
std::string LigneCsvPose(double instant, const std::vector<CPointImage>& points, const CPoseMesuree& pose,
                         size_t nombreDisques);

// What the frames so far gave, for the line written once a second.
class CResumePose
{
public:
  void Compter(const CPoseMesuree& pose);
  // "N frames, P poses (F flagged), last: x ... y ... z ... m, roll ... pitch ... yaw ... deg,
  // reprojection ... px" or, before any pose, "N frames, no pose yet".
  std::string Ligne() const;
  long Images() const { return mImages; }

private:
  long mImages = 0, mPoses = 0, mSignalees = 0;
  CPoseMesuree mDerniere;
};
