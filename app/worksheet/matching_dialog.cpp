/*
 * Runs the matching dialog as a frame with three pages shown in turn: variables, progress and
 * results. NextPage queries the current page, destroys it when it agrees and has ShowMatchingPage
 * create the next. Page 1 copies its checked input into the settings, and page 2 starts the run
 * from a timer and then posts the command that moves on or closes. The pages share the file-level
 * State and Settings pointers, which are set only while RunMatchingDialog is running, so the page
 * code must not be used outside that call.
 */
#include "app/worksheet/matching_dialog.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/dialog_values.h"
#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/pending.h"
#include "app/base/service_record.h"
#include "app/base/ui_strings.h"
#include "app/worksheet/data_tools.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/matching_outputs.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "platform/common_controls.h"
#include "platform/dialog.h"
#include "support/dialog_helpers.h"

#include <limits>

namespace {

constinit ServiceRecord<MatchingHosts> gHostsRecord;
// Bound once to the record's contents, so the code below reads whatever hosts are set at the time
// of use. Single hosts may be empty and are tested before each call.
constinit const MatchingHosts& gHosts = gHostsRecord.Get();

constexpr int32_t kMatchingDialogSlot = 32;
// Stored as the tolerance of a criterion that has no variable or asks for an exact match, since
// its edit field is not read then.
constexpr double kUnsetTolerance = std::numeric_limits<double>::max();
constexpr uint32_t kTimerMilliseconds = 100;
constexpr int32_t kAutomaticDecimals = -1;

// This array and the two after it run parallel: index k in each belongs to criteria[k] of the
// settings.
constexpr int32_t kVariableCombos[kMatchingCriteria] = {
    IDC_MATCHING_VARIABLE_1, IDC_MATCHING_VARIABLE_2, IDC_MATCHING_VARIABLE_3,
    IDC_MATCHING_VARIABLE_4};
constexpr int32_t kToleranceEdits[kMatchingCriteria] = {
    IDC_MATCHING_TOLERANCE_1, IDC_MATCHING_TOLERANCE_2, IDC_MATCHING_TOLERANCE_3,
    IDC_MATCHING_TOLERANCE_4};
constexpr int32_t kExactBoxes[kMatchingCriteria] = {IDC_MATCHING_EXACT_1, IDC_MATCHING_EXACT_2,
                                                    IDC_MATCHING_EXACT_3, IDC_MATCHING_EXACT_4};

// The open dialog's records, and the passes and seed while page 1 is open
// (the advanced settings dialog works on these).
MatchingState* State = nullptr;
MatchingSettings* Settings = nullptr;
int32_t PagePasses = 0;
int32_t PageSeed = 0;
// Set as soon as page 1 is queried, even if its checks then refuse the input. RunMatchingDialog
// returns it.
bool NextPressed = false;
// Set by the progress page when the run has finished: only then does the
// command to move on leave page 2.
bool RunFinished = false;

void SetHelp(int32_t id)
{
    const DialogShellServices& shell = GetDialogShellServices();
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(id);
}

// The page is made under the frame and then joins the dialog, so it is
// laid over the frame once it has (ShowMatchingPage).
void InitPage(HWND page)
{
    // Runs during the page's WM_INITDIALOG. ShowMatchingPage ignores what the creating call
    // returns and takes the new window from here, so each page has to come through this function
    // or do the same.
    if (State) State->page = page;
    // The frame's own grip sizes the dialog; a page needs none.
    ShowWindow(GetDlgItem(page, kSizeGripId), SW_HIDE);
}

// Keeps the link usable only while there is a status expression to define. The control is
// invalidated with erasing so that it is redrawn in its new state.
void EnableStatusLink(HWND page, WideView status)
{
    EnableDialogItem(page, IDC_MATCHING_DEFINE_STATUS, status.length() != 0 ? 1 : 0);
    InvalidateRect(GetDlgItem(page, IDC_MATCHING_DEFINE_STATUS), nullptr, TRUE);
}

void InitVariablesPage(HWND page)
{
    InitPage(page);
    MatchingSettings& s = *Settings;
    EnableStatusLink(page, WideView(s.statusVariable));
    // Working copies: the advanced settings change these, and AcceptMatchingVariablesPage writes
    // them back, so closing the dialog on page 1 leaves the stored passes and seed alone.
    PagePasses = s.passes;
    PageSeed = s.seed;
    // An expression kept from earlier wins; the document's own is asked for only when there is
    // none. It goes straight into the settings, before the page is accepted.
    if (s.caseIdentification[0] == 0)
        DocumentHooks().GetCaseIdentificationExpression(
            WideSpan(s.caseIdentification, kNameCapacity));
    InitToolVariableCombo(page, 1, IDC_MATCHING_STATUS, WideView(s.statusVariable));
    InitToolVariableCombo(page, 1, IDC_MATCHING_CASE_ID, WideView(s.caseIdentification));
    InitToolVariableCombo(page, 2, IDC_MATCHING_FILTER, WideView(s.filter));
    EnhanceExpressionCombo(page, IDC_MATCHING_STATUS, 1, true);
    EnhanceExpressionCombo(page, IDC_MATCHING_CASE_ID, 1, true);
    EnhanceExpressionCombo(page, IDC_MATCHING_FILTER, 2, true);
    for (int32_t k = 0; k < kMatchingCriteria; ++k) {
        const MatchingCriterion& c = s.criteria[k];
        InitToolVariableCombo(page, 1, kVariableCombos[k], WideView(c.variable));
        EnhanceExpressionCombo(page, kVariableCombos[k], 1, true);
        CheckDlgButton(page, kExactBoxes[k], c.exact ? BST_CHECKED : BST_UNCHECKED);
        SetDialogItemReal(page, kToleranceEdits[k], c.tolerance, kAutomaticDecimals);
        EnhanceDialogEdit(page, kToleranceEdits[k]);
        // An exact criterion has no use for a tolerance, so its edit starts disabled;
        // VariablesPageCommand keeps the two in step afterwards.
        EnableDialogItem(page, kToleranceEdits[k], c.exact ? 0 : 1);
    }
}

// While CBN_SELCHANGE is being handled, the combo's edit part still shows the previous text, so
// the new choice is taken from the list. For other notifications, or with nothing selected, the
// edit text is read.
void ReadComboText(HWND page, int32_t id, int32_t code, WideSpan text)
{
    text.terminate(0);
    HWND combo = GetDlgItem(page, id);
    const LRESULT selected =
        code == CBN_SELCHANGE ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    // The length reported excludes the terminating zero, so it must be strictly below the
    // capacity: a buffer of 10 takes 9 characters, and an entry of 10 falls back to the edit text.
    if (selected != CB_ERR && SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected),
                                           0) < static_cast<LRESULT>(text.capacity()))
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                     reinterpret_cast<LPARAM>(text.data()));
    else
        GetDlgItemTextW(page, id, text.data(), static_cast<int>(text.capacity()));
    text.terminate(text.capacity() - 1);
}

