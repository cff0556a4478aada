// The list aggregates SUM .. SLOPE on the machine over the fake sheet, whose
// range cells are read through the recalculation seam. Expected values come
// from the cases worked by hand below, from R, from LibreOffice Calc and
// from the certified values of the NIST StRD data sets, each table headed
// by its source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/formula/list_aggregates.h"
#include "tests/app/formula/machine_fixture.h"

namespace {

using namespace machine_test;

// Cells of columns from kGeneratedColumn (GS) on hold their row number
// without being stored, for lists longer than the first buffer.
constexpr int32_t kGeneratedColumn = 200;

// Cells of column Y run the formula stored for their row, nested in the
// running evaluation as the worksheet runs a referenced formula cell.
std::map<int32_t, Bytes>& FormulaCells()
{
    static std::map<int32_t, Bytes> cells;
    return cells;
}
constexpr int32_t kFormulaColumn = 24;

bool RecalculateFakeCell(int32_t column, int32_t row, double& value)
{
    value = 0.0;
    VmResultKind = kVmText;
    if (column == kFormulaColumn && FormulaCells().count(row) != 0) {
        const Bytes& code = FormulaCells()[row];
        uint8_t buffer[kFormulaCodeCapacity] = {};
        std::copy(code.begin(), code.end(), buffer);
        bool excluded = false;
        WCHAR text[264] = {};
        const uint8_t kind = ExecuteFormulaCode(column, row, buffer, kFormulaCodeCapacity,
                                                static_cast<uint16_t>(code.size()), excluded, value,
                                                WideSpan(text, 264));
        VmResultKind = kind;
        return kind == kVmNumber;
    }
    if (column >= kGeneratedColumn) {
        value = row;
        VmResultKind = kVmNumber;
        return true;
    }
    auto it = Sheet().find({column, row});
    if (it == Sheet().end() || it->second.excluded) return false;
    const FakeCell& cell = it->second;
    VmResultKind = cell.kind;
    if (cell.kind == kVmComplex) VmResultComplex = cell.complex;
    if (cell.kind != kVmNumber) return false;
    value = cell.number;
    return true;
}

class ListAggregatesTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        SetFormulaMachineSheet({FakeEvaluateCell, RecalculateFakeCell, FakeCellText, FakeUsedColumn, FakeUsedRow});
        // M1:M6 holds 1, 2, "x", nothing, 4 and an excluded 9.
        Sheet()[{12, 1}] = Number(1);
        Sheet()[{12, 2}] = Number(2);
        Sheet()[{12, 3}] = Text(u"x");
        Sheet()[{12, 5}] = Number(4);
        FakeCell excluded = Number(9);
        excluded.excluded = true;
        Sheet()[{12, 6}] = excluded;
        // N1:N2 two complex values.
        FakeCell z;
        z.kind = kVmComplex;
        z.complex = {1.0, 2.0};
        Sheet()[{13, 1}] = z;
        z.complex = {3.0, -2.0};
        Sheet()[{13, 2}] = z;
        // O1:P4: X = 1, empty, 3, 4 and Y = 5, 6, empty, 8.
        Sheet()[{14, 1}] = Number(1);
        Sheet()[{14, 3}] = Number(3);
        Sheet()[{14, 4}] = Number(4);
        Sheet()[{15, 1}] = Number(5);
        Sheet()[{15, 2}] = Number(6);
        Sheet()[{15, 4}] = Number(8);
        // Matrices: Q1 3 x 2, R1 1 x 4, S1 2 x 2 with a missing element.
        Sheet()[{16, 1}] = Matrix(3, 2, {1, 4, 2, 5, 3, 9});
        Sheet()[{17, 1}] = Matrix(1, 4, {3, 1, 4, 1});
        Sheet()[{18, 1}] = Matrix(2, 2, {1, kErrorValue, 3, kErrorValue});
    }
    void TearDown() override
    {
        FormulaCells().clear();
        SetCollectedValueLimit(0);
        MachineTest::TearDown();
    }
    // Values into column (rows 1..n).
    static void FillColumn(int32_t column, const std::vector<double>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            Sheet()[{column, static_cast<int32_t>(i) + 1}] = Number(values[i]);
    }
};

struct Row {
    const char16_t* text;
    uint8_t kind; // 0 a failure
    double value;
};

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

