// The process entry: the initialisers in their fixed order, the exit steps
// last first, the exit codes, the modeless-dialog list and the loop's key
// rewrites.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/module_exit.h"
#include "app/base/number_format.h"
#include "app/shell/application_record.h"
#include "app/shell/instance_slots.h"
#include "app/shell/language.h"
#include "app/shell/mdi_client.h"
#include "app/shell/menus.h"
#include "platform/testing.h"
#include "shell_fixture.h"

namespace {

using qvtest::AnswerBox;
using qvtest::SeenBoxes;
using qvtest::Ui;

std::vector<std::string> g_trace;
std::vector<std::string> g_exits;

void ExitOfFirstModule() { g_exits.push_back("first"); }
void ExitOfLastModule() { g_exits.push_back("last"); }

// Records every initialiser; around the run it registers two exit steps of
// its own, so their order shows the order of the exit steps.
void Trace(const char* name)
{
    g_trace.push_back(name);
    if (g_trace.size() == 1) RegisterModuleExit(ExitOfFirstModule);
    if (g_trace.size() == kModuleInitialiserCount) RegisterModuleExit(ExitOfLastModule);
}

// The start-up order, as the modules rely on it.
const char* const kStartupOrder[kModuleInitialiserCount] = {
    "InitVersionModule", "InitMenuModule", "InitMathErrorState", "InitMdiClientModule",
    "InitUndoJournalModule", "InitFormulaValueCache", "InitWorkVectorsModule",
    "InitFormatToolbarModule", "InitOnLineHelpModule", "InitGdiplusOutput",
    "InitModelessDialogModule", "InitIconButtonModule", "InitPageSetupModule", "InitPrinterModule",
    "InitScriptVariables", "InitModelParameterTableModule", "InitProcedureOptionsModule",
    "InitCategoryTableModule", "InitDataToolsModule", "InitRecentCommandsModule",
    "RegisterGraphObjectsClipboardFormat", "InitTwoSampleTestsModule", "InitHistoryListModule",
    "InitColumnStoreModule", "InitStatisticalTables", "InitMultiVariableTableModule",
    "InitSamplesComparisonTableModule", "InitResultsWindow", "InitObjectFormatSheet",
    "InitInfoBoxSheet", "InitElementPropertiesDialog", "InitGraphWindowModule", "InitConsoleModule",
    "InitScriptInterpreterModule", "InitUserFunctionsModule", "InitScriptCommandsModule",
    "InitScriptTrustModule", "InitScriptWindowModule", "InitUnitTables", "InitSampleSizeModule",
    "InitControlsModule", "InitWelcomeModule", "InitFileDialogModule", "InitFileModule",
    "InitImportVariablesDialog", "InitXmlModule", "InitWorksheetStoreModule",
    "InitVariablesListModule", "InitEditModule", "InitStatusBarModule", "InitLongOperationModule",
    "InitSelectionModule", "InitFormatSpreadsheetModule", "InitSpreadsheetPrintModule",
    "InitDataWindowModule", "InitModifiedFlagsModule", "InitCommandStatesModule",
    "InitToolbarModule", "InitOptionsUpgradeModule", "InitColourModule", "InitGraphFormatting",
    "InitReportWriter", "InitRandomGenerator", "InitDateModule", "InitSortModule",
    "RegisterCloseRequestMessages", "InitDocumentFileModule", "InitRichTextSplitterModule",
    "InitNotesModule", "InitAnalysisNavigator", "InitLanguageModule", "InitStringModule",
    "InitOptionDefaultsModule", "InitEnvironmentModule", "InitMessagesModule", "InitFileLayerError",
    "InitOptionsDialogModule", "InitCommandLineModule", "InitInstanceSlotModule",
    "InitWindowUtilitiesModule", "InitFormulaMachineModule", "InitFontModule",
};

class ProgramEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_trace.clear();
        g_exits.clear();
        SeenBoxes().clear();
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        UseCommandLineText(nullptr);
        QvClearDialogAnswers();
    }
};

