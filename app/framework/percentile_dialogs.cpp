/*
 * Shows two modal dialogs and moves their choices between the controls and the procedure record
 * behind the dialog fields. On opening, a dialog fills its controls from the Option, Flag and Name
 * fields, and the percentiles dialog also reads its set of bits through a pointer; on OK the
 * accept routine writes the choices back and ends the dialog. Both procedures offer a message to
 * the common dialog routing first and share one answer to Help and Cancel. The run routines swap
 * the help id around the dialog, so that Help asks for the topic of the dialog that is open.
 */
#include "app/framework/percentile_dialogs.h"

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/enhanced_edit.h"
#include "app/base/input_alerts.h"
#include "app/base/number_parse.h"
#include "app/framework/dialog_controls.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/user.h"

namespace {

// The default 59760 is 32768 + 16384 + 8192 + 2048 + 256 + 64 + 32 + 16, that is bits 4, 5, 6, 8,
// 11, 13, 14 and 15; bit 4 is box 7197 + 4 = 7201.
int32_t OwnPercentileSet = kDefaultPercentileSet;
// Never null: SetPercentileSetSource replaces null by the module's own store, so the readers and
// the accept step use it without a test.
int32_t* PercentileSetSource = &OwnPercentileSet;

// Marks an Option3 that holds no value; SelectLevel then searches with an empty text instead of
// these digits.
constexpr int32_t kMissingInteger = 2147483647;

// The percentiles dialog's controls besides the 20 boxes: the options of
// the summary statistics that go with the percentiles.
constexpr int32_t kTrimmedMeanBox = 7049;      // Flag4
constexpr int32_t kTrimPercentageCombo = 7050; // Option3, the percentage trimmed
constexpr int32_t kGeometricMeanBox = 7051;    // Flag5, without the log (Flag2) only
constexpr int32_t kHarmonicMeanBox = 7307;     // Flag6, without the log (Flag2) only
constexpr int32_t kSubgroupCombo = 7038;       // Name11, the grouping variable
constexpr uint32_t kFirstTrimPercentageString = IDS_TRIM_PERCENTAGE_FIRST;
// Both ends of the range count, hence the + 1; the string ids must be consecutive, because the
// combo is filled by adding an index to the first.
constexpr uint32_t kTrimPercentageStrings = IDS_TRIM_PERCENTAGE_LAST - IDS_TRIM_PERCENTAGE_FIRST + 1;

// The graph dialog's boxes and their bits of Option3, in bit order.
constexpr int32_t kGraphBox = 7040;
constexpr int32_t kParametricBox = 7041;
constexpr int32_t kNonParametricBox = 7042;
constexpr int32_t kRobustBox = 7043;
constexpr int32_t kPointsBox = 7157;
constexpr int32_t kCentralLineBox = 7381;
// 7049 and 7050 are other controls in the percentiles dialog; the numbers are unique only within
// one template.
constexpr int32_t kMeanBox = 7049;
constexpr int32_t kMedianBox = 7050;
// The position decides the stored bit: entry i is bit i + 1, so kPointsBox at index 4 is bit 5.
// Reordering the list would make the opening dialog disagree with the bits the accept routine
// writes.
constexpr int32_t kGraphBoxes[] = {kGraphBox,  kParametricBox,  kNonParametricBox, kRobustBox,
                                   kPointsBox, kCentralLineBox, kMeanBox,          kMedianBox};

constexpr uint32_t Bit(int32_t n) { return 1u << n; }

bool Checked(HWND dialog, int32_t id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int32_t id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
void Enable(HWND dialog, int32_t id, bool on)
{
    if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, on ? TRUE : FALSE);
}

void ShowHelp()
{
    // While one of these dialogs runs, the current id is the one RunWithHelpId set; with no
    // service to ask, topic 0 is shown.
    const DialogShellServices& shell = GetDialogShellServices();
    if (shell.ShowHelpTopic) shell.ShowHelpTopic(shell.CurrentHelpId ? shell.CurrentHelpId() : 0);
}

// Runs the template modally with its own help id, and puts the caller's
// back whatever the dialog did.
void RunWithHelpId(HWND owner, DLGPROC procedure, int32_t templateId, int32_t helpId)
{
    const DialogShellServices& shell = GetDialogShellServices();
    const int32_t saved = shell.CurrentHelpId ? shell.CurrentHelpId() : 0;
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(helpId);
    RunDialog(owner, procedure, templateId, 0, 0);
    // The services are fetched again because the modal loop has run other code in between.
    const DialogShellServices& after = GetDialogShellServices();
    if (after.SetCurrentHelpId) after.SetCurrentHelpId(saved);
}

// --- The percentiles dialog ----------------------------------------------

// The first percentage whose text begins with the text of Option3 (an
// empty text for the missing integer, which the first one begins with).
void SelectLevel(HWND dialog)
{
    const int32_t level = GetDialogInt(ProcedureField::Option(3));
    WCHAR prefix[16] = {};
    if (level != kMissingInteger) {
        // The level's decimal digits, with a sign when it is below 0.
        WCHAR digits[16] = {};
        uint32_t n = 0;
        // Widened before the sign is turned, because -2147483648 has no positive counterpart in 32
        // bits.
        int64_t rest = level < 0 ? -static_cast<int64_t>(level) : level;
        do {
            // The digits come lowest first and are copied back in reverse: 10 gives 0 then 1, and
            // the prefix becomes "10", which finds "10%". The longest value takes a sign and ten
            // digits, so both buffers of 16 suffice and the zeroed rest ends the prefix.
            digits[n++] = static_cast<WCHAR>(u'0' + rest % 10);
            rest /= 10;
        } while (rest != 0 && n < 15);
        uint32_t at = 0;
        if (level < 0) prefix[at++] = u'-';
        while (n > 0) prefix[at++] = digits[--n];
    }
    // CB_FINDSTRING matches a prefix ignoring case; -1 (before the first
    // entry) searches the whole list from the top.
    const LRESULT found =
        SendDlgItemMessageW(dialog, kTrimPercentageCombo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix));
    // Without a match the search returns -1, and setting that as the selection clears it.
    SendDlgItemMessageW(dialog, kTrimPercentageCombo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

void InitPercentilesDialog(HWND dialog)
{
    const uint32_t set = static_cast<uint32_t>(GetPercentileSet());
    for (int32_t i = 0; i < kPercentileBoxes; ++i) Check(dialog, kFirstPercentileBox + i, (set & Bit(i)) != 0);
    Check(dialog, kTrimmedMeanBox, GetDialogFlag(ProcedureField::Flag(4)) != 0);
    Check(dialog, kGeometricMeanBox, GetDialogFlag(ProcedureField::Flag(5)) != 0);
    Check(dialog, kHarmonicMeanBox, GetDialogFlag(ProcedureField::Flag(6)) != 0);
    // The geometric and the harmonic mean describe the values as they
    // are: under the log transformation the mean row is the geometric
    // mean already and neither is computed.
    const bool transformed = GetDialogFlag(ProcedureField::Flag(2)) != 0;
    // The boxes are only disabled and keep their check marks. Accepting reads them all the same,
    // so Flag5 and Flag6 keep their values while the log transformation is on.
    Enable(dialog, kGeometricMeanBox, !transformed);
    Enable(dialog, kHarmonicMeanBox, !transformed);
    SendDlgItemMessageW(dialog, kTrimPercentageCombo, CB_RESETCONTENT, 0, 0);
    for (uint32_t i = 0; i < kTrimPercentageStrings; ++i) AddUiStringToCombo(dialog, kTrimPercentageCombo, kFirstTrimPercentageString + i);
    // Must follow the filling of the list, since it searches the entries.
    SelectLevel(dialog);
    WCHAR name[kNameCapacity] = {};
    GetDialogText(ProcedureField::Name11, WideSpan(name));
    InitVariableCombo(dialog, kVariableListKind, kSubgroupCombo, WideView(name));
    EnhanceExpressionCombo(dialog, kSubgroupCombo, kVariableExpressionKind, true);
}

void AcceptPercentilesDialog(HWND dialog)
{
    // Built from zero, so the stored choice is replaced as a whole and bits above 19 are dropped.
    // Boxes 7201 and 7203 alone give bits 4 and 6, 16 + 64 = 80.
    uint32_t set = 0;
    for (int32_t i = 0; i < kPercentileBoxes; ++i)
        if (Checked(dialog, kFirstPercentileBox + i)) set |= Bit(i);
    *PercentileSetSource = static_cast<int32_t>(set);
    SetDialogFlag(ProcedureField::Flag(4), Checked(dialog, kTrimmedMeanBox) ? 1 : 0);
    SetDialogFlag(ProcedureField::Flag(5), Checked(dialog, kGeometricMeanBox) ? 1 : 0);
    SetDialogFlag(ProcedureField::Flag(6), Checked(dialog, kHarmonicMeanBox) ? 1 : 0);
    // The percentages read "10%": the number before the last character.
    WCHAR text[kNameCapacity] = {};
    GetDlgItemTextW(dialog, kTrimPercentageCombo, text, static_cast<int>(kNameCapacity));
    const uint32_t length = StringLength(WideView(text));
    // At least one digit and the closing character are needed: "10%" has length 3, its first two
    // units are parsed and 10 is stored. An empty or one-character text, or one that does not
    // parse, leaves Option3 as it was.
    if (length >= 2) {
        bool ok = false;
        const int32_t level = TextToInteger(WideView(text, length - 1), ok);
        if (ok) SetDialogInt(ProcedureField::Option(3), level);
    }
    GetDlgItemTextW(dialog, kSubgroupCombo, text, static_cast<int>(kNameCapacity));
    SetDialogText(ProcedureField::Name11, WideView(text));
    EndDialog(dialog, 1);
}

// --- The reference-interval graph dialog ----------------------------------

void EnableGraphBoxes(HWND dialog)
{
    // Runs when the dialog opens and after a click on the graph box. The robust box needs a second
    // condition, Flag3, and is therefore kept out of the loop.
    const bool graph = Checked(dialog, kGraphBox);
    for (int32_t id : {kParametricBox, kNonParametricBox, kPointsBox, kCentralLineBox, kMeanBox, kMedianBox})
        Enable(dialog, id, graph);
    Enable(dialog, kRobustBox, graph && GetDialogFlag(ProcedureField::Flag(3)) != 0);
}

void InitReferenceGraphDialog(HWND dialog)
{
    const uint32_t bits = static_cast<uint32_t>(GetDialogInt(ProcedureField::Option(3)));
    // Bit 0 has no box here; the accept routine leaves it untouched.
    for (int32_t i = 0; i < 8; ++i) Check(dialog, kGraphBoxes[i], (bits & Bit(i + 1)) != 0);
    EnableGraphBoxes(dialog);
}

void AcceptReferenceGraphDialog(HWND dialog)
{
    // Starts from the stored value, so bits that belong to no box survive. The changes stay in
    // this local copy until one of the two SetDialogInt calls.
    uint32_t bits = static_cast<uint32_t>(GetDialogInt(ProcedureField::Option(3)));
    auto put = [&bits](int32_t bit, bool on) { bits = on ? (bits | Bit(bit)) : (bits & ~Bit(bit)); };
    if (!Checked(dialog, kGraphBox)) {
        // Only the graph itself is switched off; the other choices keep their stored bits and show
        // again when the dialog is next opened.
        put(1, false);
        SetDialogInt(ProcedureField::Option(3), static_cast<int32_t>(bits));
        EndDialog(dialog, 1);
        return;
    }
    put(1, true);
    const bool robustMethod = GetDialogFlag(ProcedureField::Flag(3)) != 0;
    const bool parametric = Checked(dialog, kParametricBox);
    const bool nonParametric = Checked(dialog, kNonParametricBox);
    const bool robust = Checked(dialog, kRobustBox);
    put(2, parametric);
    put(3, nonParametric);
    put(4, robust);
    // A robust box can still be checked from an earlier use although Flag3 is now clear and the
    // box is disabled. Its bit is kept, but it does not count as a choice of limits.
    const bool chosen = parametric || nonParametric || (robust && robustMethod);
    put(5, Checked(dialog, kPointsBox));
    if (Checked(dialog, kCentralLineBox)) {
        put(6, true);
        put(7, Checked(dialog, kMeanBox));
        put(8, Checked(dialog, kMedianBox));
    } else {
        put(6, false);
    }
    // Refused before anything is stored, and the dialog stays open: with the graph and the data
    // points checked but no limits, Option3 keeps its old value.
    if (!chosen) {
        AlertDialogItem(dialog, kParametricBox, IDS_REFERENCE_GRAPH_NO_LIMITS, kParametricBox);
        return;
    }
    // From a stored 0, the graph, the parametric limits and the data points set bits 1, 2 and 5: 2
    // + 4 + 32 = 38.
    SetDialogInt(ProcedureField::Option(3), static_cast<int32_t>(bits));
    EndDialog(dialog, 1);
}

// What both dialogs answer alike: Help and Cancel.
bool HandleCommonCommand(HWND dialog, int32_t id)
{
    if (id == IDC_DIALOG_HELP) {
        ShowHelp();
        return true;
    }
    if (id == IDCANCEL) {
        // Ends without going through an accept routine, so no field is written.
        EndDialog(dialog, 0);
        return true;
    }
    return false;
}

} // namespace

// Only the pointer changes: a choice made in the old store is not carried over to the new one. The
// lent integer must outlive its use here.
void SetPercentileSetSource(int32_t* option) { PercentileSetSource = option ? option : &OwnPercentileSet; }

int32_t GetPercentileSet() { return *PercentileSetSource; }

// The pointer goes stale when another source is set later, so it should not be kept across that
// call.
int32_t* PercentileSetField() { return PercentileSetSource; }

INT_PTR CALLBACK PercentilesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // The common routing comes first; a message it handles ends here with the result it filled in.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kPercentileDialogsSlot, result)) return result;
    if (message == WM_INITDIALOG) {
        InitPercentilesDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int32_t id = LOWORD(wParam);
    // The notification code is tested before the ids, so opening either combo ends here; only the
    // grouping variable's list is refreshed, the percentages being fixed.
    if (HIWORD(wParam) == CBN_DROPDOWN) {
        if (id == kSubgroupCombo) RefreshVariableCombo(dialog, id);
        return TRUE;
    }
    if (HandleCommonCommand(dialog, id)) return TRUE;
    if (id == IDOK) {
        AcceptPercentilesDialog(dialog);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK ReferenceGraphDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kPercentileDialogsSlot, result)) return result;
    if (message == WM_INITDIALOG) {
        InitReferenceGraphDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int32_t id = LOWORD(wParam);
    if (HandleCommonCommand(dialog, id)) return TRUE;
    if (id == IDOK) {
        AcceptReferenceGraphDialog(dialog);
        return TRUE;
    }
    // The other boxes depend on this one, so their enabling is worked out again after a click.
    if (id == kGraphBox && HIWORD(wParam) == BN_CLICKED) {
        EnableGraphBoxes(dialog);
        return TRUE;
    }
    return FALSE;
}

void RunPercentilesDialog(HWND owner)
{
    RunWithHelpId(owner, PercentilesDialogProc, kPercentilesTemplate, kPercentilesHelpId);
}

void RunReferenceGraphDialog(HWND owner)
{
    RunWithHelpId(owner, ReferenceGraphDialogProc, kReferenceGraphTemplate, kReferenceGraphHelpId);
}
