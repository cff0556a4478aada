/*
 * Carries out the script statements that change settings, cells, columns, rows, variables, the
 * random seed and the document itself. Each handler moves the run's shared position past what it
 * reads, matches fixed words against constant tables and leaves numbers and texts to the
 * expression evaluator. Work above the script layer goes through one table of service functions
 * whose entries may be null. Failures either raise an error code at a position or set the run's
 * error flag. Before cells are removed, moved or replaced, the handlers check that no formula
 * under evaluation belongs to them, because its evaluation would go on with a cell that is gone.
 */
#include "app/script/script_commands.h"

#include <cmath>
#include <new>
#include <string>

#include "app/base/date_time.h"
#include "app/base/file_layer.h"
#include "app/base/number_format.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/text_fields.h"
#include "app/document/document_save.h"
#include "app/document/document_windows.h"
#include "app/formula/cell_address.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/random_numbers.h"
#include "app/formula/value_stack.h"
#include "app/matrix/matrix_value.h"
#include "app/script/console_services.h"
#include "app/script/script_errors.h"
#include "app/script/script_functions.h"
#include "app/script/script_names.h"
#include "app/script/script_output.h"
#include "app/script/script_variables.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/variable_trimming.h"
#include "app/worksheet/worksheet_store.h"
#include "mathlib/variates.h"
#include "platform/user.h"

// Both flags start on, are changed by set AUTOCALC and set ALERTERROR, and are put back on by
// InitScriptCommandsModule.
bool ScriptAutoCalculation = true;
bool ScriptAlertError = true;

namespace {

// All entries are null until SetScriptCommandServices copies a table in, so each use tests its
// entry first.
ScriptCommandServices gServices{};

// Returns a reference, so that Pos() += n moves the run itself and the argument readers go on from
// there.
int32_t& Pos() { return CurrentScriptRun().position; }

// --- the tables ---------------------------------------------------------

enum class Setting : uint8_t {
    AutoCalc, AlertError, Width, Precision, ColumnWidth, ColumnPrecision, Background, DateFormat,
    TimeFormat
};

struct WordValue {
    std::u16string_view word;
    int32_t value;
};

// A null words pointer is what makes ExecuteSetStatement read an integer; low and high are then
// both inclusive. With words set, wordCount has to equal the length of the array, because the
// pointer carries none.
struct SettingRow {
    std::u16string_view word;
    Setting setting;
    // Integer settings: the accepted range; word settings: their words.
    int32_t low, high;
    const WordValue* words;
    int32_t wordCount;
};

// StoreSetting hands these values on unchanged, so they have to be the numbers that the receiving
// variable or service uses.
constexpr WordValue kOnOff[] = {{u"ON", 1}, {u"OFF", 0}};
constexpr WordValue kBackgrounds[] = {{u"DEFAULT", 0}, {u"WHITE", 1}, {u"BLACK", 2}, {u"GRAY", 3}};
constexpr WordValue kDateOrders[] = {{u"DMY", 1}, {u"MDY", 0}, {u"YMD", 2}};
constexpr WordValue kTimeFormats[] = {{u"HMS24", 0}, {u"HMSAP", 1}, {u"HM24", 2}, {u"HMAP", 3}};

// MatchWord takes the first row that matches. No word here begins with another one, so the order
// is free today; a new word that extends an existing one should stand before the shorter one.
constexpr SettingRow kSettings[] = {
    {u"AUTOCALC", Setting::AutoCalc, 0, 0, kOnOff, 2},
    {u"ALERTERROR", Setting::AlertError, 0, 0, kOnOff, 2},
    {u"WIDTH", Setting::Width, 1, 70, nullptr, 0},
    {u"PRECISION", Setting::Precision, 0, 10, nullptr, 0},
    {u"COLUMNWIDTH", Setting::ColumnWidth, 1, 70, nullptr, 0},
    {u"COLUMNPRECISION", Setting::ColumnPrecision, 0, 10, nullptr, 0},
    {u"BACKGROUND", Setting::Background, 0, 0, kBackgrounds, 4},
    {u"DATEFORMAT", Setting::DateFormat, 0, 0, kDateOrders, 3},
    {u"TIMEFORMAT", Setting::TimeFormat, 0, 0, kTimeFormats, 4},
};

// Names stands in no row of kObjects: it is the case where no object word matched and a list of
// names follows.
enum class Target : uint8_t { All, File, Column, Row, Data, Names };

// The array acts is indexed by kScriptDelete, kScriptClear and kScriptInsert (0, 1, 2), so its
// order is tied to them. For FILE, delete reads acts[0], which is true, and insert reads acts[2],
// which is false.
struct ObjectRow {
    std::u16string_view word;
    Target target;
    // Whether delete, clear and insert act on it; the others set the
    // error flag.
    bool acts[3];
};

constexpr ObjectRow kObjects[] = {
    {u"ALL", Target::All, {true, true, false}},
    {u"FILE", Target::File, {true, false, false}},
    {u"COLUMN", Target::Column, {true, true, true}},
    {u"ROW", Target::Row, {true, true, true}},
    {u"DATA", Target::Data, {false, true, false}},
};

// Passes the first word of the table that stands at the position.
template <typename Row, size_t N>
const Row* MatchWord(const Row (&rows)[N])
{
    for (const Row& row : rows) {
        if (MatchTextNoCase(row.word)) {
            Pos() += static_cast<int32_t>(row.word.size());
            return &row;
        }
    }
    // Without a match the position has not moved, so the caller can read the same text as
    // something else.
    return nullptr;
}

// The counterpart of MatchWord for a table known only by pointer, since the word lists of the
// settings differ in length.
const WordValue* MatchValueWord(const WordValue* words, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (MatchTextNoCase(words[i].word)) {
            Pos() += static_cast<int32_t>(words[i].word.size());
            return &words[i];
        }
    }
    return nullptr;
}

