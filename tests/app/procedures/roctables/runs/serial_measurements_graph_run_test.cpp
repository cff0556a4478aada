// The serial measurements graph, headless: the device positions of a
// case's points, the series of the cases, the window a menu run opens
// beside its report (two items with one id, the graph record in the report
// item's block), the single case's marks and its area over each baseline,
// the legend of the groups, the information page, the re-run of stored
// graph settings and a paint without memory, the pictures read back from
// SVG.
//
// Areas from R 4.2:
//   auc <- function(t, y, b = 0) sum(diff(t) * ((head(y, -1) + tail(y, -1)) / 2 - b))
//   t <- c(0, 1, 3, 5, 6); y <- c(4, 10, 6, 2, 5)
//   auc(t, y); auc(t, y, 4); auc(t, y, 2)        # 34.5 10.5 22.5
//   auc(c(0, 2, 4), c(9, 3, 5))                  # 20
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/framework/script_settings.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/markers.h"
#include "app/procedures/roctables/serial_measurements.h"
#include "app/procedures/roctables/serial_measurements_graph.h"
#include "common/test_folder.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = SerialMeasurementsBlob;
using S = ScriptSetting;
using distplots_svg::SvgShape;

const char kSingleCase[] = "time,value,case\n0,4,1\n1,10,1\n3,6,1\n5,2,1\n6,5,1\n";

