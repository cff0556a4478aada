// What a user reads in the program's dialogs, reports and data window, as
// the real windows show them: the normality tests' names once per row and
// on the lines their report gives them, every text of the procedure dialogs
// that offer those tests wide enough for its control, the Subgroups dialog
// without an empty band when it has no option to show, and the cells of a
// variable with value labels.
#include "app/document/variables_list.h"
#include "app/shell/frame_window.h"
#include "app/shell/menus.h"
#include "app/shell/options_area.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "program_windows.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace procedure_harness;
using namespace program_windows;

class ReportLayoutItems : public ProcedureTest
{
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        BuildSmallSheet(harness());
        BringToFront(harness(), Front::Data);
    }
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The label cell of the page's row that names the test: its HTML between
// the row's header tag and the end of that cell.
std::string LabelCellNaming(const std::string& html, const std::string& name)
{
    const size_t at = html.find(name);
    if (at == std::string::npos) return {};
    const size_t begin = html.rfind("<tr>", at);
    const size_t end = html.find("</th>", at);
    const size_t endPlain = html.find("</td>", at);
    if (begin == std::string::npos) return {};
    return html.substr(begin, std::min(end, endPlain) - begin);
}

// The lines of a label cell: its texts between line breaks, tags dropped.
std::vector<std::string> Lines(const std::string& cell)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell.compare(i, 4, "<br>") == 0) {
            lines.emplace_back();
            i += 3;
        } else if (cell[i] == '<') {
            const size_t close = cell.find('>', i);
            if (close == std::string::npos) break;
            i = close;
        } else if (cell[i] != '\r' && cell[i] != '\n') {
            lines.back() += cell[i];
        }
    }
    return lines;
}

// The five tests, chosen by their script words, each named once in its row:
// the name and " for" on the first line of the paired t-test's row, the
// differences on the second; the name alone, then what it tests, in the
// summary statistics.
TEST_F(ReportLayoutItems, EachNormalityRowNamesItsTestOnceOnTheLinesItsReportGives)
{
    const struct
    {
        const char16_t* word;
        const char* name;
    } tests[] = {
        {u"CHISQUARED", "Chi-squared test"},
        {u"KOLMOGOROVSMIRNOV", "Kolmogorov-Smirnov test"},
        {u"DAGOSTINOPEARSON", "D'Agostino-Pearson test"},
        {u"SHAPIROWILK", "Shapiro-Wilk test"},
        {u"SHAPIROFRANCIA", "Shapiro-Francia test"},
    };
    const struct
    {
        const char16_t* keyword;
        std::vector<Parameter> line;
        const char* firstLineAfterName;
        const char* secondLine;
    } reports[] = {
        {u"PAIRED-T-TEST",
         {{u"VARIABLE1", u"X"}, {u"VARIABLE2", u"Y"}},
         " for",
         "Normal distribution of differences"},
        {u"SUMMARYSTATS", {{u"VARIABLE", u"X"}}, "", "for Normal distribution"},
    };
    // Forty cases, enough for each test to run, the chi-squared test's
    // classes among them.
    std::string csv = "X,Y\n";
    for (int i = 1; i <= 40; ++i) {
        const double x = 20 + (i * 37 % 23) * 0.5 + i * 0.05;
        csv += std::to_string(x) + "," + std::to_string(x - (i * 11 % 9) * 0.2 + 0.3) + "\n";
    }
    ASSERT_TRUE(harness().BuildWorksheetFromCsv(csv));
    for (const auto& report : reports) {
        for (const auto& test : tests) {
            SCOPED_TRACE(Utf8(std::u16string(report.keyword) + u" " + test.word));
            std::vector<Parameter> line = report.line;
            line.push_back({u"NORMALITYTEST", test.word});
            RunCapture run;
            ASSERT_TRUE(harness().RunLine(report.keyword, line, run));
            ASSERT_NE(run.LastPage(), nullptr);
            std::string html = run.LastPage()->html;
            for (size_t at = html.find("&nbsp;"); at != std::string::npos;
                 at = html.find("&nbsp;", at))
                html.replace(at, 6, " ");
            EXPECT_EQ(Count(html, test.name), 1u) << "the test is named once";
            EXPECT_EQ(Count(html, "for Normal distribution for"), 0u);
            std::string cell = LabelCellNaming(html, test.name);
            // The Kolmogorov-Smirnov test's footnote mark.
            if (const size_t mark = cell.find("<sup>a</sup>"); mark != std::string::npos)
                cell.erase(mark, 12);
            const std::vector<std::string> lines = Lines(cell);
            ASSERT_EQ(lines.size(), 2u) << cell;
            EXPECT_EQ(lines[0], std::string(test.name) + report.firstLineAfterName);
            EXPECT_EQ(lines[1], report.secondLine);
            harness().CloseResultsWindows();
        }
    }
}

