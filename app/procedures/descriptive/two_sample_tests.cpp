/*
 * Provides the frame shared by the five two-sample tests: one dialog procedure, one record, the
 * option tables and the readers that load the samples. Each test is described by an entry in
 * kTwoSampleTestSpecs, which names its dialog, read and write functions, and RunProcedure or
 * RerunProcedure carries that entry out. The dialog fills the shared record, the reader turns its
 * variable and filter texts into work vectors, and the report functions take both from there.
 * Entries are ordered by saved kind, which is the test kind minus one, and several index
 * calculations rely on this. InitTwoSampleTestsModule must run before anything else, since it
 * creates the record.
 */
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
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/framework/procedure_items.h"
#include "app/procedures/descriptive/two_sample_f_test.h"
#include "app/procedures/descriptive/two_sample_rank_tests.h"
#include "app/procedures/descriptive/two_sample_t_tests.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/descriptive_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

constexpr int32_t kDialogSlot = 26;
constexpr int32_t kProcedureDialogStatus = 1;
constexpr int32_t kSample1Vector = 1;
constexpr int32_t kSample2Vector = 2;
constexpr int32_t kHelpIconImage = 25;

// The dialog template and help topic of one test. The table below is indexed directly by test
// kind, so its element 0 is a filler.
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

// Shared by the dialog, the readers and the reports of all five tests. It exists from
// InitTwoSampleTestsModule until ExitTwoSampleTestsModule and is owned here.
TwoSampleTestRecord* g_record = nullptr;
// The last entries made in any of the five dialogs, kept apart from the record so that one test
// can offer them to the next.
TwoSampleSelectionMemory g_memory{};
bool g_registeredExit = false;

// These three predicates state which controls a test's dialog has. Filling, reading and recalling
// the dialog all go by them, so a change to a template must be matched here.
constexpr bool HasFilter2(int32_t kind) { return kind == kIndependentTTestKind || kind == kMannWhitneyKind || kind == kFTestKind; }
constexpr bool HasLogBox(int32_t kind) { return kind == kIndependentTTestKind || kind == kPairedTTestKind || kind == kFTestKind; }
constexpr bool HasTTestOptions(int32_t kind) { return kind == kIndependentTTestKind || kind == kPairedTTestKind; }

// Empties the buffer before the read, so a control that yields nothing leaves an empty text, and
// ends the text at the last element afterwards so that it is bounded in every case.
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
    // Only a recalled command can start with the log box checked. A freshly opened dialog takes
    // over the remembered names but leaves the box clear.
    bool logOn = false;
    // Repeating a recent command replaces whatever names the record holds, whereas the branch
    // after it acts only when all four texts are empty.
    if (RecallingRecentCommand()) {
        CopyString(r.variable1, WideView(g_memory.variable1));
        CopyString(r.variable2, WideView(g_memory.variable2));
        CopyString(r.filter1, WideView(g_memory.filter1));
        // A dialog without the second filter's combo takes none: the one
        // remembered from another test would select cases unseen.
        if (HasFilter2(kind)) CopyString(r.filter2, WideView(g_memory.filter2));
        if (HasLogBox(kind)) logOn = g_memory.logTransform;
    } else if (g_memory.hasSelection && !r.variable1[0] && !r.variable2[0] && !r.filter1[0] && !r.filter2[0]) {
        // A dialog opened afresh shows the samples and the criterion last
        // entered in a two-sample dialog; a saved analysis edited as new
        // keeps its own.
        CopyString(r.variable1, WideView(g_memory.variable1));
        CopyString(r.variable2, WideView(g_memory.variable2));
        CopyString(r.filter1, WideView(g_memory.filter1));
        if (HasFilter2(kind)) CopyString(r.filter2, WideView(g_memory.filter2));
    }
    if (HasLogBox(kind)) CheckLog(dialog, logOn);
    // The combos are filled from the record, so the remembered names have to be copied into it
    // before this point.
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
        // The texts are added in variant order, which makes the list position equal to the variant
        // number; AcceptTwoSampleDialog reads the position back as the variant.
        for (uint32_t id = IDS_TWOSAMPLE_VARIANT_POOLED; id <= IDS_TWOSAMPLE_VARIANT_BOTH; ++id)
            AddUiStringToCombo(dialog, IDC_TWOSAMPLE_VARIANT, id);
        // A stored variant outside 0 to 3, such as 7, has no list entry and is shown as the
        // automatic choice.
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

