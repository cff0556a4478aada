// Serial measurements, headless through the menu command and its dialog
// of kind 19: the summary measures of the cases, the group statistics and
// the four test sections against base R (r/serial_measurements.R prints
// every expected value, with the call, from the fixtures in data/), the
// automatic choice, the case list's order and numbers, the block at its
// offsets and the re-run of a saved analysis with and without relative
// time.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/script_settings.h"
#include "app/procedures/roctables/serial_measurements_compute.h"
#include "app/procedures/roctables/serial_measurements.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = SerialMeasurementsBlob;
using S = ScriptSetting;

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

struct Names {
    std::u16string time = u"time";
    std::u16string value = u"value";
    std::u16string id = u"case";
    std::u16string group = u"group";
    std::u16string filter;
};

struct Settings {
    uint32_t measure = 9;
    uint32_t method = 1;
    uint32_t baseline = 0;
    uint8_t relative = 0;
    uint32_t normality = 3;
};

void Remember(const Settings& s)
{
    *ScriptSettingField<uint32_t>(S::SerialMeasure) = s.measure;
    *ScriptSettingField<uint32_t>(S::SerialTestMethod) = s.method;
    *ScriptSettingField<uint32_t>(S::SerialBaseline) = s.baseline;
    *ScriptSettingField<uint8_t>(S::SerialRelativeTime) = s.relative;
    *ScriptSettingField<uint32_t>(S::SerialNormalityTest) = s.normality;
}

class SerialMeasurements : public ProcedureTest
{
protected:
    void TearDown() override
    {
        Remember(Settings{9, 0, 0, 0, 3});
        ProcedureTest::TearDown();
    }
    // The menu command with the names typed into the dialog and the rest
    // of it as the remembered settings show it; the last page, or an empty
    // one.
    const CapturedPage& Menu(const Names& n, const Settings& s)
    {
        Remember(s);
        capture = RunCapture{};
        harness().RunMenuCommand(ID_STATISTICS_SERIAL_MEASUREMENTS, IDD_VARS_SERIAL, capture, [n](HWND d) {
            SetDlgItemTextW(d, IDC_VARS_NAME_1, n.time.c_str());
            SetDlgItemTextW(d, IDC_VARS_NAME_2, n.value.c_str());
            SetDlgItemTextW(d, IDC_VARS_NAME_3, n.id.c_str());
            SetDlgItemTextW(d, IDC_VARS_NAME_4, n.group.c_str());
            SetDlgItemTextW(d, IDC_VARS_CRITERION, n.filter.c_str());
        });
        ReadMissedPages(capture);
        return LastCapturedPage();
    }
    static std::vector<std::u16string> Row(const CapturedPage& page, const std::u16string& label)
    {
        const auto* row = page.parsed.FindRow(label);
        return row ? *row : std::vector<std::u16string>{};
    }
    // The rows of the case table (the table whose first row heads it with
    // "Case"), heading first.
    static std::vector<std::vector<std::u16string>> CaseTable(const CapturedPage& page)
    {
        for (const PageTable& t : page.parsed.tables)
            for (const auto& row : t.rows)
                for (const auto& cell : row)
                    if (cell == u"Time span") return t.rows;
        return {};
    }
};

// Areas of data/serial_groups.csv per case, in case order:
//   auc <- function(t, y, b = 0) sum(diff(t) * ((head(y, -1) + tail(y, -1)) / 2 - b))
//   tapply(seq_len(nrow(d)), d$case, function(i) auc(d$time[i], d$value[i]))
constexpr double kAreas[] = {66.450000000000003, 73.450000000000003, 75, 61.849999999999994, 73.549999999999997,
                             79.049999999999997, 78.550000000000011, 84.950000000000003, 94.700000000000003,
                             89.899999999999991, 105.80000000000001, 86.900000000000006, 114.15000000000001,
                             111.40000000000001, 129.34999999999999, 115.75, 118.3, 107.60000000000001};

