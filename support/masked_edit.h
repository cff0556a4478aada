// The digit-mask edit: an edit control that shows a mask when empty (for
// example "dd/mm/yyyy") and takes digits into its placeholders, skipping
// the one separator character.
//
// Keys while the edit is enabled and writable: digits fill the placeholder
// at the caret and move on over a separator; Backspace and Delete put the
// mask's characters back; Left and Right step over separators; Up and Down
// add or subtract one at the last digit of the caret's group, carrying or
// borrowing inside the group; Home and End go to either end; every other
// character is ignored. A double click selects the digit group under the
// pointer. Text set or pasted is read up to kMaskedEditCapacity units and
// only its digits are taken: another character becomes the mask's
// character at its place, or is dropped past the mask's end. The edit is
// emptied when it loses the focus still showing the bare mask.
#pragma once

#include "support/exports.h"

// The longest mask and text, in units.
#define MASKED_EDIT_CAPACITY 31

QV_EXTERN_C_BEGIN

// Makes the dialog item a digit-mask edit (subclassing it once) with the
// mask (cut to MASKED_EDIT_CAPACITY units; null is empty) and the
// separator character; the caret goes to 0. A new one keeps the edit's
// current text as set text; one made before keeps its text, or shows the
// new mask when it has none. 1; 0 for a null or destroyed dialog or a
// missing item.
QVSUPPORT_API INT CreateMaskedControl(HWND dialog, INT itemId, LPCWSTR mask, WCHAR separator);

QV_EXTERN_C_END
