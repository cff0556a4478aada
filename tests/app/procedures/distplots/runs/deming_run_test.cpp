// Deming regression run headless from its menu command with the dialog
// answered, and from its saved items: the fit, the jackknife and the
// correlation against R (r/deming.R) at 1e-10 on every fixture, the
// downdated jackknife against the direct one, the report in its digit rule,
// the pages of bad input, the three items and their block, the re-runs,
// the graphs' set-up, the pop-up, Esc, and the paint read back from SVG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/recent_commands.h"
#include "app/framework/script_settings.h"
#include "app/graphs/graph_commands.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/markers.h"
#include "app/procedures/distplots/deming.h"
#include "app/procedures/distplots/deming_graphs.h"
#include "app/worksheet/worksheet_store.h"
#include "common/test_folder.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using distplots_svg::SvgShape;
namespace B = DemingBlock;
using P = DemingParams;
using S = ScriptSetting;

// The tolerance is relative for expected values above 1 in size and absolute below that;
// ExpectNear does the scaling. The outlier fixture's mean of 145.857 may be off by about 1.5e-8,
// its slope SE of 0.0175 by 1e-10.
constexpr double kTolerance = 1e-10;
constexpr double kNone = kMissingReal;

// Compares one number of the record with R's. A missing expected value must be matched by the
// missing marker itself, and any other value within the scaled tolerance. The name in what tells
// which of the many numbers failed.
void ExpectNear(double actual, double expected, const char* what)
{
    // The marker is tested by equality and returns early, because the scaled tolerance below would
    // be computed from the marker's own size and mean nothing.
    if (expected == kNone) {
        EXPECT_EQ(actual, kNone) << what;
        return;
    }
    EXPECT_NEAR(actual, expected, kTolerance * std::fmax(1.0, std::fabs(expected))) << what;
}

// The captured graph holds its parameters as an untyped pointer, so the cast is right only for
// graphs of a Deming run. The result is a reference into that record, not a copy; the tests finish
// with it before they close the results windows.
const P& RecordOf(const CapturedGraph& graph) { return *static_cast<const P*>(graph.parameters); }

// Finds a graph by the kind in its own record, so no test depends on the order in which the
// windows were captured. The pointer leads into capture.graphs and is null when the run made no
// such graph; callers check it before use.
const CapturedGraph* GraphOfKind(const RunCapture& capture, int32_t kind)
{
    for (const CapturedGraph& g : capture.graphs)
        if (RecordOf(g).graphKind == kind) return &g;
    return nullptr;
}

// Writes a double as eight bytes, lowest first, the layout BlockReal reads back. Going through
// memcpy and shifts means the offset needs no alignment. There is no bounds check: offset + 8 must
// lie within the blob.
void SetBlockReal(std::vector<uint8_t>& blob, uint32_t offset, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // For 5.0 the bits are 0x4014000000000000, so bytes 0 to 5 become 0, byte 6 becomes 0x14 and
    // byte 7 becomes 0x40.
    for (int k = 0; k < 8; ++k) blob[offset + k] = static_cast<uint8_t>(bits >> (8 * k));
}

