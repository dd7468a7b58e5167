# Which whole-image dot search a build gets: the fast one, which repeats vpDot2's float roundings bit
# for bit, or ViSP's own (the same list, slower). The fast search's argument holds only for GCC on x86
# with float expressions evaluated in float, IEEE arithmetic without value-changing optimisations,
# no fused multiply-adds, and ViSP 3.5's arithmetic (vision/dotsearch/EXACTNESS.md). The search's
# own options, given after the user's and packager's flags, set what they can of that; what they
# cannot (another compiler, another processor, another ViSP, options that still change values after
# them) gives ViSP's own search, and configure says so.
include(CheckCXXSourceCompiles)

# The options that every file of the fast search is compiled with, after any other flag.
set(TALVEX_DOTSEARCH_EXACT_OPTIONS -ffp-contract=off -fno-fast-math -fno-single-precision-constant)

# talvex_choisir_recherche_dots(<variable> <reason variable> VISP_VERSION <major.minor>
#                               OPTIONS <options...>)
# Sets <variable> to 1 for ViSP's own search, 0 for the fast one, and <reason variable> to a line
# that says why. The checks compile with the flags of the build type being configured, then options.
function(talvex_choisir_recherche_dots variable raison)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "VISP_VERSION" "OPTIONS")
  set(CMAKE_REQUIRED_QUIET ON)
  list(JOIN ARG_OPTIONS " " CMAKE_REQUIRED_FLAGS)
  if(CMAKE_BUILD_TYPE)
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
  endif()
  # Each check again at every configure: the flags may have changed since the last one.
  foreach(test COMPILATEUR PROCESSEUR EVALUATION IEEE)
    unset(TALVEX_RECHERCHE_${test} CACHE)
  endforeach()
  set(choix 1)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(texte "the compiler is ${CMAKE_CXX_COMPILER_ID}, and the fast search needs GCC (its vector extensions, asm and roundings)")
  else()
    check_cxx_source_compiles("
#if !defined(__GNUC__) || defined(__clang__) || defined(__INTEL_COMPILER)
#error not GCC
#endif
int main() { return 0; }" TALVEX_RECHERCHE_COMPILATEUR)
    check_cxx_source_compiles("
#if !defined(__x86_64__) && !defined(__i386__)
#error not x86
#endif
int main() { return 0; }" TALVEX_RECHERCHE_PROCESSEUR)
    check_cxx_source_compiles("
#include <cfloat>
static_assert(FLT_EVAL_METHOD == 0, \"float expressions evaluated in float\");
int main() { return 0; }" TALVEX_RECHERCHE_EVALUATION)
    check_cxx_source_compiles("
#if !defined(__GCC_IEC_559) || __GCC_IEC_559 != 2 || defined(__FAST_MATH__) || __FINITE_MATH_ONLY__
#error value-changing float optimisations
#endif
int main() { return 0; }" TALVEX_RECHERCHE_IEEE)
    if(NOT TALVEX_RECHERCHE_COMPILATEUR)
      set(texte "the compiler does not present itself as GCC, and the fast search needs GCC")
    elseif(NOT TALVEX_RECHERCHE_PROCESSEUR)
      set(texte "the processor is not x86, whose float-to-integer conversions the fast search repeats")
    elseif(NOT ARG_VISP_VERSION VERSION_EQUAL 3.5)
      set(texte "ViSP ${ARG_VISP_VERSION}: the fast search repeats ViSP 3.5's arithmetic")
    elseif(NOT TALVEX_RECHERCHE_EVALUATION)
      set(texte "float arithmetic with excess precision (FLT_EVAL_METHOD not 0): the fast search cannot repeat vpDot2's roundings")
    elseif(NOT TALVEX_RECHERCHE_IEEE)
      set(texte "the compiler's options keep fast-math or another value-changing float optimisation on after the search's own")
    else()
      set(choix 0)
      list(JOIN ARG_OPTIONS " " options)
      set(texte "GCC on x86, ViSP ${ARG_VISP_VERSION}, float arithmetic in float and IEEE, compiled with ${options}")
    endif()
  endif()
  set(${variable} ${choix} PARENT_SCOPE)
  set(${raison} "${texte}" PARENT_SCOPE)
endfunction()
