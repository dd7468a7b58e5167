/*
 * Parses a sequence's name pattern and builds file names from it. TrouverConversion walks the
 * pattern once, hands a percent sign that is not doubled to LireConversion, and returns where the
 * single number conversion lies. VerifierMotif wants just its exceptions, while NommerImage cuts
 * the pattern at that place and puts the number in. Nothing is kept between calls, so naming a
 * frame parses the pattern again and can refuse it again.
 */
#include "MotifSequence.h"

#include <algorithm>
#include <string>

#include "CCameraRelecture.h"

namespace
{
// The longest decimal int: sign and ten digits.
constexpr std::string::size_type kLongueurMaxEntier = 11;

struct CConversion
{
  std::string::size_type debut = std::string::npos; // index of its '%'
  std::string::size_type longueur = 0;
  bool zeros = false;
  int largeur = 0;
};

// Reads the conversion that starts at motif[debut] == '%' (not "%%").
CConversion LireConversion(const std::string& motif, std::string::size_type debut)
{
  CConversion conversion;
  conversion.debut = debut;
  std::string::size_type i = debut + 1;
  if (i < motif.size() && motif[i] == '0') {
    conversion.zeros = true;
    ++i;
  }
  const std::string::size_type chiffres = i;
  // Reading three digits at most keeps largeur under 1000, so it cannot overflow; a fourth digit
  // ends the loop and is refused below because it is not 'd'.
  while (i < motif.size() && motif[i] >= '0' && motif[i] <= '9' && i - chiffres < 3) {
    conversion.largeur = conversion.largeur * 10 + (motif[i] - '0');
    ++i;
  }
  if (i >= motif.size() || motif[i] != 'd' || conversion.largeur > kLargeurMaxMotif) {
    throw CErreurRelecture(motif + ": only %d, %0Nd with N up to " + std::to_string(kLargeurMaxMotif) +
                           ", and %% may follow a percent sign in a pattern");
  }
  conversion.longueur = i + 1 - debut;
  return conversion;
}

CConversion TrouverConversion(const std::string& motif)
{
  CConversion trouvee;
  std::string::size_type litteraux = 0; // "%%" pairs, each formatted as one character
  for (std::string::size_type i = 0; i < motif.size(); ++i) {
    if (motif[i] != '%') {
      continue;
    }
    if (i + 1 < motif.size() && motif[i + 1] == '%') {
      ++litteraux;
      ++i;
      continue;
    }
    const CConversion conversion = LireConversion(motif, i);
    if (trouvee.debut != std::string::npos) {
      throw CErreurRelecture(motif + ": a pattern has one %d only");
    }
    trouvee = conversion;
    // Leaves i on the 'd', which the loop's own increment then passes.
    i += conversion.longueur - 1;
  }
  if (trouvee.debut == std::string::npos) {
    throw CErreurRelecture(motif + ": a pattern needs one %d for the frame number");
  }
  // An upper bound for any int: image.%04d.pgm has 14 characters, less 4 for the conversion, plus
  // 11 for the longest number, so 21.
  const std::string::size_type longueur =
    motif.size() - litteraux - trouvee.longueur +
    std::max(kLongueurMaxEntier, static_cast<std::string::size_type>(trouvee.largeur));
  if (longueur > kLongueurMaxNom) {
    throw CErreurRelecture(motif.substr(0, 40) + "...: the names of this pattern would be longer than " +
                           std::to_string(kLongueurMaxNom) + " characters");
  }
  return trouvee;
}

std::string SansDoublesPourcents(const std::string& texte)
{
  std::string resultat;
  for (std::string::size_type i = 0; i < texte.size(); ++i) {
    resultat += texte[i];
    if (texte[i] == '%' && i + 1 < texte.size() && texte[i + 1] == '%') {
      ++i;
    }
  }
  return resultat;
}
} // namespace

void VerifierMotif(const std::string& motif)
{
  TrouverConversion(motif);
}

std::string NommerImage(const std::string& motif, long numero)
{
  const CConversion conversion = TrouverConversion(motif);
  std::string nombre = std::to_string(numero);
  const auto largeur = static_cast<std::string::size_type>(conversion.largeur);
  // The width is a minimum: with %04d, 7 becomes 0007 and 12345 stays whole.
  if (nombre.size() < largeur) {
    nombre.insert(0, largeur - nombre.size(), conversion.zeros ? '0' : ' ');
  }
  // The pattern is cut before the doubled percent signs are collapsed, since debut and longueur
  // are positions in the raw text.
  return SansDoublesPourcents(motif.substr(0, conversion.debut)) + nombre +
         SansDoublesPourcents(motif.substr(conversion.debut + conversion.longueur));
}