// A handle kept after its window was closed is not null, so IsWindow is asked as well.
bool HasDataWindow() { return DataWin.dataWindow != nullptr && IsWindow(DataWin.dataWindow); }

// Expects a value that the caller has already checked. The narrowing casts lose nothing, because
// the integer ranges end at 70 and 10 and the largest word value is 3.
void StoreSetting(const SettingRow& row, int32_t value)
{
    switch (row.setting) {
    case Setting::AutoCalc: ScriptAutoCalculation = value != 0; break;
    case Setting::AlertError: ScriptAlertError = value != 0; break;
    case Setting::Width: StoreDefaultColumnWidth = static_cast<int16_t>(value); break;
    case Setting::Precision: StoreDefaultDecimals = static_cast<int8_t>(value); break;
    case Setting::ColumnWidth:
        if (HasDataWindow()) SetColumnWidth(CurrentColumn(), static_cast<int16_t>(value));
        break;
    case Setting::ColumnPrecision:
        if (HasDataWindow()) SetColumnDecimals(CurrentColumn(), static_cast<int8_t>(value));
        break;
    case Setting::Background:
        if (gServices.SetClientBackground == nullptr || !gServices.SetClientBackground(value))
            SetScriptErrorFlag();
        // The background is the one setting that returns past MarkDataChanged; the others break
        // out of the switch and reach it.
        return;
    case Setting::DateFormat: DateFormat.DateOrder = static_cast<uint8_t>(value); break;
    case Setting::TimeFormat: DateFormat.TimeFormatMode = static_cast<uint8_t>(value); break;
    }
    MarkDataChanged();
}

// A cell that a formula is being evaluated for keeps its state.
bool CellIsFree(int32_t column, int32_t row)
{
    // Outside an evaluation every cell is free. When the answer is false the error has already
    // been raised, so callers just return.
    if (!IsEvaluationRunning() || !IsCellInEvaluation(column, row)) return true;
    RaiseScriptError(kScriptErrorCellInEvaluation, Pos());
    return false;
}

// A worksheet cell is being evaluated (a statement's own expression has
// no cell): the whole sheet must stay.
bool SheetCellInEvaluation()
{
    if (!IsEvaluationRunning()) return false;
    // Entries are numbered from 1, and the second bound keeps the index within
    // kCellsInEvaluationMax whatever the count says.
    for (int32_t i = 1; i <= CellsInEvaluationCount && i <= kCellsInEvaluationMax; ++i) {
        int32_t column = -1, row = -1;
        if (GetCellInEvaluation(i, column, row) && column >= 0) return true;
    }
    return false;
}

