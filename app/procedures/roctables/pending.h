// Stand-in for the module initialiser of the ROC curves, tables and reliability tests that is not built yet; it
// goes when its module lands.
#pragma once

void InitMultiVariableTableModule();
