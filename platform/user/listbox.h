// The list of a combo box: a list box of the class "ComboLBox" that belongs
// to the combo box. It tells the combo box, not its parent, what happens
// (WM_COMMAND with the LBN_ codes and the one below; LBN_SELCANCEL when a
// press outside closes it), and while it is
// dropped down it follows the pointer: the item under it is the current
// one, and a release over the list chooses it.
#pragma once

#include "platform/user.h"

namespace qvplatform {

inline constexpr const char16_t* kComboListClass = u"ComboLBox";

// The notification code of a combo box's list beyond the LBN_ ones: the
// button was released over an item.
inline constexpr WORD kComboListChosen = 0x100;

// Makes the list answer to `combo`; `dropped` says whether it is open as a
// drop-down list (tracking the pointer with the capture).
void SetComboListState(HWND list, HWND combo, bool dropped);

} // namespace qvplatform