// Guards the actions that replace or empty the whole sheet: delete ALL, clear ALL, clear DATA,
// read and import. As with CellIsFree, false means that the error is already raised.
bool WholeSheetIsFree()
{
    if (!SheetCellInEvaluation()) return true;
    RaiseScriptError(kScriptErrorCellInEvaluation, Pos());
    return false;
}

void NewDocumentFromScript()
{
    // The running text is the caller's copy: the new document leaves it be.
    if (gServices.NewDocumentFromScript == nullptr || !gServices.NewDocumentFromScript()) {
        SetScriptErrorFlag();
        return;
    }
    // The variables go only after the new document has been made, so a refusal leaves them all in
    // place.
    ClearAllScriptVariables();
}

// Decides item by item: a cell address is cleared for both statements, anything else is taken as a
// variable and, for delete, also as a user function. A name that fits nothing sets the error flag,
// and IsScriptRunDone decides whether the list goes on.
void DeleteNames(bool clear)
{
    NameString item;
    while (ReadListItem(item, false)) {
        if (IsScriptRunDone()) return;
        const WideView name(item);
        int32_t column = 0, row = 0;
        // A variable wins over a cell: a name that reads as a cell address but belongs to an
        // existing variable means the variable, and the cell stays untouched.
        const bool isCell = ParseCellAddress(name, column, row) && IsCellInSheet(column, row) &&
                            FindScriptVariable(name) == nullptr;
        if (isCell) {
            // Items earlier in the list stay cleared when this one is refused; nothing is rolled
            // back.
            if (!CellIsFree(column, row)) return;
            ClearCell(column, row);
            continue;
        }
        if (clear) {
            // User functions are tried only by delete, and only if no variable was deleted,
            // because || stops at the first success. Of a variable and a function with the same
            // name, one delete removes just the variable.
            if (ClearScriptVariable(name) == nullptr) SetScriptErrorFlag();
        } else if (!DeleteScriptVariable(name) && !DeleteUserFunction(name)) {
            SetScriptErrorFlag();
        }
        if (IsScriptRunDone()) return;
    }
}

// Turns one column into a variable: the text in row 0 becomes the name and rows 1 to LastUsedRow
// become a vector with one column. The heading is echoed on the console first, and a column
// without one gives no variable.
void AddColumnAsVariable(int32_t column)
{
    NameString heading;
    uint16_t attributes = 0;
    GetCellText(column, 0, heading, attributes);
    WriteConsoleText(heading);
    WriteConsoleLineEnd();
    if (heading.length() == 0) return;
    // An existing variable of that name is removed first, so the one added next does not start
    // with an older kind or value.
    DeleteScriptVariable(heading);
    ScriptVariable* variable = FindOrAddScriptVariable(heading);
    // The length is fixed here because the vector is allocated for it. A sheet with headings only
    // gives 0 rows, no vector, and a single missing number as the variable's value.
    const int32_t rows = LastUsedRow;
    MatrixValue* vector = rows > 0 ? NewZeroMatrix(rows, 1) : nullptr;
    // A null vector counts as a failure only when there were rows to hold; the half-made variable
    // is then removed again.
    if (variable == nullptr || (rows > 0 && vector == nullptr)) {
        FreeMatrixValue(&vector);
        DeleteScriptVariable(heading);
        WriteConsoleText(WideView(u"Not enough memory for "));
        WriteConsoleText(heading);
        WriteConsoleLineEnd();
        return;
    }
    // The extent is read again for each cell: a formula may run a script.
    for (int32_t row = 1; row <= rows && row <= LastUsedRow; ++row) {
        bool excluded = false, fromColumn = false;
        double value = kMissingReal;
        NameString text;
        const uint8_t kind = Evaluator().EvaluateCell(false, true, column, row, excluded, fromColumn, value, text);
        if (kind == kResultComplex) {
            // The first complex cell converts the whole vector. With the cells 1, 2, 3+4i and 5,
            // rows 1 and 2 are stored as reals, row 3 converts them, and row 4 goes in as 5 with
            // imaginary part 0. The conversion takes the address of the pointer, so the elements
            // are fetched anew for each cell.
            if (vector->kind != kComplexMatrixKind && !MakeMatrixComplex(&vector)) break;
            ComplexElements(vector)[row - 1] = VmResultComplex;
        } else if (vector->kind == kComplexMatrixKind) {
            ComplexElements(vector)[row - 1] = {kind == kResultNumber ? value : kMissingReal, 0.0};
        } else {
            // A result that is no number is stored as missing and not left out, which keeps row r
            // at element r - 1.
            RealElements(vector)[row - 1] = kind == kResultNumber ? value : kMissingReal;
        }
    }
    // Adopting hands the matrix over to the variable. If that fails, the vector still belongs to
    // this function and is freed here.
    if (vector == nullptr) SetScriptVariableNumber(variable, kMissingReal);
    else if (!AdoptScriptVariableMatrix(variable, vector)) FreeMatrixValue(&vector);
}

} // namespace

