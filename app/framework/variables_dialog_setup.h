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

#include "app/base/bounded_strings.h"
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
constexpr int32_t Box24710 = 24710; // the likelihood ratios of kind 35
constexpr int32_t Box8509 = 8509;
constexpr int32_t Bits7411 = 7411; // 7411 to 7416
constexpr int32_t MethodList = 8504;
constexpr int32_t FiveChoice = 8600;
constexpr int32_t Label32012 = 32012;
// The controls of the remaining kinds' templates.
constexpr int32_t Name7 = 7098;
constexpr int32_t Number7045 = 7045;
constexpr int32_t Number7128 = 7128; // 7128 to 7133
constexpr int32_t Number7007 = 7007;
constexpr int32_t Number7010 = 7010;
constexpr int32_t Radio7109 = 7109;
constexpr int32_t Box7430 = 7430;
constexpr int32_t Radio7600 = 7600;
constexpr int32_t Radio7601 = 7601;
constexpr int32_t Box7602 = 7602;
constexpr int32_t Box8503 = 8503;
constexpr int32_t Radio8556 = 8556;
constexpr int32_t Integer8557 = 8557;
constexpr int32_t UpDown7402 = 7402;
constexpr int32_t Radio8575 = 8575;
constexpr int32_t Integer8576 = 8576;
constexpr int32_t UpDown7403 = 7403;
constexpr int32_t Radio8577 = 8577;
constexpr int32_t Radio8583 = 8583; // 8583 to 8585
constexpr int32_t Radio8623 = 8623;
constexpr int32_t AlphaCombo = 8571;
constexpr int32_t ChoiceList8572 = 8572;
constexpr int32_t SerialListB = 7146;
constexpr int32_t SerialListA = 7147;
constexpr int32_t SerialList7148 = 7148;
constexpr int32_t Label8533 = 8533;
constexpr int32_t Label8534 = 8534;
constexpr int32_t Label8535 = 8535;
constexpr int32_t Label32001 = 32001;
constexpr int32_t Label32002 = 32002;
constexpr int32_t Label32009 = 32009;
constexpr int32_t StatusLink = 8587;
constexpr int32_t AdvancedButton = 8586;
constexpr int32_t SubDialogButton = 8560;
constexpr int32_t SubgroupButton = 7332;
constexpr int32_t EditFunction1 = 7000; // 7000 to 7005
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

// Kind 3: with setUp the record's Flag4, Choice, Option1 and Option2 into
// the scatter options; always the enabling that follows Flag4 and Choice.
void UpdateScatterOptions(HWND dialog, bool setUp);
// Kind 17: Flag2 from 7041 and the options that depend on it and Flag1.
void UpdateRocOptionsEnabling(HWND dialog);
// Kind 17: the cost part, open for the cost choice 8584, or for 8585 with
// a prevalence strictly between 0 and 100 in 7044.
void UpdateRocCostEnabling(HWND dialog);
// Kind 35: the enabling that follows the plotted quantity and 7050.
void UpdateCriterionPlotEnabling(HWND dialog);
// Kinds 29, 30, 42 to 46 and 50: with setUp the record into the controls,
// else the controls into the record; both then 7042's enabling.
void ShowMetaChoices(HWND dialog, bool setUp);
// Kind 21: with setUp Choice and Flag1 to Flag3 into the controls, else
// Choice from the radios; both then the enabling and state of 7049.
void ShowFrequencyChartChoices(HWND dialog, bool setUp);
// Kind 48: function field 7092 + index (0 to 5) gets the typed-equations
// history as its list and Name1 + index as its text.
void FillFunctionCombo(HWND dialog, int32_t index);
// Kind 48: the range edits follow Flag1; with setUp the record into 7049,
// the six function fields and the four range edits.
void ShowFunctionPlotFields(HWND dialog, bool setUp);
// Kind 51: the layout that follows Flag3 (with or without a status
// variable), with the help id of each.
void UpdateProbitLayout(HWND dialog);
// Kind 19: the two serial-measurement lists and their selections from
// Option1 (7147) and Option2 (7146); a selection past a list selects none.
void FillSerialChoiceComboA(HWND dialog);
void FillSerialChoiceComboB(HWND dialog);
// The walker's callback: appends the text to the combo box the context is.
void AddComboEntryCallback(WideView text, int32_t value, void* context);

// The typed-equations history (history list 1) that the function plot's
// fields offer, lent by the frame that keeps the lists. Unset: the fields'
// lists stay empty.
using FunctionHistoryCallback = void (*)(WideView text, int32_t value, void* context);
struct FunctionHistoryServices {
    void (*ForEachTypedEquation)(FunctionHistoryCallback callback, void* context);
};
void SetFunctionHistoryServices(const FunctionHistoryServices& services);
bool IsFunctionHistoryServicesFilled();

// F7: the kind's family block back into the controls, and for some fields
// into the record. Nothing while the family was never confirmed.
void RestoreFamilySelection(HWND dialog);
