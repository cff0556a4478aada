// The interactive dot diagram, headless, from its menu command with the
// dialog answered: the optimal criterion the line starts at against R
// (r/dot_diagram.R) on plain, turned and log-transformed fixtures, the
// texts beside the line, presses in the plot that move the line (the
// window's picture after a press equal to a full paint of the moved
// line), the pages of too few cases and of an invalid row, the
// information page, the group labels, the saved block and the re-run
// with and without its dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/variables_list.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_render.h"
#include "app/procedures/common/value_coding_block.h"
#include "app/procedures/roctables/dot_diagram.h"
#include "app/procedures/roctables/dot_diagram_graph.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "common/test_folder.h"

namespace {

using namespace procedure_harness;
namespace B = DotDiagramBlob;

// The group fixture: negatives first, then positives.
const std::vector<double> kNegatives = {12.1, 14.3, 9.8, 11.0, 15.2, 13.7, 10.4, 16.8, 12.9, 11.7};
const std::vector<double> kPositives = {15.9, 18.2, 13.1, 20.4, 17.3, 14.8, 19.6, 16.1};

struct Sheet {
    std::vector<double> x, g;
};

Sheet Groups(const std::vector<double>& negatives, const std::vector<double>& positives, double negativeCode = 0,
             double positiveCode = 1)
{
    Sheet s;
    for (double v : negatives) {
        s.x.push_back(v);
        s.g.push_back(negativeCode);
    }
    for (double v : positives) {
        s.x.push_back(v);
        s.g.push_back(positiveCode);
    }
    return s;
}

std::u16string Text(const WCHAR* text) { return std::u16string(text); }

std::u16string BlobText(const std::vector<uint8_t>& blob, uint32_t offset)
{
    std::u16string text;
    for (uint32_t i = offset; i + 1 < blob.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(blob[i] | (blob[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

double BlobDouble(const std::vector<uint8_t>& blob, uint32_t offset)
{
    double v = 0;
    std::memcpy(&v, blob.data() + offset, sizeof v);
    return v;
}

class DotDiagramRuns : public ProcedureTest {
protected:
    void Build(const Sheet& s)
    {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"x", s.x), NumberColumn(u"g", s.g)}));
    }
    // The menu command with the dialog answered: x against g, the filter
    // and the log flag.
    const CapturedGraph* Run(RunCapture& run, const std::u16string& filter = u"", bool log = false,
                             bool cancel = false)
    {
        harness().RunMenuCommand(
            ID_GRAPHS_INTERACTIVE_DOT_DIAGRAM, IDD_VARS_DOT_PLOT, run,
            [&](HWND d) {
                SetDlgItemTextW(d, IDC_VARS_NAME_1, u"x");
                SetDlgItemTextW(d, IDC_VARS_NAME_7, u"g");
                SetDlgItemTextW(d, IDC_VARS_CRITERION, filter.c_str());
                CheckDlgButton(d, IDC_VARS_BOX_7430, log ? BST_CHECKED : BST_UNCHECKED);
            },
            cancel);
        return run.LastGraph();
    }
    static DotDiagramParams& Record(const CapturedGraph& g) { return *static_cast<DotDiagramParams*>(g.parameters); }
    static double Cutoff(const CapturedGraph& g) { return GetRecordDouble(*g.graph, kElement181ValueOffset); }
    static std::vector<COLORREF> Pixels(HWND window)
    {
        RECT rc{};
        GetClientRect(window, &rc);
        HDC dc = GetDC(window);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x) pixels.push_back(GetPixel(dc, x, y));
        ReleaseDC(window, dc);
        return pixels;
    }
    // A left press and release at the client point, as the mouse gives them.
    static void Press(const CapturedGraph& g, int32_t x, int32_t y)
    {
        SendMessageW(g.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(g.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    static std::vector<std::u16string> Texts(const CapturedGraph& g, double cutoff)
    {
        WCHAR a[kNameCapacity] = {}, b[kNameCapacity] = {}, c[kNameCapacity] = {};
        ComposeDotDiagramCutoffTexts(Record(g), *g.graph, cutoff, WideSpan(a), WideSpan(b), WideSpan(c));
        return {Text(a), Text(b), Text(c)};
    }
};

struct OptimumCase {
    const char* what;
    bool turned;
    bool log;
    double criterion;       // the largest value below pROC's threshold
    const char16_t* direction;
    std::vector<std::u16string> texts;  // at the optimum
};

// R: coords(roc(controls, cases), "best", best.method = "youden").
const OptimumCase kOptima[] = {
    {"positives higher: threshold 14.55", false, false, 14.3, u">",
     {u">14.3", u"Sensitivity: 87.5%", u"Specificity: 80.0%"}},
    {"positives lower: threshold 14.55, turned", true, false, 14.3, u"<=",
     {u"<=14.3", u"Sensitivity: 80.0%", u"Specificity: 87.5%"}},
    {"log10: threshold 1.42254902", false, true, 1.3010299956639813, u">",
     {u">20", u"Sensitivity: 83.3%", u"Specificity: 83.3%"}},
};

TEST_F(DotDiagramRuns, TheLineStartsAtTheYoudenCriterion)
{
    for (const OptimumCase& c : kOptima) {
        SCOPED_TRACE(c.what);
        if (c.log)
            Build(Groups({3, 8, 20, 45, 12, 6}, {150, 35, 400, 90, 18, 260}));
        else if (c.turned)
            Build(Groups(kPositives, kNegatives));
        else
            Build(Groups(kNegatives, kPositives));
        RunCapture run;
        const CapturedGraph* graph = Run(run, u"", c.log);
        ASSERT_NE(graph, nullptr);
        EXPECT_TRUE(run.pages.empty());
        EXPECT_EQ(graph->state->graphType, kDotDiagramGraphType);
        const DotDiagramParams& p = Record(*graph);
        EXPECT_EQ(p.computed, 1);
        EXPECT_NEAR(p.optimalCriterion, c.criterion, 1e-12);
        EXPECT_EQ(Text(p.directionText), c.direction);
        EXPECT_NEAR(Cutoff(*graph), c.criterion, 1e-12);
        EXPECT_EQ(Texts(*graph, Cutoff(*graph)), c.texts);
        EXPECT_EQ(GetRecordInt32(*graph->graph, kYScaleKindOffset), c.log ? kScaleLogarithmic : kScaleLinear);
        PaintGraph(*graph);
        EXPECT_GE(p.cutoffLineY, p.plotTop);
        EXPECT_LE(p.cutoffLineY, p.plotBottom);
        harness().CloseResultsWindows();
    }
}

// Presses move the line: the cut-off is (bottom - y) / scale + minimum,
// the line lands on the pressed y, and the window then shows what a full
// paint of the moved line shows (the strip under the old line restored,
// the old texts wiped). Presses outside the plot move nothing.
TEST_F(DotDiagramRuns, APressMovesTheLine)
{
    Build(Groups(kNegatives, kPositives));
    RunCapture run;
    const CapturedGraph* graph = Run(run);
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    DotDiagramParams& p = Record(*graph);
    ASSERT_GT(p.plotBottom - p.plotTop, 100);
    const int32_t x = (p.plotLeft + p.plotRight) / 2;
    const int32_t first = p.cutoffLineY;
    const int32_t y = (p.plotTop + p.plotBottom) / 2 == first ? first + 7 : (p.plotTop + p.plotBottom) / 2;

    Press(*graph, x, y);
    EXPECT_EQ(p.cutoffLineY, y);
    EXPECT_DOUBLE_EQ(Cutoff(*graph), DotDiagramCutoffAt(p.plotBottom, p.plotTop, *graph->graph, y));
    const std::vector<COLORREF> pressed = Pixels(graph->window);
    PaintGraph(*graph);
    EXPECT_EQ(p.cutoffLineY, y);
    EXPECT_TRUE(Pixels(graph->window) == pressed) << "the press leaves the picture a full paint draws";

    // A picture of the window draws the line without touching the strip
    // the screen keeps.
    const HGDIOBJ strip = graph->state->view.paintObject;
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::ConfigFolder() + "/dot_diagram.png"));
    EXPECT_EQ(graph->state->view.paintObject, strip);
    EXPECT_EQ(p.cutoffLineY, y);

    // Outside the plot, far above or below it, or at the line's own y:
    // nothing moves.
    const double kept = Cutoff(*graph);
    const int32_t h = graph->state->view.textLineHeight;
    for (POINT at : {POINT{p.plotLeft, y + 5}, POINT{p.plotRight + 3, y + 5}, POINT{x, p.plotTop - h},
                     POINT{x, p.plotBottom + h}, POINT{x, y}}) {
        Press(*graph, at.x, at.y);
        EXPECT_EQ(Cutoff(*graph), kept) << at.x << ", " << at.y;
        EXPECT_EQ(p.cutoffLineY, y);
    }

    // Below the lowest value the overall minimum follows at the next paint;
    // a cut-off above the highest value goes back to it.
    Press(*graph, x, p.plotBottom + h / 3 - 1);
    const double low = Cutoff(*graph);
    ASSERT_LT(low, 9.8);
    PaintGraph(*graph);
    EXPECT_EQ(p.overallMinimum, low);
    SetRecordDouble(*graph->graph, kElement181ValueOffset, 25.0);
    InvalidateRect(graph->window, nullptr, FALSE);
    DiscardGraphCache(graph->state);
    PaintGraph(*graph);
    EXPECT_EQ(Cutoff(*graph), 20.4);
    harness().CloseResultsWindows();
}

// Every case one value: no Youden point; the line stands at that value
// (every case called positive) and the axis is not stretched to 0.
TEST_F(DotDiagramRuns, WithoutAYoudenPointTheLineStandsAtTheLowestValue)
{
    Build(Groups(std::vector<double>(10, 500.0), std::vector<double>(10, 500.0)));
    RunCapture run;
    const CapturedGraph* graph = Run(run);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(Record(*graph).optimalCriterion, 500.0);
    EXPECT_EQ(Cutoff(*graph), 500.0);
    EXPECT_GT(GetRecordDouble(*graph->graph, kYStartOffset), 0.0);
    EXPECT_LT(GetRecordDouble(*graph->graph, kYStartOffset), 500.0);
    EXPECT_GT(GetRecordDouble(*graph->graph, kYEndOffset), 500.0);
    ASSERT_NE(graph->item, std::nullopt);
    EXPECT_EQ(BlobDouble(graph->blob, B::OptimalCriterion), 500.0);
    PaintGraph(*graph);
    harness().CloseResultsWindows();
}

struct ShortCase {
    const char* what;
    Sheet sheet;
    bool log;
    std::u16string expected;  // a text the page shows
};

TEST_F(DotDiagramRuns, PagesOfTooFewCasesAndOfAnInvalidRow)
{
    const ShortCase cases[] = {
        // One positive: its page, even with one negative too.
        {"one positive, one negative", Groups({1}, {2}), false, u"(no positive case) | g"},
        {"one negative", Groups({1}, {2, 3}), false, u"(no negative case) | g"},
        // A code matching none of 0 and 1 counts in neither group.
        {"codes 0, 1 and 2", [] {
             Sheet s = Groups({1, 2}, {3});
             s.x.push_back(4);
             s.g.push_back(2);
             return s;
         }(), false, u"filter: | 1"},
        // Log of 0 in row 2, the first row that fails; row 3 is fine.
        {"log of 0", Groups({5, 0, -7}, {4, 9}), true, u"Row: | 2"},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.sheet);
        RunCapture run;
        EXPECT_EQ(Run(run, u"", c.log), nullptr);
        ASSERT_EQ(run.pages.size(), 1u);
        const std::string text = run.pages[0].parsed.CellsText() + run.pages[0].html;
        EXPECT_NE(text.find("Interactive dot diagram"), std::string::npos);
        EXPECT_NE(text.find(Utf8(c.expected)), std::string::npos) << text;
        harness().CloseResultsWindows();
    }
}

// The information page, the group labels from the value labels, the item's
// name and block.
TEST_F(DotDiagramRuns, TheInformationPageLabelsAndBlock)
{
    Build(Groups(kNegatives, kPositives));
    AddVariableOrFilter(kVariablesList, u"g");
    ListEntry* g = FindVariable(u"g");
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(SetValueLabel(g, 0, WideView(), u"healthy"));
    ASSERT_TRUE(SetValueLabel(g, 1, WideView(), u"diseased"));
    RunCapture run;
    const CapturedGraph* graph = Run(run, u"x>0");
    ASSERT_NE(graph, nullptr);
    const DotDiagramParams& p = Record(*graph);
    EXPECT_EQ(Text(p.negativeLabel), u"healthy");
    EXPECT_EQ(Text(p.positiveLabel), u"diseased");
    PaintGraph(*graph);

    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Variable"), u"x");
    EXPECT_EQ(info.parsed.ValueOf(u"Filter"), u"x>0");
    const std::string cells = info.parsed.CellsText();
    for (const char* text : {"Positive group", "Negative group", "| 8", "| 10", "Lowest value", "| 13.1", "| 20.4",
                             "| 9.8", "| 16.8"})
        EXPECT_NE(cells.find(text), std::string::npos) << text << "\n" << cells;

    ASSERT_NE(graph->item, std::nullopt);
    EXPECT_EQ(graph->item->typeId, kDotDiagramType);
    EXPECT_EQ(graph->item->kind, 1);
    EXPECT_EQ(Text(graph->item->name), u"x - g, x>0");
    const std::vector<uint8_t>& blob = graph->blob;
    ASSERT_EQ(blob.size(), 44744u);
    EXPECT_EQ(BlobText(blob, B::Variable), u"x");
    EXPECT_EQ(BlobText(blob, B::Filter), u"x>0");
    EXPECT_EQ(BlobText(blob, B::Classification), u"g");
    EXPECT_EQ(BlobDouble(blob, B::OptimalCriterion), 14.3);
    EXPECT_EQ(blob[B::LogTransform], 0);
    harness().CloseResultsWindows();
}

// A re-run without its dialog keeps an old axis while the data fit it and
// chooses it again otherwise, the line back at the optimum; with its
// dialog the item is renamed and the axis chosen again; Cancel frees the
// item; a filter without label leaves no ", " part.
TEST_F(DotDiagramRuns, ReRuns)
{
    Build(Groups(kNegatives, kPositives));
    RunCapture run;
    const CapturedGraph* graph = Run(run);
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->item, std::nullopt);
    EXPECT_EQ(Text(graph->item->name), u"x - g");
    const SavedAnalysis item = *graph->item;
    std::vector<uint8_t> blob = graph->blob;
    harness().CloseResultsWindows();