void ExpectRows(const std::vector<Row>& rows, double tolerance = 0.0)
{
    for (const Row& r : rows) {
        const Outcome o = MachineTest::Run(r.text);
        EXPECT_EQ(o.kind, r.kind) << Narrow(r.text);
        if (r.kind == kVmNumber && o.kind == kVmNumber) {
            if (tolerance == 0.0) {
                EXPECT_DOUBLE_EQ(o.number, r.value) << Narrow(r.text);
            } else {
                EXPECT_NEAR(o.number, r.value, tolerance * std::fabs(r.value)) << Narrow(r.text);
            }
        }
    }
}

std::vector<double> ReadFixture(const char* name)
{
    std::vector<double> values;
    const std::string path = std::string(QV_TEST_DATA_DIR) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr) << path;
    if (f == nullptr) return values;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (line[0] == '#') continue;
        char* p = line;
        char* end = nullptr;
        for (double x = std::strtod(p, &end); end != p; x = std::strtod(p, &end)) {
            values.push_back(x);
            p = end;
        }
    }
    std::fclose(f);
    return values;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST_F(ListAggregatesTest, EdgeCasesOfTheLists)
{
    ExpectRows({
        // Empty lists, texts, failed items.
        {u"SUM(\"a\")", 0, 0},
        {u"SUM(Z1:Z3)", 0, 0},
        {u"COUNT(\"a\")", 1, 0},
        {u"COUNT(Z1:Z3)", 1, 0},
        {u"SUM(1, \"a\", 2)", 1, 3},
        {u"COUNT(1, \"a\", 2)", 1, 2},
        {u"SUM(1/0, 2)", 1, 2},
        {u"SUM(2, 1/0)", 0, 0},
        {u"MAX(1/0, 2)", 1, 2},
        {u"MAX(2, 1/0)", 1, 2},
        {u"STD(2, 4, 1/0)", 1, 1.4142135623730951},
        // Complex totals.
        {u"SUM(1+2i, 3-2i)", 1, 4},
        {u"AVERAGE(1+2i, 3-2i)", 1, 2},
        {u"MAX(1+2i, 3)", 1, 3},
        {u"SUM(N1:N2)", 1, 4},                 // complex cells
        {u"MAX(N1:N2, 5)", 1, 5},              // the others skip them
        // Ranges: the text, the empty and the excluded cell are skipped.
        {u"SUM(M1:M6)", 1, 7},
        {u"COUNT(M1:M6)", 1, 3},
        {u"AVG(M6:M1)", 1, 7.0 / 3.0},
        {u"MIN(M1:M6, 0.5)", 1, 0.5},
        // Matrices.
        {u"SUM(R1)", 1, 9},                    // a row is one column
        {u"STD(R1)", 0, 0},                    // one value a column
        {u"SUM(5, Q1)", 0, 0},                 // a matrix later in the list
        {u"SUM(Q1, 5)", 0, 0},                 // an item after a matrix
        {u"1 + SUM(Q1, 5)", 0, 0},
        // Order statistics.
        {u"MEDIAN(1, 2, 3, 4)", 1, 2.5},
        {u"PERCENTILE(50, 1, 2, 3, 4)", 1, 2.5},
        {u"PERCENTILE(10, 1, 2, 3, 4)", 0, 0},
        {u"PERCENTILE(100, 1, 2, 3, 4)", 0, 0},
        {u"PERCENTILE(0, 1, 2, 3, 4)", 0, 0},
        {u"PERCRANK(4, 1, 2, 3, 4)", 1, 87.5},
        {u"PERCRANK(0, 1, 2, 3)", 1, 0},
        {u"PERCRANK(5, 1, 2, 3)", 1, 100},
        {u"PERCRANK(2.5, 1, 2, 3, 4)", 1, 50},
        // AUCT.
        {u"AUCT(0, 1, 2, 3)", 1, 4},
        {u"AUCT(\"first\", 1, 2, 3)", 1, 2},
        {u"AUCT(\"MIN\", 3, 1, 2)", 1, 1.5},
        {u"AUCT(0, 5)", 0, 0},
        {u"AUCT(4, 1, 2, 3)", 0, 0},
        {u"AUCT(\"last\", 1, 2, 3)", 0, 0},
        {u"AUCT(0, M1:M2)", 1, 1.5},
        {u"AUCT(0, M1:M3)", 0, 0},             // a text cell
        // The trimmed means.
        {u"TRIMMEAN(0.1, 1, 2, 3, 4, 5)", 0, 0},
        {u"TRIMMEAN(1, 1, 2, 3, 100)", 1, 2.5},
        {u"TRIMMEAN(0, 1, 2, 3, 100)", 0, 0},
        {u"TRIMMEAN(2, 1, 2, 3, 100)", 0, 0},  // nothing left
        {u"TRIMMEANLOW(1, 100, 1, 2, 3, 100)", 0, 0},
        {u"TRIMMEANHIGH(1, 0, 1, 2, 3, 100)", 0, 0},
        // Dispersion.
        {u"VARP(2, 4)", 1, 1},
        {u"VAR(2, 4)", 1, 2},
        {u"STD(2)", 0, 0},
        {u"STDP(2)", 1, 0},
        {u"SEM(2, 4)", 1, 1},
        {u"AVEDEV(2, 4, 9)", 1, 8.0 / 3.0},
        {u"COEFVAR(1, -1)", 0, 0},             // mean 0
        // Signs.
        {u"COUNTPOS(0, 0)", 1, 0},
        {u"COUNTNEG(0, 0)", 1, 0},
        {u"SUMNEG(1, 2)", 1, 0},
        {u"SUMNEG(-1, 2, -3)", 1, -4},
        {u"SUMPOS(-1, 0, 2)", 1, 2},
        {u"COUNTPOS(-1, 0, 2, 3)", 1, 2},
        {u"SUMSQ(1, 2, 3)", 1, 14},
        // The means of ratios.
        {u"GEOMEAN(2, 8)", 1, 4},
        {u"GEOMEAN(2, 0)", 0, 0},
        {u"GEOMEAN(1E305, 1E306)", 0, 0},      // the exponential passes 700
        {u"HARMEAN(1, 2, 4)", 1, 12.0 / 7.0},
        {u"HARMEAN(1, -2)", 0, 0},
        // Paired statistics.
        {u"COVAR(M1:M3, M1:M2)", 0, 0},        // three cells against two
        {u"COVAR(O1:O4, P1:P4, 1)", 0, 0},     // a third item
        {u"COVAR(O1:O4)", 0, 0},
        {u"SLOPE(1, 2)", 0, 0},                // Sxx = 0
        {u"CORREL(O1:O4, \"a\")", 0, 0},
        {u"CORREL(1/0, 2)", 0, 0},
        // Failures inside an enclosing list leave the position right.
        {u"MAX(SUM(Q1, 5), 7, 3)", 1, 7},
        {u"MAX(AUCT(9, 1, 2), 7)", 1, 7},
        {u"MAX(PERCENTILE(1/0, 1, 2), 7)", 1, 7},
        {u"MAX(COVAR(1, 2, 3), 7)", 1, 7},
    }, 1e-15);
}

