// Interval likelihood ratios run headless from the menu with both its
// dialogs answered, and re-run from its saved item: the report's cells
// against R (r/interval_likelihood_ratios.R) in the report's digit rule,
// the ratio and its interval at 1e-10, the default intervals (single values,
// equal widths, logarithmic), the intervals dialog's counts and balloons,
// the stored block at its offsets, the re-runs that keep or rebuild the
// intervals, and the pages of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/base/input_alerts.h"
#include "app/base/long_operation.h"
#include "app/base/ui_strings.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/anova/interval_likelihood_ratios.h"
#include "app/procedures/anova/test_value_intervals_dialog.h"
#include "app/statsupport/work_vectors.h"
#include "common/balloons.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/distplots_ids.h"
#include "lang/framework_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;
namespace B = IntervalLikelihoodRatiosBlob;

constexpr double kInf = INFINITY;

// Sheet S of the R script: five test values and their codes.
const std::vector<double> kXs = {3, 1, 4, 2, 1, 5, 3, 4, 1, 2, 1, 3, 4, 2, 1, 5, 3, 4, 2, 1, 3, 4, 2, 1, 2, 3};
const std::vector<double> kDs = {1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
// Sheet E: thirteen distinct values.
const std::vector<double> kXe = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 2, 4, 6, 8, 10, 12, 13};
const std::vector<double> kDe = {0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0};

std::u16string Ui(uint32_t id)
{
    WCHAR text[1024] = {};
    LoadUiString(id, WideSpan(text));
    return text;
}

std::u16string Cell(double x, int32_t digits) { return std::isinf(x) ? u"\u221e" : Fmt(x, digits); }

// One expected row: the interval's text, p, q and from R the ratio with
// its bounds.
struct Row {
    std::u16string interval;
    int32_t p, q;
    double ratio, lower, upper;
};

std::vector<std::u16string> CellsOf(const Row& r)
{
    const std::u16string low = r.lower == 0 && r.upper == kInf && r.p == 0 && r.q == 0 ? u"0" : Fmt(r.lower, 3);
    return {r.interval, Fmt(r.p, 0), Fmt(r.q, 0), Cell(r.ratio, 3), AsCell(low + u" to " + Cell(r.upper, 3))};
}

// The results table: the one whose first row is the column heads.
const PageTable* ResultsTable(const ParsedPage& page)
{
    for (const PageTable& t : page.tables)
        if (!t.rows.empty() && t.rows[0].size() == 5 && t.rows[0][3] == u"Likelihood ratio") return &t;
    return nullptr;
}

void ExpectRows(const CapturedPage& page, const std::u16string& firstHead, const std::vector<Row>& rows, int32_t P,
                int32_t N)
{
    const PageTable* t = ResultsTable(page.parsed);
    ASSERT_NE(t, nullptr) << page.parsed.CellsText();
    ASSERT_EQ(t->rows.size(), rows.size() + 2) << page.parsed.CellsText();
    EXPECT_EQ(t->rows[0], (std::vector<std::u16string>{firstHead, u"Positivea", u"Negativeb", u"Likelihood ratio",
                                                        u"95% CI"}));
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(t->rows[i + 1], CellsOf(rows[i])) << i;
    EXPECT_EQ(t->rows.back(), (std::vector<std::u16string>{u"Total", Fmt(P, 0), Fmt(N, 0), u"", u""}));
}

// The dialog's texts as a user types them: box id and text.
using Typing = std::vector<std::pair<int32_t, std::u16string>>;

// Every box of the table: the given texts, the other boxes emptied.
Typing WholeTable(const Typing& given)
{
    Typing all;
    for (int32_t id = IDC_INTERVAL_LOWER_FIRST; id < IDC_INTERVAL_LOWER_FIRST + 2 * kIntervalRows; ++id) {
        std::u16string text;
        for (const auto& [box, value] : given)
            if (box == id) text = value;
        all.push_back({id, text});
    }
    return all;
}

std::vector<std::u16string> CountLabels(HWND dialog)
{
    std::vector<std::u16string> labels;
    for (int32_t i = 0; i < kIntervalRows; ++i) {
        WCHAR text[64] = {};
        GetDlgItemTextW(dialog, IDC_INTERVAL_COUNT_FIRST + i, text, 64);
        labels.push_back(text);
    }
    return labels;
}

