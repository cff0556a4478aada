#include "app/procedures/descriptive/two_sample_tests.h"

#include <cstdlib>
#include <cstring>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/module_exit.h"
#include "app/base/sorting.h"
#include "app/document/variable_dialog_services.h"
#include "app/document/variables_list.h"
#include "app/framework/analysis_types.h"
#include "app/framework/dialog_controls.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/procedure_dialog_services.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/short_reports.h"
#include "app/procedures/descriptive/procedure_items.h"
#include "app/procedures/descriptive/two_sample_f_test.h"
#include "app/procedures/descriptive/two_sample_rank_tests.h"
#include "app/procedures/descriptive/two_sample_t_tests.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/resource_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

constexpr int32_t kDialogSlot = 26;
constexpr int32_t kProcedureDialogStatus = 1;
constexpr int32_t kSample1Vector = 1;
constexpr int32_t kSample2Vector = 2;
constexpr int32_t kHelpIconImage = 25;

struct KindRow {
    int32_t templateId;
    int32_t helpId;
};
// By test kind 1..5.
constexpr KindRow kKinds[6] = {{0, 0},
                               {IDD_TWOSAMPLE_TTEST, 172},
                               {IDD_TWOSAMPLE_PAIRED_TTEST, 581},
                               {IDD_TWOSAMPLE_MANN_WHITNEY, 582},
                               {IDD_TWOSAMPLE_WILCOXON, 173},
                               {IDD_TWOSAMPLE_FTEST, 171}};

TwoSampleTestRecord* g_record = nullptr;
TwoSampleSelectionMemory g_memory{};
HWND g_lastReportResult = nullptr;
bool g_rerunFlag = false;
SavedAnalysis* g_rerunItem = nullptr;
bool g_dialogConfirmed = false;
bool g_registeredExit = false;
TwoSampleReportProcedure g_reports[5] = {};

uint32_t g_ownVariant = 0;
uint16_t g_ownNormalityTest = 3;
TwoSampleTestSettings g_settings{&g_ownVariant, &g_ownNormalityTest};

void ZeroRecord() { std::memset(g_record, 0, sizeof(TwoSampleTestRecord)); }

int32_t RememberedNormalityTest() { return static_cast<int16_t>(*g_settings.normalityTest); }

bool HasFilter2(int32_t kind) { return kind == kIndependentTTestKind || kind == kMannWhitneyKind || kind == kFTestKind; }
bool HasLogBox(int32_t kind) { return kind == kIndependentTTestKind || kind == kPairedTTestKind || kind == kFTestKind; }
bool HasTTestOptions(int32_t kind) { return kind == kIndependentTTestKind || kind == kPairedTTestKind; }

void ReadCombo(HWND dialog, int32_t id, WideSpan text)
{
    text.terminate(0);
    GetDlgItemTextW(dialog, id, text.data(), static_cast<int32_t>(text.capacity()));
    text.terminate(text.capacity() - 1);
}

void SetCombo(HWND dialog, int32_t id, WideView text) { SetDlgItemTextW(dialog, id, text.data()); }

void CheckLog(HWND dialog, bool on) { CheckDlgButton(dialog, IDC_TWOSAMPLE_LOG, on ? BST_CHECKED : BST_UNCHECKED); }

