// The harness itself, with a small procedure of its own filed under a
// keyword whose procedure is not built (POLARPLOT): it counts the numbers
// of the script's variable, keeps the name
// in a saved item and re-runs from it, so each road of the harness (the
// worksheet, the line, the page and its parsing, the item, the re-run, the
// message boxes) is held against a result known in advance.
#include "tests/app/procedures/harness/procedure_harness.h"

#include <string>

#include "app/base/bounded_strings.h"
#include "app/base/messages.h"
#include "app/framework/analysis_types.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/procedure_items.h"
#include "app/script/script_procedures.h"
#include "app/shell/command_dispatcher.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/framework_ids.h"

namespace procedure_harness_test {
namespace {

using namespace procedure_harness;

// A type the program has a row for and no procedure files yet.
constexpr uint32_t kCountType = 160;
constexpr uint32_t kCountReport = 1100;

int32_t CountNumbers(WideView name)
{
    int32_t column = -1;
    if (!FindColumnByName(name, column) || column < 0) return -1;
    int32_t n = 0;
    for (int32_t row = 1; row <= 200; ++row) {
        CellRecord record{};
        if (ReadCellRecord(column, row, record, false) && record.codeLength > 0 && record.code[0] == kNumberConstant)
            ++n;
    }
    return n;
}

HWND WriteCountReport(const WCHAR* variable, SavedAnalysis*& item)
{
    const int32_t n = CountNumbers(WideView(variable, kNameCapacity));
    if (n < 0) {
        ShowErrorMessage(nullptr, 107);
        if (item) FreeSavedAnalysis(item);
        return nullptr;
    }
    if (!BeginReport(kCountReport, 164, IDS_VARS_TITLE_CORRELATION, item)) return nullptr;
    BeginReportTable(360);
    WriteHtml("<tr><th scope='row'>Variable</th><td>");
    WriteHtml(WideView(variable, kNameCapacity));
    WriteHtml("</td></tr><tr><th scope='row'>Count&nbsp;of&nbsp;numbers</th><td class='r'>");
    WriteReportInteger(n);
    WriteHtml("</td></tr>");
    EndReportTable();
    WriteHtml("<p><a href='cmd:COUNTAGAIN'>again</a></p>");
    ReportFiles files{};
    return EndReport(360, files);
}

void RunCount(bool fromScript)
{
    WCHAR variable[kNameCapacity] = {};
    if (fromScript && CurrentScriptArguments()) CopyScriptText(WideSpan(variable), CurrentScriptArguments()->Variable1);
    SavedAnalysis* item = NewProcedureAnalysis(kCountType, kTestBlobSize);
    if (item) {
        WriteBlobName(item->blob, item->blobSize, 0, WideView(variable));
        WriteBlobByte(item->blob, item->blobSize, 33092, CurrentScriptArguments() ? CurrentScriptArguments()->LogX : 0);
        SetProcedureAnalysisName(*item, WideView(variable));
    }
    WriteCountReport(variable, item);
}

HWND RerunCount(SavedAnalysis*& item, bool)
{
    WCHAR variable[kNameCapacity] = {};
    ReadBlobName(item->blob, item->blobSize, 0, WideSpan(variable));
    return WriteCountReport(variable, item);
}

// The menu's road: a question stands for the procedure's dialog; OK counts
// the weights, Cancel ends the run.
void RunCountFromMenu(const ProcedureCommand&)
{
    if (MessageBoxW(nullptr, u"Count the weights?", u"Count", MB_OKCANCEL) != IDOK) return;
    WCHAR variable[kNameCapacity] = u"Weight";
    SavedAnalysis* item = nullptr;
    WriteCountReport(variable, item);
}

class Harness : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        SetScriptRunEntry(ScriptRunEntry::PolarPlot, [](bool fromScript, int32_t) { RunCount(fromScript); });
        RegisterRecallProc(kCountType, RerunCount);
        ASSERT_TRUE(harness().BuildWorksheet({
            NumberColumn(u"Weight", {61.5, 70, kMissingReal, 82, -3}),
            TextColumn(u"Group", {u"a", u"b", u"12", u"", u"c"}),
            {u"Mixed", {Cell::Number(1), Cell::Text(u"x"), Cell::Empty(), Cell::Number(2.25)}},
        }));
    }
    void TearDown() override
    {
        SetScriptRunEntry(ScriptRunEntry::PolarPlot, nullptr);
        ProcedureTest::TearDown();
    }
};