// Puts the last entries into the controls alone. The record does not change until the dialog is
// accepted, so cancelling afterwards discards them. The test variant and the confidence level are
// left as they are.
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

// An empty text counts as blank, as does one made up of spaces and tabs.
bool Blank(const WCHAR* text)
{
    for (; *text; ++text)
        if (*text != u' ' && *text != u'\t') return false;
    return true;
}

// Moves the controls into the record in three steps: read and remember the names, check that both
// variables are given, then take the options. A failed check returns with the dialog still open.
// Empty filters are accepted.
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
    // The record is shared between the tests, so one without a log box has to switch the flag off;
    // a value left by an earlier t-test would otherwise transform its data. The remembered flag is
    // left alone for the next test that has the box.
    if (HasLogBox(kind)) {
        r.logTransform = IsDlgButtonChecked(dialog, IDC_TWOSAMPLE_LOG) == BST_CHECKED;
        g_memory.logTransform = r.logTransform;
    } else {
        r.logTransform = false;
    }
    // The variant and the normality test are written back to the
    // remembered settings by the shared road once the dialog has ended.
    if (kind == kIndependentTTestKind) {
        const int32_t variant = GetComboSelection(dialog, IDC_TWOSAMPLE_VARIANT);
        // A negative position means that nothing is selected, and the automatic choice is used.
        r.tTestVariant = variant >= 0 ? variant : kAutomaticVariant;
    }
    if (HasTTestOptions(kind)) {
        r.normalityTest = GetFiveChoiceCombo(dialog, IDC_TWOSAMPLE_NORMALITY);
        g_memory.normalityTest = r.normalityTest;
        r.confidenceLevel = GetConfidenceLevelCombo(dialog, IDC_TWOSAMPLE_LEVEL);
    }
    SetCursorKind(1);
    // The answer 1 is the one AskTwoSampleTestVariables accepts; Cancel ends with 0.
    EndDialog(dialog, 1);
}

void HandleTwoSampleCommand(HWND dialog, int32_t command, int32_t notification)
{
    // Lists are refreshed as they open, so they show the variables of that moment. Returning here
    // also keeps a drop-down notification from being handled as a button command.
    if (notification == CBN_DROPDOWN) {
        if (VariableComboListKind(dialog, command) != 0) RefreshVariableCombo(dialog, command);
        return;
    }
    switch (command) {
    case IDOK: AcceptTwoSampleDialog(dialog); return;
    case IDCANCEL: EndDialog(dialog, 0); return;
    case IDC_DIALOG_HELP: {
        const VariableDialogServices& help = GetVariableDialogServices();
        // The help service is optional and may be unset, in which case the button does nothing.
        if (help.ShowHelpTopic) help.ShowHelpTopic(kKinds[g_record->testKind].helpId);
        return;
    }
    default: return;
    }
}

void* ModuleRecord() { return g_record; }

// The kind the descriptor runs, and the t-tests' level of confidence until the
// dialog or the stored block gives another.
template <TwoSampleTestKind Kind>
void StartRecord(TwoSampleTestRecord& r, ProcedureRoad, int32_t)
{
    // The dialog, its help topic and the choice of controls all depend on the kind, so it is set
    // while the run is being prepared.
    r.testKind = Kind;
    if (HasTTestOptions(Kind)) r.confidenceLevel = 95;
}

// A stored level other than 90 or 95 runs at 95.
void ReadStoredLevel(TwoSampleTestRecord& r, SavedAnalysis&)
{
    if (r.confidenceLevel != 90 && r.confidenceLevel != 95) r.confidenceLevel = 95;
}

bool AskTwoSampleDialog(TwoSampleTestRecord& r, bool ofItem) { return AskTwoSampleTestVariables(r.testKind, ofItem); }

// "Sample 2 - Sample 1", each with its filter.
void ComposeTwoSampleName(const TwoSampleTestRecord& r, WideSpan name)
{
    // Sample 2 leads, in the same order as the subtraction in the paired test. The title of sample
    // 1 is composed in a buffer of its own and then appended.
    ComposeVariableTitle(name, WideView(r.variable2), false, WideView(r.filter2));
    AppendString(name, WideView(u" - "));
    WCHAR first[kPathCapacity] = {};
    ComposeVariableTitle(first, WideView(r.variable1), false, WideView(r.filter1));
    AppendString(name, WideView(first));
}

