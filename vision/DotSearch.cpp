#include "DotSearch.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <visp3/core/vpDisplay.h>

#include "DotContours.h"
#include "DotSearchGrid.h"
#include "DotShape.h"

// The configuration's choice, checked against the compiler that builds the search.
static_assert(kRechercheRapide == (FLT_EVAL_METHOD == 0),
              "the fast search repeats vpDot2's roundings only where float expressions are evaluated in float");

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

// The bounds of vpDot2's size test, worked out once from the template with its arithmetic (ViSP's
// getters are calls into its library).
struct CBornesTaille
{
  bool mActif;
  double mLargeurMin, mLargeurMax, mHauteurMin, mHauteurMax, mSurfaceMin, mSurfaceMax;

  explicit CBornesTaille(const vpDot2& gabarit)
  {
    const double eps = std::numeric_limits<double>::epsilon();
    const double largeurVoulue = gabarit.getWidth(), hauteurVoulue = gabarit.getHeight();
    const double surfaceVoulue = gabarit.getArea(), precision = gabarit.getSizePrecision();
    mActif = std::fabs(largeurVoulue) > eps && std::fabs(hauteurVoulue) > eps && std::fabs(surfaceVoulue) > eps &&
             std::fabs(precision) > eps;
    const double e = 0.001;
    mLargeurMin = largeurVoulue * precision - e;
    mLargeurMax = largeurVoulue / (precision + e);
    mHauteurMin = hauteurVoulue * precision - e;
    mHauteurMax = hauteurVoulue / (precision + e);
    mSurfaceMin = surfaceVoulue * (precision * precision) - e;
    mSurfaceMax = surfaceVoulue / (precision * precision + e);
  }
};

// The last first border that passed the size test, and what came of it: in the grid's order the
// first borders of a row never go back, so only the last one can be met again.
struct CEvaluationConnue
{
  size_t mBord = std::numeric_limits<size_t>::max();
  bool mValide = false;
  std::list<vpDot2> mDot; // the valid dot until it is placed in the list
  CResumeDot mResume{};
};

// The dot of a valid first border (u, v) as vpDot2 records it: ViSP's public tracking computes it
// from that pixel (same band, same precisions, moments on, search area the whole image), and its
// grey-level bounds, which tracking moves, are set back to the template's.
vpDot2 EnregistrerDot(const vpDot2& gabarit, const vpImage<unsigned char>& I, unsigned u, unsigned v)
{
  vpDot2 dot;
  dot.setGrayLevelPrecision(gabarit.getGrayLevelPrecision());
  dot.setSizePrecision(gabarit.getSizePrecision());
  dot.setEllipsoidShapePrecision(gabarit.getEllipsoidShapePrecision());
  dot.setEllipsoidBadPointsPercentage(gabarit.getEllipsoidBadPointsPercentage());
  dot.setComputeMoments(true);
  dot.initTracking(I, vpImagePoint(v, u), gabarit.getGrayLevelMin(), gabarit.getGrayLevelMax(), 0);
  dot.setGrayLevelMin(gabarit.getGrayLevelMin());
  dot.setGrayLevelMax(gabarit.getGrayLevelMax());
  return dot;
}

// Why the list is ViSP's own, vpDot2::searchDotsInArea's on the template over the whole image.
// The loop below is that search's loop over its grid, with its germs, skips, jumps, merge and
// order. Each germ's dot depends only on the path that vpDot2 follows from the germ's first
// border: CContoursBande follows it with vpDot2's rule (the same neighbour order, the same start
// "up", out-of-image pixels outside the band, so the walk never leaves the image; a walk that did
// not come back to its start within 8 states per pixel would never end in vpDot2 either, and is
// skipped). vpDot2
// gives up on a path of surface 0 or 1 (the loop jumps to the border); otherwise its box and
// surface, exact whole numbers that do not depend on where the path is entered, decide the size
// test. A path that passes it has its moments summed again from this first border, in vpDot2's
// order with its float roundings (CMomentsContour), so its centre and ellipse are vpDot2's to the
// bit, and the ellipse test is vpDot2's (PasseLeTestDeForme). A rejected dot leaves nothing that
// later germs look at (vpDot2 compares them with the template's own contour, which is empty). Only
// the dots found valid are recorded, by ViSP's public tracking from their first border, which
// follows the same path and gives vpDot2's full record; the merge and order use that record.
class CRechercheRapide
{
public:
  CRechercheRapide(const vpDot2& gabarit, const vpImage<unsigned char>& I, CMemoireContours& memoire)
    : mGabarit(gabarit), mImage(I), mGrille(gabarit), mTaille(gabarit),
      mContours(I, gabarit.getGrayLevelMin(), gabarit.getGrayLevelMax(), mGrille.mPasV, memoire)
  {
  }

  void Rechercher(std::list<vpDot2>& dots)
  {
    const unsigned largeur = mContours.Largeur(), hauteur = mContours.Hauteur();
    if (largeur < 2 || hauteur < 2)
      return; // the grid has no point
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
        const CContourBande& contour = mContours.SuivreContour(bord, v);
        if (contour.mIsole || !contour.mFerme || contour.mDoubleSurface == 0 || contour.mDoubleSurface == 2) {
          u = bord; // vpDot2 could not compute a dot there
          continue;
        }
        if (!PasseLeTestDeTaille(contour))
          continue;
        CEvaluationConnue& evaluation = Evaluer(v, bord, contour, centreU, centreV);
        if (evaluation.mValide)
          Placer(evaluation, dots, u, bord);
      }
    }
  }

