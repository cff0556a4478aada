// The defaults a first start begins from, the screen's scale behind the
// navigator's width, the script's reset of the options while a document is
// open (the document, the user's folder and the recent files stay; the
// next recovery copy gets a new name while the copy that exists keeps its
// own until a copy under the new one is written), and what SYS reads of
// the application record.
#include "app/base/environment.h"
#include "app/base/file_layer.h"
#include "app/base/number_format.h"
#include "app/base/program_folders.h"
#include "app/base/shell_folders.h"
#include "app/document/modified_flags.h"
#include "app/document/recovery_file.h"
#include "app/formula/machine_services.h"
#include "app/graphs/draw_context.h"
#include "app/framework/option_dialogs.h"
#include "app/shell/application_record.h"
#include "app/shell/option_defaults.h"
#include "app/shell/options_area.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "platform/host.h"
#include "platform/shell.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using qvtest::StartedProgram;

// The name a recovery copy takes: the recovery folder, a GUID in braces,
// ".qv1".
void ExpectRecoveryName(const std::u16string& name)
{
    WCHAR folder[kPathField] = {};
    GetRecoveryFolder(WideSpan(folder));
    ASSERT_NE(folder[0], 0);
    ASSERT_EQ(name.rfind(folder, 0), 0u) << "in the recovery folder";
    const std::u16string file = name.substr(std::u16string(folder).size());
    ASSERT_EQ(file.size(), 38u + 4u);
    EXPECT_EQ(file.front(), u'{');
    EXPECT_EQ(file.substr(37), u"}.qv1");
}

bool WriteCopy(WideView path)
{
    FileRecord* file = CreateDiskFile(path, false);
    WriteFileBytes(file, reinterpret_cast<const uint8_t*>("copy"), 4);
    return CloseDiskFile(file);
}

bool AllMissing(const double* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (values[i] != kMissingReal) return false;
    return true;
}

using OptionDefaults = StartedProgram;

TEST_F(OptionDefaults, AFirstStartBeginsFromTheBuiltInDefaults)
{
    const int16_t placement[4] = {20, 20, 504, 384};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Options.DataWindowPlacement[i], placement[i]) << i;
    EXPECT_EQ(Options.ShowCellEntryBar, 1);
    EXPECT_EQ(RecentFilesShown, 9);
    EXPECT_FALSE(AutoRecoveryOn);
    EXPECT_EQ(AutoRecoveryMinutes, 10);
    EXPECT_EQ(Options.NormalityTest, 3);
    EXPECT_TRUE(AllMissing(&Options.CiSampleSizeInputs.Values[0][0], 9 * 5));
    EXPECT_TRUE(AllMissing(&Options.TestSampleSizeInputs.Values[0][0], 14 * 6));
    EXPECT_EQ(UseSystemNumberSymbols, 1) << "the system's number symbols";
    // The bars of the normal window are shown, full screen shows only the
    // navigator.
    EXPECT_EQ(Options.ShowStandardToolbar[0], 1);
    EXPECT_EQ(Options.ShowStatusBar[1], 0);
    EXPECT_EQ(Options.ShowNavigatorPanel[1], 1);
    // The high-contrast scheme writes text in yellow on the dark window.
    EXPECT_EQ(DisplayColourSchemes[0].TextColour, 9);
    EXPECT_EQ(DisplayColourSchemes[1].TextColour, 14);
    EXPECT_EQ(DisplayColourSchemes[1].ReportColours[1], RGB(255, 255, 0));

    WCHAR documents[kPathField] = {};
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_PERSONAL, WideSpan(documents)));
    EXPECT_EQ(std::u16string(AppRecord.DocumentFolder), std::u16string(documents));
    EXPECT_EQ(std::u16string(AppRecord.CurrentResultsFolder), std::u16string(documents));
    EXPECT_EQ(AppRecord.DocumentPath[0], 0);
    ExpectRecoveryName(AppRecord.RecoveryPath);
    EXPECT_EQ(RecoveryFileName[0], 0) << "no recovery copy exists at start-up";
    // The control charts test rules 4 and 5 with runs of 10; the ROC
    // bootstrap is off, with 1,000 replications from seed 978.
    const uint8_t rules[5] = {0, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ControlChartRuleSettings.RuleFlags[i], rules[i]) << "rule " << i + 1;
    EXPECT_EQ(ControlChartRuleSettings.RunLength, 10);
    EXPECT_EQ(AdvancedRocOptions.Flags[0] + AdvancedRocOptions.Flags[1], 0);
    EXPECT_EQ(AdvancedRocOptions.Replications, 1000);
    EXPECT_EQ(AdvancedRocOptions.Seed, 978);
}