std::string ReadFixture(const char* name)
{
    std::string folder = QV_TEST_DATA_DIR;
    folder.erase(folder.rfind("/runs/data"));
    std::ifstream in(folder + "/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::u16string RecordText(const GraphRecord& g, uint32_t offset, uint32_t capacity)
{
    std::vector<WCHAR> text(capacity + 1, 0);
    GetRecordText(g, offset, capacity, WideSpan(text.data(), capacity + 1));
    return std::u16string(text.data());
}

std::vector<std::string> Texts(const std::vector<SvgShape>& shapes)
{
    std::vector<std::string> texts;
    for (const SvgShape& s : distplots_svg::Named(shapes, "text")) texts.push_back(s.text);
    return texts;
}

bool HasText(const std::vector<SvgShape>& shapes, const std::string& text)
{
    const auto t = Texts(shapes);
    return std::find(t.begin(), t.end(), text) != t.end();
}

class SerialGraphRuns : public ProcedureTest
{
protected:
    void TearDown() override
    {
        FailSerialGraphBuffer(0);
        *ScriptSettingField<uint32_t>(S::SerialMeasure) = 9;
        *ScriptSettingField<uint32_t>(S::SerialTestMethod) = 0;
        *ScriptSettingField<uint32_t>(S::SerialBaseline) = 0;
        ProcedureTest::TearDown();
    }
    const CapturedGraph* Menu(const std::string& csv, bool groups, uint32_t baseline = 0)
    {
        EXPECT_TRUE(harness().BuildWorksheetFromCsv(csv));
        *ScriptSettingField<uint32_t>(S::SerialMeasure) = 9;
        *ScriptSettingField<uint32_t>(S::SerialTestMethod) = 1;
        *ScriptSettingField<uint32_t>(S::SerialBaseline) = baseline;
        capture = RunCapture{};
        harness().RunMenuCommand(ID_STATISTICS_SERIAL_MEASUREMENTS, IDD_VARS_SERIAL, capture, [groups](HWND d) {
            SetDlgItemTextW(d, IDC_VARS_NAME_1, u"time");
            SetDlgItemTextW(d, IDC_VARS_NAME_2, u"value");
            SetDlgItemTextW(d, IDC_VARS_NAME_3, u"case");
            SetDlgItemTextW(d, IDC_VARS_NAME_4, groups ? u"group" : u"");
            SetDlgItemTextW(d, IDC_VARS_CRITERION, u"");
        });
        ReadMissedPages(capture);
        return capture.LastGraph();
    }
    static const SerialMeasurementsRecord& Record(const CapturedGraph& g)
    {
        return *static_cast<const SerialMeasurementsRecord*>(g.parameters);
    }
    static std::vector<SvgShape> Svg(const CapturedGraph& g, const char* name)
    {
        return distplots_svg::RenderGraphSvg(g.window, 1200, 900, qvtest::ConfigFolder() + "/" + name);
    }
};

// A point's position from the axis start, the scale and the plot's lower
// left corner, rounded by + 0.5 and truncated toward zero.
TEST(SerialGraphPositions, DevicePointsRoundFromTheAxisStart)
{
    const struct {
        double t, v;
        int32_t x, y;
    } cases[] = {
        {0, 10, 100, 400},      {1.49, 12, 130, 390},  {0.024, 10, 100, 400},
        {0.025, 10.2, 101, 399}, {-1, 10, 81, 400},    {0, 9, 100, 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const POINT p = SerialDevicePoint(100, 400, 0.0, 10.0, 20.0, 5.0, c.t, c.v);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

// Consecutive equal positions are kept once; a return to an earlier
// position is kept.
TEST(SerialGraphPositions, ConsecutiveEqualPositionsKeptOnce)
{
    POINT p[] = {{1, 1}, {1, 1}, {2, 1}, {2, 1}, {1, 1}};
    ASSERT_EQ(KeepDistinctPositions(p, 5), 3);
    EXPECT_EQ(p[1].x, 2);
    EXPECT_EQ(p[2].x, 1);
    POINT same[] = {{7, 3}, {7, 3}, {7, 3}};
    EXPECT_EQ(KeepDistinctPositions(same, 3), 1);
}

// Without a group variable each case its own series, with one the
// group's; the baseline of the area.
TEST(SerialGraphPositions, SeriesAndBaselines)
{
    SerialMeasurementsRecord r{};
    SerialCase c{};
    c.group = 3;
    c.firstValue = 4;
    c.minimumValue = 2;
    r.noGroupVariable = 1;
    EXPECT_EQ(SerialSeriesNumber(r, c, 0), 0);
    EXPECT_EQ(SerialSeriesNumber(r, c, 150), 150);
    r.noGroupVariable = 0;
    EXPECT_EQ(SerialSeriesNumber(r, c, 150), 2);
    EXPECT_EQ(SerialAreaBaseline(c, 0), 0.0);
    EXPECT_EQ(SerialAreaBaseline(c, 1), 4.0);
    EXPECT_EQ(SerialAreaBaseline(c, 2), 2.0);
}

// The menu run opens the window beside the report: both items of one id,
// the graph item of kind 1, the report item's block holding the graph
// record as the window got it; titles from the variables, no graph title.
TEST_F(SerialGraphRuns, TheRunOpensTheWindowBesideTheReport)
{
    const CapturedGraph* graph = Menu(kSingleCase, false);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(capture.pages.size(), 1u);
    EXPECT_EQ(graph->state->graphType, kSerialMeasurementsGraphType);
    ASSERT_TRUE(graph->item.has_value());
    ASSERT_TRUE(capture.pages[0].item.has_value());
    EXPECT_EQ(graph->item->kind, 1);
    EXPECT_EQ(capture.pages[0].item->kind, 0);
    EXPECT_EQ(graph->item->id, capture.pages[0].item->id);
    EXPECT_EQ(graph->item->typeId, kSerialMeasurementsType);
    const GraphRecord& g = *graph->graph;
    EXPECT_EQ(RecordText(g, kLabelText1Offset, kLabelTextCapacity), u"");
    EXPECT_EQ(RecordText(g, kLabelText2Offset, kLabelTextCapacity), u"time");
    EXPECT_EQ(RecordText(g, kLabelText3Offset, kLabelTextCapacity), u"value");
    EXPECT_LE(ReadGraphAxis(g, GraphAxis::X).start, 0.0);
    EXPECT_GE(ReadGraphAxis(g, GraphAxis::X).end, 6.0);
    EXPECT_LE(ReadGraphAxis(g, GraphAxis::Y).start, 2.0);
    EXPECT_GE(ReadGraphAxis(g, GraphAxis::Y).end, 10.0);

    const std::vector<uint8_t>& blob = capture.pages[0].blob;
    ASSERT_EQ(blob.size(), size_t{kSerialMeasurementsBlockSize});
    GraphRecord stored{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + B::Graph, kGraphRecordSize, stored));
    EXPECT_EQ(RecordText(stored, kLabelText2Offset, kLabelTextCapacity), u"time");
    EXPECT_EQ(ReadGraphAxis(stored, GraphAxis::X).end, ReadGraphAxis(g, GraphAxis::X).end);
    EXPECT_EQ(ReadGraphAxis(stored, GraphAxis::Y).step, ReadGraphAxis(g, GraphAxis::Y).step);
}

// The single case: markers at its first, last, highest and lowest points
// (a highest that is the first point marked once), the guide lines and
// the area over each baseline with its text.
TEST_F(SerialGraphRuns, SingleCaseMarksAndAreaOverEachBaseline)
{
    const struct {
        const char* csv;
        uint32_t baseline;
        size_t markers;
        const char* area;
    } cases[] = {
        {kSingleCase, 0, 4, "Area = 34.5"},
        {kSingleCase, 1, 4, "Area = 10.5"},
        {kSingleCase, 2, 4, "Area = 22.5"},
        {"time,value,case\n0,9,1\n2,3,1\n4,5,1\n", 0, 3, "Area = 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        const CapturedGraph* graph = Menu(c.csv, false, c.baseline);
        ASSERT_NE(graph, nullptr);
        GraphStyleTable(*graph->graph)[500] = kMarkerFilledCircle;
        const std::vector<SvgShape> shapes = Svg(*graph, "single.svg");
        EXPECT_EQ(distplots_svg::Named(shapes, "ellipse").size(), c.markers);
        EXPECT_TRUE(HasText(shapes, c.area));
        // Each mark writes its time upright at the X axis (beside the Y
        // axis title); the rotation is set back after it, so the area's
        // text lies flat.
        size_t upright = 0;
        for (const SvgShape& t : distplots_svg::Named(shapes, "text")) {
            const bool turned = t.Has("transform") && t.Attribute("transform").find("rotate(270") == 0;
            upright += turned ? 1 : 0;
            if (t.text == c.area) EXPECT_FALSE(t.Has("transform"));
        }
        EXPECT_EQ(upright, c.markers + 1);
        // The two guide lines of every mark and the baseline.
        EXPECT_GE(distplots_svg::Named(shapes, "line").size(), 2 * c.markers + 1);
        harness().CloseResultsWindows();
    }
}

// Three groups: the cases of a group share its series, the legend is
// titled by the group variable; no marks without a single case.
TEST_F(SerialGraphRuns, ThreeGroupsWithTheirLegend)
{
    const CapturedGraph* graph = Menu(ReadFixture("serial_groups.csv"), true);
    ASSERT_NE(graph, nullptr);
    const SerialMeasurementsRecord& r = Record(*graph);
    EXPECT_EQ(r.groupCount, 3);
    EXPECT_EQ(r.caseCount, 18);
    GraphStyleTable(*graph->graph)[500] = kMarkerFilledCircle;
    const std::vector<SvgShape> shapes = Svg(*graph, "groups.svg");
    EXPECT_TRUE(HasText(shapes, "group"));
    EXPECT_EQ(distplots_svg::Named(shapes, "ellipse").size(), 0u);
    EXPECT_GE(distplots_svg::Named(shapes, "polyline").size(), 18u);
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::ConfigFolder() + "/groups.png"));
}

// The information page: the five names (no filter row without a
// filter).
TEST_F(SerialGraphRuns, TheInformationPage)
{
    const CapturedGraph* graph = Menu(ReadFixture("serial_groups.csv"), true);
    ASSERT_NE(graph, nullptr);
    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Value variable"), u"value");
    EXPECT_EQ(info.parsed.ValueOf(u"Time variable"), u"time");
    EXPECT_EQ(info.parsed.ValueOf(u"Case identification"), u"case");
    EXPECT_EQ(info.parsed.ValueOf(u"Subgroup variable"), u"group");
    EXPECT_EQ(info.parsed.FindRow(u"Filter"), nullptr);
}

// A re-run keeps the stored axes while the data fit them and chooses them
// anew otherwise; an edit renews titles and axes.
TEST_F(SerialGraphRuns, RerunKeepsFittingStoredAxes)
{
    ASSERT_NE(Menu(kSingleCase, false), nullptr);
    const SavedAnalysis item = *capture.pages[0].item;
    std::vector<uint8_t> blob = capture.pages[0].blob;
    harness().CloseResultsWindows();
    GraphRecord stored{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + B::Graph, kGraphRecordSize, stored));
    SetRecordText(stored, kLabelText1Offset, kLabelTextCapacity, WideView(u"My curves"));
    GraphAxisFields x = ReadGraphAxis(stored, GraphAxis::X);
    x.start = 0;
    x.end = 100;
    x.step = 50;
    x.tickCount = 3;
    WriteGraphAxis(stored, GraphAxis::X, x);
    WriteGraphRecordBytes(stored, blob.data() + B::Graph);

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_NE(kept.LastGraph(), nullptr);
    EXPECT_EQ(RecordText(*kept.LastGraph()->graph, kLabelText1Offset, kLabelTextCapacity), u"My curves");
    EXPECT_EQ(ReadGraphAxis(*kept.LastGraph()->graph, GraphAxis::X).end, 100.0);
    EXPECT_EQ(kept.LastGraph()->item->kind, 1);
    harness().CloseResultsWindows();

    x.end = 3; // the times run to 6
    WriteGraphAxis(stored, GraphAxis::X, x);
    WriteGraphRecordBytes(stored, blob.data() + B::Graph);
    RunCapture narrow;
    ASSERT_TRUE(harness().Rerun(item, blob, false, narrow));
    ASSERT_NE(narrow.LastGraph(), nullptr);
    EXPECT_GE(ReadGraphAxis(*narrow.LastGraph()->graph, GraphAxis::X).end, 6.0);
    EXPECT_EQ(RecordText(*narrow.LastGraph()->graph, kLabelText1Offset, kLabelTextCapacity), u"My curves");
    harness().CloseResultsWindows();

    QvAnswerDialog(IDD_VARS_SERIAL);
    QvAnswerPress(IDOK);
    RunCapture edited;
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_NE(edited.LastGraph(), nullptr);
    EXPECT_EQ(RecordText(*edited.LastGraph()->graph, kLabelText1Offset, kLabelTextCapacity), u"");
    EXPECT_LT(ReadGraphAxis(*edited.LastGraph()->graph, GraphAxis::X).end, 100.0);
}

// Three paints without a point buffer: one message, after the paints
// returned, and empty paints; the fourth paint draws the curve.
TEST_F(SerialGraphRuns, APaintWithoutMemoryTellsOnce)
{
    const CapturedGraph* graph = Menu(kSingleCase, false);
    ASSERT_NE(graph, nullptr);
    const int32_t before = SerialGraphMemoryMessages();
    RunCapture paints;
    harness().CaptureAction(
        [&] {
            FailSerialGraphBuffer(3);
            for (int i = 0; i < 3; ++i) {
                const std::vector<SvgShape> empty = Svg(*graph, "empty.svg");
                EXPECT_EQ(distplots_svg::Named(empty, "polyline").size(), 0u);
                EXPECT_EQ(SerialGraphMemoryMessages(), before);
            }
            QvSetTestClock(GetTickCount64(), nullptr);
            QvAdvanceTestClock(1000);
            MSG m{};
            for (int i = 0; i < 100 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
            QvReleaseTestClock();
        },
        paints);
    EXPECT_EQ(SerialGraphMemoryMessages(), before + 1);
    EXPECT_EQ(paints.messageBoxes.size(), 1u);
    const std::vector<SvgShape> drawn = Svg(*graph, "drawn.svg");
    EXPECT_GE(distplots_svg::Named(drawn, "polyline").size(), 1u);
    EXPECT_EQ(SerialGraphMemoryMessages(), before + 1);
}

} // namespace
