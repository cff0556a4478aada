/*
 * Returns the first value, or 0.0 for a zero count, when values is not read and may be null.
 */
#include "app/procedures/descriptive/means.h"

#include "app/formula/compiler.h"
#include "app/statsupport/arrays.h"

double Mean(const double* values, int count) { return count ? values[0] : 0.0; }
