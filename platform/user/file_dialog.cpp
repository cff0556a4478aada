// The Open and Save dialogs. The dialog is one of the layer's own, built as
// a template in memory with the controls a hook names (the file name field,
// the file types list, the Help button that programs relabel as their
// options button); the program's hook is its child dialog and hears the
// usual notifications. Tests answer it as any modal dialog (under
// QV_DIALOG_OPEN_FILE / QV_DIALOG_SAVE_FILE). Under a display host the
// desktop's chooser is shown instead, and the layer's dialog, hidden, takes
// its choice through the same checks.
#include "platform/user/file_dialog.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include <vector>

#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/dialog_testing.h"
#include "platform/resources.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"

using qvplatform::FromLinuxPath;
using qvplatform::ToLinuxPath;
using qvplatform::WideView;

namespace {

// The reason the last dialog failed. RunFileDialog sets it back to 0 on entry, so a FALSE result
// with 0 here means a cancel, and any other value means an error.
DWORD g_extendedError = 0;
// While this is null the layer's own dialog is shown; once it is set, RunFileDialog goes through
// RunWithChooser instead.
qvplatform::FileChooser g_chooser = nullptr;

// The state of one run. It lives on RunFileDialog's stack and the dialog keeps only its address in
// DWLP_USER, so it must outlive the window.
struct FileDialog {
    LPOPENFILENAMEW ofn = nullptr;
    bool save = false;
    // Pairs of description and patterns, in the order of the combo box. The record's nFilterIndex
    // counts from 1, so index 1 is entry 0 here.
    std::vector<std::pair<std::u16string, std::u16string>> filters;
    std::string folder; // where relative names are taken from
    // Held without its dot, which ResolvedPath adds. The hook can change it while the dialog is
    // up, through CDM_SETDEFEXT.
    std::u16string defaultExtension;
    // The hook's child window, null when the program asked for no hook. It can be destroyed during
    // the run, so Notify tests it before use.
    HWND hook = nullptr;
    // Set when the chooser was told to ask about overwriting, so that TakeChoice does not ask a
    // second time.
    bool desktopAskedOverwrite = false;
    // Tells an error from a cancel: RunFileDialog restores the caller's record only while this is
    // false.
    bool failed = false; // the answer could not be given (FNERR_...)
};

// ---- the template ---------------------------------------------------------

using TemplateWriter = qvplatform::DialogTemplateWriter;

// The class ordinals that dialog templates use in place of class names.
constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kCombo = 0x0085;

// Writes an extended dialog template (DLGTEMPLATEEX) field by field, so the order and width of
// each write is the format itself. The order of the items is also the tab order, and each label
// stands right before its control so that the label's mnemonic moves the focus there.
std::vector<BYTE> DialogTemplate(bool save, const std::u16string& title, bool visible)
{
    TemplateWriter w;
    // Version 1 and the signature 0xFFFF mark the extended form; the help id and the extended
    // style follow, both 0.
    w.Word(1);
    w.Word(0xFFFF);
    w.Dword(0);
    w.Dword(0);
    w.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | (visible ? WS_VISIBLE : 0));
    // The number of items; it must match the Item calls below, or the dialog manager reads too few
    // or runs past the end.
    w.Word(7);
    // The position is left at 0, 0 because DS_CENTER places the dialog. The size that follows is
    // in dialog units.
    w.Word(0);
    w.Word(0);
    w.Word(280);
    w.Word(72);
    // No menu and the default dialog class; a single zero word stands for each.
    w.Word(0);
    w.Word(0);
    w.Text(title.empty() ? (save ? u"Save As" : u"Open") : title);
    // The font fields are there because the style has DS_SETFONT: point size, weight, italic,
    // character set, face name. Without that style they would have to go too.
    w.Word(8);
    w.Word(FW_NORMAL);
    w.Bytes().push_back(0);
    w.Bytes().push_back(DEFAULT_CHARSET);
    w.Text(u"MS Shell Dlg");
    w.Item(SS_LEFT, 7, 9, 60, 8, stc3, kStatic, u"File &name:");
    w.Item(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 70, 7, 203, 12, edt1, kEdit, u"");
    w.Item(SS_LEFT, 7, 27, 60, 8, stc2, kStatic, save ? u"Save as &type:" : u"Files of &type:");
    // For a drop-down combo the height of 100 covers the opened list, not just the closed field.
    w.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 25, 203, 100, cmb1, kCombo, u"");
    w.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 115, 50, 50, 14, IDOK, kButton, save ? u"&Save" : u"&Open");
    w.Item(BS_PUSHBUTTON | WS_TABSTOP, 169, 50, 50, 14, IDCANCEL, kButton, u"Cancel");
    w.Item(BS_PUSHBUTTON | WS_TABSTOP, 223, 50, 50, 14, pshHelp, kButton, u"&Help");
    w.Align();
    return std::move(w.Bytes());
}

