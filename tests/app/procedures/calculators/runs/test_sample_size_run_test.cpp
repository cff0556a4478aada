// The sample-size calculators for hypothesis tests run headless from their
// menu commands: the figures typed, α and β chosen, Calculate pressed, the
// result fields read and the page parsed. The sizes are the formulas
// written out in base R (tests/app/procedures/calculators/r/
// test_sample_sizes.R): the dialog with qnorm's z values, the grid with
// its fixed ones.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/input_alerts.h"
#include "app/document/recent_commands.h"
#include "app/framework/dialog_report_view.h"
#include "app/procedures/calculators/test_sample_size_dialog.h"
#include "app/procedures/calculators/test_sample_sizes.h"
#include "app/shell/command_dispatcher.h"
#include "app/shell/options_area.h"
#include "common/balloons.h"
#include "lang/resource_ids.h"
#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"
#include "tests/app/procedures/harness/procedure_harness.h"
#include "tests/app/procedures/harness/report_cells.h"

namespace {

using namespace procedure_harness;

std::string PageHtml(HWND dialog)
{
    const SampleSizeDialogRecord* record = SampleSizeRecordOf(dialog);
    if (!record || !record->view) return {};
    ResultsWindowState* view = DialogReportViewOf(record->view);
    return view ? ReadPageFile(std::u16string(view->PagePath)) : std::string();
}

std::u16string TextOf(HWND dialog, int32_t item)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(dialog, item, text, 300);
    return text;
}

std::u16string Text(int32_t n)
{
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class TestSampleSizeCalculators : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        qvtest::DropBalloons();
        Options.TestSampleSizeLevels[0] = 0.05;
        Options.TestSampleSizeLevels[1] = 0.2;
        Options.TestSampleSizeInputs = MissingInputs<14, 6>();
    }
    void TearDown() override
    {
        qvtest::DropBalloons();
        QvClearDialogAnswers();
        ProcedureTest::TearDown();
    }
    void Open(uint32_t command, uint32_t templateId, const std::function<void(HWND)>& action)
    {
        RunCapture run;
        bool ran = false;
        harness().RunMenuCommand(
            command, templateId, run,
            [&](HWND dialog) {
                ran = true;
                action(dialog);
            },
            true);
        EXPECT_TRUE(ran) << "the dialog " << templateId << " did not open";
        EXPECT_TRUE(run.unansweredDialogs.empty());
    }
    static void Type(HWND dialog, const std::vector<std::u16string>& texts, const std::u16string& alpha = u"0.05",
                     const std::u16string& beta = u"0.20")
    {
        for (size_t i = 0; i < texts.size(); ++i)
            SetDlgItemTextW(dialog, kSampleSizeFirstInput + static_cast<int32_t>(i), texts[i].c_str());
        SetDlgItemTextW(dialog, kSampleSizeAlphaItem, alpha.c_str());
        SetDlgItemTextW(dialog, kSampleSizeBetaItem, beta.c_str());
    }
    static ParsedPage Calculate(HWND dialog)
    {
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        return ParsePage(PageHtml(dialog));
    }
};

// The Table section is the page's last table: two heading rows, then a row
// per β whose last four cells are the columns of α.
std::vector<std::u16string> GridRow(const ParsedPage& page, int32_t row)
{
    if (page.tables.empty()) return {};
    const auto& rows = page.tables.back().rows;
    if (rows.size() != 6) return {};
    const auto& cells = rows[static_cast<size_t>(row + 2)];
    return std::vector<std::u16string>(cells.end() - 4, cells.end());
}

