// Stand-in for the module initialiser of the calculators that is not built yet; it
// goes when its module lands.
#pragma once

void InitSampleSizeModule();