std::u16string BoxText(HWND dialog, int32_t id)
{
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

void RunStep(HWND dialog, void* step) { (*static_cast<std::function<void(HWND)>*>(step))(dialog); }

// An answer of the intervals dialog: for each step a call with the open
// dialog, then OK or Cancel.
struct IntervalsAnswer {
    std::vector<std::function<void(HWND)>> calls;
    Typing typing;
    bool recount = false;
    bool cancel = false;
};

class IntervalRuns : public ProcedureTest {
protected:
    void TearDown() override
    {
        qvtest::DropBalloons();
        ProcedureTest::TearDown();
    }
    // The intervals dialog answered: texts typed, a recount, the calls,
    // then OK (or Cancel).
    void AnswerIntervals(IntervalsAnswer& a)
    {
        QvAnswerDialog(IDD_TEST_VALUE_INTERVALS);
        for (const auto& [box, text] : a.typing) QvAnswerSetText(box, reinterpret_cast<LPCWSTR>(text.c_str()));
        if (a.recount) QvAnswerPress(IDC_INTERVALS_RECOUNT);
        for (auto& call : a.calls) QvAnswerCall(RunStep, &call);
        if (a.cancel)
            QvAnswerCancel();
        else
            QvAnswerPress(IDOK);
    }
    // From the menu: X and D (and the filter) in the variables dialog.
    void RunMenu(IntervalsAnswer* intervals, bool logarithmic = false, const std::u16string& filter = u"",
                 bool cancelVariables = false)
    {
        if (intervals) AnswerIntervals(*intervals);
        harness().RunMenuCommand(
            ID_STATISTICS_INTERVAL_LIKELIHOOD_RATIOS, IDD_VARS_INTERVAL_PLOT, capture,
            [&](HWND dialog) {
                SetDlgItemTextW(dialog, IDC_VARS_NAME_1, u"X");
                SetDlgItemTextW(dialog, IDC_VARS_NAME_7, u"D");
                SetDlgItemTextW(dialog, IDC_VARS_CRITERION, reinterpret_cast<LPCWSTR>(filter.c_str()));
                CheckDlgButton(dialog, IDC_VARS_BOX_7430, logarithmic ? BST_CHECKED : BST_UNCHECKED);
            },
            cancelVariables);
        ReadMissedPages(capture);
    }
    bool Sheet(const std::vector<double>& x, const std::vector<double>& d)
    {
        return harness().BuildWorksheet({NumberColumn(u"X", x), NumberColumn(u"D", d)});
    }
    static std::vector<double> Bounds(const std::vector<uint8_t>& blob, int32_t count, bool lower)
    {
        std::vector<double> v;
        for (int32_t i = 0; i < count; ++i) v.push_back(BlobReal(blob, B::Bounds + B::BoundStride * i + (lower ? 8 : 0)));
        return v;
    }
};

// Five distinct values give one interval each; the dialog shows the values
// in the upper boxes and the counts beside them.
TEST_F(IntervalRuns, FiveDistinctValuesAreSingleValueIntervalsEqualToR)
{
    ASSERT_TRUE(Sheet(kXs, kDs));
    std::vector<std::u16string> labels, uppers, lowers;
    IntervalsAnswer a;
    a.calls.push_back([&](HWND d) {
        labels = CountLabels(d);
        for (int32_t i = 0; i < 5; ++i) {
            uppers.push_back(BoxText(d, IDC_INTERVAL_UPPER_FIRST + 2 * i));
            lowers.push_back(BoxText(d, IDC_INTERVAL_LOWER_FIRST + 2 * i));
        }
    });
    RunMenu(&a);
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"7", u"6", u"6", u"5", u"2", u"", u"", u"", u"", u"", u"", u""}));
    EXPECT_EQ(uppers, (std::vector<std::u16string>{u"1", u"2", u"3", u"4", u"5"}));
    EXPECT_EQ(lowers, (std::vector<std::u16string>(5, u"")));
    ASSERT_NE(capture.LastPage(), nullptr);
    const CapturedPage& page = *capture.LastPage();
    // r/interval_likelihood_ratios.R "S single values".
    ExpectRows(page, Ui(IDS_ILR_TEST_VALUE),
               {{u"1", 1, 6, 0.22727272727272727, 0.031729974551635586, 1.6278895048568804},
                {u"2", 2, 4, 0.68181818181818177, 0.15083230516841289, 3.0820720570357305},
                {u"3", 3, 3, 1.3636363636363635, 0.33678283428470324, 5.5213744375684293},
                {u"4", 5, 0, kInf, 0.82831414711271723, kInf},
                {u"5", 0, 2, 0, 0, 6.8458095492628832}},
               11, 15);
    EXPECT_EQ(page.parsed.ValueOf(u"Variable"), u"X");
    EXPECT_EQ(page.parsed.ValueOf(u"Classification variable"), u"D");
    // Notes a and b: which codes are positive and negative.
    EXPECT_NE(page.html.find("<sup>a</sup> <span class='normal'>D&nbsp;=&nbsp;</span><span "
                             "style='white-space:nowrap'><span class='result'>1</span>"),
              std::string::npos);
    EXPECT_NE(page.html.find("<sup>b</sup> <span class='normal'>D&nbsp;=&nbsp;</span><span "
                             "style='white-space:nowrap'><span class='result'>0</span>"),
              std::string::npos);

    ASSERT_TRUE(page.item.has_value());
    EXPECT_EQ(page.item->typeId, kIntervalLikelihoodRatiosType);
    EXPECT_EQ(Utf8(page.item->name), "X - D");
    const std::vector<uint8_t>& blob = page.blob;
    ASSERT_EQ(blob.size(), 33112u);
    EXPECT_EQ(blob[B::CountsValid], 1);
    EXPECT_EQ(blob[B::Logarithmic], 0);
    EXPECT_EQ(BlobInt32(blob, B::IntervalCount), 5);
    EXPECT_EQ(BlobInt32(blob, B::Decimals), 0);
    EXPECT_EQ(BlobReal(blob, B::Minimum), 1);
    EXPECT_EQ(BlobReal(blob, B::Maximum), 5);
    EXPECT_EQ(Bounds(blob, 5, false), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Bounds(blob, 5, true), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(BlobReal(blob, B::Bounds + B::BoundStride * 5), 0) << "rows past the count stay zero";
    // The properties record: codes 0 and 1 by default, counted.
    EXPECT_EQ(BlobInt32(blob, B::Properties + StoredPropertiesField::NumericCount), 2);

    // Single values switch the logarithmic option off.
    IntervalsAnswer logarithmic;
    RunMenu(&logarithmic, true);
    ASSERT_NE(capture.LastPage(), nullptr);
    EXPECT_EQ(capture.LastPage()->blob[B::Logarithmic], 0);
    EXPECT_EQ(ResultsTable(capture.LastPage()->parsed)->rows[0][0], Ui(IDS_ILR_TEST_VALUE));
}