void InitTwoSampleDialog(HWND dialog)
{
    TwoSampleTestRecord& r = *g_record;
    const int32_t kind = r.testKind;
    bool logOn = false;
    if (RecallingRecentCommand()) {
        CopyString(r.variable1, WideView(g_memory.variable1));
        CopyString(r.variable2, WideView(g_memory.variable2));
        CopyString(r.filter1, WideView(g_memory.filter1));
        // A dialog without the second filter's combo takes none: the one
        // remembered from another test would select cases unseen.
        if (HasFilter2(kind)) CopyString(r.filter2, WideView(g_memory.filter2));
        if (HasLogBox(kind)) logOn = g_memory.logTransform;
    }
    if (HasLogBox(kind)) CheckLog(dialog, logOn);
    InitVariableCombo(dialog, kVariableListKind, IDC_TWOSAMPLE_VARIABLE1, WideView(r.variable1));
    InitVariableCombo(dialog, kVariableListKind, IDC_TWOSAMPLE_VARIABLE2, WideView(r.variable2));
    InitVariableCombo(dialog, kCriterionListKind, IDC_TWOSAMPLE_FILTER1, WideView(r.filter1));
    EnhanceExpressionCombo(dialog, IDC_TWOSAMPLE_VARIABLE1, kVariableExpressionKind, true);
    EnhanceExpressionCombo(dialog, IDC_TWOSAMPLE_VARIABLE2, kVariableExpressionKind, true);
    EnhanceExpressionCombo(dialog, IDC_TWOSAMPLE_FILTER1, kFilterExpressionKind, true);
    if (HasFilter2(kind)) {
        InitVariableCombo(dialog, kCriterionListKind, IDC_TWOSAMPLE_FILTER2, WideView(r.filter2));
        EnhanceExpressionCombo(dialog, IDC_TWOSAMPLE_FILTER2, kFilterExpressionKind, true);
    }
    if (kind == kIndependentTTestKind) {
        SendDlgItemMessageW(dialog, IDC_TWOSAMPLE_VARIANT, CB_RESETCONTENT, 0, 0);
        for (uint32_t id = IDS_TWOSAMPLE_VARIANT_POOLED; id <= IDS_TWOSAMPLE_VARIANT_BOTH; ++id)
            AddUiStringToCombo(dialog, IDC_TWOSAMPLE_VARIANT, id);
        const int32_t variant = r.tTestVariant >= 0 && r.tTestVariant <= 3 ? r.tTestVariant : kAutomaticVariant;
        SendDlgItemMessageW(dialog, IDC_TWOSAMPLE_VARIANT, CB_SETCURSEL, static_cast<WPARAM>(variant), 0);
    }
    if (HasTTestOptions(kind)) {
        FillFiveChoiceCombo(dialog, IDC_TWOSAMPLE_NORMALITY, r.normalityTest, false);
        SendDlgItemMessageW(dialog, IDC_TWOSAMPLE_LEVEL, CB_RESETCONTENT, 0, 0);
        FillConfidenceLevelCombo(dialog, IDC_TWOSAMPLE_LEVEL, r.confidenceLevel);
    }
    InitHoverButton(dialog, kHelpIconImage, IDC_DIALOG_HELP, 2);
}

void RecallSelection(HWND dialog)
{
    if (!g_memory.hasSelection) return;
    const int32_t kind = g_record->testKind;
    SetCombo(dialog, IDC_TWOSAMPLE_VARIABLE1, WideView(g_memory.variable1));
    SetCombo(dialog, IDC_TWOSAMPLE_VARIABLE2, WideView(g_memory.variable2));
    SetCombo(dialog, IDC_TWOSAMPLE_FILTER1, WideView(g_memory.filter1));
    if (HasFilter2(kind)) SetCombo(dialog, IDC_TWOSAMPLE_FILTER2, WideView(g_memory.filter2));
    if (HasLogBox(kind)) CheckLog(dialog, g_memory.logTransform);
    if (HasTTestOptions(kind)) FillFiveChoiceCombo(dialog, IDC_TWOSAMPLE_NORMALITY, g_memory.normalityTest, false);
}

bool Blank(const WCHAR* text)
{
    for (; *text; ++text)
        if (*text != u' ' && *text != u'\t') return false;
    return true;
}

