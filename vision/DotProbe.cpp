#include "DotProbe.h"

#include <cmath>

namespace
{
// vpDot2 asks each dot under test, in its validity test, for this many points on the outer
// ellipse (its loop over the angle, reproduced); none when the shape test is off.
unsigned TestsExterieursAttendus(const vpDot2& gabarit)
{
  if (std::fabs(gabarit.getEllipsoidShapePrecision()) <= std::numeric_limits<double>::epsilon())
    return 0;
  const int points = 20;
  const double pas = 2 * M_PI / points;
  unsigned n = 0;
  for (double theta = 0.; theta < 2 * M_PI; theta += pas)
    ++n;
  return n;
}

bool DansBande(const vpImage<unsigned char>& I, const vpDot2& dot, unsigned u, unsigned v)
{
  return u < I.getWidth() && v < I.getHeight() && I[v][u] >= dot.getGrayLevelMin() && I[v][u] <= dot.getGrayLevelMax();
}

// What one run of ViSP's search tells of its dot under test.
struct CRapportSonde
{
  unsigned mInstances = 0;
  unsigned mTestsExterieurs = 0;
  double mLargeur = 0, mHauteur = 0, mSurface = 0, mGauche = 0, mHaut = 0;
};

// The dot under test: it answers the pixel queries of its contour and validity test as in a
// search over the whole image, and reports its contour when ViSP deletes it.
class CDotSonde : public vpDot2
{
public:
  explicit CDotSonde(CRapportSonde& rapport) : mRapport(rapport) {}
  ~CDotSonde() override
  {
    ++mRapport.mInstances;
    mRapport.mLargeur = getWidth();
    mRapport.mHauteur = getHeight();
    mRapport.mSurface = getArea();
    const vpRect boite = getBBox();
    mRapport.mGauche = boite.getLeft();
    mRapport.mHaut = boite.getTop();
  }

private:
  bool hasGoodLevel(const vpImage<unsigned char>& I, const unsigned int& u, const unsigned int& v) const override
  {
    return DansBande(I, *this, u, v);
  }
  bool hasReverseLevel(const vpImage<unsigned char>& I, const unsigned int& u, const unsigned int& v) const override
  {
    ++mRapport.mTestsExterieurs; // only the outer ellipse test asks for it
    return u < I.getWidth() && v < I.getHeight() && !DansBande(I, *this, u, v);
  }

  CRapportSonde& mRapport;
};

// The template of one run: a copy of the search's template whose grid finds the band at the
// chosen germ only, and then along the germ's walk to its first border.
class CGabaritSonde : public vpDot2
{
public:
  CGabaritSonde(const vpDot2& gabarit, CRapportSonde& rapport, unsigned germeU, unsigned germeV)
    : vpDot2(gabarit), mRapport(rapport), mGermeU(germeU), mGermeV(germeV)
  {
    setGraphics(false);
  }
  bool GermeVu() const { return mEtat != EEtat::Attente; }

private:
  // ViSP takes ownership of the dot under test and deletes it.
  vpDot2* getInstance() override { return new CDotSonde(mRapport); }

  bool hasGoodLevel(const vpImage<unsigned char>& I, const unsigned int& u, const unsigned int& v) const override
  {
    switch (mEtat) {
    case EEtat::Attente:
      if (u != mGermeU || v != mGermeV)
        return false;
      mEtat = EEtat::Marche;
      mSuivant = u + 1;
      return true;
    case EEtat::Marche:
      if (u == mSuivant && v == mGermeV && DansBande(I, *this, u, v)) {
        ++mSuivant;
        return true;
      }
      mEtat = EEtat::Fini;
      return false;
    case EEtat::Fini:
      break;
    }
    return false;
  }

  enum class EEtat
  {
    Attente,
    Marche,
    Fini
  };
  CRapportSonde& mRapport;
  unsigned mGermeU, mGermeV;
  mutable EEtat mEtat = EEtat::Attente;
  mutable unsigned mSuivant = 0;
};
} // namespace

CSondeViSP::CSondeViSP(const vpDot2& gabarit, const vpImage<unsigned char>& I, const CContoursBande& contours)
  : mGabarit(gabarit), mImage(I), mContours(contours), mGrille(gabarit),
    mTestsExterieursAttendus(TestsExterieursAttendus(gabarit))
{
}

