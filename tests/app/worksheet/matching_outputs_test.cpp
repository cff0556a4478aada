// The matching results: the per-variable figures against R's paired
// t-test, the report through a recording writer, the match column and the
// offered file name.
#include "app/worksheet/matching_outputs.h"
#include "platform/controls.h"
#include "tests/app/worksheet/matching_fixture.h"
#include "lang/worksheet_ids.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace worksheet_test {
namespace {

// The value the fixture takes for a tolerance left unset, used here for a variable that is matched
// exactly.
constexpr double kUnset = std::numeric_limits<double>::max();

// R:
//   case    <-
//   c(41.2, 38.5, 52.1, 47.3, 60.8, 33.4, 45.0, 39.9, 55.6, 48.2, 42.7, 36.1, 58.3, 44.4, 50.9,
//                37.6, 46.8, 53.5, 40.3, 49.7, 35.2, 57.1, 43.9, 51.4, 38.0, 54.2, 46.1, 41.8, 59.5,
//                34.7)
//   control <-
//   c(42.0, 37.1, 53.9, 47.0, 62.3, 35.0, 44.1, 41.5, 55.9, 50.1, 41.9, 37.4, 60.2, 45.8, 50.2,
//                39.3, 47.5, 54.0, 42.2, 49.1, 36.8, 58.4, 45.6, 51.0, 39.7, 55.5, 46.3, 43.6, 60.1,
//                36.2)
//   r <- t.test(control, case, paired = TRUE)
//   sprintf("%.17g", c(r$estimate, sd(control - case), r$conf.int, r$p.value))
const double kCases[30] = {41.2, 38.5, 52.1, 47.3, 60.8, 33.4, 45.0, 39.9, 55.6, 48.2,
                           42.7, 36.1, 58.3, 44.4, 50.9, 37.6, 46.8, 53.5, 40.3, 49.7,
                           35.2, 57.1, 43.9, 51.4, 38.0, 54.2, 46.1, 41.8, 59.5, 34.7};
// Paired with kCases by position, and the difference is control minus case: the first is 42.0 -
// 41.2 = 0.8. Both arrays must keep their order, since the expected figures depend on it.
const double kControls[30] = {42.0, 37.1, 53.9, 47.0, 62.3, 35.0, 44.1, 41.5, 55.9, 50.1,
                              41.9, 37.4, 60.2, 45.8, 50.2, 39.3, 47.5, 54.0, 42.2, 49.1,
                              36.8, 58.4, 45.6, 51.0, 39.7, 55.5, 46.3, 43.6, 60.1, 36.2};
// Positive because control is the first argument of t.test, the same direction as in the report.
constexpr double kRMean = 0.84999999999999998;
constexpr double kRDeviation = 1.015313778575627;
constexpr double kRLow = 0.47087560434480613;
constexpr double kRHigh = 1.2291243956551938;
constexpr double kRP = 8.0168293369963693e-05;

// The tolerance is a share of the expected value. For the P of 8.0e-05 a tolerance of 1e-10 allows
// an error of about 8e-15, where an absolute 1e-10 would accept far worse. An expected 0 would
// allow no error at all.
void ExpectRelative(double actual, double expected, double tolerance)
{
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << "expected " << expected;
}

TEST(MatchingFigures, ThirtyPairsAgreeWithRsPairedTTest)
{
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < 30; ++i) {
        const double d = kControls[i] - kCases[i];
        sum += d;
        squares += d * d;
    }
    // The figures need just the count, the sum and the sum of squares of the differences; here the
    // sum is 25.5, and 25.5 / 30 gives the mean of 0.85.
    const MatchingFigures f = ComputeMatchingFigures(30, sum, squares);
    ASSERT_TRUE(f.hasDeviation);
    ASSERT_TRUE(f.hasTest);
    ExpectRelative(f.mean, kRMean, 1e-10);
    ExpectRelative(f.deviation, kRDeviation, 1e-10);
    // The interval's t quantile is found by a search.
    ExpectRelative(f.low, kRLow, 1e-8);
    ExpectRelative(f.high, kRHigh, 1e-8);
    ExpectRelative(f.p, kRP, 1e-10);
}