TEST_F(ListAggregatesTest, CoefficientOfVariationHasTheSignOfTheMean)
{
    // 100 * sqrt(2) / -2.
    ExpectRows({{u"COEFVAR(-1, -3)", 1, -70.710678118654752}}, 1e-14);
}

TEST_F(ListAggregatesTest, MatrixItemsGivePerColumnResults)
{
    struct MatrixRow {
        const char16_t* text;
        std::vector<double> values; // empty: a failure
    };
    const std::vector<MatrixRow> rows = {
        {u"SUM(Q1)", {6, 18}},
        {u"COUNT(Q1)", {3, 3}},
        {u"AVERAGE(Q1)", {2, 6}},
        {u"MAX(Q1)", {3, 9}},
        {u"MEDIAN(Q1)", {2, 5}},
        {u"VARP(Q1)", {2.0 / 3.0, 14.0 / 3.0}},
        {u"SUM(S1)", {4, kErrorValue}},        // an empty column
        {u"COUNT(S1)", {2, 0}},
        {u"MIN(S1)", {1, kErrorValue}},
        {u"STD(S1)", {}},                      // fails as a whole
    };
    for (const MatrixRow& r : rows) {
        const Outcome o = Run(r.text);
        if (r.values.empty()) {
            EXPECT_EQ(o.kind, 0) << Narrow(r.text);
            continue;
        }
        ASSERT_EQ(o.kind, kVmMatrix) << Narrow(r.text);
        EXPECT_EQ(o.rows, 1) << Narrow(r.text);
        ASSERT_EQ(o.matrix.size(), r.values.size()) << Narrow(r.text);
        for (size_t j = 0; j < r.values.size(); ++j) EXPECT_DOUBLE_EQ(o.matrix[j], r.values[j]) << Narrow(r.text);
    }
}

