/*
 * Asks in a modal dialog whether a text file is separated or fixed, and which character separates
 * it. RunTextFileTypeDialog puts the caller's values in g_state, the dialog procedure shows them,
 * and OK writes the answer back there through AcceptTextFileType. The caller's variables change
 * only after IDOK. In between, KeepOneChecked holds each group of buttons to one choice.
 */
#include "app/shell/text_file_type_dialog.h"

#include "app/base/dialog_runner.h"
#include "app/base/icon_buttons.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/shell/splash_screen.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/user.h"

namespace {

constexpr int32_t kHelpIcon = 25;
constexpr int32_t kHelpButtonKind = 2;
constexpr int32_t kSeparatedKind = 1;
constexpr int32_t kFixedKind = 2;

// The separators with a button of their own, in the order OK tests them.
struct NamedSeparator {
    int32_t button;
    WCHAR character;
};
constexpr NamedSeparator kNamedSeparators[] = {
    {IDC_TEXT_SEPARATOR_COMMA, u','},
    {IDC_TEXT_SEPARATOR_TAB, u'\t'},
    {IDC_TEXT_SEPARATOR_SPACE, u' '},
    {IDC_TEXT_SEPARATOR_SEMICOLON, u';'},
};

// The two values while the dialog is open; it is modal and never opens
// over itself.
struct TextFileTypeState {
    int32_t kind = 0;
    WCHAR separator = 0;
};
TextFileTypeState g_state;

bool Checked(HWND dialog, int32_t button)
{
    return IsDlgButtonChecked(dialog, button) == BST_CHECKED;
}

void InitTextFileTypeDialog(HWND dialog)
{
    InitHoverButton(dialog, kHelpIcon, IDC_DIALOG_HELP, kHelpButtonKind);
    if (g_state.kind == kSeparatedKind) CheckDlgButton(dialog, IDC_TEXT_FILE_SEPARATED, BST_CHECKED);
    if (g_state.kind == kFixedKind) CheckDlgButton(dialog, IDC_TEXT_FILE_FIXED, BST_CHECKED);
    // Other is the fallback: ';' checks the semicolon button, while '|' leaves Other checked and
    // goes into the text box. A separator of 0 also checks Other, with nothing put in the box.
    int32_t button = IDC_TEXT_SEPARATOR_OTHER;
    for (const NamedSeparator& named : kNamedSeparators)
        if (named.character == g_state.separator) button = named.button;
    CheckDlgButton(dialog, button, BST_CHECKED);
    // The separator is a single WCHAR, so the box takes one character.
    SendDlgItemMessageW(dialog, IDC_TEXT_SEPARATOR_CHAR, EM_LIMITTEXT, 1, 0);
    if (button == IDC_TEXT_SEPARATOR_OTHER && g_state.separator != 0) {
        const WCHAR text[2] = {g_state.separator, 0};
        SetDlgItemTextW(dialog, IDC_TEXT_SEPARATOR_CHAR, text);
    }
}

constexpr int32_t kSeparatorButtons[] = {IDC_TEXT_SEPARATOR_COMMA, IDC_TEXT_SEPARATOR_SEMICOLON,
                                         IDC_TEXT_SEPARATOR_TAB, IDC_TEXT_SEPARATOR_SPACE,
                                         IDC_TEXT_SEPARATOR_OTHER};
constexpr int32_t kKindButtons[] = {IDC_TEXT_FILE_SEPARATED, IDC_TEXT_FILE_FIXED};

// A button checked, however it came to be (a click, a keyboard move, a
// message), leaves the others of its group unchecked, so that OK reads one
// answer.
template <size_t N>
bool KeepOneChecked(HWND dialog, const int32_t (&group)[N], int32_t clicked)
{
    bool member = false;
    for (const int32_t button : group) member = member || button == clicked;
    // The answer says whether the button belongs to the group, not whether something changed; a
    // member that is not checked leaves the others as they are.
    if (!member || !Checked(dialog, clicked)) return member;
    for (const int32_t button : group)
        if (button != clicked) CheckDlgButton(dialog, button, BST_UNCHECKED);
    return true;
}

// OK: the dialog closes only on a complete answer; a separated file needs
// a separator.
bool AcceptTextFileType(HWND dialog)
{
    int32_t kind = 0;
    if (Checked(dialog, IDC_TEXT_FILE_SEPARATED)) kind = kSeparatedKind;
    else if (Checked(dialog, IDC_TEXT_FILE_FIXED)) kind = kFixedKind;
    if (kind == 0) return false;
    WCHAR separator = 0;
    bool named = false;
    for (const NamedSeparator& each : kNamedSeparators) {
        if (Checked(dialog, each.button)) {
            separator = each.character;
            named = true;
            break;
        }
    }
    if (!named && Checked(dialog, IDC_TEXT_SEPARATOR_OTHER)) {
        WCHAR text[2] = {};
        GetDlgItemTextW(dialog, IDC_TEXT_SEPARATOR_CHAR, text, 2);
        separator = text[0];
    }
    // The separator is 0 here when no separator button is checked or the Other box is empty. A
    // fixed file passes with 0. g_state is written only after this test, so a refused OK leaves it
    // as it was.
    if (kind == kSeparatedKind && separator == 0) return false;
    g_state.kind = kind;
    g_state.separator = separator;
    return true;
}

} // namespace

bool RunTextFileTypeDialog(int32_t& kind, WCHAR& separator)
{
    if (SplashWindow != nullptr) CloseSplashScreen(false);
    g_state.kind = kind;
    g_state.separator = separator;
    // The help id is swapped while the dialog runs and put back before the result is tested, so
    // Cancel restores it too.
    const int32_t earlierHelpId = CurrentHelpId;
    CurrentHelpId = kTextFileTypeHelpId;
    const int32_t result = RunDialog(MainWindow, TextFileTypeDialogProc, IDD_TEXT_FILE_TYPE, 0, 0);
    CurrentHelpId = earlierHelpId;
    if (result != IDOK) return false;
    kind = g_state.kind;
    separator = g_state.separator;
    return true;
}

INT_PTR CALLBACK TextFileTypeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // The shared routine sees the message first; if it takes it, its result is returned and the
    // cases below are skipped.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kTextFileTypeDialogSlot, result))
        return result;
    switch (message) {
    case WM_INITDIALOG: InitTextFileTypeDialog(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // A refused answer leaves the dialog open, and the command still counts as handled.
            if (AcceptTextFileType(dialog)) EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_DIALOG_HELP: ShowHelpTopic(kTextFileTypeHelpId); return TRUE;
        default:
            // Notifications other than clicks, such as EN_CHANGE from the text box, are left
            // unhandled.
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            return KeepOneChecked(dialog, kSeparatorButtons, LOWORD(wParam)) ||
                           KeepOneChecked(dialog, kKindButtons, LOWORD(wParam))
                       ? TRUE
                       : FALSE;
        }
    default: return FALSE;
    }
}