TEST(MatchingFigures, OnePairGivesTheMeanAloneAndEqualDifferencesNoTest)
{
    // One difference of 2.5 with its square 6.25. With n - 1 = 0 there is no deviation, and so no
    // test either.
    const MatchingFigures one = ComputeMatchingFigures(1, 2.5, 6.25);
    EXPECT_EQ(one.mean, 2.5);
    EXPECT_FALSE(one.hasDeviation);
    EXPECT_FALSE(one.hasTest);
    // R's t.test refuses constant differences ("data are essentially
    // constant"): s is 0, and no interval or P is shown.
    const MatchingFigures same = ComputeMatchingFigures(3, 0.0, 0.0);
    EXPECT_TRUE(same.hasDeviation);
    EXPECT_EQ(same.deviation, 0.0);
    EXPECT_FALSE(same.hasTest);
    // Three differences of 0.1: the squares less sum * sum / n are 0.03 - 0.09 / 3, which is 0 on
    // paper but may leave a tiny remainder in doubles. The deviation is therefore compared with a
    // margin, and the test must be withheld all the same.
    const MatchingFigures shifted = ComputeMatchingFigures(3, 0.3, 0.03);
    EXPECT_NEAR(shifted.deviation, 0.0, 1e-12);
    EXPECT_FALSE(shifted.hasTest);
}

// The report writer double: every call as a line of text.
std::u16string& Report()
{
    // Static because the writer's functions capture nothing; the fixture clears it before each
    // test.
    static std::u16string r;
    return r;
}
// What the writer's Show returns. A test sets it to null to act out a view that could not be
// opened.
HWND& ReportView()
{
    static HWND v;
    return v;
}
void Note(std::u16string text)
{
    Report() += text;
}
std::u16string Number(double x)
{
    char b[64];
    // Four significant digits, so the expected texts are short: 1/3 becomes 0.3333 and a zero is
    // plain 0.
    std::snprintf(b, sizeof b, "%.4g", x);
    return std::u16string(b, b + std::strlen(b));
}

// For failure messages; it cuts each character to one byte, which suits the ASCII text of these
// reports.
std::string Narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

