// Every fill is one step of the document's undo journal, and undoing it
// gives back the sheet as it was.
#include "app/document/data_selection.h"
#include "app/document/undo_journal.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/fill_commands.h"
#include "tests/app/document/document_fixture.h"

#include <functional>

namespace document_test {
namespace {

// One row of the undo test: a name for the messages, the operation code the journal must report,
// and the fill itself, which also sets up its own selection or dialog answer.
struct FillRun
{
    const char* name;
    int32_t code;
    std::function<void()> run;
};

struct SeriesAnswer
{
    double start = 0, increment = 1;
    int32_t kind = kSeriesOfNumbers;
    int32_t firstRow = 1, lastRow = 1;
    const char16_t* formula = u"";
    bool valuesOnly = false, emptyOnly = false;
};
// A function's static, so that the lambdas without captures can reach it. It keeps its values from
// one run to the next, which is why a run assigns a fresh SeriesAnswer before setting the members
// it needs.
SeriesAnswer& Answer()
{
    static SeriesAnswer a;
    return a;
}

class FillUndo : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        DataWindowServices services{};
        services.GetSelection = GetSelection;
        services.RunFillSeriesDialog = [](WideView, double& start, double& increment, int32_t& kind) {
            start = Answer().start, increment = Answer().increment, kind = Answer().kind;
            return true;
        };
        // The first parameter is left untouched, so the value the command passed in stands.
        services.RunFillColumnDialog = [](int32_t&, int32_t& first, int32_t& last, WideSpan formula,
                                          bool& valuesOnly, bool& emptyOnly) {
            first = Answer().firstRow, last = Answer().lastRow;
            CopyString(formula, WideView(std::u16string_view(Answer().formula)));
            valuesOnly = Answer().valuesOnly, emptyOnly = Answer().emptyOnly;
            return true;
        };
        SetDataWindowServices(services);
        DataWin.view = ViewOrigin{1, 0, {2, 0}, {2, 0}};
        ResetFillColumnChoices();
    }
    void TearDown() override
    {
        // The services and the selection go before the base class takes down the document they
        // refer to.
        SetDataWindowServices(DataWindowServices{});
        ClearSelection();
        DocumentTest::TearDown();
    }
};

TEST_F(FillUndo, EachFillIsUndoneAsOneStep)
{
    const std::vector<FillRun> runs = {
        {"fill down", kUndoFillSeries,
         [] {
             SetSelection(0, 0, 2, 3, 6);
             FillSelection(kFillDown);
         }},
        {"fill down of whole columns", kUndoFillSeries,
         [] {
             // Rows 0 to 1048575 are all 1048576 rows of the sheet, so the step has to cope with a
             // selection far larger than the filled part.
             SetSelection(1, 1, 0, 1, 1048575);
             FillSelection(kFillDown);
         }},
        {"fill right", kUndoFillSeries,
         [] {
             SetSelection(0, 0, 1, 3, 4);
             FillSelection(kFillRight);
         }},
        {"fill series", kUndoFillSeries,
         [] {
             Answer() = SeriesAnswer{};
             Answer().start = 101;
             SetSelection(0, 1, 1, 2, 7);
             FillSelection(kFillSeries);
         }},
        {"fill column as formulas", kUndoFillColumn,
         [] {
             Answer() = SeriesAnswer{};
             Answer().formula = u"va*2";
             Answer().firstRow = 2, Answer().lastRow = 9;
             FillColumnCommand(nullptr);
         }},
        {"fill column as values, empty cells only", kUndoFillColumn,
         [] {
             Answer() = SeriesAnswer{};
             Answer().formula = u"3*4";
             Answer().firstRow = 1, Answer().lastRow = 10;
             Answer().valuesOnly = Answer().emptyOnly = true;
             FillColumnCommand(nullptr);
         }},
    };
    for (const FillRun& run : runs) {
        // Each run starts with an empty journal and a newly built sheet. The count of one step
        // afterwards then belongs to this fill alone, and nothing an earlier fill left behind gets
        // into the snapshot.
        ClearUndoJournal();
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        FillSheet(4, 8);
        Text(2, 3, u"=A3+1");
        // The column's remembered expression is not part of the step.
        SetColumnFillFormula(2, WideView(u"va*2"));
        // The expression is set to the same text before this snapshot and before the last one.
        // Otherwise the run that fills with 3*4 could leave the column remembering that, and the
        // comparison would fail although the cells were restored.
        const Snapshot before = Snap(6, 12);
        run.run();
        // Without this a fill that did nothing would pass the last check, because the sheet would
        // equal its earlier state anyway.
        EXPECT_FALSE(Snap(6, 12) == before) << run.name << " changed nothing";
        int32_t code = 0;
        ASSERT_TRUE(GetUndoOperation(code)) << run.name;
        EXPECT_EQ(code, run.code) << run.name;
        EXPECT_EQ(UndoStepCount(), 1u) << run.name;
        UndoLastStep();
        // The column keeps the expression it was last filled with.
        SetColumnFillFormula(2, WideView(u"va*2"));
        EXPECT_TRUE(Snap(6, 12) == before) << run.name << " not undone";
    }
}

// A step that cannot keep its copies offers nothing for undo; the fill is
// still done.
TEST_F(FillUndo, AJournalThatCannotRecordOffersNothing)
{
    // One sheet serves both passes: fill down works in columns 0 and 1, fill column in column 2,
    // so neither can supply the cell the other checks. Rows 9 and 12 lie past the 8 rows asked for
    // here, so a value there comes from the fill.
    FillSheet(4, 8);
    for (const bool column : {false, true}) {
        ClearUndoJournal();
        // Switched on only after the journal has been emptied, so an older step cannot answer for
        // the failed one. It is switched off again at the end of the pass, or the failure would
        // reach into later tests.
        FailUndoJournalFile(1);
        if (column) {
            Answer() = SeriesAnswer{};
            Answer().formula = u"5";
            Answer().firstRow = 9, Answer().lastRow = 12;
            FillColumnCommand(nullptr);
            EXPECT_FALSE(IsCellEmpty(2, 12));
        } else {
            SetSelection(0, 0, 1, 1, 9);
            FillSelection(kFillDown);
            EXPECT_FALSE(IsCellEmpty(1, 9));
        }
        int32_t code = 0;
        EXPECT_FALSE(GetUndoOperation(code)) << (column ? "fill column" : "fill down");
        FailUndoJournalFile(0);
    }
}

} // namespace
} // namespace document_test
