#include "CEstimateurPose.h"

#include <algorithm>
#include <cmath>

#include <visp3/core/vpException.h>
#include <visp3/core/vpPoint.h>
#include <visp3/vision/vpPose.h>

#include "DecalageCentroide.h"
#include "PosePlan.h"

namespace
{
const double kEpsilonServoing = 1e-16;
// Each step of the servoing divides the error by ten (ViSP's gain of 0.9): this many reach the
// rounding of doubles from any start the linear pose gives.
const int kIterationsServoing = 30;
// Two poses whose rotations differ by less than this (radians) are one.
const double kMemePose = 1e-3;

double EcartRotation(const vpHomogeneousMatrix& a, const vpHomogeneousMatrix& b)
{
  const vpThetaUVector tu((a.getRotationMatrix().t() * b.getRotationMatrix()));
  return std::sqrt(tu.sumSquare());
}

// The start of the other planar pose: the plane's normal mirrored about the line of sight to the
// target's centre (the origin of its plane), by the smallest rotation about that centre, which
// stays where it is seen. A target square to that line is where the two poses meet.
vpHomogeneousMatrix PoseMiroir(const vpHomogeneousMatrix& cMt)
{
  const vpRotationMatrix R = cMt.getRotationMatrix();
  const vpColVector c(cMt.getTranslationVector());
  const vpColVector d = c / c.frobeniusNorm();
  vpColVector n(3);
  for (unsigned i = 0; i < 3; ++i) {
    n[i] = R[i][2];
  }
  const vpColVector n2 = 2 * vpColVector::dotProd(n, d) * d - n;
  vpColVector axe = vpColVector::crossProd(n, n2);
  const double s = axe.frobeniusNorm();
  if (s < 1e-12) {
    return cMt; // seen face on: the two poses are one
  }
  const double angle = std::atan2(s, vpColVector::dotProd(n, n2));
  axe = axe * (angle / s);
  const vpRotationMatrix Q(vpThetaUVector(axe[0], axe[1], axe[2]));
  const vpRotationMatrix R2 = Q * R;
  return vpHomogeneousMatrix(vpTranslationVector(c[0], c[1], c[2]), R2);
}
// ViSP's pose problem over the correspondences.
vpPose PoseViSP(const std::vector<CCorrespondance>& paires)
{
  vpPose pose;
  // ViSP stops its servoing when the sum of squared errors (normalised coordinates) changes by less
  // than this: small enough that exact points give the pose to far better than a micrometre.
  pose.setVvsEpsilon(kEpsilonServoing);
  pose.setVvsIterMax(kIterationsServoing);
  for (const CCorrespondance& c : paires) {
    vpPoint P(c.X, c.Y, 0);
    P.set_x(c.x);
    P.set_y(c.y);
    pose.addPoint(P);
  }
  return pose;
}
} // namespace

CEstimateurPose::CEstimateurPose(const scene::CModeleCamera& camera, const scene::CModeleCible& cible)
  : mCamera(camera), mCible(cible), mpMt(0, 0, cible.mHauteur, 0, 0, 0)
{
  for (unsigned i = 0; i < 3; ++i) {
    for (unsigned j = 0; j < 3; ++j) {
      mbMc[i][j] = camera.mPose.mRotation[i][j];
    }
    mbMc[i][3] = camera.mPose.mTranslation[i];
  }
}

