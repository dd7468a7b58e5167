#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// A double computed as Debian's i386 ViSP computes it: each operation in the x87 unit, to a 64-bit
// significand, and stored as a double before its next use (ViSP builds with -ffloat-store there).
// The result differs from SSE2's only where the first rounding lands half-way between two doubles,
// whose second rounding then goes to the even one. long double is the x87 format on x86 in 32 and
// 64 bits alike, so that this arithmetic is the same, and is tested, on both.
static_assert(std::numeric_limits<long double>::digits == 64, "long double is the x87 extended format");

struct CDoubleX87
{
  double mV;

  CDoubleX87(double v = 0) : mV(v) {} // NOLINT: mixed with plain doubles as vpDot2's code mixes them

  // Rounded to double by a store; volatile so that no step is kept in the wider format.
  static CDoubleX87 Ranger(long double x)
  {
    volatile double d = static_cast<double>(x);
    return CDoubleX87(d);
  }
  friend CDoubleX87 operator+(CDoubleX87 a, CDoubleX87 b) { return Ranger(static_cast<long double>(a.mV) + b.mV); }
  friend CDoubleX87 operator-(CDoubleX87 a, CDoubleX87 b) { return Ranger(static_cast<long double>(a.mV) - b.mV); }
  friend CDoubleX87 operator*(CDoubleX87 a, CDoubleX87 b) { return Ranger(static_cast<long double>(a.mV) * b.mV); }
  friend CDoubleX87 operator/(CDoubleX87 a, CDoubleX87 b) { return Ranger(static_cast<long double>(a.mV) / b.mV); }
  CDoubleX87 operator-() const { return CDoubleX87(-mV); }
  CDoubleX87& operator+=(CDoubleX87 b) { return *this = *this + b; }
  CDoubleX87& operator-=(CDoubleX87 b) { return *this = *this - b; }
  friend bool operator<(CDoubleX87 a, CDoubleX87 b) { return a.mV < b.mV; }
  friend bool operator>(CDoubleX87 a, CDoubleX87 b) { return a.mV > b.mV; }
};

// The same operations for both arithmetics, as vpDot2's code calls them.
inline double Valeur(double x)
{
  return x;
}
inline double Valeur(CDoubleX87 x)
{
  return x.mV;
}
inline double Racine(double x)
{
  return std::sqrt(x);
}
inline CDoubleX87 Racine(CDoubleX87 x)
{
  return CDoubleX87::Ranger(std::sqrt(static_cast<long double>(x.mV)));
}
inline double Absolu(double x)
{
  return std::fabs(x);
}
inline CDoubleX87 Absolu(CDoubleX87 x)
{
  return CDoubleX87(std::fabs(x.mV));
}

// Whether two results are the same double (NaNs alike whatever their payload).
inline bool MemeDouble(double a, double b)
{
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// vpDot2's moment increments of a step, worked out in double from the pixel's coordinates and
// rounded to float, are the same floats in both arithmetics at every pixel of a frame this wide and
// high (dotsearch.arithmetique.increments): a larger frame gets ViSP's own search on 32-bit x86.
constexpr unsigned kCoteIncrementsX87 = 4096;
