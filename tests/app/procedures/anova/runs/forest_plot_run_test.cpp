// The forest plot run headless from its menu command with the dialog
// answered and re-run from its saved item: the cases in row order, their
// values after log10, the axis, labels from a date column, the styles of
// many cases, the information page, the stored block and the pages of bad
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/anova/forest_plot.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "tests/app/procedures/harness/report_cells.h"
#include "tests/common/test_folder.h"

namespace {

using namespace procedure_harness;
namespace B = ForestPlotBlock;

ForestPlotParams& RecordOf(const CapturedGraph& graph) { return *static_cast<ForestPlotParams*>(graph.parameters); }

std::vector<const ForestPlotCase*> CasesOf(const ForestPlotParams& r)
{
    std::vector<const ForestPlotCase*> cases;
    for (const ForestPlotCase* c = r.cases; c != nullptr; c = c->next) cases.push_back(c);
    return cases;
}

std::u16string BlockName(const std::vector<uint8_t>& blob, uint32_t offset)
{
    std::u16string text;
    for (uint32_t i = offset; i + 1 < offset + 528 && i + 1 < blob.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(blob[i] | (blob[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    return text;
}

// Twelve studies' odds ratios and their intervals; study 7 has a text for
// its upper limit.
Column Studies()
{
    Column c{u"Study", {}};
    for (int32_t k = 1; k <= 12; ++k) c.cells.push_back(Cell::Text(u"Study " + std::u16string(1, u'A' + k - 1)));
    return c;
}
const std::vector<double> kOr = {0.8, 1.2, 0.5, 2.0, 1.0, 0.9, 1.5, 0.7, 1.1, 0.6, 1.3, 0.95};
const std::vector<double> kLow = {0.5, 0.9, 0.3, 1.1, 0.6, 0.5, 1.0, 0.4, 0.8, 0.3, 0.9, 0.7};
const std::vector<double> kHigh = {1.3, 1.6, 0.9, 3.5, 1.7, 1.6, 0, 1.2, 1.5, 1.2, 1.9, 1.3};

class ForestPlotRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::ForestPlotLogScale, 1);
        WriteScriptSetting(ScriptSetting::ForestPlotCommonStyle, 1);
        Column high = NumberColumn(u"High", kHigh);
        high.cells[6] = Cell::Text(u"n/a");
        ASSERT_TRUE(harness().BuildWorksheet(
            {Studies(), NumberColumn(u"OR", kOr), NumberColumn(u"Low", kLow), high}));
    }
    // The menu command with the dialog answered: the names, the filter and
    // the two check boxes.
    RunCapture Plot(const std::u16string& filter = u"", bool log = true, bool common = true)
    {
        RunCapture run;
        harness().RunMenuCommand(ID_GRAPHS_FOREST_PLOT, IDD_VARS_FOREST_PLOT, run, [&](HWND dialog) {
            SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"Study");
            SetDlgItemTextW(dialog, IDC_VARS_NAME_1 + 1, u"OR");
            SetDlgItemTextW(dialog, IDC_VARS_NAME_1 + 2, u"Low");
            SetDlgItemTextW(dialog, IDC_VARS_NAME_1 + 3, u"High");
            SetDlgItemTextW(dialog, IDC_VARS_CRITERION, filter.c_str());
            CheckDlgButton(dialog, IDC_VARS_BOX_7430, log ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, IDC_VARS_BOX_7050, common ? BST_CHECKED : BST_UNCHECKED);
        });
        EXPECT_TRUE(run.unansweredDialogs.empty());
        return run;
    }
};

TEST_F(ForestPlotRuns, CasesInRowOrderOnALogAxisWithTheTextRowLeftOut)
{
    const RunCapture run = Plot();
    ASSERT_EQ(run.graphs.size(), 1u);
    const ForestPlotParams& r = RecordOf(run.graphs[0]);
    ASSERT_EQ(r.n, 11);
    const std::vector<const ForestPlotCase*> cases = CasesOf(r);
    ASSERT_EQ(cases.size(), 11u);
    int32_t i = 0;
    double low = 1e300, high = -1e300;
    for (int32_t row = 1; row <= 12; ++row) {
        if (row == 7) continue;
        const ForestPlotCase& c = *cases[static_cast<size_t>(i++)];
        EXPECT_EQ(c.row, row);
        EXPECT_EQ(std::u16string(c.label), u"Study " + std::u16string(1, u'A' + row - 1));
        // log10(x) as R gives it (the C library's), to the last bits.
        EXPECT_NEAR(c.estimate, std::log10(kOr[row - 1]), 1e-15) << row;
        EXPECT_NEAR(c.lower, std::log10(kLow[row - 1]), 1e-15) << row;
        EXPECT_NEAR(c.upper, std::log10(kHigh[row - 1]), 1e-15) << row;
        low = std::fmin(low, std::fmin(c.lower, std::fmin(c.estimate, c.upper)));
        high = std::fmax(high, std::fmax(c.upper, std::fmax(c.estimate, c.lower)));
    }
    EXPECT_EQ(r.minimum, low);
    EXPECT_EQ(r.maximum, high);
    // The axis takes the logarithms and holds the no-effect line, log10(1).
    const GraphRecord& g = *run.graphs[0].graph;
    EXPECT_LE(GetRecordDouble(g, kXStartOffset), low);
    EXPECT_GE(GetRecordDouble(g, kXEndOffset), high);
    EXPECT_LT(GetRecordDouble(g, kXStartOffset), 0);
    EXPECT_GT(GetRecordDouble(g, kXEndOffset), 0);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"OR");
    PaintGraph(run.graphs[0]);

