#include "DotSearch.h"

#include <cmath>
#include <limits>
#include <vector>

#include <visp3/core/vpDisplay.h>

#include "DotContours.h"
#include "DotProbe.h"
#include "DotSearchGrid.h"

vpDot2 GabaritRecherche(const vpDot2& reference, bool graphics)
{
  vpDot2 gabarit;
  gabarit.setGraphics(graphics);
  gabarit.setWidth(reference.getWidth());
  gabarit.setHeight(reference.getHeight());
  gabarit.setArea(reference.getArea());
  gabarit.setGrayLevelMin(reference.getGrayLevelMin());
  gabarit.setGrayLevelMax(reference.getGrayLevelMax());
  gabarit.setGrayLevelPrecision(reference.getGrayLevelPrecision());
  gabarit.setSizePrecision(reference.getSizePrecision());
  gabarit.setEllipsoidShapePrecision(reference.getEllipsoidShapePrecision());
  gabarit.setEllipsoidBadPointsPercentage(reference.getEllipsoidBadPointsPercentage());
  gabarit.setMaxSizeSearchDistancePrecision(reference.getMaxSizeSearchDistancePrecision());
  return gabarit;
}

namespace
{
// What the search looks at of a dot already retained.
struct CResumeDot
{
  double mU, mV, mDemiLargeur, mDemiHauteur, mDistance;
};

// A germ's first border that went to vpDot2, and what came of it.
struct CEvaluationConnue
{
  size_t mBord;
  EIssueSonde mIssue;
  std::list<vpDot2> mDot; // the valid dot until it is placed in the list
  CResumeDot mResume;
};

// Why the list is ViSP's own: the loop below is vpDot2::searchDotsInArea's loop over its grid,
// with its germs, skips, jumps, merge and order. What it does not redo is the work on each germ:
// vpDot2 follows the contour from the germ's first border and rejects the dot when the path
// encloses a surface of 0 or 1 (the loop then jumps to the first border) or when its box or
// surface fails the size test; both depend only on the path, which CContoursBande follows once,
// with vpDot2's rule and exact sums. Only the dots that pass the size test are computed and
// validated, by vpDot2 itself (CSondeViSP). Rejected dots leave nothing behind that later germs
// look at, because the template has no contour. Where a step cannot be established, the caller
// searches the frame with ViSP's own search.
class CRechercheRapide
{
public:
  CRechercheRapide(const vpDot2& gabarit, const vpImage<unsigned char>& I, CMemoireContours& memoire)
    : mGabarit(gabarit), mImage(I), mGrille(gabarit),
      mContours(I, gabarit.getGrayLevelMin(), gabarit.getGrayLevelMax(), mGrille.mPasV, memoire),
      mSonde(gabarit, I, mContours)
  {
  }

  // False when the list could not be established exactly.
  bool Rechercher(std::list<vpDot2>& dots, CBilanRecherche& bilan)
  {
    const bool reussi = Parcourir(dots, bilan);
    bilan.mContours = static_cast<unsigned>(mContours.NombreContours());
    bilan.mPasContours = mContours.NombrePas();
    bilan.mEvaluations = mSonde.NombreEvaluations();
    bilan.mElargissements = mSonde.NombreElargissements();
    return reussi;
  }

private:
  bool Parcourir(std::list<vpDot2>& dots, CBilanRecherche& bilan)
  {
    const unsigned largeur = mImage.getWidth(), hauteur = mImage.getHeight();
    if (largeur < 2 || hauteur < 2)
      return true; // the grid has no point
    const double centreU = 0 + largeur / 2.0 - 0.5;
    const double centreV = 0 + hauteur / 2.0 - 0.5;

    for (unsigned v = 0; v < hauteur - 1; v += mGrille.mPasV) {
      for (unsigned u = 0; u < largeur - 1; u += mGrille.mPasU) {
        if (!mContours.EstDansBande(u, v) || EstDansUnDotRetenu(u, v))
          continue;
        unsigned bord = 0;
        if (!mContours.ChercherPremierBord(u, v, mGrille.mMarcheLimitee, mGrille.mDistanceMarche, bord)) {
          u = bord;
          continue;
        }
        ++bilan.mGermes;
        const CContourBande contour = mContours.SuivreContour(bord, v);
        if (!contour.mFerme)
          return false;
        if (contour.mIsole || contour.mDoubleSurface == 0 || contour.mDoubleSurface == 2) {
          u = bord; // vpDot2 could not compute a dot there
          continue;
        }
        if (!PasseLeTestDeTaille(contour))
          continue;

        CEvaluationConnue* evaluation = Evaluer(u, v, bord, contour, centreU, centreV);
        if (evaluation == nullptr)
          return false;
        if (evaluation->mIssue == EIssueSonde::Rejete)
          continue;
        if (!Placer(*evaluation, dots, u, bord))
          return false;
      }
    }
    return true;
  }

  bool EstDansUnDotRetenu(unsigned u, unsigned v) const
  {
    for (const CResumeDot& r : mRetenus)
      if (u >= (r.mU - r.mDemiLargeur) && u <= (r.mU + r.mDemiLargeur) && v >= (r.mV - r.mDemiHauteur) &&
          v <= (r.mV + r.mDemiHauteur))
        return true;
    return false;
  }

