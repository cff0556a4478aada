// The logistic and probit computation on worksheets built by the harness:
// the reading of case data (the slots closed up, a categorical variable
// expanded into dummy columns against its reference level, rows that do
// not evaluate skipped) and of grouped rows, the full model, the variable
// selection, the per-case values, the classification table, the ROC area,
// the Hosmer-Lemeshow test, the probit dose summary, and the refusals of
// bad grouped rows and doses.
//
// Every expected number comes from ../r/logistic_regression.R (R 4.2,
// pROC 1.18), which also wrote the fixture ../data/logistic_cases.csv:
// glm(..., family = binomial(link), control = glm.control(epsilon = 1e-14,
// maxit = 100)) on model.matrix(~ X1 + G + X2) with relevel(G, ref = "C");
// the selection as a base-R loop over such fits on the Wald P values
// (summary(fit)$coefficients[, 4]); pROC::auc(pROC::roc(y, fitted(fit),
// direction = "<")); the Hanley-McNeil error and the Hosmer-Lemeshow
// grouping written out in base R. The fit stops on its own rule, which
// reaches glm's estimates to 2e-7 relative (coefficients) and 1e-6 (their
// errors); what only arithmetic decides is compared at 1e-10.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/document/variables_list.h"
#include "app/procedures/regression/logistic_computation.h"
#include "app/procedures/regression/logistic_data.h"
#include "app/procedures/regression/logistic_goodness_of_fit.h"
#include "app/statsupport/column_store.h"
#include "app/statsupport/work_vectors.h"
#include "support/memory.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace {

using namespace procedure_harness;
using P = LogisticParameters;

constexpr double kNone = std::numeric_limits<double>::max();

struct Free {
    void operator()(P* p) const { FreeLogisticRegressionRecords(p); }
};
using Record = std::unique_ptr<P, Free>;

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

void Name(WCHAR (&slot)[kNameCapacity], const char16_t* name)
{
    CopyString(WideSpan(slot, kNameCapacity), WideView(name));
}

std::u16string Text(const WCHAR* s)
{
    return std::u16string(s);
}

