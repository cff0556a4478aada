// The registered answers of modal dialogs.
#include "platform/user/dialog_answers.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog_testing.h"
#include "platform/host.h"

namespace qvplatform {

// Keeps scripted answers for modal dialogs in one queue per template id and plays them on the open
// dialog one action at a time. QvAnswerDialog starts an answer, and the calls that add actions
// append to it through g_building, so it has to come first. TakeDialogAnswer hands out the oldest
// answer for an id, and PlayNextAction then turns one action per call into window messages.
// Dialogs without an answer, or still open after its last action, are noted in g_failed until
// QvTakeFailedDialogs or QvClearDialogAnswers empties it.
struct AnswerAction {
    enum Kind { SetText, SetCheck, ChooseItem, Press, Cancel, Call };
    explicit AnswerAction(Kind k) : kind(k) {}
    Kind kind;
    // Zero means the action names no control, so Play neither looks one up nor reports it missing.
    int controlId = 0;
    std::u16string text;
    // The check state for SetCheck and the item index for ChooseItem.
    int value = 0;
    QvDialogAnswerCall call = nullptr;
    void* context = nullptr;
};

class DialogAnswer {
public:
    UINT templateId = 0;
    std::vector<AnswerAction> actions;
    size_t next = 0;
};

namespace {

// A queue stays in the map after its last answer is taken, so a found id can still have nothing to
// give.
std::map<UINT, std::deque<std::shared_ptr<DialogAnswer>>> g_answers;
// Shares ownership with the queue entry that is still being filled; null when actions have nowhere
// to go.
std::shared_ptr<DialogAnswer> g_building;
std::vector<UINT> g_failed;

void AddAction(AnswerAction action)
{
    // An action before any QvAnswerDialog belongs to nobody; it is dropped
    // rather than given to whichever dialog comes first.
    if (g_building) g_building->actions.push_back(std::move(action));
}

void RecordFailure(UINT templateId, const char* why)
{
    g_failed.push_back(templateId);
    std::fprintf(stderr, "dialog %u: %s\n", templateId, why);
}

// Ignores ASCII case, as window class names do: "EDIT" matches "Edit", while "EditX" fails at
// index 4, where the terminator meets the x.
bool IsClass(HWND window, const char16_t* name)
{
    WCHAR buffer[64] = {};
    const int n = GetClassNameW(window, buffer, 64);
    if (n <= 0) return false;
    for (int i = 0;; ++i) {
        char16_t a = buffer[i], b = name[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b) return false;
        if (a == 0) return true;
    }
}

void Notify(HWND dialog, HWND control, WORD code)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

void ChooseItem(HWND dialog, HWND control, int index)
{
    if (IsClass(control, WC_COMBOBOXW)) {
        SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Notify(dialog, control, CBN_SELCHANGE);
        return;
    }
    // A multiple-selection list box takes LB_SETSEL, with the index in the last argument, and adds
    // to what is already selected; LB_SETCURSEL works only on single-selection lists.
    if (GetWindowLongW(control, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
        SendMessageW(control, LB_SETSEL, TRUE, index);
    } else {
        SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    // Selecting by message makes the list send no notification, so the dialog would miss the
    // change without this.
    Notify(dialog, control, LBN_SELCHANGE);
}

// Text set into an edit counts as typed: the edit is modified, and a
// multi-line one, which keeps quiet about text the program sets, tells the
// dialog as typing would.
void SetControlText(HWND dialog, HWND control, const std::u16string& text)
{
    SetWindowTextW(control, text.c_str());
    if (IsClass(control, WC_COMBOBOXW)) {
        // The edit field of a combo box: the dialog hears of the typing.
        if ((GetWindowLongW(control, GWL_STYLE) & 3) != CBS_DROPDOWNLIST) {
            Notify(dialog, control, CBN_EDITUPDATE);
            Notify(dialog, control, CBN_EDITCHANGE);
        }
        return;
    }
    if (!IsClass(control, WC_EDITW)) return;
    SendMessageW(control, EM_SETMODIFY, TRUE, 0);
    // A single-line edit sends these notifications itself when its text is set, so sending them
    // here would tell the dialog twice.
    if (GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE) {
        Notify(dialog, control, EN_UPDATE);
        Notify(dialog, control, EN_CHANGE);
    }
}

void Play(const AnswerAction& a, HWND dialog)
{
    HWND control = a.controlId ? GetDlgItem(dialog, a.controlId) : nullptr;
    switch (a.kind) {
    case AnswerAction::SetText:
        if (control) SetControlText(dialog, control, a.text);
        break;
    case AnswerAction::SetCheck:
        if (control) {
            // The state is set before the click is reported, so a handler that reads the button
            // sees the new value.
            SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(a.value), 0);
            Notify(dialog, control, BN_CLICKED);
        }
        break;
    case AnswerAction::ChooseItem:
        if (control) ChooseItem(dialog, control, a.value);
        break;
    case AnswerAction::Press:
        // A disabled button cannot be pressed, by a user or by a test.
        if (control && IsWindowEnabled(control)) Notify(dialog, control, BN_CLICKED);
        break;
    case AnswerAction::Cancel: {
        // A dialog without a cancel button still gets the command, with a null control handle.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(cancel));
        break;
    }
    case AnswerAction::Call:
        a.call(dialog, a.context);
        break;
    }
    if (a.controlId && !control) {
        std::fprintf(stderr, "dialog: the answer names control %d, which the dialog lacks\n",
                     a.controlId);
    }
}

} // namespace

bool DialogsAnsweredByTests()
{
    return std::strcmp(QvHostName(), "headless") == 0;
}

std::shared_ptr<DialogAnswer> TakeDialogAnswer(UINT templateId)
{
    auto found = g_answers.find(templateId);
    if (found == g_answers.end() || found->second.empty()) {
        RecordFailure(templateId, "opened with no answer registered");
        return nullptr;
    }
    std::shared_ptr<DialogAnswer> answer = found->second.front();
    found->second.pop_front();
    // Actions registered from now on must not extend an answer that a dialog is already using.
    if (answer == g_building) g_building.reset();
    return answer;
}

bool PlayNextAction(DialogAnswer& answer, HWND dialog)
{
    // With two actions, the third call lands here; ending the dialog keeps its modal loop from
    // waiting forever.
    if (answer.next >= answer.actions.size()) {
        RecordFailure(answer.templateId, "still open after its answer");
        EndDialog(dialog, -1);
        return false;
    }
    // The index moves on before the action runs, so if the action leads back into this function,
    // the next action is played instead of the same one again.
    const AnswerAction action = answer.actions[answer.next++];
    Play(action, dialog);
    return true;
}

} // namespace qvplatform

using qvplatform::AnswerAction;

QV_EXTERN_C void QvAnswerDialog(UINT templateId)
{
    auto answer = std::make_shared<qvplatform::DialogAnswer>();
    answer->templateId = templateId;
    qvplatform::g_answers[templateId].push_back(answer);
    qvplatform::g_building = answer;
}

QV_EXTERN_C void QvAnswerSetText(int controlId, LPCWSTR text)
{
    AnswerAction a(AnswerAction::SetText);
    a.controlId = controlId;
    a.text = text ? text : u"";
    qvplatform::AddAction(std::move(a));
}

QV_EXTERN_C void QvAnswerSetCheck(int controlId, UINT check)
{
    AnswerAction a(AnswerAction::SetCheck);
    a.controlId = controlId;
    a.value = static_cast<int>(check);
    qvplatform::AddAction(std::move(a));
}

QV_EXTERN_C void QvAnswerChooseItem(int controlId, int index)
{
    AnswerAction a(AnswerAction::ChooseItem);
    a.controlId = controlId;
    a.value = index;
    qvplatform::AddAction(std::move(a));
}

QV_EXTERN_C void QvAnswerPress(int controlId)
{
    AnswerAction a(AnswerAction::Press);
    a.controlId = controlId;
    qvplatform::AddAction(std::move(a));
}

QV_EXTERN_C void QvAnswerCancel(void)
{
    qvplatform::AddAction(AnswerAction(AnswerAction::Cancel));
}

// The context is kept as a bare pointer and must stay valid until the action is played.
QV_EXTERN_C void QvAnswerCall(QvDialogAnswerCall call, void* context)
{
    if (!call) return;
    AnswerAction a(AnswerAction::Call);
    a.call = call;
    a.context = context;
    qvplatform::AddAction(std::move(a));
}

QV_EXTERN_C void QvClearDialogAnswers(void)
{
    qvplatform::g_answers.clear();
    qvplatform::g_building.reset();
    qvplatform::g_failed.clear();
}

// Counts answers not yet taken, not their actions.
QV_EXTERN_C UINT QvPendingDialogAnswers(void)
{
    size_t n = 0;
    for (const auto& [id, queue] : qvplatform::g_answers) n += queue.size();
    return static_cast<UINT>(n);
}

// Returns the full count whatever the capacity, and empties the list: three failures with room for
// two write two ids and return 3.
QV_EXTERN_C UINT QvTakeFailedDialogs(UINT* ids, UINT capacity)
{
    const UINT n = static_cast<UINT>(qvplatform::g_failed.size());
    for (UINT i = 0; i < n && i < capacity && ids; ++i) ids[i] = qvplatform::g_failed[i];
    qvplatform::g_failed.clear();
    return n;
}
