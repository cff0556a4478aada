/*
 * Keeps the sheets of a workbook being imported in one global list, lets the user choose among
 * them, tests number-format texts for date and time patterns, and escapes text for XML. The list
 * must be allocated before names are added; without it, adding and asking both answer false. The
 * dialog gets no pointer to the list: its procedure fills the list box from g_list and stores the
 * chosen index back there, where AskWorksheet reads it once the dialog closes. The format tests
 * and the escaping do not touch the list.
 */
#include "app/io/excel_common.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/base/code_page.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/icon_buttons.h"
#include "app/base/messages.h"
#include "app/io/io_services.h"
#include "lang/worksheet_ids.h"
#include "lang/io_ids.h"
#include "platform/controls.h"

namespace {

// The Help button's icon and its kind of icon button.
constexpr int32_t kHelpIcon = 25;
constexpr int32_t kHelpButtonKind = 2;
constexpr uint32_t kEscapeWork = 1024;

// One list at a time, and only while an import runs.
WorksheetChoiceList* g_list = nullptr;

WCHAR Upper(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

// Only the searched text is folded, and only a to z, so a pattern must be given in capitals or its
// letters can never match. An empty pattern matches nothing.
bool ContainsFolded(WideView text, const char16_t* what)
{
    const std::u16string_view hay = text.view();
    const size_t n = std::char_traits<char16_t>::length(what);
    if (n == 0 || hay.size() < n) return false;
    for (size_t i = 0; i + n <= hay.size(); ++i) {
        size_t k = 0;
        while (k < n && Upper(hay[i + k]) == what[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

bool AnyOf(WideView text, std::initializer_list<const char16_t*> patterns)
{
    if (text.length() == 0) return false;
    for (const char16_t* p : patterns)
        if (ContainsFolded(text, p)) return true;
    return false;
}

void AcceptChoice(HWND dialog)
{
    const LRESULT chosen = SendMessageW(GetDlgItem(dialog, IDC_WORKSHEET_LIST), LB_GETCURSEL, 0, 0);
    // No line chosen keeps the dialog open for the user to choose one.
    if (chosen < 0 || g_list == nullptr || chosen >= g_list->Count) return;
    // The line number serves directly as the index into Entries, which holds only while the list
    // box keeps its lines in the order they were added.
    g_list->Selected = static_cast<int32_t>(chosen);
    EndDialog(dialog, IDOK);
}

void FillWorksheetListBox(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_WORKSHEET_LIST);
    for (int32_t i = 0; g_list != nullptr && i < g_list->Count; ++i)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_list->Entries[i].Name));
    // The first line starts out selected, so OK works without a click.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
}

} // namespace

bool AllocateWorksheetList()
{
    // Any list left from before is dropped first, so each allocation starts empty.
    FreeWorksheetList();
    g_list = new (std::nothrow) WorksheetChoiceList;
    if (g_list == nullptr) {
        ShowOutOfMemoryError(ImportOwnerWindow());
        return false;
    }
    // Plain new leaves the members of this struct uninitialised; the zeroing gives Count its
    // starting value.
    std::memset(g_list, 0, sizeof *g_list);
    g_list->Selected = -1;
    return true;
}

void FreeWorksheetList()
{
    delete g_list;
    g_list = nullptr;
}

bool AddWorksheetName(WideView name, uint32_t position)
{
    if (g_list == nullptr || g_list->Count >= kWorksheetChoiceEntries) return false;
    WorksheetChoiceEntry& entry = g_list->Entries[g_list->Count++];
    const std::u16string_view text = name.view();
    // One place stays for the terminator: a name of 300 characters is cut to 261, and the zero
    // goes to Name[261].
    const size_t n = text.size() < kWorksheetNameLength ? text.size() : kWorksheetNameLength;
    std::memcpy(entry.Name, text.data(), n * sizeof(WCHAR));
    entry.Name[n] = 0;
    entry.Position = position;
    return true;
}

int32_t GetWorksheetCount() { return g_list ? g_list->Count : 0; }

bool AskWorksheet(WideSpan name, uint32_t& position)
{
    if (g_list == nullptr || g_list->Count < 1) return false;
    int32_t chosen = 0;
    if (g_list->Count > 1) {
        CloseSplashForImport();
        const DialogShellServices& shell = GetDialogShellServices();
        // The help id in force is saved here and put back right after the dialog, before the
        // result is tested, so cancelling restores it too.
        const int32_t earlierHelpId = shell.CurrentHelpId ? shell.CurrentHelpId() : 0;
        if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(kWorksheetHelpId);
        g_list->Selected = -1;
        const int32_t result = RunDialog(ImportOwnerWindow(), WorksheetDialogProc, IDD_SELECT_WORKSHEET, 0, 0);
        if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(earlierHelpId);
        // The list and the index are checked again because the dialog runs a message loop between
        // setting Selected and reading it.
        if (result != IDOK || g_list == nullptr || g_list->Selected < 0 || g_list->Selected >= g_list->Count)
            return false;
        chosen = g_list->Selected;
    }
    const WorksheetChoiceEntry& entry = g_list->Entries[chosen];
    CopyStringTerminated(name, WideView(entry.Name));
    position = entry.Position;
    return true;
}

INT_PTR CALLBACK WorksheetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kWorksheetDialogSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG:
        FillWorksheetListBox(dialog);
        InitHoverButton(dialog, kHelpIcon, IDC_DIALOG_HELP, kHelpButtonKind);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: AcceptChoice(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_DIALOG_HELP: {
            const DialogShellServices& shell = GetDialogShellServices();
            if (shell.ShowHelpTopic != nullptr) shell.ShowHelpTopic(kWorksheetHelpId);
            return TRUE;
        }
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// "MM" alone is no pattern, as it can also mean minutes: "mm:ss" is no date but passes the time
// test through "SS", while "d-mmm" is a date through "MMM".
bool IsDateFormatText(WideView format) { return AnyOf(format, {u"YY", u"DD", u"M/D", u"MMM"}); }

bool IsTimeFormatText(WideView format) { return AnyOf(format, {u"HH", u"SS", u"H:M"}); }

bool IsDateFormatTextAnsi(AnsiView format)
{
    FixedString<kNameCapacity> wide;
    AnsiToWide(format, wide);
    return IsDateFormatText(wide);
}

bool IsTimeFormatTextAnsi(AnsiView format)
{
    FixedString<kNameCapacity> wide;
    AnsiToWide(format, wide);
    return IsTimeFormatText(wide);
}

void WriteXmlEscapedText(WideSpan text)
{
    WCHAR work[kEscapeWork] = {};
    uint32_t out = 0;
    const uint32_t length = text.length();
    // Must come before the subtraction below, which would wrap around for a capacity of 0.
    if (text.capacity() == 0) return;
    const uint32_t room = std::min<uint32_t>(kEscapeWork - 1, text.capacity() - 1);
    for (uint32_t i = 0; i < length; ++i) {
        const WCHAR c = text.data()[i];
        const char16_t* piece = c == u'<' ? u"&lt;" : c == u'>' ? u"&gt;" : c == u'&' ? u"&amp;" : nullptr;
        const size_t n = piece ? std::char_traits<char16_t>::length(piece) : 1;
        // An escape is never cut in half: what does not fit ends the text.
        if (out + n > room) break;
        if (piece) {
            std::memcpy(work + out, piece, n * sizeof(WCHAR));
        } else {
            work[out] = c;
        }
        out += static_cast<uint32_t>(n);
    }
    work[out] = 0;
    // The result is built in work and copied back last, since escapes are longer than what they
    // replace and would overwrite characters not yet read.
    CopyStringTerminated(text, WideView(work));
}