void ExpectRelative(double actual, double expected, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

class LogisticRuns : public ProcedureTest
{
protected:
    void TearDown() override
    {
        FailLogisticDataAllocation(0);
        ProcedureTest::TearDown();
    }
    // The fixture with G marked categorical.
    static void BuildCases()
    {
        ASSERT_TRUE(harness().BuildWorksheetFromCsv(ReadFixture("logistic_cases.csv")));
        SetVariableOrFilterLabel(kVariablesList, WideView(u"G"), WideView(u""), 1);
    }
    // Logistic regression of Y on X1, G and X2, named in slots 1, 3 and 7.
    static Record CaseRecord(int32_t method = 0, double pEnter = 0.05, double pRemove = 0.1)
    {
        Record p(NewLogisticParameters());
        Name(p->dependentName, u"Y");
        Name(p->independentNames[1], u"X1");
        Name(p->independentNames[3], u"G");
        Name(p->independentNames[7], u"X2");
        p->caseData = 1;
        p->titleId = 694;
        p->selectionMethod = method;
        p->pEnter = pEnter;
        p->pRemove = pRemove;
        p->classificationCutoff = 0.5;
        return p;
    }
    static Record GroupedRecord(bool logDose = false)
    {
        Record p(NewLogisticParameters());
        Name(p->dependentName, u"N");
        Name(p->responsesName, u"R");
        Name(p->independentNames[1], u"Dose");
        p->isProbit = p->probitLink = 1;
        p->titleId = 21300;
        p->logDose = logDose ? 1 : 0;
        p->classificationCutoff = 0.5;
        return p;
    }
    static bool Compute(P& p, RunCapture& run)
    {
        bool result = false;
        harness().CaptureAction([&] { result = ComputeLogisticRegression(p); }, run);
        EndLongOperation();
        return result;
    }
};

// --- case data: the design -------------------------------------------------

TEST_F(LogisticRuns, TheDesignExpandsTheCategoricalVariableAgainstItsReference)
{
    BuildCases();
    Record p = CaseRecord();
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    EXPECT_TRUE(run.pages.empty());
    EXPECT_TRUE(run.messageBoxes.empty());
    // Slots 1, 3 and 7 closed up into 1, 2 and 3.
    EXPECT_EQ(Text(p->independentNames[2]), u"G");
    EXPECT_EQ(Text(p->independentNames[3]), u"X2");
    EXPECT_EQ(p->independentNames[7][0], 0);
    // 90 cases; the text outcome, the empty X1 and the outcome 2 skipped.
    EXPECT_EQ(p->caseCount, 90);
    EXPECT_EQ(p->outcome0Count, 35);
    EXPECT_EQ(p->outcome1Count, 55);
    // table(G): C 39, A 21, B 30, so C is the reference by frequency.
    ASSERT_EQ(p->columnCount, 4);
    EXPECT_EQ(Text(p->columnLabel[0]), u"X1");
    EXPECT_EQ(Text(p->columnLabel[1]), u"G=\"A\"");
    EXPECT_EQ(Text(p->columnLabel[2]), u"G=\"B\"");
    EXPECT_EQ(Text(p->columnLabel[3]), u"X2");
    EXPECT_EQ(Text(p->referenceLabel[0]), u"G=\"C\"");
    const int32_t sources[] = {-1, 0, 0, -1};
    for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(p->columnSource[j], sources[j]) << j;
    // colSums(X) and colSums(X^2) of model.matrix(~ X1 + G + X2, d).
    const double sums[] = {478.18000000000001, 21, 30, 472.80000000000001};
    const double squares[] = {2907.0170000000003, 21, 30, 3092.4000000000001};
    double s[4] = {}, q[4] = {};
    RewindColumnStore();
    for (int32_t i = 1; i <= p->caseCount; ++i)
        for (int32_t j = 0; j < 4; ++j) {
            const double x = ColumnStoreReadNext(j + 1);
            s[j] += x;
            q[j] += x * x;
        }
    for (int32_t j = 0; j < 4; ++j) {
        ExpectRelative(s[j], sums[j], 1e-12, "sum " + std::to_string(j));
        ExpectRelative(q[j], squares[j], 1e-12, "square " + std::to_string(j));
    }
    // The worksheet rows of the cases: row 1 is the first case, the last
    // case the 90th row.
    EXPECT_EQ(WorkRowNumbers[1], 1);
    EXPECT_EQ(WorkRowNumbers[90], 90);
}

// A dummy column is its level's own compiled test. Levels one rounding
// apart (0.3 and 0.1 + 0.2) stay apart, a level shown with ten decimals
// (1/3) still finds its rows, and a row without a value of the variable is
// left out, never counted at the reference level.
TEST_F(LogisticRuns, EachDummyColumnFindsTheRowsOfItsOwnLevel)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv("Y,F\n"
                                                "0,0.1\n1,0.1\n0,0.1\n"
                                                "1,0.3\n0,0.3\n"
                                                "1,0.30000000000000004\n1,0.30000000000000004\n"
                                                "0,0.33333333333333331\n1,0.33333333333333331\n"
                                                "0,0.33333333333333331\n1,0.33333333333333331\n"
                                                "1,\n"));
    SetVariableOrFilterLabel(kVariablesList, WideView(u"F"), WideView(u""), 1);
    Record p(NewLogisticParameters());
    Name(p->dependentName, u"Y");
    Name(p->independentNames[1], u"F");
    p->caseData = 1;
    RunCapture run;
    bool read = false;
    harness().CaptureAction([&] { read = ReadLogisticData(*p); }, run);
    EndLongOperation();
    ASSERT_TRUE(read);
    EXPECT_EQ(p->caseCount, 11);
    // 1/3 is the most frequent level, so the reference; the others are
    // columns in ascending order.
    ASSERT_EQ(p->columnCount, 3);
    const double sums[] = {3, 2, 2};
    double s[3] = {};
    RewindColumnStore();
    for (int32_t i = 1; i <= p->caseCount; ++i)
        for (int32_t j = 0; j < 3; ++j) s[j] += ColumnStoreReadNext(j + 1);
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(s[j], sums[j]) << "column " << j;
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(p->columnSource[j], 0) << j;
}

// --- case data: the full model and what follows from it ----------------------

