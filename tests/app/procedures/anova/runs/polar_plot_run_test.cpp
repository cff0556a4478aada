// The polar plot run headless as a script line, a menu command with its
// dialog answered and re-runs of its saved item: the plotted positions
// against R (r/polar_plot.R) at 1e-12 for each unit, direction and zero,
// the line in radius order, the spokes and their labels, the pop-up, the
// information page, the stored block, a stored zero direction from
// elsewhere, and the pages of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "app/framework/procedure_items.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_record.h"
#include "app/procedures/anova/polar_plot.h"
#include "app/procedures/anova/polar_plot_graph.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = PolarPlotBlock;

constexpr double kPi = std::numbers::pi;

// The tolerance is relative above 1 and absolute below it: an expected 2.5 allows 2.5e-12, while
// an expected 1.5e-16 (a cosine of 90 degrees) still allows 1e-12, so rounding residue near zero
// need not match digit for digit. The index goes into the failure text to tell which case was off.
void ExpectNear(double actual, double expected, const char* what, int32_t i)
{
    EXPECT_NEAR(actual, expected, 1e-12 * std::fmax(1.0, std::fabs(expected))) << what << " " << i;
}

// The cast is unchecked, so the graph must come from a polar plot run. The result refers to the
// graph's own record, not a copy: the pop-up test changes a row number through it and the next
// click sees the change.
PolarPlotParams& RecordOf(const CapturedGraph& graph) { return *static_cast<PolarPlotParams*>(graph.parameters); }

// r/polar_plot.R: one negative radius, angles in every quadrant.
const std::vector<double> kRadius = {1, 2.5, 0.75, -3, 1.8};
// Paired with kRadius by position. The same numbers serve as degrees, hundredths of a turn or
// radians, depending on the unit set. The fourth case has radius -3 at 315, so in degrees it lands
// on the opposite side of the centre, at (-2.12, 2.12).
const std::vector<double> kAngle = {0, 90, 200, 315, 45};

// Reads a UTF-16 text, low byte first, from a field of 528 bytes, which is at most 264 characters.
// It stops at the first zero character, at the end of the field or at the end of the block, so a
// short block gives a shorter text and not a read past its end.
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

// Puts four bytes together, lowest first: 7 0 0 0 gives 7. There is no bounds check, so the caller
// must know that the block reaches to offset + 3; the stored block's test asserts the block's size
// before calling this.
uint32_t BlockU32(const std::vector<uint8_t>& blob, uint32_t offset)
{
    uint32_t value = 0;
    // The cast comes before the shift, because a byte of 128 or more moved up by 24 bits would not
    // fit a signed int.
    for (int k = 0; k < 4; ++k) value |= static_cast<uint32_t>(blob[offset + k]) << (8 * k);
    return value;
}

// The script lines here carry just the variables and a filter, so unit, direction, zero and
// connection reach the run through these settings. Call it before the run it is meant for.
void SetSettings(int32_t unit, bool counterclockwise, int32_t zero, bool connect)
{
    WriteScriptSetting(ScriptSetting::PolarAngleUnit, unit);
    WriteScriptSetting(ScriptSetting::PolarCounterClockwise, counterclockwise ? 1 : 0);
    WriteScriptSetting(ScriptSetting::PolarOrientation, zero);
    WriteScriptSetting(ScriptSetting::PolarConnectPoints, connect ? 1 : 0);
}

// Each test starts from radians, counterclockwise, zero at the right and unconnected points, with
// the five cases in columns R and T. Tests that need something else overwrite the settings or
// build another worksheet.
class PolarPlotRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        SetSettings(kPolarRadians, true, kPolarZeroRight, false);
        // A failed assertion in SetUp keeps the test body from running, so no test goes on without
        // its worksheet.
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"R", kRadius), NumberColumn(u"T", kAngle)}));
    }
    // Runs the script line and hands back the last graph captured. The checks are EXPECT and not
    // ASSERT because ASSERT needs a function that returns void; callers therefore test the pointer
    // for null themselves before using it.
    const CapturedGraph* Plot(const std::vector<Parameter>& parameters = {{u"VARIABLE1", u"R"}, {u"VARIABLE2", u"T"}})
    {
        RunIntoCapture(u"POLARPLOT", parameters);
        EXPECT_TRUE(capture.unansweredDialogs.empty());
        EXPECT_TRUE(capture.pages.empty());
        return capture.LastGraph();
    }
};