// Replaces every entry at once with a copy, so a caller that wants to change a few has to start
// from GetScriptCommandServices.
void SetScriptCommandServices(const ScriptCommandServices& services) { gServices = services; }
const ScriptCommandServices& GetScriptCommandServices() { return gServices; }

// Starts from the installed table, so entries such as the frame's stay as they are. The result is
// only returned; it takes effect when passed to SetScriptCommandServices.
ScriptCommandServices DocumentScriptCommandServices()
{
    ScriptCommandServices s = gServices;
    s.OpenDocumentFile = OpenDocumentFile;
    // The entry takes just a path, so a lambda without captures, which converts to a plain
    // function pointer, supplies the other two arguments.
    s.SaveDocument = [](WideView path) { return SaveDocument(false, false, path); };
    s.OpenFileByType = OpenFileByType;
    s.DeleteFile = DeleteDiskFile;
    return s;
}

// --- set ------------------------------------------------------------------

void ExecuteSetStatement(ScriptBlock& block)
{
    // Passes the three letters of the keyword itself.
    Pos() += 3;
    if (!SkipBlanks(0)) return;
    const SettingRow* row = MatchWord(kSettings);
    // Another word is no setting: it is read as the next statement.
    if (row == nullptr) return;
    int32_t value = 0;
    if (row->words != nullptr) {
        if (!SkipBlanks(0)) return;
        const WordValue* word = MatchValueWord(row->words, row->wordCount);
        if (word == nullptr) {
            SetScriptErrorFlag();
            return;
        }
        value = word->value;
    } else {
        NameString text;
        if (!ReadArgument(u";", text)) return;
        // In a skipped block the expression has been read over but is not evaluated, since
        // evaluating could have effects of its own.
        if (block.skip) return;
        int64_t number = 0;
        if (!EvaluateInteger(text, number)) return;
        // Out of range: nothing changes and nothing is said.
        if (number < row->low || number > row->high) return;
        // The 64-bit number is narrowed only after the range check, so a huge value cannot wrap
        // into the range: set WIDTH 70 gets here, while 71 and 0 have returned.
        value = static_cast<int32_t>(number);
    }
    SkipBlanks(0);
    // Reaching the end of the text counts as an error for SkipBlanks, yet this statement may be
    // the last one of the script. That one error is withdrawn; others stay.
    if (CurrentScriptRun().errorFlag && CurrentScriptRun().errorCode == kScriptErrorUnexpectedEnd) ClearScriptError();
    if (!block.skip) StoreSetting(*row, value);
}

// --- delete, clear, insert -------------------------------------------------