// X = 1, empty, 3, 4 and Y = 5, 6, empty, 8 pair cell by cell: only (1, 5)
// and (4, 8) are complete.
TEST_F(ListAggregatesTest, PairsAlignByCellAndSkipIncompletePairs)
{
    // R: x <- c(1, NA, 3, 4); y <- c(5, 6, NA, 8); n <- 2
    //    cov(x, y, use = "complete.obs") * (n - 1) / n; cor(x, y, use = "complete.obs");
    //    coef(lm(y ~ x))[2]
    ExpectRows({
        {u"COVAR(O1:O4, P1:P4)", 1, 2.25},
        {u"CORREL(O1:O4, P1:P4)", 1, 1},
        {u"SLOPE(O1:O4, P1:P4)", 1, 1.0000000000000002},
    }, 1e-14);
    // R: x <- c(1, NA, 3, 4, 7, 2, 9.5); y <- c(5, 6, NA, 8, 9, 1, 4.25), n <- 5, as above
    FillColumn(14, {1, 0, 3, 4, 7, 2, 9.5});
    FillColumn(15, {5, 6, 0, 8, 9, 1, 4.25});
    Sheet().erase({14, 2});
    Sheet()[{15, 3}] = Text(u"n/a");
    ExpectRows({
        {u"COVAR(O1:O7, P1:P7)", 1, 2.8600000000000003},
        {u"CORREL(O1:O7, P1:P7)", 1, 0.31821887556279349},
        {u"SLOPE(O1:O7, P1:P7)", 1, 0.28714859437751017},
        {u"SLOPE(O1:O6, P1:P7)", 0, 0},        // unequal cell counts
    }, 1e-13);
}

// R: d <- c(3.1, 7.4, 1.2, 9.9, 4.4, 6.0, 2.5, 8.8, 5.3, 0.7, 11.6);
//    e <- c(12, 5, 7, 3, 9, 1, 15, 8)
TEST_F(ListAggregatesTest, OrderStatisticsMatchR)
{
    FillColumn(20, {3.1, 7.4, 1.2, 9.9, 4.4, 6.0, 2.5, 8.8, 5.3, 0.7, 11.6}); // U
    FillColumn(21, {12, 5, 7, 3, 9, 1, 15, 8});                               // V
    ExpectRows({
        {u"MEDIAN(U1:U11)", 1, 5.2999999999999998},          // median(d)
        {u"MEDIAN(V1:V8)", 1, 7.5},                          // median(e)
        {u"PERCENTILE(10, U1:U11)", 1, 1},                   // quantile(d, 0.1, type = 5)
        {u"PERCENTILE(25, U1:U11)", 1, 2.6499999999999999},  // quantile(d, 0.25, type = 5)
        {u"PERCENTILE(50, U1:U11)", 1, 5.2999999999999998},
        {u"PERCENTILE(90, U1:U11)", 1, 10.580000000000002},
        {u"PERCENTILE(25, V1:V8)", 1, 4},                    // quantile(e, 0.25, type = 5)
        {u"PERCENTILE(75, V1:V8)", 1, 10.5},
        {u"PERCENTILE(93.7, V1:V8)", 1, 14.988000000000001},
        {u"TRIMMEAN(0.2, U1:U11)", 1, 5.4000000000000004},   // mean(d, trim = 0.1)
        {u"TRIMMEAN(2, U1:U11)", 1, 5.3571428571428577},     // mean(d, trim = 0.2)
        {u"TRIMMEAN(0.5, V1:V8)", 1, 7.25},                  // mean(e, trim = 0.25)
    }, 1e-14);
}

