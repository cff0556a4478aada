// The histogram run headless as a script line, a menu command with both
// its dialogs answered and re-runs of its saved item: the summary figures
// and the class counts against R (r/histogram.R) at 1e-10, the class
// layouts worked by hand, the normal-curve peak, the information page, the
// stored block, stored X axes that cannot be a layout, and the pages of bad
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/framework/procedure_items.h"
#include "app/graphs/graph_commands.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/procedures/distplots/histogram.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = HistogramBlock;

constexpr double kTolerance = 1e-10;

// The margin is relative above 1 and absolute below it: an expected 18 allows 1.8e-9, while an
// expected 0 still allows 1e-10 instead of asking for exact equality.
void ExpectNear(double actual, double expected, const char* what)
{
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// The cast is unchecked, so the graph has to come from a histogram run. The result refers to the
// graph's own record and not to a copy, so a field read after PaintGraph shows what painting left
// there.
HistogramParams& RecordOf(const CapturedGraph& graph) { return *static_cast<HistogramParams*>(graph.parameters); }

// The class layout of the graph: first boundary, width, classes.
struct Layout {
    double first;
    double width;
    int32_t classes;
};

// The record stores ticks, which are the class boundaries, so there is one more of them than there
// are classes: 10 ticks from -4 in steps of 2 give nine classes ending at 14. The result is a copy
// and does not follow later changes to the record.
Layout LayoutOf(const CapturedGraph& graph)
{
    return {GetRecordDouble(*graph.graph, kXStartOffset), GetRecordDouble(*graph.graph, kXStepOffset),
            GetRecordInt32(*graph.graph, kXTickCountOffset) - 1};
}

// Classes are counted from 1 in the record, so element 0 is skipped and the first class lands at
// index 0 of the result. Nothing checks the bound: classes must not exceed what the array holds.
std::vector<int32_t> CountsOf(const HistogramParams& r, int32_t classes)
{
    return std::vector<int32_t>(r.counts + 1, r.counts + 1 + classes);
}

// Reads UTF-16 units stored low byte first, up to a zero unit, 528 bytes (264 units) or the end of
// the blob, whichever comes first. Both bytes of a unit must lie inside the limits, so a blob cut
// off in the middle of a unit is not read past its end.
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

// Writes the value low byte first, so 1000 becomes E8 03 00 00. It goes through uint32_t so that a
// negative value is shifted as plain bits. The blob must already reach offset + 4, as it is not
// grown here.
void SetBlockI32(std::vector<uint8_t>& blob, uint32_t offset, int32_t value)
{
    for (int k = 0; k < 4; ++k) blob[offset + k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}

// Copies the bit pattern of the double and writes it low byte first: -1.0 becomes six zero bytes,
// then F0 and BF. The blob must already hold the eight bytes.
void SetBlockF64(std::vector<uint8_t>& blob, uint32_t offset, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 8; ++k) blob[offset + k] = static_cast<uint8_t>(bits >> (8 * k));
}

// Ties, negative values, a text and an empty cell.
Column MixedColumn()
{
    // Twelve numbers, ten of them distinct, since 3.5 and 4 each occur twice. The text goes in at
    // index 3 first, so index 7 for the empty cell already counts it: the empty cell ends up
    // between 1.0 and -0.5.
    Column c{u"X", {}};
    for (double v : {3.5, -2.0, 0.0, 7.25, 3.5, 1.0, -0.5, 12.0, 4.0, 4.0, 2.2, 9.0}) c.cells.push_back(Cell::Number(v));
    c.cells.insert(c.cells.begin() + 3, Cell::Text(u"n/a"));
    c.cells.insert(c.cells.begin() + 7, Cell::Empty());
    return c;
}

class HistogramRuns : public ProcedureTest {
protected:
    // Both options are written as off before each test, because some tests turn them on and leave
    // them so; the relative-frequency test, for one, ends with its option at 1. Either option
    // changes the layout or the highest value that the other tests expect.
    void SetUp() override
    {
        ProcedureTest::SetUp();
        WriteScriptSetting(ScriptSetting::HistogramNormalCurve, 0);
        WriteScriptSetting(ScriptSetting::HistogramRelative, 0);
    }
    // For runs that should succeed: an open dialog or a page is reported as a failure, but the run
    // still returns. The pointer is null when no graph was captured, so callers assert on it
    // before use, and they take a new one after each run.
    const CapturedGraph* Histogram(const std::vector<Parameter>& parameters)
    {
        RunIntoCapture(u"HISTOGRAM", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty());
        return capture.LastGraph();
    }
};

TEST_F(HistogramRuns, ScriptLineEqualsRWithTiesNegativeValuesTextsAndEmptyCells)
{
    ASSERT_TRUE(harness().BuildWorksheet({MixedColumn()}));
    const CapturedGraph* graph = Histogram({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const HistogramParams& r = RecordOf(*graph);
    // r/histogram.R "mixed": mean, sd, min, max, length(unique(x)).
    EXPECT_EQ(r.n, 12);
    ExpectNear(r.mean, 3.6625000000000001, "mean");
    ExpectNear(r.sd, 4.0808379821261758, "sd");
    EXPECT_EQ(r.minimum, -2);
    EXPECT_EQ(r.maximum, 12);
    EXPECT_EQ(r.distinct, 10);
    const Layout layout = LayoutOf(*graph);
    // tabulate(floor((x - first) / width + 1e-9) + 1, nbins = T) on the layout chosen.
    // Ten distinct values: ten wanted classes over -2 .. 12 + 14 / 20; -2
    // lies on the boundary of the second class.
    EXPECT_EQ(layout.first, -4);
    EXPECT_EQ(layout.width, 2);
    EXPECT_EQ(layout.classes, 9);
    // A class includes its lower boundary and not its upper one. So -2 counts with -0.5 in -2 to
    // 0, both 4s go to 4 to 6, and 12 opens the last class. The counts add up to the sample size
    // of 12.
    EXPECT_EQ(CountsOf(r, layout.classes), (std::vector<int32_t>{0, 2, 2, 3, 2, 1, 1, 0, 1}));
    EXPECT_EQ(r.highest, 3);
    EXPECT_EQ(r.discrete, 0);

    // The information page.
    PaintGraph(*graph);
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Variable"), u"X");
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"12");
    const std::string cells = info.parsed.CellsText();
    // round(100 * counts / 12, 2): the rows of the classes as painted.
    EXPECT_NE(cells.find("-4 to -2 | 0 | 0.00"), std::string::npos) << cells;
    EXPECT_NE(cells.find("2 to 4 | 3 | 25.00"), std::string::npos) << cells;
    EXPECT_NE(cells.find("6 to 8 | 1 | 8.33"), std::string::npos) << cells;
    EXPECT_NE(cells.find("12 to 14 | 1 | 8.33"), std::string::npos) << cells;
    // Nine classes have ten boundaries, the first and last included.
    EXPECT_EQ(r.paintedTicks, 10);

    // The block at its offsets.
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kHistogramType);
    EXPECT_EQ(graph->item->kind, 1);
    EXPECT_EQ(std::u16string(graph->item->name), u"X");
    // An assertion that ends the test, because the lines below index the blob at fixed offsets.
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::Variable), u"X");
    EXPECT_EQ(graph->blob[B::NormalCurve], 0);
    EXPECT_EQ(graph->blob[B::Relative], 0);
}