double BlockReal(const std::vector<uint8_t>& blob, uint32_t offset)
{
    uint64_t bits = 0;
    // Each byte is widened to 64 bits before the shift. Left as an int, it would be shifted by up
    // to 56 places, which is undefined for a 32-bit type.
    for (int k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(blob[offset + k]) << (8 * k);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Puts the four bytes together as unsigned and converts at the end, so a top byte of 0x80 or more
// is never shifted into a sign bit. Four bytes of 0xFF give -1.
int32_t BlockInt32(const std::vector<uint8_t>& blob, uint32_t offset)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(blob[offset + k]) << (8 * k);
    return static_cast<int32_t>(v);
}

// Reads a name field of 528 bytes, that is 264 UTF-16 units with the low byte first. It stops at
// the first zero unit or at the field's end, so a field without a terminator yields 264 characters
// and does not run on into the next field.
std::u16string BlockName(const std::vector<uint8_t>& blob, uint32_t offset)
{
    std::u16string text;
    for (uint32_t i = offset; i + 1 < offset + 528; i += 2) {
        const char16_t c = static_cast<char16_t>(blob[i] | (blob[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    return text;
}

// Replaces a name field in the layout BlockName reads. The name must be shorter than 264 units: a
// longer one would write past the field, and one of exactly 264 would leave no terminator.
void SetBlockName(std::vector<uint8_t>& blob, uint32_t offset, const std::u16string& name)
{
    // The whole field is cleared first, which removes the tail of a longer old name and supplies
    // the terminator. Writing "G1" then gives the bytes 47 00 31 00 followed by zeros.
    std::fill(blob.begin() + offset, blob.begin() + offset + 528, 0);
    for (size_t i = 0; i < name.size(); ++i) {
        blob[offset + 2 * i] = static_cast<uint8_t>(name[i] & 0xFF);
        blob[offset + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
    }
}

// The columns of every fixture of r/deming.R.
std::vector<Column> Sheet()
{
    // Several columns are built for one edge case. C1 sums to 0, so its mean is 0; XC and YC
    // repeat X and Y, so the replicate differences are all 0; the last pair of O1 and O2 dwarfs
    // the others; Z1 and Z2 lose their slope when pair 6 is left out. G is text, with three groups
    // of three rows. Changing a value here invalidates R's numbers below.
    return {
        NumberColumn(u"X", {1, 2, 3, 4, 5, 6}),
        NumberColumn(u"Y", {1.1, 2.0, 2.9, 4.2, 5.1, 5.8}),
        NumberColumn(u"E1", {2, 4, 5, 7, 9, 3}),
        NumberColumn(u"E2", {3, 5, 4, 6, 8, 4}),
        NumberColumn(u"X1", {10.1, 12.3, 14.2, 16.8, 18.1, 20.5, 22.0, 25.3}),
        NumberColumn(u"X2", {10.5, 12.0, 14.9, 16.1, 18.6, 20.1, 22.8, 24.9}),
        NumberColumn(u"Y1", {10.8, 12.1, 15.0, 17.5, 18.0, 21.4, 23.1, 26.0}),
        NumberColumn(u"Y2", {10.2, 12.9, 14.6, 17.0, 18.9, 21.0, 22.4, 26.8}),
        NumberColumn(u"N1", {1, 2, 3, 4, 5, 6, 7}),
        NumberColumn(u"N2", {20, 18.5, 17.2, 15.1, 14.4, 12.0, 11.1}),
        NumberColumn(u"G1", {5, 7, 8, 10, 12, 13, 15, 17, 20}),
        NumberColumn(u"G2", {5.5, 6.8, 8.9, 9.7, 12.6, 13.1, 15.9, 16.4, 21.0}),
        TextColumn(u"G", {u"a", u"b", u"c", u"a", u"b", u"c", u"a", u"b", u"c"}),
        NumberColumn(u"O1", {1, 2, 3, 4, 5, 6, 1000}),
        NumberColumn(u"O2", {1.2, 1.9, 3.1, 4.0, 5.2, 5.9, 1003}),
        NumberColumn(u"Z1", {1, 2, 3, 4, 5, 6}),
        NumberColumn(u"Z2", {3, 1, 2, 1, 3, 9}),
        NumberColumn(u"C1", {-3, -2, -1, 1, 2, 3}),
        NumberColumn(u"C2", {-2.8, -2.1, -0.9, 1.2, 1.9, 3.1}),
        NumberColumn(u"XC", {1, 2, 3, 4, 5, 6}),
        NumberColumn(u"YC", {1.1, 2.0, 2.9, 4.2, 5.1, 5.8}),
    };
}

// What the dialog is given: the four names, the two CVs (empty: none) and
// the graph choices.
struct Dialog {
    // The tests fill this struct by position, so the order matters: the CV of Y comes before the
    // CV of X. In {u"X1", u"Y1", u"X2", u"", u"4", u""} the 4 belongs to Y, and X gets its error
    // from the replicate X2.
    std::u16string x, y, replicateX, replicateY, cvY, cvX;
    bool scatter = true, residuals = true;
};

// Turns the answers into the callback that the harness runs on the open dialog. It sets every
// field and both boxes, ticked or not, because the graph choices are remembered from one run to
// the next and an untouched box could carry over an earlier test's choice.
DialogAction Answer(const Dialog& d)
{
    // The answers are captured by value, so a caller may pass a temporary Dialog that is gone by
    // the time the dialog opens.
    return [d](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_VARS_NAME_1, reinterpret_cast<LPCWSTR>(d.x.c_str()));
        SetDlgItemTextW(dialog, IDC_VARS_NAME_2, reinterpret_cast<LPCWSTR>(d.y.c_str()));
        SetDlgItemTextW(dialog, IDC_VARS_NAME_3, reinterpret_cast<LPCWSTR>(d.replicateX.c_str()));
        SetDlgItemTextW(dialog, IDC_VARS_NAME_4, reinterpret_cast<LPCWSTR>(d.replicateY.c_str()));
        SetDlgItemTextW(dialog, IDC_VARS_NUMBER_7007, reinterpret_cast<LPCWSTR>(d.cvY.c_str()));
        SetDlgItemTextW(dialog, IDC_VARS_NUMBER_7010, reinterpret_cast<LPCWSTR>(d.cvX.c_str()));
        CheckDlgButton(dialog, IDC_VARS_BOX_7040, d.scatter ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_VARS_BOX_7041, d.residuals ? BST_CHECKED : BST_UNCHECKED);
    };
}

// What R gives one fixture (r/deming.R, deming()); the interval of r is
// tanh(atanh(r) -/+ 1.96 / sqrt(n - 3)).
struct Oracle {
    const char* name;
    Dialog dialog;
    int32_t n;
    // The variance ratio is the error variance of X over that of Y, each error SD being CV times
    // mean. In the worked example both CVs are 5, which leaves (3.5 / 3.516667) squared =
    // 0.990544.
    double meanX, meanY, cvX, cvY, ratio;
    // The limits are the estimate -/+ Student's t with n - 1 degrees of freedom times the
    // jackknife SE. For the worked example's slope, t is 2.5706 at 5 degrees of freedom, and
    // 0.97704 + 2.5706 * 0.044894 = 1.09244.
    double a, b, seA, seB, aLow, aHigh, bLow, bHigh;
    double residualSd, r, rLow, rHigh;
};

// Other tests pick fixtures by index, 0 for the worked example and 6 for the groups, so new
// entries belong at the end. Where replicates are given, the CV comes from their differences: for
// X1 and X2 the squared differences sum to 2.44, the error variance is 2.44 / (2 * 8) = 0.1525,
// and its root over the mean 17.45 gives 2.2379 percent.
const Oracle kFixtures[] = {
    // deming(1:6, c(1.1, 2.0, 2.9, 4.2, 5.1, 5.8), cvx = 5, cvy = 5)
    {"worked example", {u"X", u"Y", u"", u"", u"5", u"5"}, 6, 3.5, 3.5166666666666666, 5, 5, 0.99054378832461099,
     0.097026895998880036, 0.97703993447651039, 0.11403830812446487, 0.044894016461846202, -0.19611790743256641,
     0.39017169943032648, 0.86163619123093094, 1.0924436777220898, 0.11132435463169689, 0.99710017741688006,
     0.97246520361791811, 0.99969798045829883},
    // deming(c(2, 4, 5, 7, 9, 3), c(3, 5, 4, 6, 8, 4), cvx = 5, cvy = 5)
    {"equal means", {u"E1", u"E2", u"", u"", u"5", u"5"}, 6, 5, 5, 5, 5, 1, 1.6432434890887668, 0.67135130218224659,
     0.55218545571823163, 0.11460100490846327, 0.22380558671692063, 3.0626813914606128, 0.37676004061888291,
     0.96594256374561027, 0.55458798940983534, 0.94324221828379873, 0.56152222339998226, 0.9939422671815813},
    // deming((x1 + x2) / 2, y1, dx = x1 - x2, cvy = 4)
    {"replicates of X", {u"X1", u"Y1", u"X2", u"", u"4", u""}, 8, 17.449999999999999, 17.987500000000001,
     2.2378938899446017, 4, 0.2945833842415278, -0.2229881873587054, 1.043580984948923, 0.48870548570708233,
     0.023955812407276816, -1.3785930307481031, 0.93261665603069233, 0.98693448996406896, 1.100227479933777,
     0.3536413239164487, 0.99602479202504357, 0.97726936559937849, 0.9993102013970494},
    // deming(x1, (y1 + y2) / 2, dy = y1 - y2, cvx = 3)
    {"replicates of Y", {u"X1", u"Y1", u"", u"Y2", u"", u"3"}, 8, 17.412500000000001, 17.981249999999999, 3,
     2.6047958283205013, 1.2438775641025626, -0.23433127875172843, 1.046120963603832, 0.31774843262718316,
     0.017640007971977945, -0.98568692844756167, 0.51702437094410481, 1.004408972955003, 1.087832954252661,
     0.11910774797219673, 0.99955626961937993, 0.9974413471568172, 0.99992311404047807},
    // deming((x1 + x2) / 2, (y1 + y2) / 2, dx = x1 - x2, dy = y1 - y2)
    {"replicates of both", {u"X1", u"Y1", u"X2", u"Y2", u"", u""}, 8, 17.449999999999999, 17.981249999999999,
     2.2378938899446017, 2.6047958283205013, 0.69515669515669509, -0.41842553354908674, 1.0544226666790308,
     0.45090777343490662, 0.030895247259487793, -1.4846529898449716, 0.64780192274679815, 0.98136701575029051,
     1.1274783176077712, 0.24134674893664457, 0.99816240197433248, 0.98943906984032581, 0.99968141248885811},
    // deming(1:7, c(20, 18.5, 17.2, 15.1, 14.4, 12.0, 11.1), cvx = 6, cvy = 3)
    {"negative", {u"N1", u"N2", u"", u"", u"3", u"6"}, 7, 4, 15.471428571428572, 6, 2.9999999999999996,
     0.26737397997593976, 21.564623377797911, -1.5232987015923349, 0.16097756056291607, 0.058693851434360116,
     21.170725477088105, 21.958521278507718, -1.6669173822564129, -1.3796800209282569, 0.19108222317504436,
     -0.99534072521945249, -0.99934238570442602, -0.96738570810770452},
    // deming(c(5, 7, 8, 10, 12, 13, 15, 17, 20), c(5.5, ...), cvx = 5, cvy = 5)
    {"groups", {u"G1", u"G2", u"", u"", u"5", u"5"}, 9, 11.888888888888889, 12.21111111111111, 5, 5,
     0.94792105653166381, 0.077507692062239286, 1.0205834651536434, 0.62096172172687825, 0.057221619846199279,
     -1.3544326060434404, 1.509447990167919, 0.88863017316522708, 1.1525367571420597, 0.44020399697736129,
     0.99310838065674134, 0.96631325922704581, 0.99860523363561138},
    // deming(c(1, 2, 3, 4, 5, 6, 1000), c(1.2, 1.9, 3.1, 4.0, 5.2, 5.9, 1003), cvx = 2, cvy = 2)
    {"outlier", {u"O1", u"O2", u"", u"", u"2", u"2"}, 7, 145.85714285714286, 146.32857142857142, 2, 2,
     0.99356695465282019, 0.039699285878469937, 1.0029599461301182, 0.084353719762374837, 0.017529735751707878,
     -0.16670683069624662, 0.24610540245318649, 0.9600662279718245, 1.0458536642884118, 0.098457135477017912,
     0.99999994322384733, 0.99999959692759255, 0.99999999200260059},
};

// Checks one record against one row of R's results. Both graphs' records go through it, and so do
// the re-runs, where it shows that a change of axes or grouping left the fit alone.
void ExpectOracle(const P& p, const Oracle& o)
{
    SCOPED_TRACE(o.name);
    EXPECT_EQ(p.n, o.n);
    // Without a computed fit the comparisons below would only add noise. The assertion leaves this
    // helper alone; the calling test carries on.
    ASSERT_TRUE(p.computed);
    ExpectNear(p.meanX, o.meanX, "mean X");
    ExpectNear(p.meanY, o.meanY, "mean Y");
    ExpectNear(p.cvX, o.cvX, "CV X");
    ExpectNear(p.cvY, o.cvY, "CV Y");
    ExpectNear(p.varianceRatio, o.ratio, "variance ratio");
    ExpectNear(p.intercept, o.a, "intercept");
    ExpectNear(p.slope, o.b, "slope");
    ExpectNear(p.seIntercept, o.seA, "SE intercept");
    ExpectNear(p.seSlope, o.seB, "SE slope");
    ExpectNear(p.interceptLow, o.aLow, "intercept low");
    ExpectNear(p.interceptHigh, o.aHigh, "intercept high");
    ExpectNear(p.slopeLow, o.bLow, "slope low");
    ExpectNear(p.slopeHigh, o.bHigh, "slope high");
    ExpectNear(p.residualSd, o.residualSd, "residual SD");
    ExpectNear(p.r, o.r, "r");
    ExpectNear(p.rLow, o.rLow, "r low");
    ExpectNear(p.rHigh, o.rHigh, "r high");
}

// Where the pictures go: the test's folder, or the folder QV_PICTURES
// names for a look by eye.
std::string PictureFolder()
{
    const char* folder = std::getenv("QV_PICTURES");
    // An environment variable that is set but empty counts as not set, so the pictures then go to
    // the test's own folder.
    return folder && *folder ? std::string(folder) : qvtest::ConfigFolder();
}

// Fixture for the runs on the shared sheet. The choice between the downdated and the direct
// jackknife holds from one run to the next, so it is put back to downdated before and after each
// test.
class DemingRuns : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        UseDirectDemingJackknife(false);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a sheet
        // that was not built.
        ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    }
    void TearDown() override
    {
        // TearDown also runs after an assertion has ended a test early. Without this reset, a
        // failure in the middle of the jackknife comparison would leave the direct method on for
        // the tests that follow.
        UseDirectDemingJackknife(false);
        ProcedureTest::TearDown();
    }
    // Runs the menu command with the dialog answered and collects its pages and graphs in the
    // capture. It expects that no dialog was left open, so a test of a refused dialog calls the
    // harness directly instead.
    void Run(const Dialog& d, RunCapture& into, bool cancel = false)
    {
        harness().RunMenuCommand(ID_STATISTICS_DEMING_REGRESSION, IDD_VARS_DEMING, into, Answer(d), cancel);
        EXPECT_TRUE(into.unansweredDialogs.empty());
    }
    // Gives the last page of a run. With no page it returns a static empty one, so the caller's
    // expectations fail with a message instead of reading an empty vector; being static, it makes
    // the returned reference valid in either case.
    static const CapturedPage& PageOf(const RunCapture& c)
    {
        static const CapturedPage none;
        return c.pages.empty() ? none : c.pages.back();
    }
};

TEST_F(DemingRuns, EveryFixtureEqualsR)
{
    for (const Oracle& o : kFixtures) {
        RunCapture run;
        Run(o.dialog, run);
        // The fixtures leave the graph choices at their defaults, both on, so each run must give
        // one page and two graphs.
        ASSERT_EQ(run.pages.size(), 1u) << o.name;
        ASSERT_EQ(run.graphs.size(), 2u) << o.name;
        const CapturedGraph* scatter = GraphOfKind(run, kDemingScatterKind);
        const CapturedGraph* residual = GraphOfKind(run, kDemingResidualKind);
        ASSERT_NE(scatter, nullptr);
        ASSERT_NE(residual, nullptr);
        // Each graph has a parameter record of its own, so the fit is checked in both.
        ExpectOracle(RecordOf(*scatter), o);
        ExpectOracle(RecordOf(*residual), o);
        harness().CloseResultsWindows();
    }
}

// The leave-one-out fits downdated from the full sums equal the fits
// recomputed from scratch; the dominant outlier's pair is the one whose
// sums lose their digits to cancellation.
TEST_F(DemingRuns, DowndatedJackknifeEqualsTheDirectOne)
{
    for (const Oracle& o : kFixtures) {
        SCOPED_TRACE(o.name);
        RunCapture downdated, direct;
        // The previous round left the direct method on, so the switch is set before each of the
        // two runs and not just once.
        UseDirectDemingJackknife(false);
        Run(o.dialog, downdated);
        UseDirectDemingJackknife(true);
        Run(o.dialog, direct);
        const CapturedGraph* a = GraphOfKind(downdated, kDemingScatterKind);
        const CapturedGraph* b = GraphOfKind(direct, kDemingScatterKind);
        ASSERT_TRUE(a && b);
        const P& x = RecordOf(*a);
        const P& y = RecordOf(*b);
        // Both SEs and one limit of each interval stand for the jackknife's results. The tolerance
        // here is relative without a floor at 1, hence tighter than ExpectNear for small values:
        // an SE of 0.0175 may differ by only 1.75e-12.
        for (auto [u, v] : {std::pair{x.seSlope, y.seSlope}, std::pair{x.seIntercept, y.seIntercept},
                            std::pair{x.slopeLow, y.slopeLow}, std::pair{x.interceptHigh, y.interceptHigh}})
            EXPECT_NEAR(u, v, 1e-10 * std::fabs(v));
        harness().CloseResultsWindows();
    }
}

// The worked example's report: the cells in their digit rule (one more
// decimal below 0.1).
TEST_F(DemingRuns, TheReportOfTheWorkedExample)
{
    RunCapture run;
    Run(kFixtures[0].dialog, run);
    const ParsedPage& page = PageOf(run).parsed;
    // On a failure the trace prints all the cells, which shows whether a row is missing or only
    // formatted differently.
    SCOPED_TRACE(page.CellsText());
    EXPECT_EQ(page.ValueOf(u"Method X"), u"X");
    EXPECT_EQ(page.ValueOf(u"Sample size"), u"6");
    EXPECT_EQ(page.ValueOf(u"Variance ratio"), u"0.9905");
    const std::vector<std::u16string>* means = nullptr;
    // The label "Method Y" alone does not single out the row wanted, since the methods' names are
    // reported under the same kind of label. Only the row with the mean and the CV has three
    // cells. The pointer leads into the parsed page, which outlives it.
    for (const PageTable& t : page.tables)
        for (const auto& row : t.rows)
            if (row.size() == 3 && row[0] == u"Method Y") means = &row;
    ASSERT_NE(means, nullptr);
    EXPECT_EQ((*means)[1], u"3.5167");
    EXPECT_EQ((*means)[2], u"5.00");
    const auto* intercept = page.FindRow(u"Intercept");
    const auto* slope = page.FindRow(u"Slope");
    ASSERT_TRUE(intercept && slope);
    ASSERT_EQ(intercept->size(), 4u);
    // The estimate 0.0970269 lies below 0.1 and gets five decimals, while its SE of 0.1140383 gets
    // four. In the slope's row it is the other way round: 0.9770 with an SE of 0.04489.
    EXPECT_EQ((*intercept)[1], u"0.09703");
    EXPECT_EQ((*intercept)[2], u"0.1140");
    // Both limits share one cell, so each is looked for as a part of its text and the wording
    // between them is left open.
    EXPECT_NE((*intercept)[3].find(u"-0.1961"), std::u16string::npos);
    EXPECT_NE((*intercept)[3].find(u"0.3902"), std::u16string::npos);
    EXPECT_EQ((*slope)[1], u"0.9770");
    EXPECT_EQ((*slope)[2], u"0.04489");
    EXPECT_NE((*slope)[3].find(u"0.8616"), std::u16string::npos);
    EXPECT_NE((*slope)[3].find(u"1.0924"), std::u16string::npos);
    EXPECT_EQ(page.ValueOf(u"Correlation coefficient r"), u"0.9971");
    EXPECT_NE(page.ValueOf(u"95% CI").find(u"0.9725"), std::u16string::npos);
    // The menu run is filed as a recent command; the graph choices are
    // remembered.
    EXPECT_EQ(ReadScriptSetting(S::DemingScatter), 1);
    EXPECT_EQ(ReadScriptSetting(S::DemingResiduals), 1);
}

// The three items of a run: one id, kinds 0, 1 and 2, one block with the
// settings at their offsets and both graph records.
TEST_F(DemingRuns, TheThreeItemsAndTheirBlock)
{
    RunCapture run;
    // X has a replicate and no CV, Y has a CV and no replicate. One run thus shows how the block
    // stores a value that was given and one that was not, for names and for numbers.
    Run({u"X1", u"Y1", u"X2", u"", u"4.5", u"", true, true}, run);
    ASSERT_EQ(run.pages.size(), 1u);
    ASSERT_EQ(run.graphs.size(), 2u);
    const CapturedPage& page = run.pages[0];
    ASSERT_TRUE(page.item.has_value());
    const CapturedGraph* scatter = GraphOfKind(run, kDemingScatterKind);
    const CapturedGraph* residual = GraphOfKind(run, kDemingResidualKind);
    ASSERT_TRUE(scatter && residual && scatter->item && residual->item);
    // The items of a run share the id, and the kind tells them apart: 0 is the page, 1 the scatter
    // diagram and 2 the residual plot.
    EXPECT_EQ(page.item->kind, 0);
    EXPECT_EQ(scatter->item->kind, 1);
    EXPECT_EQ(residual->item->kind, 2);
    EXPECT_EQ(scatter->item->id, page.item->id);
    EXPECT_EQ(residual->item->id, page.item->id);
    EXPECT_EQ(page.item->typeId, kDemingType);
    // The name: each method with its replicate, then the other.
    EXPECT_EQ(std::u16string(page.item->name), u"X1, X2 - Y1");
    // Each of the three items carries the complete block, settings and both graph records
    // included, so the same checks must hold for all three.
    for (const std::vector<uint8_t>* blob : {&page.blob, &scatter->blob, &residual->blob}) {
        // The size is part of the saved format, as are the offsets read below. A change here means
        // that blocks already saved no longer fit.
        ASSERT_EQ(blob->size(), 56376u);
        EXPECT_EQ(BlockName(*blob, B::MethodX), u"X1");
        EXPECT_EQ(BlockName(*blob, B::MethodY), u"Y1");
        EXPECT_EQ(BlockName(*blob, B::ReplicateX), u"X2");
        EXPECT_EQ(BlockName(*blob, B::ReplicateY), u"");
        EXPECT_EQ(BlockReal(*blob, B::CvY), 4.5);
        // An empty CV field is stored as the missing marker and not as 0, which would be a real CV
        // with an error variance of 0.
        EXPECT_EQ(BlockReal(*blob, B::CvX), kNone);
        EXPECT_EQ((*blob)[B::ScatterWanted], 1);
        EXPECT_EQ((*blob)[B::ResidualWanted], 1);
        EXPECT_EQ((*blob)[B::LogX], 0);
        // Both graph records stored: their font size is set.
        EXPECT_NE(BlockInt32(*blob, B::ScatterGraph + kTextSizeOffset), 0);
        EXPECT_NE(BlockInt32(*blob, B::ResidualGraph + kTextSizeOffset), 0);
        // Spot check that this stretch of the block stays zero. The step of 97 is odd, so the 308
        // samples fall on every position within a 2, 4 or 8 byte value; it does not look at each
        // byte.
        for (uint32_t i = 3168; i < 32976; i += 97) EXPECT_EQ((*blob)[i], 0) << i;
    }
}

// Both graphs, one, none.
TEST_F(DemingRuns, TheGraphChoices)
{
    const struct {
        bool scatter, residuals;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        RunCapture run;
        Run({u"X", u"Y", u"", u"", u"5", u"5", c.scatter, c.residuals}, run);
        // The page comes in all four cases, even when no graph is wanted.
        EXPECT_EQ(run.pages.size(), 1u);
        EXPECT_EQ(GraphOfKind(run, kDemingScatterKind) != nullptr, c.scatter);
        EXPECT_EQ(GraphOfKind(run, kDemingResidualKind) != nullptr, c.residuals);
        // The two flags add up as 0 or 1 each, so the expected number of graphs is 0, 1 or 2.
        EXPECT_EQ(run.graphs.size(), static_cast<size_t>(c.scatter + c.residuals));
        // Off is remembered as well as on: the setting must read 0 after a run with the box
        // cleared.
        EXPECT_EQ(ReadScriptSetting(S::DemingScatter), c.scatter ? 1 : 0);
        EXPECT_EQ(ReadScriptSetting(S::DemingResiduals), c.residuals ? 1 : 0);
        harness().CloseResultsWindows();
    }
}

// The dialog refuses a method without replicates and without a CV.
TEST_F(DemingRuns, TheDialogRefusesAMissingCv)
{
    RunCapture run;
    // X has neither a replicate nor a CV here. The harness is called directly because Run would
    // report the dialog left open as a failure, and that is the very result expected.
    harness().RunMenuCommand(ID_STATISTICS_DEMING_REGRESSION, IDD_VARS_DEMING, run,
                             Answer({u"X", u"Y", u"", u"", u"5", u""}));
    EXPECT_TRUE(run.pages.empty());
    EXPECT_TRUE(run.graphs.empty());
    // OK refused: the dialog stays open until the harness ends it.
    EXPECT_FALSE(run.unansweredDialogs.empty());
}

// Too few pairs, and the samples too small for estimates.
TEST_F(DemingRuns, SmallSamples)
{
    // X holds 1 to 6, so the filter "X<4" keeps 3 pairs and "X<6" keeps 5. From 3 pairs on there
    // is a report, whose message depends on the size; the cases with no data have no message to
    // compare.
    const struct {
        const char* filter;
        int32_t n;
        bool noData;
        const char16_t* message;
    } cases[] = {
        {"", 0, true, nullptr},
        {"X<3", 2, true, nullptr},
        {"X<4", 3, false, u"The sample size is too small for estimates."},
        {"X<5", 4, false, u"The regression could not be computed."},
        {"X<6", 5, false, u"The regression could not be computed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        RunCapture run;
        Dialog d{u"X", u"Y", u"", u"", u"5", u""};
        // With no filter to empty the sample, the text column G is named as X. It gives no
        // numbers, so no pair is left.
        if (c.n == 0) d = {u"G", u"Y", u"", u"", u"5", u"5"};
        // The callback first gives the ordinary answers, then overwrites the CV of X with 6 and
        // adds the filter. It may capture by reference because the dialog is answered before
        // RunMenuCommand returns.
        harness().RunMenuCommand(ID_STATISTICS_DEMING_REGRESSION, IDD_VARS_DEMING, run, [&](HWND dialog) {
            Answer(d)(dialog);
            SetDlgItemTextW(dialog, IDC_VARS_NUMBER_7010, u"6");
            // Widens the filter character by character, which is correct for plain ASCII text such
            // as these filters.
            const std::u16string filter(c.filter, c.filter + std::strlen(c.filter));
            SetDlgItemTextW(dialog, IDC_VARS_CRITERION, reinterpret_cast<LPCWSTR>(filter.c_str()));
        });
        EXPECT_TRUE(run.graphs.empty());
        ASSERT_EQ(run.pages.size(), 1u);
        const ParsedPage& page = run.pages[0].parsed;
        const std::string cells = page.CellsText();
        if (c.noData) {
            // A run without data still shows a page, but no saved item goes with it, so there is
            // nothing to re-run.
            EXPECT_FALSE(run.pages[0].item.has_value());
            continue;
        }
        EXPECT_EQ(page.ValueOf(u"Sample size"), FromUtf8(std::to_string(c.n))) << cells;
        EXPECT_NE(cells.find(Utf8(c.message)), std::string::npos) << cells;
        // The means never reached are empty; the entered CVs are shown.
        const std::vector<std::u16string>* x = nullptr;
        for (const PageTable& t : page.tables)
            for (const auto& row : t.rows)
                if (row.size() == 3 && row[0] == u"Method X") x = &row;
        ASSERT_NE(x, nullptr) << cells;
        EXPECT_EQ((*x)[1], u"");
        // The 6 set in the callback appears with two decimals even though no fit was made, while
        // the mean beside it stays empty.
        EXPECT_EQ((*x)[2], u"6.00");
        // A value that was never computed must be shown as an empty cell; printed as 0.0000 it
        // would pass for a result.
        EXPECT_EQ(cells.find("0.0000"), std::string::npos) << cells;
        harness().CloseResultsWindows();
    }
}

// An error variance that is not finite and positive gives no line: a block
// re-run without its CV of Y and without replicates of Y, X centred on 0
// with a CV (its error variance 0), replicates all equal.
TEST_F(DemingRuns, AnErrorVarianceOfNoneOrZeroGivesNoLine)
{
    RunCapture first;
    Run({u"X", u"Y", u"", u"", u"5", u"5"}, first);
    ASSERT_EQ(first.pages.size(), 1u);
    // Item and block are copied out of the capture, because the block is edited below and both are
    // used after the results windows are closed.
    const SavedAnalysis item = *first.pages[0].item;
    std::vector<uint8_t> blob = first.pages[0].blob;
    harness().CloseResultsWindows();
    // The dialog refuses this input, so the only way to reach the calculation without an error for
    // Y is to edit the saved block.
    SetBlockReal(blob, B::CvY, kNone);
    RunCapture missing;
    // The re-run itself succeeds. That no line could be fitted is told on the page, not by the
    // return value.
    ASSERT_TRUE(harness().Rerun(item, blob, false, missing));
    EXPECT_TRUE(missing.graphs.empty());
    ASSERT_EQ(missing.pages.size(), 1u);
    EXPECT_NE(missing.pages[0].parsed.CellsText().find("The regression could not be computed."), std::string::npos);
    harness().CloseResultsWindows();

    RunCapture centred;
    // C1 is -3, -2, -1, 1, 2, 3 with a mean of 0, and 5 percent of 0 is an error SD of 0. The
    // ordinary route through the dialog accepts this, so the calculation has to catch it.
    Run({u"C1", u"C2", u"", u"", u"5", u"5"}, centred);
    EXPECT_TRUE(centred.graphs.empty());
    ASSERT_EQ(centred.pages.size(), 1u);
    EXPECT_NE(PageOf(centred).parsed.CellsText().find("The regression could not be computed."), std::string::npos);
    harness().CloseResultsWindows();

    // Replicates all equal to the first measurements: CVs of 0.
    RunCapture equal;
    // Both CVs are left empty, so the errors come from the replicates alone, and X - XC and Y - YC
    // are 0 in every row.
    Run({u"X", u"Y", u"XC", u"YC", u"", u""}, equal);
    EXPECT_TRUE(equal.graphs.empty());
    ASSERT_EQ(equal.pages.size(), 1u);
    EXPECT_NE(PageOf(equal).parsed.CellsText().find("The regression could not be computed."), std::string::npos);
    harness().CloseResultsWindows();
}

// A leave-one-out fit without a slope (Sxy 0 without pair 6): the
// estimates stay, the SEs and the limits are empty.
TEST_F(DemingRuns, ALeaveOneOutFitWithoutASlope)
{
    RunCapture run;
    // Without pair 6, Z1 is 1 to 5 with mean 3 and Z2 is 3, 1, 2, 1, 3 with mean 2. The products
    // of the deviations are -2, 1, 0, -1 and 2, which sum to 0.
    Run({u"Z1", u"Z2", u"", u"", u"5", u"5"}, run);
    const CapturedGraph* scatter = GraphOfKind(run, kDemingScatterKind);
    ASSERT_NE(scatter, nullptr);
    const P& p = RecordOf(*scatter);
    // deming(1:6, c(3, 1, 2, 1, 3, 9), cvx = 5, cvy = 5): a and b.
    ExpectNear(p.intercept, -4.2812987657953592, "intercept");
    ExpectNear(p.slope, 2.1279901235605787, "slope");
    ExpectNear(p.residualSd, 1.49765547799138, "residual SD");
    // The jackknife SE needs all n leave-one-out fits. One fit without a slope therefore leaves
    // the SE missing, and the limits built on it too; it is not worked out from the other five.
    EXPECT_EQ(p.seSlope, kNone);
    EXPECT_EQ(p.slopeLow, kNone);
    EXPECT_EQ(p.interceptHigh, kNone);
    const auto* slope = PageOf(run).parsed.FindRow(u"Slope");
    ASSERT_NE(slope, nullptr);
    ASSERT_EQ(slope->size(), 4u);
    EXPECT_EQ((*slope)[1], u"2.1280");
    EXPECT_EQ((*slope)[2], u"");
    EXPECT_EQ((*slope)[3], u"");
    // The whole HTML is searched, since a missing number that slipped into any formula could be
    // printed anywhere on the page.
    EXPECT_EQ(PageOf(run).html.find("NaN"), std::string::npos);
}

// Re-runs: unchanged (the stored axes kept), with edit (set up anew), and
// a block from another document.
TEST_F(DemingRuns, ReRunsWithAndWithoutEdit)
{
    RunCapture first;
    Run(kFixtures[0].dialog, first);
    const CapturedGraph* scatter = GraphOfKind(first, kDemingScatterKind);
    ASSERT_NE(scatter, nullptr);
    // These copies serve every re-run below. The block is changed in steps, and some steps build
    // on the one before, so their order matters.
    const SavedAnalysis item = *first.pages[0].item;
    std::vector<uint8_t> blob = first.pages[0].blob;
    harness().CloseResultsWindows();
    // A stored X axis that still holds the data: kept.
    GraphRecord stored{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + B::ScatterGraph, kGraphRecordSize, stored));
    // 0..12 in steps of 2: seven ticks.
    SetRecordDouble(stored, kXEndOffset, 12);
    // End, step and tick count have to agree: 12 / 2 + 1 = 7. An end of 12 also works as a mark,
    // since a set-up made anew gives another end, as the edited re-run shows.
    SetRecordDouble(stored, kXStepOffset, 2);
    SetRecordInt32(stored, kXTickCountOffset, 7);
    WriteGraphRecordBytes(stored, blob.data() + B::ScatterGraph);
    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(item, blob, false, kept));
    ASSERT_EQ(kept.pages.size(), 1u);
    ASSERT_EQ(kept.graphs.size(), 2u);
    const CapturedGraph* again = GraphOfKind(kept, kDemingScatterKind);
    ASSERT_NE(again, nullptr);
    // The 12 has survived, so the stored axis was used and not set up again. The fit itself is
    // still computed and compared with R.
    EXPECT_EQ(GetRecordDouble(*again->graph, kXEndOffset), 12);
    ExpectOracle(RecordOf(*again), kFixtures[0]);
    // A re-run keeps the id of the item it came from, which ties the new page to the old analysis.
    EXPECT_EQ(kept.pages[0].item->id, item.id);
    harness().CloseResultsWindows();

    // With edit: the residual plot dropped, the scatter diagram set up anew.
    RunCapture edited;
    // The answers are queued before Rerun opens the dialog. Only the residual box is touched;
    // everything else in the dialog stays as the saved block filled it in.
    QvAnswerDialog(IDD_VARS_DEMING);
    QvAnswerSetCheck(IDC_VARS_BOX_7041, BST_UNCHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(item, blob, true, edited));
    ASSERT_EQ(edited.graphs.size(), 1u);
    EXPECT_NE(GetRecordDouble(*edited.graphs[0].graph, kXEndOffset), 12);
    ASSERT_EQ(edited.pages.size(), 1u);
    // The choice made in the dialog goes into the new item's block, so the next re-run will leave
    // the residual plot out as well.
    EXPECT_EQ(edited.pages[0].blob[B::ResidualWanted], 0);
    harness().CloseResultsWindows();

    // Another document's block: an unterminated name and flags of any
    // byte value.
    blob[B::LogX] = 0;
    blob[B::ScatterWanted] = 0x7F;
    // Fills all 264 units of the filter with X and leaves no terminator. The reader has to stop at
    // the field's end by itself.
    for (uint32_t i = B::Filter; i < B::Filter + 528; i += 2) {
        blob[i] = 'X';
        blob[i + 1] = 0;
    }
    RunCapture odd;
    // The return value is left unchecked on purpose of neither outcome: what counts is that the
    // run ends with a page and without graphs.
    harness().Rerun(item, blob, false, odd);
    EXPECT_TRUE(odd.graphs.empty());
    ASSERT_EQ(odd.pages.size(), 1u);
    harness().CloseResultsWindows();

    // Groups from the block: the legend lists them.
    blob = first.pages[0].blob;
    SetBlockName(blob, B::MethodX, u"G1");
    SetBlockName(blob, B::MethodY, u"G2");
    SetBlockName(blob, B::Grouping, u"G");
    // Zeroes the block from the scatter record to its end, so the axes and texts made for X and Y
    // are not carried over to G1 and G2.
    std::fill(blob.begin() + B::ScatterGraph, blob.end(), 0);
    RunCapture grouped;
    ASSERT_TRUE(harness().Rerun(item, blob, false, grouped));
    const CapturedGraph* groups = GraphOfKind(grouped, kDemingScatterKind);
    ASSERT_NE(groups, nullptr);
    const P& g = RecordOf(*groups);
    EXPECT_TRUE(g.groupingActive);
    EXPECT_EQ(g.groupCount, 3);
    // The expected values are those of all nine pairs in one fit: grouping changes markers and
    // legend, not the regression.
    ExpectOracle(g, kFixtures[6]);
    const CapturedGraph* residuals = GraphOfKind(grouped, kDemingResidualKind);
    ASSERT_NE(residuals, nullptr);
    EXPECT_TRUE(RecordOf(*residuals).groupingActive);
    EXPECT_EQ(GetRecordByte(*groups->graph, kLegendTextModeOffset), 0);
    PaintGraph(*groups);
    PaintGraph(*residuals);
    EXPECT_TRUE(SaveGraphPicture(*groups, PictureFolder() + "/deming-groups.png"));
    EXPECT_TRUE(SaveGraphPicture(*residuals, PictureFolder() + "/deming-groups-residuals.png"));
    harness().CloseResultsWindows();

    // Both axes logarithmic: the fit as read, the points and the lines on
    // log10 of their values.
    blob[B::LogX] = 1;
    // The graph records are still the zeroed ones from the step before, so the axes are set up
    // afresh for the logarithms.
    blob[B::LogY] = 1;
    RunCapture logarithmic;
    ASSERT_TRUE(harness().Rerun(item, blob, false, logarithmic));
    const CapturedGraph* logScatter = GraphOfKind(logarithmic, kDemingScatterKind);
    ASSERT_NE(logScatter, nullptr);
    // The record must still match the fit on the values as read, which shows that the logarithm is
    // applied to the picture and not to the regression.
    ExpectOracle(RecordOf(*logScatter), kFixtures[6]);
    EXPECT_NEAR(GetRecordDouble(*logScatter->graph, kXStartOffset), 0, 1e-12);
    // The axis is held in log10 units, so 0 to 2 stands for 1 to 100. The data of 5 to 21 lie at
    // about 0.70 to 1.32 on it.
    EXPECT_NEAR(GetRecordDouble(*logScatter->graph, kXEndOffset), 2, 1e-12);
    const auto* equation = logarithmic.pages[0].parsed.FindRow(u"Parameter");
    EXPECT_NE(equation, nullptr);
    EXPECT_NE(logarithmic.pages[0].parsed.CellsText().find("log(y) = "), std::string::npos);
    EXPECT_NE(logarithmic.pages[0].parsed.CellsText().find(" log(x)"), std::string::npos);
    PaintGraph(*logScatter);
    EXPECT_TRUE(SaveGraphPicture(*logScatter, PictureFolder() + "/deming-log.png"));
    const CapturedGraph* logResiduals = GraphOfKind(logarithmic, kDemingResidualKind);
    ASSERT_NE(logResiduals, nullptr);
    PaintGraph(*logResiduals);
}

// The set-up's ranges: the origin taken in near the data, one range for
// both axes, the legend in the emptiest corner.
TEST(DemingSetUp, TheAxisRanges)
{
    // Each case starts from the joint range of X and Y. 80 to 160 stays as it is, being far from
    // 0; 10 to 100 is widened to 0 to 100; -5 to 100 already holds 0; -30 to -5 lies wholly below
    // 0 and is kept.
    const struct {
        double x[2], y[2];
        double low, high;
    } cases[] = {
        {{90, 150}, {80, 160}, 80, 160},
        {{10, 100}, {12, 90}, 0, 100},
        {{10, 100}, {-5, 90}, -5, 100},
        {{-20, -10}, {-30, -5}, -30, -5},
    };
    for (const auto& c : cases) {
        P p{};
        p.graphKind = kDemingScatterKind;
        p.xMin = c.x[0];
        p.xMax = c.x[1];
        p.yMin = c.y[0];
        p.yMax = c.y[1];
        double xl = 0, xh = 0, yl = 0, yh = 0;
        DemingAxisRanges(p, xl, xh, yl, yh);
        EXPECT_EQ(xl, c.low);
        EXPECT_EQ(yl, c.low);
        EXPECT_EQ(xh, c.high);
        EXPECT_EQ(yh, c.high);
        // The residual plot keeps its own ranges.
        p.graphKind = kDemingResidualKind;
        DemingAxisRanges(p, xl, xh, yl, yh);
        // The four variables still hold the common range of the call before, so this shows they
        // are overwritten: in the first case the lower X end goes from 80 back to 90.
        EXPECT_EQ(xl, c.x[0]);
        EXPECT_EQ(yh, c.y[1]);
    }
    P r{};
    r.residualSd = 0.5;
    // With a residual SD of 0.5 the limit is 4 * 0.5 = 2.0. The comparison is strict and ignores
    // the sign, so 2.0 and -2.0 are both still ordinary.
    EXPECT_FALSE(IsDemingOutlyingResidual(r, 2.0));
    EXPECT_FALSE(IsDemingOutlyingResidual(r, -2.0));
    EXPECT_TRUE(IsDemingOutlyingResidual(r, 2.0000001));
}

// 90..150 against 80..160: both axes 80..160, X in steps of 20, Y of 10;
// data along the diagonal put the legend in the upper left corner.
TEST_F(DemingRuns, TheScalesAndTheLegendCorner)
{
    // Replaces the sheet that SetUp built. The joint range of the two columns is that of the first
    // case in the test of the axis ranges, here followed through to the finished graph.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {90, 100, 110, 120, 130, 140, 150}),
                                          NumberColumn(u"B", {80, 98, 112, 119, 133, 141, 160})}));
    RunCapture run;
    Run({u"A", u"B", u"", u"", u"5", u"5"}, run);
    const CapturedGraph* scatter = GraphOfKind(run, kDemingScatterKind);
    ASSERT_NE(scatter, nullptr);
    const GraphRecord& g = *scatter->graph;
    EXPECT_EQ(GetRecordDouble(g, kXStartOffset), 80);
    EXPECT_EQ(GetRecordDouble(g, kXEndOffset), 160);
    EXPECT_EQ(GetRecordDouble(g, kYStartOffset), 80);
    EXPECT_EQ(GetRecordDouble(g, kYEndOffset), 160);
    EXPECT_EQ(GetRecordDouble(g, kXStepOffset), 20);
    EXPECT_EQ(GetRecordDouble(g, kYStepOffset), 10);
    EXPECT_EQ(GetRecordByte(g, kLegendAnchorOffset), 1);
    WCHAR text[kLegendFreeTextCapacity] = {};
    GetRecordText(g, kLegendFreeTextOffset, kLegendFreeTextCapacity, WideSpan(text));
    EXPECT_NE(std::u16string(text).find(u"n = 7"), std::u16string::npos) << Utf8(text);
    WCHAR title[kLabelTextCapacity] = {};
    GetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"A");
    // The residual plot's Y title says so.
    const CapturedGraph* residual = GraphOfKind(run, kDemingResidualKind);
    ASSERT_NE(residual, nullptr);
    // The residual plot is a graph with a record of its own, and the title buffer is simply used
    // again for its text.
    GetRecordText(*residual->graph, kLabelText3Offset, kLabelTextCapacity, WideSpan(title));
    EXPECT_EQ(std::u16string(title), u"B (residuals)");
    // With replicates the axis names both.
    ComposeMethodAxisTitle(WideView(u"X1"), WideView(u"X2"), WideSpan(title, kLabelTextCapacity - 1));
    EXPECT_EQ(std::u16string(title), u"Mean of X1 and X2");
}