// --- the dialogs' texts and their controls -----------------------------------

// A check box or radio button writes its text after its box (13 pixels)
// and a gap of 4, as the platform's buttons paint them; a push button keeps
// its 2-pixel edges clear.
constexpr int kBoxAndGap = 17;
constexpr int kButtonEdges = 4;

std::u16string TextOf(HWND control)
{
    WCHAR text[300] = {};
    GetWindowTextW(control, text, 300);
    return text;
}

// The text as it is shown: without the access key marks.
std::u16string Shown(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        out += text[i];
    }
    return out;
}

int TextWidth(HWND control, const std::u16string& text)
{
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return r.right - r.left;
}

// Every text of the dialog's visible controls that is wider than the room
// its control gives it, as "id 'text' needs n, has m" lines.
std::vector<std::string> CutTexts(HWND dialog)
{
    std::vector<std::string> cut;
    auto check = [&cut](HWND control, const std::u16string& text, int room) {
        const int needed = TextWidth(control, Shown(text));
        if (needed > room)
            cut.push_back(std::to_string(GetDlgCtrlID(control)) + " '" + Utf8(Shown(text)) +
                          "' needs " + std::to_string(needed) + ", has " + std::to_string(room));
    };
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        WCHAR className[32] = {};
        GetClassNameW(child, className, 32);
        const std::u16string kind(className);
        RECT client{};
        GetClientRect(child, &client);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        if (kind == u"Static") {
            check(child, TextOf(child), client.right);
        } else if (kind == u"Button") {
            const LONG type = style & BS_TYPEMASK;
            if (type == BS_GROUPBOX) continue;
            const bool boxed = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
                               type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
                               type == BS_3STATE || type == BS_AUTO3STATE;
            check(child, TextOf(child), client.right - (boxed ? kBoxAndGap : kButtonEdges));
        } else if (kind == u"ComboBox" && (style & 3) == CBS_DROPDOWNLIST) {
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (!GetComboBoxInfo(child, &info)) continue;
            const int count = static_cast<int>(SendMessageW(child, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                WCHAR item[300] = {};
                SendMessageW(child, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
                check(child, item, info.rcItem.right - info.rcItem.left);
            }
        }
    }
    return cut;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// The procedures that offer a test for Normal distribution: each text of
// their dialogs (the labels, the boxes, every entry of the lists) fits its
// control; and the Subgroups dialog their Subgroups button opens.
TEST_F(ReportLayoutItems, TheNormalityDialogsTextsFitTheirControls)
{
    const struct
    {
        const char* name;
        uint32_t command;
        uint32_t templateId;
    } dialogs[] = {
        {"summary statistics", ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS},
        {"outlier detection", ID_STATISTICS_OUTLIER_DETECTION, IDD_OUTLIER_DETECTION},
        {"independent samples t-test", ID_STATISTICS_INDEPENDENT_SAMPLES_T_TEST,
         IDD_TWOSAMPLE_TTEST},
        {"paired samples t-test", ID_STATISTICS_PAIRED_SAMPLES_T_TEST, IDD_TWOSAMPLE_PAIRED_TTEST},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        bool opened = false;
        int entries = 0;
        std::vector<std::string> cut;
        RunCapture run;
        harness().RunMenuCommand(
            d.command, d.templateId, run,
            [&](HWND dialog) {
                opened = true;
                for (const int id : {IDC_PROC_FIVE_CHOICE, IDC_TWOSAMPLE_NORMALITY})
                    if (HWND combo = GetDlgItem(dialog, id))
                        entries = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
                cut = CutTexts(dialog);
            },
            true);
        EXPECT_TRUE(opened) << (run.messageBoxes.empty() ? std::string()
                                                         : Utf8(run.messageBoxes[0]));
        EXPECT_EQ(entries, 6) << "the five tests and none";
        EXPECT_TRUE(cut.empty()) << Joined(cut);
    }
}

// The Subgroups dialog opened from a procedure's dialog has no option to
// show: its buttons close up under the variable's row, as far below it as
// the template puts them below the option's row, and nothing is cut.
TEST_F(ReportLayoutItems, TheSubgroupsDialogWithoutItsOptionHasNoEmptyBand)
{
    bool opened = false;
    std::vector<std::string> cut;
    RECT variable{}, ok{}, client{}, expected{}, band{};
    bool optionShown = true;
    RunCapture run;
    harness().RunMenuCommand(
        ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS, run,
        [&](HWND dialog) {
            std::function<void(HWND)> look = [&](HWND subgroups) {
                opened = true;
                optionShown = GetDlgItem(subgroups, IDC_SUBGROUP_OPTION) != nullptr;
                auto inClient = [subgroups](int id) {
                    RECT r{};
                    GetWindowRect(GetDlgItem(subgroups, id), &r);
                    MapWindowPoints(nullptr, subgroups, reinterpret_cast<POINT*>(&r), 2);
                    return r;
                };
                variable = inClient(IDC_PROC_VARIABLE);
                ok = inClient(IDOK);
                GetClientRect(subgroups, &client);
                // The template's rows: the variable's at 7, the option's
                // at 27, the buttons at 63 of 84 dialog units.
                band = RECT{0, 7, 0, 27};
                MapDialogRect(subgroups, &band);
                expected = RECT{0, 63, 0, 84};
                MapDialogRect(subgroups, &expected);
                cut = CutTexts(subgroups);
            };
            QvAnswerDialog(IDD_SUBGROUP_VARIABLE);
            QvAnswerCall(
                [](HWND subgroups, void* context) {
                    (*static_cast<std::function<void(HWND)>*>(context))(subgroups);
                },
                &look);
            QvAnswerCancel();
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROC_SUBGROUP, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_PROC_SUBGROUP)));
        },
        true);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(optionShown);
    const int step = band.bottom - band.top;
    EXPECT_EQ(variable.top, band.top);
    EXPECT_EQ(ok.top, expected.top - step) << "the buttons close up by the option's row";
    EXPECT_EQ(client.bottom, expected.bottom - step) << "and the dialog is that much shorter";
    EXPECT_TRUE(cut.empty()) << Joined(cut);
}