// Typed intervals with one that holds no case, and one interval holding
// every case; a recount fills the labels.
TEST_F(IntervalRuns, TypedIntervalsEqualR)
{
    ASSERT_TRUE(Sheet(kXs, kDs));
    std::vector<std::u16string> labels;
    IntervalsAnswer a;
    a.typing = WholeTable({{12, u"0.5"}, {13, u"1.5"}, {14, u"1.5"}, {15, u"2.5"}, {16, u"2.5"}, {17, u"3.5"},
                           {18, u"3.5"}, {19, u"3.9"}, {20, u"3.9"}, {21, u"5"}});
    a.recount = true;
    a.calls.push_back([&](HWND d) { labels = CountLabels(d); });
    RunMenu(&a);
    EXPECT_EQ(labels, (std::vector<std::u16string>{u"7", u"6", u"6", u"0", u"7", u"", u"", u"", u"", u"", u"", u""}));
    ASSERT_NE(capture.LastPage(), nullptr);
    // r/interval_likelihood_ratios.R "S typed intervals"; a shared bound
    // belongs to the lower interval.
    ExpectRows(*capture.LastPage(), Ui(IDS_HISTOGRAM_CLASS),
               {{u"0.5 - 1.5", 1, 6, 0.22727272727272727, 0.031729974551635586, 1.6278895048568804},
                {u"1.5 - 2.5", 2, 4, 0.68181818181818177, 0.15083230516841289, 3.0820720570357305},
                {u"2.5 - 3.5", 3, 3, 1.3636363636363635, 0.33678283428470324, 5.5213744375684293},
                {u"3.5 - 3.9", 0, 0, kInf, 0, kInf},
                {u"3.9 - 5.0", 5, 2, 3.4090909090909092, 0.80486261175218365, 14.439608271957665}},
               11, 15);
    EXPECT_EQ(BlobInt32(capture.LastPage()->blob, B::Decimals), 1);

    IntervalsAnswer one;
    one.typing = WholeTable({{12, u"1"}, {13, u"5"}});
    RunMenu(&one);
    ASSERT_NE(capture.LastPage(), nullptr);
    // "S one interval": P - 0.5 and N - 0.5.
    ExpectRows(*capture.LastPage(), Ui(IDS_HISTOGRAM_CLASS),
               {{u"1 - 5", 11, 15, 1, 0.84182318936727785, 1.1582941329832068}}, 11, 15);
}

