// The list dialogs of the variables and of the filters: one item per entry
// of the list, "name · label", with New, Edit (the properties dialog), Delete,
// Delete all and, for variables, the take-over of the worksheet's header
// row. Every change is made at once and stays, whichever button closes the
// dialog.
//
// Each item carries the entry it shows, so Edit and Delete act on that
// entry whatever its name holds (a middle dot of its own, more characters
// than an item shows).
#pragma once

#include <cstdint>

#include "platform/dialog.h"

// The dialogs' help ids and their slot (the position is not kept).
constexpr int32_t kVariablesListHelpId = 78;
constexpr int32_t kFiltersListHelpId = 79;
constexpr int32_t kVariablesListDialogSlot = 50;
// Most characters an item shows.
constexpr uint32_t kListItemLength = 260;

// Runs the dialog of the kind (1 variables, 2 filters) over the main
// window, then clears the status text.
void EditVariablesOrFiltersList(int32_t kind);

INT_PTR CALLBACK VariablesListDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