TEST_F(PolarPlotRuns, PositionsEqualRForEachUnitDirectionAndZero)
{
    // The expected x and y stand in worksheet order, which holds because these runs do not connect
    // the points. The second case shows the effect of each choice: 2.5 at 90 degrees lies at (0,
    // 2.5), clockwise at (0, -2.5), and with the zero at the top at (-2.5, 0). In hundredths, 90
    // is 324 degrees, which gives (2.02, -1.47).
    struct Case {
        const char* call; // r/polar_plot.R: x = r * cos(theta), y = r * sin(theta)
        int32_t unit;
        bool counterclockwise;
        int32_t zero;
        std::vector<double> x, y;
    } cases[] = {
        {"theta = t * pi / 180", kPolarDegrees, true, kPolarZeroRight,
         {1, 1.5308084989341916e-16, -0.70476946558943132, -2.1213203435596419, 1.2727922061357857},
         {0, 2.5, -0.25651510749425149, 2.1213203435596428, 1.2727922061357855}},
        {"theta = -(t * pi / 180)", kPolarDegrees, false, kPolarZeroRight,
         {1, 1.5308084989341916e-16, -0.70476946558943132, -2.1213203435596419, 1.2727922061357857},
         {-0.0, -2.5, 0.25651510749425149, -2.1213203435596428, -1.2727922061357855}},
        {"theta = t * pi / 180 + pi / 2", kPolarDegrees, true, kPolarZeroTop,
         {6.123233995736766e-17, -2.5, 0.2565151074942511, -2.1213203435596428, -1.2727922061357855},
         {1, 3.0616169978683831e-16, -0.70476946558943143, -2.1213203435596419, 1.2727922061357857}},
        {"theta = t * pi / 50", kPolarHundredths, true, kPolarZeroRight,
         {1, 2.0225424859373682, 0.75, -1.763355756877417, -1.7119017293312764},
         {0, -1.4694631307311834, -3.6739403974420594e-16, -2.4270509831248441, 0.55623058987490548}},
        {"theta = -t + pi", kPolarRadians, false, kPolarZeroLeft,
         {-1, 1.1201840403229177, -0.36539075625526152, 2.0007468011845027, -0.94557957987191876},
         {1.2246467991473532e-16, 2.2349916590013983, -0.65497297291049195, -2.2353997936722596, 1.53162634416141}},
        {"theta = t + 3 * pi / 2", kPolarRadians, true, kPolarZeroBottom,
         {-1.8369701987210297e-16, 2.234991659001397, -0.6549729729104915, -2.2353997936722059, 1.5316263441614115},
         {-1, 1.1201840403229211, -0.36539075625526246, 2.0007468011845631, -0.94557957987191654}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The settings must be written before Plot, which passes no unit or direction of its own.
        SetSettings(c.unit, c.counterclockwise, c.zero, false);
        const CapturedGraph* graph = Plot();
        ASSERT_NE(graph, nullptr);
        const PolarPlotParams& r = RecordOf(*graph);
        ASSERT_EQ(r.n, 5);
        // Collects the largest absolute coordinate over both axes, which is not the largest
        // radius. In the first case it is 2.5 from the second point, as the radius -3 splits into
        // 2.12 on each axis.
        double outer = 0;
        for (int32_t i = 1; i <= 5; ++i) {
            // The record counts its points and rows from 1, the expected vectors from 0.
            ExpectNear(r.points[i].x, c.x[i - 1], "x", i);
            ExpectNear(r.points[i].y, c.y[i - 1], "y", i);
            outer = std::fmax(outer, std::fmax(std::fabs(c.x[i - 1]), std::fabs(c.y[i - 1])));
            EXPECT_EQ(r.rows[i], i);
        }
        // The limits are compared exactly, unlike the points. The expected number that is largest
        // in absolute value must therefore be the very double that the plot computes, to the last
        // bit.
        EXPECT_EQ(r.xMinimum, -outer);
        EXPECT_EQ(r.xMaximum, outer);
        EXPECT_EQ(r.yMinimum, -outer);
        EXPECT_EQ(r.yMaximum, outer);
        // The scale covers the circle on both sides of the centre.
        EXPECT_LE(GetRecordDouble(*graph->graph, kXStartOffset), -outer);
        EXPECT_GE(GetRecordDouble(*graph->graph, kXEndOffset), outer);
        PaintGraph(*graph);
        // Neither the graph nor its record is used after this; the next case makes its own.
        harness().CloseResultsWindows();
    }
}

TEST_F(PolarPlotRuns, TheStoredBlockAndTheInformationPage)
{
    SetSettings(kPolarDegrees, false, kPolarZeroTop, true);
    const CapturedGraph* graph = Plot({{u"VARIABLE1", u"R"}, {u"VARIABLE2", u"T"}, {u"FILTER", u"R<2"}});
    ASSERT_NE(graph, nullptr);
    // The filter R<2 drops the radius 2.5 and keeps 1, 0.75, 1.8 and also -3, so four cases
    // remain.
    EXPECT_EQ(RecordOf(*graph).n, 4);
    ASSERT_TRUE(graph->item.has_value());
    EXPECT_EQ(graph->item->typeId, kPolarPlotType);
    EXPECT_EQ(graph->item->kind, 1);
    // An assertion, because the reads below index the block without a check of their own.
    ASSERT_EQ(graph->blob.size(), kGraphBlobSize);
    EXPECT_EQ(BlockName(graph->blob, B::Radius), u"R");
    EXPECT_EQ(BlockName(graph->blob, B::Angle), u"T");
    EXPECT_EQ(BlockName(graph->blob, B::Filter), u"R<2");
    EXPECT_EQ(BlockU32(graph->blob, B::AngleUnit), static_cast<uint32_t>(kPolarDegrees));
    EXPECT_EQ(BlockU32(graph->blob, B::ZeroDirection), static_cast<uint32_t>(kPolarZeroTop));
    // Direction and connection are read as single bytes, unit and zero direction as four-byte
    // numbers.
    EXPECT_EQ(graph->blob[B::Counterclockwise], 0);
    EXPECT_EQ(graph->blob[B::ConnectPoints], 1);

    WCHAR caption[kLabelTextCapacity] = {};
    GetRecordText(*graph->graph, kLabelText2Offset, kLabelTextCapacity, WideSpan(caption));
    // Searching backwards from position 0 can match at the start alone, so this tests for a prefix
    // and leaves open what follows the names.
    EXPECT_EQ(std::u16string(caption).rfind(u"R ~ T", 0), 0u) << Utf8(caption);

    const CapturedPage info = OpenGraphInformation(*graph);
    EXPECT_EQ(info.parsed.ValueOf(u"Radius"), u"R");
    EXPECT_EQ(info.parsed.ValueOf(u"Angle"), u"T");
    EXPECT_EQ(info.parsed.ValueOf(u"Filter"), u"R<2");
    // The page must report the cases left after the filter, the same four as in the record.
    EXPECT_EQ(info.parsed.ValueOf(u"Sample size"), u"4");
}

// Connected points follow the radius, not the rows: order(r) is 4 3 1 5 2.
TEST_F(PolarPlotRuns, ConnectedPointsFollowAscendingRadius)
{
    SetSettings(kPolarDegrees, true, kPolarZeroRight, true);
    const CapturedGraph* graph = Plot();
    ASSERT_NE(graph, nullptr);
    const PolarPlotParams& r = RecordOf(*graph);
    // The sort goes by the signed radius: -3, 0.75, 1, 1.8, 2.5. By absolute value the fourth row
    // would come last instead of first.
    const int32_t order[] = {4, 3, 1, 5, 2};
    for (int32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(r.rows[i], order[i - 1]);
        // The position is computed with the record's own settings, so it can be compared exactly.
        // This proves that each radius kept its own angle through the sort; the formula itself is
        // checked against R in the test of positions.
        const PolarPoint p = PolarPosition(r, kRadius[order[i - 1] - 1], kAngle[order[i - 1] - 1]);
        EXPECT_EQ(r.points[i].x, p.x);
        EXPECT_EQ(r.points[i].y, p.y);
    }
    PaintGraph(*graph);
}

// The spokes per unit and direction, worked by hand.
TEST(PolarPlotSpokes, LabelsCountTheWayTheAnglesGrow)
{
    // A zeroed record with unit, direction and zero filled in is enough for ListPolarSpokes, so
    // these tests need no worksheet and no window.
    PolarPlotParams r{};
    r.zeroDirection = kPolarZeroRight;
    struct Case {
        const char* what;
        int32_t unit;
        bool counterclockwise;
        std::vector<double> positions; // of the spokes, from the zero direction counterclockwise
        std::vector<double> labels;
        std::vector<bool> major;
    } cases[] = {
        {"degrees counterclockwise", kPolarDegrees, true,
         {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330},
         {0, 30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330},
         {true, false, false, true, false, false, true, false, false, true, false, false}},
        // Clockwise: the zero spoke is drawn last, at a full turn, and the
        // label 30 lies 30 degrees clockwise from it.
        {"degrees clockwise", kPolarDegrees, false,
         {30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 360},
         {330, 300, 270, 240, 210, 180, 150, 120, 90, 60, 30, 0},
         {false, false, true, false, false, true, false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        r.angleUnit = c.unit;
        r.counterclockwise = c.counterclockwise ? 1 : 0;
        // Room for 21 spokes; the longest list asked for here is the 20 of the hundredths.
        PolarSpoke spokes[21] = {};
        const int32_t count = ListPolarSpokes(r, 1.0, 100.0, 12, 6, spokes);
        // Asserted first, because the count drives the loop that indexes the expected vectors.
        ASSERT_EQ(count, static_cast<int32_t>(c.labels.size()));
        for (int32_t k = 0; k < count; ++k) {
            // Positions are measured counterclockwise in both cases. For the clockwise one,
            // position and label add up to a full turn: the first spoke stands at 30 and reads
            // 330.
            const double alpha = c.positions[k] * kPi / 180;
            // The ends lie on a circle of 100 pixels around (100, 100). Adding 0.5 and cutting off
            // rounds to the nearest pixel, which works because cosine + 1 is not negative. At 30
            // degrees, 186.6 becomes 187.
            EXPECT_EQ(spokes[k].endX, static_cast<int32_t>((std::cos(alpha) + 1) * 100 + 0.5)) << k;
            EXPECT_EQ(spokes[k].endY, static_cast<int32_t>((std::sin(alpha) + 1) * 100 + 0.5)) << k;
            EXPECT_EQ(spokes[k].labelValue, c.labels[k]) << k;
            EXPECT_EQ(spokes[k].major, c.major[k]) << k;
        }
    }

    // Hundredths: 20 spokes, every fifth on an axis; radians: eight, with
    // their symbolic labels going counterclockwise from the zero.
    r.counterclockwise = 1;
    r.angleUnit = kPolarHundredths;
    PolarSpoke spokes[21] = {};
    ASSERT_EQ(ListPolarSpokes(r, 1.0, 100.0, 12, 6, spokes), 20);
    // A full turn of 100 over 20 spokes is 5 per spoke, so spoke 5 reads 25 and stands a quarter
    // turn from the zero.
    EXPECT_EQ(spokes[5].labelValue, 25);
    EXPECT_TRUE(spokes[5].major);
    EXPECT_FALSE(spokes[6].major);
    r.angleUnit = kPolarRadians;
    ASSERT_EQ(ListPolarSpokes(r, 1.0, 100.0, 12, 6, spokes), 8);
    const char16_t* const texts[] = {u"0", u"Π/4", u"Π/2", u"3Π/4", u"Π", u"5Π/4", u"3Π/2", u"7Π/4"};
    for (int32_t k = 0; k < 8; ++k) {
        WCHAR text[8] = {};
        RadianSpokeLabel(spokes[k].labelValue, WideSpan(text));
        EXPECT_EQ(std::u16string(text), texts[k]) << k;
    }
    // Clockwise radians show the same texts the other way round, "0" at a
    // full turn.
    r.counterclockwise = 0;
    ASSERT_EQ(ListPolarSpokes(r, 1.0, 100.0, 12, 6, spokes), 8);
    WCHAR text[8] = {};
    // The first clockwise spoke stands an eighth of a turn counterclockwise from the zero, which
    // is seven eighths the other way, hence 7Π/4 below.
    RadianSpokeLabel(spokes[7].labelValue, WideSpan(text));
    EXPECT_EQ(std::u16string(text), u"0");
    RadianSpokeLabel(spokes[0].labelValue, WideSpan(text));
    EXPECT_EQ(std::u16string(text), u"7Π/4");
    // Any other unit: no spokes.
    r.angleUnit = 9;
    EXPECT_EQ(ListPolarSpokes(r, 1.0, 100.0, 12, 6, spokes), 0);
}

// Labels at the top and bottom are centred, on the right half they start
// at the anchor, on the left half they end there.
TEST(PolarPlotSpokes, AlignmentFollowsTheSideOfTheCircle)
{
    PolarPlotParams r{};
    r.zeroDirection = kPolarZeroRight;
    r.counterclockwise = 1;
    r.angleUnit = kPolarDegrees;
    PolarSpoke spokes[21] = {};
    ASSERT_EQ(ListPolarSpokes(r, 1.0, 100.0, 12, 6, spokes), 12);
    // The codes checked here are 1 for a label that starts at the anchor, 2 for a centred one and
    // 3 for one that ends there. Spoke k stands at k times 30 degrees.
    EXPECT_EQ(spokes[0].alignment, 1);  // 0: right
    EXPECT_EQ(spokes[1].alignment, 1);  // 30
    EXPECT_EQ(spokes[3].alignment, 2);  // 90: top
    EXPECT_EQ(spokes[4].alignment, 3);  // 120
    EXPECT_EQ(spokes[6].alignment, 3);  // 180
    EXPECT_EQ(spokes[9].alignment, 2);  // 270: bottom
    EXPECT_EQ(spokes[11].alignment, 1); // 330
    // Quadrants count from 0, and a negative angle is taken round the circle: -45 degrees is 315,
    // in quadrant 3, and 225 degrees lies in quadrant 2.
    EXPECT_EQ(AngleQuadrant(-kPi / 4), 3);
    EXPECT_EQ(AngleQuadrant(5 * kPi / 4), 2);
}

// A block of another program's making with zero direction 7: points and
// spokes both read it as zero at the right.
TEST_F(PolarPlotRuns, AStoredZeroDirectionOutsideTheFourDrawsLabelsAndPointsTogether)
{
    // The first run puts the zero at the top on purpose. If the re-run took that setting instead
    // of the changed block, the second point would lie at (-2.5, 0) and the checks below would
    // fail.
    SetSettings(kPolarDegrees, true, kPolarZeroTop, false);
    const CapturedGraph* graph = Plot();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->item.has_value());
    // Item and block are copied before the windows are closed, since the re-run needs both
    // afterwards.
    const SavedAnalysis item = *graph->item;
    std::vector<uint8_t> blob = graph->blob;
    harness().CloseResultsWindows();
    // Writes 7 as a four-byte number, lowest byte first, the layout that BlockU32 reads.
    for (int k = 0; k < 4; ++k) blob[B::ZeroDirection + k] = k == 0 ? 7 : 0;
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ASSERT_EQ(rerun.graphs.size(), 1u);
    const PolarPlotParams& r = RecordOf(rerun.graphs[0]);
    // The record already holds the replaced direction and not the 7, so points and spokes work
    // from one value.
    EXPECT_EQ(r.zeroDirection, kPolarZeroRight);
    // theta = t * pi / 180: case 2 (90 degrees) at the top.
    ExpectNear(r.points[2].x, 1.5308084989341916e-16, "x", 2);
    ExpectNear(r.points[2].y, 2.5, "y", 2);
    PolarSpoke spokes[21] = {};
    ListPolarSpokes(r, 1.0, 100.0, 12, 6, spokes);
    // The spoke labelled 90 stands at the top too.
    EXPECT_EQ(spokes[3].labelValue, 90);
    // At 90 degrees the end is (0 + 1) * 100 = 100 across and (1 + 1) * 100 = 200 up, on the same
    // side as the point's y of 2.5.
    EXPECT_EQ(spokes[3].endX, 100);
    EXPECT_EQ(spokes[3].endY, 200);
    // Values below the range fall back to the right as well; 3 is a direction of its own and is
    // kept.
    EXPECT_EQ(UsableZeroDirection(-1), kPolarZeroRight);
    EXPECT_EQ(UsableZeroDirection(3), kPolarZeroLeft);
    PaintGraph(rerun.graphs[0]);
}

// The menu road: the dialog's choices become the run's and the remembered
// settings.
TEST_F(PolarPlotRuns, MenuCommandWithItsDialog)
{
    RunCapture run;
    // The callback fills in the dialog as a user would, with choices that differ from the settings
    // SetUp wrote, so the checks below cannot pass on those alone.
    harness().RunMenuCommand(ID_GRAPHS_POLAR_PLOT, IDD_VARS_POLAR_PLOT, run, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"R");
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1 + 1, u"T");
        // CheckDlgButton changes one button and leaves the others of its group alone, so the old
        // choice of each pair is cleared before the new one is set.
        CheckDlgButton(dialog, IDC_VARS_BOX_7049, BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7050, BST_CHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7041, BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7040, BST_CHECKED);
        CheckDlgButton(dialog, IDC_VARS_RADIO_7102, BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_RADIO_7101, BST_CHECKED);
    });
    ASSERT_EQ(run.graphs.size(), 1u);
    EXPECT_TRUE(run.unansweredDialogs.empty());
    const PolarPlotParams& r = RecordOf(run.graphs[0]);
    EXPECT_EQ(r.angleUnit, kPolarDegrees);
    EXPECT_EQ(r.counterclockwise, 0);
    EXPECT_EQ(r.zeroDirection, kPolarZeroTop);
    // The choices must also be written back to the settings, which held radians, counterclockwise
    // and zero at the right before the command.
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PolarAngleUnit), static_cast<uint32_t>(kPolarDegrees));
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PolarCounterClockwise), 0u);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::PolarOrientation), static_cast<uint32_t>(kPolarZeroTop));
    // Clockwise from the top: 90 degrees lies at the right.
    ExpectNear(r.points[2].x, 2.5, "x", 2);
}

