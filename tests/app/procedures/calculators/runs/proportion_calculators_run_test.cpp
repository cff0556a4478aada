// The calculators on proportions run headless from their menu commands:
// the dialog answered by typing into its fields and pressing its buttons,
// the page of its report view read back and parsed. The numbers are R's
// (tests/app/procedures/calculators/r/proportion_calculators.R), each cell
// in the page's digit rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/framework/dialog_report_view.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "app/shell/command_dispatcher.h"
#include "common/balloons.h"
#include "lang/resource_ids.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

// Follows the record pointer kept in the dialog's DWLP_USER slot to its report view, and from
// there to the page file, which is read from disk. A dialog without a record or a view gives an
// empty string, so the callers can parse the result without checking it first.
std::string PageHtml(HWND dialog)
{
    // The slot holds a plain integer, so the cast is right only while the calculator dialogs store
    // a CalculatorDialogRecord there. A slot that was not set reads as 0 and is caught by the null
    // test below.
    auto* record = reinterpret_cast<CalculatorDialogRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!record || !record->view) return {};
    ResultsWindowState* view = DialogReportViewOf(record->view);
    return view ? ReadPageFile(std::u16string(view->PagePath)) : std::string();
}

// Reads at most 299 characters and the terminator. The buffer starts zeroed, so an item without
// text compares equal to u"".
std::u16string TextOf(HWND dialog, int32_t item)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, item, text, 300);
    return text;
}

// A number as the result rows write it, trailing zeros removed when trim.
std::u16string Cell(double x, int32_t decimals, bool trim)
{
    // The expected text is built with the program's own formatter, so the comparisons of computed
    // cells test the numbers and leave the digit rule itself to the cases with literal strings.
    // With 3 decimals and no trim, 7.96 becomes 7.960.
    WCHAR text[64] = {};
    FormatSignificant(x, decimals, WideSpan(text));
    if (trim) TrimTrailingZeros(WideSpan(text));
    return AsCell(text);
}
// Both limits are trimmed and each carries its own percent sign: 49.7209 and 69.6705 at 2 decimals
// give "49.72% to 69.67%".
std::u16string PercentIntervalCell(double low, double high, int32_t decimals)
{
    return Cell(low, decimals, true) + u"% to " + Cell(high, decimals, true) + u"%";
}

// The order is that of the typed texts: observed percentage, sample size, null percentage.
// Calculate pairs the two lists by index, so a change of order here must be made in each typed set
// too.
const std::vector<int32_t> kOneProportionItems = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_3, IDC_CALC_FIELD_4};
// Percentage and size of sample 1, then of sample 2. The list must stay defined above kRiskItems,
// which copies it: within one source file such objects are initialized in the order of their
// definitions.
const std::vector<int32_t> kTwoProportionsItems = {IDC_CALC_FIELD_1, IDC_CALC_FIELD_3, IDC_CALC_FIELD_4,
                                                   IDC_CALC_FIELD_6};

// Shared steps of the calculator tests. Open runs a command and hands its live dialog to a
// callback, Calculate types and presses OK inside that callback, and ExpectRefused joins the two
// for input that must be turned down. Balloons and dialog answers outlive a single dialog, so they
// are cleared around each test.
class ProportionCalculators : public ProcedureTest
{
protected:
    void SetUp() override
    {
        // The base harness is set up first. Balloons left by an earlier test are then dropped,
        // because TakeBalloon would otherwise report one that this test did not cause.
        ProcedureTest::SetUp();
        qvtest::DropBalloons();
    }
    void TearDown() override
    {
        // Cleared in the reverse order of the setup, while the base harness still stands.
        qvtest::DropBalloons();
        QvClearDialogAnswers();
        ProcedureTest::TearDown();
    }
    // The calculator's menu command with the action inside its dialog, then
    // Close.
    void Open(uint32_t command, uint32_t templateId, const std::function<void(HWND)>& action)
    {
        RunCapture run;
        // The expectations sit inside the callback, so a dialog that does not open would skip them
        // all and the test would pass without checking anything. The flag turns that case into a
        // failure.
        bool ran = false;
        harness().RunMenuCommand(
            command, templateId, run,
            [&](HWND dialog) {
                ran = true;
                action(dialog);
            },
            true);
        EXPECT_TRUE(ran) << "the dialog " << templateId << " did not open";
        // A further dialog that came up during the run and got no answer fails the test as well.
        EXPECT_TRUE(run.unansweredDialogs.empty());
    }
    // Types each text into the item with the same index, stopping at the shorter list, then
    // presses OK and parses the page. It checks nothing itself; after refused input the callers
    // expect a result without tables.
    static ParsedPage Calculate(HWND dialog, const std::vector<int32_t>& items,
                                const std::vector<std::u16string>& texts)
    {
        for (size_t i = 0; i < items.size() && i < texts.size(); ++i)
            SetDlgItemTextW(dialog, items[i], texts[i].c_str());
        // SendMessageW returns only after the dialog has handled OK, so the page read on the next
        // line belongs to this press.
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        return ParsePage(PageHtml(dialog));
    }
    // Each typed set refused with its alert on its item and no page.
    struct Refused {
        // In the order of the items list that is passed to ExpectRefused with the cases.
        std::vector<std::u16string> typed;
        // The control at fault: the alert must point at it and it must have the focus.
        int32_t item;
        // The resource id of the expected message.
        int32_t alert;
    };
    // Opens a fresh dialog for each case, so no text or page carries over from the case before. A
    // refusal consists of the balloon on the right item, the focus there, no tables and a disabled
    // report button.
    void ExpectRefused(uint32_t command, uint32_t templateId, const std::vector<int32_t>& items,
                       const std::vector<Refused>& cases)
    {
        for (const Refused& c : cases) {
            Open(command, templateId, [&](HWND dialog) {
                // The typed texts joined by slashes, such as "60/0/50/", name the failing case in
                // the output.
                std::string at;
                for (const auto& t : c.typed) at += Utf8(t) + "/";
                const ParsedPage page = Calculate(dialog, items, c.typed);
                // The callback raises the expected alert on the expected item as the pattern for
                // comparison. The field shown tells whether a balloon appeared at all, and matches
                // tells whether it was this one.
                const qvtest::SeenBalloon seen =
                    qvtest::TakeBalloon([&] { AlertDialogItem(dialog, c.item, c.alert, c.item); });
                EXPECT_TRUE(seen.shown) << at;
                EXPECT_TRUE(seen.matches) << at << ": another alert or another item";
                EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.item)) << at;
                EXPECT_TRUE(page.tables.empty()) << at << "\n" << page.CellsText();
                // The report button needs a page to work on; after a successful calculation the
                // tests expect it enabled.
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CALC_REPORT))) << at;
            });
        }
    }
};

