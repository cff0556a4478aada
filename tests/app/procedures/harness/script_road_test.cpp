// The script road through the whole program: a page made by a script
// equals the page of the menu run with the same settings; a remembered
// setting a script parameter wrote shows in the next menu dialog and after
// a restart; the bootstrap replications are held to the dialogs' range
// there too; the language parameter changes both languages and writes
// them; and every setting a parameter names is the options' own field.
#include "tests/app/procedures/harness/procedure_harness.h"

#include <algorithm>
#include <regex>
#include <string>

#include "app/base/settings_key.h"
#include "app/framework/option_dialogs.h"
#include "app/graphs/colour_schemes.h"
#include "app/shell/frame_window.h"
#include "platform/gdi.h"
#include "app/procedures/descriptive/summary_statistics_procedure.h"
#include "app/script/script_parameters.h"
#include "app/shell/command_dispatcher.h"
#include "app/shell/language.h"
#include "app/shell/options_area.h"
#include "app/shell/options_file.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

namespace script_road_test {
namespace {

using namespace procedure_harness;

std::vector<Column> Sheet()
{
    return {NumberColumn(u"X", {12.5, -3.25, 7, 7, 0, 15.75, 4.5, -1, 9.25, 7, 22, 3.5, 11, -6.5, 8})};
}

// The page without what differs between two runs of the same report: the
// name of its style sheet's file.
std::string Comparable(std::string html)
{
    return std::regex_replace(html, std::regex("href='[^']*\\.css'"), "href='style.css'");
}

std::u16string SelectedText(HWND dialog, int control)
{
    const LRESULT index = SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0);
    if (index < 0) return u"(none)";
    WCHAR text[256] = {};
    SendDlgItemMessageW(dialog, control, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

class ScriptRoad : public ProcedureTest {
protected:
    void SetUp() override
    {
        ProcedureTest::SetUp();
        Options.NormalityTest = 3;
        Options.SummaryStatisticsFlags[0] = 0;
        Options.SummaryStatisticsValue = 10;
    }
};

TEST_F(ScriptRoad, TheScriptsPageIsTheMenusPage)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture script;
    ASSERT_TRUE(harness().RunLine(u"SUMMARYSTATS", {{u"VARIABLE", u"X"}, {u"FILTER", u"X>0"}}, script));
    ASSERT_EQ(script.pages.size(), 1u);
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS, menu, [](HWND dialog) {
        SetDlgItemTextW(dialog, IDC_PROC_VARIABLE, u"X");
        SetDlgItemTextW(dialog, IDC_PROC_CRITERION, u"X>0");
    });
    ASSERT_EQ(menu.pages.size(), 1u);
    ASSERT_FALSE(script.pages[0].html.empty());
    EXPECT_EQ(Comparable(script.pages[0].html), Comparable(menu.pages[0].html));
    EXPECT_TRUE(script.unansweredDialogs.empty()) << "a script's procedure opens no dialog";
}

TEST_F(ScriptRoad, AScriptsSettingShowsInTheNextDialogAndAfterARestart)
{
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    RunCapture script;
    ASSERT_TRUE(harness().RunScript(u"P.NORMALITYTEST = \"shapirofrancia\";", script));
    EXPECT_EQ(Options.NormalityTest, 5);
    std::u16string shown;
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS, menu,
                             [&shown](HWND dialog) { shown = SelectedText(dialog, IDC_PROC_FIVE_CHOICE); }, true);
    EXPECT_EQ(shown, u"Shapiro-Francia test");
    // The options file the program writes at its end keeps it for the next
    // start.
    ASSERT_TRUE(SaveOptionsFile());
    harness().Stop();
    Options.NormalityTest = 3;
    ASSERT_TRUE(harness().Start());
    EXPECT_EQ(Options.NormalityTest, 5);
    ASSERT_TRUE(harness().BuildWorksheet(Sheet()));
    shown.clear();
    harness().RunMenuCommand(ID_STATISTICS_SUMMARY_STATISTICS, IDD_SUMMARY_STATISTICS, menu,
                             [&shown](HWND dialog) { shown = SelectedText(dialog, IDC_PROC_FIVE_CHOICE); }, true);
    EXPECT_EQ(shown, u"Shapiro-Francia test");
    Options.NormalityTest = 3;
}

// 4e9 replications would hang the next bootstrap: the four procedures'
// settings take the dialogs' largest, and the next dialog shows it; a
// count below the range or no number at all takes the smallest.
TEST_F(ScriptRoad, BootstrapReplicationsAreHeldToTheDialogsRange)
{
    ASSERT_TRUE(harness().BuildWorksheet({NumberColumn(u"X", {1, 2, 3, 4, 5}), NumberColumn(u"Y", {2, 1, 4, 3, 5})}));
    RunCapture script;
    ASSERT_TRUE(harness().RunScript(u"P.BOOTSTRAPLOOPS = 4e9;", script));
    EXPECT_EQ(Options.RankCorrelationBootstrap[0], 1048576u);
    EXPECT_EQ(Options.ReferenceIntervalBootstrap[0], 1048576u);
    EXPECT_EQ(Options.ResponsivenessBootstrap[0], 1048576u);
    EXPECT_EQ(AdvancedRocOptions.Replications, 1048576);
    static int32_t shown = 0;
    QvAnswerDialog(IDD_ADVANCED_BOOTSTRAP);
    QvAnswerCall([](HWND dialog, void*) { shown = static_cast<int32_t>(GetDlgItemInt(dialog, IDC_PROC_REPLICATIONS, nullptr, FALSE)); },
                 nullptr);
    QvAnswerCancel();
    RunCapture menu;
    harness().RunMenuCommand(ID_STATISTICS_RANK_CORRELATION, IDD_VARS_RANK_CORRELATION, menu,
                             [](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDC_PROC_ADVANCED, 0); }, true);
    EXPECT_EQ(shown, 1048576);
    ASSERT_TRUE(harness().RunScript(u"P.BOOTSTRAPLOOPS = -5;", script));
    EXPECT_EQ(Options.RankCorrelationBootstrap[0], 100u);
    ASSERT_TRUE(harness().RunScript(u"P.BOOTSTRAPLOOPS = 500;", script));
    EXPECT_EQ(AdvancedRocOptions.Replications, 500);
}

