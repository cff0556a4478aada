// The data tools tied to the program: their work record to and from its
// section of the procedure options (so that it travels with the snapshots
// of the recent commands and with the document), their switches to the
// options area, their services to the statistics support and the
// variables lists, and their menu commands to the dispatcher. Called once
// by the program's wiring.
#pragma once

#include "app/worksheet/data_tools.h"

// The section of the procedure options, field by field by tag.
void LoadDataToolOptions(DataToolOptions& options);
void StoreDataToolOptions(const DataToolOptions& options);

// Lends the services and the switches and puts the tools into their rows
// of the dispatcher.
void ConnectDataTools();