TEST_F(ProportionCalculators, OneProportionCellsEqualR)
{
    const struct {
        std::vector<std::u16string> typed; // observed %, n, null %
        // Only the observed percentage counts: 33.3 has one decimal and gives 3, while the null
        // value 0.5 leaves the interval of a typed 1 at 2.
        int32_t decimals;                  // of the interval: typed decimals of the observed % + 2
        // z carries no sign. For 60% of 100 against 50% it is |0.6 - 0.5| / sqrt(0.5 * 0.5 / 100)
        // = 0.1 / 0.05 = 2, and 40% gives the same 2.
        double lower, upper, z, p;         // the interval in percent
    } cases[] = {
        // binom.test(60, 100)$conf.int; sqrt(prop.test(60, 100, p = 0.5,
        // correct = FALSE)$statistic) and its p.value.
        {{u"60", u"100", u"50"}, 2, 49.720915042233486, 69.670523129712251, 2, 0.045500263896358473},
        // Below the null: the same z and P.
        {{u"40", u"100", u"50"}, 2, 30.329476870287746, 50.279084957766514, 2, 0.045500263896358473},
        // None observed: the lower limit is 0; all observed: the upper 100.
        {{u"0", u"50", u"10"}, 2, 0, 7.1121736464197616, 2.3570226039551585, 0.018422125454099048},
        {{u"100", u"40", u"80"}, 2, 91.190269712119772, 100, 3.1622776601683791, 0.0015654022580025503},
        // A null proportion of 0.5% is accepted.
        {{u"1", u"200", u"0.5"}, 2, 0.12133490137360321, 3.5654668397239742, 1.0025094142341711,
         0.31609762202891262},
        // x = 8.4915 of 25.5, not whole: qbeta(0.025, x, n - x + 1),
        // qbeta(0.975, x + 1, n - x).
        {{u"33.3", u"25.5", u"30"}, 3, 16.066268173986391, 54.577570748623813, 0.36364228891276346,
         0.71612514363906787},
    };
    for (const auto& c : cases) {
        Open(ID_TESTS_TEST_FOR_ONE_PROPORTION, IDD_CALC_ONE_PROPORTION, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kOneProportionItems, c.typed);
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[1] + u"/" + c.typed[2]);
            EXPECT_EQ(page.ValueOf(u"95% CI of the observed proportion"),
                      PercentIntervalCell(c.lower, c.upper, c.decimals))
                << at << "\n" << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"z"), Cell(c.z, 3, false)) << at;
            EXPECT_EQ(page.ValueOf(u"Significance level"), PValueCell(true, c.p)) << at;
            // The inputs are echoed as they were typed, so these rows are compared with the typed
            // text and not with a formatted number.
            EXPECT_EQ(page.ValueOf(u"Observed proportion (%)"), c.typed[0]) << at;
            EXPECT_EQ(page.ValueOf(u"Sample size"), c.typed[1]) << at;
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CALC_REPORT)));
        });
    }
    // The edge case as the table gives it.
    Open(ID_TESTS_TEST_FOR_ONE_PROPORTION, IDD_CALC_ONE_PROPORTION, [&](HWND dialog) {
        // Literal strings here, because Cell shares the program's formatter and a change in the
        // digit rule would alter both sides of the comparisons above. z shows its trailing zeros,
        // the interval limits are trimmed.
        const ParsedPage page = Calculate(dialog, kOneProportionItems, {u"60", u"100", u"50"});
        EXPECT_EQ(page.ValueOf(u"95% CI of the observed proportion"), u"49.72% to 69.67%");
        EXPECT_EQ(page.ValueOf(u"z"), u"2.000");
        EXPECT_EQ(page.ValueOf(u"Significance level"), u"P = 0.0455");
    });
}

// The fields are first all read, each with its own alert for missing or unreadable text, and only
// then checked for their ranges. That is why 100.5 with an empty null percentage is refused on the
// empty field.
TEST_F(ProportionCalculators, OneProportionRefusesInputsInTheirOrder)
{
    // The text 1e999 is beyond the range of a double and is refused like an empty field. A size of
    // 0.5 is refused although 25.5 is accepted above. Null values of 0 and 100 have alerts of
    // their own: at either one the standard error sqrt(p(1 - p) / n) in the z formula is 0.
    ExpectRefused(ID_TESTS_TEST_FOR_ONE_PROPORTION, IDD_CALC_ONE_PROPORTION, kOneProportionItems,
                  {
                      {{u"", u"100", u"50"}, IDC_CALC_FIELD_1, 298},
                      {{u"60", u"many", u"50"}, IDC_CALC_FIELD_3, 299},
                      {{u"60", u"100", u""}, IDC_CALC_FIELD_4, 300},
                      {{u"1e999", u"100", u"50"}, IDC_CALC_FIELD_1, 298},
                      // The first empty field wins over an earlier range fault.
                      {{u"100.5", u"100", u""}, IDC_CALC_FIELD_4, 300},
                      {{u"100.5", u"100", u"50"}, IDC_CALC_FIELD_1, 227},
                      {{u"-2", u"100", u"50"}, IDC_CALC_FIELD_1, 227},
                      {{u"60", u"0", u"50"}, IDC_CALC_FIELD_3, 247},
                      {{u"60", u"0.5", u"50"}, IDC_CALC_FIELD_3, 247},
                      {{u"60", u"100", u"100.5"}, IDC_CALC_FIELD_4, 227},
                      {{u"60", u"100", u"0"}, IDC_CALC_FIELD_4, 2934},
                      {{u"60", u"100", u"100"}, IDC_CALC_FIELD_4, 2935},
                  });
}