// The layouts worked by hand (no R oracle: pretty() is another rule).
TEST_F(HistogramRuns, ClassLayoutsWorkedByHand)
{
    struct Case {
        const char* what;
        std::vector<double> values;
        // Given as first boundary, width and classes. A value on a boundary belongs to the class
        // that starts there, which is why 0 and 10 need a second class from 10 to 20, and why the
        // three 5s leave the class 4 to 5 empty and fill 5 to 6.
        Layout layout;
        std::vector<int32_t> counts;
        bool discrete;
    } cases[] = {
        {"1..5: five classes of width 1", {1, 2, 3, 4, 5}, {1, 1, 5}, {1, 1, 1, 1, 1}, true},
        {"0 and 10: two classes", {0, 10}, {0, 10, 2}, {1, 1}, true},
        {"three 5s: one bar", {5, 5, 5}, {4, 1, 2}, {0, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", c.values)}));
        const CapturedGraph* graph = Histogram({{u"VARIABLE", u"X"}});
        ASSERT_NE(graph, nullptr);
        const Layout layout = LayoutOf(*graph);
        EXPECT_EQ(layout.first, c.layout.first);
        EXPECT_EQ(layout.width, c.layout.width);
        EXPECT_EQ(layout.classes, c.layout.classes);
        EXPECT_EQ(CountsOf(RecordOf(*graph), layout.classes), c.counts);
        EXPECT_EQ(RecordOf(*graph).discrete != 0, c.discrete);
        // Closed only after the last read through graph, so that each case starts without the
        // window of the one before.
        harness().CloseResultsWindows();
    }
}

TEST_F(HistogramRuns, NormalCurvePeakAndRelativeFrequencies)
{
    WriteScriptSetting(ScriptSetting::HistogramNormalCurve, 1);
    ASSERT_TRUE(harness().BuildWorksheet({MixedColumn()}));
    const CapturedGraph* graph = Histogram({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const HistogramParams& r = RecordOf(*graph);
    EXPECT_EQ(r.sdUsable, 1);
    const Layout layout = LayoutOf(*graph);
    // The curve spans mean -/+ 3 SD.
    EXPECT_LE(layout.first, 3.6625000000000001 - 3 * 4.0808379821261758);
    EXPECT_GE(layout.first + layout.width * layout.classes, 3.6625000000000001 + 3 * 4.0808379821261758);
    EXPECT_EQ(layout.width, 2);
    // trunc(12 * 2 * dnorm(mean(x), mean(x), sd(x)) + 0.5) = 2 stays below
    // the highest count.
    EXPECT_EQ(r.highest, 3);
    EXPECT_EQ(graph->blob[B::NormalCurve], 1);
    harness().CloseResultsWindows();

    // Flat data: the peak is above every count and sets the Y axis.
    std::vector<double> flat;
    for (int32_t i = 1; i <= 20; ++i) flat.push_back(i);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", flat)}));
    const CapturedGraph* peaked = Histogram({{u"VARIABLE", u"X"}});
    ASSERT_NE(peaked, nullptr);
    const Layout wide = LayoutOf(*peaked);
    // The mean of 10.5 and an SD of about 5.92 put the ends of the curve near -7.2 and 28.2.
    // Boundaries in steps of 5 that enclose them run from -10 to 30, which makes the eight classes
    // counted below.
    EXPECT_EQ(wide.first, -10);
    EXPECT_EQ(wide.width, 5);
    // max(tabulate(floor((x + 10) / 5 + 1e-9) + 1, nbins = 8)) is 5;
    // trunc(20 * 5 * dnorm(mean(x), mean(x), sd(x)) + 0.5) is 7.
    EXPECT_EQ(RecordOf(*peaked).highest, 7);
    harness().CloseResultsWindows();
    // The flat column replaced the worksheet, so the mixed data has to be built again for the
    // relative run.
    ASSERT_TRUE(harness().BuildWorksheet({MixedColumn()}));

    // With the curve off, the highest value comes from the tallest class alone, now as a
    // percentage of the sample.
    WriteScriptSetting(ScriptSetting::HistogramNormalCurve, 0);
    WriteScriptSetting(ScriptSetting::HistogramRelative, 1);
    const CapturedGraph* relative = Histogram({{u"VARIABLE", u"X"}});
    ASSERT_NE(relative, nullptr);
    // round(100 * 3 / 12)
    EXPECT_EQ(RecordOf(*relative).highest, 25);
    EXPECT_EQ(relative->blob[B::Relative], 1);
}

TEST_F(HistogramRuns, OneValueHasNoSdAndNoCurve)
{
    // The curve is asked for on purpose, to show that the request does not make the SD usable when
    // there is only one value.
    WriteScriptSetting(ScriptSetting::HistogramNormalCurve, 1);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {20})}));
    const CapturedGraph* graph = Histogram({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const HistogramParams& r = RecordOf(*graph);
    EXPECT_EQ(r.sd, 0);
    // The stored SD of 0 stands for a figure that does not exist; this flag tells so, and the
    // information page accordingly gives an empty text instead of 0.
    EXPECT_EQ(r.sdUsable, 0);
    // Widened to 18..22 before the layout.
    ExpectNear(r.lower, 18, "lower");
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Standard deviation"), u"");
}

TEST_F(HistogramRuns, NoDataGivesThePageAndNoWindow)
{
    // Three ways to end up with no number: missing values, cells that are all text, and a filter
    // that no row passes, as none of 1, 2 and 3 is above 5.
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
    } cases[] = {
        {"an empty column", {NumberColumn(u"X", {kMissingReal, kMissingReal})}, {{u"VARIABLE", u"X"}}},
        {"texts only", {TextColumn(u"X", {u"a", u"b"})}, {{u"VARIABLE", u"X"}}},
        {"a filter that selects nothing", {NumberColumn(u"X", {1, 2, 3})}, {{u"VARIABLE", u"X"}, {u"FILTER", u"X>5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        // Run directly and not through Histogram(), which would report the expected page as a
        // failure.
        RunIntoCapture(u"HISTOGRAM", c.line);
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        harness().CloseResultsWindows();
    }
}

// The menu road: the variable dialog, then the class dialog with four
// classes from -5 to 15 of its own.
TEST_F(HistogramRuns, MenuCommandWithTheClassDialog)
{
    ASSERT_TRUE(harness().BuildWorksheet({MixedColumn()}));
    RunCapture run;
    // The callback fills in the variable dialog and sets up the answers for the class dialog
    // before that one opens, since it comes up while the same command is still running.
    harness().RunMenuCommand(ID_GRAPHS_HISTOGRAM, IDD_HISTOGRAM, run, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        QvAnswerDialog(IDD_HISTOGRAM_CLASSES);
        QvAnswerSetText(IDC_HISTOGRAM_START, u"-5");
        QvAnswerSetText(IDC_HISTOGRAM_END, u"15");
        QvAnswerSetText(IDC_HISTOGRAM_CLASSES, u"4");
        QvAnswerPress(IDOK);
    });
    ASSERT_EQ(run.graphs.size(), 1u);
    EXPECT_TRUE(run.unansweredDialogs.empty());
    const Layout layout = LayoutOf(run.graphs[0]);
    EXPECT_EQ(layout.first, -5);
    // The width follows from the entries: (15 - -5) / 4 = 5.
    EXPECT_EQ(layout.width, 5);
    EXPECT_EQ(layout.classes, 4);
    // tabulate(floor((x + 5) / 5 + 1e-9) + 1, nbins = 4)
    EXPECT_EQ(CountsOf(RecordOf(run.graphs[0]), 4), (std::vector<int32_t>{2, 7, 2, 1}));
}

// Needs no worksheet or window, as the check is given just the record and the entries, and only
// the minimum and maximum are filled in. The limits themselves are accepted: a start equal to the
// minimum, an end equal to the maximum and 50 classes pass, while 51 do not.
TEST(HistogramClassEntries, RefusedEntriesGiveTheirAlert)
{
    HistogramParams r{};
    r.minimum = 1;
    r.maximum = 9;
    struct Case {
        double start, end;
        int32_t classes;
        // 0 means that the entries are accepted; the dialog item is then not compared.
        uint32_t alert;
        int32_t item;
    } cases[] = {
        {0, 10, 5, 0, 0},
        {1, 9, 50, 0, 0},
        {2, 10, 5, IDS_HISTOGRAM_START_ABOVE_MINIMUM, IDC_HISTOGRAM_START},
        {0, 8, 5, IDS_HISTOGRAM_END_BELOW_MAXIMUM, IDC_HISTOGRAM_END},
        {0, 10, 51, IDS_HISTOGRAM_CLASS_COUNT, IDC_HISTOGRAM_CLASSES},
        {0, 10, 0, IDS_HISTOGRAM_CLASS_COUNT, IDC_HISTOGRAM_CLASSES},
        {0, 10, -3, IDS_HISTOGRAM_CLASS_COUNT, IDC_HISTOGRAM_CLASSES},
    };
    for (const Case& c : cases) {
        int32_t item = -1;
        EXPECT_EQ(CheckHistogramClassEntries(r, c.start, c.end, c.classes, item), c.alert) << c.start << " " << c.end;
        if (c.alert) EXPECT_EQ(item, c.item);
    }
    // An end equal to the start: one value of 5.
    r.minimum = r.maximum = 5;
    int32_t item = 0;
    // The range 5 to 5 does enclose the data, but its classes would have width 0, so it is refused
    // with the alert for the end.
    EXPECT_EQ(CheckHistogramClassEntries(r, 5, 5, 1, item), static_cast<uint32_t>(IDS_HISTOGRAM_END_BELOW_MAXIMUM));
}

// A re-run without edit keeps the stored layout (no class dialog); a
// stored X axis that cannot be a layout gets a fresh one.
TEST_F(HistogramRuns, ReRunKeepsAUsableStoredLayoutOnly)
{
    ASSERT_TRUE(harness().BuildWorksheet({MixedColumn()}));
    RunCapture first;
    harness().RunMenuCommand(ID_GRAPHS_HISTOGRAM, IDD_HISTOGRAM, first, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        QvAnswerDialog(IDD_HISTOGRAM_CLASSES);
        QvAnswerSetText(IDC_HISTOGRAM_START, u"-5");
        QvAnswerSetText(IDC_HISTOGRAM_END, u"15");
        QvAnswerSetText(IDC_HISTOGRAM_CLASSES, u"4");
        QvAnswerPress(IDOK);
    });
    ASSERT_EQ(first.graphs.size(), 1u);
    ASSERT_TRUE(first.graphs[0].item.has_value());
    const SavedAnalysis item = *first.graphs[0].item;
    // The graph part as the window writes it when the document is saved.
    std::vector<uint8_t> blob = first.graphs[0].blob;
    // Puts the live record of the window over the graph part of the captured block, so that the
    // re-run finds the layout from -5 to 15 there. This has to happen before the window is closed.
    WriteGraphRecordBytes(*first.graphs[0].graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    // An unanswered class dialog would show up here, as no answer is set up for this run.
    EXPECT_TRUE(kept.unansweredDialogs.empty());
    const Layout layout = LayoutOf(kept.graphs[0]);
    EXPECT_EQ(layout.first, -5);
    EXPECT_EQ(layout.width, 5);
    EXPECT_EQ(layout.classes, 4);
    EXPECT_EQ(kept.graphs[0].item->id, item.id);
    harness().CloseResultsWindows();

    struct Bad {
        const char* what;
        // Each case spoils one field and leaves the other usable: 5 ticks mean four classes, and a
        // step of 5 is the stored width.
        int32_t ticks;
        double step;
    } bad[] = {{"1,000 ticks", 1000, 5}, {"step 0", 5, 0}, {"step -1", 5, -1}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        // A new copy for each case, so that one changed field does not carry over into the next.
        std::vector<uint8_t> changed = blob;
        SetBlockI32(changed, kGraphRecordBlockOffset + kXTickCountOffset, b.ticks);
        SetBlockF64(changed, kGraphRecordBlockOffset + kXStepOffset, b.step);
        RunCapture fresh;
        ASSERT_TRUE(harness().Rerun(item, changed, false, fresh));
        ASSERT_EQ(fresh.graphs.size(), 1u);
        const Layout l = LayoutOf(fresh.graphs[0]);
        // The fresh layout is held only to what makes it usable, a positive width and a class
        // count within the limit, and then painted.
        EXPECT_GT(l.width, 0);
        EXPECT_GE(l.classes, 1);
        EXPECT_LE(l.classes, kHistogramClassLimit);
        PaintGraph(fresh.graphs[0]);
        harness().CloseResultsWindows();
    }
}

// Esc while reading, sorting, summing and counting: no window, no page.
TEST_F(HistogramRuns, EscStopsTheRunWithoutAWindow)
{
    std::vector<double> x;
    // 3,000 unsorted values from -20 to below 81, enough work for the run to poll for Esc several
    // times.
    for (int32_t i = 0; i < 3000; ++i) x.push_back(std::fmod(i * 7.3, 101.0) - 20);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x)}));
    const std::vector<Parameter> line = {{u"VARIABLE", u"X"}};
    // A complete run is counted first, so that the stops can be spread over its length: with 30
    // polls, Esc comes at polls 1, 10, 20 and 30. More than 3 polls keep polls / 3 from being 0.
    const int32_t polls = harness().CountLinePolls(u"HISTOGRAM", line);
    ASSERT_GT(polls, 3);
    for (int32_t poll : {1, polls / 3, 2 * polls / 3, polls}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        // Starts at -1 so that the 0 expected below can only have been set by the call.
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"HISTOGRAM", line, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

// The window's reset of the graph settings keeps the class layout.
TEST_F(HistogramRuns, ResetFormatKeepsTheClassLayout)
{
    ASSERT_TRUE(harness().BuildWorksheet({MixedColumn()}));
    const CapturedGraph* graph = Histogram({{u"VARIABLE", u"X"}});
    ASSERT_NE(graph, nullptr);
    const Layout before = LayoutOf(*graph);
    // Changes a text first, so that the reset has something to undo; otherwise the test would also
    // pass if the command did nothing.
    SetRecordText(*graph->graph, kLabelText2Offset, kLabelTextCapacity, WideView(u"changed"));
    // SendMessageW returns only when the window has handled the command, so the record can be read
    // straight away.
    SendMessageW(graph->window, kGraphCommandMessage, kCmdResetFormat, 0);
    const Layout after = LayoutOf(*graph);
    EXPECT_EQ(after.first, before.first);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.classes, before.classes);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(*graph->graph, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
    // The title is back to the variable's name, which shows that the reset took place while the
    // layout stayed.
    EXPECT_EQ(std::u16string(title), u"X");
}

} // namespace
