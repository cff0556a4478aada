// Message boxes: a dialog of the layer, built as a template in memory and
// run by the dialog manager, so that hooks and tests meet it as any other
// modal dialog (tests answer it under QV_DIALOG_MESSAGE_BOX).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/dialog_testing.h"
#include "platform/menu.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"

using qvplatform::FailWith;

namespace {

// The id is both the control's id in the template and the answer of the box: BuildTemplate writes
// it, BoxProc ends the dialog with it, and ShowBox returns it to the caller.
struct BoxButton {
    int id;
    const char16_t* text;
};

constexpr BoxButton kOk{IDOK, u"OK"};
constexpr BoxButton kCancel{IDCANCEL, u"Cancel"};
constexpr BoxButton kAbort{IDABORT, u"&Abort"};
constexpr BoxButton kRetry{IDRETRY, u"&Retry"};
constexpr BoxButton kIgnore{IDIGNORE, u"&Ignore"};
constexpr BoxButton kYes{IDYES, u"&Yes"};
constexpr BoxButton kNo{IDNO, u"&No"};
constexpr BoxButton kTryAgain{IDTRYAGAIN, u"&Try Again"};
constexpr BoxButton kContinue{IDCONTINUE, u"&Continue"};
constexpr BoxButton kHelp{IDHELP, u"Help"};

// Fills the buttons in the order they stand from left to right. Help goes last, so it never shifts
// the index of an answer button: MB_YESNO with MB_HELP gives Yes, No, Help. An unknown type
// returns false and leaves the list as it was.
bool ButtonsOf(UINT style, std::vector<BoxButton>& buttons)
{
    switch (style & MB_TYPEMASK) {
    case MB_OK: buttons = {kOk}; break;
    case MB_OKCANCEL: buttons = {kOk, kCancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {kAbort, kRetry, kIgnore}; break;
    case MB_YESNOCANCEL: buttons = {kYes, kNo, kCancel}; break;
    case MB_YESNO: buttons = {kYes, kNo}; break;
    case MB_RETRYCANCEL: buttons = {kRetry, kCancel}; break;
    case MB_CANCELTRYCONTINUE: buttons = {kCancel, kTryAgain, kContinue}; break;
    default: return false;
    }
    if (style & MB_HELP) buttons.push_back(kHelp);
    return true;
}

// Null means no system icon. MB_USERICON also ends there, but ShowBox handles that style before it
// asks.
LPCWSTR IconOf(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

// What the box procedure needs while the box is open.
struct Box {
    // A shallow copy: the strings still belong to the caller, which is enough because the box is
    // modal and the call outlasts it.
    MSGBOXPARAMSW params{};
    std::vector<BoxButton> buttons;
    // An index into buttons, which ShowBox keeps in range, so BoxProc uses it without a check.
    int defaultIndex = 0;
    HICON icon = nullptr;
};

// Help is a button but not an answer, so counts of the buttons allow for it. Yes/No has 2 buttons
// against a limit of 1 and loses its close command; OK with Help has 2 against a limit of 2 and
// keeps it.
bool HasButton(const Box& box, int id)
{
    return std::any_of(box.buttons.begin(), box.buttons.end(), [id](const BoxButton& b) { return b.id == id; });
}

constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

// The callback takes precedence over the owner; with neither, nothing happens. The HELPINFO lives
// on this stack frame, so its address is good only during the call. The box stays open either way.
void AskForHelp(HWND dialog, const Box& box)
{
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = IDHELP;
    info.hItemHandle = dialog;
    info.dwContextId = box.params.dwContextHelpId;
    GetCursorPos(&info.MousePos);
    if (box.params.lpfnMsgBoxCallback) {
        box.params.lpfnMsgBoxCallback(&info);
    } else if (box.params.hwndOwner) {
        SendMessageW(box.params.hwndOwner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    }
}

// The Box comes in with WM_INITDIALOG and is kept in DWLP_USER. Until then the pointer is null,
// which is why the later cases test it.
INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        box = reinterpret_cast<Box*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        // The template carries the icon item without a title, so the picture has to be set here by
        // handle.
        if (box->icon) SendDlgItemMessageW(dialog, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(box->icon), 0);
        // A box without a way to cancel cannot be closed from its frame.
        if (!HasButton(*box, IDCANCEL) && box->buttons.size() > (HasButton(*box, IDHELP) ? 2u : 1u))
            EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        if (box->params.dwStyle & MB_SETFOREGROUND) SetForegroundWindow(dialog);
        if (box->params.dwStyle & MB_NOFOCUS) return FALSE;
        // The default button need not be the first one, so focus is set by hand; returning FALSE
        // keeps the dialog manager from moving it to the first tab stop.
        SetFocus(GetDlgItem(dialog, box->buttons[static_cast<size_t>(box->defaultIndex)].id));
        return FALSE;
    }
    case WM_COMMAND: {
        if (!box) return FALSE;
        const int id = LOWORD(wParam);
        // This test must come before the general one below: Help is in the list too, and would
        // otherwise close the box with IDHELP as its answer.
        if (id == IDHELP && HasButton(*box, IDHELP)) {
            AskForHelp(dialog, *box);
            return TRUE;
        }
        if (HasButton(*box, id)) {
            EndDialog(dialog, id);
            return TRUE;
        }
        // Esc: a box with a single OK button answers OK; one without a
        // Cancel button stays open.
        if (id == IDCANCEL && box->buttons.front().id == IDOK && !HasButton(*box, IDCANCEL) &&
            box->buttons.size() == 1 + (HasButton(*box, IDHELP) ? 1u : 0u)) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Any other command counts as handled and leaves the box open, such as Esc in a Yes/No
        // box.
        return TRUE;
    }
    // Asks for help in the same way as the Help button, whether or not the box has one.
    case WM_HELP:
        if (box) AskForHelp(dialog, *box);
        return TRUE;
    default: return FALSE;
    }
}

// ---- the template ----------------------------------------------------------

using TemplateWriter = qvplatform::DialogTemplateWriter;

// Face and size serve both BoxFont, which measures, and the template, which shows. If they
// differed, the measured text would no longer fit its control.
constexpr char16_t kFace[] = u"MS Shell Dlg";
constexpr WORD kPointSize = 8;
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;

// A negative height asks for the character height rather than the cell height: 8 points at 96 dpi
// give -11. The caller must delete the font.
HFONT BoxFont()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return CreateFontW(-MulDiv(kPointSize, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       kFace);
}

// DT_CALCRECT grows the rectangle instead of drawing. An empty text is measured as one space, so
// it still has the height of a line. The old font is selected back so that the caller can delete
// this one.
SIZE MeasureText(HFONT font, const std::u16string& text, int maxWidth, UINT format)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, font);
    RECT r{0, 0, maxWidth, 0};
    DrawTextW(screen, text.empty() ? u" " : text.c_str(), text.empty() ? 1 : static_cast<int>(text.size()), &r,
              format | DT_CALCRECT);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The box laid out in pixels of its font, then written in dialog units.