// Run again from the recent commands, the dialog shows the percentages as
// they were typed.
TEST_F(ProportionCalculators, TheRecentCommandRestoresTheTypedPercentages)
{
    // Emptied first, so that entry 0 can only come from the run below.
    ClearRecentCommands();
    Open(ID_TESTS_TEST_FOR_ONE_PROPORTION, IDD_CALC_ONE_PROPORTION, [&](HWND dialog) {
        Calculate(dialog, kOneProportionItems, {u"12.5", u"80", u"7.25"});
    });
    int32_t code = 0, title = 0;
    // Stops the test if there is no entry, since code would then still hold its initial 0 and the
    // next check would only mislead.
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_TESTS_TEST_FOR_ONE_PROPORTION));
    // The stored value differs by calculator: 13 here, 2 for the comparison of proportions, 5 for
    // the relative risk and 11 for the McNemar test. Changing one of them breaks the matching test
    // on recent commands.
    EXPECT_EQ(GetOptionInt(ProcedureOptions, 4870), 13);
    // The repeat command stands in place of a menu command. The template id stays that of the
    // original dialog, which is the one that must open.
    Open(kRepeatLastCommand, IDD_CALC_ONE_PROPORTION, [&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_1), u"12.5");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_3), u"80");
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_4), u"7.25");
        // Clear empties the fields and the page.
        SendMessageW(dialog, WM_COMMAND, IDC_CALC_CLEAR, 0);
        for (int32_t item : kOneProportionItems) EXPECT_EQ(TextOf(dialog, item), u"") << item;
        EXPECT_TRUE(ParsePage(PageHtml(dialog)).tables.empty());
    });
}

TEST_F(ProportionCalculators, TwoProportionsCellsEqualR)
{
    const struct {
        std::vector<std::u16string> typed; // % and n of sample 1, then of sample 2
        // The larger number of decimals of the two percentages decides: 33.3 against 50 gives 1 +
        // 1 = 2. The formula 500/56 has no short decimal value, and its case expects 5.
        int32_t decimals;                  // typed decimals of the percentages + 1
        // The difference is taken without its sign and the limits go with it, so 40 against 60
        // gives the same row as 60 against 40. The lower limit can still be negative when the
        // interval holds 0.
        double difference, lower, upper;   // in percent
        // For 60 and 40 of 100 each, the pooled proportion is 0.5 and the usual chi-squared is
        // 0.04 / (0.25 * 0.02) = 8; the factor 199 / 200 makes it 7.96.
        double chiSquared, p;              // kMissingReal: no test rows
    } cases[] = {
        // Wilson limits from prop.test(x, n, correct = FALSE)$conf.int,
        // Newcombe's interval written out from them; the N - 1 chi-squared
        // as chisq.test(m, correct = FALSE)$statistic * (N - 1) / N with
        // pchisq(..., 1, lower.tail = FALSE).
        {{u"60", u"100", u"40", u"100"}, 1, 20, 6.1410729162439281, 32.812592946077189, 7.96,
         0.0047822414133905028},
        // The samples exchanged: the same absolute difference and test.
        {{u"40", u"100", u"60", u"100"}, 1, 20, 6.1410729162439281, 32.812592946077189, 7.96,
         0.0047822414133905028},
        // Newcombe's worked examples (a) 56/70 against 48/80, (b) 9/10
        // against 3/10, (d) 5/56 against 0/29 typed as a formula, (f)
        // 10/10 against 0/20.
        {{u"80", u"70", u"60", u"80"}, 1, 20, 5.2431472402364925, 33.387265403690584, 6.9765886287625412,
         0.0082582879293807854},
        {{u"90", u"10", u"30", u"10"}, 1, 60, 17.052272393450309, 80.901797353548801, 7.125, 0.0076016414752201793},
        {{u"500/56", u"56", u"0", u"29"}, 5, 8.9285714285714288, -3.8137147903536852, 19.256001385511155,
         2.7187500000000004, 0.099175654570551247},
        {{u"100", u"10", u"0", u"20"}, 1, 100, 67.908603714191486, 100, 29, 7.2378298717400269e-08},
        // (e) 0/10 against 0/20: the interval, no test.
        {{u"0", u"10", u"0", u"20"}, 1, 0, -27.753279986288916, 16.11251580528193, kMissingReal, kMissingReal},
        // Counts that are not whole: 8.4915 of 25.5 against 15 of 30.
        {{u"33.3", u"25.5", u"50", u"30"}, 2, 16.700000000000003, -8.9771527618561944, 39.260121698863614,
         1.5463749598622896, 0.21367139384259617},
    };
    for (const auto& c : cases) {
        Open(ID_TESTS_COMPARISON_OF_PROPORTIONS, IDD_CALC_PROPORTION_COMPARISON, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kTwoProportionsItems, c.typed);
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[2]);
            EXPECT_EQ(page.ValueOf(u"Difference"), Cell(c.difference, c.decimals, false) + u"%")
                << at << "\n" << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"95% CI of the difference"), PercentIntervalCell(c.lower, c.upper, c.decimals))
                << at;
            // With 0% in both samples the pooled variance is 0 and chi-squared has no value, so
            // the test rows must be absent, not filled with a placeholder. The return leaves only
            // this callback, and the loop goes on with the next case.
            if (c.chiSquared == kMissingReal) {
                EXPECT_EQ(page.FindRow(u"Chi-squared"), nullptr) << at;
                EXPECT_EQ(page.FindRow(u"Significance level"), nullptr) << at;
                return;
            }
            EXPECT_EQ(page.ValueOf(u"Chi-squared"), Cell(c.chiSquared, 3, false)) << at;
            EXPECT_EQ(page.ValueOf(u"Degrees of freedom (DF)"), u"1") << at;
            EXPECT_EQ(page.ValueOf(u"Significance level"), PValueCell(true, c.p)) << at;
            // The row holds the sizes of both samples; ValueOf gives the first cell after the
            // label, which is sample 1.
            EXPECT_EQ(page.ValueOf(u"Sample size"), c.typed[1]) << at;
        });
    }
    // The edge case as the table gives it.
    Open(ID_TESTS_COMPARISON_OF_PROPORTIONS, IDD_CALC_PROPORTION_COMPARISON, [&](HWND dialog) {
        // Fixed strings for the digit rule: the difference and chi-squared keep their zeros as
        // 20.0% and 7.960, while 6.141 and 32.813 are cut to one decimal and P = 0.00478 is
        // rounded to four.
        const ParsedPage page = Calculate(dialog, kTwoProportionsItems, {u"60", u"100", u"40", u"100"});
        EXPECT_EQ(page.ValueOf(u"Difference"), u"20.0%");
        EXPECT_EQ(page.ValueOf(u"95% CI of the difference"), u"6.1% to 32.8%");
        EXPECT_EQ(page.ValueOf(u"Chi-squared"), u"7.960");
        EXPECT_EQ(page.ValueOf(u"Significance level"), u"P = 0.0048");
    });
}

