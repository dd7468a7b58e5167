#include "CRechercheRapide.h"

#include <cmath>

#include "CMomentsContour.h"
#include "TestDeForme.h"

namespace
{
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
} // namespace

// Inline: both run at every germ.
inline bool CRechercheRapide::EstDansUnDotRetenu(unsigned u, unsigned v) const
{
  for (const CResumeDot& r : mRetenus)
    if (u >= (r.mU - r.mDemiLargeur) && u <= (r.mU + r.mDemiLargeur) && v >= (r.mV - r.mDemiHauteur) &&
        v <= (r.mV + r.mDemiHauteur))
      return true;
  return false;
}

inline bool CRechercheRapide::PasseLeTestDeTaille(const CContourBande& contour) const
{
  if (!mTaille.mActif) return true;
  const double largeur = contour.mUMax - contour.mUMin + 1.0;
  const double hauteur = contour.mVMax - contour.mVMin + 1.0;
  const double surface = std::fabs(static_cast<double>(contour.mDoubleSurface) / 2);
  // All six compared, then one branch: on a texture, which fails first is random.
  return (mTaille.mLargeurMin < largeur) & (largeur < mTaille.mLargeurMax) & (mTaille.mHauteurMin < hauteur) &
         (hauteur < mTaille.mHauteurMax) & (mTaille.mSurfaceMin < surface) & (surface < mTaille.mSurfaceMax);
}

void CRechercheRapide::Rechercher(std::list<vpDot2>& dots)
{
  const unsigned largeur = mContours.Largeur(), hauteur = mContours.Hauteur();
  if (largeur < 2 || hauteur < 2) return; // the grid has no point
  const double centreU = 0 + largeur / 2.0 - 0.5;
  const double centreV = 0 + hauteur / 2.0 - 0.5;

  // The germs out of the band are passed over, one test per germ or many at once (CGermesDansBande):
  // how often the band changes along a row is looked at on each row where the bits are needed, and
  // now and then on the others.
  bool parBits = false;
  for (unsigned v = 0, rangee = 0, revoir = 0; v < hauteur - 1; v += mGrille.mPasV, ++rangee) {
    if (rangee == revoir) {
      mContours.PreparerGermes(v, mGermes);
      parBits = mGermes.Imprevisible();
      revoir = rangee + mGermes.RangeesAvantDeRevoir();
    }
    const unsigned pas = mGrille.mPasU, fin = largeur - 1;
    if (parBits) {
      // From one germ to the next, the row is read from its bits only: this chain of reads sets
      // the pace of the loop.
      for (unsigned u = mGermes.Prochain(0); u < fin;) {
        const size_t apres = mGermes.DansBandeApres(u);
        u = Germer(u, v, apres, dots, centreU, centreV) ? mGermes.ProchainApres(u, apres)
                                                        : mGermes.Prochain(uint64_t{u} + pas);
      }
    } else {
      for (unsigned u = 0; u < fin; u += pas) {
        if (!mContours.EstDansBande(u, v)) continue;
        const size_t apres = mContours.CompterDansBandeApres(u, v);
        if (Germer(u, v, apres, dots, centreU, centreV)) u += mGrille.ColonnesDesPasU(static_cast<unsigned>(apres));
      }
    }
  }
}

// The germ (u, v), in the band, followed by apres pixels of the band on its row. True when the
// grid passes over its run: the germs up to its first border lie on that run, meet the same first
// border and verdict, and end as this one does. Else u moves to where the grid goes on from.
inline __attribute__((always_inline)) bool
CRechercheRapide::Germer(unsigned& u, unsigned v, size_t apres, std::list<vpDot2>& dots, double centreU, double centreV)
{
  if (EstDansUnDotRetenu(u, v)) return false;
  unsigned bord = 0;
  if (!CContoursBande::PremierBord(u, apres, mGrille.mPasMax, bord)) {
    u = bord;
    return false;
  }
  // A path met again is judged from memory, without a look at it.
  uint32_t numero = mContours.ContourConnu(bord, v);
  if (numero-- == 0) {
    const CContourBande& contour = mContours.SuivreNouveauContour(bord, v);
    numero = contour.mNumero;
    if (mVerdicts.size() <= numero) mVerdicts.resize(2 * static_cast<size_t>(numero) + 64);
    mVerdicts[numero] = Juger(contour);
  }
  const EVerdict verdict = static_cast<EVerdict>(mVerdicts[numero]);
  if (verdict == kSansDot) {
    u = bord;
    return false;
  }
  // A dot placed says where the grid goes on from (Placer).
  if (verdict == kCandidat && Evaluer(v, bord, numero, centreU, centreV).mValide) {
    Placer(mDerniere, dots, u, bord);
    return false;
  }
  return true;
}

inline CRechercheRapide::EVerdict CRechercheRapide::Juger(const CContourBande& contour) const
{
  if (contour.mIsole || !contour.mFerme || contour.mDoubleSurface == 0 || contour.mDoubleSurface == 2) return kSansDot;
  return PasseLeTestDeTaille(contour) ? kCandidat : kMauvaiseTaille;
}

CRechercheRapide::CEvaluationConnue& CRechercheRapide::Evaluer(unsigned v, unsigned bord, uint32_t numero,
                                                               double centreU, double centreV)
{
  const size_t cle = static_cast<size_t>(v) * mContours.Largeur() + bord;
  if (mDerniere.mBord == cle) return mDerniere;
  mDerniere.mBord = cle;
  mDerniere.mDot.clear();
  mDerniere.mValide = false;
  const CMomentsContour m = mContours.MesurerMoments(bord, v);
  mDerniere.mValide = PasseLeTestDeForme(m, m.m10 / m.m00, m.m01 / m.m00, mGabarit, mContours);
  // The same sums, hence the same verdict, from every first border of this path.
  if (!mDerniere.mValide && mContours.SansArrondi(m)) mVerdicts[numero] = kRejete;
  if (mDerniere.mValide) {
    mDerniere.mDot.push_back(EnregistrerDot(mGabarit, mImage, bord, v));
    const vpDot2& dot = mDerniere.mDot.front();
    const vpImagePoint cog = dot.getCog();
    const double du = cog.get_u() - centreU, dv = cog.get_v() - centreV;
    mDerniere.mResume =
      CResumeDot{cog.get_u(), cog.get_v(), dot.getWidth() / 2., dot.getHeight() / 2., std::sqrt(du * du + dv * dv)};
  }
  return mDerniere;
}

void CRechercheRapide::Placer(CEvaluationConnue& evaluation, std::list<vpDot2>& dots, unsigned& u, unsigned bord)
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