// A click near a point names its case; a double click then shows it; after
// a data change neither.
TEST_F(DemingRuns, PopUpUntilTheDataChange)
{
    // With a clock under the test's control, the times of the worksheet, the run and the later
    // data change are certain to differ. On the real clock they could fall together and the order
    // would be lost.
    QvSetTestClock(1000000, nullptr);
    // The sheet is built again so that its time comes from the test clock and not from the real
    // one used in SetUp.
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    QvAdvanceTestClock(1);
    RunCapture run;
    Run(kFixtures[0].dialog, run);
    const CapturedGraph* graph = GraphOfKind(run, kDemingScatterKind);
    ASSERT_NE(graph, nullptr);
    // The graph is painted before the view is read, since the plot rectangle and the scales are
    // needed to turn data values into pixels.
    PaintGraph(*graph);
    const P& r = RecordOf(*graph);
    const GraphViewState& view = graph->state->view;
    // Row 4: X 4, Y 4.2.
    const int32_t x = view.plot.left + static_cast<int32_t>(std::trunc(
                                           (4 - GetRecordDouble(*graph->graph, kXStartOffset)) * view.xScale + 0.5));
    // Adding 0.5 before cutting off the fraction rounds to the nearest pixel. Y is subtracted from
    // the bottom edge because pixel rows count downwards while the axis grows upwards.
    const int32_t y = view.plot.bottom - static_cast<int32_t>(std::trunc(
                                             (4.2 - GetRecordDouble(*graph->graph, kYStartOffset)) * view.yScale + 0.5));
    // One pixel off in both directions must still find the point.
    EXPECT_TRUE(ClickGraph(*graph, x + 1, y - 1));
    EXPECT_EQ(r.pointedRow, 4);
    EXPECT_NE(GraphPopupText(*graph).find(u"4"), std::u16string::npos) << Utf8(GraphPopupText(*graph));
    // The position -1, -1 stands for the double click, which acts on the row picked by the last
    // click and not on a place in the graph.
    EXPECT_TRUE(ClickGraph(*graph, -1, -1));
    // A click away from the points also forgets the row picked before, which is why the next
    // double click finds nothing to show.
    EXPECT_FALSE(ClickGraph(*graph, view.plot.left - 100, view.plot.top - 100));
    EXPECT_EQ(r.pointedRow, 0);
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    // The clock moves on before the stamp, so the data change is later than the run. A row number
    // in the graph may then no longer mean the same case.
    QvAdvanceTestClock(1);
    StampDataChange();
    EXPECT_FALSE(ClickGraph(*graph, -1, -1));
    EXPECT_FALSE(ClickGraph(*graph, x, y));
    EXPECT_EQ(r.popup, nullptr);
    // Gives the real clock back, so the tests that follow do not run on a stopped one.
    QvReleaseTestClock();
}

