// The folder browser. A dialog of the layer, made in memory, with the
// caller's title and the folder's path in an edit field; tests answer it
// under QV_DIALOG_BROWSE_FOLDER. Under a display host the desktop's folder
// chooser is shown in front of the same dialog, hidden, which still hears
// the caller's callback and checks the choice. The answer is an item list of
// one item that holds the folder's path.
#include "platform/shell/folder_browser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/dialog_testing.h"
#include "platform/shell.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"

using qvplatform::FromLinuxPath;
using qvplatform::ToLinuxPath;
using qvplatform::WideView;

namespace {

// Lets the user pick a folder and hands it back as an item list. SHBrowseForFolderW puts a Browse
// record on its stack and passes its address to BrowseProc as the dialog's creation parameter, so
// the record has to outlive the dialog. Whichever way the dialog runs, the choice goes through the
// edit field and TakeChoice, which alone fills in the chosen path. Only an IDOK result leads on to
// ItemListOf, whose layout SHGetPathFromIDListW reads back. This pointer selects between the
// visible dialog and RunWithChooser.
qvplatform::FolderChooser g_chooser = nullptr;

struct Browse {
    LPBROWSEINFOW info = nullptr;
    std::string chosen; // the folder taken (Linux path)
};

// Ordinals that a dialog template accepts in place of the names of the system's window classes.
constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
constexpr int kTitle = 0x0440; // stc1

// Writes an extended dialog template field by field; the dialog code reads it by position, so the
// order and width of the writes must not change. A hidden dialog differs only in lacking
// WS_VISIBLE.
std::vector<BYTE> DialogTemplate(const std::u16string& title, bool visible)
{
    qvplatform::DialogTemplateWriter w;
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(0);
    w.Dword(0);
    w.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | (visible ? WS_VISIBLE : 0));
    // The number of controls, which must match the Item calls below.
    w.Word(4);
    w.Word(0);
    w.Word(0);
    w.Word(240);
    w.Word(66);
    w.Word(0);
    w.Word(0);
    w.Text(u"Browse for Folder");
    // The font fields, from the point size to the face name, are expected because DS_SETFONT is in
    // the style; without that bit they would be read as the first control.
    w.Word(8);
    w.Word(FW_NORMAL);
    w.Bytes().push_back(0);
    w.Bytes().push_back(DEFAULT_CHARSET);
    w.Text(u"MS Shell Dlg");
    w.Item(SS_LEFT | SS_NOPREFIX, 7, 7, 226, 16, kTitle, kStatic, title);
    w.Item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 26, 226, 12, edt1, kEdit, u"");
    w.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 129, 45, 50, 14, IDOK, kButton, u"OK");
    w.Item(BS_PUSHBUTTON | WS_TABSTOP, 183, 45, 50, 14, IDCANCEL, kButton, u"Cancel");
    w.Align();
    return std::move(w.Bytes());
}

// Reads the edit field at its current length. The buffer has one unit more for the terminating
// zero, which the final resize cuts off; a missing or empty field gives an empty string.
std::u16string FieldText(HWND dialog)
{
    const HWND field = GetDlgItem(dialog, edt1);
    const int n = field ? GetWindowTextLengthW(field) : 0;
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    if (n > 0) GetWindowTextW(field, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(0, n)));
    return text;
}

// Drops trailing slashes but keeps a lone "/", so the root does not turn into an empty path.
std::string Normalised(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsFolder(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// OK: the field must name an existing folder; false keeps the dialog open.
bool TakeChoice(Browse& b, HWND dialog)
{
    const std::u16string typed = FieldText(dialog);
    // An empty field is refused without a message.
    if (typed.empty()) return false;
    std::string path = ToLinuxPath(typed);
    // A relative name is taken from the current folder, so the stored choice does not depend on a
    // later change of that folder.
    if (path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
    }
    path = Normalised(path);
    if (!IsFolder(path)) {
        MessageBoxW(dialog, (FromLinuxPath(path) + u"\nThe folder does not exist.").c_str(), u"Browse for Folder",
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    b.chosen = path;
    return true;
}

INT_PTR CALLBACK BrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the record, which is why WM_COMMAND checks it first.
    auto* b = reinterpret_cast<Browse*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        b = reinterpret_cast<Browse*>(lParam);
        // Stored before the caller's callback runs, since the callback may send messages that come
        // back into this procedure.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) SetDlgItemTextW(dialog, edt1, FromLinuxPath(cwd).c_str());
        // The current folder is already in the field here, so a callback that answers with
        // BFFM_SETSELECTIONW replaces it with its own start folder.
        if (b->info->lpfn) b->info->lpfn(dialog, BFFM_INITIALIZED, 0, b->info->lParam);
        return TRUE;
    }
    case BFFM_SETSELECTIONW:
        // lParam: a path (wParam TRUE) or an item list.
        if (lParam) {
            const std::u16string path =
                wParam ? std::u16string(WideView(reinterpret_cast<LPCWSTR>(lParam))) : std::u16string();
            WCHAR fromList[MAX_PATH];
            if (wParam)
                SetDlgItemTextW(dialog, edt1, path.c_str());
            else if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), fromList))
                SetDlgItemTextW(dialog, edt1, fromList);
        }
        return TRUE;
    case WM_COMMAND:
        if (!b) return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            if (TakeChoice(*b, dialog)) EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// The desktop's chooser in front of the hidden dialog.
