// The summary statistics table run headless on worksheets built by the
// harness: each cell's text against R's values in the writer's digits,
// both layouts, with and without a grouping variable, the logarithmic
// option, a full category table and rows without a grouping value.
//
// Expected numbers from R 4.2 (Debian 12), with the call beside each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/procedures/roctables/summary_statistics_table.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;

// x: one low value under a tight cluster; y: right-skewed.
const std::vector<double> kX = {1, 9.1, 9.4, 9.6, 9.8, 10, 10.1, 10.3, 10.5, 10.8, 11};
const std::vector<double> kY = {1.2, 1.5, 1.7, 2.0, 2.2, 2.9, 3.5, 4.8, 7.9, 15, 40};

struct Settings
{
    std::vector<std::u16string> variables;
    std::u16string grouping;
    std::u16string filter;
    uint32_t mask = 18099;
    uint32_t normality = 4;
    bool logarithm = false;
    uint8_t layout = 0;
};

MultiVariableTableRecord MakeRecord(const Settings& s)
{
    MultiVariableTableRecord record;
    EXPECT_TRUE(ResizeMultiVariableTableRecord(record, uint32_t(s.variables.size())));
    WriteMultiVariableTableField(record, kMultiVariableTableCountOffset, uint32_t(s.variables.size()));
    WriteMultiVariableTableField(record, kMultiVariableTableTypeOffset, kSummaryTableAnalysis);
    WriteMultiVariableTableField(record, kMultiVariableTableMaskOffset, s.mask);
    WriteMultiVariableTableField(record, kMultiVariableTableStatisticCountOffset,
                                 uint32_t(CountSelectedSummaryStatistics(s.mask)));
    WriteMultiVariableTableField(record, kMultiVariableTableOptionOffset, s.normality);
    WriteMultiVariableTableField(record, kMultiVariableTableFlagOffset, s.logarithm ? 1 : 0);
    SetMultiVariableTableLayout(record, s.layout);
    SetMultiVariableTableGrouping(record, std::u16string_view(s.grouping));
    SetMultiVariableTableFilter(record, std::u16string_view(s.filter));
    for (size_t i = 0; i < s.variables.size(); ++i)
        SetMultiVariableTableName(record, uint32_t(i), std::u16string_view(s.variables[i]));
    return record;
}

class SummaryTableRun : public ProcedureTest
{
protected:
    RunCapture Run(const Settings& s)
    {
        MultiVariableTableRecord record = MakeRecord(s);
        RunCapture run;
        harness().CaptureAction(
            [&record] {
                SavedAnalysis* item = MakeMultiVariableTableItem(record);
                ComputeSummaryTable(record, item);
                // Left to the caller when no page took it.
                if (item) FreeSavedAnalysis(item);
            },
            run);
        FreeMultiVariableTableRecord(record);
        return run;
    }
};

std::vector<std::u16string> Row(const CapturedPage& page, const std::u16string& label)
{
    const auto* row = page.parsed.FindRow(label);
    return row ? *row : std::vector<std::u16string>{};
}

using Cells = std::vector<std::u16string>;