void RunAdvancedSettings(HWND page)
{
    if (!gHosts.RunAdvancedOptionsDialog) {
        NameString title;
        LoadUiString(IDS_TITLE_TOOLS_CASE_CONTROL_MATCHING, title);
        ShowNotAvailableYet(title);
        return;
    }
    SetHelp(kMatchingSettingsHelpId);
    // The dialog gets copies, so a cancelled one leaves the page's passes and seed unchanged.
    int32_t passes = PagePasses;
    int32_t seed = PageSeed;
    if (gHosts.RunAdvancedOptionsDialog(page, kMatchingSettingsHelpId, passes, seed)) {
        // A count below 1 is raised to 1, so 0 or -5 still gives one pass.
        PagePasses = passes < 1 ? 1 : passes;
        PageSeed = seed;
    }
    // Put back whether the settings were accepted or cancelled, as page 1 is in front again.
    SetHelp(kMatchingHelpId);
}

void RunDefineStatus(HWND page)
{
    // Taken from the combo rather than from the settings, which receive the expression only when
    // the page is accepted.
    WCHAR status[kNameCapacity] = {};
    GetDlgItemTextW(page, IDC_MATCHING_STATUS, status, kNameCapacity);
    if (!gHosts.RunDefineStatusDialog) {
        NameString title;
        LoadUiString(IDS_TITLE_TOOLS_CASE_CONTROL_MATCHING, title);
        ShowNotAvailableYet(title);
        return;
    }
    gHosts.RunDefineStatusDialog(page, WideView(status), Settings->statusCoding);
}