// Three groups, parametric: the group statistics, the analysis of variance
// and its pairwise lists, and the case table with the area column.
TEST_F(SerialMeasurements, ThreeGroupsAnalysisOfVarianceAndPairwiseComparison)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("serial_groups.csv")));
    const CapturedPage& page = Menu(Names{}, Settings{});
    ASSERT_FALSE(page.html.empty()) << Utf8(capture.messageBoxes.empty() ? u"" : capture.messageBoxes[0]);
    EXPECT_EQ(page.parsed.ValueOf(u"Summary measure"), u"Area under the curve");
    // s <- area[g == k]; length(s); mean(s); mean(s) + c(-1, 1) * qt(0.975, 5) * sd(s) / sqrt(6); sd(s); median(s)
    const struct {
        const char16_t* group;
        double mean, low, high, sd, median;
    } groups[] = {{u"1", 71.558333333333337, 64.99013902908942, 78.126527637577254, 6.2587871562042015, 73.5},
                  {u"2", 90.13333333333334, 80.312854645603991, 99.953812021062689, 9.3578665659789504,
                   88.400000000000006},
                  {u"3", 116.09166666666667, 108.2571241260402, 123.92620920729314, 7.4654816768020131, 114.95}};
    for (const auto& g : groups) {
        SCOPED_TRACE(Utf8(g.group));
        const auto row = Row(page, g.group);
        ASSERT_GE(row.size(), 7u);
        EXPECT_EQ(row[1], u"6");
        EXPECT_EQ(row[2], Fmt(g.mean, 3));
        EXPECT_EQ(row[3], Interval(g.low, g.high, 3));
        EXPECT_EQ(row[4], Fmt(g.sd, 3));
        EXPECT_EQ(row[5], Fmt(g.median, 3));
    }
    // a <- anova(lm(area ~ factor(g))); a$`Sum Sq`; a$`F value`[1]; a$`Pr(>F)`[1]
    const double between = 6004.166944444446, within = 912.37749999999983;
    const auto b = Row(page, u"Between groups (influence of the factor)");
    ASSERT_GE(b.size(), 4u) << page.parsed.CellsText();
    EXPECT_EQ(b[1], Fmt(between, 4));
    EXPECT_EQ(b[2], u"2");
    EXPECT_EQ(b[3], Fmt(between / 2, 4));
    const auto w = Row(page, u"Within groups (other variation)");
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w[1], Fmt(within, 4));
    EXPECT_EQ(w[2], u"15");
    EXPECT_EQ(w[3], Fmt(within / 15, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"F-ratio"), Fmt(49.355943217948003, 3));
    EXPECT_EQ(page.parsed.ValueOf(u"Significance level"), PValueText(false, false, 2.5242970523011474e-07, 3));
    // The pairwise lists: o <- order(m); a pair apart when |m_p - m_j| >
    // qtukey(0.95, nmeans = |j - p| + 1, df = 15) * sqrt(MSW/2 (1/n_p + 1/n_j)):
    // 1 from (2)(3), 2 from (1)(3), 3 from (1)(2).
    const char16_t* lists[][2] = {{u"(1) 1", u"(2)(3)"}, {u"(2) 2", u"(1)(3)"}, {u"(3) 3", u"(1)(2)"}};
    for (const auto& l : lists) {
        const auto row = Row(page, l[0]);
        ASSERT_GE(row.size(), 4u) << Utf8(l[0]);
        EXPECT_EQ(row[3], l[1]);
    }
    const auto cases = CaseTable(page);
    ASSERT_EQ(cases.size(), 19u);
    ASSERT_EQ(cases[0].size(), 8u) << "group, case, span, first, last, minimum, maximum and the area";
    EXPECT_EQ(cases[1][1], u"1");
    EXPECT_EQ(cases[18][1], u"18");
    for (size_t i = 1; i < cases.size(); ++i) EXPECT_EQ(cases[i].back(), Fmt(kAreas[i - 1], 4)) << i;
}

// Three groups, non-parametric: the Kruskal-Wallis section.
TEST_F(SerialMeasurements, ThreeGroupsKruskalWallis)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("serial_groups.csv")));
    Settings s;
    s.method = 3;
    const CapturedPage& page = Menu(Names{}, s);
    ASSERT_FALSE(page.html.empty());
    // k <- kruskal.test(area ~ g); k$statistic; pchisq(k$statistic, 2, lower.tail = FALSE)
    // H written out: 12 / (N (N + 1)) sum(R_g^2 / n_g) - 3 (N + 1) (no ties here)
    EXPECT_EQ(page.parsed.ValueOf(u"Test statistic"), Fmt(14.748538011695899, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"Corrected for ties Ht"), Fmt(14.748538011695913, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"Significance level"), PValueText(false, false, 0.00062718499948723454, 4));
    // tapply(rank(area), g, mean)
    const double ranks[] = {3.6666666666666665, 9.3333333333333339, 15.5};
    const char16_t* labels[] = {u"1", u"2", u"3"};
    for (int i = 0; i < 3; ++i) {
        bool seen = false;
        for (const PageTable& t : page.parsed.tables)
            for (const auto& row : t.rows)
                if (row.size() == 3 && row[0] == labels[i]) {
                    EXPECT_EQ(row[2], Fmt(ranks[i], 2));
                    seen = true;
                }
        EXPECT_TRUE(seen) << i;
    }
}