    struct AxisCase {
        double start, step;
        int32_t ticks;
        bool kept;
    };
    const AxisCase axes[] = {{0, 10, 4, true}, {12, 1.5, 5, false}};
    for (const AxisCase& a : axes) {
        GraphRecord stored{};
        ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + B::Graph, kGraphRecordSize, stored));
        SetRecordDouble(stored, kYStartOffset, a.start);
        SetRecordDouble(stored, kYStepOffset, a.step);
        SetRecordDouble(stored, kYEndOffset, a.start + a.step * (a.ticks - 1));
        SetRecordInt32(stored, kYTickCountOffset, a.ticks);
        SetRecordDouble(stored, kElement181ValueOffset, 19.0);
        std::vector<uint8_t> edited = blob;
        WriteGraphRecordBytes(stored, edited.data() + B::Graph);
        RunCapture rerun;
        ASSERT_TRUE(harness().Rerun(item, edited, false, rerun));
        const CapturedGraph* again = rerun.LastGraph();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Cutoff(*again), 14.3);
        EXPECT_EQ(GetRecordDouble(*again->graph, kYStartOffset) == a.start, a.kept) << a.start;
        EXPECT_EQ(GetRecordDouble(*again->graph, kYStepOffset) == a.step, a.kept) << a.step;
        harness().CloseResultsWindows();
    }

    // With the dialog: a filter; the item renamed.
    RunCapture edited;
    QvAnswerDialog(IDD_VARS_DOT_PLOT);
    QvAnswerSetText(IDC_VARS_CRITERION, u"x<20");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_NE(edited.LastGraph(), nullptr);
    ASSERT_NE(edited.LastGraph()->item, std::nullopt);
    EXPECT_EQ(Text(edited.LastGraph()->item->name), u"x - g, x<20");
    EXPECT_EQ(Record(*edited.LastGraph()).positiveCount, 7);
    harness().CloseResultsWindows();

    RunCapture cancelled;
    QvAnswerDialog(IDD_VARS_DOT_PLOT);
    QvAnswerCancel();
    EXPECT_FALSE(harness().Rerun(item, blob, true, cancelled));
    EXPECT_EQ(cancelled.LastGraph(), nullptr);
}

