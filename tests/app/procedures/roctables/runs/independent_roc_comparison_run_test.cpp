// The comparison of independent ROC curves, headless: the groups' areas and
// standard errors and every pair's z test against R (r/independent_roc_comparison.R,
// pROC 1.18 and base R), the page's cells, the group order and the
// grouping values that form one group or two, the 25th group, too few
// cases, the pair of a group without a standard error, the block at its
// offsets and the re-run with and without stored graph settings, and the
// graph's curves, markers and legend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/procedure_options.h"
#include "app/document/variables_list.h"
#include "app/framework/script_settings.h"
#include "app/framework/variables_dialog.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/markers.h"
#include "app/procedures/roctables/independent_roc_comparison.h"
#include "app/procedures/roctables/independent_roc_comparison_graph.h"
#include "app/procedures/roctables/independent_roc_comparison_report.h"
#include "app/procedures/roctables/roc_shared.h"
#include "app/shell/language.h"
#include "common/test_folder.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/distplots/svg/graph_svg.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = IndependentRocComparisonBlob;
using S = ScriptSetting;
using R = IndependentRocCurveComparisonRecord;
using distplots_svg::SvgShape;

constexpr double kNa = 1.7976931348623157e308;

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

int32_t Int32At(const std::vector<uint8_t>& b, uint32_t at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                                static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}
std::u16string TextAt(const std::vector<uint8_t>& b, uint32_t at)
{
    std::u16string s;
    for (uint32_t i = at; b[i] != 0 || b[i + 1] != 0; i += 2) s.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
    return s;
}

std::u16string RecordText(const GraphRecord& g, uint32_t offset, uint32_t capacity)
{
    std::vector<WCHAR> text(capacity + 1, 0);
    GetRecordText(g, offset, capacity, WideSpan(text.data(), capacity + 1));
    return std::u16string(text.data());
}

std::u16string Name(const RocSample& s)
{
    WCHAR name[kNameCapacity] = {};
    GetRocSampleName(s, WideSpan(name));
    return std::u16string(name);
}

// From r/independent_roc_comparison.R: group, n+, n-, area, DeLong SE
// (sqrt(var(roc(controls, cases, direction)))), Hanley-McNeil SE, the
// exact interval (qbeta with x = area n).
struct GroupExpected {
    double group;
    int32_t n1, n2;
    double area, deLong, hanley, lower, upper;
};
constexpr GroupExpected kGroups[] = {
    {1, 6, 7, 0.91666666666666663, 0.076536910801531383, 0.077992669033650291, 0.63131823944834997, 0.99730640582402486},
    {2, 5, 6, 0.75, 0.1605545943838973, 0.15357870865808973, 0.41226685546304215, 0.95036473673794264},
    {3, 4, 4, 0.84375, 0.15095184110613999, 0.14678354865668705, 0.44011306894060481, 0.99249377875450551},
    {4, 1, 3, 0.66666666666666663, kNa, 0.27216552697590868, 0.14468998226294194, 0.98084831823560081},
    {5, 10, 10, 0.67000000000000004, 0.12745369529536774, 0.12409270727967851, 0.42730588602643133, 0.86037263225255167},
};
// Pair i, j (1-based), d, the DeLong z of roc.test(r1, r2, method =
// "delong", paired = FALSE) with its normal P 2 * pnorm(-z) (NA for group
// 4's pairs; roc.test itself refers z to a t distribution), the
// Hanley-McNeil z and 2 * pnorm(-abs(d / sqrt(se1^2 + se2^2))).
struct PairExpected {
    int32_t i, j;
    double d, zDeLong, pDeLong, zHanley, pHanley;
};
constexpr PairExpected kPairs[] = {
    {1, 2, 0.16666666666666663, 0.93704443702674856, 0.34873570048523012, 0.96759869511073204, 0.33324482921794263},
    {1, 3, 0.07291666666666663, 0.43083132018171388, 0.6665910244197687, 0.43868217504173895, 0.66089184458958861},
    {1, 4, 0.25, kNa, kNa, 0.88301782313645849, 0.37722664179607279},
    {1, 5, 0.24666666666666659, 1.6591716037586497, 0.097081217889841698, 1.6829629694451793, 0.092382260226522406},
    {2, 3, 0.09375, 0.42541519250199694, 0.67053403286877544, 0.44129581111216143, 0.65899885827432969},
    {2, 4, 0.08333333333333337, kNa, kNa, 0.26666087261682608, 0.78973028242953769},
    {2, 5, 0.07999999999999996, 0.39025680029246212, 0.69634666408404278, 0.40517149109781542, 0.68535145916556561},
    {3, 4, 0.17708333333333337, kNa, kNa, 0.57267007551506899, 0.56686810259309683},
    {3, 5, 0.17374999999999996, 0.87946895781967016, 0.37914705715766855, 0.90396256271349928, 0.36601525299192589},
    {4, 5, 0.0033333333333334103, kNa, kNa, 0.011143780927810062, 0.99110873327440563},
};