TEST_F(IntervalRuns, ThirteenDistinctValuesGiveEqualWidthsEqualToR)
{
    ASSERT_TRUE(Sheet(kXe, kDe));
    IntervalsAnswer a;
    RunMenu(&a);
    ASSERT_NE(capture.LastPage(), nullptr);
    const std::vector<uint8_t>& blob = capture.LastPage()->blob;
    ASSERT_EQ(BlobInt32(blob, B::IntervalCount), 7);
    EXPECT_EQ(Bounds(blob, 7, false), (std::vector<double>{2, 4, 6, 8, 10, 12, 14}));
    EXPECT_EQ(Bounds(blob, 7, true), (std::vector<double>{0, 2, 4, 6, 8, 10, 12}));
    // r/interval_likelihood_ratios.R "E equal widths".
    ExpectRows(*capture.LastPage(), Ui(IDS_HISTOGRAM_CLASS),
               {{u"0 - 2", 0, 3, 0, 0, 2.3844709435680542},
                {u"2 - 4", 1, 2, 0.40909090909090912, 0.043856837789869034, 3.8159470754064646},
                {u"4 - 6", 2, 1, 1.6363636363636365, 0.17542735115947614, 15.263788301625858},
                {u"6 - 8", 2, 1, 1.6363636363636365, 0.17542735115947614, 15.263788301625858},
                {u"8 - 10", 2, 1, 1.6363636363636365, 0.17542735115947614, 15.263788301625858},
                {u"10 - 12", 3, 0, kInf, 0.28074214509051759, kInf},
                {u"12 - 14", 1, 1, 0.81818181818181823, 0.059083087180934399, 11.33017111230644}},
               11, 9);
}

// The logarithmic option over ten and over fifteen decades: at most ten
// intervals, adjacent, the first from at or below the minimum, the last to
// at or above the maximum, every case counted.
TEST_F(IntervalRuns, LogarithmicDefaultsOverManyDecadesHoldAtMostTenIntervals)
{
    for (const auto& [low, high] : {std::pair{-3.0, 7.0}, std::pair{-5.3, 9.6}}) {
        std::vector<double> x, d;
        for (int32_t i = 0; i < 40; ++i) {
            x.push_back(std::pow(10.0, low + (high - low) * i / 39.0));
            d.push_back(i % 3 == 0 ? 1 : 0);
        }
        ASSERT_TRUE(Sheet(x, d));
        std::vector<std::u16string> labels;
        IntervalsAnswer a;
        a.calls.push_back([&](HWND dialog) { labels = CountLabels(dialog); });
        RunMenu(&a, true);
        ASSERT_NE(capture.LastPage(), nullptr) << low;
        const std::vector<uint8_t>& blob = capture.LastPage()->blob;
        EXPECT_EQ(blob[B::Logarithmic], 1);
        const int32_t count = BlobInt32(blob, B::IntervalCount);
        EXPECT_GE(count, 2) << low;
        EXPECT_LE(count, kMostDefaultIntervals) << low;
        const std::vector<double> lower = Bounds(blob, count, true), upper = Bounds(blob, count, false);
        EXPECT_LE(lower.front(), x.front());
        EXPECT_GE(upper.back(), x.back());
        int32_t counted = 0;
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_LT(lower[i], upper[i]);
            if (i > 0) {
                EXPECT_NEAR(lower[i], upper[i - 1], 1e-9 * upper[i - 1]);
            }
            counted += std::stoi(Utf8(labels[i]));
        }
        EXPECT_EQ(counted, 40);
    }
}