TEST_F(LogisticRuns, TheFullModelItsCaseValuesRocAreaAndHosmerLemeshowAreRs)
{
    BuildCases();
    Record p = CaseRecord();
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    ASSERT_TRUE(p->modelFitted);
    ASSERT_EQ(p->modelColumnCount, 4);
    // coef(full), sqrt(diag(vcov(full))), deviance(full)
    const double coef[] = {-3.3736836421720335, 0.77709063693658087, -0.23823910165268655, -0.97950757523030163,
                           0.054912655261631908};
    const double se[] = {1.0357235750637215, 0.17894149177601662, 0.69845855840018878, 0.6256421470782374,
                         0.10290218612737534};
    for (int32_t j = 0; j <= 4; ++j) {
        ExpectRelative(p->currentFit.coefficients[j], coef[j], 2e-7, "coefficient " + std::to_string(j));
        ExpectRelative(p->currentFit.standardErrors[j], se[j], 1e-6, "error " + std::to_string(j));
    }
    ExpectRelative(p->currentFit.minus2LogLikelihood, 85.51488350521177, 1e-8, "-2LL");
    ExpectRelative(p->currentFit.minus2LogLikelihoodNull, 120.28472597961695, 1e-8, "-2LL null");
    // table(d$Y, fitted(full) > 0.5)
    EXPECT_EQ(p->classification[0][0], 25);
    EXPECT_EQ(p->classification[0][1], 10);
    EXPECT_EQ(p->classification[1][0], 6);
    EXPECT_EQ(p->classification[1][1], 49);
    // auc(roc(d$Y, fitted(full), direction = "<")) and hanleyMcNeil()
    ExpectRelative(p->rocArea, 0.84207792207792209, 1e-10, "ROC area");
    ExpectRelative(p->rocAreaStandardError, 0.04267072167553309, 1e-8, "ROC error");
    // hosmerLemeshow(fitted(full), d$Y, X[, -1])
    ASSERT_EQ(p->hosmerLemeshowGroupCount, 10);
    const double observed[] = {2, 1, 3, 3, 8, 7, 6, 8, 8, 9};
    const double expected[] = {0.78676821351416404, 2.16292960156914615, 3.48798628246805320, 4.55066572418329862,
                               5.55829980953205460, 6.49154154096303149, 7.08207599199602011, 7.82668912510612635,
                               8.35709928968872795, 8.69594442097941212};
    for (int32_t g = 1; g <= 10; ++g) {
        EXPECT_EQ(p->hosmerLemeshowGroups[g].count, 9) << g;
        EXPECT_EQ(p->hosmerLemeshowGroups[g].observed, observed[g - 1]) << g;
        ExpectRelative(p->hosmerLemeshowGroups[g].expected, expected[g - 1], 1e-6, "expected " + std::to_string(g));
    }
    ExpectRelative(p->hosmerLemeshowChiSquared, 8.3347658312987054, 1e-5, "Hosmer-Lemeshow");
    // sort(fitted(full))[c(1, 2, 90)]: the Hosmer-Lemeshow test leaves the
    // predicted probabilities sorted in work vector 28.
    const double* predicted = GetWorkVector(28);
    const double lowest[] = {0.04391295153581113, 0.061913589116062713};
    ExpectRelative(predicted[1], lowest[0], 1e-6, "lowest fitted");
    ExpectRelative(predicted[2], lowest[1], 1e-6, "second fitted");
    ExpectRelative(predicted[90], 0.98179221727802135, 1e-6, "highest fitted");
    // The report links' file of residuals and predicted probabilities.
    EXPECT_NE(p->linkValuesPath[0], 0);
}

TEST_F(LogisticRuns, ACutoffOutsideZeroOneIsReplacedByOneHalfAndKeptSo)
{
    struct Case {
        double cutoff, kept;
        int32_t table[2][2];
    };
    // table(d$Y, fitted(full) > cutoff)
    const Case cases[] = {{1.5, 0.5, {{25, 10}, {6, 49}}}, {0.0, 0.5, {{25, 10}, {6, 49}}},
                          {0.3, 0.3, {{15, 20}, {3, 52}}}};
    for (const Case& c : cases) {
        BuildCases();
        Record p = CaseRecord();
        p->classificationCutoff = c.cutoff;
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        EXPECT_EQ(p->classificationCutoff, c.kept) << c.cutoff;
        for (int y = 0; y < 2; ++y)
            for (int k = 0; k < 2; ++k) EXPECT_EQ(p->classification[y][k], c.table[y][k]) << c.cutoff;
    }
}

// --- selection ----------------------------------------------------------------

TEST_F(LogisticRuns, SelectionEntersAndRemovesAsTheBaseRLoopDoes)
{
    struct Case {
        const char* what;
        int32_t method;
        double pEnter, pRemove;
        std::vector<int32_t> columns;
        std::vector<double> coefficients;
    };
    const double x1[] = {-3.4639505468427161, 0.77558455467753074};
    const double x1b[] = {-3.1676207222301338, 0.77383894441373402, -0.8935927471357048};
    // forward(), backward() of logistic_regression.R
    const Case cases[] = {
        {"forward 0.05", 1, 0.05, 0.1, {1}, {x1[0], x1[1]}},
        {"backward 0.1", 2, 0.05, 0.1, {1}, {x1[0], x1[1]}},
        {"stepwise 0.05 0.1", 3, 0.05, 0.1, {1}, {x1[0], x1[1]}},
        {"forward 0.2", 1, 0.2, 0.25, {1, 3}, {x1b[0], x1b[1], x1b[2]}},
        {"backward 0.25", 2, 0.2, 0.25, {1, 3}, {x1b[0], x1b[1], x1b[2]}},
        {"stepwise 0.2 0.25", 3, 0.2, 0.25, {1, 3}, {x1b[0], x1b[1], x1b[2]}},
        {"backward 0.99", 2, 0.2, 0.99, {1, 2, 3, 4},
         {-3.3736836421720335, 0.77709063693658087, -0.23823910165268655, -0.97950757523030163,
          0.054912655261631908}},
    };
    for (const Case& c : cases) {
        BuildCases();
        Record p = CaseRecord(c.method, c.pEnter, c.pRemove);
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run)) << c.what;
        ASSERT_TRUE(p->modelFitted) << c.what;
        ASSERT_EQ(p->modelColumnCount, static_cast<int32_t>(c.columns.size())) << c.what;
        for (size_t k = 0; k < c.columns.size(); ++k) {
            EXPECT_EQ(p->currentFit.modelColumns[k + 1], c.columns[k]) << c.what;
            EXPECT_EQ(p->currentFit.included[c.columns[k]], 1) << c.what;
        }
        for (size_t k = 0; k < c.coefficients.size(); ++k)
            ExpectRelative(p->currentFit.coefficients[k], c.coefficients[k], 2e-7, std::string(c.what));
    }
}