using R = TwoSampleTestRecord;
namespace B = TwoSampleBlob;
using S = ScriptSetting;

// The options of the test of a kind: the names (and the log flag of the
// tests that take logarithms) from the script line, the t-tests'
// normality test and the independent test's variant remembered, the level
// (0 for the tests without it), and the saved kind.
using TwoSampleOptionTable = ProcedureOptionTable<9>;
// Builds the table at compile time from eight rows common to all tests, then adjusts it for the
// kind. The table has room for nine rows, and the independent t-test uses the last one; a further
// row needs a larger table.
constexpr TwoSampleOptionTable TwoSampleOptions(TwoSampleTestKind kind)
{
    TwoSampleOptionTable table{{
                                   Option<&R::variable1>().Stored(B::Variable1).Script(ScriptField::Variable1),
                                   Option<&R::variable2>().Stored(B::Variable2).Script(ScriptField::Variable2),
                                   Option<&R::filter1>().Stored(B::Filter1).Script(ScriptField::Filter1),
                                   Option<&R::filter2>().Stored(B::Filter2).Script(ScriptField::Filter2),
                                   Option<&R::logTransform>().Stored(B::LogTransform),
                                   Option<&R::normalityTest>().Stored(B::NormalityTest),
                                   Option<&R::confidenceLevel>().Stored(B::ConfidenceLevel),
                                   StoredConstant(BlockField::Int32, B::SavedKind, kind - 1),
                               },
                               8};
    // Rows are addressed by position: 4 is the log flag and 5 the normality test. Inserting a row
    // above them means changing these indexes.
    if (HasLogBox(kind)) table.rows[4] = table.rows[4].Script(ScriptField::LogX);
    if (HasTTestOptions(kind)) table.rows[5] = table.rows[5].Remembered(S::NormalityTest);
    // Only the independent test has a variant, so its row is appended and the count grows from 8
    // to 9.
    if (kind == kIndependentTTestKind)
        table.rows[table.count++] = Option<&R::tTestVariant>().Stored(B::TTestVariant).Remembered(S::TTestVariant);
    return table;
}
// Listed in kind order, because TwoSampleSpec picks the table at index Kind - 1.
constexpr TwoSampleOptionTable kOptions[5] = {
    TwoSampleOptions(kIndependentTTestKind), TwoSampleOptions(kPairedTTestKind), TwoSampleOptions(kMannWhitneyKind),
    TwoSampleOptions(kWilcoxonKind), TwoSampleOptions(kFTestKind)};

// Ties one test together: Read loads the samples and returns false if there is nothing to report
// on, and Write produces the report body. The analysis type and the option table are both found at
// Kind - 1, so only the ids have to be passed as arguments.
template <TwoSampleTestKind Kind, auto Read, auto Write>
constexpr ProcedureSpec TwoSampleSpec(int32_t reportId, uint32_t titleId, int32_t helpId)
{
    return ProcedureSpecOf<TwoSampleTestRecord>()
        .Type(kTwoSampleAnalysisTypes[Kind - 1])
        .Dialog(ProcedureDialog::Own, Kind)
        .Report(reportId, titleId, helpId)
        .template Width<&TwoSampleTestRecord::tableWidth>()
        .template ValuesFile<&TwoSampleTestRecord::valuesFilePath>()
        .template LinkContext<&TwoSampleTestRecord::linkContextPath>()
        .Options(kOptions[Kind - 1].rows, kOptions[Kind - 1].count)
        .NeedsScriptArguments()
        .ModuleRecord(ModuleRecord)
        .template Prepares<StartRecord<Kind>>()
        .template AfterLoad<ReadStoredLevel>()
        .template Asks<AskTwoSampleDialog>()
        .template Computes<Read>()
        .template Writes<Write>()
        .template Names<ComposeTwoSampleName>();
}

} // namespace

// By saved kind 0..4.
constexpr ProcedureSpec kTwoSampleTestSpecs[5] = {
    TwoSampleSpec<kIndependentTTestKind, ReadTTestSamples, WriteTTestReport>(kTTestReportId, IDS_TITLE_TTEST,
                                                                             kTTestHelpId),
    TwoSampleSpec<kPairedTTestKind, ReadPairedTTestSamples, WritePairedTTestReport>(
        kPairedTTestReportIdOfModule, IDS_TITLE_PAIRED_TTEST, kPairedTTestHelpId),
    TwoSampleSpec<kMannWhitneyKind, ReadMannWhitneySamples, WriteMannWhitneyReport>(
        kMannWhitneyReportId, IDS_TITLE_MANN_WHITNEY, kMannWhitneyHelpId),
    TwoSampleSpec<kWilcoxonKind, ReadWilcoxonSamples, WriteWilcoxonReport>(kWilcoxonReportId, IDS_TITLE_WILCOXON,
                                                                           kWilcoxonHelpId),
    TwoSampleSpec<kFTestKind, ReadFTestSamples, WriteFTestReport>(kFTestReportId, IDS_TITLE_FTEST, kFTestHelpId),
};