// Each check of the table refuses OK with its balloon on its box; the
// dialog stays open, and Cancel then leaves no report and no item.
TEST_F(IntervalRuns, EachCheckOfTheTableShowsItsBalloonOnItsBox)
{
    struct Case {
        const char* what;
        Typing typing;
        int32_t box;
        std::u16string text;
    } cases[] = {
        {"a row left empty between filled rows", {{12, u"0.5"}, {13, u"2.5"}, {16, u"2.5"}, {17, u"5"}}, 14,
         Ui(IDS_ILR_EMPTY_ROW)},
        {"no number at all", {}, IDC_INTERVALS_CAPTION, Ui(IDS_ILR_EMPTY_ROW)},
        {"the first interval above the minimum", {{12, u"1.5"}, {13, u"3"}, {14, u"3"}, {15, u"5"}}, 12,
         u"The first interval must start at or below the lowest value, 1."},
        {"the last interval below the maximum", {{12, u"1"}, {13, u"3"}, {14, u"3"}, {15, u"4.5"}}, 15,
         u"The last interval must end at or above the highest value, 5."},
        {"an overlap", {{12, u"1"}, {13, u"3"}, {14, u"2.5"}, {15, u"5"}}, 14,
         u"This interval overlaps the one before it, which ends at 3."},
        {"upper below lower", {{12, u"1"}, {13, u"3"}, {14, u"4"}, {15, u"3.5"}, {16, u"4"}, {17, u"5"}}, 15,
         Ui(IDS_ILR_UPPER_BELOW_LOWER)},
        {"a value equal to no single value", {{13, u"1"}, {15, u"2"}, {17, u"4"}, {19, u"5"}}, 17,
         u"The value 3 lies in none of the intervals."},
    };
    ASSERT_TRUE(Sheet(kXs, kDs));
    for (const Case& c : cases) {
        qvtest::SeenBalloon seen;
        std::vector<std::u16string> typed;
        IntervalsAnswer a;
        a.typing = WholeTable(c.typing);
        a.calls.push_back([&](HWND d) {
            SendMessageW(d, WM_COMMAND, IDOK, 0);
            seen = qvtest::TakeBalloon([&] { AlertDialogItemWithText(d, c.box, WideView(c.text), 0, c.box); });
            for (int32_t id = 12; id < 20; ++id) typed.push_back(BoxText(d, id));
        });
        a.cancel = true;
        RunMenu(&a);
        EXPECT_TRUE(seen.shown) << c.what;
        EXPECT_TRUE(seen.matches) << c.what;
        std::vector<std::u16string> expected;
        for (int32_t id = 12; id < 20; ++id) expected.push_back(a.typing[static_cast<size_t>(id - 12)].second);
        EXPECT_EQ(typed, expected) << c.what << ": the table stays as typed";
        EXPECT_TRUE(capture.pages.empty()) << c.what;
    }
}

// Typing in a box clears the counts at once; the recount shows them again.
TEST_F(IntervalRuns, TypingClearsTheCountsAndRecountShowsThem)
{
    ASSERT_TRUE(Sheet(kXs, kDs));
    std::vector<std::u16string> before, typed, recounted;
    IntervalsAnswer a;
    a.calls.push_back([&](HWND d) {
        before = CountLabels(d);
        SetDlgItemTextW(d, IDC_INTERVAL_UPPER_FIRST + 8, u"5.0");
        typed = CountLabels(d);
        SendMessageW(d, WM_COMMAND, IDC_INTERVALS_RECOUNT, 0);
        recounted = CountLabels(d);
    });
    a.cancel = true;
    RunMenu(&a);
    EXPECT_EQ(before[0], u"7");
    EXPECT_EQ(typed, std::vector<std::u16string>(12, u""));
    EXPECT_EQ(recounted, (std::vector<std::u16string>{u"7", u"6", u"6", u"5", u"2", u"", u"", u"", u"", u"", u"", u""}));
    EXPECT_TRUE(capture.pages.empty()) << "Cancel in the intervals dialog: no report";
}

