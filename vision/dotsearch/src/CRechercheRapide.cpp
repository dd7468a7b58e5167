#include "CRechercheRapide.h"

#include <algorithm>
#include <cmath>

#include "CMomentsContour.h"
#include "FormeEllipse.h"
#include "VerdictViSP.h"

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

// Inline: it runs at every new path.
inline bool CRechercheRapide::PasseLeTestDeTaille(const CContourSuivi& contour) const
{
  if (!mTaille.mActif) return true;
  // Whole numbers, exact in both arithmetics.
  const double largeur = contour.mUMax - contour.mUMin + 1.0;
  const double hauteur = contour.mVMax - contour.mVMin + 1.0;
  const double surface = std::fabs(static_cast<double>(contour.mDoubleSurface) / 2);
  return mTaille.Passe(largeur, hauteur, surface);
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
  if constexpr (kDeuxArithmetiques)
    if (!mBoitesDouteuses.empty()) VerifierBoites(u, v);
  if (mRetenus.Contient(u, v)) return false;
  unsigned bord = 0;
  if (!CContoursBande::PremierBord(u, apres, mGrille.mPasMax, bord)) {
    u = bord;
    return false;
  }
  // A path met again is judged from memory, without a look at it.
  uint32_t numero = mContours.ContourConnu(bord, v);
  if (numero-- == 0) {
    const CContourSuivi& contour = mContours.SuivreNouveauContour(bord, v);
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
  if ((verdict == kCandidat || (kDeuxArithmetiques && verdict == kCandidatSelonViSP)) &&
      Evaluer(v, bord, numero, centreU, centreV).mValide) {
    Placer(mDerniere, dots, u, bord);
    return false;
  }
  return true;
}

inline CRechercheRapide::EVerdict CRechercheRapide::Juger(const CContourSuivi& contour) const
{
  if (contour.mIsole || !contour.mFerme || contour.mDoubleSurface == 0 || contour.mDoubleSurface == 2) return kSansDot;
  const bool passe = PasseLeTestDeTaille(contour);
  if constexpr (kDeuxArithmetiques) {
    if (mBornesDifferentes) {
      const double largeur = contour.mUMax - contour.mUMin + 1.0;
      const double hauteur = contour.mVMax - contour.mVMin + 1.0;
      const double surface = std::fabs(static_cast<double>(contour.mDoubleSurface) / 2);
      if (mTailleX87.Passe(largeur, hauteur, surface) != passe) {
        ++mComptes.mTaillesEnDesaccord;
        return kCandidatSelonViSP;
      }
    }
  }
  return passe ? kCandidat : kMauvaiseTaille;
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
  bool parViSP = false;
  if constexpr (kDeuxArithmetiques) {
    if (mVerdicts[numero] == kCandidatSelonViSP) {
      parViSP = true;
      mDerniere.mValide = EstValideSelonViSP(mGabarit, mImage, bord, v);
      ++mComptes.mVerdictsViSP;
      mComptes.mValidesSelonViSP += mDerniere.mValide;
    } else {
      mDerniere.mValide = EstValideDeuxArithmetiques(m, bord, v, parViSP);
    }
  } else {
    mDerniere.mValide = PasseLeTestDeForme(m, mGabarit, mContours);
  }
  // The same sums, hence the same verdict, from every first border of this path.
  if (!mDerniere.mValide && !parViSP && mContours.SansArrondi(m)) mVerdicts[numero] = kRejete;
  if (mDerniere.mValide) {
    mDerniere.mDot.push_back(EnregistrerDot(mGabarit, mImage, bord, v));
    const vpDot2& dot = mDerniere.mDot.front();
    const vpImagePoint cog = dot.getCog();
    const double du = cog.get_u() - centreU, dv = cog.get_v() - centreV;
    mDerniere.mResume =
      CResumeDot{cog.get_u(), cog.get_v(), dot.getWidth() / 2., dot.getHeight() / 2., std::sqrt(du * du + dv * dv), 0};
    if constexpr (kDeuxArithmetiques) {
      const CDoubleX87 duX87 = CDoubleX87(cog.get_u()) - centreU, dvX87 = CDoubleX87(cog.get_v()) - centreV;
      mDerniere.mResume.mDistanceX87 = Racine(duX87 * duX87 + dvX87 * dvX87).mV;
      mComptes.mDistancesDifferentes += !MemeDouble(mDerniere.mResume.mDistance, mDerniere.mResume.mDistanceX87);
    }
  }
  return mDerniere;
}

bool CRechercheRapide::EstValideDeuxArithmetiques(const CMomentsContour& m, unsigned bord, unsigned v, bool& parViSP)
{
  EVerdictForme verdict = EVerdictForme::kDesaccord;
  if (m.MemesSommesEnX87())
    verdict = JugerFormeDeuxArithmetiques(m, mGabarit, mContours, mComptes);
  else
    ++mComptes.mSommesNonGaranties;
  if (verdict != EVerdictForme::kDesaccord) return verdict == EVerdictForme::kValide;
  parViSP = true;
  const bool valide = EstValideSelonViSP(mGabarit, mImage, bord, v);
  ++mComptes.mVerdictsViSP;
  mComptes.mValidesSelonViSP += valide;
  return valide;
}

void CRechercheRapide::VerifierBoites(unsigned u, unsigned v)
{
  for (const CBoitesDouteuses& b : mBoitesDouteuses) {
    const bool dansSSE2 = u >= b.mSSE2[0] && u <= b.mSSE2[1] && v >= b.mSSE2[2] && v <= b.mSSE2[3];
    const bool dansX87 = u >= b.mX87[0] && u <= b.mX87[1] && v >= b.mX87[2] && v <= b.mX87[3];
    if (dansSSE2 != dansX87) mListeDeViSP = true;
  }
}

void CRechercheRapide::VerifierPlace(const CResumeDot& nouveau)
{
  // The merge and the order in both arithmetics, for the dots where they could differ: those within
  // a few units of the last place of the new dot's distance, and those around its centre. (A dot
  // dropped by the merge may leave a box below that is never looked at.)
  const bool fini = std::isfinite(nouveau.mDistance);
  const double ecart = 1e-12 * std::fabs(nouveau.mDistance);
  const double min = fini ? nouveau.mDistance - ecart : HUGE_VAL, max = fini ? nouveau.mDistance + ecart : -HUGE_VAL;
  mRetenus.PourChacunDesVoisins(min, max, nouveau.mU, nouveau.mV, [&](const CResumeDot& r) {
    const bool procheSSE2 = std::fabs(r.mU - nouveau.mU) < 3.0 && std::fabs(r.mV - nouveau.mV) < 3.0;
    const bool procheX87 =
      Absolu(CDoubleX87(r.mU) - nouveau.mU).mV < 3.0 && Absolu(CDoubleX87(r.mV) - nouveau.mV).mV < 3.0;
    const bool avantSSE2 = r.mDistance > nouveau.mDistance;
    const bool avantX87 = r.mDistanceX87 > nouveau.mDistanceX87;
    if (procheSSE2 != procheX87 || avantSSE2 != avantX87) mListeDeViSP = true;
  });
  // The box that later germs are tested against, in both.
  const double sse2[4] = {nouveau.mU - nouveau.mDemiLargeur, nouveau.mU + nouveau.mDemiLargeur,
                          nouveau.mV - nouveau.mDemiHauteur, nouveau.mV + nouveau.mDemiHauteur};
  const double x87[4] = {
    (CDoubleX87(nouveau.mU) - nouveau.mDemiLargeur).mV, (CDoubleX87(nouveau.mU) + nouveau.mDemiLargeur).mV,
    (CDoubleX87(nouveau.mV) - nouveau.mDemiHauteur).mV, (CDoubleX87(nouveau.mV) + nouveau.mDemiHauteur).mV};
  bool memes = true;
  for (unsigned k = 0; k < 4; ++k) memes = memes && MemeDouble(sse2[k], x87[k]);
  if (!memes) {
    CBoitesDouteuses b;
    std::copy(sse2, sse2 + 4, b.mSSE2);
    std::copy(x87, x87 + 4, b.mX87);
    mBoitesDouteuses.push_back(b);
  }
}

void CRechercheRapide::Placer(CEvaluationConnue& evaluation, std::list<vpDot2>& dots, unsigned& u, unsigned bord)
{
  if constexpr (kDeuxArithmetiques) VerifierPlace(evaluation.mResume);
  if (mRetenus.Placer(evaluation.mResume, evaluation.mDot, dots)) u = bord;
}
