#pragma once

#include <string>

// What may be wrong with a frame's pose, one bit each; the words are those of the CSV logs.
enum DrapeauPose : unsigned
{
  kTropPeuDePoints = 1u << 0,   // "too_few_dots": fewer than four dots, no pose
  kTropDePoints = 1u << 1,      // "too_many_dots": more dots than a match is searched among, no pose
  kSansAppariement = 1u << 2,   // "no_match": no match of the dots to the discs fits, no pose
  kAppariementAmbigu = 1u << 3, // "ambiguous_match": several matches fit (not guessed), no pose
  kDisqueManquant = 1u << 4,    // "missing_disc": a disc is not seen; the pose uses the others
  kPointsEnTrop = 1u << 5,      // "extra_dots": dots that show no disc were left out
  kPoseAmbigue = 1u << 6,       // "ambiguous_pose": the other planar pose fits almost as well
  kEchecPose = 1u << 7,         // "pose_failed": the pose estimation failed, no pose
};

// The flags as words separated by '|', in the order above; empty when none.
std::string MotsDrapeaux(unsigned drapeaux);