TwoSampleTestRecord* TwoSampleRecord() { return g_record; }
TwoSampleSelectionMemory& TwoSampleMemory() { return g_memory; }

// Whether the last run was one of the five tests.
bool LastRunWasTwoSampleTest()
{
    // A run belongs to this module when its spec points into the table above; the specs are
    // recognised by address and not by content.
    const ProcedureSpec* spec = LastProcedureRun().spec;
    return spec >= kTwoSampleTestSpecs && spec < kTwoSampleTestSpecs + 5;
}

// Both queries answer for the last run of any procedure, giving false or a null window when that
// run was not one of these tests.
bool LastTwoSampleDialogConfirmed() { return LastRunWasTwoSampleTest() && LastProcedureRun().dialogConfirmed; }
HWND LastTwoSampleReportWindow() { return LastRunWasTwoSampleTest() ? LastProcedureRun().window : nullptr; }

// The indexes are saved kinds: 0 is the independent and 1 the paired t-test.
void RunTTest(bool fromScript, bool paired) { RunProcedure(kTwoSampleTestSpecs[paired ? 1 : 0], fromScript); }

void RunMannWhitneyWilcoxonTest(bool fromScript, bool paired)
{
    // Index 2 is the Mann-Whitney test and 3 the Wilcoxon test, its paired counterpart.
    RunProcedure(kTwoSampleTestSpecs[paired ? 3 : 2], fromScript);
}

void RunFTest(bool fromScript) { RunProcedure(kTwoSampleTestSpecs[4], fromScript); }

// Runs the dialog and returns true only if it was accepted. The kind goes into the record first
// because the dialog's initialisation reads it from there; the second argument has no effect.
bool AskTwoSampleTestVariables(TwoSampleTestKind kind, bool)
{
    g_record->testKind = kind;
    // Has to precede the kKinds lookups, as the table covers kinds 1 to 5 only.
    if (kind < 1 || kind > 5) return false;
    const VariableDialogServices& help = GetVariableDialogServices();
    if (help.SetCurrentHelpId) help.SetCurrentHelpId(kKinds[kind].helpId);
    HWND parent = nullptr;
    // If no shell service supplies a main window, the dialog opens without a parent.
    if (const DialogShellServices& shell = GetDialogShellServices(); shell.MainWindow) parent = shell.MainWindow();
    const int32_t answer =
        RunDialog(parent, TwoSampleTestsDialogProc, kKinds[kind].templateId, kProcedureDialogStatus, 0);
    // InitTwoSampleDialog reads this flag while the dialog is starting, so it is cleared only
    // after the dialog has ended. That is done for a cancelled dialog too, or the next one opened
    // would be treated as a recall.
    ClearRecallingRecentCommand();
    if (answer != 1) return false;
    SetProcedureDialogAccepted();
    return true;
}

INT_PTR CALLBACK TwoSampleTestsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    // The common handling comes first and may consume a message, in which case its result is
    // returned as it stands.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitTwoSampleDialog(dialog); return TRUE;
    // The F7 message brings back the last entries, replacing what has been typed.
    case kDialogF7Message: RecallSelection(dialog); return TRUE;
    case WM_COMMAND: HandleTwoSampleCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

void StoreTwoSampleTestSettings(WideSpan name, int32_t savedKind, uint8_t* blob)
{
    // The saved kind indexes the spec table, so values outside 0 to 4 are dropped and the name and
    // block stay untouched.
    if (savedKind < 0 || savedKind > 4) return;
    StoreProcedureSettings(kTwoSampleTestSpecs[savedKind], name, blob, kParameterAreaSize, g_record);
}

void NewTwoSampleTestAnalysis(int32_t savedKind, SavedAnalysis*& item)
{
    // An unknown kind sets the caller's pointer to null rather than leaving its old value.
    item = savedKind >= 0 && savedKind <= 4 ? NewProcedureItem(kTwoSampleTestSpecs[savedKind], g_record) : nullptr;
}