// Two groups (the third filtered out): the t-test when parametric, the
// Mann-Whitney test when not; the block at its offsets.
TEST_F(SerialMeasurements, TwoGroupsTTestAndMannWhitneyAndTheBlock)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("serial_groups.csv")));
    Names n;
    n.filter = u"group<3";
    const CapturedPage& page = Menu(n, Settings{});
    ASSERT_FALSE(page.html.empty());
    // t <- t.test(s2, s1, var.equal = TRUE); t$statistic; t$parameter; t$conf.int; t$p.value
    EXPECT_EQ(page.parsed.ValueOf(u"Difference"), Fmt(18.575000000000003, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"95% CI of the difference"), Interval(8.3343612287220026, 28.815638771278003, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"Test statistic t"), Fmt(4.0415134348577348, 3));
    EXPECT_EQ(page.parsed.ValueOf(u"Degrees of freedom (DF)"), u"10");
    EXPECT_EQ(page.parsed.ValueOf(u"Two-tailed probability"), PValueText(false, false, 0.0023554848434145428, 4))
        << page.parsed.CellsText();
    const std::vector<uint8_t> blob = page.blob;
    ASSERT_EQ(blob.size(), 44744u);
    EXPECT_EQ(TextAt(blob, B::TimeVariable), u"time");
    EXPECT_EQ(TextAt(blob, B::ValueVariable), u"value");
    EXPECT_EQ(TextAt(blob, B::CaseVariable), u"case");
    EXPECT_EQ(TextAt(blob, B::GroupVariable), u"group");
    EXPECT_EQ(TextAt(blob, B::Filter), u"group<3");
    EXPECT_EQ(Int32At(blob, B::Measure), 9);
    EXPECT_EQ(Int32At(blob, B::Baseline), 0);
    EXPECT_EQ(Int32At(blob, B::Method), 1);
    EXPECT_EQ(Int32At(blob, B::NormalityTest), 3);
    EXPECT_EQ(blob[B::RelativeTime], 0);
    EXPECT_TRUE(LastSerialMeasurementsDialogConfirmed());

    Settings s;
    s.method = 3;
    const CapturedPage& ranks = Menu(n, s);
    ASSERT_FALSE(ranks.html.empty());
    // w <- wilcox.test(s1, s2, exact = TRUE); min(W, 36 - W); w$p.value; mean ranks of rank(c(s1, s2))
    EXPECT_EQ(ranks.parsed.ValueOf(u"Average rank of first group"), Fmt(3.6666666666666665, 4));
    EXPECT_EQ(ranks.parsed.ValueOf(u"Average rank of second group"), Fmt(9.3333333333333339, 4));
    EXPECT_EQ(ranks.parsed.ValueOf(u"Mann-Whitney U"), Fmt(1, 2));
    EXPECT_NE(ranks.parsed.ValueOf(u"Two-tailed probability").find(PValueText(false, false, 0.004329004329004329, 4)),
              std::u16string::npos)
        << ranks.parsed.CellsText();
}

// Two groups on the logarithms: geometric means, no SD column, the
// t-test of the logarithms and its back-transformed ratio.
TEST_F(SerialMeasurements, TwoGroupsOnLogarithms)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("serial_groups.csv")));
    Names n;
    n.filter = u"group<3";
    Settings s;
    s.method = 2;
    const CapturedPage& page = Menu(n, s);
    ASSERT_FALSE(page.html.empty());
    const auto heading = Row(page, u"Group");
    ASSERT_EQ(heading.size(), 6u) << page.parsed.CellsText();
    EXPECT_EQ(heading[2], u"Geometric mean");
    // 10^mean(log10(s1)), 10^mean(log10(s2))
    EXPECT_EQ(Row(page, u"1")[2], Fmt(71.322854674449104, 3));
    EXPECT_EQ(Row(page, u"2")[2], Fmt(89.740285716128128, 3));
    // t <- t.test(log10(s2), log10(s1), var.equal = TRUE); t$statistic;
    // mean(log10(s2)) - mean(log10(s1)); t$conf.int; t$p.value; 10^ of them
    EXPECT_EQ(page.parsed.ValueOf(u"Difference"), Fmt(0.099758730561958497, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"95% CI of the difference"), Interval(0.046167350499092416, 0.15335011062482456, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"Test statistic t"), Fmt(4.1476129767359238, 3));
    EXPECT_EQ(page.parsed.ValueOf(u"Two-tailed probability"), PValueText(false, false, 0.00198756592940834, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"Ratio of geometric means"), Fmt(1.2582262183103132, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"95% CI of the ratio"), Interval(1.1121602031607356, 1.4234758732997648, 4));
}

