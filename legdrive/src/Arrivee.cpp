#include <legdrive/Arrivee.h>

#include <cmath>

int VerifierArrivee(CGoughArt& art, std::FILE* flux)
{
  double positions[6];
  const int resultat = art.LireCodeurs(positions);
  if (resultat != 0) {
    std::fprintf(flux, "the legs could not be read to check their arrival (card result %d)\n", resultat);
    return -1;
  }
  const CCommandeArticulaire commande = art.CopierCommande();
  int horsCible = 0;
  for (int k = 0; k < 6; ++k) {
    const double ecart = std::fabs(commande.mPositionsCibles[k] - positions[k]);
    // Written as the wait's test, so that a target that is not a number is off target here.
    if (!(ecart < CGoughArt::kToleranceArrivee)) {
      std::fprintf(flux, "leg %d: at %.6f m, target %.6g m, off by %.6f m\n", k, positions[k],
                   commande.mPositionsCibles[k], ecart);
      ++horsCible;
    }
  }
  return horsCible;
}