TEST_F(LogisticRuns, ForwardSelectionSkipsACandidateWhoseFitFails)
{
    // A constant column between the others: its fit fails (a constant
    // column), and the sound columns enter as without it.
    std::string csv = ReadFixture("logistic_cases.csv");
    std::stringstream in(csv), out;
    std::string line;
    bool head = true;
    while (std::getline(in, line)) {
        out << line << (head ? ",K" : ",7") << "\n";
        head = false;
    }
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(out.str()));
    SetVariableOrFilterLabel(kVariablesList, WideView(u"G"), WideView(u""), 1);
    Record p = CaseRecord(1, 0.2, 0.25);
    Name(p->independentNames[2], u"K");
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    // Columns: X1, K, G=A, G=B, X2; X1 and G=B enter.
    ASSERT_EQ(p->columnCount, 5);
    ASSERT_TRUE(p->modelFitted);
    ASSERT_EQ(p->modelColumnCount, 2);
    EXPECT_EQ(p->currentFit.modelColumns[1], 1);
    EXPECT_EQ(p->currentFit.modelColumns[2], 4);
    ExpectRelative(p->currentFit.coefficients[2], -0.8935927471357048, 2e-7, "G=B");
}

// --- no model, no data ----------------------------------------------------------

TEST_F(LogisticRuns, TooFewCasesOrOneOutcomeGiveNoModel)
{
    struct Case {
        const char* what;
        std::vector<double> y, x1, x2;
    };
    const Case cases[] = {
        {"3 cases, 2 columns", {0, 1, 0}, {1, 2, 3}, {4, 1, 2}},
        {"all outcomes 1", {1, 1, 1, 1, 1}, {1, 2, 3, 4, 5}, {1, 1, 2, 2, 3}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(harness().BuildWorksheet(
            {NumberColumn(u"Y", c.y), NumberColumn(u"X1", c.x1), NumberColumn(u"X2", c.x2)}));
        Record p = CaseRecord();
        Name(p->independentNames[3], u"X2");
        Name(p->independentNames[7], u"");
        RunCapture run;
        EXPECT_TRUE(Compute(*p, run)) << c.what;
        EXPECT_FALSE(p->modelFitted) << c.what;
        EXPECT_TRUE(run.pages.empty()) << c.what;
    }
}

TEST_F(LogisticRuns, NoUsableCaseGivesTheNoDataPageAlone)
{
    struct Case {
        const char* what;
        const char16_t* dependent;
        const char16_t* independent;
        const char16_t* filter;
        bool probit;
    };
    const Case cases[] = {
        {"no independent variable", u"Y", u"", u"", false},
        {"text-only dependent", u"T", u"X1", u"", false},
        {"a filter that selects nothing", u"Y", u"X1", u"X1>1000", false},
        {"one case", u"Y", u"X1", u"X1=1", false},
        {"probit, one case", u"Y", u"X1", u"X1=1", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", {0, 1, 0, 1}), NumberColumn(u"X1", {1, 2, 3, 4}),
                                              TextColumn(u"T", {u"a", u"b", u"c", u"d"})}));
        Record p(NewLogisticParameters());
        Name(p->dependentName, c.dependent);
        Name(p->independentNames[1], c.independent);
        Name(p->filterText, c.filter);
        p->caseData = 1;
        p->isProbit = p->probitLink = c.probit ? 1 : 0;
        p->titleId = c.probit ? 21300 : 694;
        RunCapture run;
        EXPECT_FALSE(Compute(*p, run)) << c.what;
        EXPECT_EQ(run.pages.size(), 1u) << c.what;
        EXPECT_TRUE(run.messageBoxes.empty()) << c.what;
    }
}

// --- grouped data -----------------------------------------------------------------

TEST_F(LogisticRuns, GroupedRowsExpandIntoTheirCases)
{
    // Dose 2 with 3 responses of 10: 3 ones, then 7 zeros; 2.9 cases with
    // 1.5 responses: 2 cases, 1 responding; rep() in the script.
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Dose", {2, 5, 7}), NumberColumn(u"N", {10, 2.9, 6}),
                                          NumberColumn(u"R", {3, 1.5, 5})}));
    Record p = GroupedRecord();
    p->keepPlotData = 1;
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    ASSERT_EQ(p->caseCount, 18);
    EXPECT_EQ(p->outcome1Count, 9);
    EXPECT_EQ(p->outcome0Count, 9);
    const int expected1[] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0};
    for (int i = 1; i <= 18; ++i) EXPECT_EQ(p->isOutcome1[i], expected1[i - 1]) << i;
    EXPECT_EQ(p->minValue, 2);
    EXPECT_EQ(p->maxValue, 7);
    ASSERT_NE(p->plotX, nullptr);
    EXPECT_EQ(p->plotX[2], 5);
    EXPECT_EQ(p->plotCount[2], 2);
}

