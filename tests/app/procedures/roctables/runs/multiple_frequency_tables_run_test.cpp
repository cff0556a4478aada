// The multiple frequency tables run headless on worksheets built by the
// harness: the categories of numbers and texts (texts trimmed, equal
// ignoring case), their order and names, the counts and percentages, the
// contingency table against a grouping variable with its chi-squared test,
// value labels, the limit of 200 categories, stored blocks re-run and Esc.
//
// Expected numbers from ../r/multiple_frequency_tables.R (R 4.2, Debian 12),
// with the call beside each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/variables_list.h"
#include "app/procedures/roctables/multi_variable_tables.h"
#include "app/procedures/roctables/multiple_frequency_tables.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using Cells = std::vector<std::u16string>;

struct Settings
{
    std::vector<std::u16string> variables;
    std::u16string grouping;
    std::u16string filter;
};

MultiVariableTableRecord MakeRecord(const Settings& s)
{
    MultiVariableTableRecord record;
    EXPECT_TRUE(ResizeMultiVariableTableRecord(record, uint32_t(s.variables.size())));
    WriteMultiVariableTableField(record, kMultiVariableTableCountOffset, uint32_t(s.variables.size()));
    WriteMultiVariableTableField(record, kMultiVariableTableTypeOffset, kMultipleFrequencyTablesAnalysis);
    SetMultiVariableTableGrouping(record, std::u16string_view(s.grouping));
    SetMultiVariableTableFilter(record, std::u16string_view(s.filter));
    for (size_t i = 0; i < s.variables.size(); ++i)
        SetMultiVariableTableName(record, uint32_t(i), std::u16string_view(s.variables[i]));
    return record;
}

// The parsed page with each line break of a cell read as a blank.
ParsedPage Lines(const CapturedPage& page)
{
    std::string html = page.html;
    for (size_t at = html.find("<br>"); at != std::string::npos; at = html.find("<br>", at)) html.replace(at, 4, " ");
    return ParsePage(html);
}

Cells Row(const ParsedPage& page, const std::u16string& label)
{
    const auto* row = page.FindRow(label);
    return row ? *row : Cells{};
}

// The first cells of the rows of every table, in page order.
std::vector<std::u16string> Labels(const ParsedPage& page)
{
    std::vector<std::u16string> labels;
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (!row.empty()) labels.push_back(row[0]);
    return labels;
}

// Numbers 0.1234567, 1, 1, 2.5, 2.5, 3, 3; texts "1 ", " 1", "yes", "Yes";
// an empty cell, which is no value.
Column ColumnX()
{
    Column x{u"X", {}};
    for (double v : {3.0, 1.0, 2.5, 0.1234567, 1.0, 2.5, 3.0}) x.cells.push_back(Cell::Number(v));
    for (const char16_t* t : {u"1 ", u"yes", u" 1", u"Yes"}) x.cells.push_back(Cell::Text(t));
    x.cells.push_back(Cell::Empty());
    return x;
}

class MultipleFrequencyTablesRun : public ProcedureTest
{
protected:
    RunCapture Run(const Settings& s)
    {
        MultiVariableTableRecord record = MakeRecord(s);
        RunCapture run;
        harness().CaptureAction(
            [&record] {
                SavedAnalysis* item = MakeMultiVariableTableItem(record);
                ComputeMultipleFrequencyTables(record, item);
                if (item) FreeSavedAnalysis(item);
                EndLongOperation();
            },
            run);
        FreeMultiVariableTableRecord(record);
        return run;
    }
    // A 2 x 2 table of V (rows 1, 2) against G (1, 2) with the counts
    // a = 10, b = 20, c = 30, d = 40, and a row whose grouping value is an
    // empty text.
    void BuildTwoByTwo()
    {
        Column v{u"V", {}}, g{u"G", {}};
        const struct {
            double v, g;
            int n;
        } cells[] = {{1, 1, 10}, {1, 2, 20}, {2, 1, 30}, {2, 2, 40}};
        for (const auto& c : cells)
            for (int k = 0; k < c.n; ++k) {
                v.cells.push_back(Cell::Number(c.v));
                g.cells.push_back(Cell::Number(c.g));
            }
        v.cells.push_back(Cell::Number(1));
        g.cells.push_back(Cell::Text(u" "));
        ASSERT_TRUE(harness().BuildWorksheet({v, g}));
    }
};

// The categories of X: numbers ascending by value, then texts; "1 " and
// " 1" one text distinct from the number 1, "yes" and "Yes" one named as
// first met; numbers with up to 6 decimals.
// table(c(0.1234567, 1, 1, 2.5, 2.5, 3, 3, "1", "1", "yes", "yes")),
// 100 * counts / 11.
TEST_F(MultipleFrequencyTablesRun, CategoriesOfNumbersAndTextsAndTheirShares)
{
    ASSERT_TRUE(harness().BuildWorksheet({ColumnX()}));
    const RunCapture run = Run({{u"X"}});
    ASSERT_EQ(run.pages.size(), 1u);
    const ParsedPage& page = run.pages[0].parsed;
    const std::vector<Cells> expected = {
        {u"0.123457", u"1", u"9.1%"}, {u"1", u"2", u"18.2%"},   {u"2.5", u"2", u"18.2%"},
        {u"3", u"2", u"18.2%"},       {u"1", u"2", u"18.2%"},   {u"yes", u"2", u"18.2%"},
        {u"Total", u"11", u"100.0%"},
    };
    std::vector<Cells> rows;
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (row.size() == 3) rows.push_back(row);
    EXPECT_EQ(rows, expected) << page.CellsText();
    EXPECT_EQ(Row(page, u"Variable"), (Cells{u"Variable", u"X"}));
}