// An empty child dialog for a hook that brings no template of its own.
std::vector<BYTE> EmptyHookTemplate()
{
    // This is the older, plain DLGTEMPLATE, which starts with the style and has no version or
    // signature. Without DS_SETFONT no font fields follow the title.
    TemplateWriter w;
    // DS_CONTROL makes the child act as part of its parent, so tabbing passes between the controls
    // of both.
    w.Dword(WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL);
    w.Dword(0);
    w.Word(0);
    // Position and size, all 0: the window exists only to receive messages. The three words after
    // it are the menu, class and title, all empty.
    for (int i = 0; i < 4; ++i) w.Word(0);
    w.Word(0);
    w.Word(0);
    w.Word(0);
    w.Align();
    return std::move(w.Bytes());
}

// ---- names and paths ------------------------------------------------------

std::u16string ItemText(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    const int n = item ? GetWindowTextLengthW(item) : 0;
    // One character more than the length, because GetWindowTextW also writes a terminator; the
    // resize below drops it again. A missing control reads as an empty text.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    if (n > 0) GetWindowTextW(item, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(0, n)));
    return text;
}

// With folder set, only a directory counts. Without it anything stat finds counts, a directory
// included. stat follows links, so a link to nothing counts as missing.
bool Exists(const std::string& path, bool folder)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return false;
    return folder ? S_ISDIR(st.st_mode) : true;
}

