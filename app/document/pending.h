// Stand-ins for the document's modules that are not built yet: their
// initialisers hold their slots in the start-up order; the variables and
// filters lists answer false after telling the user that they are not
// there yet; the document's windows do nothing.
// Each goes when its module lands.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

void InitProcedureOptionsModule();
void InitVariablesListModule();

// The windows of the document: not built yet, they do nothing.
void EditVariablesOrFiltersList(int32_t kind);

// The variables and filters lists: not built yet. Nothing is recorded, and
// no text has a label: with fallBack the name itself is given, else the
// empty text; the answer is false (no label was found).
void AddVariableOrFilter(int32_t kind, WideView text);
bool GetVariableOrFilterLabel(int32_t kind, bool fallBack, WideView name, WideSpan label);

// The data window's cursor and panes as an undone edit gives them back (a
// + b the cursor row, c + d its column in the first pane, e + f in the
// second). The data window takes them when it lands (RestoreGridView);
// until then they are only kept here.
void SetDataWindowCursorState(const int32_t (&state)[6]);
void GetDataWindowCursorState(int32_t (&state)[6]);