// Returns true when the command was handled, which the page procedure passes on as TRUE. The
// drop-down test comes first because it applies to whichever combo sent it.
bool VariablesPageCommand(HWND page, int32_t id, int32_t code)
{
    // The variable and filter combos list the names afresh as they drop
    // down, under the pattern typed into them.
    if (code == CBN_DROPDOWN) {
        RefreshToolVariableCombo(page, id);
        return true;
    }
    for (int32_t k = 0; k < kMatchingCriteria; ++k) {
        if (id == kExactBoxes[k] && code == BN_CLICKED) {
            // The tolerance can be edited exactly while the box is unchecked.
            EnableDialogItem(page, kToleranceEdits[k],
                             IsDlgButtonChecked(page, id) == BST_CHECKED ? 0 : 1);
            return true;
        }
    }
    switch (id) {
    case IDC_MATCHING_ADVANCED:
        if (code == BN_CLICKED) RunAdvancedSettings(page);
        return true;
    case IDC_MATCHING_DEFINE_STATUS:
        if (code == STN_CLICKED) RunDefineStatus(page);
        return true;
    case IDC_MATCHING_STATUS: {
        WCHAR text[kNameCapacity];
        // Read again at each notification other than the drop-down, so the link follows both
        // typing and choosing from the list.
        ReadComboText(page, id, code, WideSpan(text, kNameCapacity));
        EnableStatusLink(page, WideView(text));
        return true;
    }
    }
    return false;
}