// Each case has a single fault. Percentages and sizes have different alerts for unreadable text,
// and the word nan counts as unreadable, not as a number. Unlike the null value of the single
// proportion, 0% and 100% are valid here, as the cases above show.
TEST_F(ProportionCalculators, TwoProportionsRefusesInputsInTheirOrder)
{
    ExpectRefused(ID_TESTS_COMPARISON_OF_PROPORTIONS, IDD_CALC_PROPORTION_COMPARISON, kTwoProportionsItems,
                  {
                      {{u"", u"100", u"40", u"100"}, IDC_CALC_FIELD_1, 223},
                      {{u"60", u"", u"40", u"100"}, IDC_CALC_FIELD_3, 232},
                      {{u"60", u"100", u"nan", u"100"}, IDC_CALC_FIELD_4, 223},
                      {{u"60", u"100", u"40", u""}, IDC_CALC_FIELD_6, 232},
                      {{u"100.5", u"100", u"40", u"100"}, IDC_CALC_FIELD_1, 227},
                      {{u"60", u"0", u"40", u"100"}, IDC_CALC_FIELD_3, 247},
                      {{u"60", u"100", u"-2", u"100"}, IDC_CALC_FIELD_4, 227},
                      {{u"60", u"100", u"40", u"0"}, IDC_CALC_FIELD_6, 247},
                  });
}

TEST_F(ProportionCalculators, TheRecentCommandRestoresTheTwoProportions)
{
    ClearRecentCommands();
    Open(ID_TESTS_COMPARISON_OF_PROPORTIONS, IDD_CALC_PROPORTION_COMPARISON, [&](HWND dialog) {
        // The size 60.5 is not whole, so this also shows that sizes are kept as typed and not as
        // integers.
        Calculate(dialog, kTwoProportionsItems, {u"12.5", u"80", u"7.25", u"60.5"});
    });
    EXPECT_EQ(GetOptionInt(ProcedureOptions, 4870), 2);
    Open(kRepeatLastCommand, IDD_CALC_PROPORTION_COMPARISON, [&](HWND dialog) {
        // In the order of kTwoProportionsItems, by which the loop below pairs them.
        const char16_t* expected[] = {u"12.5", u"80", u"7.25", u"60.5"};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(TextOf(dialog, kTwoProportionsItems[i]), expected[i]) << i;
        SendMessageW(dialog, WM_COMMAND, IDC_CALC_CLEAR, 0);
        for (int32_t item : kTwoProportionsItems) EXPECT_EQ(TextOf(dialog, item), u"") << item;
    });
}

// Kinds 5 and 6 read the same four counts: a, b of group 1, c, d of group 2.
const std::vector<int32_t> kRiskItems = kTwoProportionsItems;

// The limits of both ratios have four decimals with trailing zeros removed, and no percent sign.
std::u16string RatioInterval(double low, double high) { return Cell(low, 4, true) + u" to " + Cell(high, 4, true); }

TEST_F(ProportionCalculators, RelativeRiskAndOddsRatioCellsEqualR)
{
    const struct {
        // Each set runs through both dialogs, which take the same counts in the same fields.
        std::vector<std::u16string> typed; // a, b, c, d
        // For 10, 90, 20, 80 the relative risk is (10 / 100) / (20 / 100) = 0.5. Its log has the
        // standard error sqrt(1/10 - 1/100 + 1/20 - 1/100) = 0.3606, so z = 0.6931 / 0.3606 =
        // 1.922, given without its sign. That formula has no 1/b, which is why b = 0 alone needs
        // no correction: 5/5 over 5/15 is 3.
        double rr, rrLower, rrUpper, rrZ, rrP;
        // For the same counts the odds ratio is 10 * 80 / (90 * 20) = 0.4444. Its standard error
        // uses the reciprocals of all four counts, so a zero in b brings the correction: 5.5 *
        // 10.5 / (0.5 * 5.5) = 21 in the case 5, 0, 5, 10.
        double odds, orLower, orUpper, orZ, orP;
    } cases[] = {
        // Written out in base R with 1.96 (r/proportion_calculators.R); the
        // estimates equal epiR::epi.2by2(tab, method = "cohort.count")'s.
        {{u"10", u"90", u"20", u"80"}, 0.5, 0.24663759893511883, 1.0136329622060816, 1.9224443853478297,
         0.054549865169609808, 0.44444444444444442, 0.19640098203756681, 1.0057529353888257, 1.9462325189191889,
         0.051626815347268103},
        {{u"15", u"85", u"20", u"80"}, 0.75, 0.40776231432868149, 1.3794801045458809, 0.92528266777100743,
         0.35481889200032679, 0.70588235294117652, 0.33820369663620192, 1.473283412185022, 0.92780771747633639,
         0.3535073200753524},
        // a = 0: both add 0.5 to every count.
        {{u"0", u"10", u"5", u"10"}, 0.13223140495867769, 0.0081098372089001784, 2.1560413614907916,
         1.4205660575056362, 0.15544295193881039, 0.090909090909090912, 0.004441615516108788, 1.8606884769615726,
         1.5568469573160506, 0.11950682545175025},
        // b = 0 alone: only the odds ratio adds 0.5.
        {{u"5", u"0", u"5", u"10"}, 3, 1.4665628713162095, 6.1367979348356823, 3.0086736622795045,
         0.0026239079320912228, 21, 0.97149991749819098, 453.93724904852724, 1.9415608275085536,
         0.052190288961549022},
        // Counts that are not whole.
        {{u"2.5", u"7.5", u"4", u"6"}, 0.625, 0.16782867694198667, 2.3275223705363977, 0.70064004311004868,
         0.48352768204429214, 0.5, 0.074012678294975834, 3.3777996656685065, 0.71115400206336343,
         0.47698880901046897},
    };
    for (const auto& c : cases) {
        const std::string at = Utf8(c.typed[0] + u"/" + c.typed[1] + u"/" + c.typed[2] + u"/" + c.typed[3]);
        Open(ID_TESTS_RELATIVE_RISK, IDD_CALC_RELATIVE_RISK, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kRiskItems, c.typed);
            EXPECT_EQ(page.ValueOf(u"Relative risk"), Cell(c.rr, 4, false)) << at << "\n" << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"95% confidence interval"), RatioInterval(c.rrLower, c.rrUpper)) << at;
            EXPECT_EQ(page.ValueOf(u"z statistic"), Cell(c.rrZ, 3, false)) << at;
            EXPECT_EQ(page.ValueOf(u"Significance level"), PValueCell(true, c.rrP)) << at;
        });
        Open(ID_TESTS_ODDS_RATIO, IDD_CALC_ODDS_RATIO, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kRiskItems, c.typed);
            EXPECT_EQ(page.ValueOf(u"Odds ratio"), Cell(c.odds, 4, false)) << at << "\n" << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"95% confidence interval"), RatioInterval(c.orLower, c.orUpper)) << at;
            EXPECT_EQ(page.ValueOf(u"z statistic"), Cell(c.orZ, 3, false)) << at;
            EXPECT_EQ(page.ValueOf(u"Significance level"), PValueCell(true, c.orP)) << at;
        });
    }
    // The edge cases as the table gives them.
    Open(ID_TESTS_ODDS_RATIO, IDD_CALC_ODDS_RATIO, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, kRiskItems, {u"10", u"90", u"20", u"80"});
        EXPECT_EQ(page.ValueOf(u"Odds ratio"), u"0.4444");
        EXPECT_EQ(page.ValueOf(u"95% confidence interval"), u"0.1964 to 1.0058");
        EXPECT_EQ(page.ValueOf(u"Significance level"), u"P = 0.0516");
    });
}

