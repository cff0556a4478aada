// The controls every procedure dialog shares: the combo boxes in which a
// variable, a criterion or a weight is typed or picked (with the wildcard
// filter), the significance-level, confidence-level and five-choice combos,
// and the option block (check boxes and a method choice) of the graphs that
// show several groups or variables side by side.
//
// A variable combo is tied to a list kind by InitVariableCombo; the kind is
// kept in a side table keyed by the combo's window, so every combo of every
// open dialog answers its own kind, and it is refilled each time it drops
// down. A leading or trailing "?" in its text is a search pattern: "ab?"
// lists the names that begin with ab, "?ab" those that end with it and
// "?ab?" those that contain it, always judged by the first occurrence of
// the pattern in the name, ignoring case.
//
// The routines read and write the shared dialog fields of the procedure
// options record (app/document/procedure_options.h) through the tags below.
// Names hold at most 263 units.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// The stream tags of the shared dialog fields of the procedure options
// record, by the names the procedure dialogs use for them. Section 1's
// fields, in record order.
namespace ProcedureField {
constexpr uint16_t DialogKind = 1010;       // i32 at 0
constexpr uint16_t CallerDialogKind = 1020; // i32 at 4
constexpr uint16_t DialogTimer = 1030;      // i32 at 8
constexpr uint16_t Value1 = 1040;           // f64 at 16; Value(n) for the others
constexpr uint16_t LimitValues = 1120;      // five f64 at 80: upper 2, upper 1, centre, lower 1, lower 2
constexpr uint16_t Choice = 1130;           // i32 at 120
constexpr uint16_t Name1 = 1140;            // text at 124; Name(n) for the others
constexpr uint16_t NameList = 1220;         // 24 texts at 4348
constexpr uint16_t Name9 = 1250;            // the selection criterion, at 17548
constexpr uint16_t Name10 = 1251;           // at 18076
constexpr uint16_t Name11 = 1260;           // at 18604
constexpr uint16_t SubgroupOption = 1270;   // i32 at 19132
constexpr uint16_t Flag1 = 1280;            // u8 at 19136; Flag(n) for the others
constexpr uint16_t Option1 = 1370;          // i32 at 19148; Option(n) for the others
constexpr uint16_t OptionBlockMethod = 1430; // i32 at 19172
constexpr uint16_t RuleRunLength = 1440;    // i32 at 19176
constexpr uint16_t ChartFlag = 1450;        // u8 at 19180
constexpr uint16_t RuleFlags = 1460;        // five u8 at 19181..19185, tags 1460..1500
constexpr uint16_t StatusProperties = 1510; // 1,032-byte block at 19186

// Value1..Value8, Name1..Name11, Flag1..Flag9, Option1..Option6 by number
// (1-based); 0 for a number outside the field's range.
constexpr uint16_t Value(int32_t n) { return n >= 1 && n <= 8 ? static_cast<uint16_t>(1030 + 10 * n) : 0; }
constexpr uint16_t Name(int32_t n)
{
    if (n >= 1 && n <= 8) return static_cast<uint16_t>(1130 + 10 * n);
    if (n == 9) return Name9;
    if (n == 10) return Name10;
    if (n == 11) return Name11;
    return 0;
}
constexpr uint16_t Flag(int32_t n) { return n >= 1 && n <= 9 ? static_cast<uint16_t>(1270 + 10 * n) : 0; }
constexpr uint16_t Option(int32_t n) { return n >= 1 && n <= 6 ? static_cast<uint16_t>(1360 + 10 * n) : 0; }
} // namespace ProcedureField

// The shared fields of the run's record (ProcedureOptions), by tag; a
// missing record reads 0 and writes nothing.
int32_t GetDialogInt(uint16_t tag);
void SetDialogInt(uint16_t tag, int32_t value);
uint8_t GetDialogFlag(uint16_t tag);
void SetDialogFlag(uint16_t tag, uint8_t value);
double GetDialogReal(uint16_t tag, uint32_t index = 0);
void SetDialogReal(uint16_t tag, double value, uint32_t index = 0);
void GetDialogText(uint16_t tag, WideSpan text, uint32_t index = 0);
void SetDialogText(uint16_t tag, WideView text, uint32_t index = 0);
// The status dialog for the named variable over the run's remembered
// status properties: they are the caller's record, and on OK they keep
// the codes chosen. Nothing when the record has no such field.
void DefineRememberedStatus(int32_t kind, HWND owner, WideView name);

// List kinds of a variable combo.
constexpr int32_t kVariableListKind = 1;
constexpr int32_t kCriterionListKind = 2;
constexpr int32_t kWeightListKind = 3;

// The first entry of a weight combo: a request for weights 1/SD^2 that the
// procedure computes itself.
inline constexpr WCHAR kAutoWeightEntry[] = u"*** AutoWeight 1/SD^2 ***";