// "/a/b.txt" gives "/a", "/b.txt" gives "/", and a name with no slash gives ".".
std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The full path the name field means, with the default extension added to a
// name that has none.
std::string ResolvedPath(const FileDialog& d, const std::u16string& name)
{
    std::string path = ToLinuxPath(name);
    // A relative name is taken from the dialog's folder, or from the current directory when that
    // folder is unknown.
    if (!path.empty() && path[0] != '/') path = (d.folder.empty() ? std::string(".") : d.folder) + "/" + path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts as an extension only after the last slash. With the default "txt", "/a.b/c"
    // becomes "/a.b/c.txt", while "/a/c.dat" stays as it is.
    if (!d.defaultExtension.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
        path += "." + qvplatform::ToUtf8(d.defaultExtension);
    return path;
}

// ---- the hook -------------------------------------------------------------

UINT_PTR Notify(FileDialog& d, HWND dialog, UINT code, LPWSTR file = nullptr)
{
    // Without a living hook the answer is 0, which TakeChoice reads as no objection.
    if (!d.hook || !IsWindow(d.hook)) return 0;
    OFNOTIFYW n{};
    // The hook is told which window to send its CDM_ questions to, since it is only a child of
    // that dialog.
    n.hdr.hwndFrom = dialog;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = d.ofn;
    n.pszFile = file;
    SendMessageW(d.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    // The answer is read from DWLP_MSGRESULT, where a dialog procedure leaves its result. The
    // window is tested again because the hook may have destroyed it while handling the message.
    return IsWindow(d.hook) ? static_cast<UINT_PTR>(GetWindowLongPtrW(d.hook, DWLP_MSGRESULT)) : 0;
}

// The program's hook answers UINT_PTR and the dialog manager calls DLGPROCs;
// calling one through the other's type is undefined, so the hook's dialog
// runs this procedure, which calls the hook with its own type. The hook is
// bound to its window at the first message the window gets.
thread_local LPOFNHOOKPROC g_hookBeingMade = nullptr;
// One entry for each live hook window, from its first message until WM_NCDESTROY.
std::unordered_map<HWND, LPOFNHOOKPROC> g_hooks;

INT_PTR CALLBACK HookDialogProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = g_hooks.find(w);
    if (it == g_hooks.end()) {
        // A window that is not bound, with no hook being made on this thread, has nothing to call;
        // the message is left unhandled.
        if (!g_hookBeingMade) return FALSE;
        it = g_hooks.emplace(w, g_hookBeingMade).first;
    }
    const LPOFNHOOKPROC hook = it->second;
    // The last message a window gets. The entry goes now because the system may reuse the handle
    // for another window, which would then find the old hook. The procedure was copied out above,
    // so it can still be called.
    if (message == WM_NCDESTROY) g_hooks.erase(it);
    return static_cast<INT_PTR>(hook(w, message, wParam, lParam));
}

// Makes the hook's child dialog if the flags ask for one. True also when no hook is wanted; false
// with g_extendedError set when it cannot be made.
bool MakeHook(FileDialog& d, HWND dialog)
{
    LPOPENFILENAMEW ofn = d.ofn;
    if (!(ofn->Flags & OFN_ENABLEHOOK)) return true;
    if (!ofn->lpfnHook) {
        g_extendedError = CDERR_NOHOOK;
        return false;
    }
    const DLGPROC procedure = HookDialogProc;
    // The hook's WM_INITDIALOG gets the caller's record as its lParam.
    const LPARAM param = reinterpret_cast<LPARAM>(ofn);
    // Must be set before the window is created, because its first messages arrive before the
    // create call returns. Each way out below clears it again, so that no later window is bound to
    // this hook by mistake.
    g_hookBeingMade = ofn->lpfnHook;
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        // The template comes from the program's own module, given by hInstance.
        HRSRC found = FindResourceW(ofn->hInstance, ofn->lpTemplateName, RT_DIALOG);
        HGLOBAL data = found ? LoadResource(ofn->hInstance, found) : nullptr;
        const void* bytes = data ? LockResource(data) : nullptr;
        if (!bytes) {
            g_hookBeingMade = nullptr;
            g_extendedError = CDERR_FINDRESFAILURE;
            return false;
        }
        d.hook = CreateDialogIndirectParamW(ofn->hInstance, static_cast<LPCDLGTEMPLATEW>(bytes), dialog, procedure,
                                            param);
    } else {
        static const std::vector<BYTE> empty = EmptyHookTemplate();
        d.hook = CreateDialogIndirectParamW(ofn->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(empty.data()), dialog,
                                            procedure, param);
    }
    g_hookBeingMade = nullptr;
    if (!d.hook) {
        g_extendedError = CDERR_DIALOGFAILURE;
        return false;
    }
    // Shown without being activated, so the focus stays with the file dialog.
    ShowWindow(d.hook, SW_SHOWNA);
    return true;
}

// ---- the answer -----------------------------------------------------------