TEST_F(ScriptRoad, TheLanguageParameterSetsBothLanguagesAndKeepsThem)
{
    RunCapture script;
    for (const char16_t* word : {u"ENGLISHX", u"VOLAPUK"}) {
        WriteSettingInt(WideView(u"UILanguage"), 0);
        WriteSettingInt(WideView(u"ReportsLanguage"), 0);
        ASSERT_TRUE(harness().RunScript(u"P.LANGUAGE = \"" + std::u16string(word) + u"\";", script));
        EXPECT_EQ(ReadSettingInt(WideView(u"UILanguage"), -1), 1) << Utf8(word);
        EXPECT_EQ(ReadSettingInt(WideView(u"ReportsLanguage"), -1), 1) << Utf8(word);
    }
}

TEST_F(ScriptRoad, EverySettingAParameterWritesIsTheOptionsOwnField)
{
    for (uint8_t i = 0; i < static_cast<uint8_t>(ScriptSetting::Count); ++i)
        EXPECT_TRUE(IsScriptSettingConnected(static_cast<ScriptSetting>(i))) << "setting " << int(i);
    // A parameter's write lands in the field itself.
    RunCapture script;
    ASSERT_TRUE(harness().RunScript(u"P.ALPHA = 0.01; P.GRAPHFONT = \"times\"; P.GRAPHFONTSIZE = 12;", script));
    EXPECT_EQ(Options.AnovaAlpha, 0.01);
    EXPECT_EQ(Options.KruskalWallisAlpha, 0.01);
    EXPECT_EQ(Options.FriedmanAlpha, 0.01);
    EXPECT_EQ(Options.CochranAlpha, 0.01);
    EXPECT_EQ(std::u16string(Options.GraphFont.face), u"Times New Roman");
    EXPECT_EQ(Options.GraphStyleWord, 2361);
    ASSERT_TRUE(harness().RunScript(u"P.ALPHA = 0.05; P.GRAPHFONT = \"Arial\"; P.GRAPHFONTSIZE = 9;", script));
}

// The frame's background and the graphs' named colour schemes, which the
// set and reset statements reach through the program's wiring.
TEST_F(ScriptRoad, TheBackgroundAndTheColourSchemesFollowTheStatements)
{
    RunCapture script;
    auto classBrush = [] { return reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(MdiClientWindow, GCLP_HBRBACKGROUND)); };
    ASSERT_TRUE(harness().RunScript(u"set BACKGROUND BLACK; print 1;", script));
    EXPECT_EQ(script.console, u"1") << "no error flag";
    EXPECT_EQ(classBrush(), GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(harness().RunScript(u"set BACKGROUND GRAY;", script));
    EXPECT_EQ(classBrush(), GetStockObject(GRAY_BRUSH));
    ASSERT_TRUE(harness().RunScript(u"set BACKGROUND DEFAULT;", script));
    EXPECT_EQ(classBrush(), reinterpret_cast<HGDIOBJ>(GetSysColorBrush(COLOR_APPWORKSPACE)));

    ColourSchemeEntry first{};
    ASSERT_TRUE(GetColourSchemeAt(0, first));
    ASSERT_TRUE(DeleteColourScheme(first.Name));
    uint8_t table[kElementStyleTableSize];
    EXPECT_FALSE(FindColourScheme(first.Name, kColourSchemeNameCapacity, table));
    ASSERT_TRUE(harness().RunScript(u"reset \"GRAPHCOLORS\"; print 2;", script));
    EXPECT_EQ(script.console, u"2");
    EXPECT_TRUE(FindColourScheme(first.Name, kColourSchemeNameCapacity, table)) << "the built-in scheme is back";

    // COLORSCHEME 0 to 3 takes the built-in scheme of that number as the
    // table new graphs start from.
    uint8_t* defaults = DefaultStyleTables[ContrastMode == 1 ? 1 : 0];
    std::vector<uint8_t> saved(defaults, defaults + kElementStyleTableSize);
    ASSERT_TRUE(CopyScriptColourScheme(3, table));
    ASSERT_TRUE(harness().RunScript(u"P.COLORSCHEME = 3;", script));
    EXPECT_TRUE(std::equal(table, table + kElementStyleTableSize, defaults));
    ASSERT_TRUE(CopyScriptColourScheme(0, table));
    ASSERT_TRUE(harness().RunScript(u"P.COLORSCHEME = 0; P.DISPLAYGRID = 1; P.OUTSIDETICKMARKS = 0;", script));
    EXPECT_TRUE(std::equal(table + 2, table + kElementStyleTableSize, defaults + 2));
    EXPECT_EQ(defaults[1] & 5, 1) << "the grid bit set, the tick bit cleared";
    std::copy(saved.begin(), saved.end(), defaults);
}

} // namespace
} // namespace script_road_test