// Graphs draw with the options' graph font: 9-point Arial from the
// defaults, and whatever the options give once they are passed on.
TEST_F(OptionDefaults, GraphsDrawWithTheOptionsGraphFont)
{
    uint8_t table[kElementStyleTableSize] = {};
    DrawContext* context = nullptr;
    CreateDrawContext(nullptr, context, nullptr, table, 400, 300);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(std::u16string(context->fontDescription.lfFaceName), u"Arial");
    EXPECT_EQ(context->fontDescription.lfHeight, PointsToFontHeight(nullptr, 9));
    FreeDrawContext(context);

    const StoredFont before = Options.GraphFont;
    CopyString(WideSpan(Options.GraphFont.face), u"Tahoma");
    Options.GraphFont.points = 12;
    PassGraphOptions();
    CreateDrawContext(nullptr, context, nullptr, table, 400, 300);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(std::u16string(context->fontDescription.lfFaceName), u"Tahoma");
    EXPECT_EQ(context->fontDescription.lfHeight, PointsToFontHeight(nullptr, 12));
    FreeDrawContext(context);
    Options.GraphFont = before;
    PassGraphOptions();
}

// The navigator's width follows the screen: 224 pixels at 96 dots per inch.
TEST_F(OptionDefaults, TheScreensResolutionSetsTheScaleAndTheNavigatorsWidth)
{
    struct Case
    {
        UINT dpi;
        int32_t scale;
        uint32_t navigator;
    };
    const Case cases[] = {{96, 100, 224}, {120, 125, 280}, {144, 150, 336}, {192, 200, 448}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        QvHostSetScreen(1920, 1080, c.dpi);
        InitOptionDefaults();
        EXPECT_EQ(ScreenScalePercent, c.scale);
        EXPECT_EQ(Options.NavigatorWidth, c.navigator);
    }
    QvHostSetScreen(1920, 1080, 96);
}

TEST_F(OptionDefaults, TheScriptsResetKeepsTheDocumentAndGivesANewRecoveryPath)
{
    CopyString(WideSpan(AppRecord.DocumentPath), WideView(u"/data/trial.qv1"));
    CopyString(WideSpan(AppRecord.UserWorkFolder), WideView(u"/srv/work/anna"));
    CopyString(WideSpan(AppRecord.RecentFiles[0]), WideView(u"/data/trial.qv1"));
    CopyString(WideSpan(AppRecord.RecentFiles[19]), WideView(u"/data/oldest.qv1"));
    CopyString(WideSpan(AppRecord.DocumentFolder), WideView(u"/data"));
    Options.NormalityTest = 1;
    Options.DataWindowPlacement[2] = 900;
    Options.TestSampleSizeInputs.Values[13][5] = 0.8;
    Options.FillFlags[0] = 1; // only the data window sets these
    AutoRecoveryMinutes = 25;
    UseSystemNumberSymbols = 0;
    RecentFilesShown = 3;
    const std::u16string firstPath = AppRecord.RecoveryPath;

    InitOptionDefaults();

    EXPECT_EQ(std::u16string(AppRecord.DocumentPath), u"/data/trial.qv1");
    EXPECT_EQ(std::u16string(AppRecord.UserWorkFolder), u"/srv/work/anna");
    EXPECT_EQ(std::u16string(AppRecord.RecentFiles[0]), u"/data/trial.qv1");
    EXPECT_EQ(std::u16string(AppRecord.RecentFiles[19]), u"/data/oldest.qv1");
    EXPECT_NE(std::u16string(AppRecord.DocumentFolder), u"/data")
        << "the folders go back to the documents";
    EXPECT_EQ(Options.NormalityTest, 3);
    EXPECT_EQ(Options.DataWindowPlacement[2], 504);
    EXPECT_TRUE(AllMissing(&Options.TestSampleSizeInputs.Values[0][0], 14 * 6))
        << "the calculators start with empty fields again";
    EXPECT_EQ(Options.FillFlags[0], 1) << "a field without a default keeps its value";
    EXPECT_EQ(AutoRecoveryMinutes, 10);
    EXPECT_EQ(UseSystemNumberSymbols, 1);
    EXPECT_EQ(RecentFilesShown, 9);
    ExpectRecoveryName(AppRecord.RecoveryPath);
    EXPECT_NE(std::u16string(AppRecord.RecoveryPath), firstPath);
    EXPECT_EQ(RecoveryFileName[0], 0) << "still no copy exists";
}