CSondeViSP::EIssueZone CSondeViSP::EvaluerSurZone(unsigned germeU, unsigned v, unsigned gauche, unsigned haut,
                                                 unsigned droite, unsigned bas, const CContourBande& contour,
                                                 bool imageEntiere, std::list<vpDot2>& dot)
{
  CRapportSonde rapport;
  std::list<vpDot2> trouves;
  {
    CGabaritSonde gabarit(mGabarit, rapport, germeU, v);
    gabarit.searchDotsInArea(mImage, static_cast<int>(gauche), static_cast<int>(haut), droite - gauche + 1,
                             bas - haut + 1, trouves);
    if (!gabarit.GermeVu())
      return EIssueZone::NonProuve;
  }
  // The contour that ViSP followed must be the one this search reasoned on.
  if (rapport.mInstances != 1 || rapport.mLargeur != static_cast<double>(contour.mUMax - contour.mUMin + 1) ||
      rapport.mHauteur != static_cast<double>(contour.mVMax - contour.mVMin + 1) ||
      2 * rapport.mSurface != std::fabs(static_cast<double>(contour.mDoubleSurface)) ||
      rapport.mGauche != contour.mUMin || rapport.mHaut != contour.mVMin || trouves.size() > 1)
    return EIssueZone::NonProuve;
  if (trouves.empty())
    return EIssueZone::Rejete;
  if (!imageEntiere && rapport.mTestsExterieurs != mTestsExterieursAttendus)
    return EIssueZone::Incomplet;
  dot.splice(dot.end(), trouves);
  return EIssueZone::Retenu;
}

bool CSondeViSP::ChercherGermeAligne(unsigned u, unsigned v, unsigned bord, unsigned& germe) const
{
  // On the whole-image grid, the germs of a row are the multiples of the column step; any germ of
  // the same run whose walk reaches the same first border gives the same dot.
  const unsigned derniere = mImage.getWidth() - 2; // the grid stops before the last column
  const unsigned x = (bord < derniere ? bord : derniere) / mGrille.mPasU * mGrille.mPasU;
  for (unsigned i = x; i < u; ++i)
    if (!mContours.EstDansBande(i, v))
      return false;
  unsigned atteint = 0;
  if (!mContours.ChercherPremierBord(x, v, mGrille.mMarcheLimitee, mGrille.mDistanceMarche, atteint) ||
      atteint != bord)
    return false;
  germe = x;
  return true;
}

EIssueSonde CSondeViSP::Evaluer(unsigned u, unsigned v, unsigned bord, const CContourBande& contour,
                                std::list<vpDot2>& dot)
{
  ++mEvaluations;
  const unsigned largeur = mImage.getWidth(), hauteur = mImage.getHeight();
  const unsigned pasU = mGrille.mPasU, pasV = mGrille.mPasV;

  // A zone that holds the contour and every outer ellipse point that vpDot2 can ask for: the
  // ellipse's half axis is at most the diagonal of the contour's box.
  const double diagonale = std::hypot(contour.mUMax - contour.mUMin + 1.0, contour.mVMax - contour.mVMin + 1.0);
  const double coefficient = std::fabs(2 - mGabarit.getEllipsoidShapePrecision());
  const double marge = std::ceil(coefficient * (diagonale + 1) + 1);
  const double voulueGauche = contour.mUMin - marge, voulueHaut = contour.mVMin - marge;
  // The zone's grid must pass through the germ: its left column is the germ's less whole column steps.
  unsigned gauche = u % pasU;
  if (voulueGauche > gauche) {
    const double pas = std::ceil((u - voulueGauche) / pasU);
    gauche = pas > 0 ? u - static_cast<unsigned>(pas) * pasU : u;
  }
  unsigned haut = 0;
  if (voulueHaut > 0)
    haut = static_cast<unsigned>(voulueHaut) / pasV * pasV;
  const auto borne = [](double voulu, unsigned minimum, unsigned maximum) {
    const double b = voulu < minimum ? minimum : voulu;
    return b > maximum ? maximum : static_cast<unsigned>(b);
  };
  const unsigned droite = borne(contour.mUMax + marge, u + 1, largeur - 1);
  const unsigned bas = borne(contour.mVMax + marge, v + 1, hauteur - 1);

  if (gauche <= contour.mUMin && haut <= contour.mVMin && haut <= v) {
    switch (EvaluerSurZone(u, v, gauche, haut, droite, bas, contour, false, dot)) {
    case EIssueZone::Rejete: return EIssueSonde::Rejete;
    case EIssueZone::Retenu: return EIssueSonde::Retenu;
    case EIssueZone::NonProuve: return EIssueSonde::NonProuve;
    case EIssueZone::Incomplet: break;
    }
  }

  // Near the image's border: the whole image, from a germ of the same run on its grid.
  ++mElargissements;
  unsigned germe = 0;
  if (!ChercherGermeAligne(u, v, bord, germe))
    return EIssueSonde::NonProuve;
  switch (EvaluerSurZone(germe, v, 0, 0, largeur - 1, hauteur - 1, contour, true, dot)) {
  case EIssueZone::Rejete: return EIssueSonde::Rejete;
  case EIssueZone::Retenu: return EIssueSonde::Retenu;
  case EIssueZone::Incomplet:
  case EIssueZone::NonProuve: break;
  }
  return EIssueSonde::NonProuve;
}