// Under the log transformation only the rows the filter and the
// classification accept are transformed: a 0 they reject stops nothing.
TEST_F(DotDiagramRuns, RejectedRowsAreNeverTransformed)
{
    Sheet s = Groups({3, 8, 20, 45, 12, 6}, {150, 35, 400, 90, 18, 260});
    s.x.push_back(0);
    s.g.push_back(2);  // no code
    s.x.push_back(-5);
    s.g.push_back(1);  // filtered out below
    Build(s);
    RunCapture run;
    const CapturedGraph* graph = Run(run, u"x>-1", true);
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(run.pages.empty());
    EXPECT_EQ(Record(*graph).positiveCount, 6);
    EXPECT_EQ(Record(*graph).negativeCount, 6);
    EXPECT_NEAR(Record(*graph).positiveMinimum, std::log10(18.0), 1e-15);
    harness().CloseResultsWindows();
}

// A stored block's names are read to 263 characters.
TEST_F(DotDiagramRuns, AStoredNameIsReadTo263Characters)
{
    Build(Groups(kNegatives, kPositives));
    RunCapture run;
    const CapturedGraph* graph = Run(run);
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->item, std::nullopt);
    const SavedAnalysis item = *graph->item;
    std::vector<uint8_t> blob = graph->blob;
    harness().CloseResultsWindows();
    for (uint32_t i = 0; i < 264; ++i) {
        blob[B::Filter + 2 * i] = 'a';
        blob[B::Filter + 2 * i + 1] = 0;
    }
    RunCapture rerun;
    harness().Rerun(item, blob, false, rerun);
    // The filter of 263 a's names no variable: no case meets it.
    ASSERT_EQ(rerun.pages.size(), 1u);
    EXPECT_NE(rerun.pages[0].parsed.CellsText().find(std::string(263, 'a')), std::string::npos);
    EXPECT_EQ(rerun.pages[0].parsed.CellsText().find(std::string(264, 'a')), std::string::npos);
}