INT_PTR CALLBACK MatchingVariablesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(page, message, wParam, lParam, -1, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitVariablesPage(page); return TRUE;
    case WM_COMMAND:
        return VariablesPageCommand(page, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case kPageQueryMessage:
        NextPressed = true;
        // A dialog procedure hands back a message's result through DWLP_MSGRESULT, and NextPage
        // reads it from there: 1 lets the dialog move on, 0 keeps this page with its input.
        SetWindowLongPtrW(page, DWLP_MSGRESULT,
                          AcceptMatchingVariablesPage(page, *Settings) ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

void InitProgressPage(HWND page)
{
    InitPage(page);
    const int32_t passes = Settings->passes < 1 ? 1 : Settings->passes;
    // PBM_SETRANGE packs both limits into 16-bit halves, so a large pass count has to be capped.
    // ShowMatchingProgress caps the position the same way: past the cap the bar stays full while
    // the text goes on counting.
    const int32_t range = passes > kLargestProgressRange ? kLargestProgressRange : passes;
    SendDlgItemMessageW(page, IDC_MATCHING_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, range));
    SendDlgItemMessageW(page, IDC_MATCHING_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    SetDlgItemTextW(page, IDC_MATCHING_PAIRS_LINE, u"");
    // Works here because InitPage has stored the page and ShowMatchingPage the number 2. Zero
    // pairs leave the pairs line empty.
    ShowMatchingProgress(*State, 0, 0, 0);
    // The run waits for a timer message because the page is still being created here;
    // ShowMatchingPage lays it out and shows it before the message loop can deliver the first
    // tick.
    State->timer = SetTimer(page, kMatchingStartTimer, kTimerMilliseconds, nullptr);
}

void RunFromTimer(HWND page)
{
    // Stopped before the run, which may take far longer than one interval. Setting State->timer to
    // 0 also makes the procedure ignore a tick that is already queued.
    KillTimer(page, kMatchingStartTimer);
    State->timer = 0;
    const bool finished = RunMatching(*State, *Settings);
    // Has to be set before the posted IDOK is handled, since the dialog leaves page 2 only when it
    // is true. An unfinished run posts IDCANCEL instead, which closes the dialog.
    RunFinished = finished;
    // Posted, so the page is not destroyed inside its own timer message.
    PostMessageW(GetParent(page), WM_COMMAND, finished ? IDOK : IDCANCEL, 0);
}

INT_PTR CALLBACK MatchingProgressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(page, message, wParam, lParam, -1, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitProgressPage(page); return TRUE;
    case WM_TIMER:
        if (wParam == kMatchingStartTimer && State->timer != 0) RunFromTimer(page);
        return TRUE;
    // Agrees without a check of its own; MatchingDialogProc does not ask before RunFinished is
    // set.
    case kPageQueryMessage: SetWindowLongPtrW(page, DWLP_MSGRESULT, 1); return TRUE;
    }
    return FALSE;
}

void ShowMatchingPage(HWND dialog, int32_t number)
{
    // Stored before the page is created, because the progress page's initialisation already
    // depends on the number.
    State->pageNumber = number;
    // Cleared so that a page that could not be created is noticed below, instead of the destroyed
    // one being used.
    State->page = nullptr;
    switch (number) {
    case 1:
        CreateLanguageTabbedDialog(dialog, IDD_MATCHING_VARIABLES, IDC_MATCHING_PAGE_FRAME,
                                   MatchingVariablesPageProc);
        break;
    case 2:
        // Next stays hidden from here on, as page 3 does not bring it back.
        ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
        CreateLanguageTabbedDialog(dialog, IDD_MATCHING_PROGRESS, IDC_MATCHING_PAGE_FRAME,
                                   MatchingProgressPageProc);
        break;
    case 3: {
        NameString close;
        LoadUiString(IDS_MATCHING_CLOSE, close);
        // With the results on show there is nothing left to cancel, so the button's text changes
        // while its command stays IDCANCEL.
        SetDlgItemTextW(dialog, IDCANCEL, close.data());
        CreateLanguageTabbedDialog(dialog, IDD_MATCHING_RESULTS, IDC_MATCHING_PAGE_FRAME,
                                   MatchingResultsPageProc);
        if (State->reportView) ShowWindow(GetDlgItem(dialog, IDC_DIALOG_PRINT), SW_SHOW);
        break;
    }
    default: break;
    }
    HWND page = State->page;
    if (!page) return;
    InitTabPage(page, GetDlgItem(dialog, IDC_MATCHING_PAGE_FRAME), false);
    ShowWindow(page, SW_SHOW);
}

void InitMatchingDialog(HWND dialog)
{
    // With this style the dialog manager looks inside child windows, so the Tab key reaches the
    // controls of the page.
    SetWindowLongPtrW(dialog, GWL_EXSTYLE,
                      GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    HWND frame = GetDlgItem(dialog, IDC_MATCHING_PAGE_FRAME);
    RECT r{};
    GetWindowRect(frame, &r);
    // Pushes the frame's left, top and right edges outwards. A frame of 400 by 300 becomes 408 by
    // 306 and spans x from -4 to 404 and y from -6 to 300.
    SetWindowPos(frame, nullptr, -4, -6, r.right - r.left + 8, r.bottom - r.top + 6, SWP_NOZORDER);
    InitHoverButton(dialog, 25, IDC_DIALOG_HELP, 2);
    ShowWindow(GetDlgItem(dialog, IDC_DIALOG_PRINT), SW_HIDE);
    // Stored before the first page is made, so that code reached from the page's initialisation
    // finds the dialog in the state.
    State->dialog = dialog;
    ShowMatchingPage(dialog, 1);
}

void NextPage(HWND dialog)
{
    HWND page = State->page;
    if (!page) return;
    // Cleared first, so that a page that does not answer the query counts as refusing.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    SendMessageW(page, kPageQueryMessage, 0, 0);
    if (GetWindowLongPtrW(page, DWLP_MSGRESULT) != 1) return;
    const int32_t next = State->pageNumber + 1;
    // The old page goes before the new one is made; State->page is stale only until
    // ShowMatchingPage clears it.
    DestroyWindow(page);
    ShowMatchingPage(dialog, next);
}

INT_PTR CALLBACK MatchingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kMatchingDialogSlot, result))
        return result;
    switch (message) {
    case WM_INITDIALOG: InitMatchingDialog(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // Enter on pages 2 and 3, where Next is hidden, does nothing:
            // the run moves on by itself and page 3 is the last.
            if (State->pageNumber == 1 || (State->pageNumber == 2 && RunFinished)) NextPage(dialog);
            return TRUE;
        // The 0 given here is not used: RunMatchingDialog ignores what RunDialog returns and
        // reports NextPressed.
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_DIALOG_HELP: {
            const DialogShellServices& shell = GetDialogShellServices();
            if (shell.ShowHelpTopic) shell.ShowHelpTopic(kMatchingHelpId);
            return TRUE;
        }
        case IDC_DIALOG_PRINT:
        case ID_FILE_PRINT: {
            const MatchingReportWriter& report = MatchingReportWriterRecord();
            if (State->reportView && report.Print) report.Print(State->reportView);
            return TRUE;
        }
        }
        break;
    }
    return FALSE;
}

} // namespace

