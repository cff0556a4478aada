/*
 * Defines a single module hook whose body is empty, so calling it changes no state.
 */
#include "app/procedures/nonlinear/pending.h"

void InitSamplesComparisonTableModule() {}