TEST_F(ProgramEntryTest, RunsTheInitialisersInOrderAndTheExitStepsLastFirst)
{
    qvtest::PrepareProgram(u"quorvel");
    // The loop ends at once: the quit message waits for it.
    PostQuitMessage(0);
    EXPECT_EQ(ProgramEntry(GetModuleHandleW(nullptr), Trace), kExitNormal);
    ASSERT_EQ(g_trace.size(), kModuleInitialiserCount);
    for (uint32_t i = 0; i < kModuleInitialiserCount; ++i) {
        EXPECT_EQ(g_trace[i], kStartupOrder[i]) << "step " << i + 1;
    }
    EXPECT_EQ(g_exits, (std::vector<std::string>{"last", "first"}));
    // The exit steps gave back what the modules held.
    EXPECT_EQ(MainMenu, nullptr);
    EXPECT_EQ(UiStringLibrary, nullptr);
    EXPECT_TRUE(SeenBoxes().empty());
}

bool FailingGdiplus(uint32_t& status)
{
    status = 0x12AB;
    return false;
}

TEST_F(ProgramEntryTest, AFailedGdiplusStartShowsTheStartupErrorAndExitsWithItsStep)
{
    qvtest::PrepareProgram(u"quorvel");
    SetStartupHooks({FailingGdiplus, qvtest::NoShift});
    AnswerBox(IDOK);
    std::u16string expected;
    // The box shows before the exit steps free the bundle: read the text now.
    {
        const std::string path = QV_BIN_DIR "/lang/quorvel_en64.dll";
        HMODULE english = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        WCHAR text[512] = {};
        LoadStringFromLibrary(english, 894, WideSpan(text));
        expected = std::u16string(text) + u"(Error 2-000012AB)";
        FreeLibrary(english);
    }
    EXPECT_EQ(ProgramEntry(GetModuleHandleW(nullptr), Trace), kStepGdiplus);
    ASSERT_EQ(SeenBoxes().size(), 1u);
    EXPECT_EQ(SeenBoxes()[0], expected);
    EXPECT_EQ(g_trace.size(), kModuleInitialiserCount);
    EXPECT_EQ(MainWindow, nullptr);
}

TEST(ModelessDialogs, ThirtyTwoSlotsTakeTheLowestFreeOneAndIgnoreTheRest)
{
    ClearModelessDialogs();
    std::vector<HWND> dialogs;
    for (int i = 0; i < 33; ++i) dialogs.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000 + i)));
    for (HWND d : dialogs) AddModelessDialog(d);
    EXPECT_EQ(ModelessDialogAt(0), dialogs[0]);
    EXPECT_EQ(ModelessDialogAt(31), dialogs[31]);
    for (uint32_t i = 0; i < kModelessDialogSlots; ++i) EXPECT_NE(ModelessDialogAt(i), dialogs[32]);
    // Removing one that was never added changes nothing.
    RemoveModelessDialog(reinterpret_cast<HWND>(0x9999));
    for (uint32_t i = 0; i < kModelessDialogSlots; ++i) EXPECT_EQ(ModelessDialogAt(i), dialogs[i]);
    RemoveModelessDialog(dialogs[5]);
    EXPECT_EQ(ModelessDialogAt(5), nullptr);
    AddModelessDialog(dialogs[32]);
    EXPECT_EQ(ModelessDialogAt(5), dialogs[32]);
    ClearModelessDialogs();
    for (uint32_t i = 0; i < kModelessDialogSlots; ++i) EXPECT_EQ(ModelessDialogAt(i), nullptr);
}

// A window that keeps what it was sent and answers the window-kind question.
struct Seen {
    std::vector<UINT> messages;
    std::vector<WPARAM> characters;
};
Seen g_seen;
LRESULT g_kind = 0;