TEST_F(TestSampleSizeCalculators, EveryMenuCommandGivesItsSizes)
{
    const struct {
        uint32_t command, templateId;
        std::vector<std::u16string> typed;
        std::u16string total, n1, n2; // n1 empty: one group
        const char* r;
    } cases[] = {
        {ID_SAMPLING_SINGLE_MEAN, IDD_SAMPLING_SINGLE_MEAN, {u"0", u"1", u"1"}, u"10", u"", u"", "k1(1, 1)"},
        {ID_SAMPLING_SINGLE_PROPORTION, IDD_SAMPLING_SINGLE_PROPORTION, {u"30", u"20"}, u"137", u"", u"", "k2(30, 20)"},
        {ID_SAMPLING_COMPARISON_OF_TWO_MEANS, IDD_SAMPLING_TWO_MEANS, {u"5", u"10", u"15", u"2"}, u"264", u"176", u"88",
         "k3(5, 10, 15, 2)"},
        {ID_SAMPLING_COMPARISON_OF_TWO_PROPORTIONS, IDD_SAMPLING_TWO_PROPORTIONS, {u"20", u"40", u"1"}, u"164", u"82",
         u"82", "k4(20, 40, 1)"},
        {ID_SAMPLING_CORRELATION_COEFFICIENT, IDD_SAMPLING_CORRELATION, {u"0.3"}, u"84", u"", u"", "k5(0.3)"},
        {ID_SAMPLING_AREA_UNDER_ROC_CURVE, IDD_SAMPLING_ROC_AREA, {u"0.75", u"0.6", u"2.5"}, u"137", u"39", u"98",
         "k6(0.75, 0.6, 2.5)"},
        {ID_SAMPLING_SURVIVAL_ANALYSIS, IDD_SAMPLING_SURVIVAL, {u"0.3", u"0.45", u"2"}, u"378", u"252", u"126",
         "k8(0.3, 0.45, 2)"},
        {ID_SAMPLING_MCNEMAR_TEST, IDD_SAMPLING_MCNEMAR, {u"30", u"10"}, u"77", u"", u"", "k9(30, 10)"},
        {ID_SAMPLING_PAIRED_SAMPLES, IDD_SAMPLING_PAIRED_SAMPLES, {u"5", u"10"}, u"34", u"", u"", "k1(5, 10)"},
    };
    for (const auto& c : cases) {
        Open(c.command, c.templateId, [&](HWND dialog) {
            Type(dialog, c.typed);
            const ParsedPage page = Calculate(dialog);
            EXPECT_EQ(TextOf(dialog, kSampleSizeTotalItem), c.total) << c.r;
            if (!c.n1.empty()) {
                EXPECT_EQ(TextOf(dialog, kSampleSizeGroup1Item), c.n1) << c.r;
                EXPECT_EQ(TextOf(dialog, kSampleSizeGroup2Item), c.n2) << c.r;
            }
            EXPECT_EQ(page.ValueOf(u"Total"), c.total) << c.r << "\n" << page.CellsText();
            EXPECT_EQ(page.ValueOf(u"Type I error (alpha)"), u"0.05") << c.r;
            EXPECT_EQ(page.ValueOf(u"Type II error (beta)"), u"0.20") << c.r;
            EXPECT_EQ(GridRow(page, 0).size(), 4u) << c.r << "\n" << page.CellsText();
        });
    }
    // Kind 7: the size of the landed correlation table, shown in both places.
    Open(ID_SAMPLING_COMPARISON_OF_TWO_ROC_CURVES, IDD_SAMPLING_TWO_ROC_CURVES, [&](HWND dialog) {
        Type(dialog, {u"0.75", u"0.85", u"0.4", u"0.6", u"1"});
        const ParsedPage page = Calculate(dialog);
        int32_t total = 0, n1 = 0, n2 = 0;
        ASSERT_TRUE(ComputeTestSampleSize(dialog, false, 3, 1, false, total, n1, n2));
        EXPECT_FALSE(TextOf(dialog, kSampleSizeTotalItem).empty());
        EXPECT_EQ(GridRow(page, 0)[2], Text(n1) + u" + " + Text(n2)) << page.CellsText();
    });
}