// Right-skewed positive areas with one area of 0: the automatic choice
// does not try logarithms it cannot take for every value, and the
// Mann-Whitney test stands.
TEST_F(SerialMeasurements, AutomaticChoiceWithAnAreaOfZeroKeepsTheRanks)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("serial_skewed.csv")));
    Settings s;
    s.method = 0;
    const CapturedPage& page = Menu(Names{}, s);
    ASSERT_FALSE(page.html.empty());
    EXPECT_EQ(page.html.find("Logarithmic transformation"), std::string::npos);
    // e1, e2 the areas of the groups; w <- wilcox.test(e1, e2, exact = TRUE);
    // min(W, 144 - W); w$p.value; the mean ranks of rank(c(e1, e2))
    EXPECT_EQ(page.parsed.ValueOf(u"Average rank of first group"), Fmt(10.583333333333334, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"Average rank of second group"), Fmt(14.416666666666666, 4));
    EXPECT_EQ(page.parsed.ValueOf(u"Mann-Whitney U"), Fmt(49, 2));
    EXPECT_NE(page.parsed.ValueOf(u"Two-tailed probability").find(PValueText(false, false, 0.19780811462060624, 4)),
              std::u16string::npos)
        << page.parsed.CellsText();
}

// Measure 4 with relative time: saved and re-run, the same table; the same
// block without its relative-time byte (as older blocks are) re-runs with
// the times as measured.
TEST_F(SerialMeasurements, RelativeTimeIsKeptInTheBlock)
{
    // Case 1 peaks 2 after its start (at 12), case 2 also 2 after its
    // start (at 7), case 3 at 1 after its start (at 1).
    ASSERT_TRUE(harness().BuildWorksheetFromCsv("time,value,case\n10,1,1\n11,2,1\n12,5,1\n"
                                                 "5,2,2\n6,1,2\n7,9,2\n0,3,3\n1,8,3\n2,4,3\n"));
    Settings s;
    s.measure = 4;
    s.relative = 1;
    s.method = 1;
    Names n;
    n.group.clear();
    const CapturedPage& page = Menu(n, s);
    ASSERT_FALSE(page.html.empty()) << Utf8(capture.messageBoxes.empty() ? u"" : capture.messageBoxes[0]);
    const auto cases = CaseTable(page);
    ASSERT_EQ(cases.size(), 4u);
    EXPECT_EQ(cases[1].back(), Fmt(2, 4));
    EXPECT_EQ(cases[2].back(), Fmt(2, 4));
    EXPECT_EQ(cases[3].back(), Fmt(1, 4));
    ASSERT_TRUE(page.item.has_value());
    std::vector<uint8_t> blob = page.blob;
    EXPECT_EQ(blob[B::RelativeTime], 1);

    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(*page.item, blob, false, rerun));
    ReadMissedPages(rerun);
    ASSERT_NE(rerun.LastPage(), nullptr);
    EXPECT_EQ(CaseTable(*rerun.LastPage()), cases);

    // The dialog of a re-run shows the kept flag: OK gives the same table,
    // and the box cleared gives the times as measured, kept in the block.
    RunCapture confirmed;
    QvAnswerDialog(IDD_VARS_SERIAL);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(*page.item, blob, true, confirmed));
    ReadMissedPages(confirmed);
    ASSERT_NE(confirmed.LastPage(), nullptr);
    EXPECT_EQ(CaseTable(*confirmed.LastPage()), cases);
    RunCapture cleared;
    QvAnswerDialog(IDD_VARS_SERIAL);
    QvAnswerSetCheck(IDC_VARS_BOX_7049, BST_UNCHECKED);
    QvAnswerPress(IDOK);
    ASSERT_TRUE(harness().Rerun(*page.item, blob, true, cleared));
    ReadMissedPages(cleared);
    ASSERT_NE(cleared.LastPage(), nullptr);
    ASSERT_EQ(cleared.LastPage()->blob.size(), 44744u);
    EXPECT_EQ(cleared.LastPage()->blob[B::RelativeTime], 0);
    const auto measured = CaseTable(*cleared.LastPage());
    ASSERT_EQ(measured.size(), 4u);
    EXPECT_EQ(measured[1].back(), Fmt(12, 4));

    blob[B::RelativeTime] = 0;
    RunCapture older;
    ASSERT_TRUE(harness().Rerun(*page.item, blob, false, older));
    ReadMissedPages(older);
    ASSERT_NE(older.LastPage(), nullptr);
    const auto absolute = CaseTable(*older.LastPage());
    ASSERT_EQ(absolute.size(), 4u);
    EXPECT_EQ(absolute[1].back(), Fmt(12, 4));
    EXPECT_EQ(absolute[2].back(), Fmt(7, 4));
    EXPECT_EQ(absolute[3].back(), Fmt(1, 4));
}

