// Stand-in for the module initialiser of the descriptive statistics and basic tests that is not built yet; it
// goes when its module lands.
#pragma once

void InitTwoSampleTestsModule();