// Altman's number needed to treat: 1 / (r2 - r1) and the reciprocals of
// the difference's Wald limits, through infinity when they hold 0.
TEST_F(ProportionCalculators, TheNumberNeededToTreatFollowsItsCheckBox)
{
    const struct {
        std::vector<std::u16string> typed;
        // The label carries the direction: benefit when group 1 has the lower risk, harm when it
        // has the higher one. The number itself is then shown without a sign, so 1 / (1/3 - 1) =
        // -1.5 appears as a harm of 1.5.
        const char16_t* label;
        std::u16string nnt;
        // Traced for 10, 90, 20, 80: the difference is 0.1 and its standard error sqrt(0.0009 +
        // 0.0016) = 0.05, so the limits are 0.1 - 0.098 = 0.002 and 0.198. Their reciprocals are
        // 500 and 5.051, listed from the smaller to the larger.
        std::u16string interval;
    } cases[] = {
        // NNT 10; sort(1 / (d + c(-1, 1) * 1.96 * se)): 5.0505 and 500.
        {{u"10", u"90", u"20", u"80"}, u"Number needed to treat (benefit)", Cell(10, 3, false),
         u"5.051 (benefit) to 500 (benefit)"},
        // The difference's interval holds 0: -18.151 through infinity to 6.448.
        {{u"15", u"85", u"20", u"80"}, u"Number needed to treat (benefit)", Cell(19.999999999999993, 3, false),
         u"18.151 (harm) to \u221E to 6.448 (benefit)"},
        // Group 1 at the higher risk: a harm, both limits negative.
        {{u"5", u"0", u"5", u"10"}, u"Number needed to treat (harm)", Cell(1.4999999999999998, 3, false),
         u"2.336 (harm) to 1.105 (harm)"},
    };
    for (const auto& c : cases) {
        Open(ID_TESTS_RELATIVE_RISK, IDD_CALC_RELATIVE_RISK, [&](HWND dialog) {
            // Set before Calculate presses OK. CheckDlgButton changes the state without sending a
            // click, so the dialog has to read the box when it calculates.
            CheckDlgButton(dialog, IDC_CALC_OPTION, BST_CHECKED);
            const ParsedPage page = Calculate(dialog, kRiskItems, c.typed);
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[2]);
            EXPECT_EQ(page.ValueOf(c.label), c.nnt) << at << "\n" << page.CellsText();
            // With the box checked the page has this label twice, once for the relative risk and
            // once for the number needed to treat. The loop keeps the last match, which relies on
            // the second one being written further down. The pointer refers into page and is valid
            // only within this callback.
            const std::vector<std::u16string>* row = nullptr;
            for (const PageTable& table : page.tables)
                for (const auto& r : table.rows)
                    if (r.size() == 2 && r[0] == u"95% confidence interval") row = &r;
            // Ends the callback before the null pointer could be used on the next line.
            ASSERT_NE(row, nullptr) << at;
            EXPECT_EQ((*row)[1], c.interval) << at;
        });
    }
    // Off: no NNT rows; equal risks: none either.
    Open(ID_TESTS_RELATIVE_RISK, IDD_CALC_RELATIVE_RISK, [&](HWND dialog) {
        // A new dialog, but the box still shows the choice of the last run in the loop above, so
        // this block depends on following it.
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CALC_OPTION), BST_CHECKED) << "the box was not kept";
        CheckDlgButton(dialog, IDC_CALC_OPTION, BST_UNCHECKED);
        const ParsedPage page = Calculate(dialog, kRiskItems, {u"10", u"90", u"20", u"80"});
        EXPECT_EQ(page.FindRow(u"Number needed to treat (benefit)"), nullptr);
        // OK also stored the choice: the saved option is off now, not just the box of this dialog.
        EXPECT_FALSE(CalcNntOption());
    });
    Open(ID_TESTS_RELATIVE_RISK, IDD_CALC_RELATIVE_RISK, [&](HWND dialog) {
        CheckDlgButton(dialog, IDC_CALC_OPTION, BST_CHECKED);
        // Both risks are 20 / 100, so the difference is 0 and has no reciprocal. The relative risk
        // of 1 is still reported, and neither label may appear although the box is checked.
        const ParsedPage page = Calculate(dialog, kRiskItems, {u"20", u"80", u"20", u"80"});
        EXPECT_EQ(page.ValueOf(u"Relative risk"), u"1.0000");
        EXPECT_EQ(page.FindRow(u"Number needed to treat (benefit)"), nullptr);
        EXPECT_EQ(page.FindRow(u"Number needed to treat (harm)"), nullptr);
    });
}

