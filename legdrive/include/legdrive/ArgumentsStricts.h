#pragma once
// Numbers from a command line, taken only when the whole text is one: "5x", "", " 5", "0x10", "inf"
// and "nan" are refused, as are numbers outside the range asked for (bounds included). Nothing is
// clamped. A refusal is a CRefus whose text names the argument:
//   position_m: "abc" is not a number
//   position_m: 5 is outside 0.0091589 to 0.14

#include <legdrive/CRefus.h>

// A decimal number ("0.09", "-5e-3", "2"), finite, within [min, max].
double LireDecimal(const char* nom, const char* texte, double min, double max);
// A whole number in decimal ("12", "-3"), within [min, max].
long LireEntier(const char* nom, const char* texte, long min, long max);
