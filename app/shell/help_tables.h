// What a help id stands for: the topic page of the help folder it opens,
// and the table that maps the controls of its dialog to their short
// descriptions (the balloons of right-click and F1). Both are constant
// data; the dialogs' tables are written beside their templates in lang/.
#pragma once

#include "app/base/bounded_strings.h"
#include "lang/shell_ids.h"

#include <cstdint>

// A dialog's table holds this many pairs; unused pairs are (0, 0).
constexpr int32_t kDialogHelpPairs = 69;
// A topic's file name holds up to 263 units.
constexpr uint32_t kHelpTopicCapacity = 264;
// The page that unknown help ids open.
constexpr const WCHAR* kHelpIndexTopic = u"index.htm";
// The topic that dialogs with help ids above kHowToHelpIdLimit open when
// their topic, not a control's description, was asked for.
constexpr int32_t kHowToHelpId = 600;
constexpr int32_t kHowToHelpIdLimit = 32000;

// Description numbers: n >= 0 is the interface string
// IDS_CONTROL_DESCRIPTION_BASE + n; kNoDescription shows nothing; any
// other negative -k is the interface string k itself.
constexpr int32_t kNoDescription = -1;

struct DialogHelpPair
{
    int32_t control;
    int32_t description;
};
struct DialogHelpTable
{
    DialogHelpPair pairs[kDialogHelpPairs];
};

// Which variant of a table a row is: the calculators' help tables come in
// two, chosen by the option CalculatorHelpFlag.
enum class HelpTableVariant : int32_t
{
    Any,
    CalculatorFlagClear,
    CalculatorFlagSet
};

// One written table: the help ids it serves, its variant, the template of
// its dialog (0 while that template is not in the interface library yet)
// and its pairs.
struct WrittenDialogHelpTable
{
    int32_t firstHelpId;
    int32_t lastHelpId;
    HelpTableVariant variant;
    int32_t templateId;
    DialogHelpPair pairs[kDialogHelpPairs];
};

// The topic page of the help id into topic (emptied first); "index.htm"
// and false for an id that has none.
bool GetHelpTopicFile(int32_t helpId, WideSpan topic);
// Clears the table, then copies the help id's written table into it (none:
// all zeros). Help id 615 takes the variant the calculator flag selects.
void FillDialogHelpTable(int32_t helpId, DialogHelpTable& table);
// The description number of the first pair of that control id, scanning
// all pairs; kNoDescription when none has it.
int32_t FindControlHelpId(const DialogHelpTable& table, int32_t controlId);
// The interface string a description number shows; 0 for none.
uint32_t DescriptionStringId(int32_t description);

// For the checks of the written tables against their templates.
uint32_t WrittenDialogHelpTableCount();
const WrittenDialogHelpTable& WrittenDialogHelpTableAt(uint32_t index);