void AcceptTwoSampleDialog(HWND dialog)
{
    TwoSampleTestRecord& r = *g_record;
    const int32_t kind = r.testKind;
    ReadCombo(dialog, IDC_TWOSAMPLE_VARIABLE1, r.variable1);
    ReadCombo(dialog, IDC_TWOSAMPLE_VARIABLE2, r.variable2);
    ReadCombo(dialog, IDC_TWOSAMPLE_FILTER1, r.filter1);
    if (HasFilter2(kind)) ReadCombo(dialog, IDC_TWOSAMPLE_FILTER2, r.filter2);
    // The names typed so far are remembered even when a check below keeps
    // the dialog open.
    CopyString(g_memory.variable1, WideView(r.variable1));
    CopyString(g_memory.variable2, WideView(r.variable2));
    CopyString(g_memory.filter1, WideView(r.filter1));
    if (HasFilter2(kind)) CopyString(g_memory.filter2, WideView(r.filter2));
    g_memory.hasSelection = true;
    if (Blank(r.variable1)) {
        AlertProcedureField(dialog, IDC_TWOSAMPLE_VARIABLE1, IDS_VARS_NEED_SAMPLE_1);
        return;
    }
    if (Blank(r.variable2)) {
        AlertProcedureField(dialog, IDC_TWOSAMPLE_VARIABLE2, IDS_VARS_NEED_SAMPLE_2);
        return;
    }
    if (HasLogBox(kind)) {
        r.logTransform = IsDlgButtonChecked(dialog, IDC_TWOSAMPLE_LOG) == BST_CHECKED;
        g_memory.logTransform = r.logTransform;
    } else {
        r.logTransform = false;
    }
    if (kind == kIndependentTTestKind) {
        const int32_t variant = GetComboSelection(dialog, IDC_TWOSAMPLE_VARIANT);
        r.tTestVariant = variant >= 0 ? variant : kAutomaticVariant;
        *g_settings.tTestVariant = static_cast<uint32_t>(r.tTestVariant);
    }
    if (HasTTestOptions(kind)) {
        r.normalityTest = GetFiveChoiceCombo(dialog, IDC_TWOSAMPLE_NORMALITY);
        g_memory.normalityTest = r.normalityTest;
        *g_settings.normalityTest = static_cast<uint16_t>(r.normalityTest);
        r.confidenceLevel = GetConfidenceLevelCombo(dialog, IDC_TWOSAMPLE_LEVEL);
    }
    SetCursorKind(1);
    EndDialog(dialog, 1);
    // A re-run's item takes the settings confirmed here before the report
    // keeps it.
    if (g_rerunItem && g_rerunItem->blob) {
        WCHAR name[kSavedAnalysisNameCapacity] = {};
        StoreTwoSampleTestSettings(name, kind - 1, g_rerunItem->blob);
        SetProcedureAnalysisName(*g_rerunItem, WideView(name));
    }
    g_lastReportResult = r.reportProcedure ? r.reportProcedure(g_rerunFlag, g_rerunItem) : nullptr;
    // The item went to the report (or was freed by it).
    g_rerunItem = nullptr;
}

void HandleTwoSampleCommand(HWND dialog, int32_t command, int32_t notification)
{
    if (notification == CBN_DROPDOWN) {
        if (VariableComboListKind(dialog, command) != 0) RefreshVariableCombo(dialog, command);
        return;
    }
    switch (command) {
    case IDOK: AcceptTwoSampleDialog(dialog); return;
    case IDCANCEL: EndDialog(dialog, 0); return;
    case IDC_DIALOG_HELP: {
        const VariableDialogServices& help = GetVariableDialogServices();
        if (help.ShowHelpTopic) help.ShowHelpTopic(kKinds[g_record->testKind].helpId);
        return;
    }
    default: return;
    }
}

void CopyScriptNames(const ScriptArguments& a)
{
    ZeroRecord();
    CopyScriptText(g_record->variable1, a.Variable1);
    CopyScriptText(g_record->variable2, a.Variable2);
    CopyScriptText(g_record->filter1, a.Filter1);
    CopyScriptText(g_record->filter2, a.Filter2);
}

bool RecordReady()
{
    if (g_record) return true;
    ShowOutOfMemoryError(nullptr);
    return false;
}

void RunTTestFromScript(bool paired)
{
    const ScriptArguments* a = CurrentScriptArguments();
    if (!a) return;
    CopyScriptNames(*a);
    TwoSampleTestRecord& r = *g_record;
    r.logTransform = a->LogX != 0;
    r.tTestVariant = static_cast<int32_t>(*g_settings.tTestVariant);
    r.normalityTest = RememberedNormalityTest();
    r.confidenceLevel = 95;
    if (TwoSampleReportProcedure report = g_reports[paired ? 1 : 0]) g_lastReportResult = report(false, nullptr);
}

void RunRankTestFromScript(bool paired)
{
    const ScriptArguments* a = CurrentScriptArguments();
    if (!a) return;
    CopyScriptNames(*a);
    if (TwoSampleReportProcedure report = g_reports[paired ? 3 : 2]) g_lastReportResult = report(false, nullptr);
}

void RunFTestFromScript()
{
    const ScriptArguments* a = CurrentScriptArguments();
    if (!a) return;
    CopyScriptNames(*a);
    g_record->logTransform = a->LogX != 0;
    if (TwoSampleReportProcedure report = g_reports[4]) g_lastReportResult = report(false, nullptr);
}