// A saved analysis with the intervals 1-4 and 5-10: rows added inside the
// old range keep them without a dialog unless a case falls in the gap, which
// the dialog then refuses; a value outside the range rebuilds the defaults.
TEST_F(IntervalRuns, RerunsKeepTheStoredIntervalsOnlyWhileEveryCaseLiesInOne)
{
    ASSERT_TRUE(Sheet(kXs, kDs));
    IntervalsAnswer a;
    a.typing = WholeTable({{12, u"1"}, {13, u"4"}, {14, u"5"}, {15, u"10"}});
    RunMenu(&a);
    ASSERT_NE(capture.LastPage(), nullptr);
    const SavedAnalysis item = *capture.LastPage()->item;
    const std::vector<uint8_t> blob = capture.LastPage()->blob;
    EXPECT_EQ(Bounds(blob, 2, true), (std::vector<double>{1, 5}));
    EXPECT_EQ(Bounds(blob, 2, false), (std::vector<double>{4, 10}));

    // Inside the range, in an interval: no dialog, the new row counted.
    std::vector<double> x = kXs, d = kDs;
    x.push_back(2);
    d.push_back(1);
    ASSERT_TRUE(Sheet(x, d));
    RunCapture rerun;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rerun));
    ReadMissedPages(rerun);
    EXPECT_TRUE(rerun.unansweredDialogs.empty());
    ASSERT_NE(rerun.LastPage(), nullptr);
    const PageTable* t = ResultsTable(rerun.LastPage()->parsed);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->rows.size(), 4u);
    EXPECT_EQ(t->rows[1][0], u"1 - 4");
    EXPECT_EQ(t->rows[1][1], u"12");
    EXPECT_EQ(t->rows[1][2], u"13");

    // 4.5 lies in the gap: the dialog opens, and its OK points at 4.5.
    x = kXs;
    d = kDs;
    x.push_back(4.5);
    d.push_back(1);
    ASSERT_TRUE(Sheet(x, d));
    qvtest::SeenBalloon seen;
    bool opened = false;
    IntervalsAnswer gap;
    gap.calls.push_back([&](HWND dialog) {
        opened = true;
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        const std::u16string text = u"The value 4.5 lies in none of the intervals.";
        seen = qvtest::TakeBalloon([&] { AlertDialogItemWithText(dialog, 15, WideView(text), 0, 15); });
    });
    gap.cancel = true;
    AnswerIntervals(gap);
    RunCapture refused;
    EXPECT_FALSE(harness().Rerun(item, blob, false, refused));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.matches);
    EXPECT_TRUE(refused.pages.empty()) << "no report counts 4.5";

    // Outside the range: the defaults, six single values, in the dialog.
    x = kXs;
    d = kDs;
    x.push_back(7);
    d.push_back(0);
    ASSERT_TRUE(Sheet(x, d));
    opened = false;
    IntervalsAnswer outside;
    outside.calls.push_back([&](HWND) { opened = true; });
    AnswerIntervals(outside);
    RunCapture rebuilt;
    ASSERT_TRUE(harness().Rerun(item, blob, false, rebuilt));
    ReadMissedPages(rebuilt);
    EXPECT_TRUE(opened);
    ASSERT_NE(rebuilt.LastPage(), nullptr);
    EXPECT_EQ(BlobInt32(rebuilt.LastPage()->blob, B::IntervalCount), 6);
}

TEST_F(IntervalRuns, BadInputGivesItsPageOrLeavesTheRowOut)
{
    struct Case {
        const char* what;
        std::vector<double> x, d;
        bool logarithmic;
        const char* shows;
    } cases[] = {
        {"two cases", {1, 2}, {1, 0}, false, "Classification variable"},
        {"no positive case", {1, 2, 3, 4}, {0, 0, 0, 0}, false, "Classification variable (no positive case)"},
        {"no negative case", {1, 2, 3, 4}, {1, 1, 1, 1}, false, "Classification variable (no negative case)"},
        {"a value at 0 with the logarithmic option", {1, 0, 3, 4}, {1, 0, 1, 0}, true, "X"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Sheet(c.x, c.d));
        RunMenu(nullptr, c.logarithmic);
        ASSERT_EQ(capture.pages.size(), 1u) << c.what;
        EXPECT_FALSE(capture.pages[0].item.has_value()) << c.what;
        EXPECT_EQ(ResultsTable(capture.pages[0].parsed), nullptr) << c.what;
        EXPECT_NE(capture.pages[0].parsed.CellsText().find(c.shows), std::string::npos)
            << c.what << "\n"
            << capture.pages[0].parsed.CellsText();
        EXPECT_TRUE(capture.unansweredDialogs.empty()) << c.what << ": the intervals dialog does not open";
    }
    // A code no property matches (2) leaves the row out; a filter too.
    std::vector<double> x = kXs, d = kDs;
    x.push_back(1);
    d.push_back(2);
    ASSERT_TRUE(Sheet(x, d));
    IntervalsAnswer a;
    RunMenu(&a, false, u"X<5");
    ASSERT_NE(capture.LastPage(), nullptr);
    const PageTable* t = ResultsTable(capture.LastPage()->parsed);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows.back(), (std::vector<std::u16string>{u"Total", u"11", u"13", u"", u""}));
    // Cancel in the variables dialog: nothing.
    RunMenu(nullptr, false, u"", true);
    EXPECT_TRUE(capture.pages.empty());
}

