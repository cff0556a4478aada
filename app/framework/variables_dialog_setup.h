// The single-variable dialog's window: its set-up from the procedure
// options record when it opens, the small routines that show, relabel and
// enable the groups of controls a kind has, and the F7 restore of the
// kind's family block.
//
// The dialog addresses its controls by the fixed ids below; a kind's
// template holds the ones it uses. A routine may touch an id the open
// template lacks: setting it does nothing and reading it gives an empty
// text or an unchecked state.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace VariablesControl {
constexpr int32_t Criterion = 7091;
constexpr int32_t Name1 = 7092; // Name1 to Name7 at 7092 to 7098
constexpr int32_t Name10 = 7099;
constexpr int32_t Name11 = 7038;
constexpr int32_t Box7040 = 7040;
constexpr int32_t Box7041 = 7041;
constexpr int32_t Box7042 = 7042;
constexpr int32_t Box7043 = 7043;
constexpr int32_t Number7044 = 7044;
constexpr int32_t Box7049 = 7049;
constexpr int32_t Box7050 = 7050;
constexpr int32_t Box7051 = 7051;
constexpr int32_t Radio7101 = 7101; // 7101 to 7109
constexpr int32_t Box7157 = 7157;
constexpr int32_t Box7307 = 7307;
constexpr int32_t Box7330 = 7330;
constexpr int32_t Box7381 = 7381; // 7381 to 7388
constexpr int32_t Box8509 = 8509;
constexpr int32_t Bits7411 = 7411; // 7411 to 7416
constexpr int32_t MethodList = 8504;
constexpr int32_t FiveChoice = 8600;
constexpr int32_t Label32012 = 32012;
} // namespace VariablesControl

// The dialog-position slot the dialog keeps its place in.
constexpr int32_t kVariablesDialogSlot = 26;

INT_PTR CALLBACK VariablesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The set-up of the open kind (WM_INITDIALOG after the common part).
void InitVariablesDialog(HWND dialog);

// Kinds 5 and 6: 7043 from Flag4, radios 7101 to 7105 from Choice.
void SetEquationButtons(HWND dialog);
// Kinds 5 and 6: without an intercept (Flag4 off) the forms without "a +"
// and neither the straight line through the means (7101) nor the two
// transformation boxes are offered; a checked 7101 moves to 7102.
void ShowEquationForms(HWND dialog);
// Kinds 4 and 39: the labels that depend on the plotted difference (7042)
// and its unit (7041); kind 4's 7307 follows 7051.
void UpdateBlandAltmanLabels(HWND dialog);
// Kind 28: the record's Flag1 to Flag3, Choice, Option1 and Option2 into
// the controls, the reverse, and the enabling that follows the choice.
void ShowYoudenChoices(HWND dialog);
void ReadYoudenChoices(HWND dialog);
void UpdateYoudenEnabling(HWND dialog);
// Kind 47: Option1, Flag1, Flag2 and Choice into the controls.
void ShowPolarChoices(HWND dialog);

// F7: the kind's family block back into the controls, and for some fields
// into the record. Nothing while the family was never confirmed.
void RestoreFamilySelection(HWND dialog);
