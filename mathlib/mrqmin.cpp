// An entry point older callers still link against; it has no work to do.
#include "mathlib/qvmath.h"

extern "C" QVMATH_API int Mrqmin() { return 1; }
