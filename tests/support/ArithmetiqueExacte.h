#pragma once
// IEEE-754 double arithmetic done exactly with integers, each result rounded once to the nearest
// double (ties to even). It tells what a double computation must give, whatever the machine's
// floating-point unit does with it (the x87 unit of 32-bit x86 computes in 80 bits).
// Finite operands only; results stay within the normal range or below it (no overflow).

namespace exact
{

double Multiplier(double a, double b);
double Additionner(double a, double b);
double Soustraire(double a, double b);
double Diviser(double a, double b); // b not zero

} // namespace exact