// Two markers on one spot: the first pair of the data is taken.
TEST_F(DemingRuns, OverlappingMarkersTakeTheFirstPair)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {1, 2, 3, 3, 5, 6, 7}),
                                          NumberColumn(u"B", {1.2, 2.1, 2.9, 2.9, 5.2, 5.8, 7.1})}));
    RunCapture run;
    Run({u"A", u"B", u"", u"", u"5", u"5"}, run);
    const CapturedGraph* graph = GraphOfKind(run, kDemingScatterKind);
    ASSERT_NE(graph, nullptr);
    PaintGraph(*graph);
    const GraphViewState& view = graph->state->view;
    const int32_t x = view.plot.left + static_cast<int32_t>(std::trunc(
                                           (3 - GetRecordDouble(*graph->graph, kXStartOffset)) * view.xScale + 0.5));
    const int32_t y = view.plot.bottom - static_cast<int32_t>(std::trunc(
                                             (2.9 - GetRecordDouble(*graph->graph, kYStartOffset)) * view.yScale + 0.5));
    // Rows 3 and 4 both hold 3 and 2.9, so this pixel hits two markers at the same distance and
    // only the order of the pairs can decide.
    EXPECT_TRUE(ClickGraph(*graph, x, y));
    EXPECT_EQ(RecordOf(*graph).pointedRow, 3);
}

