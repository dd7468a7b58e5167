#pragma once

#include <cstdint>

// Whether ViSP can index an image of that size in this build: under the undefined-behaviour
// sanitizer (TALVEX_TEST_UBSAN) on a 32-bit address space, vpImage's own row pointers overflow for
// more than 2^32 pixels, which the sanitizer stops. A test of such an image skips it, saying why.
inline bool EstIndexableParViSP(std::uint64_t largeur, std::uint64_t hauteur)
{
#if defined(TALVEX_TEST_UBSAN)
  return sizeof(void*) >= sizeof(std::uint64_t) || largeur * hauteur <= UINT32_MAX;
#else
  (void)largeur;
  (void)hauteur;
  return true;
#endif
}

constexpr const char* kImageNonIndexable =
  "vpImage's own row pointers overflow a 32-bit address space for such an image, which the "
  "undefined-behaviour sanitizer stops";