struct Choices {
    bool deLong = true;
    bool exact = true;
    bool graph = true;
    bool markers = false;
    const char16_t* filter = u"";
};

class IndependentRocRuns : public ProcedureTest
{
protected:
    void TearDown() override
    {
        FailIndependentRocCurveBuffer(0);
        *ScriptSettingField<uint8_t>(S::RocComparisonShowGraph) = 1;
        *ScriptSettingField<uint32_t>(S::RocMethod) = 1;
        *ScriptSettingField<uint32_t>(S::RocCiMethod) = 0;
        *ScriptSettingField<uint8_t>(S::RocMarkPoints) = 0;
        *ScriptSettingField<uint8_t>(S::RocMarkOptimalPoint) = 0;
        // The dialogs of the family offer the names last accepted: the
        // grouping and the filter of these runs are not the next test's.
        if (ProcedureOptions) {
            SetOptionText(ProcedureOptions, FamilyField::ECriterion, WideView());
            SetOptionText(ProcedureOptions, FamilyField::EName11, WideView());
        }
        ProcedureTest::TearDown();
    }
    // A menu run over the worksheet as it stands.
    void Menu(const Choices& c = {})
    {
        capture = RunCapture{};
        harness().RunMenuCommand(ID_STATISTICS_COMPARISON_OF_INDEPENDENT_ROC_CURVES, IDD_VARS_PREDICTIVE_VALUES, capture,
                                 [c](HWND d) {
                                     SetDlgItemTextW(d, IDC_VARS_NAME_1, u"y");
                                     SetDlgItemTextW(d, IDC_VARS_NAME_7, u"c");
                                     SetDlgItemTextW(d, IDC_VARS_NAME_11, u"g");
                                     SetDlgItemTextW(d, IDC_VARS_CRITERION, c.filter);
                                     CheckDlgButton(d, IDC_VARS_BOX_7040, c.graph ? BST_CHECKED : BST_UNCHECKED);
                                     CheckDlgButton(d, IDC_VARS_BOX_8503, c.markers ? BST_CHECKED : BST_UNCHECKED);
                                     CheckDlgButton(d, IDC_VARS_RADIO_7600, c.deLong ? BST_CHECKED : BST_UNCHECKED);
                                     CheckDlgButton(d, IDC_VARS_RADIO_7601, c.deLong ? BST_UNCHECKED : BST_CHECKED);
                                     CheckDlgButton(d, IDC_VARS_BOX_7602, c.exact ? BST_CHECKED : BST_UNCHECKED);
                                 });
        ReadMissedPages(capture);
    }
    void MenuOn(const std::string& csv, const Choices& c = {})
    {
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
        Menu(c);
    }
    static const R& Record(const CapturedGraph& g) { return *static_cast<const R*>(g.parameters); }
    std::string Cells() const
    {
        return capture.LastPage() ? capture.LastPage()->parsed.CellsText() : std::string();
    }
    static std::vector<SvgShape> Svg(const CapturedGraph& g, const char* name)
    {
        return distplots_svg::RenderGraphSvg(g.window, 1200, 900, qvtest::ConfigFolder() + "/" + name);
    }
};