TEST_F(Harness, TheWorksheetHoldsNumbersTextsAndEmptyCellsUnderTheirHeadings)
{
    EXPECT_EQ(harness().CellText(1, 0), u"Weight");
    EXPECT_EQ(harness().CellText(1, 1), u"61.5");
    EXPECT_EQ(harness().CellText(1, 3), u"");
    EXPECT_EQ(harness().CellText(2, 3), u"12");
    EXPECT_EQ(harness().CellText(3, 2), u"x");
    EXPECT_EQ(CountNumbers(WideView(u"Weight")), 4);
    EXPECT_EQ(CountNumbers(WideView(u"Group")), 0) << "a text that looks like a number stays a text";
    EXPECT_EQ(CountNumbers(WideView(u"Mixed")), 2);
}

TEST_F(Harness, AProcedureLineOpensAPageWhoseRowsAreFoundByTheirLabels)
{
    RunCapture run;
    ASSERT_TRUE(harness().RunLine(u"polarplot", {{u"VARIABLE", u"Weight"}, {u"LOG", u"YES"}}, run));
    ASSERT_EQ(run.pages.size(), 1u);
    const CapturedPage& page = run.pages[0];
    EXPECT_FALSE(page.pagePath.empty());
    EXPECT_NE(page.html.find("</html>"), std::string::npos);
    EXPECT_EQ(page.parsed.ValueOf(u"Variable"), u"Weight");
    EXPECT_EQ(page.parsed.ValueOf(u"Count of numbers"), u"4") << "&nbsp; reads as a blank";
    EXPECT_EQ(page.parsed.FindRow(u"No such row"), nullptr);
    EXPECT_TRUE(page.parsed.HasLink(u"cmd:COUNTAGAIN"));
    EXPECT_TRUE(run.messageBoxes.empty());
    EXPECT_TRUE(run.unansweredDialogs.empty());

    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kCountType);
    EXPECT_EQ(std::u16string(page.item->name), u"Weight");
    ASSERT_EQ(page.blob.size(), kTestBlobSize);
    WCHAR name[kNameCapacity];
    ReadBlobName(page.blob.data(), kTestBlobSize, 0, WideSpan(name));
    EXPECT_EQ(std::u16string(name), u"Weight");
    EXPECT_EQ(page.blob[33092], 1);
}

TEST_F(Harness, ALineAsAScriptWritesItGivesTheSameRun)
{
    RunCapture run;
    ASSERT_TRUE(harness().RunLineText(u"POLARPLOT VARIABLE=\"Mixed\" LOG=NO", run));
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_EQ(run.pages[0].parsed.ValueOf(u"Count of numbers"), u"2");
    EXPECT_EQ(run.pages[0].blob[33092], 0);
    EXPECT_FALSE(harness().RunLineText(u"POLARPLOT VARIABLE=\"Mixed", run)) << "an open quote";
    EXPECT_FALSE(harness().RunLineText(u"NO-SUCH-PROCEDURE VARIABLE=Weight", run));
    EXPECT_TRUE(run.pages.empty());
}

TEST_F(Harness, AMessageBoxIsCapturedAndAnswered)
{
    RunCapture run;
    ASSERT_TRUE(harness().RunLine(u"POLARPLOT", {{u"VARIABLE", u"Height"}}, run));
    EXPECT_TRUE(run.pages.empty());
    ASSERT_EQ(run.messageBoxes.size(), 1u);
    EXPECT_FALSE(run.messageBoxes[0].empty());
}