// Without edit the stored graph record is kept; with edit (the dialog
// answered) the titles are made again.
TEST_F(PolarPlotRuns, ReRunKeepsTheStoredGraphRecordUnlessEdited)
{
    const CapturedGraph* graph = Plot();
    ASSERT_NE(graph, nullptr);
    const SavedAnalysis item = *graph->item;
    // The caption is changed in the live record and then written into the copy of the block, at
    // the place of the graph record. The re-runs get that copy, so the text can reach them by the
    // block alone.
    SetRecordText(*graph->graph, kLabelText2Offset, kLabelTextCapacity, WideView(u"My caption"));
    std::vector<uint8_t> blob = graph->blob;
    WriteGraphRecordBytes(*graph->graph, blob.data() + kGraphRecordBlockOffset);
    harness().CloseResultsWindows();

    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.graphs.size(), 1u);
    EXPECT_TRUE(kept.unansweredDialogs.empty());
    // A re-run belongs to the item it was started from and keeps its id.
    EXPECT_EQ(kept.graphs[0].item->id, item.id);
    WCHAR caption[kLabelTextCapacity] = {};
    GetRecordText(*kept.graphs[0].graph, kLabelText2Offset, kLabelTextCapacity, WideSpan(caption));
    EXPECT_EQ(std::u16string(caption), u"My caption");
    harness().CloseResultsWindows();

    RunCapture edited;
    // The answer is set up before the run: which dialog to expect, then the button to press.
    QvAnswerDialog(IDD_VARS_POLAR_PLOT);
    QvAnswerPress(IDOK);
    // The block still holds "My caption", so a caption that begins with the column names must have
    // been made anew.
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    EXPECT_TRUE(edited.unansweredDialogs.empty());
    ASSERT_EQ(edited.graphs.size(), 1u);
    GetRecordText(*edited.graphs[0].graph, kLabelText2Offset, kLabelTextCapacity, WideSpan(caption));
    EXPECT_EQ(std::u16string(caption).rfind(u"R ~ T", 0), 0u) << Utf8(caption);
}

