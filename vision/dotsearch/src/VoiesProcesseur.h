#pragma once

// The fast search's processor-specific paths. Each has a portable twin that gives the same results;
// the build option TALVEX_DOTSEARCH_PORTABLE forces the twins on x86 too, so that the tests run them.

#if defined(__SSE2__) && !TALVEX_DOTSEARCH_PORTABLE
// SSE2 intrinsics: the moments' lanes, the block sums, the runs in the band, the 16-bit walk state.
#define TALVEX_DOTSEARCH_SSE2 1
#else
#define TALVEX_DOTSEARCH_SSE2 0
#endif

#if (defined(__x86_64__) || defined(__i386__)) && !TALVEX_DOTSEARCH_PORTABLE
// Functions built for AVX2 beside the baseline ones, chosen at run time by the processor.
#define TALVEX_DOTSEARCH_AVX2 1
#else
#define TALVEX_DOTSEARCH_AVX2 0
#endif

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && !TALVEX_DOTSEARCH_PORTABLE
// The map's reads written in asm, so that the address adds the step (the sanitizers check plain reads).
#define TALVEX_DOTSEARCH_LECTURE_ASM 1
#else
#define TALVEX_DOTSEARCH_LECTURE_ASM 0
#endif