// First runs to the end and counts how often the calculation polls for Esc, then repeats the run
// with Esc pressed at points spread over that count. A stopped run must leave neither a page nor a
// graph, wherever it was stopped.
TEST_F(DemingRuns, EscStopsTheRunWithoutAWindow)
{
    std::vector<double> a, b, c;
    // The values come from a formula, so the number of polls is the same in each run. A runs from
    // 10 to below 111, B follows it with a small extra spread, and C is A + 0.5 as the replicate
    // of X.
    for (int32_t i = 0; i < 20000; ++i) {
        a.push_back(10 + std::fmod(i * 7.3, 101.0));
        b.push_back(11 + std::fmod(i * 7.3, 101.0) + std::fmod(i * 3.1, 2.0));
        c.push_back(10.5 + std::fmod(i * 7.3, 101.0));
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", a), NumberColumn(u"B", b), NumberColumn(u"C", c)}));
    const Dialog d{u"A", u"B", u"C", u"", u"5", u"", false, false};
    RunCapture counted;
    // The count runs on from earlier operations, so the polls of this run are the difference of
    // two readings.
    const uint64_t before = LongOperationPollCount();
    Run(d, counted);
    const int32_t polls = static_cast<int32_t>(LongOperationPollCount() - before);
    EndLongOperation();
    ASSERT_EQ(counted.pages.size(), 1u);
    // More than 8 polls are needed so that polls / 8 below is at least 1. With 100 polls, Esc
    // would come at 1, 12, 25, 50, 75 and 99.
    ASSERT_GT(polls, 8);
    harness().CloseResultsWindows();
    // Reading, the error variances, the fit, the correlation and the
    // jackknife each poll.
    for (int32_t poll : {1, polls / 8, polls / 4, polls / 2, 3 * polls / 4, polls - 1}) {
        SCOPED_TRACE(poll);
        RunCapture stopped;
        PressEscAtPoll(static_cast<uint64_t>(poll));
        Run(d, stopped);
        // Poll 0 takes the key press back, so it cannot strike in a later run.
        PressEscAtPoll(0);
        EndLongOperation();
        EXPECT_TRUE(stopped.graphs.empty());
        EXPECT_TRUE(stopped.pages.empty());
        harness().CloseResultsWindows();
    }
}

// --- the paint, read back from SVG ---

class DemingPictures : public DemingRuns {
protected:
    // All pictures have the same size, since the line checks below allow differences counted in
    // pixels.
    static constexpr int32_t kWidth = 1200, kHeight = 900;
    // Paints the graph's window into an SVG file in the test's folder and returns the shapes read
    // back from it, in the order they were drawn.
    std::vector<SvgShape> Picture(const CapturedGraph& graph, const std::string& name)
    {
        return distplots_svg::RenderGraphSvg(graph.window, kWidth, kHeight,
                                             qvtest::ConfigFolder() + "/" + name + ".svg");
    }
};

// The sloping lines of a picture: their left and right x.
std::vector<std::pair<double, double>> SlopingLines(const std::vector<SvgShape>& shapes)
{
    std::vector<std::pair<double, double>> lines;
    for (const SvgShape& s : distplots_svg::Named(shapes, "line")) {
        // Horizontal and vertical lines, such as axes and ticks, are dropped, which leaves the
        // identity line and the Deming line. A fitted line that came out exactly level would be
        // dropped too.
        if (s.Number("x1") == s.Number("x2") || s.Number("y1") == s.Number("y2")) continue;
        lines.push_back({std::min(s.Number("x1"), s.Number("x2")), std::max(s.Number("x1"), s.Number("x2"))});
    }
    return lines;
}

// The identity line spans the axis; the Deming line the data's X range,
// the whole axis after the window's extend-line option.
TEST_F(DemingPictures, TheDemingLineSpansTheDataOrTheAxis)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"A", {90, 100, 110, 120, 130, 140, 150}),
                                          NumberColumn(u"B", {91, 99, 111, 119, 131, 139, 151})}));
    RunCapture run;
    Run({u"A", u"B", u"", u"", u"5", u"5", true, false}, run);
    ASSERT_EQ(run.graphs.size(), 1u);
    const CapturedGraph& graph = run.graphs[0];
    std::vector<std::pair<double, double>> lines = SlopingLines(Picture(graph, "deming-line"));
    ASSERT_EQ(lines.size(), 2u);
    // Sorted by width with the widest first, so lines[0] is the identity line whichever of the two
    // was drawn first.
    std::sort(lines.begin(), lines.end(), [](auto a, auto b) { return a.second - a.first > b.second - b.first; });
    // The identity spans the X axis; the Deming line the data's 90..150.
    const double start = GetRecordDouble(*graph.graph, kXStartOffset);
    const double span = GetRecordDouble(*graph.graph, kXEndOffset) - start;
    const double axis = lines[0].second - lines[0].first;
    // The data cover 150 - 90 = 60 units of the axis. On an axis 80 units long the Deming line
    // would therefore be three quarters as wide as the identity line, with 2 pixels allowed for
    // rounding.
    EXPECT_NEAR(lines[1].second - lines[1].first, axis * 60 / span, 2);
    EXPECT_NEAR(lines[1].first - lines[0].first, axis * (90 - start) / span, 2);
    // Sends the window the command itself, so the option goes through its own handler. The change
    // is then read from the graph's record.
    SendMessageW(graph.window, kGraphCommandMessage, kCmdGraphTypeOption, 0);
    EXPECT_NE(GetRecordByte(*graph.graph, kGraphTypeOptionOffset), 0);
    // The width is kept now, because lines is overwritten by the second picture.
    const double within = lines[1].second - lines[1].first;
    lines = SlopingLines(Picture(graph, "deming-line-extended"));
    ASSERT_EQ(lines.size(), 2u);
    // Drawn second, now over the whole axis as the identity is.
    EXPECT_NEAR(lines[1].first, lines[0].first, 2);
    EXPECT_NEAR(lines[1].second, lines[0].second, 4);
    EXPECT_GT(lines[1].second - lines[1].first, within);
    EXPECT_TRUE(SaveGraphPicture(graph, PictureFolder() + "/deming-scatter.png"));
}