TEST_F(LogisticRuns, BadGroupedRowsAreRefusedWithAWarningNamingThem)
{
    struct Case {
        const char* what;
        std::vector<double> n, r;
        const char16_t* says;
    };
    const Case cases[] = {
        {"more responses than cases", {10, 4}, {3, 5}, u"Row 2: the number of responses is larger"},
        {"negative responses", {10, 10}, {3, -3}, u"Row 2: the number of cases and the number of responses cannot"},
        {"negative cases and responses", {-10, 10}, {-12, 3}, u"Row 1: the number of cases and the number"},
        {"a row of 10^10 cases", {10, 1e10}, {3, 5}, u"The rows hold more than 1048576 cases"},
        {"three rows of 400,000", {400000, 400000, 400000}, {3, 5, 7}, u"The rows hold more than 1048576 cases"},
    };
    for (const Case& c : cases) {
        std::vector<double> dose(c.n.size());
        for (size_t i = 0; i < dose.size(); ++i) dose[i] = static_cast<double>(i + 1);
        ASSERT_TRUE(harness().BuildWorksheet(
            {NumberColumn(u"Dose", dose), NumberColumn(u"N", c.n), NumberColumn(u"R", c.r)}));
        Record p = GroupedRecord();
        RunCapture run;
        EXPECT_FALSE(Compute(*p, run)) << c.what;
        EXPECT_TRUE(run.pages.empty()) << c.what;
        ASSERT_EQ(run.messageBoxes.size(), 1u) << c.what;
        EXPECT_NE(run.messageBoxes[0].find(c.says), std::u16string::npos) << c.what;
    }
}

// --- the Hosmer-Lemeshow grouping ---------------------------------------------------

struct GroupingCase {
    const char* what;
    double a, b;
    std::vector<double> x, y;
    int32_t groups;
    std::vector<int32_t> counts;
    std::vector<double> observed;
    double statistic;
};

// hlCase() of logistic_regression.R: one model column x, the predicted
// probability 1 / (1 + exp(-(a + b x))), the outcomes drawn by rbinom.
const GroupingCase kGroupings[] = {
    {"100 distinct", -3, 0.059999999999999998,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     10, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, {0, 0, 1, 3, 3, 8, 4, 9, 9, 10}, 11.176760062947684},
    {"24 distinct", -2, 0.14999999999999999,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
     {0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
     12, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 1, 0, 1, 1, 1, 0, 2, 2, 2, 2}, 8.2684189092712828},
    {"14 distinct", -2, 0.29999999999999999,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
     {0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1},
     7, {2, 2, 2, 2, 2, 2, 2}, {0, 1, 1, 1, 1, 2, 2}, 2.1120064052446672},
    {"a tie block of 25", -2, 0.050000000000000003,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1},
     9, {25, 10, 10, 10, 10, 10, 10, 10, 5}, {1, 2, 3, 4, 2, 5, 5, 6, 4}, 8.3340053469843625},
    {"a last group of 3", -2, 0.050000000000000003,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1},
     9, {17, 10, 10, 10, 10, 10, 10, 10, 13}, {1, 1, 3, 3, 4, 5, 9, 8, 9}, 6.7630319341041334},
    {"two groups only", -1, 1,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     {0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1},
     2, {10, 10}, {4, 8}, kNone},
    {"14 groups of tie blocks", -2, 0.10000000000000001,
     {1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 9, 10, 11, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13, 13, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 16, 16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 18, 19, 19, 19, 19, 19, 19, 20, 20, 20, 20, 20, 20, 21, 21, 21, 21, 21, 21, 22, 23, 23, 23, 23},
     {0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0},
     14, {7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 4}, {1, 2, 2, 1, 2, 3, 1, 2, 1, 4, 2, 4, 3, 2}, 7.0606180555626405},
    {"a top group of probabilities 1", -3, 2,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50},
     {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     8, {3, 3, 3, 3, 3, 3, 2, 10}, {2, 3, 3, 3, 3, 3, 2, 10}, kNone},
};