void ExecuteDeleteStatement(ScriptBlock& block, int32_t mode, int32_t keywordLength)
{
    // Serves delete, clear and insert, told apart by mode. The order is to read all arguments,
    // then stop for a skipped block, then check object, range and running evaluations, and only
    // then act.
    Pos() += keywordLength;
    if (!SkipBlanks(0)) return;
    const ObjectRow* object = MatchWord(kObjects);
    // A word that is no object is not an error yet: it is the first item of a list of names, as in
    // delete x.
    const Target target = object != nullptr ? object->target : Target::Names;
    NameString path;
    int64_t index = 0;
    switch (target) {
    case Target::File:
        if (!ReadArgument(u";", path)) return;
        break;
    case Target::Column:
    case Target::Row: {
        NameString text;
        if (!ReadArgument(u";", text)) return;
        if (!block.skip && !EvaluateInteger(text, index)) return;
        break;
    }
    case Target::Names:
        // The list is read to its end even when nothing is done with it, so that the position
        // stands behind it. insert has no meaning for names and sets the error flag afterwards.
        if (block.skip || mode == kScriptInsert) {
            NameString item;
            while (ReadListItem(item, false) && !IsScriptRunDone()) {}
            if (IsScriptRunDone()) return;
            if (!block.skip) SetScriptErrorFlag();
            return;
        }
        DeleteNames(mode == kScriptClear);
        // Taken together, the two branches mark the data as changed unless the run is over with an
        // error code.
        if (!IsScriptRunDone()) MarkDataChanged();
        else if (CurrentScriptRun().errorCode == 0) MarkDataChanged();
        return;
    default: break;
    }
    if (IsScriptRunDone() || block.skip) return;
    // Here delete DATA ends with the error flag, because that row has false for delete, while
    // clear DATA goes on.
    if (object != nullptr && !object->acts[mode]) {
        SetScriptErrorFlag();
        return;
    }
    const bool column = target == Target::Column;
    const int32_t last = column ? kLastColumn : kLastRow;
    // Index 0 is accepted for both, as columns count from 0 and row 0 holds the headings. Past
    // this check the index fits into 32 bits.
    if ((target == Target::Column || target == Target::Row) && (index < 0 || index > last)) {
        RaiseScriptError(column ? 22 : 21, Pos());
        return;
    }
    const int32_t n = static_cast<int32_t>(index);
    switch (target) {
    case Target::All:
    case Target::Data:
        // The cells a formula is being evaluated for must stay.
        if (!WholeSheetIsFree()) return;
        if (target == Target::All) NewDocumentFromScript();
        else ClearWorksheet(false);
        break;
    case Target::File: {
        // The path is handed on as written, its enclosing quotes removed.
        StripQuotes(path);
        if (gServices.DeleteFile == nullptr || !gServices.DeleteFile(path)) SetScriptErrorFlag();
        // Deleting a file does not touch the sheet, so this returns before MarkDataChanged.
        return;
    }
    case Target::Column:
    case Target::Row: {
        // Cells under evaluation that the action removes or moves.
        const bool moves = mode != kScriptClear;
        for (int32_t i = 1; IsEvaluationRunning() && i <= CellsInEvaluationCount && i <= kCellsInEvaluationMax; ++i) {
            int32_t c = 0, r = 0;
            if (!GetCellInEvaluation(i, c, r) || c < 0) continue;
            const int32_t at = column ? c : r;
            // Delete and insert shift what lies behind n, clear does not. With a cell of column 7
            // under evaluation, deleting or inserting at column 5 is refused, clearing column 5 is
            // allowed and clearing column 7 is refused.
            if (at == n || (moves && at > n)) {
                RaiseScriptError(kScriptErrorCellInEvaluation, Pos());
                return;
            }
        }
        if (column) {
            if (mode == kScriptDelete) DeleteColumns(n, 1, false);
            else if (mode == kScriptClear) ClearColumn(false, n);
            else InsertColumns(n, 1, false);
        } else {
            if (mode == kScriptDelete) DeleteRows(n, 1, false);
            else if (mode == kScriptClear) ClearRowsFrom(n);
            else InsertRows(n, 1, false);
        }
        break;
    }
    default: break;
    }
    MarkDataChanged();
    SkipBlanks(0);
    // As in set, a statement that ends the script is no error.
    if (CurrentScriptRun().errorFlag && CurrentScriptRun().errorCode == kScriptErrorUnexpectedEnd) ClearScriptError();
}

// --- new ------------------------------------------------------------------

void ExecuteNewStatement(ScriptBlock& block)
{
    // Settles the name first, then picks the column behind the last used one and writes the name
    // into its row 0. The sheet is written to only after every check has passed.
    Pos() += 3;
    NameString written;
    if (!ReadArgument(u";", written)) return;
    CollapseSpaces(written);
    NameString name;
    // A plain name stays as written, even when a column already has it;
    // a workspace variable or an expression gives its text.
    if (IsValidVariableName(written) && FindScriptVariable(written) == nullptr) {
        CopyString(name, written);
    } else {
        EvaluateScriptText(written, name, true, true);
        // If evaluating gives no result or an empty text, the words as written are used, and the
        // validity test below decides about them.
        if (LastScriptResultKind() == 0 || name.length() == 0) CopyString(name, written);
    }
    if (!IsValidVariableName(name)) {
        RaiseScriptError(32, Pos());
        return;
    }
    int32_t existing = -1;
    if (FindColumnByName(name, existing)) {
        RaiseScriptError(34, Pos());
        return;
    }
    if (block.skip) return;
    // LastUsedColumn is brought up to date first; with columns 0 to 3 in use the new column is 4.
    UpdateUsedExtent();
    const int32_t column = LastUsedColumn + 1;
    if (column > kLastColumn) {
        RaiseScriptError(22, Pos());
        return;
    }
    if (!CellIsFree(column, 0)) return;
    SetCellText(column, 0, name);
    MarkDataChanged();
}