// Each group's area, standard error and exact interval as R gives them;
// every pair's z and P as roc.test (DeLong) and base R (Hanley-McNeil).
// Under DeLong the group of one positive case has no standard error: its
// pairs show the difference and nothing tested; under Hanley-McNeil they
// get their numbers.
TEST_F(IndependentRocRuns, AreasErrorsAndPairsAsR)
{
    for (const bool deLong : {true, false}) {
        SCOPED_TRACE(deLong ? "DeLong" : "Hanley-McNeil");
        Choices c;
        c.deLong = deLong;
        MenuOn(ReadFixture("independent_roc.csv"), c);
        ASSERT_EQ(capture.pages.size(), 1u);
        const CapturedGraph* graph = capture.LastGraph();
        ASSERT_NE(graph, nullptr);
        const R& r = Record(*graph);
        EXPECT_EQ(r.seMethod, deLong ? 1 : 0);
        ASSERT_EQ(r.sampleCount, 5);
        EXPECT_EQ(r.caseCount, 56);
        for (int32_t k = 1; k <= 5; ++k) {
            const GroupExpected& e = kGroups[k - 1];
            const RocSample& s = *r.samples[k];
            SCOPED_TRACE(k);
            EXPECT_EQ(s.groupValue, e.group);
            EXPECT_EQ(s.positiveCount, e.n1);
            EXPECT_EQ(s.negativeCount, e.n2);
            EXPECT_NEAR(s.area, e.area, 1e-14);
            const double se = deLong ? e.deLong : e.hanley;
            if (se == kNa)
                EXPECT_EQ(s.standardError, kMissingReal);
            else
                EXPECT_NEAR(s.standardError, se, 1e-12);
            double lower = 0, upper = 0;
            RocAreaInterval(0, s.area, s.standardError, e.n1 + e.n2, lower, upper);
            EXPECT_NEAR(lower, e.lower, 1e-10);
            EXPECT_NEAR(upper, e.upper, 1e-10);
            // Group 3's positives lie lower: its curve is turned round.
            EXPECT_EQ(std::u16string(s.direction), k == 3 ? u"<=" : u">");
            ASSERT_NE(s.points, nullptr);
        }
        for (const PairExpected& p : kPairs) {
            SCOPED_TRACE(testing::Message() << p.i << " ~ " << p.j);
            const RocAreaDifference d = CompareRocAreas(*r.samples[p.i], *r.samples[p.j]);
            ASSERT_TRUE(d.exists);
            EXPECT_NEAR(d.d, p.d, 1e-14);
            const double z = deLong ? p.zDeLong : p.zHanley;
            const double pv = deLong ? p.pDeLong : p.pHanley;
            EXPECT_EQ(d.seExists, z != kNa);
            if (z == kNa) continue;
            EXPECT_NEAR(d.z, z, 1e-10);
            EXPECT_NEAR(d.p, pv, 1e-10);
        }
        // The page: the group of one positive case shows dashes; its pair
        // with group 1 the difference and, under DeLong, dashes.
        const std::string cells = Cells();
        EXPECT_NE(cells.find("1 | 6 | 7 | 0.917 | "), std::string::npos) << cells;
        EXPECT_NE(cells.find("4 | 1 | 3 | - | - | -"), std::string::npos) << cells;
        EXPECT_NE(cells.find("1 ~ 4"), std::string::npos) << cells;
        EXPECT_NE(cells.find("Difference between areas | 0.250"), std::string::npos) << cells;
        const bool dashes = cells.find("Standard error | -\n95% confidence interval | -\nz statistic | -\n"
                                       "Significance level | -") != std::string::npos;
        EXPECT_EQ(dashes, deLong) << cells;
        harness().CloseResultsWindows();
    }
}

// The pair of the fault: DeLong, a group of 1 positive and 3 negatives
// against one of 10 and 10; d is shown and nothing tested, never an
// overflowed error with P = 1. Under Hanley-McNeil the pair is tested.
TEST_F(IndependentRocRuns, PairWithoutAStandardErrorShowsOnlyTheDifference)
{
    RocSample one{};
    one.area = 0.66666666666666663;
    one.standardError = kMissingReal;
    RocSample ten{};
    ten.area = 0.67000000000000004;
    ten.standardError = 0.12745369529536774;
    const RocAreaDifference d = CompareRocAreas(one, ten);
    EXPECT_TRUE(d.exists);
    EXPECT_FALSE(d.seExists);
    EXPECT_NEAR(d.d, 0.0033333333333334103, 1e-15);
    one.standardError = 0.27216552697590868;
    ten.standardError = 0.12409270727967851;
    const RocAreaDifference h = CompareRocAreas(one, ten);
    EXPECT_TRUE(h.seExists);
    EXPECT_NEAR(h.z, 0.011143780927810062, 1e-10);
    EXPECT_NEAR(h.p, 0.99110873327440563, 1e-10);
    // A missing area: no difference at all.
    one.area = kMissingReal;
    EXPECT_FALSE(CompareRocAreas(one, ten).exists);
}