void SetMatchingHosts(const MatchingHosts& hosts)
{
    gHostsRecord.Set(hosts);
}
bool IsMatchingHostsFilled()
{
    return gHostsRecord.IsFilled();
}
const MatchingHosts& MatchingHostsRecord()
{
    return gHosts;
}

// Does nothing unless page 2 is showing. A call with no pairs updates the pass line and the bar
// but leaves the last best result standing.
void ShowMatchingProgress(const MatchingState& state, int32_t pass, int32_t pairs, int32_t bestPass)
{
    if (!state.page || state.pageNumber != 2) return;
    NameString format;
    NameString line;
    LoadUiString(IDS_MATCHING_PASS_FORMAT, format);
    FormatWithInt(line, format, pass);
    SetDlgItemTextW(state.page, IDC_MATCHING_PASS_LINE, line.data());
    if (pairs > 0) {
        LoadUiString(IDS_MATCHING_BEST_FORMAT, format);
        FormatWithTwoInts(line, format, pairs, bestPass);
        SetDlgItemTextW(state.page, IDC_MATCHING_PAIRS_LINE, line.data());
    }
    const int32_t position = pass > kLargestProgressRange ? kLargestProgressRange : pass;
    SendDlgItemMessageW(state.page, IDC_MATCHING_PROGRESS_BAR, PBM_SETPOS,
                        static_cast<WPARAM>(position), 0);
}