// --- read, save, reset ------------------------------------------------------

void ExecuteDocumentStatement(ScriptBlock& block, int32_t mode, int32_t keywordLength)
{
    // Serves read, save and reset. All three read and evaluate an argument, but save does not use
    // its text: it writes to the document's own file name.
    Pos() += keywordLength;
    NameString argument;
    if (!ReadArgument(u";", argument)) return;
    if (block.skip) return;
    NameString text;
    EvaluateScriptText(argument, text, true, false);
    if (IsScriptRunDone()) return;
    switch (mode) {
    case kScriptRead:
        if (!WholeSheetIsFree()) return;
        if (gServices.OpenDocumentFile != nullptr && gServices.OpenDocumentFile(text)) {
            // The name and the flag are set only after the file was opened. save relies on both
            // and sets the error flag without them.
            SetDocumentFileName(text);
            DocumentHasOwnFile = true;
        } else {
            SetScriptErrorFlag();
        }
        break;
    case kScriptSave: {
        // A save that did not reach the disk must not pass.
        const std::u16string path(GetDocumentFileName().view());
        if (!DocumentHasOwnFile || path.empty() || gServices.SaveDocument == nullptr ||
            !gServices.SaveDocument(WideView(std::u16string_view(path))))
            SetScriptErrorFlag();
        break;
    }
    default: {
        NameString upper;
        CopyString(upper, text);
        // Subtracting 32 raises a to z only (g, 103, becomes G, 71), which is enough because both
        // words compared below are plain ASCII.
        for (uint32_t i = 0; i < upper.length(); ++i)
            if (upper.units[i] >= u'a' && upper.units[i] <= u'z') upper.units[i] = WCHAR(upper.units[i] - 32);
        const std::u16string_view word = WideView(upper).view();
        bool (*reset)() = nullptr;
        if (word == u"GRAPHCOLORS") reset = gServices.ResetGraphColourSchemes;
        else if (word == u"OPTIONS") reset = gServices.ResetOptionsToDefaults;
        else {
            RaiseScriptError(6, Pos());
            return;
        }
        if (reset == nullptr || !reset()) SetScriptErrorFlag();
        break;
    }
    }
    if (!IsScriptRunDone()) MarkDataChanged();
}

// --- import -------------------------------------------------------------------

void ExecuteImportStatement(ScriptBlock& block)
{
    NameString path;
    if (!ReadArgument(u";", path)) return;
    // Unlike the argument of read, the path is not evaluated as an expression; it loses only its
    // quotes.
    StripQuotes(path);
    if (block.skip) return;
    // A new sheet would take the cells a formula is being evaluated for.
    if (!WholeSheetIsFree()) return;
    WriteConsoleText(WideView(u"Import file "));
    WriteConsoleText(path);
    WriteConsoleLineEnd();
    const bool opened = gServices.OpenFileByType != nullptr && gServices.OpenFileByType(path);
    WriteConsoleText(WideView(opened ? u"SUCCESS" : u"FAILED"));
    WriteConsoleLineEnd();
    // The opened file may have changed the size of the sheet, and both the loop here and
    // AddColumnAsVariable go by the used extent.
    UpdateUsedExtent();
    for (int32_t column = 0; column <= LastUsedColumn; ++column) AddColumnAsVariable(column);
    MarkDataChanged();
}

// --- randomize(, trimvar( --------------------------------------------------------

bool ReadPlainArgument(std::u16string_view stops, WideSpan buffer)
{
    if (!ReadArgument(stops, buffer)) return false;
    const std::u16string_view t = WideView(buffer).view();
    // Two quotes with nothing between them mean an empty argument. Other text stays as written,
    // quotes included.
    if (t == u"\"\"" || t == u"''") buffer.terminate(0);
    return true;
}

