/*
 * Checks the power and Box-Cox transformation at three levels: proposing lambda and shift through
 * a lent estimator, transforming single values, and running the whole command from its dialog. The
 * statistics functions are lent through SetDataToolStatistics, and both fixtures put back an empty
 * set when they finish so that nothing lent reaches the next test. The dialog tests queue their
 * answers first and then call CreatePowerTransformation, which consumes them in order. Arrays of
 * values are 1-based, with a filler in element 0.
 */
#include <cmath>
#include <vector>

#include "app/base/dialog_runner.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "app/worksheet/data_tools.h"
#include "common/english_bundle.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "tests/app/base/doubles/seam_doubles.h"
#include "worksheet_fixture.h"

#include "app/worksheet/data_tool_services.h"
#include "app/worksheet/power_transform.h"
#include "gtest/gtest.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"

namespace {

// The estimate as the statistics support lends it, standing in with the
// maximum-likelihood lambda that R gives for the two fixtures:
// car::powerTransform(c(1.2, 2.5, 3.1, 4.8, 7.9, 12.4, 20.5, 33, 3.3, 5.6)) -0.1239105926;
// car::powerTransform(c(-2, -1, 0.5, 1, 3, 6, 12, 25) + 2.001) 0.3023672628.
double SeenMinimum = 0;
// Notes the minimum it is handed in SeenMinimum, so a test can check what the caller worked out
// from the values.
bool EstimateLikeR(const double* values, int32_t n, double minimum, double& lambda, double& shift)
{
    SeenMinimum = minimum;
    // A smallest value of -2 gives a shift of 2.001, which lifts that value to 0.001, just above
    // zero; a minimum of 1.2 needs no shift.
    shift = minimum > 1e-6 ? 0.0 : std::fabs(minimum) + 0.001;
    // Element 1 is the first real value. The fixture with negatives starts with -1 and the
    // positive one with 1.2, so the sign tells them apart.
    lambda = values[1] < 0 ? 0.3023672628 : -0.1239105926;
    return n > 0;
}
// Leaves lambda and shift untouched, as a failing estimate may.
bool EstimateFails(const double*, int32_t, double, double&, double&) { return false; }

class Proposal : public ::testing::Test {
protected:
    void TearDown() override { SetDataToolStatistics(DataToolStatistics{}); }
    static void Lend(decltype(DataToolStatistics::EstimateBoxCoxLambda) estimate)
    {
        DataToolStatistics statistics{};
        statistics.EstimateBoxCoxLambda = estimate;
        SetDataToolStatistics(statistics);
    }
};

TEST_F(Proposal, RoundsTheEstimateAndTakesItsShiftFromTheSmallestValue)
{
    Lend(EstimateLikeR);
    // Eleven elements but a count of 10: the leading 0 is filler. Were it read as data, the
    // minimum seen would be 0 and not 1.2.
    const double positive[] = {0, 1.2, 2.5, 3.1, 4.8, 7.9, 12.4, 20.5, 33.0, 3.3, 5.6};
    // Starting at 9 shows that the shift of 0 is really written and not just left over.
    double lambda = 9, shift = 9;
    ASSERT_EQ(ProposePowerLambda(positive, 10, lambda, shift), 0u);
    EXPECT_DOUBLE_EQ(lambda, -0.124);
    EXPECT_EQ(shift, 0.0);
    EXPECT_EQ(SeenMinimum, 1.2);
    // The smallest value is in the middle, so taking the first value as the minimum would be
    // caught here.
    const double withNegatives[] = {0, -1, -2, 0.5, 1, 3, 6, 12, 25};
    ASSERT_EQ(ProposePowerLambda(withNegatives, 8, lambda, shift), 0u);
    EXPECT_EQ(SeenMinimum, -2.0);
    EXPECT_DOUBLE_EQ(shift, 2.001);
    EXPECT_DOUBLE_EQ(lambda, 0.302);
}

TEST_F(Proposal, TooFewValuesNoEstimateOrNoSupportWriteNothing)
{
    const double values[] = {0, 1, 2, 3};
    struct Case {
        decltype(DataToolStatistics::EstimateBoxCoxLambda) estimate;
        int32_t n;
        uint32_t message;
    };
    // Two values are refused although the estimator would succeed. An estimator that fails and one
    // that was never lent give different messages.
    const Case cases[] = {
        {EstimateLikeR, 2, IDS_FEWER_THAN_3_VALUES},
        {EstimateLikeR, 0, IDS_FEWER_THAN_3_VALUES},
        {EstimateFails, 3, IDS_MESSAGE_20234},
        {nullptr, 3, IDS_NOT_AVAILABLE_YET},
    };
    for (const Case& c : cases) {
        Lend(c.estimate);
        // Distinct starting values, neither of them a likely result, so a write to either variable
        // on a refused proposal shows up.
        double lambda = 7, shift = 8;
        EXPECT_EQ(ProposePowerLambda(values, c.n, lambda, shift), c.message);
        EXPECT_EQ(lambda, 7.0);
        EXPECT_EQ(shift, 8.0);
    }
}

TEST(PowerTransformValue, PowerBoxCoxAndLogarithmWithUndefinedValuesLeftOut)
{
    // R: f <- function(x, l, s, bc) { y <- x + s; if (l == 0) ifelse(y > 0, log10(y), NA)
    //      else { p <- y^l; if (bc) (p - 1) / l else p } }
    // f(c(4, 9, -4), 0.5, 0, FALSE) = 2 3 NaN; f(c(100, 0, -1), 0, c(0, 0, 2), FALSE) = 2 NA 0;
    // f(c(2, 0), -1, 0, TRUE) = 0.5 -Inf; f(3, 2, 0, TRUE) = 4; f(3, 0, 7, TRUE) = 1
    struct Case {
        double x, lambda, shift;
        bool boxCox;
        bool defined;
        double y;
    };
    // The shift is added first: 5 with shift -5 and lambda 1 gives 0, which is a defined result.
    // In the Box-Cox form 3 with lambda 2 gives (9 - 1) / 2 = 4, and 2 with lambda -1 gives (0.5 -
    // 1) / -1 = 0.5.
    const Case cases[] = {
        {4, 0.5, 0, false, true, 2},
        {9, 0.5, 0, false, true, 3},
        {-4, 0.5, 0, false, false, 0}, // root of a negative number
        {100, 0, 0, false, true, 2},
        {0, 0, 0, false, false, 0},    // log of 0
        {-1, 0, 2, false, true, 0},
        {3, 0, 7, true, true, 1},      // lambda 0 is log10 in the Box-Cox form too
        {2, -1, 0, true, true, 0.5},
        {0, -1, 0, true, false, 0},    // 0 to a negative power
        {3, 2, 0, true, true, 4},
        {5, 1, -5, false, true, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        double y = -99.0;
        EXPECT_EQ(TransformPowerValue(c.x, c.lambda, c.shift, c.boxCox, y), c.defined) << "case " << index;
        // The result is compared for defined cases alone; what y holds after a refusal is left
        // open.
        if (c.defined) {
            EXPECT_NEAR(y, c.y, 1e-15) << "case " << index;
        }
        ++index;
    }
    double y = 0;
    EXPECT_FALSE(TransformPowerValue(0, -1, 0, false, y));
    EXPECT_TRUE(TransformPowerValue(4, 0.5, 0, false, y)) << "an earlier failure does not carry over";
}

TEST(PowerTransformValue, ProposalRoundsToThreeDecimalsBelowOneElseTwo)
{
    struct Case {
        double lambda, shown;
    };
    // The unrounded size picks the number of decimals: 0.9996 is below one, so it gets three and
    // becomes 1.0, while -2.3471 gets two and becomes -2.35. Rounding 0.0004 gives 0, the value
    // that selects the logarithm.
    const Case cases[] = {
        {0.3023672628, 0.302}, {-0.1239105926, -0.124}, {0.9996, 1.0}, {0.0004, 0.0},
        {1.23456, 1.23},       {-2.3471, -2.35},        {-1.0, -1.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundProposedLambda(c.lambda), c.shown) << c.lambda;
}

} // namespace

// --- The tool from its dialog -------------------------------------------------

namespace worksheet_test {
namespace {

// The reader lent by the statistics support: column A's numbers, rows 1 on.
std::vector<double> WorkValues;
// Runs parallel to WorkValues: element i is the row that value i came from, which lets results go
// back to the right cells.
std::vector<int32_t> WorkRows;
// Ignores the variable and filter it is given. Rows that yield no number are skipped, so positions
// and row numbers drift apart after a gap, and the count leaves out the filler.
bool ReadColumnA(WideView, WideView, int32_t, int32_t& count)
{
    WorkValues.assign(1, 0.0);
    WorkRows.assign(1, 0);
    for (int32_t r = 1; r <= LastUsedRow; ++r) {
        double value = 0;
        if (Evaluator().RecalculateCell(false, 0, r, value)) {
            WorkValues.push_back(value);
            WorkRows.push_back(r);
        }
    }
    count = static_cast<int32_t>(WorkValues.size()) - 1;
    return true;
}

class PowerDialog : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        InitLongOperationModule();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        ResetDialogRunner();
        QvClearDialogAnswers();
        DataToolStatistics statistics{};
        statistics.ReadVariableByGroups = ReadColumnA;
        // The pointer is fetched anew on each call, because push_back in ReadColumnA may move the
        // vector's storage.
        statistics.GetWorkVector = [](int32_t) { return WorkValues.data(); };
        statistics.GetWorkRowNumbers = [] { return WorkRows.data(); };
        statistics.EstimateBoxCoxLambda = EstimateLikeR;
        SetDataToolStatistics(statistics);
        Text(0, 0, u"x");
        const double x[] = {1.2, 2.5, 3.1, 4.8, 7.9, 12.4, 20.5, 33.0, 3.3, 5.6};
        for (int r = 1; r <= 10; ++r) Number(0, r, x[r - 1]);
    }
    void TearDown() override
    {
        QvClearDialogAnswers();
        SetDataToolStatistics(DataToolStatistics{});
        // Comes before FreeLibrary, while the module handed to SetUiStringLibrarySource is still
        // loaded.
        UseTestStrings();
        FreeLibrary(english_);
        WorksheetTest::TearDown();
    }
    static std::u16string BoxText(HWND dialog, int32_t id)
    {
        WCHAR text[64] = {};
        GetDlgItemTextW(dialog, id, text, 64);
        return text;
    }
    HMODULE english_ = nullptr;
};

TEST_F(PowerDialog, TheProposedLambdaGivesTheBoxCoxColumnOfR)
{
    // R: x <- c(1.2, 2.5, 3.1, 4.8, 7.9, 12.4, 20.5, 33, 3.3, 5.6); (x^-0.124 - 1) / -0.124
    const double expected[] = {0.18027604934465363, 0.86615295940814252, 1.055622566659659,
                               1.4254896405726614,  1.8232520963786605,  2.1625865143737744,
                               2.5192698884529756,  2.8371540107094293,  1.1097491043383376,
                               1.551187372547111};
    QvAnswerDialog(IDD_POWER_TRANSFORM);
    QvAnswerCall([](HWND dialog, void*) {
        EXPECT_EQ(BoxText(dialog, IDC_POWER_LAMBDA), u"1") << "the boxes open on the identity";
        EXPECT_EQ(BoxText(dialog, IDC_POWER_SHIFT), u"0");
    }, nullptr);
    QvAnswerSetText(IDC_POWER_VARIABLE, u"x");
    QvAnswerPress(IDC_POWER_PROPOSE);
    QvAnswerCall([](HWND dialog, void*) {
        EXPECT_EQ(BoxText(dialog, IDC_POWER_LAMBDA), u"-0.124");
        EXPECT_EQ(BoxText(dialog, IDC_POWER_SHIFT), u"0");
    }, nullptr);
    QvAnswerSetCheck(IDC_POWER_BOX_COX, BST_CHECKED);
    QvAnswerSetText(IDC_POWER_HEADER, u"bc");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(CreatePowerTransformation());
    EXPECT_TRUE(DataToolCommandAccepted);
    EXPECT_EQ(Entered(1, 0), u"bc");
    for (int r = 1; r <= 10; ++r) EXPECT_NEAR(Value(1, r), expected[r - 1], 1e-13) << "row " << r;
    // The single undo step names column 1, the column the results were read from.
    ASSERT_EQ(Record().steps.size(), 1u);
    EXPECT_EQ(Record().steps[0].values[0], 1);
}

TEST_F(PowerDialog, LambdaZeroIsTheBaseTenLogarithmAndUndefinedCellsStayEmpty)
{
    // R: log10(c(1.2, 2.5, 3.1) - 2): NaN -0.30102999566398120 0.041392685158225077
    QvAnswerDialog(IDD_POWER_TRANSFORM);
    QvAnswerSetText(IDC_POWER_VARIABLE, u"x");
    QvAnswerSetText(IDC_POWER_LAMBDA, u"0");
    QvAnswerSetText(IDC_POWER_SHIFT, u"-2");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(CreatePowerTransformation());
    // 1.2 - 2 is negative and has no logarithm, so row 1 stays empty; row 2 takes log10(0.5) and
    // row 3 log10(1.1).
    EXPECT_TRUE(IsCellEmpty(1, 1));
    EXPECT_NEAR(Value(1, 2), -0.30102999566398120, 1e-15);
    EXPECT_NEAR(Value(1, 3), 0.041392685158225077, 1e-15);
}

TEST_F(PowerDialog, CancelOrTooFewValuesForAProposalChangeNothing)
{
    // Leaves 1.2 and 2.5, one value short of what a proposal needs.
    for (int r = 3; r <= 10; ++r) ClearCell(0, r);
    const Snapshot before = Snap();
    QvAnswerDialog(IDD_POWER_TRANSFORM);
    QvAnswerSetText(IDC_POWER_VARIABLE, u"x");
    QvAnswerPress(IDC_POWER_PROPOSE);
    QvAnswerCancel();
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX); // fewer than 3 values
    QvAnswerPress(IDOK);
    EXPECT_FALSE(CreatePowerTransformation());
    // Had the message box not appeared, its answers would still be in the queue.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the message was shown";
    EXPECT_FALSE(DataToolCommandAccepted);
    EXPECT_TRUE(Record().steps.empty());
    EXPECT_TRUE(Snap() == before);
}

} // namespace
} // namespace worksheet_test
