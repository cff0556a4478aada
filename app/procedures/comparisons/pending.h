// Stand-in for the module initialiser of the comparison tables and nonlinear regression that is not built yet; it
// goes when its module lands.
#pragma once

void InitSamplesComparisonTableModule();