// The pop-up names the case under the mouse (|row| for a negative row
// number), the double click's request shows it, and neither works after a
// change of the data.
TEST_F(PolarPlotRuns, PopUpOfACaseUntilTheDataChange)
{
    // The sheet is built again under the test clock so that the order of times is fixed: data at
    // 1000000, the plot one step later, the change of data one step after that.
    QvSetTestClock(1000000, nullptr);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"R", kRadius), NumberColumn(u"T", kAngle)}));
    QvAdvanceTestClock(1);
    const CapturedGraph* graph = Plot();
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    PolarPlotParams& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // Pixels per unit of the x scale, which PolarPlotPixel needs to turn the second case's
    // position, about (-1.12, 2.24) in radians, into the pixel to click.
    const double scale = (view.plot.right - view.plot.left) /
                         (GetRecordDouble(*graph->graph, kXEndOffset) - GetRecordDouble(*graph->graph, kXStartOffset));
    const POINT at = PolarPlotPixel(*graph->graph, view.plot.left, view.plot.bottom, scale, r.points[2].x, r.points[2].y);
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popupRow, 2);
    EXPECT_NE(GraphPopupText(*graph).find(u"2"), std::u16string::npos) << Utf8(GraphPopupText(*graph));
    // The position (-1, -1) stands for the double click's request. It succeeds here because the
    // click before it has picked a case.
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    // A click outside the plot finds no case and also takes the pop-up away.
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.popup, nullptr);
    r.rows[2] = -2;
    EXPECT_TRUE(ClickGraph(*graph, at.x, at.y));
    EXPECT_EQ(r.popupRow, 2);
    // The clock moves on before the stamp, so that the change counts as later than the plot.
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, at.x, at.y));
    QvReleaseTestClock();
}

