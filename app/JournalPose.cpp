/*
 * Formats what talvex-pose reports: the CSV header, one CSV line per frame and the running
 * summary. Header and lines must be given the same number of discs, or their columns no longer
 * match.
 */
#include "JournalPose.h"

#include <cmath>
#include <cstdio>

#include <visp3/core/vpMath.h>

#include "PoseEnMatrice.h"

namespace
{
std::string Nombre(double v)
{
  // At most nine significant digits and no trailing zeros: 0.25 stays "0.25". The longest result,
  // with sign and exponent, fits well within 32 characters.
  char texte[32];
  std::snprintf(texte, sizeof texte, "%.9g", v);
  return texte;
}
} // namespace

std::string EnteteCsvPose(size_t nombreDisques)
{
  std::string entete = "time_s";
  for (size_t d = 0; d < nombreDisques; ++d) {
    entete += ",u" + std::to_string(d) + ",v" + std::to_string(d);
  }
  return entete + ",x_m,y_m,z_m,roll_deg,pitch_deg,yaw_deg,reprojection_px,flags\n";
}

std::string LigneCsvPose(double instant, const std::vector<CPointImage>& points, const CPoseMesuree& pose,
                         size_t nombreDisques)
{
  // Microseconds, as the IEEE-1394 timestamps count.
  char temps[40];
  std::snprintf(temps, sizeof temps, "%.6f", instant);
  std::string ligne = temps;
  for (size_t d = 0; d < nombreDisques; ++d) {
    // A disc beyond the end of pointDuDisque counts as not seen. The indices point into `points`,
    // so pass the same list that the pose was estimated from.
    const int i = d < pose.pointDuDisque.size() ? pose.pointDuDisque[d] : -1;
    if (i >= 0) {
      ligne += "," + Nombre(points[i].u) + "," + Nombre(points[i].v);
    } else {
      ligne += ",,";
    }
  }
  if (pose.valide) {
    const CPosePlateau p = PoseDeMatrice(pose.bMp);
    for (double v :
         {p.x, p.y, p.z, vpMath::deg(p.roulis), vpMath::deg(p.tangage), vpMath::deg(p.lacet), pose.erreurPx}) {
      ligne += "," + Nombre(v);
    }
  } else {
    // Seven empty fields, one for each value of the branch above, keep the flags in their column.
    ligne += ",,,,,,,";
  }
  return ligne + "," + MotsDrapeaux(pose.drapeaux) + "\n";
}

// The last valid pose is kept through frames without one. Nothing here locks, so Compter and Ligne
// must not run at the same time on two threads.
void CResumePose::Compter(const CPoseMesuree& pose)
{
  ++mImages;
  if (pose.valide) {
    ++mPoses;
    mDerniere = pose;
    if (pose.drapeaux != 0) {
      ++mSignalees;
    }
  }
}

std::string CResumePose::Ligne() const
{
  std::string ligne = std::to_string(mImages) + " frames, ";
  if (mPoses == 0) {
    return ligne + "no pose yet";
  }
  const CPosePlateau p = PoseDeMatrice(mDerniere.bMp);
  char texte[200];
  std::snprintf(texte, sizeof texte,
                "%ld poses (%ld flagged), last: x %.5f y %.5f z %.5f m, roll %.3f pitch %.3f yaw %.3f deg, "
                "reprojection %.3f px",
                mPoses, mSignalees, p.x, p.y, p.z, vpMath::deg(p.roulis), vpMath::deg(p.tangage), vpMath::deg(p.lacet),
                mDerniere.erreurPx);
  return ligne + texte;
}