// The cases of a mixed fixture keep their order of first appearance: the
// number 5 and the text "5" are two cases, "ab" and "AB" one, "x" in two
// groups two; the groups 9 and 10 by value, a text group by its text.
TEST_F(SerialMeasurements, CaseOrderAndGroupOrder)
{
    ASSERT_TRUE(harness().BuildWorksheet({
        NumberColumn(u"time", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}),
        NumberColumn(u"value", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
        Column{u"case",
               {Cell::Number(5), Cell::Text(u"5"), Cell::Text(u"ab"), Cell::Text(u"AB"), Cell::Text(u"x"),
                Cell::Text(u"x"), Cell::Number(5), Cell::Text(u"5"), Cell::Text(u"x"), Cell::Text(u"y"),
                Cell::Text(u"y"), Cell::Text(u"ab")}},
        Column{u"group",
               {Cell::Number(10), Cell::Number(10), Cell::Number(9), Cell::Number(9), Cell::Number(10),
                Cell::Number(10), Cell::Number(10), Cell::Number(10), Cell::Text(u"b"), Cell::Text(u"b"),
                Cell::Text(u"b"), Cell::Number(9)}},
    }));
    Settings s;
    s.measure = 3;
    const CapturedPage& page = Menu(Names{}, s);
    ASSERT_FALSE(page.html.empty()) << Utf8(capture.messageBoxes.empty() ? u"" : capture.messageBoxes[0]);
    const auto cases = CaseTable(page);
    // Order of first appearance: 5 (10), "5" (10), "ab" (9), "x" (10),
    // "x" (B), "y" (B); maximum 7, 8, 12, 6, 9, 11.
    const std::vector<std::vector<std::u16string>> expected = {
        {u"10", u"5"}, {u"10", u"5"}, {u"9", u"AB"}, {u"10", u"X"}, {u"B", u"X"}, {u"B", u"Y"}};
    const double maxima[] = {7, 8, 12, 6, 9, 11};
    ASSERT_EQ(cases.size(), expected.size() + 1) << page.parsed.CellsText();
    ASSERT_EQ(cases[0].size(), 7u) << "no column for the maximum itself";
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i + 1][0], expected[i][0]);
        EXPECT_EQ(cases[i + 1][1], expected[i][1]);
        EXPECT_EQ(cases[i + 1][6], Fmt(maxima[i], kAutomaticDecimals));
    }
    // Group rows in order 9, 10, B.
    std::vector<std::u16string> order;
    for (const PageTable& t : page.parsed.tables)
        if (!t.rows.empty() && t.rows[0].size() == 7 && t.rows[0][0] == u"Group" && t.rows[0][1] == u"n")
            for (size_t i = 1; i < t.rows.size(); ++i) order.push_back(t.rows[i][0]);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"9", u"10", u"B"}));
}