std::u16string Whole(int64_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

MatchingReportWriter RecordingWriter()
{
    MatchingReportWriter w{};
    // The title's string id is noted even when the view returned is null, so the report is not
    // empty in that case.
    w.Show = [](HWND, int32_t title) {
        Note(u"[view " + Whole(title) + u"]");
        return ReportView();
    };
    w.Html = [](WideView html) { Note(std::u16string(html.view())); };
    // Labels are noted by id in braces, so the expectations do not depend on the wording of the
    // strings.
    w.Label = [](uint32_t id) { Note(u"{" + Whole(id) + u"}"); };
    w.Text = [](WideView text) { Note(std::u16string(text.view())); };
    w.Integer = [](int32_t n) { Note(Whole(n)); };
    w.BeginTable = [](int32_t) { Note(u"<table>"); };
    w.EndTable = [] { Note(u"</table>"); };
    // The number is noted bare, since its cell tags come through Html. NumberCell below writes a
    // whole cell itself, hence the tags in its note.
    w.NumberNowrap = [](double x, int32_t) { Note(Number(x)); };
    w.ConfidenceInterval = [](double lo, double hi, int32_t) {
        Note(Number(lo) + u" to " + Number(hi));
    };
    w.NumberCell = [](double p, double, int32_t) { Note(u"<td>P " + Number(p) + u"</td>"); };
    w.Load = [](HWND) { Note(u"[load]"); };
    return w;
}

class MatchingOutputsTest : public MatchingTest
{
protected:
    void SetUp() override
    {
        MatchingTest::SetUp();
        Report().clear();
        // Any handle that is not null will do: the recording writer ignores it and the tests just
        // compare it.
        ReportView() = reinterpret_cast<HWND>(0x1234);
        SetMatchingReportWriter(RecordingWriter());
    }
    void TearDown() override
    {
        // The recording writer is taken out again so that later tests do not write into this one's
        // text.
        SetMatchingReportWriter({});
        MatchingTest::TearDown();
    }
    // Cases in rows 1..4 at ages 20, 30, 40, 50 and controls in rows 5..8 at
    // ages 21, 29, 41, 70 under the exact sex of column C: three pairs.
    void ThreePairs()
    {
        Column(0, u"status", {1, 1, 1, 1, 0, 0, 0, 0});
        Column(1, u"age", {20, 30, 40, 50, 21, 29, 41, 70});
        Column(2, u"sex", {1, 1, 2, 2, 1, 1, 2, 2});
        Status(u"status");
        // In sex 1 the cases 20 and 30 go with 21 and 29; in sex 2 the case 40 goes with 41, while
        // 50 is 9 away from 41 and 20 from 70 and stays alone. No case has a second candidate, so
        // the pairs do not depend on the seed or the order of the passes.
        Criteria({{u"age", 2, false}, {u"sex", kUnset, true}});
        settings_.passes = 5;
        settings_.seed = 9;
        ASSERT_TRUE(Run());
        ASSERT_EQ(state_->pairs, 3);
    }
};

// The expected texts include the tags around each number, so a change of the report's markup has
// to be followed here.
TEST_F(MatchingOutputsTest, ReportHasTheCountsAndARowPerVariable)
{
    ThreePairs();
    WriteMatchingReport(*state_, settings_, nullptr);
    EXPECT_EQ(state_->reportView, ReportView());
    const std::u16string& r = Report();
    EXPECT_NE(r.find(u"[view 21350]"), std::u16string::npos) << "the title string";
    // Eight rows were accepted: four cases and four controls.
    EXPECT_NE(r.find(u"{21358}</th><td class='r'>8</td></tr>"), std::u16string::npos);
    EXPECT_NE(r.find(u"{21351}</th><td class='r'>4</td></tr>"), std::u16string::npos) << "cases";
    EXPECT_NE(r.find(u"{21353}</th><td class='r'>3</td></tr>"), std::u16string::npos) << "pairs";
    // Age: differences 1, -1, 1 (control - case): mean 1/3, s 1.155.
    EXPECT_NE(r.find(u"<tr><th class='thtl'>age</th><td class='r'>0.3333</td><td "
                     u"class='r'>1.155</td><td class='r'>"),
              std::u16string::npos)
        << Narrow(r);
    // t is 0.3333 / (1.155 / sqrt(3)) = 0.5 with 2 degrees of freedom, which gives a two-sided P
    // of 1 - 0.5 / 1.5 = 0.6667.
    EXPECT_NE(r.find(u"<td>P 0.6667</td></tr>"), std::u16string::npos) << Narrow(r);
    // Sex, exact: all differences 0, s 0 and the interval and P empty.
    EXPECT_NE(r.find(u"<tr><th class='thtl'>sex</th><td class='r'>0</td><td class='r'>0</td><td "
                     u"class='r'>&nbsp;</td><td class='r'>&nbsp;</td></tr>"),
              std::u16string::npos)
        << Narrow(r);
    // The last 12 characters are the closing tag and the load mark, 6 each: the page is loaded
    // once, after everything has been written.
    EXPECT_EQ(r.substr(r.size() - 12), u"</div>[load]");
}

TEST_F(MatchingOutputsTest, ReportWithoutPairsHasOnlyTheCountsAndWithoutViewNothing)
{
    Column(0, u"status", {1, 0, 1, 0});
    // The cases are 1 and 2 years old and the controls 50 and 60, far beyond the tolerance of 1.
    Column(1, u"age", {1, 50, 2, 60});
    Status(u"status");
    Criteria({{u"age", 1, false}});
    ASSERT_TRUE(Run());
    ASSERT_EQ(state_->pairs, 0);
    WriteMatchingReport(*state_, settings_, nullptr);
    // The heading belongs to the part with the variables, which is left out when there are no
    // pairs.
    EXPECT_EQ(Report().find(u"<h2>"), std::u16string::npos);
    EXPECT_NE(Report().find(u"</table></div>[load]"), std::u16string::npos);

    Report().clear();
    // The second report runs on the same state, so the null must also replace the view stored by
    // the first.
    ReportView() = nullptr;
    WriteMatchingReport(*state_, settings_, nullptr);
    EXPECT_EQ(state_->reportView, nullptr);
    EXPECT_EQ(Report().find(u"<table>"), std::u16string::npos);
}

TEST_F(MatchingOutputsTest, OnePairShowsItsMeanFollowedByThreeEmptyCells)
{
    Column(0, u"status", {1, 0, 1, 0});
    // 10 goes with 11; the case of 30 is 19 and 30 away from the controls. The one difference is
    // 11 - 10 = 1, so the mean is 1, while the deviation, the interval and P stay empty.
    Column(1, u"age", {10, 11, 30, 60});
    Status(u"status");
    Criteria({{u"age", 2, false}});
    ASSERT_TRUE(Run());
    ASSERT_EQ(state_->pairs, 1);
    WriteMatchingReport(*state_, settings_, nullptr);
    EXPECT_NE(
        Report().find(
            u"age</th><td class='r'>1</td><td class='r'>&nbsp;</td><td class='r'>&nbsp;</td><td "
            u"class='r'>&nbsp;</td></tr>"),
        std::u16string::npos)
        << Narrow(Report());
}

TEST_F(MatchingOutputsTest, MatchColumnGivesEachMatchedRowItsPartner)
{
    // Row 12 is the case, row 40 its one control.
    std::vector<double> status(40, 9), age(40, 0);
    // Index 11 is worksheet row 12, as row 0 holds the heading. The status 9 of the other rows is
    // neither case nor control, so they are not accepted.
    status[11] = 1;
    age[11] = 33;
    status[39] = 0;
    age[39] = 34;
    // Rows 1 and 2 are an accepted case and control too far apart to pair. They show that unpaired
    // rows stay empty, and they move rows 12 and 40 to places 3 and 4 among the accepted rows, so
    // a column filled with places instead of row numbers would fail.
    status[0] = 1;
    age[0] = 1;
    status[1] = 0;
    age[1] = 90;
    Column(0, u"status", status);
    Column(1, u"age", age);
    Text(2, 0, u"name");
    Text(2, 12, u"Ann");
    Text(2, 40, u"Bob");
    Status(u"status");
    Criteria({{u"age", 2, false}});
    ASSERT_TRUE(Run());
    ASSERT_EQ(state_->pairs, 1);

    state_->targetColumn = 4;
    CopyText(u"partner", state_->targetHeading);
    // A value left in row 3 of the target column, to prove that the column is emptied before it is
    // written.
    Number(4, 3, 77);
    WriteMatchColumn(*state_, settings_);
    EXPECT_EQ(Entered(4, 0), u"partner");
    EXPECT_EQ(Value(4, 12), 40);
    EXPECT_EQ(Value(4, 40), 12);
    EXPECT_TRUE(IsCellEmpty(4, 3)) << "the column is cleared first";
    EXPECT_TRUE(IsCellEmpty(4, 1)) << "unpaired rows stay empty";

    // With an identification variable each row gets its partner's name instead of the row number:
    // row 12, Ann, receives Bob. The pairs are those of the same run; just the column is written
    // again.
    CopyText(u"name", settings_.caseIdentification);
    WriteMatchColumn(*state_, settings_);
    EXPECT_EQ(Entered(4, 12), u"Bob");
    EXPECT_EQ(Entered(4, 40), u"Ann");
}

TEST_F(MatchingOutputsTest, MatchColumnDialogWantsAColumnAndAHeading)
{
    Column(0, u"status", {1, 0});
    Column(1, u"age", {1, 2});
    // No column chosen: alert 2906; no heading: alert 2907; both kept open.
    Refusal noColumn, noHeading;
    QvAnswerDialog(IDD_MATCH_COLUMN);
    // The dialog opens with a column already selected, so the selection is cleared by hand to
    // reach the first alert.
    QvAnswerCall(
        [](HWND dialog, void*) {
            SendDlgItemMessageW(dialog, IDC_TOOL_TARGET, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        },
        nullptr);
    QvAnswerPress(IDOK);
    // Queued after the press of OK; it fills the Refusal while the dialog runs, so both variables
    // must outlive the calls and are checked after them.
    NoteRefusal(noColumn);
    EXPECT_FALSE(RunMatchColumnDialog(nullptr, *state_));
    QvAnswerDialog(IDD_MATCH_COLUMN);
    QvAnswerSetText(IDC_TOOL_HEADER, u"");
    QvAnswerPress(IDOK);
    NoteRefusal(noHeading);
    EXPECT_FALSE(RunMatchColumnDialog(nullptr, *state_));
    EXPECT_TRUE(noColumn.open && noColumn.balloon);
    EXPECT_TRUE(noHeading.open && noHeading.balloon);

    QvAnswerDialog(IDD_MATCH_COLUMN);
    QvAnswerSetText(IDC_TOOL_HEADER, u"partner");
    QvAnswerPress(IDOK);
    ASSERT_TRUE(RunMatchColumnDialog(nullptr, *state_));
    // Columns 0 and 1 hold the status and the age, so the dialog's own proposal is column 2.
    EXPECT_EQ(state_->targetColumn, 2) << "the first empty column";
    EXPECT_EQ(std::u16string(state_->targetHeading), u"partner");
    EXPECT_TRUE(FailedDialogs().empty());
}

TEST(MatchedFileName, TakesTheDocumentsNameWithoutExtension)
{
    // Only the last extension goes, so trial.2024.qv1 keeps its 2024, and the dot in the folder
    // a.b plays no part. An empty path still gives a usable name, made of the suffix alone.
    const struct
    {
        std::u16string path;
        std::u16string name;
    } cases[] = {
        {u"C:\\data\\study.qv1", u"study_matched.qv1"},
        {u"", u"_matched.qv1"},
        {u"C:\\a.b\\trial.2024.qv1", u"trial.2024_matched.qv1"},
    };
    for (const auto& c : cases) {
        WCHAR name[kPathCapacity] = {};
        MatchedFileName(WideView(c.path), WideSpan(name, kPathCapacity));
        EXPECT_EQ(std::u16string(name), c.name) << std::string(c.path.begin(), c.path.end());
    }
}

} // namespace
} // namespace worksheet_test