TEST_F(TestSampleSizeCalculators, TheGridUsesItsFixedZAndMarksTheUsersCell)
{
    // grid k4 20 40 1 and grid k1 0 1 1 of the R script.
    const std::vector<std::vector<std::u16string>> twoProportions = {
        {u"47 + 47", u"64 + 64", u"82 + 82", u"122 + 122"},
        {u"68 + 68", u"89 + 89", u"109 + 109", u"154 + 154"},
        {u"88 + 88", u"111 + 111", u"134 + 134", u"184 + 184"},
        {u"133 + 133", u"161 + 161", u"188 + 188", u"247 + 247"},
    };
    Open(ID_SAMPLING_COMPARISON_OF_TWO_PROPORTIONS, IDD_SAMPLING_TWO_PROPORTIONS, [&](HWND dialog) {
        Type(dialog, {u"20", u"40", u"1"});
        const ParsedPage page = Calculate(dialog);
        for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(GridRow(page, r), twoProportions[r]) << r << "\n" << page.CellsText();
        const std::string html = PageHtml(dialog);
        EXPECT_EQ(Count(html, "<td class='c'><p><b>"), 1u);
        EXPECT_NE(html.find("<td class='c'><p><b><span class='result'>82</span>&nbsp;+&nbsp;<span "
                            "class='result'>82</span></b>"),
                  std::string::npos)
            << html;
        EXPECT_EQ(page.ValueOf(u"Continuity correction"), u"No");
        EXPECT_EQ(page.ValueOf(u"Proportion in group 1 (%)"), u"20");
        EXPECT_EQ(page.ValueOf(u"Group 1"), u"82");
    });
    const std::vector<std::vector<std::u16string>> singleMean = {
        {u"6", u"8", u"10", u"15"}, {u"8", u"10", u"13", u"19"}, {u"10", u"13", u"15", u"22"}, {u"14", u"18", u"21", u"28"}};
    Open(ID_SAMPLING_SINGLE_MEAN, IDD_SAMPLING_SINGLE_MEAN, [&](HWND dialog) {
        // α 0.025 is none of the grid's: no cell is marked.
        Type(dialog, {u"0", u"1", u"1"}, u"0.025", u"0.2");
        const ParsedPage page = Calculate(dialog);
        for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(GridRow(page, r), singleMean[r]) << r << "\n" << page.CellsText();
        EXPECT_EQ(Count(PageHtml(dialog), "<b>"), 0u);
        EXPECT_EQ(page.ValueOf(u"Type I error (alpha)"), u"0.025");
    });
    // Kind 5 for a ρ so small that every size passes a million.
    Open(ID_SAMPLING_CORRELATION_COEFFICIENT, IDD_SAMPLING_CORRELATION, [&](HWND dialog) {
        Type(dialog, {u"0.0001"});
        const ParsedPage page = Calculate(dialog);
        EXPECT_EQ(TextOf(dialog, kSampleSizeTotalItem), u">1000000");
        EXPECT_EQ(GridRow(page, 3), std::vector<std::u16string>(4, u">1000000")) << page.CellsText();
    });
}

TEST_F(TestSampleSizeCalculators, BadInputsShowTheirBalloonAndNoPage)
{
    const struct {
        uint32_t command, templateId;
        std::vector<std::u16string> typed;
        std::u16string alpha, beta;
        int32_t item, alert; // alert 0: refused without a balloon
    } cases[] = {
        {ID_SAMPLING_SINGLE_MEAN, IDD_SAMPLING_SINGLE_MEAN, {u"", u"1", u"1"}, u"0.05", u"0.2", 8610, 220},
        {ID_SAMPLING_SINGLE_MEAN, IDD_SAMPLING_SINGLE_MEAN, {u"0", u"1e999", u"1"}, u"0.05", u"0.2", 8611, 221},
        {ID_SAMPLING_SINGLE_MEAN, IDD_SAMPLING_SINGLE_MEAN, {u"0", u"1", u"1"}, u"1", u"0.2", 8569, 20398},
        {ID_SAMPLING_SINGLE_MEAN, IDD_SAMPLING_SINGLE_MEAN, {u"0", u"1", u"1"}, u"0.05", u"0", 8570, 20399},
        {ID_SAMPLING_SINGLE_MEAN, IDD_SAMPLING_SINGLE_MEAN, {u"0", u"1", u"1"}, u"many", u"0.2", 8569, 0},
        {ID_SAMPLING_COMPARISON_OF_TWO_MEANS, IDD_SAMPLING_TWO_MEANS, {u"1", u"0", u"1", u"1"}, u"0.05", u"0.2", 8611,
         226},
        {ID_SAMPLING_CORRELATION_COEFFICIENT, IDD_SAMPLING_CORRELATION, {u"0"}, u"0.05", u"0.2", 8610,
         IDS_SAMPLING_CORRELATION_ZERO},
        {ID_SAMPLING_MCNEMAR_TEST, IDD_SAMPLING_MCNEMAR, {u"60", u"50"}, u"0.05", u"0.2", 8611, 227},
        {ID_SAMPLING_MCNEMAR_TEST, IDD_SAMPLING_MCNEMAR, {u"30", u""}, u"0.05", u"0.2", 8611, 223},
        {ID_SAMPLING_PAIRED_SAMPLES, IDD_SAMPLING_PAIRED_SAMPLES, {u"5", u"x"}, u"0.05", u"0.2", 8611, 221},
    };
    for (const auto& c : cases) {
        Open(c.command, c.templateId, [&](HWND dialog) {
            Type(dialog, c.typed, c.alpha, c.beta);
            const ParsedPage page = Calculate(dialog);
            const qvtest::SeenBalloon seen =
                qvtest::TakeBalloon([&] { if (c.alert) AlertDialogItem(dialog, c.item, c.alert, c.item); });
            EXPECT_EQ(seen.shown, c.alert != 0) << c.item << "/" << c.alert;
            if (c.alert) EXPECT_TRUE(seen.matches) << c.item << "/" << c.alert;
            EXPECT_TRUE(page.tables.empty()) << page.CellsText();
            EXPECT_EQ(TextOf(dialog, kSampleSizeTotalItem), u"");
        });
    }
}