// 100 equal negatives form one row of markers centred on their column and
// squeezed to half the distance between the columns.
TEST_F(DotDiagramRuns, EqualValuesFormOneCentredRow)
{
    Build(Groups(std::vector<double>(100, 5.3), {8.1, 9.2, 10.7}));
    RunCapture run;
    const CapturedGraph* graph = Run(run);
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    DotDiagramParams& p = Record(*graph);
    // The line away from the row.
    Press(*graph, (p.plotLeft + p.plotRight) / 2, p.plotTop + 3);
    PaintGraph(*graph);
    const int32_t y = DotDiagramLineY(p.plotBottom, graph->state->view.yScale, *graph->graph, 5.3);
    const int32_t d = p.positiveColumnX - p.negativeColumnX;
    const int32_t e = graph->state->view.markerExtentInt;
    HDC dc = GetDC(graph->window);
    const COLORREF background = GetPixel(dc, p.plotLeft + 3, y);
    int32_t leftmost = -1, rightmost = -1;
    for (int32_t x = p.plotLeft + 3; x < p.positiveColumnX - d / 4 - e; ++x) {
        if (GetPixel(dc, x, y) == background) continue;
        if (leftmost < 0) leftmost = x;
        rightmost = x;
    }
    ReleaseDC(graph->window, dc);
    ASSERT_GE(leftmost, 0);
    EXPECT_GE(leftmost, p.negativeColumnX - d / 4 - e);
    EXPECT_LE(rightmost, p.negativeColumnX + d / 4 + e);
    EXPECT_GE(rightmost - leftmost, d / 2 - 2 * e);
    EXPECT_LE(std::abs((leftmost + rightmost) / 2 - p.negativeColumnX), e);
    harness().CloseResultsWindows();
}

