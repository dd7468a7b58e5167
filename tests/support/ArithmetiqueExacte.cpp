/*
 * Computes the four basic operations on doubles with integers alone. Decomposer splits each
 * operand into a sign, a whole mantissa and a power of two; the unbounded whole-number helpers
 * then work without loss, and Arrondir does the single rounding back to a double. Division, which
 * may not end, keeps extra quotient bits and folds the remainder into one last bit. Infinities,
 * NaN and a zero divisor throw invalid_argument, and a result too large throws overflow_error.
 */
#include "ArithmetiqueExacte.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace exact
{
namespace
{

// A whole number without bound, 32-bit limbs, least significant first, no leading zero limb.
using Entier = std::vector<std::uint32_t>;

// Zero is therefore the empty vector. Bits and Comparer rely on this form, so functions that build
// a number end with this call.
void Normaliser(Entier& n)
{
  while (!n.empty() && n.back() == 0) n.pop_back();
}

Entier DepuisU64(std::uint64_t v)
{
  Entier n = {static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
  Normaliser(n);
  return n;
}

// Position of the highest set bit plus one, 0 for zero. For 2^32, stored as {0, 1}, it is 32 + 1 =
// 33.
int Bits(const Entier& n)
{
  if (n.empty()) return 0;
  int bits = 32 * static_cast<int>(n.size() - 1);
  for (std::uint32_t haut = n.back(); haut != 0; haut >>= 1) ++bits;
  return bits;
}

// Positions outside the number, negative or past the top limb, read as 0, so callers need no
// bounds check.
bool Bit(const Entier& n, int i)
{
  const std::size_t mot = static_cast<std::size_t>(i / 32);
  return i >= 0 && mot < n.size() && ((n[mot] >> (i % 32)) & 1u) != 0;
}

// Whether any of the bits below bit `i` is set.
bool BitsSous(const Entier& n, int i)
{
  for (int j = 0; j < i && j < Bits(n); ++j) {
    if (Bit(n, j)) return true;
  }
  return false;
}

// Multiplies by 2^gauche, which must not be negative. The extra limb takes bits pushed over the
// top: {0x80000000} shifted by 1 becomes {0, 1}.
Entier Decaler(const Entier& n, int gauche)
{
  if (n.empty()) return n;
  Entier r(n.size() + static_cast<std::size_t>(gauche / 32) + 1, 0);
  for (int i = 0; i < Bits(n); ++i) {
    if (Bit(n, i)) r[static_cast<std::size_t>((i + gauche) / 32)] |= 1u << ((i + gauche) % 32);
  }
  Normaliser(r);
  return r;
}

int Comparer(const Entier& a, const Entier& b)
{
  // More limbs means larger only because neither number has leading zero limbs.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

Entier Somme(const Entier& a, const Entier& b)
{
  Entier r(std::max(a.size(), b.size()) + 1, 0);
  std::uint64_t retenue = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const std::uint64_t s = retenue + (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0);
    r[i] = static_cast<std::uint32_t>(s);
    retenue = s >> 32;
  }
  Normaliser(r);
  return r;
}

// a - b, for a >= b.
Entier Difference(const Entier& a, const Entier& b)
{
  Entier r(a.size(), 0);
  std::int64_t emprunt = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::int64_t d = static_cast<std::int64_t>(a[i]) - (i < b.size() ? b[i] : 0) - emprunt;
    emprunt = d < 0 ? 1 : 0;
    // Borrows 2^32 from the next limb, which pays it back through emprunt.
    if (d < 0) d += std::int64_t{1} << 32;
    r[i] = static_cast<std::uint32_t>(d);
  }
  Normaliser(r);
  return r;
}

Entier Produit(const Entier& a, const Entier& b)
{
  Entier r(a.size() + b.size() + 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t retenue = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      // Cannot overflow: (2^32 - 1)^2 plus twice (2^32 - 1) is exactly 2^64 - 1.
      const std::uint64_t p = static_cast<std::uint64_t>(a[i]) * b[j] + r[i + j] + retenue;
      r[i + j] = static_cast<std::uint32_t>(p);
      retenue = p >> 32;
    }
    // Earlier rows stopped one limb lower, so this limb is still 0 and can be assigned.
    r[i + b.size()] = static_cast<std::uint32_t>(retenue);
  }
  Normaliser(r);
  return r;
}

// Bit by bit long division: a = quotient x b + reste.
void Diviser(const Entier& a, const Entier& b, Entier& quotient, Entier& reste)
{
  quotient.assign(a.size() + 1, 0);
  reste.clear();
  for (int i = Bits(a) - 1; i >= 0; --i) {
    reste = Decaler(reste, 1);
    if (Bit(a, i)) reste = Somme(reste, Entier{1});
    // The remainder was below b before the shift, so it is now below 2b and one subtraction is
    // enough. 7 by 2 gives quotient 3, remainder 1.
    if (Comparer(reste, b) >= 0) {
      reste = Difference(reste, b);
      quotient[static_cast<std::size_t>(i / 32)] |= 1u << (i % 32);
    }
  }
  Normaliser(quotient);
}

// A signed value mantisse x 2^exposant.
struct CValeur
{
  bool negatif = false;
  Entier mantisse;
  int exposant = 0;
};

CValeur Decomposer(double d)
{
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const int champ = static_cast<int>((bits >> 52) & 0x7FF);
  if (champ == 0x7FF) throw std::invalid_argument("exact: finite operands only");
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  CValeur v;
  v.negatif = (bits >> 63) != 0;
  // Subnormals and zero have no implicit leading bit and share the lowest exponent.
  if (champ == 0) {
    v.exposant = -1074;
  } else {
    fraction |= std::uint64_t{1} << 52;
    // 1075 is the bias 1023 plus the 52 fraction bits: 1.0 has field 1023 and becomes 2^52 x
    // 2^-52.
    v.exposant = champ - 1075;
  }
  v.mantisse = DepuisU64(fraction);
  return v;
}

// The nearest double, ties to even.
double Arrondir(const CValeur& v)
{
  std::uint64_t bits = 0;
  if (!v.mantisse.empty()) {
    const int longueur = Bits(v.mantisse);
    // Keeps 53 significant bits, or fewer where the exponent would fall below -1074.
    int exposant = std::max(v.exposant + longueur - 53, -1074);
    const int decalage = exposant - v.exposant;
    std::uint64_t m = 0;
    if (decalage <= 0) {
      const Entier n = Decaler(v.mantisse, -decalage);
      for (int i = 0; i < Bits(n); ++i) m |= static_cast<std::uint64_t>(Bit(n, i)) << i;
    } else {
      for (int i = decalage; i < longueur; ++i) m |= static_cast<std::uint64_t>(Bit(v.mantisse, i)) << (i - decalage);
      const bool moitie = Bit(v.mantisse, decalage - 1);
      // Rounds up above half, or at half when m is odd: 2^53 + 1 goes to 2^53, but 2^53 + 3 goes
      // to 2^53 + 4.
      if (moitie && (BitsSous(v.mantisse, decalage - 1) || (m & 1) != 0)) ++m;
      // The carry made a 54th bit; halving is exact since m is a power of two.
      if (m == std::uint64_t{1} << 53) {
        m >>= 1;
        ++exposant;
      }
    }
    if (exposant + 1075 >= 0x7FF) throw std::overflow_error("exact: result beyond the doubles");
    if (m >= std::uint64_t{1} << 52) {
      bits = (static_cast<std::uint64_t>(exposant + 1075) << 52) | (m & ((std::uint64_t{1} << 52) - 1));
    } else {
      bits = m; // below the normal range: exposant is -1074
    }
  }
  if (v.negatif) bits |= std::uint64_t{1} << 63;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

CValeur SommeSignee(CValeur a, CValeur b)
{
  // Aligning on the smaller exponent makes both shifts leftward, so no bit is lost.
  const int exposant = std::min(a.exposant, b.exposant);
  a.mantisse = Decaler(a.mantisse, a.exposant - exposant);
  b.mantisse = Decaler(b.mantisse, b.exposant - exposant);
  CValeur r;
  r.exposant = exposant;
  if (a.negatif == b.negatif) {
    r.negatif = a.negatif;
    r.mantisse = Somme(a.mantisse, b.mantisse);
  } else if (Comparer(a.mantisse, b.mantisse) >= 0) {
    r.negatif = a.negatif;
    r.mantisse = Difference(a.mantisse, b.mantisse);
  } else {
    r.negatif = b.negatif;
    r.mantisse = Difference(b.mantisse, a.mantisse);
  }
  if (r.mantisse.empty()) r.negatif = false;
  return r;
}

} // namespace

double Multiplier(double a, double b)
{
  const CValeur x = Decomposer(a), y = Decomposer(b);
  CValeur r;
  r.negatif = x.negatif != y.negatif;
  r.mantisse = Produit(x.mantisse, y.mantisse);
  r.exposant = x.exposant + y.exposant;
  return Arrondir(r);
}

double Additionner(double a, double b)
{
  return Arrondir(SommeSignee(Decomposer(a), Decomposer(b)));
}

double Soustraire(double a, double b)
{
  // Flipping the sign before the sum keeps a single rounding.
  CValeur y = Decomposer(b);
  y.negatif = !y.negatif;
  return Arrondir(SommeSignee(Decomposer(a), y));
}

double Diviser(double a, double b)
{
  const CValeur x = Decomposer(a), y = Decomposer(b);
  if (y.mantisse.empty()) throw std::invalid_argument("exact: division by zero");
  // Enough quotient bits that the rounding bit is a true one, and the remainder only says "more".
  const int supplement = std::max(0, 56 + Bits(y.mantisse) - Bits(x.mantisse));
  Entier quotient, reste;
  Diviser(Decaler(x.mantisse, supplement), y.mantisse, quotient, reste);
  CValeur r;
  r.negatif = x.negatif != y.negatif && !quotient.empty();
  // Frees the lowest bit to record a nonzero remainder, so that a value just above half is not
  // taken for a tie. The extra -1 in the exponent makes up for this shift.
  r.mantisse = Decaler(quotient, 1);
  if (!reste.empty()) r.mantisse = Somme(r.mantisse, Entier{1});
  r.exposant = x.exposant - y.exposant - supplement - 1;
  return Arrondir(r);
}

} // namespace exact
