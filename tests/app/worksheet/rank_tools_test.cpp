/*
 * Checks ranks, percentile ranks, z-scores, extreme values and quantile or dealt groups, first as
 * bare computations and then, for all but the groups, on a worksheet. The computations work on
 * 1-based arrays, and the rank functions expect them sorted, so helpers sort the input and map the
 * results back. The worksheet tests fill column A, queue the dialog's answers, and only then call
 * the tool, which writes to column B. Refusals, cancelled dialogs and stopped reads are held
 * against a snapshot of the sheet taken beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/worksheet/cell_access.h"
#include "app/worksheet/group_tools.h"
#include "app/worksheet/rank_tools.h"
#include "tests/app/worksheet/tool_run_fixture.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"

namespace {

// A 1-based copy of the values sorted ascending, as the tools hand them on.
std::vector<double> SortedOneBased(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // The filler goes in after sorting; put in earlier, the 0 would be sorted in among the values,
    // behind any negative ones.
    values.insert(values.begin(), 0.0);
    return values;
}

// The results of the sorted values put back in the order of the input.
template <typename Compute>
std::vector<double> InInputOrder(const std::vector<double>& x, Compute compute)
{
    const std::vector<double> sorted = SortedOneBased(x);
    const int32_t n = static_cast<int32_t>(x.size());
    // One element more than there are values, as the results are 1-based too.
    std::vector<double> out(n + 1);
    compute(sorted.data(), n, out.data());
    std::vector<double> result;
    for (double value : x) {
        // The search starts behind the filler, so a real 0 cannot match it. Of tied values it
        // finds the first, which is enough because ties share one result. For {3, 1, 4, 1, 5} the
        // sorted array is {0, 1, 1, 3, 4, 5}, so 3 is found at index 3 and takes out[3].
        const auto at = std::find(sorted.begin() + 1, sorted.end(), value) - sorted.begin();
        result.push_back(out[at]);
    }
    return result;
}

// Sorted, the three 2s hold ranks 2 to 4 and the three 7s ranks 9 to 11, so they share the average
// ranks 3 and 10.
const std::vector<double> kTies = {3.5, 1, 2, 2, 7, 7, 7, 4, 10, 2, 5, 6};
// Has negative values and ties of two and of three.
const std::vector<double> kSmallTies = {0.25, -1.5, 0.25, 8, -1.5, 0.25, 3};

struct RankCase {
    std::vector<double> x;
    std::vector<double> expected;
};

TEST(RankComputations, TiedValuesShareTheMeanOfTheirRanks)
{
    // rank(x, ties.method = "average")
    const RankCase cases[] = {
        {{3, 1, 4, 1, 5}, {3, 1.5, 4, 1.5, 5}},
        {kTies, {5, 1, 3, 3, 10, 10, 10, 6, 12, 3, 7, 8}},
        {kSmallTies, {4, 1.5, 4, 7, 1.5, 4, 6}},
        {{9, 9}, {1.5, 1.5}},
    };
    // Exact comparison works here, because average ranks are whole or half numbers and a double
    // holds those exactly.
    for (const RankCase& c : cases)
        EXPECT_EQ(InInputOrder(c.x, AverageRanksOfSorted), c.expected);
}

TEST(RankComputations, PercentileRanksCountTheValuesAtOrBelow)
{
    // (rank(x, ties.method = "max") - 0.5) / length(x) * 100
    const RankCase cases[] = {
        {{10, 20, 20, 30}, {12.5, 62.5, 62.5, 87.5}},
        {kTies,
         {37.5, 4.1666666666666661, 29.1666666666666679, 29.1666666666666679, 87.5, 87.5, 87.5,
          45.8333333333333286, 95.8333333333333428, 29.1666666666666679, 54.1666666666666643, 62.5}},
        {kSmallTies,
         {64.285714285714292, 21.428571428571427, 64.285714285714292, 92.857142857142861,
          21.428571428571427, 64.285714285714292, 78.571428571428569}},
    };
    // For {10, 20, 20, 30} the value 20 has three values at or below it, which gives (3 - 0.5) / 4
    // * 100 = 62.5.
    for (const RankCase& c : cases) {
        const std::vector<double> got = InInputOrder(c.x, PercentileRanksOfSorted);
        // The sizes must agree before the loop reads both vectors by the same index.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << i;
    }
}

TEST(RankComputations, SampleMeanAndDeviationGiveTheZScores)
{
    // as.vector(scale(x))
    const RankCase cases[] = {
        {{2, 4, 6}, {-1, 0, 1}},
        {kTies,
         {-0.43928393965773216, -1.34814726308752308, -0.98460193371560667, -0.98460193371560667,
          0.83312471314397507, 0.83312471314397507, 0.83312471314397507, -0.25751127497177395,
          1.92376070125972420, -0.98460193371560667, 0.10603405440014238, 0.46957938377205871}},
        {kSmallTies,
         {-0.29981267559834457, -0.82448485789544756, -0.29981267559834457, 2.02373556028882584,
          -0.82448485789544756, -0.29981267559834457, 0.52467218229710300}},
    };
    // The deviation divides by n - 1: {2, 4, 6} has mean 4 and deviation sqrt(8 / 2) = 2, hence
    // -1, 0 and 1.
    for (const RankCase& c : cases) {
        std::vector<double> values = c.x;
        values.insert(values.begin(), 0.0);
        double mean = 0, sd = 0;
        ASSERT_TRUE(SampleMeanAndDeviation(values.data(), static_cast<int32_t>(c.x.size()), mean, sd));
        for (size_t i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR((c.x[i] - mean) / sd, c.expected[i], 1e-14) << i;
    }
    const double one[] = {0.0, 5.0};
    double mean = 0, sd = 0;
    // A single value leaves n - 1 at zero, so there is no deviation to give and the function
    // reports failure.
    EXPECT_FALSE(SampleMeanAndDeviation(one, 1, mean, sd));
}

TEST(RankComputations, ExtremeValuesTakeHalfThePercentageAtEachEndRoundingHalvesDown)
{
    // The share per end is n * percentage / 200: 19 values at 10 percent give 0.95, so 1. Three
    // values at 100 percent give 1.5, which rounds down to 1 and spares the middle one. Two at 100
    // percent would come to 1 per end, which is all of them, yet 0 is expected. Zero and negative
    // percentages take nothing.
    struct {
        int32_t n;
        double percentage;
        int32_t perEnd;
    } const cases[] = {
        {100, 10, 5}, {19, 10, 1}, {10, 5, 0}, {2, 100, 0}, {3, 100, 1},
        {30, 5, 1},  // 0.75 per end rounds up
        {20, 5, 0},  // 0.5 per end rounds down
        {100, 0, 0},  {100, -10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtremeValuesPerEnd(c.n, c.percentage), c.perEnd) << c.n << " " << c.percentage;
}

// A value goes to the first group whose cut point is not below it: with cuts 3, 5.5 and 8, the
// value 3 stays in group 1, 4 goes to group 2, and 9 lies beyond the last cut in group 4. Ties are
// never split, so {1, 1, 1, 1, 2} gives groups of four and one.
TEST(GroupComputations, AValueOnACutPointStaysInTheLowerGroup)
{
    // Cut points quantile(x, seq_len(k - 1) / k, type = 5), groups
    // findInterval(x, cuts, left.open = TRUE) + 1.
    struct {
        std::vector<double> x;
        std::vector<double> cuts; // 1-based
        std::vector<int32_t> groups;
    } const cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 3, 5.5, 8}, {1, 1, 1, 2, 2, 3, 3, 3, 4, 4}},
        {{1, 1, 1, 1, 2}, {0, 1}, {1, 1, 1, 1, 2}},
        {kTies, {0, 2, 3.6500000000000004, 5.6999999999999993, 7},
         {2, 1, 1, 1, 4, 4, 4, 3, 5, 1, 3, 4}},
        {kTies, {0}, std::vector<int32_t>(12, 1)},
    };
    for (const auto& c : cases) {
        // The k groups need k - 1 cut points, and the filler in element 0 makes the vector's size
        // exactly k. A vector with just the filler means one group for everything.
        const int32_t k = static_cast<int32_t>(c.cuts.size());
        std::vector<int32_t> got;
        for (double x : c.x) got.push_back(QuantileGroupOf(x, c.cuts.data(), k));
        EXPECT_EQ(got, c.groups);
    }
}

// The remainder goes to the lowest group numbers: 10 in 3 groups gives 4, 3, 3, and 3 in 5 groups
// leaves the last two empty. Just the sizes are checked, not which position gets which number.
TEST(GroupComputations, DealtGroupsDifferInSizeByAtMostOne)
{
    struct {
        int32_t count, k;
        std::vector<int32_t> sizes;
    } const cases[] = {{10, 3, {4, 3, 3}}, {3, 5, {1, 1, 1, 0, 0}}, {6, 1, {6}}, {7, 7, {1, 1, 1, 1, 1, 1, 1}}};
    for (const auto& c : cases) {
        std::vector<double> groups(c.count + 1, 0.0);
        DealGroupNumbers(groups.data(), c.count, c.k);
        std::vector<int32_t> sizes(c.k, 0);
        // Group numbers run from 1 to k while sizes starts at 0, hence the subtraction.
        for (int32_t i = 1; i <= c.count; ++i) sizes[static_cast<int32_t>(groups[i]) - 1]++;
        EXPECT_EQ(sizes, c.sizes);
    }
}

} // namespace

// --- The tools on a worksheet --------------------------------------------

namespace worksheet_test {
namespace {

// Shares the queued answers and the undo check among the tools. The rank and percentile tools use
// the same dialog template, so tests pass the template along with the tool.
class RankTools : public ToolRunTest {
protected:
    // The dialog with the variable (and filter), accepted; the target is
    // the first empty column, B.
    static void Accept(UINT templateId, std::u16string_view variable, std::u16string_view filter = u"",
                       std::u16string_view header = u"R")
    {
        // OK is left to the caller, so that a test can fill more boxes or cancel before the dialog
        // closes.
        QvAnswerDialog(templateId);
        // A view need not end in a null character, so it is copied into a string to get a
        // terminated pointer.
        QvAnswerSetText(kToolVariableCombo, std::u16string(variable).c_str());
        QvAnswerSetText(kToolFilterCombo, std::u16string(filter).c_str());
        QvAnswerSetText(kToolHeaderEdit, std::u16string(header).c_str());
    }
    static void ExpectOneUndoStepOfColumnB(int32_t lastRow)
    {
        ASSERT_EQ(Record().steps.size(), 1u);
        EXPECT_EQ(Record().steps[0].operation, 2);
        // The step covers column 1 from row 0, the header, to the last row: twelve values give {1,
        // 0, 1, 12, 0, 0}.
        const int32_t expected[6] = {1, 0, 1, lastRow, 0, 0};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Record().steps[0].values[i], expected[i]) << i;
    }
};

TEST_F(RankTools, EachToolWritesItsValuesIntoTheRowsTheyCameFrom)
{
    // rank(x, ties.method = "average"),
    // (rank(x, ties.method = "max") - 0.5) / length(x) * 100, as.vector(scale(x))
    struct {
        bool (*tool)();
        UINT templateId;
        std::vector<double> expected;
        uint8_t decimals;
    } const cases[] = {
        {RankCases, IDD_RANK_CASES, {5, 1, 3, 3, 10, 10, 10, 6, 12, 3, 7, 8}, 3},
        {CreatePercentileRanks, IDD_RANK_CASES,
         {37.5, 4.1666666666666661, 29.1666666666666679, 29.1666666666666679, 87.5, 87.5, 87.5,
          45.8333333333333286, 95.8333333333333428, 29.1666666666666679, 54.1666666666666643, 62.5},
         3},
        {CreateZScores, IDD_Z_SCORES,
         {-0.43928393965773216, -1.34814726308752308, -0.98460193371560667, -0.98460193371560667,
          0.83312471314397507, 0.83312471314397507, 0.83312471314397507, -0.25751127497177395,
          1.92376070125972420, -0.98460193371560667, 0.10603405440014238, 0.46957938377205871},
         255},
    };
    for (const auto& c : cases) {
        Restart();
        Column(0, u"X", kTies);
        // Noted after the column is filled, so that only what the tool does can raise it.
        const int modified = Record().modifiedTrue;
        Accept(c.templateId, u"X");
        QvAnswerPress(IDOK);
        EXPECT_TRUE(c.tool());
        EXPECT_EQ(Entered(1, 0), u"R");
        const std::vector<double> got = Values(1, 1, 12);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << i;
        // 255 marks a case whose number of decimals is not checked.
        if (c.decimals != 255) {
            EXPECT_EQ(Decimals(1, 1), c.decimals);
        }
        ExpectOneUndoStepOfColumnB(12);
        EXPECT_GT(Record().modifiedTrue, modified);
        EXPECT_TRUE(DataToolCommandAccepted);
        ExpectIdle();
    }
}

TEST_F(RankTools, RowsOutsideTheFilterKeepTheirCellsUnlessTheColumnIsCleared)
{
    // rank(c(3, 1, 4, 1, 5)[c(1, 2, 4, 5)])  gives 3 1.5 1.5 4
    Column(0, u"X", {3, 1, 4, 1, 5});
    Column(1, u"OLD", {9, 9, 9, 9, 9});
    QvAnswerDialog(IDD_RANK_CASES);
    // The box is cleared before the target is chosen: column B holds data and would otherwise be
    // missing from the list, so item 1 would be another column.
    QvAnswerSetCheck(kToolEmptyOnlyCheck, BST_UNCHECKED);
    QvAnswerChooseItem(kToolTargetCombo, 1);
    // Without clearing, the row the filter drops keeps what it held.
    QvAnswerSetCheck(kToolClearFirstCheck, BST_UNCHECKED);
    QvAnswerSetText(kToolVariableCombo, u"X");
    QvAnswerSetText(kToolFilterCombo, u"X<>4");
    QvAnswerSetText(kToolHeaderEdit, u"");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RankCases());
    // The filter drops the 4 in row 3, leaving 3, 1, 1, 5 with ranks 3, 1.5, 1.5, 4. Row 3 keeps
    // its old 9, which also shows that ranks go by row and not by position in the filtered list.
    EXPECT_EQ(Values(1, 1, 5), (std::vector<double>{3, 1.5, 9, 1.5, 4}));
    EXPECT_EQ(Entered(1, 0), u"") << "an empty header leaves row 0 empty";
}

TEST_F(RankTools, ZScoresFromReferenceValuesAcceptASingleValue)
{
    Column(0, u"X", {7});
    Accept(IDD_Z_SCORES, u"X");
    // The second choice takes the mean and deviation from the boxes, so one value is enough: (7 -
    // 5) / 4 = 0.5.
    QvAnswerSetCheck(kToolSecondChoice, BST_CHECKED);
    QvAnswerSetText(kToolFirstRealEdit, u"5");
    QvAnswerSetText(kToolSecondRealEdit, u"4");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(CreateZScores());
    EXPECT_EQ(Value(1, 1), 0.5);
}

TEST_F(RankTools, TooFewValuesAndAZeroDeviationChangeNothing)
{
    // One value is too few for each tool. Three equal values are enough to compute with, but their
    // deviation is 0 and would be divided by, so they get a message of their own.
    struct {
        bool (*tool)();
        UINT templateId;
        std::vector<double> values;
        uint32_t message;
    } const cases[] = {
        {RankCases, IDD_RANK_CASES, {4}, IDS_NO_USABLE_DATA},
        {CreatePercentileRanks, IDD_RANK_CASES, {4}, IDS_NO_USABLE_DATA},
        {CreateZScores, IDD_Z_SCORES, {4}, IDS_NO_USABLE_DATA},
        {CreateZScores, IDD_Z_SCORES, {2, 2, 2}, IDS_ZERO_STANDARD_DEVIATION},
    };
    for (const auto& c : cases) {
        Restart();
        Column(0, u"X", c.values);
        const Snapshot before = Snap();
        const int modified = Record().modifiedTrue;
        Accept(c.templateId, u"X");
        QvAnswerPress(IDOK);
        std::u16string shown;
        // Queued behind the tool's own answers; the text is filled in while the tool runs and so
        // can be read only after the call.
        CaptureMessageBox(shown);
        EXPECT_FALSE(c.tool());
        // Looks for the message within the text, so the box may show more around it.
        EXPECT_NE(shown.find(qvtest::UiText(c.message)), std::u16string::npos);
        EXPECT_EQ(Snap(), before);
        EXPECT_TRUE(Record().steps.empty());
        EXPECT_EQ(Record().modifiedTrue, modified);
        ExpectIdle();
    }
}

TEST_F(RankTools, AReadStoppedByTheUserChangesNothing)
{
    Column(0, u"X", kTies);
    const Snapshot before = Snap();
    // The column holds twelve values, so the read ends partway, and the values already read must
    // not lead to a partial result.
    Statistics().stopAfter = 5;
    Accept(IDD_RANK_CASES, u"X");
    QvAnswerPress(IDOK);
    EXPECT_FALSE(RankCases());
    EXPECT_EQ(Snap(), before);
    EXPECT_TRUE(Record().steps.empty());
    ExpectIdle();
}

TEST_F(RankTools, BadInputKeepsTheDialogOpenWithAnAlert)
{
    // No variable, a zero and a negative deviation, a mean that is no number, and an empty
    // deviation. In the z-score cases the variable is valid, so the refusal must come from the
    // boxes.
    struct {
        bool (*tool)();
        UINT templateId;
        std::u16string variable, mean, deviation;
    } const cases[] = {
        {RankCases, IDD_RANK_CASES, u"", u"", u""},
        {CreateZScores, IDD_Z_SCORES, u"X", u"1", u"0"},
        {CreateZScores, IDD_Z_SCORES, u"X", u"1", u"-2"},
        {CreateZScores, IDD_Z_SCORES, u"X", u"one", u"1"},
        {CreateZScores, IDD_Z_SCORES, u"X", u"1", u""},
    };
    for (const auto& c : cases) {
        Restart();
        Column(0, u"X", kTies);
        const Snapshot before = Snap();
        const int modified = Record().modifiedTrue;
        Accept(c.templateId, c.variable);
        // Only this dialog gets reference values; the rank case leaves its two strings unused.
        if (c.templateId == IDD_Z_SCORES) {
            QvAnswerSetCheck(kToolSecondChoice, BST_CHECKED);
            QvAnswerSetText(kToolFirstRealEdit, c.mean.c_str());
            QvAnswerSetText(kToolSecondRealEdit, c.deviation.c_str());
        }
        QvAnswerPress(IDOK);
        Refusal refusal;
        // Must be queued after OK, since it records the state of the dialog once the press has
        // been refused.
        NoteRefusal(refusal);
        EXPECT_FALSE(c.tool());
        EXPECT_TRUE(refusal.open);
        EXPECT_TRUE(refusal.balloon);
        EXPECT_EQ(Snap(), before);
        EXPECT_TRUE(Record().steps.empty());
        EXPECT_FALSE(DataToolCommandAccepted);
        EXPECT_EQ(Record().modifiedTrue, modified) << "a refusal leaves the document unmodified";
    }
}

TEST_F(RankTools, EachDialogCarriesItsToolsCaption)
{
    // Two of the tools share a template, so a caption fixed in the template could not suit both.
    struct {
        bool (*tool)();
        UINT templateId;
        uint32_t caption;
    } const cases[] = {
        {RankCases, IDD_RANK_CASES, IDS_RANK_CASES_CAPTION},
        {CreatePercentileRanks, IDD_RANK_CASES, IDS_PERCENTILE_RANKS_CAPTION},
        {CreateZScores, IDD_Z_SCORES, IDS_Z_SCORES_CAPTION},
    };
    for (const auto& c : cases) {
        Restart();
        std::u16string title;
        QvAnswerDialog(c.templateId);
        // The lambda captures nothing, so the string to fill is passed as context; it must live
        // until the tool has returned.
        QvAnswerCall(
            [](HWND dialog, void* context) {
                WCHAR text[300] = {};
                GetWindowTextW(dialog, text, 300);
                *static_cast<std::u16string*>(context) = text;
            },
            &title);
        QvAnswerCancel();
        EXPECT_FALSE(c.tool());
        EXPECT_EQ(title, qvtest::UiText(c.caption));
    }
}

TEST_F(RankTools, CancelChangesNothing)
{
    // Both tools that share the dialog are run, each on a fresh sheet so that one cannot hide a
    // change made by the other.
    for (bool (*tool)() : {RankCases, CreatePercentileRanks}) {
        Restart();
        Column(0, u"X", kTies);
        const Snapshot before = Snap();
        const int modified = Record().modifiedTrue;
        QvAnswerDialog(IDD_RANK_CASES);
        QvAnswerSetText(kToolVariableCombo, u"X");
        QvAnswerCancel();
        EXPECT_FALSE(tool());
        EXPECT_EQ(Snap(), before);
        EXPECT_TRUE(Record().steps.empty());
        EXPECT_FALSE(DataToolCommandAccepted);
        EXPECT_EQ(Record().modifiedTrue, modified) << "a cancelled dialog leaves the document unmodified";
    }
}

// Kept as the program has always done it: marking extreme values records
// no undo step.
TEST_F(RankTools, ExtremeValuesAreMarkedAtBothEndsWithoutAnUndoStep)
{
    // Here marked counts both ends together: 19 values at 10 percent mark one at each end, so 2.
    struct {
        int32_t n;
        double percentage;
        int32_t marked;
    } const cases[] = {{100, 10, 10}, {19, 10, 2}, {10, 5, 0}, {2, 100, 0}};
    for (const auto& c : cases) {
        Restart();
        // The values n, n - 1, .., 1 from row 1, so the smallest lie lowest.
        std::vector<double> values;
        for (int32_t i = c.n; i >= 1; --i) values.push_back(i);
        Column(0, u"X", values);
        EXPECT_EQ(ExcludeExtremeValues(WideView(u"X"), c.percentage), c.marked) << c.n;
        const int32_t k = c.marked / 2;
        for (int32_t r = 1; r <= c.n; ++r) {
            // The values descend, so the first k rows hold the largest and the last k the
            // smallest: for n = 19 and k = 1 these are rows 1 and 19. With k = 0 neither condition
            // can hold and no row may be excluded.
            const bool extreme = r <= k || r > c.n - k;
            EXPECT_EQ(IsCellExcluded(0, r), extreme) << c.n << " row " << r;
        }
        EXPECT_TRUE(Record().steps.empty());
    }
    // No column of that name: nothing is marked.
    Restart();
    Column(0, u"X", {1, 2, 3, 4, 5});
    // Five values at 50 percent give 1.25 per end, so column X itself would have two cells marked;
    // the 0 is due to the name alone. The expression X*2 is not accepted in place of a column.
    EXPECT_EQ(ExcludeExtremeValues(WideView(u"X*2"), 50), 0);
}

} // namespace
} // namespace worksheet_test
