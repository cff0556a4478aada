/*
 * Defines the initialiser with an empty body, so calling it changes nothing.
 */
#include "app/procedures/calculators/pending.h"

void InitSampleSizeModule() {}