// Two perfect tests: d = 0, SE 0, no z row and P = 1.
TEST_F(IndependentRocRuns, EqualPerfectAreasHaveNoZRow)
{
    MenuOn("y,c,g\n5,1,1\n6,1,1\n1,0,1\n2,0,1\n7,1,2\n8,1,2\n3,0,2\n4,0,2\n");
    const CapturedGraph* graph = capture.LastGraph();
    ASSERT_NE(graph, nullptr);
    const R& r = Record(*graph);
    const RocAreaDifference d = CompareRocAreas(*r.samples[1], *r.samples[2]);
    EXPECT_EQ(d.d, 0.0);
    EXPECT_EQ(d.standardError, 0.0);
    EXPECT_EQ(d.p, 1.0);
    const std::string cells = Cells();
    EXPECT_EQ(cells.find("z statistic"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Significance level | P = 1.0000"), std::string::npos) << cells;
}

// The order and identity of groups: labelled first, then numbers, then
// texts ignoring case; x and X one group, 1 and 1.0 one, 1 and 1.0000001
// two; a value of spaces skips its row, a text in the diagnostic column
// too.
TEST_F(IndependentRocRuns, GroupOrderAndIdentity)
{
    const struct {
        const char* rows;  // y,c,g lines after the header
        bool labelTwo;
        std::vector<std::u16string> names;
        int32_t cases;
    } cases[] = {
        {"1,1,b\n2,0,b\n3,1,A\n4,0,A\n5,1,1\n6,0,1\n7,1,2\n8,0,2\n", true, {u"two", u"1", u"A", u"b"}, 8},
        {"1,1,3\n2,0,3\n3,1,1\n4,0,1\n5,1,2\n6,0,2\n", false, {u"1", u"2", u"3"}, 6},
        {"1,1,x\n2,0,X\n3,1,x\n4,0,x\n5,0, \n", false, {u"x"}, 4},
        {"1,1,1\n2,0,1.0\n3,1,1.0000001\n4,0,1\n5,0,1.0000001\n", false, {u"1", u"1"}, 5},
        {"1,1,1\nabc,0,1\n3,0,1\n4,1,1\n5,0,1\n", false, {u"1"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(std::string("y,c,g\n") + c.rows));
        if (c.labelTwo) {
            AddVariableOrFilter(kVariablesList, WideView(u"g"));
            ASSERT_TRUE(SetValueLabel(FindVariable(WideView(u"g")), 2.0, WideView(), WideView(u"two")));
        }
        Menu();
        const CapturedGraph* graph = capture.LastGraph();
        ASSERT_NE(capture.LastPage(), nullptr);
        ASSERT_NE(graph, nullptr);
        const R& r = Record(*graph);
        ASSERT_EQ(r.sampleCount, static_cast<int32_t>(c.names.size()));
        EXPECT_EQ(r.caseCount, c.cases);
        for (int32_t k = 1; k <= r.sampleCount; ++k) EXPECT_EQ(Name(*r.samples[k]), c.names[static_cast<size_t>(k - 1)]);
        harness().CloseResultsWindows();
    }
}

// Group names: a label, a text, a number with 2 decimals and no trailing
// zeros.
TEST(IndependentRocNames, LabelTextOrNumber)
{
    RocSample s{};
    WCHAR label[] = u"treated";
    WCHAR text[] = u"B";
    const struct {
        WCHAR* label;
        WCHAR* text;
        double value;
        std::u16string name;
    } cases[] = {{label, text, 1, u"treated"}, {nullptr, text, kNa, u"B"}, {nullptr, nullptr, 2.5, u"2.5"},
                 {nullptr, nullptr, 3, u"3"},   {nullptr, nullptr, 1.256, u"1.26"}, {nullptr, nullptr, -0.5, u"-0.5"}};
    for (const auto& c : cases) {
        s.label = c.label;
        s.groupText = c.text;
        s.groupValue = c.value;
        EXPECT_EQ(Name(s), c.name);
    }
}

// 24 groups run; a 25th value gives the message page and nothing else.
TEST_F(IndependentRocRuns, TwentyFourGroupsAndNoMore)
{
    for (const int32_t groups : {24, 25}) {
        SCOPED_TRACE(groups);
        std::string csv = "y,c,g\n";
        for (int32_t g = 1; g <= groups; ++g)
            for (int32_t i = 0; i < 4; ++i)
                csv += std::to_string(g + i) + "," + std::to_string(i % 2) + "," + std::to_string(g) + "\n";
        MenuOn(csv);
        ASSERT_EQ(capture.pages.size(), 1u);
        const std::string cells = capture.pages[0].parsed.CellsText();
        if (groups == 24) {
            ASSERT_EQ(capture.graphs.size(), 1u);
            EXPECT_EQ(Record(capture.graphs[0]).sampleCount, 24);
        } else {
            EXPECT_TRUE(capture.graphs.empty());
            EXPECT_NE(cells.find("grouping variable is a group, the number of categories may not exceed 24."),
                      std::string::npos)
                << cells;
            EXPECT_NE(cells.find("g has more than 24 categories."), std::string::npos) << cells;
            EXPECT_FALSE(capture.pages[0].item.has_value());
        }
        harness().CloseResultsWindows();
    }
}

// No group or fewer than 2 positive or negative cases in all: the counts
// and the warning, no group table and no graph.
TEST_F(IndependentRocRuns, TooFewCasesGiveTheWarningOnly)
{
    for (const char* csv : {"y,c,g\n1,1,1\n2,0,1\n3,0,1\n", "y,c,g\n1,1,1\n2,1,2\n3,0,1\n", "y,c,g\n1,1,\n"}) {
        SCOPED_TRACE(csv);
        MenuOn(csv);
        ASSERT_EQ(capture.pages.size(), 1u);
        EXPECT_TRUE(capture.graphs.empty());
        const std::string cells = Cells();
        EXPECT_NE(cells.find("There are not enough cases"), std::string::npos) << cells;
        EXPECT_EQ(cells.find("N+"), std::string::npos) << cells;
        harness().CloseResultsWindows();
    }
}

// A group of 5 positives and 1 negative has no area: dashes in its row
// and in its pairs' difference; one of 1 and 3 has an area.
TEST_F(IndependentRocRuns, GroupWithoutAnArea)
{
    MenuOn("y,c,g\n5,1,1\n6,1,1\n7,1,1\n8,1,1\n9,1,1\n1,0,1\n4,1,2\n1,0,2\n2,0,2\n5,0,2\n");
    const CapturedGraph* graph = capture.LastGraph();
    ASSERT_NE(graph, nullptr);
    const R& r = Record(*graph);
    EXPECT_EQ(r.samples[1]->area, kMissingReal);
    EXPECT_EQ(r.samples[1]->points, nullptr);
    EXPECT_NEAR(r.samples[2]->area, 2.0 / 3.0, 1e-15);
    const std::string cells = Cells();
    EXPECT_NE(cells.find("1 | 5 | 1 | - | - | -"), std::string::npos) << cells;
    EXPECT_NE(cells.find("Difference between areas | -"), std::string::npos) << cells;
}

// Esc while the rows are read, the groups split, sorted and computed or
// their points copied: nothing is shown; without Esc the run shows its
// page and graph.
TEST_F(IndependentRocRuns, EscStopsTheRunWithNothingShown)
{
    // 30,000 rows in 3 groups: the loops poll once every 4,096 steps.
    std::string csv = "y,c,g\n";
    for (int32_t i = 0; i < 30000; ++i)
        csv += std::to_string(i % 97 + 30 * (i % 2)) + "," + std::to_string(i % 2) + "," + std::to_string(i % 3) + "\n";
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
    const uint64_t before = LongOperationPollCount();
    Menu();
    const int64_t polls = static_cast<int64_t>(LongOperationPollCount() - before);
    ASSERT_EQ(capture.pages.size(), 1u);
    ASSERT_EQ(capture.graphs.size(), 1u);
    harness().CloseResultsWindows();
    ASSERT_GT(polls, 20);
    for (const int64_t at : {int64_t{1}, int64_t{2}, polls / 4, polls / 3, polls / 2}) {
        SCOPED_TRACE(at);
        PressEscAtPoll(static_cast<uint64_t>(at));
        Menu();
        PressEscAtPoll(0);
        EXPECT_TRUE(capture.pages.empty());
        EXPECT_TRUE(capture.graphs.empty());
        harness().CloseResultsWindows();
    }
}

// The area interval of method 1 is held within 0..1.
TEST(IndependentRocIntervals, NormalIntervalHeldWithinTheLimits)
{
    double lower = 0, upper = 0;
    RocAreaInterval(1, 0.98, 0.02, 40, lower, upper);
    EXPECT_NEAR(lower, 0.9408, 1e-15);  // R: 0.98 - 1.96 * 0.02
    EXPECT_EQ(upper, 1.0);
}

// The block at its offsets; the re-run of a block without graph settings
// opens the graph with the defaults, one with them keeps them, and an
// edited re-run rewrites the block and the name.
TEST_F(IndependentRocRuns, BlockAndRerun)
{
    Choices c;
    c.deLong = false;
    c.exact = false;
    c.markers = true;
    c.filter = u"y>0";
    MenuOn(ReadFixture("independent_roc.csv"), c);
    ASSERT_EQ(capture.pages.size(), 1u);
    const CapturedPage page = capture.pages[0];
    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kIndependentRocComparisonType);
    EXPECT_EQ(std::u16string(page.item->name), u"y - g, y>0");
    const std::vector<uint8_t>& blob = page.blob;
    ASSERT_EQ(blob.size(), size_t{kIndependentRocComparisonBlockSize});
    EXPECT_EQ(TextAt(blob, B::Variable), u"y");
    EXPECT_EQ(TextAt(blob, B::Filter), u"y>0");
    EXPECT_EQ(TextAt(blob, B::Classification), u"c");
    EXPECT_EQ(TextAt(blob, B::Grouping), u"g");
    EXPECT_EQ(Int32At(blob, B::SeMethod), 0);
    EXPECT_EQ(Int32At(blob, B::CiMethod), 1);
    EXPECT_EQ(blob[B::ShowGraph], 1);
    EXPECT_EQ(blob[B::ShowMarkers], 1);
    // The remembered choices follow the dialog.
    EXPECT_EQ(*ScriptSettingField<uint32_t>(S::RocMethod), 0u);
    EXPECT_EQ(*ScriptSettingField<uint8_t>(S::RocMarkPoints), 1);
    ASSERT_EQ(capture.graphs.size(), 1u);
    const CapturedGraph& g = capture.graphs[0];
    ASSERT_TRUE(g.item.has_value());
    EXPECT_EQ(g.item->id, page.item->id);
    EXPECT_EQ(g.item->kind, 1);
    EXPECT_EQ(g.state->graphType, kIndependentRocComparisonGraphType);
    GraphRecord stored{};
    ASSERT_TRUE(ReadGraphRecordBytes(blob.data() + B::Graph, kGraphRecordSize, stored));
    EXPECT_EQ(ReadGraphAxis(stored, GraphAxis::X).end, 100.0);
    const std::string cells = page.parsed.CellsText();
    harness().CloseResultsWindows();

    // Without stored graph settings: the axes of a new graph.
    std::vector<uint8_t> bare = blob;
    std::fill(bare.begin() + B::Graph, bare.end(), 0);
    RunCapture plain;
    ASSERT_TRUE(harness().Rerun(*page.item, bare, false, plain));
    ReadMissedPages(plain);
    ASSERT_EQ(plain.graphs.size(), 1u);
    ASSERT_NE(plain.LastPage(), nullptr);
    EXPECT_EQ(plain.LastPage()->parsed.CellsText(), cells);
    EXPECT_EQ(ReadGraphAxis(*plain.graphs[0].graph, GraphAxis::Y).end, 100.0);
    harness().CloseResultsWindows();

    // Stored settings whose axes were never set get 0..100, step 20.
    std::vector<uint8_t> unset = blob;
    GraphRecord partial = stored;
    GraphAxisFields none = ReadGraphAxis(partial, GraphAxis::X);
    none.scaleKind = kScaleNotSet;
    none.step = 7;
    WriteGraphAxis(partial, GraphAxis::X, none);
    WriteGraphRecordBytes(partial, unset.data() + B::Graph);
    RunCapture kept;
    ASSERT_TRUE(harness().Rerun(*page.item, unset, false, kept));
    ReadMissedPages(kept);
    ASSERT_EQ(kept.graphs.size(), 1u);
    const GraphAxisFields x = ReadGraphAxis(*kept.graphs[0].graph, GraphAxis::X);
    EXPECT_EQ(x.step, 20.0);
    EXPECT_EQ(x.start, 0.0);
    EXPECT_EQ(x.end, 100.0);
    EXPECT_EQ(x.decimals, 0);
    EXPECT_EQ(x.tickCount, 6);
    EXPECT_EQ(x.minorTickCode, 3);
    harness().CloseResultsWindows();

    // An edited re-run: the dialog's choices into the block and the name.
    RunCapture edited;
    QvAnswerDialog(IDD_VARS_PREDICTIVE_VALUES);
    QvAnswerSetText(IDC_VARS_CRITERION, u"");
    QvAnswerSetCheck(IDC_VARS_RADIO_7600, BST_CHECKED);
    QvAnswerSetCheck(IDC_VARS_RADIO_7601, BST_UNCHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(*page.item, blob, true, edited));
    ReadMissedPages(edited);
    ASSERT_NE(edited.LastPage(), nullptr);
    ASSERT_TRUE(edited.LastPage()->item.has_value());
    EXPECT_EQ(std::u16string(edited.LastPage()->item->name), u"y - g");
    EXPECT_EQ(Int32At(edited.LastPage()->blob, B::SeMethod), 1);
    EXPECT_EQ(TextAt(edited.LastPage()->blob, B::Filter), u"");
}

// With the graph off: no points and no window.
TEST_F(IndependentRocRuns, GraphOffKeepsNoPoints)
{
    Choices c;
    c.graph = false;
    MenuOn(ReadFixture("independent_roc.csv"), c);
    ASSERT_EQ(capture.pages.size(), 1u);
    EXPECT_TRUE(capture.graphs.empty());
    EXPECT_EQ(*ScriptSettingField<uint8_t>(S::RocComparisonShowGraph), 0);
}

// A Russian report gets tables 440 em wide, others 400.
TEST_F(IndependentRocRuns, RussianReportIsWider)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("independent_roc.csv")));
    int32_t russian = 0;
    for (uint32_t index = 1; index <= 14; ++index) {
        WCHAR code[kLanguageCodeCapacity] = {};
        GetLanguageCode(index, WideSpan(code));
        if (std::u16string(code) == u"ru") russian = static_cast<int32_t>(index);
    }
    ASSERT_GT(russian, 1);
    const int32_t kept = ReportLanguage;
    std::string widths[2];
    for (int32_t i = 0; i < 2; ++i) {
        ReportLanguage = i == 0 ? kept : russian;
        Menu();
        ReportLanguage = kept;
        ASSERT_EQ(capture.graphs.size(), 1u);
        widths[i] = std::to_string(Record(capture.graphs[0]).reportWidth);
        harness().CloseResultsWindows();
    }
    EXPECT_EQ(widths[0], "400");
    EXPECT_EQ(widths[1], "440");
}