  // vpDot2's size test of a dot against the template, on the contour's box and surface.
  bool PasseLeTestDeTaille(const CContourBande& contour) const
  {
    const double eps = std::numeric_limits<double>::epsilon();
    const double largeurVoulue = mGabarit.getWidth(), hauteurVoulue = mGabarit.getHeight();
    const double surfaceVoulue = mGabarit.getArea(), precision = mGabarit.getSizePrecision();
    if (!(std::fabs(largeurVoulue) > eps && std::fabs(hauteurVoulue) > eps && std::fabs(surfaceVoulue) > eps &&
          std::fabs(precision) > eps))
      return true;
    const double largeur = contour.mUMax - contour.mUMin + 1.0;
    const double hauteur = contour.mVMax - contour.mVMin + 1.0;
    const double surface = std::fabs(static_cast<double>(contour.mDoubleSurface) / 2);
    const double e = 0.001;
    return largeurVoulue * precision - e < largeur && largeur < largeurVoulue / (precision + e) &&
           hauteurVoulue * precision - e < hauteur && hauteur < hauteurVoulue / (precision + e) &&
           surfaceVoulue * (precision * precision) - e < surface &&
           surface < surfaceVoulue / (precision * precision + e);
  }

  // vpDot2's verdict on the dot of a first border, asked once per first border.
  CEvaluationConnue* Evaluer(unsigned u, unsigned v, unsigned bord, const CContourBande& contour, double centreU,
                             double centreV)
  {
    const size_t cle = static_cast<size_t>(v) * mImage.getWidth() + bord;
    for (CEvaluationConnue& e : mEvaluations)
      if (e.mBord == cle)
        return &e;
    mEvaluations.push_back(CEvaluationConnue{cle, EIssueSonde::Rejete, {}, {}});
    CEvaluationConnue& e = mEvaluations.back();
    e.mIssue = mSonde.Evaluer(u, v, bord, contour, e.mDot);
    if (e.mIssue == EIssueSonde::NonProuve)
      return nullptr;
    if (e.mIssue == EIssueSonde::Retenu) {
      const vpDot2& dot = e.mDot.front();
      const vpImagePoint cog = dot.getCog();
      const double du = cog.get_u() - centreU, dv = cog.get_v() - centreV;
      e.mResume = CResumeDot{cog.get_u(), cog.get_v(), dot.getWidth() / 2., dot.getHeight() / 2.,
                             std::sqrt(du * du + dv * dv)};
    }
    return &e;
  }

  // vpDot2's merge: a dot within 3 pixels of one met first in the list is dropped, otherwise it
  // goes before the first farther one, or at the end; the first two make the loop jump.
  bool Placer(CEvaluationConnue& evaluation, std::list<vpDot2>& dots, unsigned& u, unsigned bord)
  {
    const CResumeDot& nouveau = evaluation.mResume;
    auto it = dots.begin();
    for (size_t i = 0; i < mRetenus.size(); ++i, ++it) {
      const CResumeDot& r = mRetenus[i];
      if (std::fabs(r.mU - nouveau.mU) < 3.0 && std::fabs(r.mV - nouveau.mV) < 3.0) {
        u = bord;
        return true;
      }
      if (r.mDistance > nouveau.mDistance) {
        if (evaluation.mDot.empty())
          return false;
        dots.splice(it, evaluation.mDot);
        mRetenus.insert(mRetenus.begin() + static_cast<long>(i), nouveau);
        u = bord;
        return true;
      }
    }
    if (evaluation.mDot.empty())
      return false;
    dots.splice(dots.end(), evaluation.mDot);
    mRetenus.push_back(nouveau);
    return true;
  }

  const vpDot2& mGabarit;
  const vpImage<unsigned char>& mImage;
  CGrilleRecherche mGrille;
  CContoursBande mContours;
  CSondeViSP mSonde;
  std::vector<CResumeDot> mRetenus; // parallel to the list being built
  std::list<CEvaluationConnue> mEvaluations;
};

void DessinerRecherche(const vpImage<unsigned char>& I, const std::list<vpDot2>& dots)
{
  vpDisplay::displayRectangle(I, vpRect(0, 0, I.getWidth(), I.getHeight()), vpColor::blue, false, 1);
  for (const vpDot2& dot : dots) {
    std::list<vpImagePoint> contour;
    dot.getEdges(contour);
    for (const vpImagePoint& point : contour)
      vpDisplay::displayPoint(I, point, vpColor::red);
  }
}

// The follower's memory is kept per thread from one search to the next.
thread_local CMemoireContours tMemoire;
} // namespace

std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilaires(const vpDot2& reference, bool graphics,
                                                            const vpImage<unsigned char>& I,
                                                            CBilanRecherche& bilan)
{
  bilan = CBilanRecherche();
  const vpDot2 gabarit = GabaritRecherche(reference, false);
  auto dots = std::make_unique<std::list<vpDot2>>();
  bool etabli = false;
  {
    CRechercheRapide recherche(gabarit, I, tMemoire);
    etabli = recherche.Rechercher(*dots, bilan);
  }
  if (!etabli) {
    bilan.mRepli = true;
    return RechercherDotsSimilairesViSP(reference, graphics, I);
  }
  for (vpDot2& dot : *dots)
    dot.setGraphics(graphics);
  if (graphics && I.display != nullptr)
    DessinerRecherche(I, *dots);
  return dots;
}

std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilaires(const vpDot2& reference, bool graphics,
                                                            const vpImage<unsigned char>& I)
{
  CBilanRecherche bilan;
  return RechercherDotsSimilaires(reference, graphics, I, bilan);
}

std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilairesViSP(const vpDot2& reference, bool graphics,
                                                                const vpImage<unsigned char>& I)
{
  vpDot2 gabarit = GabaritRecherche(reference, graphics);
  auto dots = std::make_unique<std::list<vpDot2>>();
  gabarit.searchDotsInArea(I, 0, 0, I.getWidth(), I.getHeight(), *dots);
  return dots;
}
