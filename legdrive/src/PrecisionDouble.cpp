// The leg drive's codes, positions and arrival tolerance are defined in double arithmetic: each
// operation rounded to double. A compiler that keeps intermediate results in more precision (the
// x87 unit of 32-bit x86 unless told to use SSE2, as legdrive's CMake does) gives other codes, so the
// library refuses to be built so.
#include <cfloat>

static_assert(FLT_EVAL_METHOD == 0,
              "legdrive must compute in double precision: on 32-bit x86 build it with -msse2 -mfpmath=sse");