void StartRun()
{
    g_dialogConfirmed = false;
    g_lastReportResult = nullptr;
}

} // namespace

TwoSampleTestRecord* TwoSampleRecord() { return g_record; }
TwoSampleSelectionMemory& TwoSampleMemory() { return g_memory; }

void SetTwoSampleTestSettings(const TwoSampleTestSettings& settings)
{
    g_settings.tTestVariant = settings.tTestVariant ? settings.tTestVariant : &g_ownVariant;
    g_settings.normalityTest = settings.normalityTest ? settings.normalityTest : &g_ownNormalityTest;
}

void SetTwoSampleReportProcedure(int32_t savedKind, TwoSampleReportProcedure procedure)
{
    if (savedKind >= 0 && savedKind < 5) g_reports[savedKind] = procedure;
}

TwoSampleReportProcedure GetTwoSampleReportProcedure(int32_t savedKind)
{
    return savedKind >= 0 && savedKind < 5 ? g_reports[savedKind] : nullptr;
}

bool LastTwoSampleDialogConfirmed() { return g_dialogConfirmed; }
HWND LastTwoSampleReportWindow() { return g_lastReportResult; }

void RunTTest(bool fromScript, bool paired)
{
    StartRun();
    if (!RecordReady()) return;
    if (fromScript) {
        RunTTestFromScript(paired);
        return;
    }
    ZeroRecord();
    g_record->normalityTest = RememberedNormalityTest();
    g_record->confidenceLevel = 95;
    if (!paired) g_record->tTestVariant = static_cast<int32_t>(*g_settings.tTestVariant);
    AskTwoSampleTestVariables(paired ? kPairedTTestKind : kIndependentTTestKind, false, g_reports[paired ? 1 : 0]);
}

void RunMannWhitneyWilcoxonTest(bool fromScript, bool paired)
{
    StartRun();
    if (!RecordReady()) return;
    if (fromScript) {
        RunRankTestFromScript(paired);
        return;
    }
    ZeroRecord();
    AskTwoSampleTestVariables(paired ? kWilcoxonKind : kMannWhitneyKind, false, g_reports[paired ? 3 : 2]);
}

void RunFTest(bool fromScript)
{
    StartRun();
    if (!RecordReady()) return;
    if (fromScript) {
        RunFTestFromScript();
        return;
    }
    ZeroRecord();
    AskTwoSampleTestVariables(kFTestKind, false, g_reports[4]);
}

void AskTwoSampleTestVariables(TwoSampleTestKind kind, bool fromRerun, TwoSampleReportProcedure procedure)
{
    g_lastReportResult = nullptr;
    g_rerunFlag = fromRerun;
    if (!fromRerun) g_rerunItem = nullptr;
    g_record->reportProcedure = procedure;
    g_record->testKind = kind;
    if (kind < 1 || kind > 5) return;
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(kKinds[kind].helpId);
    HWND parent = nullptr;
    if (const DialogShellServices& shell = GetDialogShellServices(); shell.MainWindow) parent = shell.MainWindow();
    const int32_t answer =
        RunDialog(parent, TwoSampleTestsDialogProc, kKinds[kind].templateId, kProcedureDialogStatus, 0);
    ClearRecallingRecentCommand();
    if (answer == 1) {
        g_dialogConfirmed = true;
        SetProcedureDialogAccepted();
    }
}

INT_PTR CALLBACK TwoSampleTestsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitTwoSampleDialog(dialog); return TRUE;
    case kDialogF7Message: RecallSelection(dialog); return TRUE;
    case WM_COMMAND: HandleTwoSampleCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

void StoreTwoSampleTestSettings(WideSpan name, int32_t savedKind, uint8_t* blob)
{
    const TwoSampleTestRecord& r = *g_record;
    const uint32_t size = kParameterAreaSize;
    WriteBlobName(blob, size, TwoSampleBlob::Variable1, WideView(r.variable1));
    WriteBlobName(blob, size, TwoSampleBlob::Variable2, WideView(r.variable2));
    WriteBlobName(blob, size, TwoSampleBlob::Filter1, WideView(r.filter1));
    WriteBlobName(blob, size, TwoSampleBlob::Filter2, WideView(r.filter2));
    WriteBlobByte(blob, size, TwoSampleBlob::LogTransform, r.logTransform ? 1 : 0);
    WriteBlobInt32(blob, size, TwoSampleBlob::SavedKind, savedKind);
    if (savedKind == 0) WriteBlobInt32(blob, size, TwoSampleBlob::TTestVariant, r.tTestVariant);
    WriteBlobInt32(blob, size, TwoSampleBlob::NormalityTest, r.normalityTest);
    WriteBlobInt32(blob, size, TwoSampleBlob::ConfidenceLevel, r.confidenceLevel);
    ComposeVariableTitle(name, WideView(r.variable2), false, WideView(r.filter2));
    AppendString(name, WideView(u" - "));
    WCHAR first[kPathCapacity] = {};
    ComposeVariableTitle(first, WideView(r.variable1), false, WideView(r.filter1));
    AppendString(name, WideView(first));
}