CPoseMesuree CEstimateurPose::Estimer(const std::vector<CPointImage>& points) const
{
  CPoseMesuree resultat;
  const CAppariement appariement = ApparierDisques(points, mCible, mCamera);
  resultat.pointDuDisque = appariement.pointDuDisque;
  switch (appariement.issue) {
  case CAppariement::CIssue::TropPeu:
    resultat.drapeaux = kTropPeuDePoints;
    return resultat;
  case CAppariement::CIssue::TropDePoints:
    resultat.drapeaux = kTropDePoints;
    return resultat;
  case CAppariement::CIssue::Aucun:
    resultat.drapeaux = kSansAppariement;
    return resultat;
  case CAppariement::CIssue::Ambigu:
    resultat.drapeaux = kAppariementAmbigu;
    return resultat;
  case CAppariement::CIssue::Unique:
    break;
  }

  std::vector<CCorrespondance> paires;
  for (size_t d = 0; d < mCible.mDisques.size(); ++d) {
    const int i = appariement.pointDuDisque[d];
    if (i < 0) {
      resultat.drapeaux |= kDisqueManquant;
      continue;
    }
    paires.push_back({mCible.mDisques[d][0], mCible.mDisques[d][1], (points[i].u - mCamera.mU0) / mCamera.mFocale,
                      (points[i].v - mCamera.mV0) / mCamera.mFocale});
  }
  if (paires.size() < points.size()) {
    resultat.drapeaux |= kPointsEnTrop;
  }

  vpHomogeneousMatrix cMt[2];
  double erreur[2];
  try {
    // ViSP's linear pose; a disc's dot is the centroid of its image, off the image of its centre:
    // from that pose, each dot is moved back by its offset (a correction of hundredths of a pixel,
    // which the linear pose gives well enough), then the servoing refines the pose.
    vpPose pose = PoseViSP(paires);
    pose.computePose(vpPose::LAGRANGE, cMt[0]);
    if (mCible.mRayon > 0) {
      const vpHomogeneousMatrix depart =
        ErreurReprojection(paires, cMt[0], mCamera.mFocale) <= appariement.erreurPx ? cMt[0] : appariement.cMt;
      for (CCorrespondance& c : paires) {
        double dx, dy;
        if (CalculerDecalageCentroide(depart, c.X, c.Y, mCible.mRayon, dx, dy)) {
          c.x -= dx;
          c.y -= dy;
        }
      }
      pose = PoseViSP(paires);
    }
    pose.poseVirtualVS(cMt[0]);
    // Should the linear start have led the servoing astray, the match's own pose is a second start.
    if (!(ErreurReprojection(paires, cMt[0], mCamera.mFocale) <= appariement.erreurPx)) {
      vpHomogeneousMatrix depuisAppariement = appariement.cMt;
      pose.poseVirtualVS(depuisAppariement);
      if (ErreurReprojection(paires, depuisAppariement, mCamera.mFocale) <
          ErreurReprojection(paires, cMt[0], mCamera.mFocale)) {
        cMt[0] = depuisAppariement;
      }
    }
    // The other branch's best at the mirrored normal; from there the servoing finds that branch's
    // own minimum where it has one, and slides back to the first pose where it has none: the
    // mirrored pose then stands for that branch (never better than the first).
    const vpHomogeneousMatrix miroir = AjusterANormaleFixe(paires, PoseMiroir(cMt[0]));
    cMt[1] = miroir;
    pose.poseVirtualVS(cMt[1]);
    const bool memeMinimum = EcartRotation(cMt[0], cMt[1]) < kMemePose;
    if (memeMinimum) {
      cMt[1] = miroir;
    }
    for (int k = 0; k < 2; ++k) {
      erreur[k] = ErreurReprojection(paires, cMt[k], mCamera.mFocale);
    }
    if (memeMinimum) {
      erreur[1] = std::max(erreur[0], erreur[1]);
    }
  } catch (const vpException&) {
    resultat.drapeaux |= kEchecPose;
    return resultat;
  }
  const int garde = erreur[1] < erreur[0] ? 1 : 0;
  if (!std::isfinite(erreur[garde])) {
    resultat.drapeaux |= kEchecPose;
    return resultat;
  }
  resultat.erreurPx = erreur[garde];
  resultat.erreurAutrePx = erreur[1 - garde];
  if (std::max(erreur[1 - garde], kPlancherErreurPx) < kRapportAmbiguite * std::max(erreur[garde], kPlancherErreurPx)) {
    resultat.drapeaux |= kPoseAmbigue;
  }
  resultat.cMp = cMt[garde] * mpMt.inverse();
  resultat.bMp = mbMc * resultat.cMp;
  resultat.valide = true;
  return resultat;
}