// Layout 0, no grouping, every statistic, the log option on. Values from
// R: x <- c(1, 9.1, 9.4, 9.6, 9.8, 10, 10.1, 10.3, 10.5, 10.8, 11);
// mean(x) 9.236364, mean(x)+c(-1,1)*qt(0.975,10)*sd(x)/sqrt(11) 7.360759
// 11.11197, var(x) 7.794545, sd(x) 2.791871, sd(x)/mean(x) 0.3022695,
// sd(x)/sqrt(11) 0.8417809, median(x) 10, exp(mean(log(x))) 8.143345 (the
// log attempt is rejected: shapiro.test(log10(x)) is worse, so the
// geometric mean is still the values' own), 1/mean(1/x) 5.507386,
// shapiro.test(x)$p.value 5.750936e-06, quantile(x, c(.025, .05, .1, .25,
// .75, .9, .95, .975), type = 5) 1.000 1.405 5.860 9.450 10.450 10.880
// 10.990 11.000. The median's interval (9.346 to 10.554) is the landed
// descriptive kernel's, pinned here as that kernel's own tests check it.
// y <- c(1.2, 1.5, 1.7, 2.0, 2.2, 2.9, 3.5, 4.8, 7.9, 15, 40); l <- log10(y):
// 10^mean(l) 3.892618, 10^(mean(l)+c(-1,1)*qt(0.975,10)*sd(l)/sqrt(11))
// 1.885651 8.035673, 10^median(l) 2.9, shapiro.test(l)$p.value 0.1720875.
TEST_F(SummaryTableRun, OneRowPerVariableAgreesWithR)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));
    Settings s;
    s.variables = {u"X", u"Y"};
    s.mask = 0xFFFFF;
    s.logarithm = true;
    const RunCapture run = Run(s);
    ASSERT_EQ(run.pages.size(), 1u);
    const CapturedPage& page = run.pages[0];
    EXPECT_EQ(Row(page, u"").size(), 21u);
    EXPECT_EQ(Row(page, u"X"),
              (Cells{u"X", u"11", u"1.000", u"11.000", u"9.236", u"7.361 to 11.112", u"8.143", u"5.095 to 13.015",
                     u"5.507", u"", u"10.000", u"9.346 to 10.554", u"7.7945", u"2.7919", u"0.3023", u"0.8418",
                     u"1.000 to 11.000", u"1.405 to 10.990", u"5.860 to 10.880", u"9.450 to 10.450", u"<0.0001"}));
    const Cells y = Row(page, u"Y");
    ASSERT_EQ(y.size(), 21u);
    EXPECT_EQ(y[4], u"3.893*");
    EXPECT_EQ(y[5], u"1.886 to 8.036*");
    EXPECT_EQ(y[6], u"") << "no geometric mean of a transformed summary";
    EXPECT_EQ(y[10], u"2.900*");
    EXPECT_EQ(y[12], u"") << "no variance of a transformed summary";
    EXPECT_EQ(y[20], u"0.1721");
    // The footnote, once, under the table (its blanks written as no-break spaces).
    const size_t footnote = page.html.find("Logarithmic&nbsp;transformation");
    EXPECT_NE(footnote, std::string::npos);
    EXPECT_EQ(page.html.find("Logarithmic&nbsp;transformation", footnote + 1), std::string::npos);
}

// Layout 1 by the categories of G = 1, 2, 1, 2, ...: tapply(x, g, mean)
// 8.633333 9.96, tapply(x, g, sd) 3.7803 0.6503845, tapply(x, g, var)
// 14.29067 0.423, geometric 6.895137 9.942938, harmonic 4.017191 9.925819,
// shapiro P 0.001371986 0.9975867; y: tapply(y, g, function(v)
// 10^mean(log10(v))) 4.130171 3.62552, shapiro P of log10 0.3404897
// 0.5656696 (of y itself 0.0008774136 0.02521306, so both transformed).
TEST_F(SummaryTableRun, OneRowPerStatisticByCategoryAgreesWithR)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY),
                                          NumberColumn(u"G", {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1})}));
    Settings s;
    s.variables = {u"X", u"Y"};
    s.grouping = u"G";
    s.mask = 0xFFFFF;
    s.logarithm = true;
    s.layout = 1;
    const RunCapture run = Run(s);
    ASSERT_EQ(run.pages.size(), 1u);
    const CapturedPage& page = run.pages[0];
    struct Expected
    {
        std::u16string label;
        Cells cells;
    } const rows[] = {
        {u"G", {u"G", u"1", u"2", u"1", u"2"}},
        {u"n", {u"n", u"6", u"5", u"6", u"5"}},
        {u"Mean", {u"Mean", u"8.633", u"9.960", u"4.130*", u"3.626*"}},
        {u"Variance", {u"Variance", u"14.2907", u"0.4230", u"", u""}},
        {u"SD", {u"SD", u"3.7803", u"0.6504", u"", u""}},
        {u"Geometric mean", {u"Geometric mean", u"6.895", u"9.943", u"", u""}},
        {u"Harmonic mean", {u"Harmonic mean", u"4.017", u"9.926", u"", u""}},
        {u"Normal distribution (P)", {u"Normal distribution (P)", u"0.0014", u"0.9976", u"0.3405", u"0.5657"}},
    };
    for (const Expected& e : rows) EXPECT_EQ(Row(page, e.label), e.cells) << Utf8(e.label);
}

// Rows with an empty grouping cell belong to no category, also when the
// table holds 127 categories (the last category's code once counted them).
TEST_F(SummaryTableRun, RowsWithoutAGroupingValueAreInNoCategory)
{
    std::vector<double> values;
    std::vector<double> groups;
    for (int i = 1; i <= 127; ++i) {
        values.push_back(i);
        groups.push_back(i);
    }
    for (int i = 0; i < 5; ++i) {
        values.push_back(1000);
        groups.push_back(kMissingReal);
    }
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"V", values), NumberColumn(u"G", groups)}));
    Settings s;
    s.variables = {u"V"};
    s.grouping = u"G";
    s.mask = 1; // n
    s.layout = 1;
    const RunCapture run = Run(s);
    ASSERT_EQ(run.pages.size(), 1u);
    const Cells n = Row(run.pages[0], u"n");
    ASSERT_EQ(n.size(), 128u);
    for (size_t c = 1; c < n.size(); ++c) ASSERT_EQ(n[c], u"1") << "category " << c;
}