// a = 10, b = 20, c = 30, d = 40: (ad - bc)^2 (N - 1) / ((a+b)(c+d)(a+c)(b+d))
// = 0.7857142857142857, pchisq(chi2, 1, lower.tail = FALSE) = 0.37539918556594049.
// The row whose grouping value is a blank text is not counted.
TEST_F(MultipleFrequencyTablesRun, TheTwoByTwoTableAndItsTest)
{
    BuildTwoByTwo();
    const RunCapture run = Run({{u"V"}, u"G"});
    ASSERT_EQ(run.pages.size(), 1u);
    const ParsedPage page = Lines(run.pages[0]);
    EXPECT_EQ(Row(page, u"Codes X"), (Cells{u"Codes X", u"V"}));
    EXPECT_EQ(Row(page, u"Codes Y"), (Cells{u"Codes Y", u"G"}));
    EXPECT_EQ(page.ValueOf(u"Chi-squared"), u"0.786") << page.CellsText();
    EXPECT_EQ(page.ValueOf(u"Degrees of freedom"), u"1");
    EXPECT_EQ(page.ValueOf(u"Significance level"), u"0.3754");
    // Grouping row 1: V = 1 and V = 2 against G = 1, then the row total.
    const Cells g1 = Row(page, u"1");
    ASSERT_EQ(g1.size(), 4u) << page.CellsText();
    EXPECT_EQ(g1[1].substr(0, 3), u"10 ");
    EXPECT_EQ(g1[2].substr(0, 3), u"30 ");
    EXPECT_EQ(g1[3], u"40 (40.0%)");
    // The hidden shares of the first cell: of its row, its column, the whole.
    EXPECT_NE(run.pages[0].html.find("id='perc1'"), std::string::npos);
    EXPECT_NE(g1[1].find(u"25.0%"), std::u16string::npos) << Utf8(g1[1]);
    EXPECT_NE(g1[1].find(u"33.3%"), std::u16string::npos) << Utf8(g1[1]);
    EXPECT_NE(g1[1].find(u"10.0%"), std::u16string::npos) << Utf8(g1[1]);
}

// chisq.test(matrix(c(12, 5, 7, 9, 3, 14), nrow = 3, byrow = TRUE),
// correct = FALSE): 9.6692370129870131, df 2, P 0.007949720513300871.
// A grouping variable of one category, or a variable of one, has no test.
TEST_F(MultipleFrequencyTablesRun, TheChiSquaredTestOfALargerTable)
{
    Column v{u"V", {}}, g{u"G", {}}, one{u"One", {}};
    const int counts[3][2] = {{12, 5}, {7, 9}, {3, 14}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 2; ++k)
            for (int n = 0; n < counts[r][k]; ++n) {
                v.cells.push_back(Cell::Number(r + 1));
                g.cells.push_back(Cell::Text(k == 0 ? u"A" : u"B"));
                one.cells.push_back(Cell::Text(u"same"));
            }
    ASSERT_TRUE(harness().BuildWorksheet({v, g, one}));
    const RunCapture run = Run({{u"V"}, u"G"});
    ASSERT_EQ(run.pages.size(), 1u);
    const ParsedPage page = Lines(run.pages[0]);
    EXPECT_EQ(page.ValueOf(u"Chi-squared"), u"9.669") << page.CellsText();
    EXPECT_EQ(page.ValueOf(u"Degrees of freedom"), u"2");
    EXPECT_EQ(page.ValueOf(u"Significance level"), u"0.0079");

    for (const Settings& s : {Settings{{u"V"}, u"One"}, Settings{{u"One"}, u"G"}}) {
        SCOPED_TRACE(Utf8(s.variables[0] + u" by " + s.grouping));
        harness().CloseResultsWindows();
        const RunCapture single = Run(s);
        ASSERT_EQ(single.pages.size(), 1u);
        EXPECT_TRUE(single.pages[0].parsed.FindRow(u"Chi-squared") == nullptr);
    }
}