void NewTwoSampleTestAnalysis(int32_t savedKind, SavedAnalysis*& item)
{
    item = nullptr;
    if (savedKind < 0 || savedKind > 4) return;
    item = NewProcedureAnalysis(kTwoSampleAnalysisTypes[savedKind], kParameterAreaSize);
    if (!item) return;
    WCHAR name[kSavedAnalysisNameCapacity] = {};
    StoreTwoSampleTestSettings(name, savedKind, item->blob);
    SetProcedureAnalysisName(*item, WideView(name));
}

HWND RerunTwoSampleTest(SavedAnalysis*& item, bool withDialog)
{
    StartRun();
    if (!item || !item->blob || item->blobSize < kParameterAreaSize || !RecordReady()) return nullptr;
    const uint8_t* blob = item->blob;
    const uint32_t size = item->blobSize;
    const int32_t k = ReadBlobByte(blob, size, TwoSampleBlob::SavedKind);
    // A kind this module does not know re-runs to nothing.
    if (k > 4 || !g_reports[k]) return nullptr;
    ZeroRecord();
    TwoSampleTestRecord& r = *g_record;
    ReadBlobName(blob, size, TwoSampleBlob::Variable1, r.variable1);
    ReadBlobName(blob, size, TwoSampleBlob::Variable2, r.variable2);
    ReadBlobName(blob, size, TwoSampleBlob::Filter1, r.filter1);
    ReadBlobName(blob, size, TwoSampleBlob::Filter2, r.filter2);
    r.logTransform = ReadBlobFlag(blob, size, TwoSampleBlob::LogTransform);
    if (k == 0) r.tTestVariant = ReadBlobInt32(blob, size, TwoSampleBlob::TTestVariant);
    r.normalityTest = ReadBlobInt32(blob, size, TwoSampleBlob::NormalityTest);
    r.confidenceLevel = ReadBlobInt32(blob, size, TwoSampleBlob::ConfidenceLevel);
    if (r.confidenceLevel != 90 && r.confidenceLevel != 95) r.confidenceLevel = 95;
    g_rerunItem = nullptr;
    if (withDialog) {
        g_rerunItem = item;
        item = nullptr;
        AskTwoSampleTestVariables(k + 1, true, g_reports[k]);
        // Cancelled: the item never reached a report.
        FreeSavedAnalysis(g_rerunItem);
        g_rerunItem = nullptr;
        return g_lastReportResult;
    }
    SavedAnalysis* handed = item;
    item = nullptr;
    g_lastReportResult = g_reports[k](true, handed);
    return g_lastReportResult;
}

void RegisterTwoSampleTests()
{
    for (uint32_t type : kTwoSampleAnalysisTypes) RegisterRecallProc(type, RerunTwoSampleTest);
}

void InitTwoSampleTestsModule()
{
    if (!g_registeredExit) {
        RegisterModuleExit(ExitTwoSampleTestsModule);
        g_registeredExit = true;
    }
    if (!g_record) g_record = static_cast<TwoSampleTestRecord*>(std::calloc(1, sizeof(TwoSampleTestRecord)));
    g_memory = TwoSampleSelectionMemory{};
    g_memory.graphOption1 = -1;
    g_reports[0] = WriteTTestReport;
    g_reports[1] = WritePairedTTestReport;
    g_reports[2] = WriteMannWhitneyReport;
    g_reports[3] = WriteWilcoxonReport;
    g_reports[4] = WriteFTestReport;
}

void ExitTwoSampleTestsModule()
{
    std::free(g_record);
    g_record = nullptr;
    g_registeredExit = false;
}