// The copy that exists stays named, and on the disk, until the first copy
// under the new path has been written.
TEST_F(OptionDefaults, AResetWhileACopyExistsKeepsThatCopyUntilTheNextOneIsWritten)
{
    const std::u16string firstPath = AppRecord.RecoveryPath;
    WCHAR value[] = u"3";
    SetCellText(0, 1, WideSpan(value));
    ASSERT_TRUE(SaveRecoveryCopy(WriteCopy));
    EXPECT_EQ(std::u16string(RecoveryFileName), firstPath) << "written under the record's path";

    InitOptionDefaults();
    const std::u16string secondPath = AppRecord.RecoveryPath;
    ASSERT_NE(secondPath, firstPath);
    EXPECT_EQ(std::u16string(RecoveryFileName), firstPath);
    EXPECT_TRUE(DiskFileExists(WideView(firstPath.c_str())));

    WCHAR other[] = u"4";
    SetCellText(0, 2, WideSpan(other));
    ASSERT_TRUE(SaveRecoveryCopy(WriteCopy));
    EXPECT_EQ(std::u16string(RecoveryFileName), secondPath);
    EXPECT_TRUE(DiskFileExists(WideView(secondPath.c_str())));
    EXPECT_FALSE(DiskFileExists(WideView(firstPath.c_str()))) << "the older copy is gone";
    DeleteRecoveryFile();
}

// SYS reads the record's fields as they stand when the formula runs.
TEST_F(OptionDefaults, SysReadsTheApplicationRecord)
{
    CopyString(WideSpan(AppRecord.UserWorkFolder), WideView(u"/srv/work/anna"));
    CopyString(WideSpan(AppRecord.DocumentPath), WideView(u"/data/trial.qv1"));
    struct Case
    {
        const char16_t* formula;
        std::u16string text;
    };
    const Case cases[] = {
        {u"=SYS(1970)", u"/srv/work/anna"},
        {u"=SYS(1960)", u"/data/trial.qv1"},
        {u"=SYS(2000)", AppRecord.RecoveryPath},
        {u"=SYS(1990)", u""}, // the report icons are not there yet
    };
    int32_t row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(row);
        WCHAR formula[64] = {};
        CopyString(WideSpan(formula), WideView(c.formula));
        SetCellText(0, row, WideSpan(formula));
        bool excluded = false, fromColumn = false;
        double value = 0;
        WCHAR text[kNameCapacity] = {};
        EXPECT_EQ(EvaluateCell(true, true, 0, row, excluded, fromColumn, value, WideSpan(text)),
                  kResultText);
        EXPECT_EQ(std::u16string(text), c.text);
        ++row;
    }
    WCHAR language[] = u"=SYS(1080)";
    SetCellText(0, row, WideSpan(language));
    double value = 0;
    ASSERT_TRUE(Evaluator().RecalculateCell(false, 0, row, value));
    EXPECT_EQ(value, 1.0) << "English";
}

} // namespace