// In a right-to-left interface the texts stand left of the plot and the
// strip under the line is the mirrored rectangle.
TEST_F(DotDiagramRuns, RightToLeftMirrorsTheTextsAndTheStrip)
{
    Build(Groups(kNegatives, kPositives));
    const GraphWindowServices kept = GetGraphWindowServices();
    for (bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        GraphWindowServices services = kept;
        if (rightToLeft) services.RightToLeftUi = [] { return true; };
        SetGraphWindowServices(services);
        RunCapture run;
        const CapturedGraph* graph = Run(run);
        ASSERT_NE(graph, nullptr);
        PaintGraph(*graph);
        const DotDiagramParams& p = Record(*graph);
        const GraphViewState& view = graph->state->view;
        const int32_t w = view.averageCharWidth;
        if (rightToLeft)
            EXPECT_EQ(p.textX, p.plotLeft - (3 * w) / 2);
        else
            EXPECT_GE(p.textX, p.plotRight + (3 * w) / 2);
        ASSERT_NE(view.paintObject, nullptr);
        EXPECT_EQ(view.paintValues[2] - view.paintValues[0], p.plotRight - p.plotLeft + (rightToLeft ? 4 : 1));
        if (!rightToLeft) EXPECT_EQ(view.paintValues[0], p.plotLeft);
        SetGraphWindowServices(kept);
        harness().CloseResultsWindows();
    }
}

// Nothing in the worksheet changes.
TEST_F(DotDiagramRuns, TheWorksheetStaysAsItWas)
{
    Build(Groups(kNegatives, kPositives));
    const std::u16string before = harness().CellText(1, 3);
    RunCapture run;
    ASSERT_NE(Run(run, u"", true), nullptr);
    EXPECT_EQ(harness().CellText(1, 3), before);
    harness().CloseResultsWindows();
}

} // namespace
