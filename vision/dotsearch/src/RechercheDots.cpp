/*
 * Finds the dots of an image that resemble a reference dot, and returns them in a list that is
 * never null. Each search runs on a fresh template holding only the reference's settings. Where
 * the fast search is built in, it runs first, and ViSP's own search replaces its list when the two
 * arithmetics might disagree; otherwise ViSP's search does all the work. Drawing waits until the
 * final list is known.
 */
#include "RechercheDots.h"

#include <cstdint>

#include <visp3/core/vpDisplay.h>

#if TALVEX_DOTSEARCH_VISP == 0
#include "CDoubleX87.h"
#include "CMemoireContours.h"
#include "CRechercheRapide.h"
#endif

// Copies the settings one by one into a new dot, so the reference's position and contour stay out
// of the search.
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
void DessinerRecherche(const vpImage<unsigned char>& I, const std::list<vpDot2>& dots)
{
  vpDisplay::displayRectangle(I, vpRect(0, 0, I.getWidth(), I.getHeight()), vpColor::blue, false, 1);
  for (const vpDot2& dot : dots) {
    std::list<vpImagePoint> contour;
    dot.getEdges(contour);
    for (const vpImagePoint& point : contour) vpDisplay::displayPoint(I, point, vpColor::red);
  }
}

// Whether the image holds the pixels its size claims: ViSP's search would read past them, and
// handles no empty image. (The fast search sees no pixel in such an image.)
bool EstUneImageComplete(const vpImage<unsigned char>& I)
{
  // The product is taken in 64 bits because 32 would wrap: 65537 x 65536 would come out as 65536
  // and could match a wrong size.
  return I.bitmap != nullptr && I.getSize() != 0 && static_cast<uint64_t>(I.getWidth()) * I.getHeight() == I.getSize();
}

#if TALVEX_DOTSEARCH_VISP == 0
// The follower's memory is kept per thread from one search to the next.
thread_local CMemoireContours tMemoire;
#endif
} // namespace

std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilaires(const vpDot2& reference, bool graphics,
                                                            const vpImage<unsigned char>& I)
{
  auto dots = std::make_unique<std::list<vpDot2>>();
#if TALVEX_DOTSEARCH_VISP == 0
  // On 32-bit x86, ViSP's list where the two arithmetics could disagree on more than one candidate.
  bool listeDeViSP = kDeuxArithmetiques && (I.getWidth() > kCoteIncrementsX87 || I.getHeight() > kCoteIncrementsX87);
  if (!listeDeViSP) {
    const vpDot2 gabarit = GabaritRecherche(reference, false);
    CRechercheRapide recherche(gabarit, I, tMemoire);
    recherche.Rechercher(*dots);
    // Known only once the search has run, since it depends on the candidates met.
    listeDeViSP = kDeuxArithmetiques && recherche.DoitPrendreLaListeDeViSP();
  }
  if (listeDeViSP) {
    ++tMemoire.mComptes.mRecherchesViSP;
    // Drops what the fast search found, so that an incomplete image gives an empty list.
    dots->clear();
    if (EstUneImageComplete(I)) dots = RechercherDotsSimilairesViSP(reference, false, I);
  }
#else
  if (EstUneImageComplete(I)) dots = RechercherDotsSimilairesViSP(reference, false, I);
#endif
  // Both searches ran with graphics off; the caller's choice is put on the dots only here.
  for (vpDot2& dot : *dots) dot.setGraphics(graphics);
  if (graphics && I.display != nullptr) DessinerRecherche(I, *dots);
  return dots;
}

CComptesArithmetiques ComptesArithmetiques()
{
#if TALVEX_DOTSEARCH_VISP == 0
  // The calling thread's own counts: searches made on other threads don't show in them.
  return tMemoire.mComptes;
#else
  return {};
#endif
}

std::unique_ptr<std::list<vpDot2>> RechercherDotsSimilairesViSP(const vpDot2& reference, bool graphics,
                                                                const vpImage<unsigned char>& I)
{
  vpDot2 gabarit = GabaritRecherche(reference, graphics);
  auto dots = std::make_unique<std::list<vpDot2>>();
  // The area is the whole image, whose completeness must be checked before the call, as
  // RechercherDotsSimilaires does.
  gabarit.searchDotsInArea(I, 0, 0, I.getWidth(), I.getHeight(), *dots);
  return dots;
}