// --- the common frame ---

bool ReadIndependentSamples(int32_t reportId, uint32_t titleId, bool withLogCheck, bool cancelHint)
{
    TwoSampleTestRecord& r = *g_record;
    BeginLongOperation(-1, cancelHint);
    r.tableWidth = ReportValueForLanguage(500, WideView(u"ru:600"));
    int32_t nonPositive1 = -1, nonPositive2 = -1, selected = 0;
    if (!ReadVariableByGroups(WideView(r.variable1), WideView(r.filter1), WideView(), kNoGroupLimit, kSample1Vector,
                              r.count1, nonPositive1, selected, true))
        return false;
    SaveRowNumbers(r.count1);
    if (!ReadVariableByGroups(WideView(r.variable2), WideView(r.filter2), WideView(), kNoGroupLimit, kSample2Vector,
                              r.count2, nonPositive2, selected, true))
        return false;
    auto noData = [&](WideView variable, WideView filter, int32_t count) {
        ShortReportRow rows[8] = {};
        rows[0] = {variable, IDS_LABEL_VARIABLE};
        WriteNoDataReport(reportId, titleId, count, false, 0, rows, ShortReportRow{filter, IDS_LABEL_FILTER},
                          ShortReportRow{});
    };
    if (r.count1 < 1) {
        noData(WideView(r.variable1), WideView(r.filter1), r.count1);
        return false;
    }
    if (r.count2 < 1) {
        noData(WideView(r.variable2), WideView(r.filter2), r.count2);
        return false;
    }
    if (withLogCheck && r.logTransform) {
        if (nonPositive1 > 0) {
            WriteInvalidRowReportFor(1, reportId, titleId, WideView(r.variable1), WideView(), nonPositive1);
            return false;
        }
        if (nonPositive2 > 0) {
            WriteInvalidRowReportFor(1, reportId, titleId, WideView(r.variable2), WideView(), nonPositive2);
            return false;
        }
    }
    return true;
}

bool ReadPairedSamples(int32_t reportId, uint32_t titleId)
{
    TwoSampleTestRecord& r = *g_record;
    BeginLongOperation(-1, true);
    r.tableWidth = ReportValueForLanguage(500, WideView(u"ru:600"));
    int32_t selected = 0;
    if (!ReadVariablePairByGroups(WideView(r.variable1), WideView(r.variable2), WideView(), WideView(r.filter1),
                                  WideView(r.filter2), WideView(), 255, kSample1Vector, kSample2Vector, 0, r.count1,
                                  selected))
        return false;
    SaveRowNumbers(r.count1);
    r.count2 = r.count1;
    if (r.count1 < 1) {
        ShortReportRow rows[8] = {};
        rows[0] = {WideView(r.variable1), IDS_TWOSAMPLE_FIRST_VARIABLE};
        rows[1] = {WideView(r.variable2), IDS_TWOSAMPLE_SECOND_VARIABLE};
        WriteNoDataReport(reportId, titleId, r.count1, true, 0, rows, ShortReportRow{WideView(r.filter1), IDS_LABEL_FILTER},
                          ShortReportRow{WideView(r.filter2), IDS_LABEL_FILTER});
        return false;
    }
    return true;
}

bool BeginTwoSampleReport(int32_t reportId, int32_t helpId, uint32_t titleId, int32_t savedKind, SavedAnalysis*& item)
{
    if (!item) NewTwoSampleTestAnalysis(savedKind, item);
    return BeginReport(reportId, helpId, titleId, item);
}

void RegisterTwoSampleLinkContext(int32_t n1, int32_t n2, int32_t n3, int32_t n4)
{
    TwoSampleTestRecord& r = *g_record;
    r.linkContextWritten = RegisterReportLinkContext(r.linkContextPath, WideView(r.variable1), WideView(r.variable2),
                                                     nullptr, WideView(r.filter1), WideView(r.filter2), WideView(),
                                                     n1, n2, n3, n4, r.logTransform, r.logTransform);
}

HWND EndTwoSampleReport()
{
    TwoSampleTestRecord& r = *g_record;
    ReportFiles files{};
    CopyString(files.Path[0], WideView(r.valuesFilePath));
    CopyString(files.Path[1], WideView(r.linkContextPath));
    HWND window = EndReport(r.tableWidth, files);
    SetCursorKind(0);
    return window;
}