// Writes the chosen path into the caller's record; false (with the error
// set) when the caller's buffer cannot take it.
bool Answer(FileDialog& d, const std::string& path, DWORD filterIndex)
{
    LPOPENFILENAMEW ofn = d.ofn;
    const std::u16string wide = FromLinuxPath(path);
    // The terminator needs room too: a path of 10 characters needs nMaxFile to be at least 11.
    if (wide.size() + 1 > ofn->nMaxFile) {
        // The size it needs goes into the buffer's first character.
        if (ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(wide.size() + 1, 0xFFFF));
        g_extendedError = FNERR_BUFFERTOOSMALL;
        return false;
    }
    std::copy(wide.begin(), wide.end(), ofn->lpstrFile);
    ofn->lpstrFile[wide.size()] = 0;
    const size_t slash = wide.find_last_of(u'/');
    const size_t fileStart = slash == std::u16string::npos ? 0 : slash + 1;
    const size_t dot = wide.find_last_of(u'.');
    ofn->nFileOffset = static_cast<WORD>(fileStart);
    // Offsets count characters from the start of the path. "/a/b.txt" gives a file offset of 3 and
    // an extension offset of 5. A name without a dot gets the offset of the terminator, and a dot
    // in a folder name is ignored.
    ofn->nFileExtension = static_cast<WORD>(dot != std::u16string::npos && dot >= fileStart ? dot + 1 : wide.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        const std::u16string title = wide.substr(fileStart);
        // Unlike the full path, the title is cut to fit: with nMaxFileTitle of 5, "notes.txt"
        // becomes "note".
        const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::copy(title.begin(), title.begin() + static_cast<std::ptrdiff_t>(n), ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[n] = 0;
    }
    // 0 means nothing is selected in the types list, and the caller's index is left alone.
    if (filterIndex) ofn->nFilterIndex = filterIndex;
    // The flag is worked out afresh, so one left set from an earlier call is cleared when the
    // extension matches or when there is no default to compare with.
    if ((ofn->Flags & OFN_EXTENSIONDIFFERENT) || d.defaultExtension.size()) {
        const std::u16string ext = ofn->nFileExtension < wide.size() ? wide.substr(ofn->nFileExtension) : u"";
        if (d.defaultExtension.size() && !qvplatform::EqualsIgnoreCase(ext, d.defaultExtension))
            ofn->Flags |= OFN_EXTENSIONDIFFERENT;
        else
            ofn->Flags &= ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT);
    }
    return true;
}

