// The two-list variable picker that several dialogs share: names move from
// the list of available variables (IDC_PICKER_SOURCE) to the chosen list
// (IDC_PICKER_CHOSEN) with the move button (IDC_PICKER_MOVE), whose arrow
// shows the direction.
//
// List mode: both lists are multiple-selection list boxes and the button
// moves the selected names across. Pair mode: the chosen list is a list
// view of numbered pairs; the button adds every two-name combination of the
// selected names, in list order, or removes the selected pairs, and the
// swap button (IDC_PICKER_SWAP, optional) swaps the names of the selected
// pairs. A pair equal to one already there, ignoring case, is not added
// again; the reversed pair is another pair. The pairs present are kept in a
// set beside the list view, so adding k pairs costs time in k, not in k
// times the rows.
//
// Names are exchanged as entries of kPickerNameCapacity units, each a name
// of at most 263 units and a zero; in pair mode entries 2k and 2k + 1 are
// pair k. The module keeps the move direction and the pairs' set: one
// picker dialog at a time, which calls InitVariablePicker first.
#pragma once

#include <cstdint>

#include "platform/common_controls.h"
#include "platform/user.h"
#include "lang/base_ids.h"

constexpr uint32_t kPickerNameCapacity = 264;
using PickerName = WCHAR[kPickerNameCapacity];

void InitVariablePicker(HWND dialog, bool pairMode, const PickerName* names, int32_t count);
// Every WM_COMMAND of the dialog; acts on the picker's items only.
void HandleVariablePickerCommand(HWND dialog, bool pairMode, WPARAM command);
// WM_NOTIFY in pair mode; acts on the chosen list's only.
void HandleVariablePickerNotify(HWND dialog, bool pairMode, const NMHDR* header);
// False, with an alert on the chosen list, when nothing is chosen.
bool ValidateVariablePicker(HWND dialog, bool pairMode);
// The chosen names (pair mode: twice the pairs).
int32_t CountPickedVariables(HWND dialog, bool pairMode);
// The chosen names in list order, never more than count entries.
void GetPickedVariables(HWND dialog, bool pairMode, PickerName* names, int32_t count);