TEST_F(LogisticRuns, TheHosmerLemeshowGroupingKeepsTiesTogetherAndMergesASmallLastGroup)
{
    for (const GroupingCase& c : kGroupings) {
        const int32_t n = static_cast<int32_t>(c.x.size());
        Record p(NewLogisticParameters());
        ASSERT_NE(Allocate(p->isOutcome0, n + 1), nullptr);
        ASSERT_NE(Allocate(p->isOutcome1, n + 1), nullptr);
        ASSERT_TRUE(AllocateLogisticFit(p->currentFit, 1));
        p->currentFit.modelColumns[1] = 1;
        p->currentFit.included[1] = 1;
        p->modelColumnCount = 1;
        p->caseCount = n;
        ASSERT_TRUE(OpenColumnStore(1, n));
        double* predicted = GetWorkVector(28);
        for (int32_t i = 1; i <= n; ++i) {
            const double x = c.x[static_cast<size_t>(i - 1)];
            const bool one = c.y[static_cast<size_t>(i - 1)] == 1.0;
            p->isOutcome1[i] = one ? 1 : 0;
            p->isOutcome0[i] = one ? 0 : 1;
            ColumnStoreWriteNext(1, x);
            predicted[i] = 1.0 / (1.0 + std::exp(-(c.a + c.b * x)));
        }
        ASSERT_TRUE(ComputeHosmerLemeshowTest(*p)) << c.what;
        if (c.groups < 3) {
            EXPECT_EQ(p->hosmerLemeshowChiSquared, kNone) << c.what;
            continue;
        }
        ASSERT_EQ(p->hosmerLemeshowGroupCount, c.groups) << c.what;
        for (int32_t g = 1; g <= c.groups; ++g) {
            EXPECT_EQ(p->hosmerLemeshowGroups[g].count, c.counts[static_cast<size_t>(g - 1)]) << c.what << " " << g;
            EXPECT_EQ(p->hosmerLemeshowGroups[g].observed, c.observed[static_cast<size_t>(g - 1)]) << c.what << " " << g;
        }
        if (c.statistic == kNone) EXPECT_EQ(p->hosmerLemeshowChiSquared, kNone) << c.what;
        else ExpectRelative(p->hosmerLemeshowChiSquared, c.statistic, 1e-10, c.what);
    }
}

// --- probit: the fit and the dose summary -------------------------------------------

struct DoseCase {
    const char* what;
    bool logDose;
    std::vector<double> dose, n, r;
    double logOffset;
    std::vector<double> coefficients;
    // n w, n w x, n w y; the means; Sxx, Sxy, Syy; heterogeneity.
    double sumWeights, sumWeightedX, sumWeightedY, meanX, meanY, sxx, sxy, syy, heterogeneity;
};

// doseSummary() of logistic_regression.R: glm(cbind(r, n - r) ~ x, family
// = binomial(link = "probit")), the working probits written out.
const DoseCase kDoses[] = {
    {"doses 1 2 4 8 16", false, {1, 2, 4, 8, 16}, {40, 40, 40, 40, 40}, {2, 9, 20, 30, 38}, 0,
     {-1.1596196414824635, 0.20706783617345523},
     90.658614211060481, 407.72144291762709, -20.703512825058223, 4.4973271041670575, -0.22836785015110417,
     1172.9238205642041, 242.87479698159314, 61.018982413799002, 3.5758079511167131},
    {"heterogeneous doses 1..6", false, {1, 2, 3, 4, 5, 6}, {50, 50, 50, 50, 50, 50}, {5, 20, 12, 35, 30, 48}, 0,
     {-1.5824792343986209, 0.45360699626057649},
     155.48277435550867, 543.5108967214228, 0.49208361733800032, 3.4956341560943245, 0.0031648754621065589,
     382.09411506301882, 173.32056397452706, 103.35501172883423, 6.1838978113088103},
    // log10(dose + 4 / 1e8): the control group at dose 0 is kept.
    {"log doses 0 1 2 4", true, {0, 1, 2, 4}, {30, 30, 30, 30}, {1, 8, 16, 25}, 4e-8,
     {0.04478818246943235, 0.28194992638343291},
     60.516190080176997, -10.112813586595697, -0.14089684487548126, -0.16710922437776374, -0.0023282504184220644,
     207.578061863664, 58.526619014724119, 31.987644517456943, 7.7430343321497332},
    // Responses on the probit line -1 + 2 log10(dose): no heterogeneity.
    {"log doses 1 2 4 8 on the line", true, {1, 2, 4, 8}, {1000, 1000, 1000, 1000}, {159, 345, 581, 790}, 0,
     {-0.99955894562355829, 1.9994542444249082},
     2167.4868680332529, 1010.632017759193, -145.81841100389926, 0.46626903842615952, -0.067275337698452967,
     218.91229962916881, 437.70512665035875, 875.17272391260383, 1},
};