// The ratio and its interval against R at 1e-10 (the rows of the R
// script's tables, Inf for infinity).
TEST(IntervalRatio, EqualsRWithItsReplacements)
{
    struct Case {
        int32_t p, q, P, N;
        double ratio, lower, upper;
    } cases[] = {
        {1, 6, 11, 15, 0.22727272727272727, 0.031729974551635586, 1.6278895048568804},
        {3, 3, 11, 15, 1.3636363636363635, 0.33678283428470324, 5.5213744375684293},
        {5, 0, 11, 15, kInf, 0.82831414711271723, kInf},
        {0, 2, 11, 15, 0, 0, 6.8458095492628832},
        {0, 0, 11, 15, kInf, 0, kInf},
        {11, 15, 11, 15, 1, 0.84182318936727785, 1.1582941329832068},
        {5, 2, 11, 15, 3.4090909090909092, 0.80486261175218365, 14.439608271957665},
    };
    const auto same = [](double actual, double expected) {
        if (std::isinf(expected)) return actual == kMissingReal;
        return std::fabs(actual - expected) <= 1e-10 * std::fmax(1.0, std::fabs(expected));
    };
    for (const Case& c : cases) {
        const IntervalRatio r = ComputeIntervalRatio(c.p, c.q, c.P, c.N);
        EXPECT_TRUE(same(r.ratio, c.ratio)) << c.p << " " << c.q << ": " << r.ratio;
        EXPECT_TRUE(same(r.lower, c.lower)) << c.p << " " << c.q << ": " << r.lower;
        EXPECT_TRUE(same(r.upper, c.upper)) << c.p << " " << c.q << ": " << r.upper;
        EXPECT_EQ(r.empty, c.p == 0 && c.q == 0);
    }
}

// Counting without checks: a value above the last upper bound counts in the
// last interval, one in a gap in the next higher; with checks the gap
// stops the count.
TEST_F(IntervalRuns, CountingTakesValuesAboveTheLastBoundIntoTheLastInterval)
{
    IntervalLikelihoodRatiosParams p{};
    const double x[] = {1, 2, 4.5, 6, 20};
    const uint8_t code[] = {0, 1, 1, 0, 1};
    p.caseCount = 5;
    for (int32_t i = 0; i < 5; ++i) {
        GetWorkVector(1)[i + 1] = x[i];
        WorkGroupBytes[i + 1] = code[i];
    }
    p.intervalCount = 2;
    p.intervals[0] = {4, 1, 0, 0};
    p.intervals[1] = {10, 5, 0, 0};
    ASSERT_TRUE(CountIntervalCases(p, nullptr, false));
    EXPECT_EQ(p.intervals[0].negatives, 1);
    EXPECT_EQ(p.intervals[0].positives, 1);
    EXPECT_EQ(p.intervals[1].negatives, 1);
    EXPECT_EQ(p.intervals[1].positives, 2) << "4.5 and 20";
    EXPECT_EQ(p.positiveTotal, 3);
    EXPECT_EQ(p.countsValid, 1);
    EXPECT_FALSE(CountIntervalCases(p, nullptr, true));
    EXPECT_EQ(p.countsValid, 0);
    EndLongOperation();
}

// Esc while reading: no report and no dialog.
TEST_F(IntervalRuns, EscWhileReadingGivesNoReport)
{
    std::vector<double> x, d;
    for (int32_t i = 0; i < 5000; ++i) {
        x.push_back(i % 17);
        d.push_back(i % 2);
    }
    ASSERT_TRUE(Sheet(x, d));
    IntervalLikelihoodRatiosParams p{};
    CopyString(WideSpan(p.testVariable), WideView(u"X"));
    CopyString(WideSpan(p.classification), WideView(u"D"));
    harness().CaptureAction(
        [&] {
            PressEscAtPoll(1);
            EXPECT_FALSE(ComputeIntervalLikelihoodRatios(p));
            EndLongOperation();
        },
        capture);
    EXPECT_TRUE(capture.pages.empty());
    EXPECT_TRUE(capture.unansweredDialogs.empty());
    EXPECT_LT(p.caseCount, 5000);
}

} // namespace
