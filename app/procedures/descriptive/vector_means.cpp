/*
 * Reports failure for both vector means and leaves their outputs untouched.
 */
#include "app/procedures/descriptive/vector_means.h"

bool ComputeVectorMean(int32_t, int32_t, bool, double&) { return false; }
bool ComputeVectorMeanAndSd(int32_t, int32_t, double&, double&, double&, double&, double&) { return false; }