// A residual exactly 4 residual SDs out is an ordinary point; one beyond
// is marked with the far residuals' symbol.
TEST_F(DemingPictures, OnlyResidualsBeyondFourSdsAreMarked)
{
    RunCapture run;
    Run({u"O1", u"O2", u"", u"", u"2", u"2", false, true}, run);
    ASSERT_EQ(run.graphs.size(), 1u);
    const CapturedGraph& graph = run.graphs[0];
    // The record is taken as writable: the test changes the residual SD under the open window, and
    // the next picture is painted from the changed value.
    P& p = *static_cast<P*>(graph.parameters);
    // The largest residual, as the record holds it, made exactly 4 SDs.
    int32_t far = 1;
    // The points count from 1 to n, so the loop includes n and the search starts with 1 as the
    // largest so far.
    for (int32_t i = 1; i <= p.n; ++i)
        if (std::fabs(p.points[i].y) > std::fabs(p.points[far].y)) far = i;
    // Dividing by 4 changes only the exponent of the double, so 4 times the result gives the
    // residual back bit for bit. That puts it exactly on the limit, where the strict comparison
    // must say no.
    p.residualSd = std::fabs(p.points[far].y) / 4.0;
    ASSERT_FALSE(IsDemingOutlyingResidual(p, p.points[far].y));
    // Ordinary points get a circle and far residuals a square, so the two can be told apart by the
    // kind of SVG shape.
    GraphStyleTable(*graph.graph)[500] = kMarkerFilledCircle;
    GraphStyleTable(*graph.graph)[1300] = kMarkerFilledSquare;
    // Counts rectangles and polygons, which may include parts of the graph other than markers. The
    // test therefore compares two counts and does not expect a fixed number.
    auto squares = [&](const char* name) {
        const std::vector<SvgShape> shapes = Picture(graph, name);
        int32_t count = 0;
        for (const SvgShape& s : shapes)
            if (s.name == "rect" || s.name == "polygon") ++count;
        return count;
    };
    const int32_t ordinary = squares("deming-residual-4sd");
    // Makes the SD smaller by a few parts in 100 million, just enough to put the same residual
    // beyond the limit. The points do not move, so any additional square comes from the changed
    // marker.
    p.residualSd = std::fabs(p.points[far].y) / 4.0000001;
    ASSERT_TRUE(IsDemingOutlyingResidual(p, p.points[far].y));
    EXPECT_GT(squares("deming-residual-beyond"), ordinary);
    EXPECT_TRUE(SaveGraphPicture(graph, PictureFolder() + "/deming-residuals.png"));
}

} // namespace