TEST_F(LogisticRuns, TheProbitDoseSummaryIsTheWorkingProbitsOfRsFit)
{
    for (const DoseCase& c : kDoses) {
        ASSERT_TRUE(harness().BuildWorksheet(
            {NumberColumn(u"Dose", c.dose), NumberColumn(u"N", c.n), NumberColumn(u"R", c.r)}));
        Record p = GroupedRecord(c.logDose);
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run)) << c.what;
        EXPECT_TRUE(run.pages.empty()) << c.what;
        ASSERT_TRUE(p->modelFitted) << c.what;
        EXPECT_EQ(p->logOffset, c.logOffset) << c.what;
        for (int j = 0; j < 2; ++j)
            ExpectRelative(p->currentFit.coefficients[j], c.coefficients[static_cast<size_t>(j)], 2e-7, c.what);
        const int32_t k = static_cast<int32_t>(c.dose.size());
        EXPECT_EQ(p->doseGroupCount, k) << c.what;
        const double first = c.logDose ? std::log10(c.dose[0] + c.logOffset) : c.dose[0];
        const double last = c.logDose ? std::log10(c.dose.back() + c.logOffset) : c.dose.back();
        EXPECT_DOUBLE_EQ(p->minDose, first) << c.what;
        EXPECT_DOUBLE_EQ(p->maxDose, last) << c.what;
        // With an offset the graph's axis starts at the first dose that
        // was positive before it.
        EXPECT_DOUBLE_EQ(p->minValue, c.logOffset != 0 ? std::log10(c.dose[1] + c.logOffset) : first) << c.what;
        // The sums follow the coefficients, which the fit reaches to 2e-7.
        const double tol = 1e-5;
        ExpectRelative(p->sumWeights, c.sumWeights, tol, c.what);
        ExpectRelative(p->sumWeightedX, c.sumWeightedX, tol, c.what);
        ExpectRelative(p->sumWeightedY, c.sumWeightedY, 1e-3, c.what);
        ExpectRelative(p->meanX, c.meanX, tol, c.what);
        ExpectRelative(p->sumSquaresX, c.sxx, tol, c.what);
        ExpectRelative(p->sumProductsXY, c.sxy, tol, c.what);
        ExpectRelative(p->sumSquaresY, c.syy, tol, c.what);
        ExpectRelative(p->heterogeneityFactor, c.heterogeneity, tol, c.what);
        // The probit procedure keeps no link file, ROC area or
        // Hosmer-Lemeshow statistic.
        EXPECT_EQ(p->linkValuesPath[0], 0) << c.what;
        EXPECT_EQ(p->rocArea, 0.0) << c.what;
        EXPECT_EQ(p->hosmerLemeshowChiSquared, kNone) << c.what;
    }
}