INT_PTR RunWithChooser(Browse& b, const std::vector<BYTE>& hidden)
{
    LPBROWSEINFOW info = b.info;
    HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(hidden.data()),
                                             info->hwndOwner, BrowseProc, reinterpret_cast<LPARAM>(&b));
    if (!dialog) return -1;
    // As with a modal dialog, the whole top-level window is disabled, not just the child window
    // the caller may have passed.
    HWND owner = info->hwndOwner ? GetAncestor(info->hwndOwner, GA_ROOT) : nullptr;
    // Remembered so that an owner the caller had already disabled is not enabled at the end.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    INT_PTR result = IDCANCEL;
    for (;;) {
        qvplatform::FolderChooserRequest request;
        request.owner = info->hwndOwner;
        request.title = info->lpszTitle ? std::u16string(WideView(info->lpszTitle)) : u"";
        // The chooser starts from the field, which holds the folder set by the callback or, after
        // a refused choice, the one refused.
        request.folder = Normalised(ToLinuxPath(FieldText(dialog)));
        if (!g_chooser(request)) break;
        SetDlgItemTextW(dialog, edt1, FromLinuxPath(request.folder).c_str());
        // A refused choice opens the chooser again; only a valid folder or a cancel leaves the
        // loop.
        if (TakeChoice(b, dialog)) {
            result = IDOK;
            break;
        }
    }
    // The owner is enabled before the dialog is destroyed, so that it can take the activation
    // back. It may have been destroyed while the chooser was open, hence IsWindow.
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    return result;
}

// One item holding the path in UTF-16, then the list's terminating zero.
PIDLIST_ABSOLUTE ItemListOf(const std::u16string& path)
{
    // The item's size counts its own two bytes and the path's terminating zero: "/a" gives 2 + 3 *
    // 2 = 8, and the block takes 10 bytes with the end mark. The size has to fit in a USHORT, so a
    // path of more than 32765 units gives nullptr.
    const size_t bytes = sizeof(USHORT) + (path.size() + 1) * sizeof(WCHAR);
    if (bytes > 0xFFFF) return nullptr;
    // The block passes to the caller, who releases it with CoTaskMemFree.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(bytes + sizeof(USHORT)));
    if (!block) return nullptr;
    const USHORT cb = static_cast<USHORT>(bytes);
    std::memcpy(block, &cb, sizeof cb);
    std::memcpy(block + sizeof cb, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    const USHORT end = 0;
    std::memcpy(block + bytes, &end, sizeof end);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

} // namespace

namespace qvplatform {

void SetFolderChooser(FolderChooser chooser) { g_chooser = chooser; }

} // namespace qvplatform

QV_EXTERN_C PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW info)
{
    if (!info) return nullptr;
    Browse b;
    b.info = info;
    const std::u16string title = info->lpszTitle ? std::u16string(WideView(info->lpszTitle)) : u"";
    // The template is a temporary that lives until the end of this statement, and both ways return
    // only when the dialog is done with it.
    const INT_PTR result =
        g_chooser ? RunWithChooser(b, DialogTemplate(title, false))
                  : qvplatform::DialogBoxIndirectAnsweredAs(nullptr,
                                                            reinterpret_cast<LPCDLGTEMPLATEW>(
                                                                DialogTemplate(title, true).data()),
                                                            info->hwndOwner, BrowseProc, reinterpret_cast<LPARAM>(&b),
                                                            QV_DIALOG_BROWSE_FOLDER);
    if (result != IDOK) return nullptr;
    const std::u16string path = FromLinuxPath(b.chosen);
    PIDLIST_ABSOLUTE list = ItemListOf(path);
    if (list && info->pszDisplayName) {
        const size_t slash = path.find_last_of(u'/');
        // The display name is the last part of the path, "music" for "/srv/music"; the root has no
        // such part and is shown as "/".
        const std::u16string name = slash == std::u16string::npos || path.size() == 1 ? path : path.substr(slash + 1);
        qvplatform::CopyToBuffer(name, info->pszDisplayName, MAX_PATH);
    }
    return list;
}

QV_EXTERN_C BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path)
{
    if (!path) return FALSE;
    // Emptied first, so that a failure below leaves an empty string in the caller's buffer.
    path[0] = 0;
    if (!list) return FALSE;
    const auto* bytes = reinterpret_cast<const BYTE*>(list);
    USHORT cb = 0;
    std::memcpy(&cb, bytes, sizeof cb);
    // Four bytes hold the size and at most one unit, which leaves no room for a path and its zero;
    // the end mark of an empty list, with size 0, stops here too.
    if (cb <= sizeof cb + sizeof(WCHAR)) return FALSE;
    const size_t units = (cb - sizeof cb) / sizeof(WCHAR);
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), bytes + sizeof cb, units * sizeof(WCHAR));
    // The units read include the stored zero: a size of 8 gives 3 units, cut back to the 2 of
    // "/a".
    text.resize(std::find(text.begin(), text.end(), u'\0') - text.begin());
    // The caller's buffer is taken to hold MAX_PATH units, so the path may have at most MAX_PATH -
    // 1 before its zero.
    if (text.empty() || text.size() >= MAX_PATH) return FALSE;
    std::copy(text.begin(), text.end(), path);
    path[text.size()] = 0;
    return TRUE;
}