TEST_F(TestSampleSizeCalculators, TheRecentCommandRestoresTheKindsInputsButNotTheCorrection)
{
    ClearRecentCommands();
    Open(ID_SAMPLING_COMPARISON_OF_TWO_PROPORTIONS, IDD_SAMPLING_TWO_PROPORTIONS, [&](HWND dialog) {
        Type(dialog, {u"10", u"25", u"0.5"}, u"0.01", u"0.1");
        SendDlgItemMessageW(dialog, kSampleSizeCorrectionItem, CB_SETCURSEL, 1, 0);
        Calculate(dialog);
        // k4(10, 25, 0.5, TRUE, a = 0.01, b = 0.1) = 155.6441: 156 + 312.
        EXPECT_EQ(TextOf(dialog, kSampleSizeTotalItem), u"468");
    });
    EXPECT_EQ(Options.TestSampleSizeLevels[0], 0.01);
    EXPECT_EQ(Options.TestSampleSizeLevels[1], 0.1);
    int32_t code = 0, title = 0;
    ASSERT_TRUE(GetRecentCommand(0, code, title));
    EXPECT_EQ(code, static_cast<int32_t>(ID_SAMPLING_COMPARISON_OF_TWO_PROPORTIONS));
    Open(kRepeatLastCommand, IDD_SAMPLING_TWO_PROPORTIONS, [&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, 8610), u"10");
        EXPECT_EQ(TextOf(dialog, 8611), u"25");
        EXPECT_EQ(TextOf(dialog, 8612), u"0.5");
        EXPECT_EQ(TextOf(dialog, kSampleSizeAlphaItem), u"0.01");
        EXPECT_EQ(TextOf(dialog, kSampleSizeBetaItem), u"0.10");
        EXPECT_EQ(SendDlgItemMessageW(dialog, kSampleSizeCorrectionItem, CB_GETCURSEL, 0, 0), 0);
    });
    // From the menu the inputs start as the template has them.
    Open(ID_SAMPLING_COMPARISON_OF_TWO_PROPORTIONS, IDD_SAMPLING_TWO_PROPORTIONS,
         [&](HWND dialog) { EXPECT_EQ(TextOf(dialog, 8610), u""); });
}

TEST_F(TestSampleSizeCalculators, PrintTwiceWithinTheDelayPrintsOnce)
{
    Open(ID_SAMPLING_SINGLE_MEAN, IDD_SAMPLING_SINGLE_MEAN, [&](HWND dialog) {
        Type(dialog, {u"0", u"1", u"1"});
        SendMessageW(dialog, WM_COMMAND, IDC_DIALOG_PRINT, 0);
        const SampleSizeDialogRecord* record = SampleSizeRecordOf(dialog);
        const UINT_PTR first = record->printTimer;
        EXPECT_NE(first, 0u);
        SendMessageW(dialog, WM_COMMAND, IDC_DIALOG_PRINT, 0);
        EXPECT_EQ(record->printTimer, first);
    });
    // Bad inputs: the balloon, no page and no print; Save saves nothing.
    Open(ID_SAMPLING_SINGLE_MEAN, IDD_SAMPLING_SINGLE_MEAN, [&](HWND dialog) {
        Type(dialog, {u"0", u"", u"1"});
        SendMessageW(dialog, WM_COMMAND, IDC_DIALOG_PRINT, 0);
        EXPECT_EQ(SampleSizeRecordOf(dialog)->printTimer, 0u);
        SendMessageW(dialog, WM_COMMAND, IDC_CALC_SAVE, 0);
        EXPECT_EQ(SampleSizeRecordOf(dialog)->view, nullptr);
        const qvtest::SeenBalloon seen = qvtest::TakeBalloon([&] { AlertDialogItem(dialog, 8611, 221, 8611); });
        EXPECT_TRUE(seen.shown);
    });
}

} // namespace