    // The stored block and the remembered log scale.
    ASSERT_TRUE(run.graphs[0].item.has_value());
    EXPECT_EQ(run.graphs[0].item->typeId, kForestPlotType);
    const std::vector<uint8_t>& blob = run.graphs[0].blob;
    ASSERT_EQ(blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(blob, B::Label), u"Study");
    EXPECT_EQ(BlockName(blob, B::Estimate), u"OR");
    EXPECT_EQ(BlockName(blob, B::Lower), u"Low");
    EXPECT_EQ(BlockName(blob, B::Upper), u"High");
    EXPECT_EQ(blob[B::LogScale], 1);
    EXPECT_EQ(blob[B::CommonStyle], 1);

    const CapturedPage info = OpenGraphInformation(run.graphs[0]);
    EXPECT_EQ(info.parsed.ValueOf(u"Labels"), u"Study");
    EXPECT_EQ(info.parsed.ValueOf(u"Estimate"), u"OR");
    EXPECT_EQ(info.parsed.ValueOf(u"Lower limit"), u"Low");
    EXPECT_EQ(info.parsed.ValueOf(u"Upper limit"), u"High");
}

// Only the log scale is written back: the common style's choice is for
// the run alone.
TEST_F(ForestPlotRuns, TheDialogRemembersTheLogScaleOnly)
{
    const RunCapture run = Plot(u"", false, false);
    ASSERT_EQ(run.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(run.graphs[0]).logScale, 0);
    EXPECT_EQ(RecordOf(run.graphs[0]).commonStyle, 0);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::ForestPlotLogScale), 0u);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::ForestPlotCommonStyle), 1u);
    // Without logarithms the values stand as they are.
    EXPECT_EQ(CasesOf(RecordOf(run.graphs[0]))[0]->estimate, 0.8);
}