LRESULT CALLBACK RecordingChild(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWindowKindMessage) return g_kind;
    if (message == WM_CHAR) g_seen.characters.push_back(wParam);
    if (message == WM_CLEAR || message == WM_KEYDOWN || message == WM_CHAR) g_seen.messages.push_back(message);
    return DefMDIChildProcW(window, message, wParam, lParam);
}

class LoopKeys : public qvtest::StartedProgram {
protected:
    HWND OpenChild(LRESULT kind)
    {
        g_kind = kind;
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingChild;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"QvLoopTestChild";
        RegisterClassW(&wc);
        HWND child = CreateMDIWindowW(u"QvLoopTestChild", u"child", WS_VISIBLE, 0, 0, 200, 100,
                                      MdiClientWindow, GetModuleHandleW(nullptr), 0);
        g_seen = {};
        return child;
    }
    static MSG KeyDown(HWND window, WPARAM key)
    {
        MSG msg{};
        msg.hwnd = window;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        msg.lParam = 0x00530001;
        return msg;
    }
};

TEST_F(LoopKeys, TheKeypadDecimalKeyTypesTheDecimalSymbolInEffect)
{
    HWND child = OpenChild(kDataWindowKind);
    ASSERT_NE(child, nullptr);
    QvSetLocalePreset("de-DE");
    LoadNumberFormatSettings();
    MSG msg = KeyDown(child, VK_DECIMAL);
    EXPECT_TRUE(PreTranslateLoopMessage(&msg));
    EXPECT_EQ(g_seen.characters, (std::vector<WPARAM>{u','}));
    QvSetLocalePreset("en-US");
    LoadNumberFormatSettings();
    g_seen = {};
    EXPECT_TRUE(PreTranslateLoopMessage(&msg));
    EXPECT_EQ(g_seen.characters, (std::vector<WPARAM>{u'.'}));
    QvSetLocalePreset(nullptr);
}

TEST_F(LoopKeys, DeleteBecomesClearOnlyInTheResultsWindow)
{
    HWND child = OpenChild(kResultsWindowKind);
    ASSERT_NE(child, nullptr);
    MSG msg = KeyDown(child, VK_DELETE);
    EXPECT_TRUE(PreTranslateLoopMessage(&msg));
    EXPECT_EQ(g_seen.messages, (std::vector<UINT>{WM_CLEAR}));

    g_kind = kDataWindowKind;
    g_seen = {};
    EXPECT_FALSE(PreTranslateLoopMessage(&msg)) << "the data window gets the key itself";
    EXPECT_TRUE(g_seen.messages.empty());
}

} // namespace

namespace {

bool ShiftHeld() { return true; }

TEST_F(ProgramEntryTest, WithShiftHeldTheUserIsAskedAboutTheDefaultsAndTheWindowOpensNormal)
{
    qvtest::PrepareProgram(u"quorvel");
    SetStartupHooks({nullptr, ShiftHeld});
    ConnectProgram();
    RunModuleInitialisers(nullptr);
    AppRecord.WindowPlacement.length = kPlacementLength;
    AppRecord.WindowPlacement.showCmd = SW_SHOWMAXIMIZED;
    AppRecord.WindowPlacement.rcNormalPosition = {300, 200, 700, 500};
    AnswerBox(IDYES);
    ASSERT_TRUE(StartApplication(GetModuleHandleW(nullptr)));
    ASSERT_EQ(SeenBoxes().size(), 1u);
    EXPECT_EQ(SeenBoxes()[0], Ui(kStartWithDefaultsString));
    EXPECT_TRUE(IsWindowVisible(MainWindow));
    EXPECT_FALSE(IsZoomed(MainWindow)) << "the saved placement is ignored";
    RECT rc{};
    GetWindowRect(MainWindow, &rc);
    EXPECT_NE(rc.left, 300);
    DestroyWindow(MainWindow);
    RunModuleExits();
}

} // namespace