// The three bad inputs each end in a single page and no graph. A lone radius of 0 is valid input
// and must still open a window.
TEST_F(PolarPlotRuns, NoUsableCaseGivesThePageAndOneCaseAtTheCentreAWindow)
{
    struct Case {
        const char* what;
        std::vector<Column> sheet;
        std::vector<Parameter> line;
    } cases[] = {
        {"an empty radius", {NumberColumn(u"R", {kMissingReal}), NumberColumn(u"T", {1})},
         {{u"VARIABLE1", u"R"}, {u"VARIABLE2", u"T"}}},
        {"texts only", {TextColumn(u"R", {u"a", u"b"}), NumberColumn(u"T", {1, 2})},
         {{u"VARIABLE1", u"R"}, {u"VARIABLE2", u"T"}}},
        {"a filter that selects nothing", {NumberColumn(u"R", {1, 2}), NumberColumn(u"T", {1, 2})},
         {{u"VARIABLE1", u"R"}, {u"VARIABLE2", u"T"}, {u"FILTER", u"R>5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the worksheet that SetUp built, under the same column names.
        ASSERT_TRUE(harness().BuildWorksheet(c.sheet));
        RunIntoCapture(u"POLARPLOT", c.line);
        EXPECT_TRUE(capture.graphs.empty());
        ASSERT_EQ(capture.pages.size(), 1u);
        harness().CloseResultsWindows();
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"R", {0}), NumberColumn(u"T", {1})}));
    const CapturedGraph* graph = Plot();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(RecordOf(*graph).xMaximum, 0);
    // All coordinates are 0, yet the scale must reach to both sides of the centre: with equal
    // ends, pixels per unit would be a division by zero.
    EXPECT_LT(GetRecordDouble(*graph->graph, kXStartOffset), 0);
    EXPECT_GT(GetRecordDouble(*graph->graph, kXEndOffset), 0);
    PaintGraph(*graph);
}