// The combo box counts from 0 and the record from 1, so the third entry, selection 2, gives 3. 0
// is left to mean no selection.
DWORD SelectedFilter(HWND dialog)
{
    const LRESULT sel = SendDlgItemMessageW(dialog, cmb1, CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? 0 : static_cast<DWORD>(sel + 1);
}

// OK: the name is checked as the flags ask, the hook may refuse it, and the
// answer is written. False when the dialog stays open.
bool TakeChoice(FileDialog& d, HWND dialog)
{
    LPOPENFILENAMEW ofn = d.ofn;
    const std::u16string name = ItemText(dialog, edt1);
    // OK on an empty name does nothing and leaves the dialog open.
    if (name.empty()) return false;
    const std::string path = ResolvedPath(d, name);
    const std::u16string shown = FromLinuxPath(path);
    const LPCWSTR caption = ofn->lpstrTitle ? ofn->lpstrTitle : (d.save ? u"Save As" : u"Open");
    // The folder is checked before the file, so that a wrong folder is reported as such and not as
    // a missing file.
    if ((ofn->Flags & OFN_PATHMUSTEXIST) && !Exists(ParentOf(path), true)) {
        MessageBoxW(dialog, (shown + u"\nThe folder does not exist. Check the path and try again.").c_str(), caption,
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    const bool exists = Exists(path, false);
    if (!d.save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
        MessageBoxW(dialog, (shown + u"\nFile not found. Check the file name and try again.").c_str(), caption,
                    MB_OK | MB_ICONWARNING);
        return false;
    }
    // MB_DEFBUTTON2 makes No the default, so pressing Enter by reflex does not agree to the
    // replacement.
    if (d.save && exists && (ofn->Flags & OFN_OVERWRITEPROMPT) && !d.desktopAskedOverwrite) {
        if (MessageBoxW(dialog, (shown + u" already exists.\nDo you want to replace it?").c_str(), caption,
                        MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    // The hook sees the choice first and may keep the dialog open.
    std::u16string file = shown;
    // The hook gets a writable copy; what it writes there does not change the path answered below.
    // Any result but 0 keeps the dialog open.
    if (Notify(d, dialog, CDN_FILEOK, file.data()) != 0) return false;
    // A path that does not fit still ends the dialog: true is returned, and the failed mark makes
    // the callers end with IDABORT instead of IDOK.
    if (!Answer(d, path, SelectedFilter(dialog))) d.failed = true;
    return true;
}

// Answers the CDM_GET... messages. The result is the full length with the terminator, 6 for
// "a.txt", even when the buffer is null or too short, so a hook can ask for the size first. It
// goes through DWLP_MSGRESULT because the TRUE returned here only says that the message was
// handled.
LRESULT ReplyLength(HWND dialog, const std::u16string& text, WPARAM size, LPARAM buffer)
{
    if (buffer && size > 0) {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), reinterpret_cast<LPWSTR>(buffer));
        reinterpret_cast<LPWSTR>(buffer)[n] = 0;
    }
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, static_cast<LONG_PTR>(text.size() + 1));
    return TRUE;
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored it; commands that come earlier are passed over below.
    auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        d = reinterpret_cast<FileDialog*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        for (const auto& f : d->filters)
            SendDlgItemMessageW(dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
        // The types list and the name are filled in before the hook is made, so the hook finds
        // them ready when it starts.
        if (!d->filters.empty())
            SendDlgItemMessageW(dialog, cmb1, CB_SETCURSEL, d->ofn->nFilterIndex ? d->ofn->nFilterIndex - 1 : 0, 0);
        if (d->ofn->lpstrFile && d->ofn->lpstrFile[0]) SetDlgItemTextW(dialog, edt1, d->ofn->lpstrFile);
        if (!(d->ofn->Flags & OFN_SHOWHELP)) ShowWindow(GetDlgItem(dialog, pshHelp), SW_HIDE);
        if (!MakeHook(*d, dialog)) {
            d->failed = true;
            EndDialog(dialog, IDABORT);
            return FALSE;
        }
        // Sent once the hook's window exists and the controls are filled in, which is when a hook
        // may relabel or hide them.
        Notify(*d, dialog, CDN_INITDONE);
        return TRUE;
    }
    case WM_COMMAND:
        if (!d) return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            if (TakeChoice(*d, dialog)) EndDialog(dialog, d->failed ? IDABORT : IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case pshHelp: Notify(*d, dialog, CDN_HELP); return TRUE;
        case cmb1:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                // The record is updated first, because the hook reads the new index from it
                // through lpOFN.
                d->ofn->nFilterIndex = SelectedFilter(dialog);
                Notify(*d, dialog, CDN_TYPECHANGE);
            }
            return TRUE;
        default: return FALSE;
        }
    // What the hook asks of its parent.
    case CDM_GETSPEC: {
        const std::u16string name = ItemText(dialog, edt1);
        // Both separators are looked for, since the field holds whatever was typed or proposed.
        const size_t slash = name.find_last_of(u"/\\");
        return ReplyLength(dialog, slash == std::u16string::npos ? name : name.substr(slash + 1), wParam, lParam);
    }
    case CDM_GETFILEPATH:
        // Goes through the same ResolvedPath as OK, so the hook sees the path with the folder and
        // default extension added.
        return ReplyLength(dialog, FromLinuxPath(ResolvedPath(*d, ItemText(dialog, edt1))), wParam, lParam);
    case CDM_GETFOLDERPATH: return ReplyLength(dialog, FromLinuxPath(d->folder), wParam, lParam);
    case CDM_SETCONTROLTEXT:
        SetDlgItemTextW(dialog, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
        return TRUE;
    case CDM_HIDECONTROL: ShowWindow(GetDlgItem(dialog, static_cast<int>(wParam)), SW_HIDE); return TRUE;
    case CDM_SETDEFEXT:
        // A null pointer clears the default extension, and ResolvedPath then adds none.
        d->defaultExtension = lParam ? std::u16string(WideView(reinterpret_cast<LPCWSTR>(lParam))) : u"";
        return TRUE;
    default: return FALSE;
    }
}

// ---- the run ----------------------------------------------------------------

std::vector<std::pair<std::u16string, std::u16string>> FiltersOf(LPCWSTR list)
{
    // The list holds pairs of strings, each with its terminator, and an empty string ends it:
    // "Text\0*.txt\0All\0*\0\0" gives two pairs.
    std::vector<std::pair<std::u16string, std::u16string>> filters;
    if (!list) return filters;
    while (*list) {
        std::u16string description(WideView(list));
        list += description.size() + 1;
        std::u16string patterns(WideView(list));
        // A last description with no patterns after it is already at the end of the list; stepping
        // on from there would read past it.
        if (*list) list += patterns.size() + 1;
        filters.emplace_back(std::move(description), std::move(patterns));
    }
    return filters;
}

std::string StartFolder(LPOPENFILENAMEW ofn)
{
    // A proposed name with a folder part starts there; else the folder given.
    if (ofn->lpstrFile && ofn->lpstrFile[0]) {
        const std::string proposed = ToLinuxPath(WideView(ofn->lpstrFile));
        const size_t slash = proposed.find_last_of('/');
        // "/home/a.txt" gives "/home" and "/a.txt" gives "/". A bare "a.txt" names no folder and
        // falls through to the next choice.
        if (slash != std::string::npos) return slash == 0 ? "/" : proposed.substr(0, slash);
    }
    if (ofn->lpstrInitialDir && ofn->lpstrInitialDir[0]) {
        // Slashes at the end are dropped, except when the folder is the root itself.
        std::string folder = ToLinuxPath(WideView(ofn->lpstrInitialDir));
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    char cwd[4096];
    // If the current directory cannot be read the folder stays empty, and ResolvedPath uses "." in
    // its place.
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

// The desktop's chooser in front of the hidden dialog, until the dialog
// takes a choice or the user cancels.
INT_PTR RunWithChooser(FileDialog& d, const std::vector<BYTE>& hidden)
{
    LPOPENFILENAMEW ofn = d.ofn;
    // Creating the dialog also runs its WM_INITDIALOG, so the hook is made and has heard
    // CDN_INITDONE before the first request is built.
    HWND dialog = CreateDialogIndirectParamW(ofn->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(hidden.data()),
                                             ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d));
    if (!dialog) return d.failed ? IDABORT : -1;
    // A dialog made this way does not disable its owner as a modal one does, so it is done here,
    // on the top-level window. Whether it was enabled is remembered, so that a window disabled by
    // someone else is not enabled at the end.
    HWND owner = ofn->hwndOwner ? GetAncestor(ofn->hwndOwner, GA_ROOT) : nullptr;
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    INT_PTR result = IDCANCEL;
    // Each turn builds the request afresh from the hidden controls. A choice that TakeChoice
    // refuses therefore comes back with the name and type last picked, and with any changes the
    // hook has made.
    for (;;) {
        qvplatform::FileChooserRequest request;
        request.owner = ofn->hwndOwner;
        request.dialog = dialog;
        request.save = d.save;
        request.title = ofn->lpstrTitle ? std::u16string(WideView(ofn->lpstrTitle)) : u"";
        request.filters = d.filters;
        request.filterIndex = SelectedFilter(dialog);
        request.folder = d.folder;
        const std::u16string name = ItemText(dialog, edt1);
        const size_t slash = name.find_last_of(u"/\\");
        request.name = slash == std::u16string::npos ? name : name.substr(slash + 1);
        request.overwritePrompt = d.save && (ofn->Flags & OFN_OVERWRITEPROMPT);
        // The dialog itself stays hidden behind the desktop's chooser, so
        // the button's own style says whether the program wants it.
        const HWND help = GetDlgItem(dialog, pshHelp);
        if (help && (GetWindowLongW(help, GWL_STYLE) & WS_VISIBLE)) request.optionsLabel = ItemText(dialog, pshHelp);
        // Goes through the dialog's own command handling, so the hook hears CDN_HELP just as if
        // the button had been pressed.
        request.pressOptions = [dialog] { SendMessageW(dialog, WM_COMMAND, pshHelp, 0); };
        request.filterChanged = [dialog](DWORD index) {
            // CB_SETCURSEL sends no notification of its own, so the CBN_SELCHANGE that a user's
            // pick would cause is sent by hand. That updates the record and tells the hook.
            SendDlgItemMessageW(dialog, cmb1, CB_SETCURSEL, index ? index - 1 : 0, 0);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), 0);
        };
        // False is a cancel; result still holds IDCANCEL.
        if (!g_chooser(request)) break;
        // The choice is put into the hidden controls because TakeChoice, and a hook asking for the
        // path, read it from there.
        SetDlgItemTextW(dialog, edt1, FromLinuxPath(request.chosen).c_str());
        if (request.filterIndex) SendDlgItemMessageW(dialog, cmb1, CB_SETCURSEL, request.filterIndex - 1, 0);
        d.desktopAskedOverwrite = request.overwritePrompt;
        if (TakeChoice(d, dialog)) {
            result = d.failed ? IDABORT : IDOK;
            break;
        }
    }
    // The owner is enabled before the dialog is destroyed; otherwise activation could pass to
    // another program's window. It is tested first because it may have been destroyed meanwhile.
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    return result;
}

BOOL RunFileDialog(LPOPENFILENAMEW ofn, bool save)
{
    g_extendedError = 0;
    // The size of the older, shorter structure is the least accepted, so callers built for either
    // form work.
    if (!ofn || ofn->lStructSize < OPENFILENAME_SIZE_VERSION_400W) {
        g_extendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        g_extendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // The caller's record stays as it was unless a file is chosen.
    const OPENFILENAMEW before = *ofn;
    // The copied record holds only a pointer to the file buffer, so the text in it has to be saved
    // apart.
    const std::u16string beforeFile(WideView(ofn->lpstrFile));
    FileDialog d;
    d.ofn = ofn;
    d.save = save;
    d.filters = FiltersOf(ofn->lpstrFilter);
    d.folder = StartFolder(ofn);
    d.defaultExtension = ofn->lpstrDefExt ? std::u16string(WideView(ofn->lpstrDefExt)) : u"";
    // An index past the list falls back to the first filter: with 3 filters, 7 becomes 1. With no
    // filters it becomes 0.
    if (ofn->nFilterIndex > d.filters.size()) ofn->nFilterIndex = d.filters.empty() ? 0 : 1;
    if (ofn->nFilterIndex == 0 && !d.filters.empty()) ofn->nFilterIndex = 1;
    const std::u16string title = ofn->lpstrTitle ? std::u16string(WideView(ofn->lpstrTitle)) : u"";
    INT_PTR result;
    if (g_chooser) {
        // The template is built without WS_VISIBLE, so the dialog works but is not seen.
        result = RunWithChooser(d, DialogTemplate(save, title, false));
    } else {
        const std::vector<BYTE> bytes = DialogTemplate(save, title, true);
        result = qvplatform::DialogBoxIndirectAnsweredAs(ofn->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                                         ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d),
                                                         save ? QV_DIALOG_SAVE_FILE : QV_DIALOG_OPEN_FILE);
    }
    if (result == IDOK) return TRUE;
    // After an error the record is not restored, because for FNERR_BUFFERTOOSMALL the buffer's
    // first character carries the size needed.
    if (!d.failed) {
        // Cancelled (or, on the headless host, answered by nobody): as a
        // cancel, with the record as the caller left it.
        *ofn = before;
        std::copy(beforeFile.begin(), beforeFile.end(), ofn->lpstrFile);
        ofn->lpstrFile[beforeFile.size()] = 0;
    }
    return FALSE;
}

} // namespace

namespace qvplatform {

// Passing null goes back to the layer's own dialog.
void SetFileChooser(FileChooser chooser) { g_chooser = chooser; }

// Lets code outside this file set what CommDlgExtendedError reports; the next file dialog resets
// it.
void SetCommonDialogError(DWORD error) { g_extendedError = error; }

} // namespace qvplatform

QV_EXTERN_C BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, false); }

QV_EXTERN_C BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, true); }

QV_EXTERN_C DWORD WINAPI CommDlgExtendedError(void) { return g_extendedError; }