// --- the data window's cells -----------------------------------------------

// A variable with value labels shows its values in the cells, as any
// numbers of its column; the View menu's item that sits where a user looks
// for a display choice is Grid lines, ticked as the lines are shown, and
// turning them off or on paints the same texts.
TEST_F(ReportLayoutItems, CellsOfAVariableWithValueLabelsShowTheirValuesWithGridLinesOnAndOff)
{
    ASSERT_TRUE(harness().BuildWorksheetFromCsv("Sex,X\n1,12.5\n2,8.25\n1,15\n"));
    AddVariableOrFilter(1, WideView(u"Sex"));
    ListEntry* sex = FindVariable(WideView(u"Sex"));
    ASSERT_NE(sex, nullptr);
    ASSERT_TRUE(SetValueLabel(sex, 1, WideView(u""), WideView(u"Male")));
    ASSERT_TRUE(SetValueLabel(sex, 2, WideView(u""), WideView(u"Female")));
    ASSERT_TRUE(BringToFront(harness(), Front::Data));
    WCHAR label[64] = {};
    GetMenuStringW(MainMenu, ID_VIEW_GRID_LINES, label, 64, MF_BYCOMMAND);
    EXPECT_EQ(PlainLabel(label), u"Grid lines");
    const struct
    {
        bool gridLines;
    } states[] = {{true}, {false}, {true}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.gridLines ? "grid lines on" : "grid lines off");
        if (LookAtProgram().gridLines != s.gridLines) SendCommand(harness(), ID_VIEW_GRID_LINES);
        const Look look = LookAtProgram();
        ASSERT_EQ(look.gridLines, s.gridLines);
        SendMessageW(MainWindow, WM_INITMENU, reinterpret_cast<WPARAM>(MainMenu), 0);
        EXPECT_EQ((GetMenuState(MainMenu, ID_VIEW_GRID_LINES, MF_BYCOMMAND) & MF_CHECKED) != 0,
                  s.gridLines);
        for (const char16_t* value : {u"1|", u"2|"})
            EXPECT_NE(look.cells.find(value), std::u16string::npos);
        EXPECT_EQ(look.cells.find(u"Male"), std::u16string::npos);
        EXPECT_EQ(look.cells.find(u"Female"), std::u16string::npos);
    }
}

} // namespace
