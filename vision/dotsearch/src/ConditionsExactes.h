#pragma once

// What the fast search's exactness rests on and the compiler can tell, checked in every file that
// computes it (EXACTNESS.md beside the search lists the rest and the tests that pin it). The build
// chose the fast search only where these hold (cmake/TalvexRechercheDots.cmake); a file compiled
// without the search's options, or with options that undo them, stops here.

#include <cfloat>

#include <visp3/core/vpConfig.h>

#if !defined(TALVEX_DOTSEARCH_PORTABLE)
#error "the fast search's files are compiled with the options of talvex_dotsearch_exact"
#endif

static_assert(
#if defined(__GNUC__) && !defined(__clang__) && !defined(__INTEL_COMPILER)
  true,
#else
  false,
#endif
  "the fast search needs GCC: its vector extensions, asm and the roundings its code is written for");
static_assert(
#if defined(__x86_64__) || defined(__i386__)
  true,
#else
  false,
#endif
  "the fast search repeats x86's conversions of doubles to integers");
static_assert(FLT_EVAL_METHOD == 0, "float expressions evaluated in float, without excess precision");
static_assert(
#if defined(__GCC_IEC_559) && __GCC_IEC_559 == 2 && !defined(__FAST_MATH__) && !__FINITE_MATH_ONLY__
  true,
#else
  false,
#endif
  "IEEE arithmetic: no fast-math, finite-math, reassociation, reciprocals or unsigned zeros");
static_assert(VISP_VERSION_MAJOR == 3 && VISP_VERSION_MINOR == 5, "the fast search repeats ViSP 3.5's arithmetic");
