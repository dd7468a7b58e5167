/*
 * Turns an argument's text into a double or a long, or throws CRefus with a message naming the
 * argument. Both readers take the same path: a character filter, the C library's conversion, a
 * check that it used the whole text, then the range.
 */
#include <legdrive/ArgumentsStricts.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

std::string Citer(const char* texte)
{
  return std::string("\"") + texte + "\"";
}

std::string Ecrire(double valeur)
{
  char texte[32];
  std::snprintf(texte, sizeof texte, "%.8g", valeur);
  return texte;
}

[[noreturn]] void RefuserNonNombre(const char* nom, const char* texte, const char* quoi)
{
  throw CRefus(std::string(nom) + ": " + Citer(texte) + " is not " + quoi);
}

// strtod and strtol also take leading blanks, hexadecimal, "inf" and "nan": only plain decimal
// notation gets to them.
bool EstEcritEnDecimal(const char* texte, const char* permis)
{
  return texte[0] != '\0' && std::strspn(texte, permis) == std::strlen(texte);
}

} // namespace

double LireDecimal(const char* nom, const char* texte, double min, double max)
{
  if (texte == nullptr || !EstEcritEnDecimal(texte, "0123456789+-.eE"))
    RefuserNonNombre(nom, texte ? texte : "", "a number");
  char* fin = nullptr;
  // strtod leaves errno alone on success: a stale ERANGE from an earlier call would refuse a good
  // number.
  errno = 0;
  const double valeur = std::strtod(texte, &fin);
  // The filter still passes "1-2" and "e5": strtod stops at the '-' of the first and converts
  // nothing of the second, so both are refused here.
  if (fin == texte || *fin != '\0') RefuserNonNombre(nom, texte, "a number");
  // Too large for a double, or so small that it lost its digits: not the number that was written.
  if (errno == ERANGE || !std::isfinite(valeur)) throw CRefus(std::string(nom) + ": " + texte + " is out of range");
  if (!(valeur >= min && valeur <= max)) {
    throw CRefus(std::string(nom) + ": " + texte + " is outside " + Ecrire(min) + " to " + Ecrire(max));
  }
  return valeur;
}

long LireEntier(const char* nom, const char* texte, long min, long max)
{
  if (texte == nullptr || !EstEcritEnDecimal(texte, "0123456789+-"))
    RefuserNonNombre(nom, texte ? texte : "", "a whole number");
  char* fin = nullptr;
  errno = 0;
  const long valeur = std::strtol(texte, &fin, 10);
  if (fin == texte || *fin != '\0') RefuserNonNombre(nom, texte, "a whole number");
  // On overflow strtol returns LONG_MAX or LONG_MIN, which the caller's range may include: only
  // errno tells.
  if (errno == ERANGE) throw CRefus(std::string(nom) + ": " + texte + " is out of range");
  if (valeur < min || valeur > max) {
    throw CRefus(std::string(nom) + ": " + texte + " is outside " + std::to_string(min) + " to " + std::to_string(max));
  }
  return valeur;
}
