// A fresh worksheet store for each test, with recording stand-ins for the
// document and the undo journal, the two number locales and small helpers
// to write and read cells.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <string_view>
#include <vector>

#include "app/base/environment.h"
#include "app/base/number_format.h"
#include "app/formula/compiler_state.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_sheet.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/worksheet_store_nodes.h"

namespace worksheet_test {

// What the document and the undo journal were told.
struct Recorder {
    int modifiedTrue = 0;
    int modifiedFalse = 0;
    std::vector<std::pair<std::u16string, int32_t>> syncs;
    // The kinds passed to ClearVariablesList, in call order. A test's window procedure may push
    // negated message numbers here too, so that one vector shows how messages and list clearings
    // interleave.
    std::vector<int32_t> clearedLists;
    int notesClosed = 0;
    int navigatorRebuilt = 0;
    int graphObjectsFreed = 0;
    // The answer the GetCaseIdentificationExpression hook gives; a test sets it before the call
    // that asks.
    std::u16string caseExpression;
    // Undo.
    bool undoAvailable = true;
    struct Step {
        int32_t operation;
        int32_t values[6];
        std::vector<uint32_t> permutation;
    };
    std::vector<Step> steps;
    struct Formula {
        int32_t column;
        int32_t row;
        uint16_t attributes;
        std::vector<uint8_t> code;
    };
    std::vector<Formula> formulas;
    // Counts down with each formula offered while undo is available: at 2, two formulas are
    // recorded and the third is refused. The starting value is so large that it sets no practical
    // limit.
    int formulasAllowed = 1 << 30;
};
// The hooks and journal entries are plain functions without a fixture object, so they all write to
// this one static.
inline Recorder& Record()
{
    static Recorder r;
    return r;
}

inline std::u16string U(std::u16string_view s) { return std::u16string(s); }

class WorksheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Record() = Recorder{};
        UseLocale(u'.', u',', u',');
        DefaultColumnWidth = 10;
        DefaultGlobalPrecision = -1;
        DefaultColumnAlignment = 0;
        AcceptFullWidthBrackets = false;
        SetWorksheetDocumentHooks(Hooks());
        SetWorksheetUndoJournal({RecordStep, RecordCell, RecordFormula, DropStep});
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        LendSheetToCompiler();
        DataOutOfRange = false;
        SuspendHeaderSync = false;
    }
    void TearDown() override { FreeWorksheetStore(); }

    // What the program's wiring gives the compiler of the worksheet.
    static void LendSheetToCompiler()
    {
        // The current services are fetched, extended and set again, so entries that the worksheet
        // does not fill in keep their values.
        FormulaCompilerServices compiler = GetFormulaCompilerServices();
        AddWorksheetCompilerServices(compiler);
        SetFormulaCompilerServices(compiler);
        SetFormulaSheetServices(WorksheetSheetServices());
    }
    static WorksheetDocumentHooks Hooks()
    {
        WorksheetDocumentHooks h{};
        // The conditional yields a reference to one of the two counters, and the increment applies
        // to that one.
        h.SetDocumentModified = [](bool m) { (m ? Record().modifiedTrue : Record().modifiedFalse)++; };
        h.SyncVariableWithColumn = [](WideView name, int32_t column) {
            Record().syncs.emplace_back(std::u16string(name.view()), column);
        };
        h.ClearVariablesList = [](int32_t kind) { Record().clearedLists.push_back(kind); };
        h.CloseAllNotes = [] { Record().notesClosed++; };
        h.RebuildNavigator = [] { Record().navigatorRebuilt++; };
        h.FreeGraphObjects = [] { Record().graphObjectsFreed++; };
        h.GetCaseIdentificationExpression = [](WideSpan text) {
            CopyString(text, WideView(std::u16string_view(Record().caseExpression)));
        };
        return h;
    }
    static bool RecordStep(int32_t operation, const int32_t (&values)[6])
    {
        // A refused step leaves no trace in the list, so a test can tell a refusal from an
        // accepted step by the size of steps.
        if (!Record().undoAvailable) return false;
        Recorder::Step step{operation, {}, {}};
        for (int i = 0; i < 6; ++i) step.values[i] = values[i];
        Record().steps.push_back(step);
        return true;
    }
    // Cells are accepted or refused but not kept; a test that needs to know what was saved has to
    // look at steps or formulas.
    static bool RecordCell(int32_t, int32_t) { return Record().undoAvailable; }
    static void DropStep()
    {
        if (!Record().steps.empty()) Record().steps.pop_back();
    }
    static bool RecordFormula(int32_t column, int32_t row, uint16_t attributes, const uint8_t* code,
                              uint16_t length)
    {
        // The order matters: while undo is unavailable the test stops at the first operand and
        // formulasAllowed is not used up.
        if (!Record().undoAvailable || Record().formulasAllowed-- <= 0) return false;
        // The code bytes are copied, because the pointer belongs to the caller and need not
        // outlive the call.
        Record().formulas.push_back({column, row, attributes, std::vector<uint8_t>(code, code + length)});
        return true;
    }

    static void UseLocale(WCHAR decimal, WCHAR group, WCHAR list)
    {
        NumberFormat.DecimalSymbol = decimal;
        NumberFormat.ThousandsSeparator = group;
        NumberFormat.ListSeparator = list;
    }

    // Cells.
    static void Text(int32_t column, int32_t row, std::u16string_view text)
    {
        // The buffer has room for 64 characters more than a cell's capacity, so a test can offer
        // SetCellText a text that is too long.
        FixedString<kCellTextCapacity + 64> buffer;
        CopyString(buffer, WideView(text));
        SetCellText(column, row, buffer);
    }
    static void Number(int32_t column, int32_t row, double value, int32_t decimals = -1)
    {
        SetCellNumber(column, row, value, decimals);
    }
    static std::u16string Entered(int32_t column, int32_t row)
    {
        FixedString<kCellTextCapacity> text;
        uint16_t attributes = 0;
        GetCellText(column, row, text, attributes);
        return std::u16string(text.view());
    }
    // The cell's text as the data window shows it (and the writers write
    // it).
    static std::u16string ShownText(int32_t column, int32_t row)
    {
        FixedString<kCellTextCapacity> shown;
        double value = 0;
        bool excluded = false, fromColumn = false;
        EvaluateCell(true, true, column, row, excluded, fromColumn, value, shown);
        return std::u16string(shown.view());
    }
    // The evaluated value, or NaN when the cell gives no number.
    static double Value(int32_t column, int32_t row)
    {
        // NaN compares unequal to everything, itself included, so an EXPECT_EQ on a cell without a
        // number fails instead of matching a leftover 0.
        double value = 0.0;
        return Evaluator().RecalculateCell(false, column, row, value) ? value : std::nan("");
    }
    static std::vector<uint8_t> CodeOf(int32_t column, int32_t row, bool withColumnFormula = false)
    {
        // The bytes are copied out of the record, so they stay valid when the cell is changed
        // later. A cell without a record gives an empty vector.
        CellRecord record;
        if (!ReadCellRecord(column, row, record, withColumnFormula)) return {};
        return std::vector<uint8_t>(record.code, record.code + record.codeLength);
    }
    static uint8_t Decimals(int32_t column, int32_t row)
    {
        // The second byte of a number constant holds its decimals. 255 is the answer for a cell
        // whose code is anything else, such as a text, a formula or nothing.
        const std::vector<uint8_t> code = CodeOf(column, row);
        return code.size() == kNumberConstantLength && code[0] == kNumberConstant ? code[1] : 255;
    }
    static uint16_t RowWord(int32_t row)
    {
        uint16_t word = 0;
        GetRowAttributes(row, word);
        return word;
    }

    // The whole used sheet as entered texts, attributes and row words.
    struct Snapshot {
        std::vector<std::u16string> texts;
        std::vector<uint16_t> attributes;
        std::vector<uint16_t> rowWords;
        int32_t lastRow;
        int32_t lastColumn;
        // Compares every member, the extent included, so two sheets with the same texts but
        // different last rows or columns are not equal.
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot Snap()
    {
        // Cells are stored row by row: with last column 2, the cell in column 1 of row 3 has index
        // 3 * 3 + 1 = 10. Both loops include the last row and column, so an empty sheet still
        // gives one cell. Cached results and column properties are not part of the snapshot.
        Snapshot s{{}, {}, {}, LastUsedRow, LastUsedColumn};
        for (int32_t r = 0; r <= LastUsedRow; ++r) {
            s.rowWords.push_back(RowWord(r));
            for (int32_t c = 0; c <= LastUsedColumn; ++c) {
                FixedString<kCellTextCapacity> text;
                uint16_t attributes = 0;
                GetCellText(c, r, text, attributes);
                s.texts.emplace_back(text.view());
                s.attributes.push_back(attributes);
            }
        }
        return s;
    }
};

} // namespace worksheet_test