// Gathers everything into local buffers and copies it to the settings only after the last check,
// so a refused page changes none of them here. Each failed check returns at once, which leaves one
// alert at a time.
bool AcceptMatchingVariablesPage(HWND page, MatchingSettings& settings)
{
    WCHAR status[kNameCapacity] = {};
    WCHAR identification[kNameCapacity] = {};
    WCHAR variables[kMatchingCriteria][kNameCapacity] = {};
    WCHAR filter[kNameCapacity] = {};
    if (!CheckDataToolExpression(page, 1, IDC_MATCHING_STATUS, false, IDS_MATCHING_NO_STATUS,
                                 WideSpan(status, kNameCapacity)))
        return false;
    // Passing true lets a field stay blank, as it does for the criteria and the filter; the status
    // expression above is required.
    if (!CheckDataToolExpression(page, 1, IDC_MATCHING_CASE_ID, true, IDS_MATCHING_NO_STATUS,
                                 WideSpan(identification, kNameCapacity)))
        return false;
    // Single criteria may be blank, but at least one of them has to name a variable.
    bool any = false;
    for (int32_t k = 0; k < kMatchingCriteria; ++k) {
        if (!CheckDataToolExpression(page, 1, kVariableCombos[k], true, IDS_MATCHING_NO_VARIABLE,
                                     WideSpan(variables[k], kNameCapacity)))
            return false;
        any = any || variables[k][0] != 0;
    }
    if (!any) {
        AlertDialogItem(page, kVariableCombos[0], IDS_MATCHING_NO_VARIABLE, kVariableCombos[0]);
        return false;
    }
    double tolerances[kMatchingCriteria];
    bool exact[kMatchingCriteria];
    for (int32_t k = 0; k < kMatchingCriteria; ++k) {
        tolerances[k] = kUnsetTolerance;
        exact[k] = IsDlgButtonChecked(page, kExactBoxes[k]) == BST_CHECKED;
        // The tolerance of a blank or exact criterion is skipped, so leftover text in its edit
        // cannot block the page.
        if (variables[k][0] == 0 || exact[k]) continue;
        if (!GetDialogItemReal(page, kToleranceEdits[k], tolerances[k])) {
            AlertDialogItem(page, kToleranceEdits[k], kToolAlertNotANumber, kToleranceEdits[k]);
            return false;
        }
    }
    if (!CheckDataToolExpression(page, 2, IDC_MATCHING_FILTER, true, IDS_MATCHING_NO_STATUS,
                                 WideSpan(filter, kNameCapacity)))
        return false;
    CopyString(WideSpan(settings.statusVariable, kNameCapacity), WideView(status));
    CopyString(WideSpan(settings.caseIdentification, kNameCapacity), WideView(identification));
    CopyString(WideSpan(settings.filter, kNameCapacity), WideView(filter));
    for (int32_t k = 0; k < kMatchingCriteria; ++k) {
        CopyString(WideSpan(settings.criteria[k].variable, kNameCapacity), WideView(variables[k]));
        settings.criteria[k].tolerance = tolerances[k];
        settings.criteria[k].exact = exact[k] ? 1 : 0;
    }
    // Asked for the expression just accepted, so that the coding belongs to it. Without this host
    // the coding stays as it is.
    if (gHosts.GetStatusCoding) gHosts.GetStatusCoding(WideView(status), settings.statusCoding);
    // The only place where the passes and seed of the advanced settings reach the stored settings.
    settings.passes = PagePasses < 1 ? 1 : PagePasses;
    settings.seed = PageSeed;
    return true;
}

// Both records are used by reference and must outlive the call. The result says that the user
// tried to leave page 1, not that a run was finished.
bool RunMatchingDialog(MatchingState& state, MatchingSettings& settings)
{
    State = &state;
    Settings = &settings;
    NextPressed = false;
    RunFinished = false;
    PagePasses = settings.passes;
    PageSeed = settings.seed;
    // The results page is handled outside this code and gets the same two records through this
    // binding, so it has to be in place before the dialog opens.
    BindMatchingResults(&state, &settings);
    SetHelp(kMatchingHelpId);
    const DialogShellServices& shell = GetDialogShellServices();
    RunDialog(shell.MainWindow ? shell.MainWindow() : nullptr, MatchingDialogProc, IDD_MATCHING, 0,
              0);
    // The dialog has closed by now; dropping the pointers keeps later code from reaching records
    // that the caller may release.
    BindMatchingResults(nullptr, nullptr);
    State = nullptr;
    Settings = nullptr;
    return NextPressed;
}