// Labelled categories come first in the labels' order and show their
// labels; the others follow, numbers ascending, then texts.
TEST_F(MultipleFrequencyTablesRun, ValueLabelsOrderAndNameTheCategories)
{
    Column v{u"V", {}};
    for (double x : {3.0, 1.0, 2.0, 5.0, 1.0}) v.cells.push_back(Cell::Number(x));
    v.cells.push_back(Cell::Text(u"n/a"));
    ASSERT_TRUE(harness().BuildWorksheet({v}));
    AddVariableOrFilter(kVariablesList, u"V");
    ListEntry* entry = FindVariable(u"V");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(SetValueLabel(entry, 2, WideView(), u"two"));
    ASSERT_TRUE(SetValueLabel(entry, 1, WideView(), u"one"));
    const RunCapture run = Run({{u"V"}});
    ASSERT_EQ(run.pages.size(), 1u);
    const std::vector<std::u16string> labels = Labels(run.pages[0].parsed);
    const std::vector<std::u16string> expected = {u"Variable", u"two", u"one", u"3", u"5", u"n/a", u"Total"};
    EXPECT_EQ(labels, expected) << run.pages[0].parsed.CellsText();
}

// The 201st distinct value: a warning for that variable, and the next
// variable still gets its table.
TEST_F(MultipleFrequencyTablesRun, TwoHundredCategoriesAtMost)
{
    Column many{u"Many", {}}, few{u"Few", {}};
    for (int i = 1; i <= 201; ++i) {
        many.cells.push_back(Cell::Number(i));
        few.cells.push_back(Cell::Number(i % 2));
    }
    ASSERT_TRUE(harness().BuildWorksheet({many, few}));
    const RunCapture run = Run({{u"Many", u"Few"}});
    ASSERT_EQ(run.pages.size(), 1u);
    const std::string& html = run.pages[0].html;
    EXPECT_NE(html.find("Many has more than 200 categories."), std::string::npos);
    const Cells total = Row(run.pages[0].parsed, u"Total");
    EXPECT_EQ(total, (Cells{u"Total", u"201", u"100.0%"}));
}

// Saved blocks of version 0 (8-bit texts) and 2 re-run through the
// handler filed under the type.
TEST_F(MultipleFrequencyTablesRun, StoredBlocksRerun)
{
    RegisterMultiVariableTables();
    BuildTwoByTwo();
    std::vector<uint8_t> old(556 + 264 * 2, 0);
    const auto put = [&old](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) old[at + i] = uint8_t(v >> (8 * i));
    };
    put(4, 1);
    put(12, kMultipleFrequencyTablesAnalysis);
    old[28] = 'G';
    old[556] = 'V';
    SavedAnalysis item{};
    item.typeId = kMultipleFrequencyTablesAnalysis;
    item.kind = kSavedAnalysisOtherKind;
    item.auxiliary = 0;
    item.blobSize = uint32_t(old.size());
    RunCapture run;
    ASSERT_TRUE(harness().Rerun(item, old, false, run));
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_EQ(Lines(run.pages[0]).ValueOf(u"Chi-squared"), u"0.786");

    MultiVariableTableRecord record = MakeRecord({{u"V"}});
    const std::vector<uint8_t> current(record.bytes, record.bytes + record.capacity);
    FreeMultiVariableTableRecord(record);
    item.auxiliary = 2;
    item.blobSize = uint32_t(current.size());
    // Without the grouping variable the row of the blank grouping value counts.
    RunCapture again;
    ASSERT_TRUE(harness().Rerun(item, current, false, again));
    ASSERT_EQ(again.pages.size(), 1u);
    EXPECT_EQ(Row(again.pages[0].parsed, u"Total"), (Cells{u"Total", u"101", u"100.0%"}));
}

// Esc at any poll of the reading gives no page; without Esc the page shows.
TEST_F(MultipleFrequencyTablesRun, EscAtAnyPollShowsNoPage)
{
    std::vector<double> x, y;
    for (int32_t i = 0; i < 20000; ++i) {
        x.push_back(i % 7);
        y.push_back(i % 3);
    }
    Column texts{u"T", {}};
    for (int32_t i = 0; i < 20000; ++i) texts.cells.push_back(Cell::Text(i % 2 ? u"a" : u"b"));
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"Y", y), texts}));
    MultiVariableTableRecord record = MakeRecord({{u"X", u"T"}, u"Y", u"X>=0"});
    const auto run = [&](uint64_t escAt, RunCapture& capture) {
        harness().CaptureAction(
            [&] {
                SavedAnalysis* item = MakeMultiVariableTableItem(record);
                PressEscAtPoll(escAt);
                ComputeMultipleFrequencyTables(record, item);
                PressEscAtPoll(0);
                if (item) FreeSavedAnalysis(item);
                EndLongOperation();
            },
            capture);
    };
    const uint64_t before = LongOperationPollCount();
    RunCapture whole;
    run(0, whole);
    const uint64_t polls = LongOperationPollCount() - before;
    ASSERT_EQ(whole.pages.size(), 1u);
    ASSERT_GT(polls, 3u);
    harness().CloseResultsWindows();
    for (const uint64_t at : {uint64_t{1}, polls / 3, polls / 2, polls - 1}) {
        SCOPED_TRACE(testing::Message() << "Esc at poll " << at << " of " << polls);
        RunCapture stopped;
        run(at, stopped);
        EXPECT_TRUE(stopped.pages.empty());
        harness().CloseResultsWindows();
    }
    FreeMultiVariableTableRecord(record);
}

} // namespace
