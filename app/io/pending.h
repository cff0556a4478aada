// Stand-in for the import dialogs' module, which is not built yet.
#pragma once

void InitImportVariablesDialog();