// Esc while reading, sorting and placing the points: no window, no page.
TEST_F(PolarPlotRuns, EscStopsTheRunWithoutAWindow)
{
    // Points are connected so that the run includes the sort by radius.
    SetSettings(kPolarDegrees, true, kPolarZeroRight, true);
    std::vector<double> radius, angle;
    for (int32_t i = 0; i < 20000; ++i) {
        // The remainder makes the radii rise and fall back (0, 7.3, up to 94.9, then 1.2), so the
        // rows do not arrive in sorted order.
        radius.push_back(std::fmod(i * 7.3, 101.0));
        angle.push_back(i % 360);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"R", radius), NumberColumn(u"T", angle)}));
    const std::vector<Parameter> line = {{u"VARIABLE1", u"R"}, {u"VARIABLE2", u"T"}};
    // An undisturbed run is counted first, so that Esc can be placed as a share of the whole and
    // not at fixed numbers.
    const int32_t polls = harness().CountLinePolls(u"POLARPLOT", line);
    // With at least 4 polls, a quarter of them is at least 1, so each chosen poll is one that the
    // run reaches.
    ASSERT_GT(polls, 3);
    // The last polls are the window's, once the plot is computed.
    for (int32_t poll : {1, polls / 4, polls / 2}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        // Starts at -1 so that the 0 checked below must have been written by the call.
        int32_t after = -1;
        ASSERT_TRUE(harness().RunLineWithEscAtPoll(u"POLARPLOT", line, poll, stopped, after));
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        EXPECT_EQ(after, 0);
        harness().CloseResultsWindows();
    }
}

} // namespace