// The graph of four groups (the filter leaves out group 4): one curve per
// group, markers 501 + k at every point when asked, the optimal point's
// marker 500 once per group with points, the legend titled by the grouping
// variable's label and the filter as the title; the picture kept for a
// look by eye.
TEST_F(IndependentRocRuns, GraphCurvesMarkersAndLegend)
{
    Choices c;
    c.markers = true;
    c.filter = u"g<>4";
    *ScriptSettingField<uint8_t>(S::RocMarkOptimalPoint) = 1;
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("independent_roc.csv")));
    AddVariableOrFilter(kVariablesList, WideView(u"g"));
    SetVariableOrFilterLabel(kVariablesList, WideView(u"g"), WideView(u"Centre"), -1);
    Menu(c);
    const CapturedGraph* graph = capture.LastGraph();
    ASSERT_NE(graph, nullptr);
    const R& r = Record(*graph);
    ASSERT_EQ(r.sampleCount, 4);
    EXPECT_EQ(RecordText(*graph->graph, kLabelText1Offset, kLabelTextCapacity), u"g<>4");
    EXPECT_EQ(RecordText(*graph->graph, kLabelText2Offset, kLabelTextCapacity), u"100-Specificity");
    EXPECT_EQ(RecordText(*graph->graph, kLabelText3Offset, kLabelTextCapacity), u"Sensitivity");
    EXPECT_EQ(GetRecordByte(*graph->graph, kGraphTypeOptionOffset), 1);
    EXPECT_TRUE(SaveGraphPicture(*graph, qvtest::KeptPicturePath("independent_roc_curves.png")));
    // Series markers as circles, the optimal marker as a cross: each
    // counted apart.
    for (int32_t k = 0; k < 4; ++k) GraphStyleTable(*graph->graph)[501 + k] = kMarkerFilledCircle;
    GraphStyleTable(*graph->graph)[500] = kMarkerDiagonalCross;
    const std::vector<SvgShape> shapes = Svg(*graph, "curves.svg");
    int32_t points = 0, optimal = 0;
    for (int32_t k = 1; k <= 4; ++k) {
        points += r.samples[k]->pointCount;
        optimal += r.samples[k]->optimalPointIndex >= 1 && r.samples[k]->optimalPointIndex <= r.samples[k]->pointCount;
    }
    EXPECT_EQ(optimal, 4);
    EXPECT_GE(static_cast<int32_t>(distplots_svg::Named(shapes, "ellipse").size()), points);
    EXPECT_GE(distplots_svg::Named(shapes, "polyline").size(), 4u);
    bool legendTitle = false, legendGroup = false;
    for (const SvgShape& t : distplots_svg::Named(shapes, "text")) {
        legendTitle = legendTitle || t.text == "Centre";
        legendGroup = legendGroup || t.text == "5";
    }
    EXPECT_TRUE(legendTitle);
    EXPECT_TRUE(legendGroup);
    // A paint without its curve buffer paints nothing; the next paints
    // again.
    FailIndependentRocCurveBuffer(1);
    EXPECT_TRUE(distplots_svg::Named(Svg(*graph, "none.svg"), "polyline").empty());
    EXPECT_GE(distplots_svg::Named(Svg(*graph, "again.svg"), "polyline").size(), 4u);
}

