/*
 * Turns a set of flag bits into text for the logs.
 */
#include "DrapeauxPose.h"

std::string MotsDrapeaux(unsigned drapeaux)
{
  // Entry i names bit i, so the order must follow the enum: 0x11 gives too_few_dots|missing_disc.
  static const char* const kMots[] = {"too_few_dots", "too_many_dots", "no_match",       "ambiguous_match",
                                      "missing_disc", "extra_dots",    "ambiguous_pose", "pose_failed"};
  std::string mots;
  for (unsigned i = 0; i < sizeof kMots / sizeof kMots[0]; ++i) {
    if (drapeaux & (1u << i)) {
      if (!mots.empty()) {
        mots += '|';
      }
      mots += kMots[i];
    }
  }
  return mots;
}
