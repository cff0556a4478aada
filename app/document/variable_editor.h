// The expression editor: a larger place to write a variable, a filter, a
// model or a plotted function than the field it came from. It shows the
// expression, the document's variables, the built-in functions by category
// with a one-line description, a keypad of digits and operators and, for a
// filter, the distinct values of the variable picked. Double-clicking an
// entry or pressing a key types into the expression at the caret; OK hands
// the expression back and is enabled only while the expression compiles
// (an empty filter is valid: it clears the filter).
//
// The function help comes from the interface-language library: strings
// 4000 to 4099 name the categories (4000, every function), strings 4100 to
// 4286 describe one function each as "<category> <name(arguments)>
// <description>". The table is built again at every opening, so it follows
// the interface language in use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

// Editor kinds; each has its template and help topic.
constexpr int32_t kEditorVariable = 1;
constexpr int32_t kEditorFilter = 2;
constexpr int32_t kEditorDialogVariable = 3; // one-variable, column-properties and fill-column dialogs
constexpr int32_t kEditorModel = 5;
constexpr int32_t kEditorPlot = 6;

// The help ids of the kinds and the dialog's remembered position.
constexpr int32_t kVariableEditorHelpId = 16;
constexpr int32_t kFilterEditorHelpId = 15;
constexpr int32_t kDialogVariableEditorHelpId = 17;
constexpr int32_t kPlotEditorHelpId = 812;
constexpr int32_t kVariableEditorSlot = 21;

constexpr uint32_t kFunctionHelpCount = 187;
constexpr uint32_t kFunctionNameCapacity = 44; // 43 characters and the terminator
constexpr uint32_t kFunctionCategoryCount = 100;
// The values list of the filter editor holds at most this many entries.
constexpr uint32_t kValueListLimit = 255;

struct FunctionHelpEntry {
    uint32_t category; // 0 when the string is missing
    WCHAR name[kFunctionNameCapacity];
    WCHAR description[kNameCapacity];
};
struct FunctionHelpTable {
    FunctionHelpEntry entries[kFunctionHelpCount];
};

// The category last chosen (an index into the non-empty category strings;
// 0 is every function). Kept while the program runs.
extern uint16_t FunctionCategoryChoice;

// Runs the editor of the kind on the text (up to its capacity). True when
// the user confirmed with OK: the text is then the field's text as it
// stands, leading spaces included, or empty for a cleared filter. False for
// Cancel, lack of memory, or a kind the editor has no template for (no
// dialog opens); the text is then unchanged.
bool OpenVariableEditor(HWND owner, int32_t kind, WideSpan text);

INT_PTR CALLBACK VariableEditorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// One help string into its entry. When the list separator is not ",",
// every "," becomes it. The leading digits are the category and the
// character after them goes; the name runs up to and including the first
// full-width right parenthesis, else the first ")", else up to the first
// space, else the whole text; it is cut at 43 characters; the spaces after
// it go and the rest is the description. An empty text leaves the entry
// empty.
void ParseFunctionHelp(WideView text, WCHAR listSeparator, FunctionHelpEntry& entry);
// Every entry from the interface strings, with the locale's list separator;
// a missing string leaves its entry empty.
void LoadFunctionHelpTable(FunctionHelpTable& table);

// The function list (7166) of the dialog: the names of the entries of the
// chosen category (7195), or of every entry for category 0, in table order;
// the category is remembered.
void FillFunctionList(HWND dialog, const FunctionHelpTable& table);
// Types the function picked in 7166 into the expression field with its
// argument names taken out, so that its parentheses and separators remain,
// and leaves the caret at the first argument. A selection in the field
// becomes the first argument (the caret then after the separator that
// follows it); the clipboard is not used.
void InsertFunctionTemplate(HWND dialog);
// The argument names of a function name taken out: "IF(cond,a,b)" becomes
// "IF(,,)". count is the number of argument places: 0 without a
// parenthesis, else 1 and one more per separator.
void FunctionTemplateText(WideView name, WCHAR listSeparator, std::u16string& text, uint32_t& count);

// The distinct values of the expression over rows 1 to the last used row,
// at most limit of them, in the order met: a number with nine decimals and
// its trailing zeros removed, a non-empty text between double quotes. Stops
// on Esc. False when the expression does not compile.
bool CollectDistinctValues(WideView expression, uint32_t limit, std::vector<std::u16string>& values);
// The filter editor's values list (8622) for the variable name.
void FillValueList(HWND dialog, WideView name);