// With one value left after trimming there is no spread: the standard error
// and the limits fail instead of dividing by zero.
TEST_F(ListAggregatesTest, TrimmedMeanWithOneValueLeftHasNoStandardError)
{
    ExpectRows({
        {u"TRIMMEAN(1, 1, 5, 9)", 1, 5},
        {u"TRIMMEANSEM(1, 1, 5, 9)", 0, 0},
        {u"TRIMMEANLOW(1, 95, 1, 5, 9)", 0, 0},
        {u"TRIMMEANHIGH(1, 95, 1, 5, 9)", 0, 0},
    });
    // Two left: the winsorized values 2, 2, 3, 3 give w = 2.5, S = 1 and
    // the standard error 1 / sqrt(2 * 1).
    ExpectRows({{u"TRIMMEANSEM(1, 1, 2, 3, 100)", 1, 0.70710678118654752}}, 1e-15);
    const Outcome low = Run(u"TRIMMEANLOW(1, 95, 1, 2, 3, 100)");
    const Outcome high = Run(u"TRIMMEANHIGH(1, 95, 1, 2, 3, 100)");
    ASSERT_EQ(low.kind, kVmNumber);
    ASSERT_EQ(high.kind, kVmNumber);
    // R: qt(0.975, 1) * sqrt(0.5)
    EXPECT_NEAR(high.number - 2.5, 8.98464353209375, 1e-9);
    EXPECT_NEAR(2.5 - low.number, 8.98464353209375, 1e-9);
}

// LibreOffice Calc 7.4 headless: a sheet with 2.5, 3.7, 1.9, 8.4, 6.2, 4.05,
// 7.75 in A1:A7 and the formulas below in column B, converted to csv
// (15 significant digits).
TEST_F(ListAggregatesTest, MeansAndSpreadsMatchTheSpreadsheet)
{
    FillColumn(22, {2.5, 3.7, 1.9, 8.4, 6.2, 4.05, 7.75}); // W
    ExpectRows({
        {u"SUM(W1:W7)", 1, 34.5},                    // =SUM(A1:A7)
        {u"AVERAGE(W1:W7)", 1, 4.92857142857143},    // =AVERAGE(A1:A7)
        {u"STDEV(W1:W7)", 1, 2.54883259925944},      // =STDEV(A1:A7)
        {u"GEOMEAN(W1:W7)", 1, 4.3341435433931},     // =GEOMEAN(A1:A7)
        {u"HARMEAN(W1:W7)", 1, 3.77792322486892},    // =HARMEAN(A1:A7)
        {u"AVEDEV(W1:W7)", 1, 2.16122448979592},     // =AVEDEV(A1:A7)
    }, 1e-13);
}

// NIST StRD univariate summary statistics: certified sample mean and
// standard deviation (n - 1).
TEST_F(ListAggregatesTest, CertifiedUnivariateMeansAndDeviations)
{
    std::vector<double> numAcc2{1.2}, numAcc3{1000000.2}, numAcc4{10000000.2};
    for (int i = 0; i < 1000; ++i) {
        numAcc2.push_back(i % 2 == 0 ? 1.1 : 1.3);
        numAcc3.push_back(i % 2 == 0 ? 1000000.1 : 1000000.3);
        numAcc4.push_back(i % 2 == 0 ? 10000000.1 : 10000000.3);
    }
    struct Case {
        const char* name;
        std::vector<double> values;
        double mean, sd, meanDigits, sdDigits;
    };
    const std::vector<Case> cases = {
        {"Lew", ReadFixture("nist_lew.txt"), -177.435000000000, 277.332168044316, 13, 9},
        {"Lottery", ReadFixture("nist_lottery.txt"), 518.958715596330, 291.699727470969, 13, 9},
        {"Mavro", ReadFixture("nist_mavro.txt"), 2.00185600000000, 0.000429123454003053, 13, 9},
        {"Michelso", ReadFixture("nist_michelso.txt"), 299.852400000000, 0.0790105478190518, 13, 9},
        // The NumAcc sets from their published definitions.
        {"NumAcc1", {10000001, 10000003, 10000002}, 10000002, 1, 13, 9},
        {"NumAcc2", numAcc2, 1.2, 0.1, 13, 9},
        {"NumAcc3", numAcc3, 1000000.2, 0.1, 13, 8},
        {"NumAcc4", numAcc4, 10000000.2, 0.1, 13, 6},
    };
    const std::vector<size_t> sizes = {200, 218, 50, 100, 3, 1001, 1001, 1001};
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        ASSERT_EQ(c.values.size(), sizes[k]) << c.name;
        Sheet().clear();
        FillColumn(23, c.values); // X
        const std::string range = "X1:X" + std::to_string(c.values.size());
        const Outcome mean = Run(Wide("AVERAGE(" + range + ")"));
        const Outcome sd = Run(Wide("STDEV(" + range + ")"));
        ASSERT_EQ(mean.kind, kVmNumber) << c.name;
        ASSERT_EQ(sd.kind, kVmNumber) << c.name;
        EXPECT_NEAR(mean.number, c.mean, std::fabs(c.mean) * std::pow(10.0, -c.meanDigits)) << c.name;
        EXPECT_NEAR(sd.number, c.sd, c.sd * std::pow(10.0, -c.sdDigits)) << c.name;
    }
}