// The five types share one handler: the kind stored in the block says
// which test re-runs.
HWND RerunTwoSampleTest(SavedAnalysis*& item, bool withDialog)
{
    if (!item || !item->blob) return nullptr;
    // The block stores the test kind minus one, so the byte serves directly as an index into the
    // specs: 0 is the independent t-test and 4 the F test.
    const int32_t k = ReadBlobByte(item->blob, item->blobSize, TwoSampleBlob::SavedKind);
    // A kind this module does not know re-runs to nothing.
    if (k > 4) return nullptr;
    return RerunProcedure(kTwoSampleTestSpecs[k], item, withDialog);
}

void RegisterTwoSampleTests()
{
    for (uint32_t type : kTwoSampleAnalysisTypes) RegisterRecallProc(type, RerunTwoSampleTest);
}

// May be called again: the exit handler is registered once and an existing record is kept, but the
// remembered selection is reset on every call.
void InitTwoSampleTestsModule()
{
    if (!g_registeredExit) {
        RegisterModuleExit(ExitTwoSampleTestsModule);
        g_registeredExit = true;
    }
    // The zeroed memory makes all texts empty, and that is the state in which a first dialog
    // offers the remembered names.
    if (!g_record) g_record = static_cast<TwoSampleTestRecord*>(std::calloc(1, sizeof(TwoSampleTestRecord)));
    g_memory = TwoSampleSelectionMemory{};
    g_memory.graphOption1 = -1;
}

// Clearing the pointer and the flag lets a later initialisation create a new record and register
// the exit again.
void ExitTwoSampleTestsModule()
{
    std::free(g_record);
    g_record = nullptr;
    g_registeredExit = false;
}

// --- the common frame ---

bool ReadIndependentSamples(int32_t reportId, uint32_t titleId, bool withLogCheck, bool cancelHint)
{
    // Reads sample 1 and then sample 2, each with its own filter, and checks them before any test
    // runs. When a sample is empty or a value has no logarithm, a short report is written in place
    // of the test and the result is false.
    TwoSampleTestRecord& r = *g_record;
    BeginLongOperation(-1, cancelHint);
    // Tables are 500 wide, or 600 when the language is Russian.
    r.tableWidth = ReportValueForLanguage(500, WideView(u"ru:600"));
    // The value -1 stands for "none found"; a positive number is the worksheet row of a value that
    // has no logarithm.
    int32_t nonPositive1 = -1, nonPositive2 = -1, selected = 0;
    if (!ReadVariableByGroups(WideView(r.variable1), WideView(r.filter1), WideView(), kNoGroupLimit, kSample1Vector,
                              r.count1, nonPositive1, selected, true))
        return false;
    // Must come between the two reads, because the second replaces the current row numbers. The
    // saved copy later supplies the rows of sample 1's extremes and residuals.
    SaveRowNumbers(r.count1);
    if (!ReadVariableByGroups(WideView(r.variable2), WideView(r.filter2), WideView(), kNoGroupLimit, kSample2Vector,
                              r.count2, nonPositive2, selected, true))
        return false;
    // Reports on the one sample that is empty, with its own variable and filter. Sample 1 is
    // checked first, so if both are empty only that one is named.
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
    // Values of zero or less matter only when logarithms will be taken. Here too sample 1 comes
    // first, and one report ends the run.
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

// Reads both variables together, so element i of either vector belongs to the same pair.
// Logarithms are not checked here; ReadPairedTTestSamples does that while forming the differences.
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
    // One list of rows serves both samples. It is saved even so, because the summary section
    // restores the saved numbers and the paired report takes its rows from them.
    SaveRowNumbers(r.count1);
    // The common code handles the samples separately and expects both counts to be set.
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

// Call this after the samples are read and before the summary section, whose links to the lowest
// and highest values depend on the flag set here. When registration fails the flag is false, and
// the report footers leave out their plot links.
void RegisterTwoSampleLinkContext(int32_t n1, int32_t n2, int32_t n3, int32_t n4)
{
    TwoSampleTestRecord& r = *g_record;
    r.linkContextWritten = RegisterReportLinkContext(r.linkContextPath, WideView(r.variable1), WideView(r.variable2),
                                                     nullptr, WideView(r.filter1), WideView(r.filter2), WideView(),
                                                     n1, n2, n3, n4, r.logTransform, r.logTransform);
}