// The curve's positions: the start corner by direction, a point on the
// pixel of the last one kept dropped; a group without points draws its
// start alone.
TEST(IndependentRocCurve, StartCornersAndMergedPixels)
{
    GraphRecord g{};
    GraphAxisFields f = ReadGraphAxis(g, GraphAxis::X);
    f.start = 0;
    f.end = 100;
    WriteGraphAxis(g, GraphAxis::X, f);
    f = ReadGraphAxis(g, GraphAxis::Y);
    f.start = 0;
    f.end = 100;
    WriteGraphAxis(g, GraphAxis::Y, f);
    const RocPlotMapping m = RocMappingOf(100, 110, 200, 190, g);
    EXPECT_EQ(RocCurveBufferSize(m), 22);
    // 1000 positives and 1000 negatives on a 10 x 10 plot: the 1001
    // points collapse onto the pixels they pass.
    std::vector<WorkPair> points(1002);
    for (int32_t i = 1; i <= 1001; ++i) {
        points[static_cast<size_t>(i)].FirstCount = 1001 - i;
        points[static_cast<size_t>(i)].SecondCount = i - 1;
    }
    POINT buffer[22];
    const struct {
        const char16_t* direction;
        POINT start;
    } cases[] = {{u">", {110, 190}}, {u"<=", {100, 200}}};
    for (const auto& c : cases) {
        int32_t n = 0;
        AppendRocPosition(buffer, n, RocStartCorner(m, WideView(c.direction)));
        EXPECT_EQ(buffer[0].x, c.start.x);
        EXPECT_EQ(buffer[0].y, c.start.y);
    }
    const int32_t n = FillRocCurvePositions(m, points.data(), 1001, 1000, 1000, WideView(u">"), buffer);
    EXPECT_LE(n, 22);
    EXPECT_GE(n, 11);
}

} // namespace