// The edit text of a variable combo holds at most this many units.
constexpr int32_t kVariableComboTextLimit = 254;

// The dialog kinds these routines tell apart.
constexpr int32_t kSubgroupDialogKind = 11;
constexpr int32_t kNoComboDialogKind = 48;

// 2 for a criterion combo's id, 1 for a variable combo's, 0 for any other
// id and for every id in dialog kind 48. The dialogs call it on a combo's
// drop-down and refresh the combo for a non-zero answer.
int32_t IsVariableComboControl(int32_t dialogKind, int32_t controlId);

// Ties the combo to the list kind (replacing any earlier kind), limits its
// edit text to 254 units, fills its list unfiltered and sets its text.
void InitVariableCombo(HWND dialog, int32_t listKind, int32_t controlId, WideView text);
// Nothing for a combo without a list kind. Otherwise refills its list under
// the pattern its text holds and sets the text back exactly as it was,
// question marks included.
void RefreshVariableCombo(HWND dialog, int32_t controlId);
// The list kind tied to the combo; 0 when none.
int32_t VariableComboListKind(HWND dialog, int32_t controlId);
// Empties the combo's list and fills it with the names of the list kind
// (kind 3: the AutoWeight entry first), each under the filter when it is
// on. In the subgroup dialog opened from multi-variable kind 31, combo 7038
// lists the chosen names of that dialog (NameList) instead.
void FillVariableCombo(HWND dialog, int32_t listKind, int32_t controlId, bool filterOn, bool leadingWildcard,
                       bool trailingWildcard, WideView pattern);
// Empties the list box and adds every name of the variables list in the
// list's order. The two-list variable picker of the base services fills
// its list through this.
void FillVariableListBox(HWND dialog, int32_t controlId);

// The pattern rule for one name: with the filter off every name matches;
// with it on, the first occurrence of the pattern in the name (ignoring
// case) must exist, stand at position 0 unless there is a leading
// wildcard, and end at the name's end unless there is a trailing one.
bool NameMatchesPattern(WideView name, bool filterOn, bool leadingWildcard, bool trailingWildcard,
                        WideView pattern);
// Appends the name to the combo's list when it matches.
void AddNameIfMatches(HWND dialog, int32_t controlId, WideView name, bool filterOn, bool leadingWildcard,
                      bool trailingWildcard, WideView pattern);

// Appends the interface string of the id (at most 263 units; empty when the
// language library lacks it) to the combo's list; the new entry's index.
int32_t AddUiStringToCombo(HWND dialog, int32_t controlId, uint32_t stringId);
// The selected entry's index, -1 when none.
int32_t GetComboSelection(HWND dialog, int32_t controlId);

// Limits the combo's edit text, fills the levels 0.2 to 0.001 (and 0.0005
// and 0.0001 for combos 8569 and 8570 or with the ini switch
// PostHocUserAlpha), shows the value formatted like the levels and makes
// the edit an expression field. The caller reads the value back itself.
void FillAlphaLevelCombo(HWND dialog, int32_t controlId, int32_t textLimit, double value);
// Appends "90" and "95" and selects "90" for a level of 90, else "95".
void FillConfidenceLevelCombo(HWND dialog, int32_t controlId, int32_t level);
// The selected entry read as an integer; 95 without a selection or number.
int32_t GetConfidenceLevelCombo(HWND dialog, int32_t controlId);
// The five-choice list (values 4, 5, 3, 2, 1 and, unless a choice is
// required, 0); a required value below 1 shows 4; the value is limited to
// 0..5 and its entry selected.
void FillFiveChoiceCombo(HWND dialog, int32_t controlId, int32_t value, bool required);
// The value of the selected entry; no selection reads as the first (4).
int32_t GetFiveChoiceCombo(HWND dialog, int32_t controlId);

// The option block's controls.
constexpr int32_t kOptionBlockCombo = 7145;
// Shows the option block from Flag1, Flag2, Option1, Option2 and Choice;
// with disabled set its method and check boxes are greyed. Choice holds
// 2 for 7101, 4 for 7102, ... 64 for 7106, 128 for 7107 and 256 for 7108.
void InitOptionBlock(HWND dialog, int32_t dialogKind, bool disabled);
// After every click on a check box of the block (id 0 from InitOptionBlock):
// the exclusive boxes of kinds 26 and 27 and the method's enabling.
void HandleOptionBlockCommand(HWND dialog, int32_t dialogKind, int32_t controlId);
// Refills the choice combo 7145 for method 1 or 2, keeping a choice that
// both lists share.
void FillOptionBlockCombo(HWND dialog, int32_t method);
// The checked method (1, 2 or 0) and the value of the selected choice (-1
// when none).
void ReadOptionBlock(HWND dialog, int32_t& method, int32_t& choice);