TEST_F(Harness, ACapturedItemRerunsFromItsBlobOnTheCurrentData)
{
    RunCapture run;
    ASSERT_TRUE(harness().RunLine(u"POLARPLOT", {{u"VARIABLE", u"Weight"}}, run));
    ASSERT_EQ(run.pages.size(), 1u);
    ASSERT_TRUE(run.pages[0].item.has_value());
    SetCellNumber(1, 3, 5.0, -1);
    RunCapture again;
    ASSERT_TRUE(harness().Rerun(*run.pages[0].item, run.pages[0].blob, false, again));
    ASSERT_EQ(again.pages.size(), 1u);
    EXPECT_EQ(again.pages[0].parsed.ValueOf(u"Variable"), u"Weight");
    EXPECT_EQ(again.pages[0].parsed.ValueOf(u"Count of numbers"), u"5");
}

TEST_F(Harness, AMenuCommandsDialogIsAnsweredAndItsPageCaptured)
{
    ASSERT_TRUE(ReplaceProcedureEntry(ID_STATISTICS_CORRELATION, RunCountFromMenu));
    std::u16string seen;
    RunCapture run;
    harness().RunMenuCommand(ID_STATISTICS_CORRELATION, QV_DIALOG_MESSAGE_BOX, run, [&seen](HWND dialog) {
        WCHAR text[256] = {};
        GetDlgItemTextW(dialog, 0xFFFF, text, 256);
        seen = text;
    });
    EXPECT_EQ(seen, u"Count the weights?");
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_EQ(run.pages[0].parsed.ValueOf(u"Count of numbers"), u"4");
    EXPECT_FALSE(run.pages[0].item.has_value()) << "this page keeps no saved analysis";

    RunCapture cancelled;
    harness().RunMenuCommand(ID_STATISTICS_CORRELATION, QV_DIALOG_MESSAGE_BOX, cancelled, {}, true);
    EXPECT_TRUE(cancelled.pages.empty());

    // With no dialog expected, the question is one of the message boxes:
    // recorded and answered with OK.
    RunCapture boxes;
    harness().RunMenuCommand(ID_STATISTICS_CORRELATION, 0, boxes);
    ASSERT_EQ(boxes.messageBoxes.size(), 1u);
    EXPECT_EQ(boxes.messageBoxes[0], u"Count the weights?");
    EXPECT_EQ(boxes.pages.size(), 1u);
    EXPECT_TRUE(boxes.unansweredDialogs.empty());
    ASSERT_TRUE(ReplaceProcedureEntry(ID_STATISTICS_CORRELATION, nullptr));
}

TEST_F(Harness, TheCsvReaderMakesHeadingsNumbersTextsAndEmptyCells)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv("Length,Name\n1.5,\"a, b\"\n,12x\n-2e1,\n"));
    EXPECT_EQ(harness().CellText(1, 0), u"Length");
    EXPECT_EQ(harness().CellText(2, 1), u"a, b");
    EXPECT_EQ(harness().CellText(1, 2), u"");
    EXPECT_EQ(harness().CellText(1, 3), u"-20");
    EXPECT_EQ(CountNumbers(WideView(u"Length")), 2);
    EXPECT_EQ(harness().CellText(1, 5), u"") << "the earlier worksheet is gone";
}

TEST(PageParser, TablesRowsCellsAndLinksOfAPage)
{
    const ParsedPage page = ParsePage(
        "<html><body><table><tr><th>Mean</th><td class='r'>&nbsp;1.25&nbsp;</td></tr>"
        "<tr><td>Outer<table><tr><td>Inner</td><td>2</td></tr></table></td></tr></table>"
        "<a href='cmd:BOXPLOT'>box</a><p>text &amp; more</p></body></html>");
    ASSERT_EQ(page.tables.size(), 2u);
    EXPECT_EQ(page.ValueOf(u"Mean"), u"1.25");
    EXPECT_EQ(page.ValueOf(u"Inner"), u"2");
    ASSERT_EQ(page.tables[0].rows.size(), 2u) << "the inner table's row is its own";
    EXPECT_TRUE(page.HasLink(u"cmd:BOXPLOT"));
    EXPECT_FALSE(page.HasLink(u"cmd:OTHER"));
    EXPECT_TRUE(ParsePage("").tables.empty());
}

} // namespace
} // namespace procedure_harness_test
