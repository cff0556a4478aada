#include "app/procedures/descriptive/pending.h"

void InitTwoSampleTestsModule() {}
