// The random numbers tool: its dialog driven as a user would, its checks,
// the column it writes (always emptied first, one undo step), and the
// draws themselves from fixed seeds, held against the chi-square and
// Kolmogorov-Smirnov bounds R gives.
#include "data_tools_fixture.h"

#include <cmath>

#include "app/formula/arithmetic_builtins.h"
#include "app/formula/random_numbers.h"
#include "app/worksheet/random_column.h"
#include "platform/controls.h"
#include "lang/worksheet_ids.h"

namespace worksheet_test {
namespace {

// qchisq(0.999, 5)
constexpr double kChiSquare999Df5 = 20.51500565;
// The asymptotic Kolmogorov quantile at 0.999, over sqrt(n) for n = 1e5:
// uniroot(function(x) 1 - 2 * sum((-1)^(0:99) * exp(-2 * (1:100)^2 * x^2))
//         - 0.999, c(1, 3), tol = 1e-12)$root / sqrt(1e5)
constexpr double kKolmogorov999N1e5 = 0.006164779988;
// kKolmogorov999N1e5 holds for this number of draws, so changing one means working out the other
// again.
constexpr int32_t kDraws = 100000;

// Drives the tool through its dialog and calls the fill functions directly for the statistical
// checks. The bounds are ones that correct draws exceed about once in a thousand seeds, so the
// seed is fixed to make the outcome repeatable.
class RandomColumn : public DataToolsTest {
protected:
    void SetUp() override
    {
        DataToolsTest::SetUp();
        // Seeding before each test keeps its draws the same whichever tests ran earlier.
        SeedRandom(20261217);
    }
    // The dialog with the column, the kind and the three boxes, then OK.
    static void Answer(int32_t columnItem, bool uniform, const char16_t* first, const char16_t* second,
                       const char16_t* count)
    {
        QvAnswerDialog(IDD_RANDOM_COLUMN);
        QvAnswerChooseItem(kToolTargetCombo, columnItem);
        // The first choice is the normal kind and the second the uniform one. The other button is
        // cleared explicitly, so exactly one ends up checked.
        QvAnswerSetCheck(uniform ? kToolSecondChoice : kToolFirstChoice, BST_CHECKED);
        QvAnswerSetCheck(uniform ? kToolFirstChoice : kToolSecondChoice, BST_UNCHECKED);
        // The boxes are filled after the kind is chosen, because switching the kind empties them.
        QvAnswerSetText(kToolFirstRealEdit, first);
        QvAnswerSetText(kToolSecondRealEdit, second);
        QvAnswerSetText(kToolWholeNumberEdit, count);
        QvAnswerPress(IDOK);
    }
    static std::vector<double> Column(int32_t column, int32_t count)
    {
        std::vector<double> values;
        for (int32_t row = 1; row <= count; ++row) values.push_back(Value(column, row));
        return values;
    }
};

TEST_F(RandomColumn, WholeBoundsGiveEqualFrequenciesOfOneToSixWithNoDecimals)
{
    Answer(0, true, u"1", u"6", u"100000");
    ASSERT_TRUE(CreateRandomColumn());
    EXPECT_TRUE(DataToolCommandAccepted);
    // The kind chosen in the dialog is remembered, with 1 standing for uniform.
    EXPECT_EQ(randomKind_, 1);
    // Seven counters let a value from 1 to 6 serve as its own index; element 0 stays unused.
    int counts[7] = {};
    for (int32_t row = 1; row <= kDraws; ++row) {
        const double x = Value(0, row);
        // Must stop the test on a bad value, since the next line uses x as an index.
        ASSERT_TRUE(x >= 1 && x <= 6 && x == std::floor(x)) << row << ": " << x;
        counts[static_cast<int>(x)]++;
    }
    EXPECT_EQ(Decimals(0, 1), 0);
    double chi = 0.0;
    for (int k = 1; k <= 6; ++k) {
        // Each value is expected 100000 / 6, about 16666.7 times. The six counts must add up to
        // the number of draws, which leaves five degrees of freedom.
        const double e = kDraws / 6.0;
        chi += (counts[k] - e) * (counts[k] - e) / e;
    }
    EXPECT_LT(chi, kChiSquare999Df5);
    EXPECT_TRUE(IsCellEmpty(0, kDraws + 1));
    ASSERT_EQ(Record().steps.size(), 1u);
    // The step covers column 0 from row 0 to the last row written, 100000.
    EXPECT_EQ(std::vector<int32_t>(Record().steps[0].values, Record().steps[0].values + 6),
              (std::vector<int32_t>{0, 0, 0, kDraws, 0, 0}));
    EXPECT_GT(Record().modifiedTrue, 0);
    EXPECT_EQ(Doubles().helpIds.front(), 601);
    EXPECT_EQ(Doubles().helpIds.back(), 602); // the uniform kind's topic
    ExpectIdle();
}

TEST_F(RandomColumn, NormalDrawsStayUnderTheKolmogorovSmirnovBound)
{
    FillNormalRandomValues(0, kDraws, 10.0, 2.0);
    std::vector<double> x = Column(0, kDraws);
    // The comparison below takes position i as the number of smaller draws, which holds only in
    // sorted order.
    std::sort(x.begin(), x.end());
    double d = 0.0;
    for (int32_t i = 0; i < kDraws; ++i) {
        // The normal distribution function written with erfc: a draw at the mean of 10 gives 0.5 *
        // erfc(0) = 0.5.
        const double f = 0.5 * std::erfc(-(x[static_cast<size_t>(i)] - 10.0) / 2.0 / std::sqrt(2.0));
        // At the i-th sorted draw the empirical distribution jumps from i / n to (i + 1) / n, so
        // the gap is measured on both sides of the jump.
        d = std::max({d, f - static_cast<double>(i) / kDraws, static_cast<double>(i + 1) / kDraws - f});
    }
    EXPECT_LT(d, kKolmogorov999N1e5);
}

TEST_F(RandomColumn, BoundsGiveWholeNumbersOrRealsInsideThem)
{
    // Two whole bounds within 32 bits give whole numbers with both ends included; a fractional
    // bound gives reals below the upper one. The last three ranges test the arithmetic: a width of
    // 4e9 exceeds a signed 32-bit integer, 2147483647 + 1 overflows one, and the full range holds
    // 2^32 values.
    const struct {
        double lo;
        double hi;
        bool whole;
    } cases[] = {
        {-3, 3, true},
        {0.5, 6, false},
        {-2e9, 2e9, true},
        {2147483000, 2147483647, true},
        {-2147483648.0, 2147483647, true},
    };
    for (const auto& c : cases) {
        FillUniformRandomValues(1, 2000, c.lo, c.hi);
        // Each extreme starts at the opposite bound, so draws bunched at one end leave the other
        // far from its goal.
        double lowest = c.hi;
        double highest = c.lo;
        for (int32_t row = 1; row <= 2000; ++row) {
            const double x = Value(1, row);
            ASSERT_TRUE(x >= c.lo && (c.whole ? x <= c.hi : x < c.hi)) << c.lo << ".." << c.hi << ": " << x;
            if (c.whole) {
                ASSERT_EQ(x, std::floor(x));
            }
            lowest = std::min(lowest, x);
            highest = std::max(highest, x);
        }
        // 254: the store's automatic decimals.
        EXPECT_EQ(Decimals(1, 1), c.whole ? 0 : 254) << c.lo;
        // The draws spread over the range rather than bunching at one end.
        EXPECT_LT(lowest, c.lo + (c.hi - c.lo) * 0.05) << c.lo;
        // For -3..3 the margin is 0.3, so only 3 itself passes. Among 2000 even draws, none
        // landing in the top twentieth has a chance of 0.95^2000, practically nil.
        EXPECT_GT(highest, c.hi - (c.hi - c.lo) * 0.05) << c.lo;
    }
    // -3..3 reaches both ends.
    FillUniformRandomValues(1, 2000, -3, 3);
    std::vector<double> x = Column(1, 2000);
    EXPECT_EQ(*std::min_element(x.begin(), x.end()), -3.0);
    EXPECT_EQ(*std::max_element(x.begin(), x.end()), 3.0);
}

TEST_F(RandomColumn, TheColumnIsAlwaysEmptiedFirst)
{
    Text(2, 0, u"Old");
    for (int32_t row = 1; row <= 100; ++row) Number(2, row, row);
    // The remembered choice says not to clear, yet rows 11 to 100 must come out empty.
    clearFirst_ = 0;
    // With this off, used columns are listed too, so item 2 is column 2 although it holds data.
    emptyOnly_ = 0;
    Answer(2, false, u"0", u"1", u"10");
    ASSERT_TRUE(CreateRandomColumn());
    for (int32_t row = 1; row <= 10; ++row) EXPECT_FALSE(IsCellEmpty(2, row));
    for (int32_t row = 11; row <= 100; ++row) ASSERT_TRUE(IsCellEmpty(2, row)) << row;
    EXPECT_EQ(Entered(2, 0), u"Old"); // the header box showed the column's own
    ASSERT_EQ(Record().steps.size(), 1u);
    EXPECT_EQ(Record().steps[0].values[3], 100); // the last used row is the larger
}

TEST_F(RandomColumn, CancelLeavesTheSheetTheJournalAndTheCommandAlone)
{
    Number(0, 1, 5.0);
    const Snapshot before = Snap();
    QvAnswerDialog(IDD_RANDOM_COLUMN);
    QvAnswerSetText(kToolWholeNumberEdit, u"7");
    QvAnswerCancel();
    EXPECT_FALSE(CreateRandomColumn());
    EXPECT_FALSE(DataToolCommandAccepted);
    EXPECT_EQ(Snap(), before);
    EXPECT_TRUE(Record().steps.empty());
    // The 7 typed before Cancel is not kept as the next count.
    EXPECT_EQ(ToolOptions.ValueCount, kToolMissingInt);
}

TEST_F(RandomColumn, EveryCheckThatFailsKeepsTheDialogOpenAndChangesNothing)
{
    // Each case breaks one rule and keeps the others, so a case that gets through points to its
    // check. The largest count allowed is 1048575, because row 0 holds the header.
    const struct {
        bool uniform;
        const char16_t* first;
        const char16_t* second;
        const char16_t* count;
    } cases[] = {
        {false, u"0", u"0", u"10"},            // standard deviation not above 0
        {true, u"2", u"2", u"10"},             // maximum not above minimum
        {false, u"x", u"1", u"10"},            // not a number
        {false, u"0", u"", u"10"},             // empty box
        {false, u"0", u"1", u"2.5"},           // not a whole number
        {false, u"0", u"1", u"0"},             // below 1
        {false, u"0", u"1", u"1048576"},       // no row left for the last value
        {true, u"0", u"3000000000", u"10"},    // whole bound beyond 32 bits
        {true, u"-3000000000", u"0", u"10"},   // the same below
    };
    for (const auto& c : cases) {
        Record().steps.clear();
        Answer(0, c.uniform, c.first, c.second, c.count);
        EXPECT_FALSE(CreateRandomColumn()) << std::string(c.count, c.count + 1);
        EXPECT_EQ(FailedDialogs(), (std::vector<UINT>{IDD_RANDOM_COLUMN}));
        EXPECT_TRUE(Record().steps.empty());
        EXPECT_TRUE(IsCellEmpty(0, 1));
        EXPECT_FALSE(DataToolCommandAccepted);
    }
}

TEST_F(RandomColumn, SwitchingTheKindEmptiesBothBoxesAndChangesTheLabels)
{
    ToolOptions.Parameters[0] = 3.0;
    ToolOptions.Parameters[1] = 4.0;
    struct Seen {
        std::u16string first;
        std::u16string label;
    };
    // Static, so that the lambdas, which capture nothing and get a null context, can still reach
    // it.
    static Seen seen;
    QvAnswerDialog(IDD_RANDOM_COLUMN);
    QvAnswerCall([](HWND dialog, void*) {
        WCHAR text[100] = {};
        GetDlgItemTextW(dialog, kToolFirstRealEdit, text, 100);
        EXPECT_EQ(std::u16string(text), u"3");
    }, nullptr);
    QvAnswerSetCheck(kToolFirstChoice, BST_UNCHECKED);
    QvAnswerSetCheck(kToolSecondChoice, BST_CHECKED);
    QvAnswerCall([](HWND dialog, void*) {
        WCHAR text[100] = {};
        GetDlgItemTextW(dialog, kToolFirstRealEdit, text, 100);
        seen.first = text;
        GetDlgItemTextW(dialog, IDC_RANDOM_FIRST_LABEL, text, 100);
        seen.label = text;
    }, nullptr);
    QvAnswerCancel();
    EXPECT_FALSE(CreateRandomColumn());
    // The box held 3 before the switch, so an empty text shows that the old parameter was dropped
    // and not carried into the other kind.
    EXPECT_EQ(seen.first, u"");
    EXPECT_EQ(seen.label, qvtest::UiText(IDS_RANDOM_MINIMUM_LABEL));
}

TEST_F(RandomColumn, TheMostValuesFillEveryDataRow)
{
    Answer(0, false, u"0", u"1", u"1048575");
    ASSERT_TRUE(CreateRandomColumn());
    // The last of the 1048575 values must land in the last data row, with none lost at the edge.
    EXPECT_FALSE(IsCellEmpty(0, kMostRandomValues));
    EXPECT_EQ(LastUsedRow, kMostRandomValues);
    EXPECT_FALSE(DataOutOfRange);
    ExpectIdle();
}

} // namespace
} // namespace worksheet_test