// A 128th distinct grouping value: the grouped readers' message, no page.
TEST_F(SummaryTableRun, TooManyCategoriesShowTheMessageAndNoPage)
{
    std::vector<double> values;
    for (int i = 1; i <= 128; ++i) values.push_back(i);
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"V", values), NumberColumn(u"G", values)}));
    Settings s;
    s.variables = {u"V"};
    s.grouping = u"G";
    const RunCapture run = Run(s);
    EXPECT_TRUE(run.pages.empty());
    ASSERT_EQ(run.messageBoxes.size(), 1u);
    EXPECT_FALSE(run.messageBoxes[0].empty());
}

// Texts from the document are written as text, never as markup; a
// category met only in rows the filter excludes keeps its columns (n 0).
TEST_F(SummaryTableRun, CategoryNamesAreEscapedAndFilteredCategoriesKept)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"V", {1, 2, 3, 4}),
                                          TextColumn(u"G", {u"<script>", u"<script>", u"b", u"b"})}));
    Settings s;
    s.variables = {u"V"};
    s.grouping = u"G";
    s.filter = u"V<3";
    s.mask = 1 | 2;
    s.layout = 1;
    const RunCapture run = Run(s);
    ASSERT_EQ(run.pages.size(), 1u);
    const CapturedPage& page = run.pages[0];
    EXPECT_EQ(page.html.find("<script>"), std::string::npos);
    EXPECT_NE(page.html.find("&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(Row(page, u"n"), (Cells{u"n", u"2", u"0"}));
    EXPECT_EQ(Row(page, u"Mean"), (Cells{u"Mean", u"1.500", u""}));
}

// A stored block re-run through the handler filed under its type: version
// 0 (8-bit texts), version 2, and a damaged block, which is refused with a
// message instead of being read past its end.
TEST_F(SummaryTableRun, StoredBlocksRerun)
{
    RegisterMultiVariableTables();
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", kX), NumberColumn(u"Y", kY)}));

    std::vector<uint8_t> old(556 + 264 * 2, 0);
    const auto put = [&old](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) old[at + i] = uint8_t(v >> (8 * i));
    };
    put(4, 2);
    put(8, 1);
    put(12, kSummaryTableAnalysis);
    put(16, 1 | 2); // n and mean
    put(20, 4);
    old[556] = 'X';
    old[556 + 264] = 'Y';
    SavedAnalysis item{};
    item.typeId = kSummaryTableAnalysis;
    item.kind = kSavedAnalysisOtherKind;
    item.auxiliary = 0;
    item.blobSize = uint32_t(old.size());
    RunCapture run;
    ASSERT_TRUE(harness().Rerun(item, old, false, run));
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_EQ(Row(run.pages[0], u"X"), (Cells{u"X", u"11", u"9.236"}));
    EXPECT_EQ(Row(run.pages[0], u"Y"), (Cells{u"Y", u"11", u"7.518"})); // mean(y) 7.518181818

    Settings s;
    s.variables = {u"Y"};
    s.mask = 1 | 2;
    MultiVariableTableRecord record = MakeRecord(s);
    const std::vector<uint8_t> current(record.bytes, record.bytes + record.capacity);
    FreeMultiVariableTableRecord(record);
    item.auxiliary = 2;
    item.blobSize = uint32_t(current.size());
    RunCapture again;
    ASSERT_TRUE(harness().Rerun(item, current, false, again));
    ASSERT_EQ(again.pages.size(), 1u);
    EXPECT_EQ(Row(again.pages[0], u"Y"), (Cells{u"Y", u"11", u"7.518"}));

    std::vector<uint8_t> damaged = current;
    damaged[4] = 0xE8; // 1,000 names in a block of one
    damaged[5] = 0x03;
    RunCapture refused;
    EXPECT_FALSE(harness().Rerun(item, damaged, false, refused));
    EXPECT_TRUE(refused.pages.empty());
    ASSERT_EQ(refused.messageBoxes.size(), 1u);
    EXPECT_NE(refused.messageBoxes[0].find(u"damaged"), std::u16string::npos);

    // Editing opens the dialog; left unanswered it is cancelled, which
    // shows nothing and says nothing.
    RunCapture edited;
    EXPECT_FALSE(harness().Rerun(item, current, true, edited));
    EXPECT_TRUE(edited.pages.empty());
    EXPECT_TRUE(edited.messageBoxes.empty());
}

} // namespace