TEST_F(LogisticRuns, ALogDoseWithoutALogarithmNamesItsRowAndStops)
{
    // Doses -2, -1, 0: the offset 0 / 1e8 + 2 leaves -2 at 0, which has no
    // logarithm; it is not analysed as another dose.
    ASSERT_TRUE(harness().BuildWorksheet(
        {NumberColumn(u"Dose", {-1, -2, 0}), NumberColumn(u"N", {10, 10, 10}), NumberColumn(u"R", {2, 1, 5})}));
    Record p = GroupedRecord(true);
    RunCapture run;
    EXPECT_FALSE(Compute(*p, run));
    ASSERT_EQ(run.pages.size(), 1u);
    EXPECT_NE(run.pages[0].html.find(">2<"), std::string::npos) << run.pages[0].html;
}

} // namespace
namespace {

TEST_F(LogisticRuns, ARemovalWhoseRefitFailsKeepsTheModelBeforeIt)
{
    BuildCases();
    Record p = CaseRecord();
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    ASSERT_EQ(p->modelColumnCount, 4);
    const double slope = p->currentFit.coefficients[1];
    // A write to a column the store does not have fails it: every read
    // from now on fails, and so does the refit after the removal.
    ColumnStoreWriteNext(99, 0.0);
    ASSERT_TRUE(ColumnStoreFailed());
    p->pRemove = 0.25;
    EXPECT_FALSE(RemoveWeakestLogisticTerm(*p));
    EXPECT_EQ(p->modelColumnCount, 4);
    for (int32_t j = 1; j <= 4; ++j) {
        EXPECT_EQ(p->currentFit.modelColumns[j], j);
        EXPECT_EQ(p->currentFit.included[j], 1);
    }
    EXPECT_EQ(p->currentFit.coefficients[1], slope);
    EXPECT_EQ(p->currentFit.failure, BinaryFitFailure::kNone);
}

TEST_F(LogisticRuns, TheFitsReasonReachesTheRecord)
{
    struct Case {
        const char* what;
        std::vector<double> y, x;
        std::vector<std::u16string> g;
        bool fitted;
        BinaryFitFailure failure;
        bool atBound;
    };
    const std::vector<std::u16string> one(8, u"A");
    const std::vector<std::u16string> two = {u"A", u"B", u"A", u"B", u"A", u"B", u"A", u"B"};
    const Case cases[] = {
        // A categorical variable with one level: its column is 1 on every
        // case.
        {"one level", {0, 1, 0, 1, 1, 0, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, one, false,
         BinaryFitFailure::kConstantColumn, false},
        // X splits the outcomes exactly.
        {"complete separation", {0, 0, 0, 0, 1, 1, 1, 1}, {1, 2, 3, 4, 5, 6, 7, 8}, two, false,
         BinaryFitFailure::kCompleteSeparation, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", c.y), NumberColumn(u"X1", c.x), TextColumn(u"G", c.g)}));
        SetVariableOrFilterLabel(kVariablesList, WideView(u"G"), WideView(u""), 1);
        Record p = CaseRecord();
        Name(p->independentNames[7], u"");
        RunCapture run;
        EXPECT_TRUE(Compute(*p, run)) << c.what;
        EXPECT_EQ(p->modelFitted != 0, c.fitted) << c.what;
        EXPECT_EQ(p->currentFit.failure, c.failure) << c.what;
        EXPECT_TRUE(run.pages.empty()) << c.what;
    }
}

TEST_F(LogisticRuns, MemoryThatCannotBeHadGivesTheNoDataPage)
{
    for (uint32_t nth = 1; nth <= 7; ++nth) {
        BuildCases();
        Record p = CaseRecord();
        FailLogisticDataAllocation(nth);
        RunCapture run;
        EXPECT_FALSE(Compute(*p, run)) << nth;
        EXPECT_EQ(run.messageBoxes.size(), 1u) << nth;
        EXPECT_EQ(run.pages.size(), 1u) << nth;
        FailLogisticDataAllocation(0);
    }
}

TEST_F(LogisticRuns, EscAtAnyPollEndsWithoutAReport)
{
    BuildCases();
    const uint64_t before = LongOperationPollCount();
    {
        Record p = CaseRecord(3, 0.2, 0.25);
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
    }
    const uint64_t polls = LongOperationPollCount() - before;
    ASSERT_GT(polls, 0u);
    for (uint64_t at = 1; at <= polls; at += std::max<uint64_t>(1, polls / 7)) {
        BuildCases();
        Record p = CaseRecord(3, 0.2, 0.25);
        PressEscAtPoll(at);
        RunCapture run;
        EXPECT_FALSE(Compute(*p, run)) << at << " of " << polls;
        EXPECT_TRUE(run.pages.empty()) << at;
        PressEscAtPoll(0);
    }
}

TEST_F(LogisticRuns, ACodedDependentVariableGivesTheSameModel)
{
    // The fixture's outcomes written 1 (for 0) and 2 (for 1), coded back by
    // the table; the text outcome and the 2 of the last rows become 3,
    // which the table does not map.
    std::stringstream in(ReadFixture("logistic_cases.csv")), out;
    std::string line;
    std::getline(in, line);
    out << line << "\n";
    while (std::getline(in, line)) {
        const std::string y = line.substr(0, line.find(','));
        const std::string rest = line.substr(line.find(','));
        out << (y == "0" ? "1" : y == "1" && rest.find(",,") == std::string::npos ? "2" : "3") << rest << "\n";
    }
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(out.str()));
    SetVariableOrFilterLabel(kVariablesList, WideView(u"G"), WideView(u""), 1);
    Record p = CaseRecord();
    ValueCodingTable& c = p->dependentCoding;
    c.valueCount = 2;
    c.values[0] = 1;
    c.valueCodes[0] = 0;
    c.values[1] = 2;
    c.valueCodes[1] = 1;
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    EXPECT_EQ(p->caseCount, 90);
    EXPECT_EQ(p->outcome1Count, 55);
    ASSERT_TRUE(p->modelFitted);
    // coef(full) of the 0/1 outcomes
    ExpectRelative(p->currentFit.coefficients[1], 0.77709063693658087, 2e-7, "X1");
    ExpectRelative(p->currentFit.coefficients[3], -0.97950757523030163, 2e-7, "G=B");
}

TEST_F(LogisticRuns, APValueEqualToAThresholdNeitherEntersNorLeaves)
{
    // The P values the program gives: X1 alone, and G="A" (the largest) in
    // the full model.
    double pX1 = 0.0, pWeakest = 0.0;
    {
        BuildCases();
        Record p = CaseRecord();
        Name(p->independentNames[3], u"");
        Name(p->independentNames[7], u"");
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        pX1 = p->currentFit.pValues[1];
    }
    {
        BuildCases();
        Record p = CaseRecord();
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        pWeakest = p->currentFit.pValues[2];
    }
    {
        // X1 has the smallest P of the first step: at P-to-enter equal to
        // it nothing enters, and the model is the constant alone, fitted:
        // log(55 / 35) as glm(Y ~ 1) gives it.
        BuildCases();
        Record p = CaseRecord(1, pX1, 0.9);
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        ASSERT_TRUE(p->modelFitted);
        EXPECT_EQ(p->modelColumnCount, 0);
        ExpectRelative(p->currentFit.coefficients[0], std::log(55.0 / 35.0), 1e-9, "constant");
        // Every case is predicted 55 / 90 > 0.5.
        EXPECT_EQ(p->classification[0][1], 35);
        EXPECT_EQ(p->classification[1][1], 55);
    }
    {
        BuildCases();
        Record p = CaseRecord(2, 0.01, pWeakest);
        RunCapture run;
        ASSERT_TRUE(Compute(*p, run));
        EXPECT_EQ(p->modelColumnCount, 4);
    }
}

TEST_F(LogisticRuns, NamesOf263CharactersSurvive)
{
    const std::u16string x(263, u'x');
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"Y", {0, 1, 0, 1, 1, 0, 0, 1}),
                                          NumberColumn(x, {1, 5, 2, 3, 6, 4, 2, 3})}));
    Record p = CaseRecord();
    Name(p->independentNames[1], x.c_str());
    Name(p->independentNames[3], u"");
    Name(p->independentNames[7], u"");
    RunCapture run;
    ASSERT_TRUE(Compute(*p, run));
    EXPECT_EQ(p->caseCount, 8);
    ASSERT_EQ(p->columnCount, 1);
    EXPECT_EQ(Text(p->columnLabel[0]), x);
}

} // namespace