// A group without subjects gets the warning row instead of estimates made
// up by the 0.5 correction alone.
TEST_F(ProportionCalculators, AGroupWithoutSubjectsGetsTheWarningRow)
{
    // Group 1 empty, group 2 empty, then both. With 0.5 added to each count, an empty group would
    // pass for 0.5 events in 1 subject, a risk of 50% without any data.
    const std::vector<std::u16string> tables[] = {{u"0", u"0", u"5", u"10"}, {u"5", u"10", u"0", u"0"},
                                                  {u"0", u"0", u"0", u"0"}};
    for (const auto& typed : tables) {
        const struct {
            uint32_t command;
            uint32_t templateId;
            const char16_t* label;
        } kinds[] = {{ID_TESTS_RELATIVE_RISK, IDD_CALC_RELATIVE_RISK, u"Relative risk"},
                     {ID_TESTS_ODDS_RATIO, IDD_CALC_ODDS_RATIO, u"Odds ratio"}};
        for (const auto& kind : kinds) {
            const char16_t* label = kind.label;
            Open(kind.command, kind.templateId, [&](HWND dialog) {
                // Checked so that the number needed to treat is asked for too; its interval has
                // the same label as that of the ratio, and the check for a missing interval row
                // then covers both.
                CheckDlgButton(dialog, IDC_CALC_OPTION, BST_CHECKED);
                const ParsedPage page = Calculate(dialog, kRiskItems, typed);
                const std::string at = Utf8(typed[0] + u"/" + typed[1] + u"/" + typed[2] + u"/" + typed[3]);
                EXPECT_EQ(page.FindRow(label), nullptr) << at << "\n" << page.CellsText();
                EXPECT_EQ(page.FindRow(u"95% confidence interval"), nullptr) << at;
                EXPECT_NE(page.FindRow(u"Each sample needs at least two values that are not all equal."), nullptr)
                    << at << "\n" << page.CellsText();
                // The typed counts are still listed beside the warning, so the page is not empty.
                EXPECT_EQ(page.ValueOf(u"With outcome"), typed[0]) << at;
            });
        }
    }
}

TEST_F(ProportionCalculators, RiskRatiosRefuseInputsInTheirOrder)
{
    // One list serves both dialogs. Empty and unreadable text share one alert and a negative count
    // has another. Zeros and fractions are not refused, since the corrected and the fractional
    // cases above use them.
    const std::vector<Refused> cases = {
        {{u"", u"90", u"20", u"80"}, IDC_CALC_FIELD_1, 232},
        {{u"10", u"90", u"20", u"x"}, IDC_CALC_FIELD_6, 232},
        {{u"-2", u"90", u"20", u"80"}, IDC_CALC_FIELD_1, 236},
        {{u"10", u"-1", u"20", u"80"}, IDC_CALC_FIELD_3, 236},
        {{u"10", u"90", u"-0.5", u"80"}, IDC_CALC_FIELD_4, 236},
        {{u"10", u"90", u"20", u"-80"}, IDC_CALC_FIELD_6, 236},
    };
    ExpectRefused(ID_TESTS_RELATIVE_RISK, IDD_CALC_RELATIVE_RISK, kRiskItems, cases);
    ExpectRefused(ID_TESTS_ODDS_RATIO, IDD_CALC_ODDS_RATIO, kRiskItems, cases);
}

TEST_F(ProportionCalculators, TheRecentCommandRestoresTheCountsAndTheBox)
{
    ClearRecentCommands();
    Open(ID_TESTS_RELATIVE_RISK, IDD_CALC_RELATIVE_RISK, [&](HWND dialog) {
        CheckDlgButton(dialog, IDC_CALC_OPTION, BST_CHECKED);
        Calculate(dialog, kRiskItems, {u"12.5", u"80", u"7", u"60"});
    });
    EXPECT_EQ(GetOptionInt(ProcedureOptions, 4870), 5);
    // Switched off between the two runs, so that the checked box below can only come from the
    // recent command and not from the saved option.
    SetCalcNntOption(false);
    Open(kRepeatLastCommand, IDD_CALC_RELATIVE_RISK, [&](HWND dialog) {
        const char16_t* expected[] = {u"12.5", u"80", u"7", u"60"};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(TextOf(dialog, kRiskItems[i]), expected[i]) << i;
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_CALC_OPTION), BST_CHECKED);
    });
    // A second calculator becomes the newest entry, and the repeat command must now open its
    // dialog instead of the relative risk.
    Open(ID_TESTS_ODDS_RATIO, IDD_CALC_ODDS_RATIO, [&](HWND dialog) {
        Calculate(dialog, kRiskItems, {u"1", u"2", u"3", u"4"});
    });
    Open(kRepeatLastCommand, IDD_CALC_ODDS_RATIO, [&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, IDC_CALC_FIELD_6), u"4");
        SendMessageW(dialog, WM_COMMAND, IDC_CALC_CLEAR, 0);
        for (int32_t item : kRiskItems) EXPECT_EQ(TextOf(dialog, item), u"") << item;
    });
}

// The table row by row: a, b, then c, d. The typed sets of both table calculators rely on this
// order.
const std::vector<int32_t> kTableItems = {IDC_CALC_CELL_11, IDC_CALC_CELL_12, IDC_CALC_CELL_21, IDC_CALC_CELL_22};