TEST_F(ForestPlotRuns, BadInputGivesItsPageAndNoWindow)
{
    struct Case {
        const char* what;
        std::u16string filter;
        bool log;
    } cases[] = {
        {"one row", u"OR=2", true},
        {"no row", u"OR>5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunCapture run = Plot(c.filter, c.log);
        EXPECT_TRUE(run.graphs.empty());
        ASSERT_EQ(run.pages.size(), 1u);
        harness().CloseResultsWindows();
    }
    // A limit of 0 under the log scale: the page names the variable and
    // the row.
    ASSERT_TRUE(harness().BuildWorksheet({Studies(), NumberColumn(u"OR", kOr), NumberColumn(u"Low", kLow),
                                          NumberColumn(u"High", kHigh)}));
    const RunCapture zero = Plot();
    EXPECT_TRUE(zero.graphs.empty());
    ASSERT_EQ(zero.pages.size(), 1u);
    const std::string cells = zero.pages[0].parsed.CellsText();
    EXPECT_NE(cells.find("High"), std::string::npos) << cells;
    EXPECT_NE(cells.find("7"), std::string::npos) << cells;
}

// Two rows each take half the plot; all values 1 give 0.9 .. 1.1.
TEST_F(ForestPlotRuns, TwoEqualRowsSpanTheWidenedRange)
{
    ASSERT_TRUE(harness().BuildWorksheet({TextColumn(u"Study", {u"a", u"b"}), NumberColumn(u"OR", {1, 1}),
                                          NumberColumn(u"Low", {1, 1}), NumberColumn(u"High", {1, 1})}));
    const RunCapture run = Plot(u"", false);
    ASSERT_EQ(run.graphs.size(), 1u);
    const ForestPlotParams& r = RecordOf(run.graphs[0]);
    EXPECT_EQ(r.n, 2);
    EXPECT_DOUBLE_EQ(r.minimum, 0.9);
    EXPECT_DOUBLE_EQ(r.maximum, 1.1);
    PaintGraph(run.graphs[0]);
}

// A label column of dates shows its days as dates, in the program's date
// format, not as numbers.
TEST_F(ForestPlotRuns, LabelsFromADateColumnAreDates)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Study", {45000, 45031, 45061}), NumberColumn(u"OR", {1, 2, 3}),
                                          NumberColumn(u"Low", {0.5, 1, 2}), NumberColumn(u"High", {2, 3, 4})}));
    int32_t column = -1;
    ASSERT_TRUE(FindColumnByName(WideView(u"Study"), column));
    SetColumnType(column, 2);
    const RunCapture run = Plot(u"", false);
    ASSERT_EQ(run.graphs.size(), 1u);
    const std::vector<const ForestPlotCase*> cases = CasesOf(RecordOf(run.graphs[0]));
    const double days[] = {45000, 45031, 45061};
    for (size_t k = 0; k < 3; ++k) {
        WCHAR date[kNameCapacity] = {};
        FormatDate(days[k], WideSpan(date));
        EXPECT_EQ(std::u16string(cases[k]->label), std::u16string(date)) << k;
        EXPECT_EQ(std::u16string(cases[k]->label).find(u"450"), std::u16string::npos) << k;
    }
}

// Every row is labelled while the rows are a line of text apart; many more
// rows than lines keep a label for every few rows, down to the bottom.
TEST_F(ForestPlotRuns, EachRowIsLabelledUntilTheRowsAreCloserThanALine)
{
    const RunCapture run = Plot();
    ASSERT_EQ(run.graphs.size(), 1u);
    const std::string file = qvtest::ConfigFolder() + "/forest.svg";
    std::vector<distplots_svg::SvgShape> texts = distplots_svg::Named(
        distplots_svg::RenderGraphSvg(run.graphs[0].window, 1200, 900, file), "text");
    int32_t labels = 0;
    for (const distplots_svg::SvgShape& t : texts) labels += t.text.rfind("Study ", 0) == 0;
    EXPECT_EQ(labels, 11);
    harness().CloseResultsWindows();

    std::vector<double> estimate, low, high;
    std::vector<std::u16string> names;
    for (int32_t k = 0; k < 3000; ++k) {
        estimate.push_back(1 + k % 7);
        low.push_back(0.5 + k % 7);
        high.push_back(2 + k % 7);
        names.push_back(u"Study " + std::u16string(1, u'a' + k % 26));
    }
    ASSERT_TRUE(harness().BuildWorksheet({TextColumn(u"Study", names), NumberColumn(u"OR", estimate),
                                          NumberColumn(u"Low", low), NumberColumn(u"High", high)}));
    const RunCapture many = Plot(u"", false);
    ASSERT_EQ(many.graphs.size(), 1u);
    const std::vector<distplots_svg::SvgShape> shapes = distplots_svg::RenderGraphSvg(many.graphs[0].window, 1200, 900, file);
    labels = 0;
    double lowest = 0, highest = 1e9;
    for (const distplots_svg::SvgShape& t : distplots_svg::Named(shapes, "text")) {
        if (t.text.rfind("Study ", 0) != 0) continue;
        ++labels;
        lowest = std::fmax(lowest, t.Number("y"));
        highest = std::fmin(highest, t.Number("y"));
    }
    // A 900-pixel drawing holds some tens of lines at most, not 3,000.
    EXPECT_GT(labels, 5);
    EXPECT_LT(labels, 100);
    // The labels reach from the top to the bottom of the plot.
    EXPECT_GT(lowest - highest, 500);
}

