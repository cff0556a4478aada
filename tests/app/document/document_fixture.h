// A fresh worksheet wired to the real document state for each test: the
// modified flags, the undo journal, the selection and the command states,
// with the formula machine behind the cells; small helpers to write cells
// and to take a copy of the whole sheet to compare after an undo.
#pragma once

#include "app/base/environment.h"
#include "app/base/number_format.h"
#include "app/document/command_states.h"
#include "app/document/data_selection.h"
#include "app/document/modified_flags.h"
#include "app/document/pending.h"
#include "app/document/undo_journal.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_machine.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/row_operations.h"
#include "app/worksheet/row_sort.h"
#include "app/worksheet/worksheet_store.h"
#include "platform/dialog_testing.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace document_test {

// Fixture whose state lives in process-wide variables and services rather than in its members:
// SetUp rebuilds all of it before each test, and the helpers are static because they work on that
// one global sheet. A derived fixture calls this SetUp first and this TearDown last, so its own
// steps find a live worksheet.
class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixed separators and column defaults keep typed and shown numbers the same whatever an
        // earlier test left in these globals.
        NumberFormat.DecimalSymbol = u'.';
        NumberFormat.ThousandsSeparator = u',';
        NumberFormat.ListSeparator = u',';
        DefaultColumnWidth = 10;
        DefaultGlobalPrecision = -1;
        DefaultColumnAlignment = 0;
        // The braces null every hook; just the two assigned below are connected.
        WorksheetDocumentHooks hooks{};
        hooks.SetDocumentModified = SetDocumentModified;
        hooks.ClearSelection = ClearSelection;
        SetWorksheetDocumentHooks(hooks);
        SetWorksheetUndoJournal(UndoJournalForWorksheet());
        // Drops any store still held from before, so that InitWorksheetStore starts from nothing.
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        // A failure here returns from this function alone: googletest then skips the test body but
        // still runs TearDown, and a derived SetUp carries on after its call.
        ASSERT_TRUE(InitWorksheetStore());
        // Read, extend and put back: the worksheet's entries are added to the services already
        // registered instead of replacing them.
        FormulaCompilerServices compiler = GetFormulaCompilerServices();
        AddWorksheetCompilerServices(compiler);
        SetFormulaCompilerServices(compiler);
        SetFormulaSheetServices(WorksheetSheetServices());
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
        InitModifiedFlagsModule();
        InitUndoJournalModule();
        InitSelectionModule();
        InitUserWorkFolder();
        InitCommandStatesModule();
        FailUndoJournalFile(0);
        QvClearDialogAnswers();
        DataOutOfRange = false;
    }
    void TearDown() override
    {
        ClearUndoJournal();
        FreeWorksheetStore();
        QvClearDialogAnswers();
    }

    static void Text(int32_t column, int32_t row, std::u16string_view text)
    {
        // Has 64 units more than a cell's capacity, so a test can hand over text somewhat too long
        // for a cell.
        WCHAR buffer[kCellTextCapacity + 64] = {};
        CopyString(WideSpan(buffer), WideView(text));
        SetCellText(column, row, WideSpan(buffer));
    }
    static void Number(int32_t column, int32_t row, double value)
    {
        SetCellNumber(column, row, value, -1);
    }
    static std::u16string Entered(int32_t column, int32_t row)
    {
        WCHAR text[kCellTextCapacity] = {};
        uint16_t attributes = 0;
        GetCellText(column, row, WideSpan(text), attributes);
        // The conversion stops at the first zero; as the buffer starts zeroed, a cell that writes
        // nothing gives an empty string.
        return text;
    }
    // Goes through the evaluator, unlike Entered, and keeps just the text; the number and both
    // flags are dropped.
    static std::u16string Shown(int32_t column, int32_t row)
    {
        bool excluded = false, fromColumn = false;
        double value = 0.0;
        WCHAR text[kCellTextCapacity] = {};
        EvaluateFormulaCell(true, true, column, row, excluded, fromColumn, value, WideSpan(text));
        return text;
    }
    static bool UndoOffered()
    {
        int32_t code = 0;
        return GetUndoOperation(code);
    }

    // The whole used sheet: each cell's stored code and attribute word, the
    // row words and the properties of the used columns.
    struct Column
    {
        int32_t width;
        int8_t decimals;
        uint8_t alignment;
        uint8_t flags;
        uint8_t type;
        std::u16string fill;
        std::vector<uint8_t> formula;
        bool operator==(const Column&) const = default;
    };
    // Equality is memberwise, so sheets with different used extents differ by their vector lengths
    // alone. Cells lie row by row: with 3 columns, column 1 of row 2 is at index 2 * 3 + 1 = 7.
    struct Snapshot
    {
        std::vector<std::vector<uint8_t>> codes;
        std::vector<uint16_t> attributes;
        std::vector<uint16_t> rowWords;
        std::vector<Column> columns;
        bool operator==(const Snapshot&) const = default;
    };
    // A negative count means the used extent. Pass explicit counts to cover columns or rows beyond
    // it, since a change there is otherwise not captured.
    static Snapshot Snap(int32_t columns = -1, int32_t rows = -1)
    {
        // Must come first, because the defaults below read the last used indexes; adding one turns
        // an index into a count.
        UpdateUsedExtent();
        if (columns < 0) columns = LastUsedColumn + 1;
        if (rows < 0) rows = LastUsedRow + 1;
        Snapshot s;
        for (int32_t r = 0; r < rows; ++r) {
            uint16_t word = 0;
            GetRowAttributes(r, word);
            s.rowWords.push_back(word);
            for (int32_t c = 0; c < columns; ++c) {
                CellRecord record;
                std::vector<uint8_t> code;
                if (ReadCellRecord(c, r, record, false))
                    code.assign(record.code, record.code + record.codeLength);
                // An unreadable record still adds an empty entry, keeping codes and attributes in
                // step.
                s.codes.push_back(code);
                GetCellAttributes(c, r, word);
                s.attributes.push_back(word);
            }
        }
        for (int32_t c = 0; c < columns; ++c) {
            Column column{GetColumnWidth(c),
                          GetColumnDecimals(c),
                          GetColumnAlignment(c),
                          0,
                          GetColumnType(c),
                          {},
                          {}};
            GetColumnFlags(c, column.flags);
            WCHAR fill[kNameCapacity] = {};
            GetColumnFillFormula(c, WideSpan(fill));
            column.fill = fill;
            uint8_t code[kCellRecordCodeCapacity] = {};
            uint16_t length = 0;
            // Only the reported length is copied, so unused buffer bytes never enter the
            // comparison; a column without a formula keeps an empty vector.
            if (HasColumnFormula(c) && GetColumnFormulaCode(c, code, length))
                column.formula.assign(code, code + length);
            s.columns.push_back(column);
        }
        return s;
    }
    // rows x columns of numbers r * 100 + c, with names in row 0.
    static void FillSheet(int32_t columns, int32_t rows)
    {
        // The row count includes the name row: 4 rows give numbers in rows 1 to 3. Column 2 is
        // named "vc" and holds 302 in row 3. Values stay distinct up to 100 columns; names run
        // past "vz" after 26.
        for (int32_t c = 0; c < columns; ++c) {
            Text(c, 0, u"v" + std::u16string(1, static_cast<char16_t>(u'a' + c)));
            for (int32_t r = 1; r < rows; ++r)
                Number(c, r, r * 100 + c);
        }
    }
};

} // namespace document_test