std::vector<BYTE> BuildTemplate(const Box& box, const std::u16string& text, const std::u16string& caption)
{
    HFONT font = BoxFont();
    const SIZE units = qvplatform::DialogUnitsOfFont(font);
    // Four horizontal units span units.cx pixels and eight vertical ones units.cy. Rounding up
    // keeps a control from becoming smaller than its content: with cx 6, 100 pixels become 67
    // units, which is 100.5 pixels, where 66 would give only 99.
    const auto toX = [&](int px) { return static_cast<LONG>((px * 4 + units.cx - 1) / units.cx); };
    const auto toY = [&](int px) { return static_cast<LONG>((px * 8 + units.cy - 1) / units.cy); };
    const auto fromX = [&](int dlu) { return MulDiv(dlu, units.cx, 4); };
    const auto fromY = [&](int dlu) { return MulDiv(dlu, units.cy, 8); };
    const UINT style = box.params.dwStyle;
    const UINT textFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | ((style & MB_RIGHT) ? DT_RIGHT : DT_LEFT);

    const int margin = fromX(7);
    const int buttonWidth = fromX(50), buttonHeight = fromY(14), buttonGap = fromX(4);
    const int iconSize = box.icon ? GetSystemMetrics(SM_CXICON) : 0;
    const int iconGap = box.icon ? fromX(7) : 0;
    // Text wraps at about half the screen, but never below 150 units, so a narrow screen still
    // leaves a usable column.
    const int maxTextWidth = std::max(fromX(150), GetSystemMetrics(SM_CXSCREEN) / 2 - 2 * margin - iconSize);
    SIZE textSize = MeasureText(font, text, maxTextWidth, textFormat);
    // A text taller than the screen is cut, as the box could not show it.
    textSize.cy = std::min<LONG>(textSize.cy, std::max(fromY(8), GetSystemMetrics(SM_CYSCREEN) - fromY(60)));
    const SIZE captionSize = MeasureText(font, caption, GetSystemMetrics(SM_CXSCREEN), DT_SINGLELINE | DT_NOPREFIX);
    DeleteObject(font);
    const int count = static_cast<int>(box.buttons.size());
    // There is one gap fewer than there are buttons: three buttons of 75 pixels with gaps of 6
    // take 237.
    const int buttonsWidth = count * buttonWidth + (count - 1) * buttonGap;
    const int contentWidth = iconSize + iconGap + textSize.cx;
    // The widest of content, button row and caption decides, so a short text under a long caption
    // still gets a wide box.
    int clientWidth = std::max({contentWidth, buttonsWidth, captionSize.cx + fromX(20)}) + 2 * margin;
    clientWidth = std::min(clientWidth, GetSystemMetrics(SM_CXSCREEN));
    const int contentHeight = std::max<int>(iconSize, textSize.cy);
    const int buttonsTop = margin + contentHeight + fromY(10);
    const int clientHeight = buttonsTop + buttonHeight + fromY(7);

    TemplateWriter w;
    const DWORD exStyle = ((style & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0) |
                          ((style & MB_RTLREADING) ? (WS_EX_RTLREADING | WS_EX_LAYOUTRTL) : 0);
    // DS_SETFONT promises the font fields written after the caption, and DS_CENTER makes the zero
    // position below irrelevant.
    const DWORD boxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_NOIDLEMSG;
    // Must equal the number of Item calls below: the buttons, the text and, if there is one, the
    // icon.
    const WORD items = static_cast<WORD>(count + 1 + (box.icon ? 1 : 0));
    // The header of an extended dialog template, recognised by version 1 and signature 0xFFFF. The
    // fields have a fixed order and width, so none can be moved or left out.
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(0);
    w.Dword(exStyle);
    w.Dword(boxStyle);
    w.Word(items);
    w.Word(0);
    w.Word(0);
    w.Word(static_cast<WORD>(toX(clientWidth)));
    w.Word(static_cast<WORD>(toY(clientHeight)));
    w.Word(0); // no menu
    w.Word(0); // the dialog class
    w.Text(caption);
    w.Word(kPointSize);
    w.Word(FW_NORMAL);
    w.Bytes().push_back(0);
    w.Bytes().push_back(DEFAULT_CHARSET);
    w.Text(kFace);
    if (box.icon) {
        w.Item(SS_ICON, 0, RECT{toX(margin), toY(margin), toX(margin + iconSize), toY(margin + iconSize)}, kIconId,
               kStaticClass, u"");
    }
    // The text stands beside the icon, centred on it when it is shorter.
    const int textLeft = margin + iconSize + iconGap;
    const int textTop = margin + std::max<int>(0, (contentHeight - textSize.cy) / 2);
    // The text control takes all the width left beside the icon, so right-aligned text reaches the
    // margin even when the buttons or caption made the box wider.
    const int textWidth = std::max<int>(textSize.cx, clientWidth - textLeft - margin);
    // SS_NOPREFIX matches the DT_NOPREFIX used for measuring: an ampersand in the text is shown as
    // it is.
    const DWORD textStyle = SS_NOPREFIX | SS_EDITCONTROL | ((style & MB_RIGHT) ? SS_RIGHT : SS_LEFT) | WS_GROUP;
    w.Item(textStyle, (style & MB_RTLREADING) ? WS_EX_RTLREADING : 0,
           RECT{toX(textLeft), toY(textTop), toX(textLeft + textWidth), toY(textTop + textSize.cy)}, kTextId,
           kStaticClass, text);
    // The buttons in a row, centred under the text.
    int x = (clientWidth - buttonsWidth) / 2;
    for (int i = 0; i < count; ++i) {
        const BoxButton& b = box.buttons[static_cast<size_t>(i)];
        DWORD buttonStyle = (i == box.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP;
        // The first button starts a new group, so the arrow keys move among the buttons only.
        if (i == 0) buttonStyle |= WS_GROUP;
        // Position and size are converted apart. Rounding their sum instead could make buttons of
        // equal pixel width differ by one unit, depending on x.
        w.Item(buttonStyle, 0,
               RECT{toX(x), toY(buttonsTop), toX(x) + toX(buttonWidth), toY(buttonsTop) + toY(buttonHeight)},
               static_cast<DWORD>(b.id), kButtonClass, b.text);
        x += buttonWidth + buttonGap;
    }
    w.Align();
    return std::move(w.Bytes());
}

// Takes only windows that are enabled now, so that one disabled earlier for another reason is not
// enabled when the box closes.
BOOL CALLBACK CollectEnabled(HWND window, LPARAM list)
{
    if (IsWindowVisible(window) && IsWindowEnabled(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Checks style and owner before anything is built, then lays out the template and runs it. The
// result is the id of the chosen button, or 0 on failure.
int ShowBox(const MSGBOXPARAMSW& params)
{
    Box box;
    box.params = params;
    if (!ButtonsOf(params.dwStyle, box.buttons)) return FailWith(ERROR_INVALID_MSGBOX_STYLE, 0);
    if (params.hwndOwner && !IsWindow(params.hwndOwner)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    // MB_DEFBUTTON2 is 0x100 and gives index 1. An index past the last button falls back to the
    // first: MB_DEFBUTTON4 gives 3, which a box of two buttons does not have.
    const int wanted = static_cast<int>((params.dwStyle & MB_DEFMASK) >> 8);
    box.defaultIndex = wanted < static_cast<int>(box.buttons.size()) ? wanted : 0;
    // The caller's icon is loaded from its own instance, the system icons from none. Without an
    // icon name the box simply has no icon.
    if ((params.dwStyle & MB_ICONMASK) == MB_USERICON) {
        if (params.lpszIcon) box.icon = LoadIconW(params.hInstance, params.lpszIcon);
    } else if (LPCWSTR icon = IconOf(params.dwStyle)) {
        box.icon = LoadIconW(nullptr, icon);
    }
    const std::u16string text = params.lpszText ? std::u16string(qvplatform::WideView(params.lpszText)) : u"";
    const std::u16string caption =
        params.lpszCaption ? std::u16string(qvplatform::WideView(params.lpszCaption)) : u"Error";
    const std::vector<BYTE> bytes = BuildTemplate(box, text, caption);

    // A task-modal box without an owner holds every window of the program
    // still while it is open.
    std::vector<HWND> held;
    if (!params.hwndOwner && (params.dwStyle & MB_MODEMASK) == MB_TASKMODAL) {
        // The list is made before the dialog exists, so the box never disables itself.
        EnumWindows(CollectEnabled, reinterpret_cast<LPARAM>(&held));
        for (HWND w : held) EnableWindow(w, FALSE);
    }
    // The template bytes and the Box are locals passed by address; they stay valid because this
    // call returns only when the dialog has ended.
    const INT_PTR result = qvplatform::DialogBoxIndirectAnsweredAs(
        params.hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), params.hwndOwner, BoxProc,
        reinterpret_cast<LPARAM>(&box), QV_DIALOG_MESSAGE_BOX);
    // A held window may have been destroyed while the box was open, hence the check.
    for (HWND w : held)
        if (IsWindow(w)) EnableWindow(w, TRUE);
    // The dialog manager reports failure as 0 or -1, and callers of a message box expect 0 for
    // both.
    if (result <= 0) return 0;
    return static_cast<int>(result);
}

} // namespace

QV_EXTERN_C int WINAPI MessageBoxIndirectW(LPCMSGBOXPARAMSW params)
{
    if (!params || params->cbSize < sizeof(MSGBOXPARAMSW)) return FailWith(ERROR_INVALID_PARAMETER, 0);
    return ShowBox(*params);
}

// The fields not set here stay zero: there is no callback, so help goes to the owner, and no icon
// name, so MB_USERICON shows none.
QV_EXTERN_C int WINAPI MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD language)
{
    MSGBOXPARAMSW params{};
    params.cbSize = sizeof params;
    params.hwndOwner = owner;
    params.lpszText = text;
    params.lpszCaption = caption;
    params.dwStyle = type;
    params.dwLanguageId = language;
    return ShowBox(params);
}

QV_EXTERN_C int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return MessageBoxExW(owner, text, caption, type, 0);
}