TEST_F(ProportionCalculators, FisherExactCellsEqualR)
{
    const struct {
        std::vector<std::u16string> typed; // a, b / c, d
        // The two-sided P sums the tables that are no more likely than the typed one. With 3, 1,
        // 1, 3 and all totals 4, the weights are 1, 16, 36, 16, 1 of 70, and 34 / 70 = 0.485714.
        double p;
    } cases[] = {
        // fisher.test(matrix(c(a, c, b, d), 2))$p.value
        {{u"3", u"1", u"1", u"3"}, 0.48571428571428582},
        {{u"10", u"2", u"3", u"15"}, 0.00053672411914343593},
        {{u"0", u"5", u"5", u"0"}, 0.0079365079365079395},
        {{u"1", u"0", u"0", u"1"}, 1},
        {{u"12", u"5", u"9", u"7"}, 0.48126581870355134},
        {{u"200", u"180", u"150", u"210"}, 0.003207061487352717},
    };
    for (const auto& c : cases) {
        Open(ID_TESTS_FISHERS_EXACT_TEST_FOR_2X2_TABLE, IDD_CALC_FISHER_EXACT, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kTableItems, c.typed);
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[1] + u"/" + c.typed[2] + u"/" + c.typed[3]);
            // The test asks for six decimals here, where the other calculators use the default of
            // PValueCell.
            EXPECT_EQ(page.ValueOf(u"Significance level"), PValueCell(true, c.p, 6)) << at << "\n" << page.CellsText();
            // The typed table under its headings.
            ASSERT_FALSE(page.tables.empty()) << at;
            // The headings and the two rows of counts. The McNemar page expects one row more, for
            // the margins.
            EXPECT_EQ(page.tables[0].rows.size(), 3u) << at;
            EXPECT_EQ(page.ValueOf(u"Row 1"), c.typed[0]) << at;
        });
    }
    Open(ID_TESTS_FISHERS_EXACT_TEST_FOR_2X2_TABLE, IDD_CALC_FISHER_EXACT, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, kTableItems, {u"3", u"1", u"1", u"3"});
        EXPECT_EQ(page.ValueOf(u"Significance level"), u"P = 0.485714");
    });
}

// A zero row or column total: no page and no message.
TEST_F(ProportionCalculators, FisherExactWithAnEmptyMarginWritesNoPage)
{
    // A zero row, then a zero column, then both at once with the largest count that is accepted,
    // so the last set is not turned away for its size.
    for (const auto& typed : {std::vector<std::u16string>{u"0", u"0", u"2", u"3"},
                              std::vector<std::u16string>{u"0", u"4", u"0", u"3"},
                              std::vector<std::u16string>{u"2147483647", u"0", u"0", u"0"}}) {
        Open(ID_TESTS_FISHERS_EXACT_TEST_FOR_2X2_TABLE, IDD_CALC_FISHER_EXACT, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kTableItems, typed);
            EXPECT_TRUE(page.tables.empty()) << Utf8(typed[0]) << "\n" << page.CellsText();
            // The empty callback raises nothing to compare with; only whether a balloon was shown
            // matters here.
            EXPECT_FALSE(qvtest::TakeBalloon([] {}).shown) << "a message for an empty margin";
        });
    }
}

// The cells are read in their order; the first fault wins. A count beyond
// the 32-bit range, or a total beyond it, is refused on its cell instead
// of converting with overflow.
TEST_F(ProportionCalculators, TableCellsAreRefusedInTheirOrder)
{
    // Reading and checking go cell by cell, so an empty second cell wins over the letter in the
    // third. Empty text, unreadable text, fractions and negative counts each have their own alert.
    // The total is followed as well: 3 + 1 + 2147483647 passes the 32-bit limit at the third cell,
    // and 2147483647 + 0 + 0 + 1 only at the fourth.
    ExpectRefused(ID_TESTS_FISHERS_EXACT_TEST_FOR_2X2_TABLE, IDD_CALC_FISHER_EXACT, kTableItems,
                  {
                      {{u"", u"1", u"1", u"3"}, IDC_CALC_CELL_11, 232},
                      {{u"3", u"", u"x", u"3"}, IDC_CALC_CELL_12, 232},
                      {{u"3", u"1", u"x", u"3"}, IDC_CALC_CELL_21, 240},
                      {{u"3", u"1", u"1", u"1.5"}, IDC_CALC_CELL_22, 237},
                      {{u"3", u"-2", u"1", u"3"}, IDC_CALC_CELL_12, 236},
                      {{u"3", u"1e999", u"1", u"3"}, IDC_CALC_CELL_12, 240},
                      {{u"3", u"3000000000", u"1", u"3"}, IDC_CALC_CELL_12, IDS_CALC_COUNT_TOO_LARGE},
                      {{u"3", u"1", u"2147483647", u"3"}, IDC_CALC_CELL_21, IDS_CALC_COUNT_TOO_LARGE},
                      {{u"2147483647", u"0", u"0", u"1"}, IDC_CALC_CELL_22, IDS_CALC_COUNT_TOO_LARGE},
                  });
}