namespace worksheet_test {
namespace {

TEST_F(RandomColumn, TheEmptyOnlyBoxRefillsTheTargetListAndIsRemembered)
{
    Number(0, 1, 1.0);
    Number(1, 1, 2.0);
    static int32_t counts[2];
    QvAnswerDialog(IDD_RANDOM_COLUMN);
    QvAnswerCall([](HWND dialog, void*) {
        counts[0] = static_cast<int32_t>(SendDlgItemMessageW(dialog, kToolTargetCombo, CB_GETCOUNT, 0, 0));
    }, nullptr);
    QvAnswerSetCheck(kToolEmptyOnlyCheck, BST_UNCHECKED);
    QvAnswerCall([](HWND dialog, void*) {
        counts[1] = static_cast<int32_t>(SendDlgItemMessageW(dialog, kToolTargetCombo, CB_GETCOUNT, 0, 0));
    }, nullptr);
    QvAnswerCancel();
    EXPECT_FALSE(CreateRandomColumn());
    // Two columns hold data, so the list is two short while only empty columns are offered, and
    // complete once the box is cleared.
    EXPECT_EQ(counts[0], kSheetColumns - 2);
    EXPECT_EQ(counts[1], kSheetColumns);
    // This choice survives Cancel, unlike the number of values.
    EXPECT_EQ(emptyOnly_, 0);
}

} // namespace
} // namespace worksheet_test
