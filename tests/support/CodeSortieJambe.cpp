#include "CodeSortieJambe.h"

#include "ArithmetiqueExacte.h"

#include <algorithm>

namespace
{

constexpr double kGain = 0x1.a1f7fffffffffp+15; // 7490 / (0.485 - 0.345) codes per metre

} // namespace

int CalculerCodeJambeParDefaut(double cible)
{
  const double somme = exact::Additionner(exact::Multiplier(cible, kGain), 4510.0);
  // The clamp first, in double: a sum beyond int would not convert.
  return static_cast<int>(std::clamp(somme, 4510.0, 12000.0));
}