private:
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
    if (!mTaille.mActif)
      return true;
    const double largeur = contour.mUMax - contour.mUMin + 1.0;
    const double hauteur = contour.mVMax - contour.mVMin + 1.0;
    const double surface = std::fabs(static_cast<double>(contour.mDoubleSurface) / 2);
    return mTaille.mLargeurMin < largeur && largeur < mTaille.mLargeurMax && mTaille.mHauteurMin < hauteur &&
           hauteur < mTaille.mHauteurMax && mTaille.mSurfaceMin < surface && surface < mTaille.mSurfaceMax;
  }

  // vpDot2's verdict on the dot of the first border (bord, v), worked out once per first border.
  CEvaluationConnue& Evaluer(unsigned v, unsigned bord, const CContourBande& contour, double centreU, double centreV)
  {
    const size_t cle = static_cast<size_t>(v) * mContours.Largeur() + bord;
    if (mDerniere.mBord == cle)
      return mDerniere;
    mDerniere.mBord = cle;
    mDerniere.mDot.clear();
    mDerniere.mValide = false;
    if (contour.mNumero < mRejetes.size() && mRejetes[contour.mNumero])
      return mDerniere;
    const CMomentsContour m = mContours.MesurerMoments(bord, v);
    mDerniere.mValide = PasseLeTestDeForme(m, m.m10 / m.m00, m.m01 / m.m00, mGabarit, mContours);
    if (!mDerniere.mValide && m.IndependantDeLOrdre()) {
      // The same sums, hence the same verdict, from every first border of this path.
      if (mRejetes.size() <= contour.mNumero)
        mRejetes.resize(contour.mNumero + 1, false);
      mRejetes[contour.mNumero] = true;
    }
    if (mDerniere.mValide) {
      mDerniere.mDot.push_back(EnregistrerDot(mGabarit, mImage, bord, v));
      const vpDot2& dot = mDerniere.mDot.front();
      const vpImagePoint cog = dot.getCog();
      const double du = cog.get_u() - centreU, dv = cog.get_v() - centreV;
      mDerniere.mResume = CResumeDot{cog.get_u(), cog.get_v(), dot.getWidth() / 2., dot.getHeight() / 2.,
                                     std::sqrt(du * du + dv * dv)};
    }
    return mDerniere;
  }

  // vpDot2's merge: a dot within 3 pixels of one met first in the list is dropped, otherwise it
  // goes before the first farther one, or at the end; the first two make the loop jump. A dot
  // already placed is always met again first (itself, or a nearer one within 3 pixels).
  void Placer(CEvaluationConnue& evaluation, std::list<vpDot2>& dots, unsigned& u, unsigned bord)
  {
    const CResumeDot& nouveau = evaluation.mResume;
    auto it = dots.begin();
    for (size_t i = 0; i < mRetenus.size(); ++i, ++it) {
      const CResumeDot& r = mRetenus[i];
      if (std::fabs(r.mU - nouveau.mU) < 3.0 && std::fabs(r.mV - nouveau.mV) < 3.0) {
        u = bord;
        return;
      }
      if (r.mDistance > nouveau.mDistance) {
        dots.splice(it, evaluation.mDot);
        mRetenus.insert(mRetenus.begin() + static_cast<long>(i), nouveau);
        u = bord;
        return;
      }
    }
    dots.splice(dots.end(), evaluation.mDot);
    mRetenus.push_back(nouveau);
  }

  const vpDot2& mGabarit;
  const vpImage<unsigned char>& mImage;
  CGrilleRecherche mGrille;
  CBornesTaille mTaille;
  CContoursBande mContours;
  std::vector<CResumeDot> mRetenus; // parallel to the list being built
  CEvaluationConnue mDerniere;
  std::vector<bool> mRejetes; // per contour: its dot fails the shape test from any first border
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

// Whether the image holds the pixels its size claims: ViSP's search would read past them, and
// handles no empty image. (The fast search sees no pixel in such an image.)
bool EstUneImageComplete(const vpImage<unsigned char>& I)
{
  return I.bitmap != nullptr && I.getSize() != 0 &&
         static_cast<uint64_t>(I.getWidth()) * I.getHeight() == I.getSize();
}

// The follower's memory is kept per thread from one search to the next.
thread_local CMemoireContours tMemoire;
} // namespace

std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilaires(const vpDot2& reference, bool graphics,
                                                            const vpImage<unsigned char>& I)
{
  auto dots = std::make_unique<std::list<vpDot2>>();
  if constexpr (kRechercheRapide) {
    const vpDot2 gabarit = GabaritRecherche(reference, false);
    CRechercheRapide recherche(gabarit, I, tMemoire);
    recherche.Rechercher(*dots);
  } else if (EstUneImageComplete(I)) {
    dots = RechercherDotsSimilairesViSP(reference, false, I);
  }
  for (vpDot2& dot : *dots)
    dot.setGraphics(graphics);
  if (graphics && I.display != nullptr)
    DessinerRecherche(I, *dots);
  return dots;
}

std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilairesViSP(const vpDot2& reference, bool graphics,
                                                                const vpImage<unsigned char>& I)
{
  vpDot2 gabarit = GabaritRecherche(reference, graphics);
  auto dots = std::make_unique<std::list<vpDot2>>();
  gabarit.searchDotsInArea(I, 0, 0, I.getWidth(), I.getHeight(), *dots);
  return dots;
}