// NIST StRD linear least squares, Norris: certified slope B1 and R².
TEST_F(ListAggregatesTest, CertifiedNorrisSlopeAndCorrelation)
{
    const std::vector<double> pairs = ReadFixture("nist_norris.txt");
    ASSERT_EQ(pairs.size(), 72u);
    for (size_t i = 0; i < 36; ++i) {
        Sheet()[{23, static_cast<int32_t>(i) + 1}] = Number(pairs[2 * i]);     // X: x
        Sheet()[{24, static_cast<int32_t>(i) + 1}] = Number(pairs[2 * i + 1]); // Y: y
    }
    const Outcome slope = Run(u"SLOPE(X1:X36, Y1:Y36)");
    const Outcome r = Run(u"CORREL(X1:X36, Y1:Y36)");
    ASSERT_EQ(slope.kind, kVmNumber);
    ASSERT_EQ(r.kind, kVmNumber);
    EXPECT_NEAR(slope.number, 1.00211681802045, 1.00211681802045e-13);
    EXPECT_NEAR(r.number * r.number, 0.999993745883712, 1e-13);
}

// More values than the first buffer holds: the buffer grows; with room
// for no more the call fails and nothing is written past it.
TEST_F(ListAggregatesTest, CollectionsGrowAndFailWhenFull)
{
    // 1,200,000 values: rows 1..600000 twice.
    ExpectRows({
        {u"MEDIAN(GS1:GT600000)", 1, 300000.5},
        {u"COUNT(GS1:GT600000)", 1, 1200000},
        {u"PERCRANK(600000, GS1:GT600000)", 1, 100.0 * (1200000 - 0.5) / 1200000},
    });
    SetCollectedValueLimit(4);
    ExpectRows({
        {u"MEDIAN(1, 2, 3, 4)", 1, 2.5},
        {u"MEDIAN(1, 2, 3, 4, 5)", 0, 0},
        {u"STD(GS1:GS5)", 0, 0},
        {u"STD(GS1:GS4)", 1, 1.2909944487358056},
        {u"SLOPE(GS1:GS5, GS1:GS5)", 0, 0},
        {u"MAX(GS1:GS5)", 1, 5},               // collects nothing
        {u"MAX(MEDIAN(1, 2, 3, 4, 5), 2)", 1, 2},
    });
}

// A range cell whose formula collects in turn takes a buffer of its own,
// leaving the values the enclosing call has collected so far alone.
TEST_F(ListAggregatesTest, NestedCollectionsKeepTheirValues)
{
    const char16_t* formulas[] = {u"=MEDIAN(10, 20, 30, 40, 50)", u"=STD(1, 2, 3, 4, 5, 6)",
                                  u"=SLOPE(Z1:Z1, 1)"};
    for (int32_t row = 1; row <= 3; ++row) {
        const Compiled c = Compile(formulas[row - 1], 0, kFormulaColumn, row);
        ASSERT_TRUE(c.ok);
        FormulaCells()[row] = c.code;
    }
    // Y1 = 30, Y2 = sqrt(3.5), Y3 fails (no complete pair) and is skipped.
    ExpectRows({
        {u"MEDIAN(1, Y1:Y3, 100, 200)", 1, 30},
        {u"PERCENTILE(50, Y1:Y2, 0)", 1, 1.8708286933869707},
        {u"STDP(Y1:Y3, 30)", 1, 13.260218520042752},
        {u"SLOPE(Y1:Y2, Y1:Y2)", 1, 1},
    }, 1e-14);
}

} // namespace