TEST_F(ProportionCalculators, McNemarCellsEqualR)
{
    const struct {
        std::vector<std::u16string> typed; // a, b / c, d
        // The sign is kept here. For 10, 5, 15, 20 the difference is (15 - 5) / 50 = 20%, with the
        // standard error sqrt(20 - 100 / 50) / 50 = 0.08485, so the limits are 20 -/+ 16.63.
        double difference, lower, upper;   // in percent
        // Only the discordant pairs b and c enter the test: 5 of 20 at probability 0.5 gives
        // 0.0414. When both are 0 there are no trials, and the row must be missing.
        double p;                          // kMissingReal: no P row
        // Shares of the total: column 1 is (10 + 15) / 50 = 50.0% and row 1 is (10 + 5) / 50 =
        // 30.0%.
        std::u16string margins[4];         // column 1, column 2, row 1, row 2
    } cases[] = {
        // D = (c - b) / N and its Wald interval with 1.96 written out;
        // binom.test(min(b, c), b + c)$p.value.
        {{u"10", u"5", u"15", u"20"}, 20, 3.368848506492403, 36.631151493507595, 0.041389465332031285,
         {u"50.0%", u"50.0%", u"30.0%", u"70.0%"}},
        {{u"7", u"12", u"2", u"9"}, -33.333333333333329, -54.671110648244571, -11.995556018422091,
         0.012939453125000003, {u"30.0%", u"70.0%", u"63.3%", u"36.7%"}},
        // The interval held within -100% to 100%.
        {{u"0", u"3", u"0", u"0"}, -100, -100, -100, 0.25000000000000006, {u"0.0%", u"100.0%", u"100.0%", u"0.0%"}},
        // No discordant pairs: an interval of zero width, no P.
        {{u"10", u"0", u"0", u"20"}, 0, 0, 0, kMissingReal, {u"33.3%", u"66.7%", u"33.3%", u"66.7%"}},
    };
    // In the same order as the expected margins of each case, columns before rows; the loop below
    // pairs them by index.
    const int32_t margins[4] = {IDC_CALC_MARGIN_COLUMN_1, IDC_CALC_MARGIN_COLUMN_2, IDC_CALC_MARGIN_ROW_1,
                                IDC_CALC_MARGIN_ROW_2};
    for (const auto& c : cases) {
        Open(ID_TESTS_MCNEMAR_TEST_ON_2X2_TABLE, IDD_CALC_MCNEMAR, [&](HWND dialog) {
            const ParsedPage page = Calculate(dialog, kTableItems, c.typed);
            const std::string at = Utf8(c.typed[0] + u"/" + c.typed[1] + u"/" + c.typed[2] + u"/" + c.typed[3]);
            EXPECT_EQ(page.ValueOf(u"Difference between the paired proportions"), Cell(c.difference, 2, false) + u"%")
                << at << "\n" << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"95% CI"), PercentIntervalCell(c.lower, c.upper, 2)) << at;
            if (c.p == kMissingReal)
                EXPECT_EQ(page.FindRow(u"Significance level (exact binomial)"), nullptr) << at;
            else
                EXPECT_EQ(page.ValueOf(u"Significance level (exact binomial)"), PValueCell(true, c.p)) << at;
            // Read from the dialog's own controls, which the calculation fills in besides writing
            // the page.
            for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(TextOf(dialog, margins[i]), c.margins[i]) << at << " " << i;
            // The margins are part of the Data table.
            ASSERT_FALSE(page.tables.empty()) << at;
            EXPECT_EQ(page.tables[0].rows.size(), 4u) << at;
        });
    }
    Open(ID_TESTS_MCNEMAR_TEST_ON_2X2_TABLE, IDD_CALC_MCNEMAR, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, kTableItems, {u"10", u"5", u"15", u"20"});
        EXPECT_EQ(page.ValueOf(u"95% CI"), u"3.37% to 36.63%");
        EXPECT_EQ(page.ValueOf(u"Significance level (exact binomial)"), u"P = 0.0414");
    });
}

// With a total of 0 no proportion exists. Unlike the Fisher test with an empty margin, this
// calculator still writes a page, holding the warning, and leaves the margins in the dialog blank.
TEST_F(ProportionCalculators, McNemarOfAnEmptyTableWritesTheWarningRowOnly)
{
    Open(ID_TESTS_MCNEMAR_TEST_ON_2X2_TABLE, IDD_CALC_MCNEMAR, [&](HWND dialog) {
        const ParsedPage page = Calculate(dialog, kTableItems, {u"0", u"0", u"0", u"0"});
        EXPECT_NE(page.FindRow(u"Each sample needs at least two values that are not all equal."), nullptr)
            << page.CellsText();
        EXPECT_EQ(page.FindRow(u"95% CI"), nullptr);
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_ROW_1), u"");
    });
    // The largest count the table takes, with zeros elsewhere.
    Open(ID_TESTS_MCNEMAR_TEST_ON_2X2_TABLE, IDD_CALC_MCNEMAR, [&](HWND dialog) {
        // The total equals the largest 32-bit count and must pass without overflow. Every pair is
        // discordant in one direction, hence -100.00%, and P is too small for four decimals, so it
        // is written as a bound.
        const ParsedPage page = Calculate(dialog, kTableItems, {u"0", u"2147483647", u"0", u"0"});
        EXPECT_EQ(page.ValueOf(u"Difference between the paired proportions"), u"-100.00%") << page.CellsText();
        EXPECT_EQ(page.ValueOf(u"Significance level (exact binomial)"), u"P < 0.0001");
    });
    // The last two sets also have a fraction in the fourth cell, which must not be reported
    // because the third cell is at fault first.
    ExpectRefused(ID_TESTS_MCNEMAR_TEST_ON_2X2_TABLE, IDD_CALC_MCNEMAR, kTableItems,
                  {
                      {{u"10", u"3000000000", u"15", u"20"}, IDC_CALC_CELL_12, IDS_CALC_COUNT_TOO_LARGE},
                      {{u"10", u"5", u"", u"1.5"}, IDC_CALC_CELL_21, 232},
                      {{u"10", u"5", u"-2", u"1.5"}, IDC_CALC_CELL_21, 236},
                  });
}

TEST_F(ProportionCalculators, TheRecentCommandRestoresThePairedTable)
{
    ClearRecentCommands();
    Open(ID_TESTS_MCNEMAR_TEST_ON_2X2_TABLE, IDD_CALC_MCNEMAR, [&](HWND dialog) {
        // Typed as in the first McNemar case; the counts go into the recent command when OK is
        // handled.
        Calculate(dialog, kTableItems, {u"10", u"5", u"15", u"20"});
    });
    EXPECT_EQ(GetOptionInt(ProcedureOptions, 4870), 11);
    Open(kRepeatLastCommand, IDD_CALC_MCNEMAR, [&](HWND dialog) {
        const char16_t* expected[] = {u"10", u"5", u"15", u"20"};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(TextOf(dialog, kTableItems[i]), expected[i]) << i;
        SendMessageW(dialog, WM_COMMAND, IDC_CALC_CLEAR, 0);
        for (int32_t item : kTableItems) EXPECT_EQ(TextOf(dialog, item), u"") << item;
        // The margins are output and not part of kTableItems, so the loop above does not cover
        // them. Left standing, they would show shares of counts that are gone.
        EXPECT_EQ(TextOf(dialog, IDC_CALC_MARGIN_ROW_1), u"");
    });
}

} // namespace