bool ReadTextArgument(std::u16string_view stops, WideSpan buffer)
{
    if (!ReadPlainArgument(stops, buffer)) return false;
    const ScriptVariable* variable = FindScriptVariable(WideView(buffer));
    if (variable == nullptr) return true;
    // A matrix, a complex number or an empty text cannot stand in for a name. Text that names no
    // variable was returned unchanged above.
    if (variable->kind == kScriptMatrix || variable->kind == kScriptComplex || variable->text[0] == 0) {
        SetScriptErrorFlag();
        return false;
    }
    CopyString(buffer, WideView(variable->text));
    return true;
}

bool ReadNumberArgument(std::u16string_view stops, double& number)
{
    NameString text;
    number = 0.0;
    if (!ReadPlainArgument(stops, text)) return false;
    NameString out;
    // The position is kept from before the evaluation, so the error points at the argument even if
    // evaluating moves the position.
    const int32_t at = Pos();
    number = EvaluateScriptText(text, out, false, false);
    // An evaluation that ended the run is not reported a second time; error 6 is for a result that
    // is not a number.
    if (IsScriptRunDone()) return false;
    if (LastScriptResultKind() != kScriptNumber) {
        RaiseScriptError(6, at);
        return false;
    }
    return true;
}

void ExecuteRandomizeOrTrim(ScriptBlock& block, int32_t mode, int32_t keywordLength)
{
    // The argument readers stop in front of the stop character, so the separator and the closing
    // bracket are passed here, each only if it is there.
    Pos() += keywordLength;
    if (mode == kScriptRandomize) {
        if (block.skip) {
            NameString ignored;
            if (ReadPlainArgument(u")", ignored) && ScriptCharAt(Pos()) == u')') Pos() += 1;
            return;
        }
        double seed = 0.0;
        if (!ReadNumberArgument(u")", seed)) return;
        if (ScriptCharAt(Pos()) == u')') Pos() += 1;
        // The seed plus one must fit in 32 bits; 0 would ask for the clock.
        if (!(seed >= 0.0 && seed <= 4294967293.0)) {
            RaiseScriptError(6, Pos());
            return;
        }
        // Fractions are cut off, so 3 and 3.7 both seed with 4. The smallest seed, 0, becomes 1
        // and the largest, 4294967293, becomes 4294967294.
        const uint32_t value = static_cast<uint32_t>(std::trunc(seed)) + 1u;
        SeedRandom(value);
        // RNDUNIFORM and the other variates draw from the numeric library's
        // own generators: a script asking for a repeatable run means them too.
        RndRandomize(value);
        return;
    }
    // The list separator is a setting, so the zero-ended stop string is put together at run time.
    const WCHAR separatorStops[2] = {NumberFormat.ListSeparator, 0};
    NameString name;
    // A skipped block uses the plain reader, which looks up no variable and so cannot fail on one.
    if (block.skip) {
        if (!ReadPlainArgument(WideView(separatorStops).view(), name)) return;
    } else if (!ReadTextArgument(WideView(separatorStops).view(), name)) {
        return;
    }
    if (ScriptCharAt(Pos()) == NumberFormat.ListSeparator) Pos() += 1;
    double percentage = 0.0;
    if (block.skip) {
        NameString ignored;
        if (ReadPlainArgument(u")", ignored) && ScriptCharAt(Pos()) == u')') Pos() += 1;
        return;
    }
    if (!ReadNumberArgument(u")", percentage)) return;
    if (ScriptCharAt(Pos()) == u')') Pos() += 1;
    const int32_t excluded = TrimVariableCases(name, percentage);
    // 32 units are ample: a 32-bit number needs at most 11 characters and the final zero.
    WCHAR number[32];
    IntegerToText(excluded, WideSpan(number));
    WriteConsoleText(WideView(number));
    WriteConsoleText(WideView(u" cases excluded."));
    WriteConsoleLineEnd();
    MarkDataChanged();
}

void InitScriptCommandsModule()
{
    // Only the flags are reset; the installed service table stays.
    ScriptAutoCalculation = true;
    ScriptAlertError = true;
}