// Rows share the plot's height: two rows take a half each, and more rows
// than pixels still reach the bottom (a whole row height of 0 would put
// them all on the first line).
TEST(ForestPlotRows, RowsShareThePlotsHeight)
{
    struct Case {
        int32_t k, n;
        int64_t height;
        int32_t centre;
    } cases[] = {
        {0, 2, 600, 150}, {1, 2, 600, 450}, {0, 12, 600, 25}, {11, 12, 600, 575},
        {0, 2200, 600, 0}, {1100, 2200, 600, 300}, {2199, 2200, 600, 599},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForestPlotRowCentre(c.k, c.n, c.height), c.centre) << c.k << " of " << c.n;
}

// Case k without the common style takes series k mod 100: 2,200 cases
// draw within the style table.
TEST_F(ForestPlotRuns, ManyCasesWithTheirOwnStylesStayInTheStyleTable)
{
    const ForestCaseStyle first = ForestPlotCaseStyle(false, 0);
    const ForestCaseStyle hundredth = ForestPlotCaseStyle(false, 100);
    EXPECT_EQ(hundredth.penStyle, first.penStyle);
    EXPECT_EQ(hundredth.markerColour, first.markerColour);
    const ForestCaseStyle last = ForestPlotCaseStyle(false, 2199);
    EXPECT_EQ(last.penStyle, 999);
    EXPECT_EQ(last.lineColour, 799);
    EXPECT_EQ(ForestPlotCaseStyle(true, 2199).lineColour, -168);

    std::vector<double> estimate, low, high;
    std::vector<std::u16string> labels;
    for (int32_t k = 0; k < 2200; ++k) {
        estimate.push_back(1 + k % 7);
        low.push_back(0.5 + k % 7);
        high.push_back(2 + k % 7);
        labels.push_back(u"c");
    }
    ASSERT_TRUE(harness().BuildWorksheet({TextColumn(u"Study", labels), NumberColumn(u"OR", estimate),
                                          NumberColumn(u"Low", low), NumberColumn(u"High", high)}));
    const RunCapture run = Plot(u"", false, false);
    ASSERT_EQ(run.graphs.size(), 1u);
    EXPECT_EQ(RecordOf(run.graphs[0]).n, 2200);
    PaintGraph(run.graphs[0]);
}

// Without edit the stored graph record is kept; the block's settings come
// back.
TEST_F(ForestPlotRuns, ReRunKeepsTheStoredGraphRecordAndSettings)
{
    const RunCapture run = Plot(u"", true, false);
    ASSERT_EQ(run.graphs.size(), 1u);
    const SavedAnalysis item = *run.graphs[0].item;
    SetRecordText(*run.graphs[0].graph, kLabelText2Offset, kLabelTextCapacity, WideView(u"Odds ratio"));
    std::vector<uint8_t> blob = run.graphs[0].blob;
    WriteGraphRecordBytes(*run.graphs[0].graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    const ForestPlotParams& r = RecordOf(kept.graphs[0]);
    EXPECT_EQ(r.n, 11);
    EXPECT_EQ(r.logScale, 1);
    EXPECT_EQ(r.commonStyle, 0);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*kept.graphs[0].graph, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"Odds ratio");
    PaintGraph(kept.graphs[0]);
}

} // namespace