// Bad input: no usable case gives the no-data page; measure 9 over cases
// of different last times the problem page; a 15th group the warning and
// nothing written.
TEST_F(SerialMeasurements, BadInput)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv("time,value,case,group\n0,1,1,1\n1,2,1,1\n2,3,1,1\n"
                                                 "0,1,2,1\n1,2,2,1\n3,3,2,1\n"));
    Names n;
    n.filter = u"time>100";
    const CapturedPage& none = Menu(n, Settings{});
    EXPECT_FALSE(none.html.empty());
    EXPECT_FALSE(none.item.has_value());
    const CapturedPage& times = Menu(Names{}, Settings{});
    EXPECT_NE(times.parsed.CellsText().find("same first and last time"), std::string::npos) << times.html;
    EXPECT_FALSE(times.item.has_value()) << "a problem page keeps no analysis";
    Settings twa;
    twa.measure = 12;
    const CapturedPage& accepted = Menu(Names{}, twa);
    ASSERT_TRUE(accepted.item.has_value()) << "the time-weighted average takes different spans";
    EXPECT_EQ(accepted.parsed.FindRow(u"Source of variation"), nullptr) << "one group: no test";
    EXPECT_EQ(accepted.html.find("t-test"), std::string::npos);

    // A first value of 0 with the percentage measures: their problem pages.
    ASSERT_TRUE(harness().BuildWorksheetFromCsv("time,value,case,group\n0,0,1,1\n1,2,1,1\n0,1,2,2\n1,3,2,2\n"));
    for (uint32_t measure : {8u, 11u}) {
        Settings percent;
        percent.measure = measure;
        const CapturedPage& problem = Menu(Names{}, percent);
        EXPECT_NE(problem.parsed.CellsText().find("a first value of 0"), std::string::npos) << measure;
        EXPECT_FALSE(problem.item.has_value()) << measure;
    }
    // Two groups of which one has a single case: statistics, no test.
    ASSERT_TRUE(harness().BuildWorksheetFromCsv("time,value,case,group\n0,1,1,1\n1,2,1,1\n0,1,2,1\n1,4,2,1\n"
                                                 "0,2,3,2\n1,5,3,2\n"));
    const CapturedPage& single = Menu(Names{}, Settings{});
    ASSERT_TRUE(single.item.has_value());
    EXPECT_EQ(Row(single, u"2").size(), 7u);
    EXPECT_EQ(single.parsed.ValueOf(u"Test statistic t"), u"");

    std::string many = "time,value,case,group\n";
    for (int g = 1; g <= 15; ++g) many += "0,1,1," + std::to_string(g) + "\n1,2,1," + std::to_string(g) + "\n";
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(many));
    const CapturedPage& fifteen = Menu(Names{}, Settings{});
    EXPECT_TRUE(fifteen.html.empty());
    ASSERT_EQ(capture.messageBoxes.size(), 1u);
    EXPECT_NE(capture.messageBoxes[0].find(u"14"), std::u16string::npos);
}

// Esc at any poll of the computation (reading, the sorts, the loop over the
// observations, the tests) ends it with nothing shown.
TEST_F(SerialMeasurements, EscAtEveryPollShowsNothing)
{
    std::vector<double> t, y, c, g;
    for (int32_t i = 0; i < 8000; ++i) {
        c.push_back(i / 5 + 1);
        t.push_back(4 - i % 5);
        g.push_back((i / 5) % 3 + 1);
        y.push_back((i * 7919) % 1009 / 10.0);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"time", t), NumberColumn(u"value", y),
                                          NumberColumn(u"case", c), NumberColumn(u"group", g)}));
    auto run = [](int32_t escAt) {
        void* record = NewProcedureRecord(kSerialMeasurementsSpec, ProcedureRoad::Menu, 0);
        auto& r = *static_cast<SerialMeasurementsRecord*>(record);
        CopyString(WideSpan(r.timeName), WideView(u"time"));
        CopyString(WideSpan(r.valueName), WideView(u"value"));
        CopyString(WideSpan(r.caseName), WideView(u"case"));
        CopyString(WideSpan(r.groupName), WideView(u"group"));
        r.measure = kSerialArea;
        r.normalityTest = 3;
        if (escAt > 0) PressEscAtPoll(static_cast<uint64_t>(escAt));
        const bool done = ComputeSerialMeasurements(r);
        EndLongOperation();
        PressEscAtPoll(0);
        FreeProcedureRecord(kSerialMeasurementsSpec, record);
        return done;
    };
    const uint64_t before = LongOperationPollCount();
    ASSERT_TRUE(run(0));
    const int32_t polls = static_cast<int32_t>(LongOperationPollCount() - before);
    ASSERT_GT(polls, 3);
    for (int32_t at = 1; at <= polls; ++at) {
        RunCapture stopped;
        bool done = true;
        harness().CaptureAction([&] { done = run(at); }, stopped);
        EXPECT_FALSE(done) << at;
        EXPECT_TRUE(stopped.pages.empty()) << at;
        EXPECT_TRUE(stopped.messageBoxes.empty()) << at;
    }
}

} // namespace
