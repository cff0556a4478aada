/*
 * Edits several scripts with one rich edit control that sits inside a tab control. Each tab item
 * carries a pointer to its ScriptDocument, and the documents are owned by a linked list in
 * gEditor. The control holds only the selected script's text, so StoreEditorText must run before
 * the selection moves and ShowCurrentScript after it. The last tab is a placeholder that turns
 * into a new script when chosen. Questions, file dialogs and script runs can dispatch messages
 * that move tabs or destroy the window, so tab numbers and handles are looked up again after them.
 */
#include "app/script/script_editor.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "app/base/edit_messages.h"
#include "app/base/enhanced_edit.h"
#include "app/base/file_error.h"
#include "app/base/file_layer.h"
#include "app/base/fonts.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/path_names.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/script/console_services.h"
#include "app/script/script_colouring.h"
#include "app/script/script_console.h"
#include "app/script/script_file_list.h"
#include "app/script/script_frame_services.h"
#include "app/script/script_interpreter.h"
#include "app/script/script_window.h"
#include "app/script/script_window_shared.h"
#include "lang/script_ids.h"
#include "platform/common_controls.h"
#include "platform/core.h"
#include "platform/gdiplus.h"
#include "platform/richedit.h"
#include "platform/text.h"
#include "support/alert_window.h"

namespace {

constexpr int32_t kTabsControlId = 2;
constexpr int32_t kEditorControlId = 1;
// Pixels left free between a close button and the right edge of its tab.
constexpr int32_t kCloseButtonMargin = 4;
// A file longer than this is not read: its text would not fit the editor.
constexpr uint64_t kLargestScriptFile = 0x3FFFFFFF;
// The editor takes any length of text (the control's own limit is 32,767
// characters of typing).
constexpr LPARAM kEditorTextLimit = 0x7FFFFFFE;

// The state of the one editor there can be. The window handles are null while their windows do not
// exist, and the functions below test them before use.
struct EditorState {
    HWND tabs = nullptr;
    HWND editor = nullptr;
    WNDPROC tabsPrevious = nullptr;
    WNDPROC editorPrevious = nullptr;
    // Owns the documents, newest first. Tab items only point at them, so the order here says
    // nothing about the order of the tabs.
    ScriptDocument* head = nullptr;
    // Counts the editors destroyed, so a run that outlives its window can
    // tell.
    uint64_t destroyed = 0;
    // Set while a script runs, so that a run command dispatched by the run's own polling does not
    // start a second one.
    bool running = false;
    // True while a WM_MOUSELEAVE is on order for the tab control.
    bool trackingLeave = false;
};
EditorState gEditor;

const ScriptFrameServices& Frame() { return GetScriptFrameServices(); }
const ScriptWindowServices& Window() { return GetScriptWindowServices(); }

int32_t TabCount()
{
    // Without a tab control the count is 0, so loops over the tabs do nothing.
    return gEditor.tabs != nullptr ? static_cast<int32_t>(SendMessageW(gEditor.tabs, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

int32_t SelectedTab()
{
    // The -1 for no selection passes through DocumentOfTab, which answers null for it.
    return gEditor.tabs != nullptr ? static_cast<int32_t>(SendMessageW(gEditor.tabs, TCM_GETCURSEL, 0, 0)) : -1;
}

void SelectTab(int32_t tab)
{
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so the caller has to bring the editor's text into line
    // itself.
    if (gEditor.tabs != nullptr) SendMessageW(gEditor.tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
}

bool InsertTab(int32_t at, ScriptDocument* document)
{
    // A copy, because the item structure wants a writable, zero-terminated text. Only real scripts
    // get kTabNameRoom appended, and only they have a close button.
    std::u16string text(WideView(document->name).view());
    if (!document->newTab) text += kTabNameRoom;
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text.data();
    item.lParam = reinterpret_cast<LPARAM>(document);
    return SendMessageW(gEditor.tabs, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)) >= 0;
}

ScriptDocument* NewDocument()
{
    // The document joins the list before it has a tab; a caller whose InsertTab fails must unlink
    // and delete it again.
    auto* document = new (std::nothrow) ScriptDocument{};
    if (document == nullptr) return nullptr;
    document->next = gEditor.head;
    gEditor.head = document;
    return document;
}

void Unlink(ScriptDocument* document)
{
    // Walks the links rather than the documents, so the head needs no case of its own. The
    // document is not deleted, and one that is not in the list changes nothing.
    for (ScriptDocument** link = &gEditor.head; *link != nullptr; link = &(*link)->next) {
        if (*link == document) {
            *link = document->next;
            return;
        }
    }
}

// --- the editor's text -------------------------------------------------------

struct StreamSource {
    const char* bytes;
    // Bytes still to hand over, not characters.
    size_t left;
};

DWORD CALLBACK ReadStreamSource(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* done)
{
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    // Hands over what fits and moves on. With 10 bytes left and 4 wanted, the calls give 4, 4 and
    // 2; a further call gives 0, which tells the control that the text has ended.
    const size_t n = std::min<size_t>(source->left, static_cast<size_t>(std::max<LONG>(0, wanted)));
    std::copy(source->bytes, source->bytes + n, reinterpret_cast<char*>(buffer));
    source->bytes += n;
    source->left -= n;
    *done = static_cast<LONG>(n);
    return 0;
}

// Streamed in as plain text, so a script that begins like rich text stays
// the text it is, and the enhancement takes it as the base of its undo.
void SetEditorText(std::u16string_view text)
{
    if (gEditor.editor == nullptr) return;
    // The source can live on the stack because SendMessageW returns only after the whole stream
    // has been read. Three characters make 6 bytes here.
    StreamSource source{reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = ReadStreamSource;
    // Without SFF_SELECTION the stream replaces the whole content. The change can come back as
    // EN_CHANGE and mark the current script modified, so callers set that flag after this call.
    SendMessageW(gEditor.editor, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
}

void RedrawEditor()
{
    if (gEditor.editor == nullptr) return;
    InvalidateRect(gEditor.editor, nullptr, TRUE);
    UpdateWindow(gEditor.editor);
}

// --- files -------------------------------------------------------------------

void TellFileError(uint32_t id, WideView path, DWORD error)
{
    // An error of 0 keeps the reason recorded last, which is what callers want when opening or
    // creating the file failed in the file layer itself.
    if (error != 0) SetFileError(kSystemFileError, error);
    WCHAR reason[kMessageCapacity] = {};
    FormatLastFileError(WideSpan(reason));
    ShowFileErrorMessage(id, ScriptDialogOwner(), WideView(reason), path);
}

// The whole file, or false when it cannot be opened or read.
bool ReadScriptFile(WideView path, std::vector<uint8_t>& bytes)
{
    FileRecord* file = OpenDiskFile(path, 0, false);
    if (file == nullptr) {
        TellFileError(IDS_SCRIPT_NOT_READ, path, 0);
        return false;
    }
    const uint32_t size = GetDiskFileSize(file);
    // Tested before the buffer is made, so an oversized file costs no memory.
    if (size > kLargestScriptFile) {
        CloseDiskFile(file);
        TellFileError(IDS_SCRIPT_NOT_READ, path, ERROR_FILE_TOO_LARGE);
        return false;
    }
    bytes.assign(size, 0);
    uint32_t read = 0;
    // A read may give less than was asked for, so reading goes on until the size is reached or
    // nothing more comes.
    while (read < size) {
        const uint32_t n = ReadFileBytes(file, bytes.data() + read, size - read);
        if (n == 0) break;
        read += n;
    }
    const bool whole = read == size;
    // Taken before the file is closed, since closing may change the last error.
    const DWORD error = whole ? 0 : GetLastError();
    CloseDiskFile(file);
    if (!whole) {
        // A file that became shorter can end early without an error code. ERROR_READ_FAULT then
        // stands in, because 0 would make TellFileError show an older reason.
        TellFileError(IDS_SCRIPT_NOT_READ, path, error != 0 ? error : ERROR_READ_FAULT);
        return false;
    }
    return true;
}

// Beside the target first, in its place once whole (the file layer's
// replacement): a failure leaves the target as it was.
bool WriteScriptFile(WideView path, const std::string& bytes)
{
    FileRecord* file = CreateDiskFile(path, false);
    if (file == nullptr) {
        TellFileError(IDS_SCRIPT_NOT_SAVED, path, 0);
        return false;
    }
    size_t written = 0;
    while (written < bytes.size()) {
        // The write takes a 32-bit count, so large scripts go out in pieces of at most 0x40000000
        // bytes: 1.5 GiB becomes one of 1 GiB and one of 0.5 GiB.
        const uint32_t piece = static_cast<uint32_t>(std::min<size_t>(bytes.size() - written, 0x40000000u));
        if (WriteFileBytes(file, reinterpret_cast<const uint8_t*>(bytes.data()) + written, piece) != piece) break;
        written += piece;
    }
    if (written != bytes.size()) {
        // Read before the file is abandoned, which may overwrite it.
        const DWORD error = GetLastError();
        AbandonDiskFile(file);
        TellFileError(IDS_SCRIPT_NOT_SAVED, path, error != 0 ? error : ERROR_WRITE_FAULT);
        return false;
    }
    // Closing is part of the save, since the new file takes the target's place only then; a
    // failure here counts as not saved.
    if (!CloseDiskFile(file)) {
        const DWORD error = GetLastError();
        TellFileError(IDS_SCRIPT_NOT_SAVED, path, error != 0 ? error : ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

bool IsPlaceholder(const ScriptDocument* document) { return document != nullptr && document->newTab; }

// The right and bottom edges lie outside, so an empty rectangle, such as the one a placeholder tab
// gets, contains no point.
bool Contains(const RECT& r, POINT at) { return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom; }

// --- the close buttons ---------------------------------------------------------

int32_t CloseButtonSide()
{
    const int32_t caption = CurrentScriptLayout().caption;
    // Six pixels less than the caption, but at least 4: a caption of 20 gives 14, one of 8 gives
    // 4. Before a layout has set a caption height, kPaneCaptionHeight is used.
    return std::max(4, (caption > 0 ? caption : kPaneCaptionHeight) - 6);
}

Gdiplus::Color ColourOf(COLORREF c) { return Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c)); }

void UpdateCloseButton(int32_t tab, ScriptDocument& document, bool hot, bool pressed)
{
    // Called on every mouse move, so it draws only when the look of the button changes.
    if (document.closeHot == hot && document.closePressed == pressed) return;
    document.closeHot = hot;
    document.closePressed = pressed;
    RedrawTabCloseButtons(tab);
}

// --- the tab control's own messages ------------------------------------------

void EditorCommand(WORD code)
{
    switch (code) {
    case EN_SETFOCUS:
        RedrawInParent(gEditor.tabs);
        Frame().ApplyCommandStates(false);
        break;
    case EN_KILLFOCUS:
        RedrawInParent(gEditor.tabs);
        break;
    case EN_CHANGE:
        SendMessageW(gEditor.editor, kMarkTypingMessage, 0, 0);
        Frame().ApplyCommandStates(false);
        HighlightScriptSyntax(gEditor.editor, false);
        // Any change event sets the flag, whether it came from typing or from text streamed in by
        // SetEditorText.
        SetCurrentScriptModified(true);
        break;
    case EN_SELCHANGE:
        Frame().ApplyCommandStates(false);
        break;
    default:
        break;
    }
}

void TrackLeave(HWND tabs)
{
    // A request serves for one WM_MOUSELEAVE only; the handler of that message clears the flag and
    // the next move asks again.
    if (gEditor.trackingLeave) return;
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = tabs;
    // If the request fails the flag stays false, and the next mouse move tries again.
    gEditor.trackingLeave = TrackMouseEvent(&track) != 0;
}

// The console's next echo starts a line of its own, as after a console
// line: the run's output may have ended within a line.
void EndConsoleLine()
{
    HWND output = ConsoleOutputPane();
    if (output == nullptr) return;
    const int n = GetWindowTextLengthW(output);
    if (n <= 0) return;
    // Room for one character and the terminator that EM_GETTEXTRANGE adds.
    WCHAR last[2] = {};
    TEXTRANGEW range{};
    range.chrg.cpMin = n - 1;
    range.chrg.cpMax = n;
    range.lpstrText = last;
    SendMessageW(output, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    // Rich edit ends a paragraph with a bare CR, so no LF is looked for.
    if (last[0] != u'\r') WriteConsoleLineEnd();
}

void EditorDestroyed()
{
    // Runs on the tab control's WM_DESTROY, while its child still exists. The previous window
    // procedures are kept, because both windows go on receiving messages up to WM_NCDESTROY. The
    // running flag is kept as well: RunCurrentScript clears it when the run returns.
    FreeAllScripts();
    ++gEditor.destroyed;
    gEditor.tabs = nullptr;
    gEditor.editor = nullptr;
}

} // namespace

// --- script files ----------------------------------------------------------------

std::u16string DecodeScriptFileBytes(const uint8_t* bytes, size_t count)
{
    // An empty file can arrive here as a null pointer, since an empty vector need not have a
    // buffer.
    if (bytes == nullptr) return {};
    // The text ends at the first zero byte: the bytes 61 62 00 63 give "ab".
    const size_t end = static_cast<size_t>(std::find(bytes, bytes + count, uint8_t{0}) - bytes);
    // MultiByteToWideChar counts in int and treats a length of 0 as an error, so both cases are
    // turned away first.
    if (end == 0 || end > static_cast<size_t>(INT_MAX)) return {};
    const auto* source = reinterpret_cast<const char*>(bytes);
    // The first call only measures. As the length is given explicitly, no terminator is counted,
    // and the second call fills the string exactly.
    const int n = MultiByteToWideChar(CP_UTF8, 0, source, static_cast<int>(end), nullptr, 0);
    if (n <= 0) return {};
    std::u16string text(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, source, static_cast<int>(end), text.data(), n);
    return text;
}

std::string EncodeScriptText(std::u16string_view text)
{
    // One UTF-16 unit needs at most 3 bytes of UTF-8, so a third of INT_MAX keeps the byte count
    // within an int.
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX / 3)) return {};
    // The editor ends its lines with a bare CR, which other programs here
    // show as one long line: a file gets an LF for each CR, LF or CR LF.
    std::u16string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR takes a directly following LF with it, so "a", CR, LF, "b", CR, "c" comes out as
        // three lines with two LFs. A lone LF goes through the other branch unchanged.
        if (text[i] == u'\r') {
            lines += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            lines += text[i];
        }
    }
    const int length = static_cast<int>(lines.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, lines.data(), length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, lines.data(), length, bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// --- creation -----------------------------------------------------------------------

HWND CreateScriptEditor(HWND parent, WideView title)
{
    NameString caption;
    CopyString(caption, title);
    // Created without a size; the editor inside is fitted when WM_SIZE reaches ScriptTabsProc.
    HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, caption.data(),
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TCS_FOCUSNEVER, 0, 0, 0,
                                0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabsControlId)),
                                GetModuleHandleW(nullptr), nullptr);
    if (tabs == nullptr) return nullptr;
    gEditor.tabs = tabs;
    gEditor.trackingLeave = false;
    gEditor.tabsPrevious =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(tabs, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScriptTabsProc)));
    SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(GetMessageFont(0)), FALSE);
    // The order matters: the placeholder goes in first and NewScript then inserts in front of it,
    // giving the script tab 0 and the placeholder tab 1.
    AddNewScriptTab();
    NewScript(WideView());

    // As a child of the tab control, the editor sends its WM_COMMAND and WM_NOTIFY messages to
    // ScriptTabsProc. Its class exists only once Msftedit.dll is loaded.
    HWND editor = CreateWindowExW(0, MSFTEDIT_CLASS, u"",
                                  WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL |
                                      ES_AUTOHSCROLL | ES_NOHIDESEL | ES_WANTRETURN,
                                  0, 0, 0, 0, tabs, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditorControlId)),
                                  GetModuleHandleW(nullptr), nullptr);
    // The tabs are usable without an editor, so they are returned all the same.
    if (editor == nullptr) return tabs;
    gEditor.editor = editor;
    if (ScriptFont == nullptr) RecreateScriptFont();
    SendMessageW(editor, WM_SETFONT, reinterpret_cast<WPARAM>(ScriptFont), FALSE);
    SendMessageW(editor, EM_EXLIMITTEXT, 0, kEditorTextLimit);
    // A rich edit reports changes and selection moves only when its event mask asks for them.
    SendMessageW(editor, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    const int tabStop = kEditorTabStop;
    SendMessageW(editor, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    SendMessageW(editor, EM_SETUNDOLIMIT, kEditorUndoLimit, 0);
    gEditor.editorPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScriptEditorProc)));
    ApplyScriptFontToControl(editor);

    SetEditorText(kScriptExampleText);
    HighlightScriptSyntax(editor, true);
    // Streaming the example in may have marked the script modified. It is cleared so that closing
    // an untouched window asks nothing.
    SetCurrentScriptModified(false);
    // Its procedure sees the editor's messages before ScriptEditorProc.
    EnhanceEdit(editor, true);
    LayoutScriptEditor();
    return tabs;
}

HWND ScriptEditorTabs() { return gEditor.tabs; }
HWND ScriptEditorControl() { return gEditor.editor; }
ScriptDocument* FirstScriptDocument() { return gEditor.head; }

// --- documents and tabs --------------------------------------------------------------

ScriptDocument* NewScript(WideView name)
{
    // Adds a script in front of the placeholder and selects it. The editor still shows the old
    // text afterwards; the caller has to call ShowCurrentScript or set the text.
    if (gEditor.tabs == nullptr) return nullptr;
    // The tab left keeps what was typed into it.
    StoreEditorText();
    ScriptDocument* document = NewDocument();
    if (document == nullptr) return nullptr;
    if (name.length() > 0) CopyString(WideSpan(document->name), name);
    else MakeUntitledScriptName(WideSpan(document->name));
    const int32_t count = TabCount();
    // Takes the placeholder's place and pushes it one to the right: with two scripts and the
    // placeholder, count is 3 and the new tab becomes number 2.
    const int32_t at = count > 0 && IsPlaceholder(DocumentOfTab(count - 1)) ? count - 1 : count;
    if (!InsertTab(at, document)) {
        Unlink(document);
        delete document;
        return nullptr;
    }
    SelectTab(at);
    return document;
}

void MakeUntitledScriptName(WideSpan name)
{
    // Tries the bare name, then the name with 1, 2 and so on. If the bare name and 1 are taken,
    // the result ends in 2. The loop ends because the list of documents is finite.
    for (int32_t n = 0;; ++n) {
        FixedString<kScriptNameCapacity> candidate;
        CopyString(candidate, WideView(kUntitledScriptName));
        if (n > 0) {
            NameString number;
            IntegerToText(n, number);
            AppendString(candidate, number);
        }
        bool taken = false;
        // Case is ignored in the comparison, and the placeholder does not use up a name.
        for (const ScriptDocument* d = gEditor.head; d != nullptr && !taken; d = d->next)
            taken = !d->newTab && StringsEqualNoCase(WideView(d->name), candidate);
        if (!taken) {
            CopyString(name, candidate);
            return;
        }
    }
}

ScriptDocument* AddNewScriptTab()
{
    if (gEditor.tabs == nullptr) return nullptr;
    ScriptDocument* document = NewDocument();
    if (document == nullptr) return nullptr;
    // Set before the insertion, because InsertTab decides by it whether the title gets
    // kTabNameRoom.
    document->newTab = true;
    // The placeholder is always the last tab.
    if (!InsertTab(TabCount(), document)) {
        Unlink(document);
        delete document;
        return nullptr;
    }
    return document;
}

ScriptDocument* DocumentOfTab(int32_t tab)
{
    // Also null for a number past the last tab, as TCM_GETITEMW fails there. The pointer still
    // belongs to the list.
    if (gEditor.tabs == nullptr || tab < 0) return nullptr;
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    if (!SendMessageW(gEditor.tabs, TCM_GETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<ScriptDocument*>(item.lParam);
}

int32_t TabOfDocument(const ScriptDocument* document)
{
    // Compares pointers without looking into the document, so it can also tell whether a document
    // still has a tab after a dialog has run.
    const int32_t count = TabCount();
    for (int32_t tab = 0; tab < count; ++tab)
        if (DocumentOfTab(tab) == document) return tab;
    return -1;
}

ScriptDocument* GetCurrentScript() { return DocumentOfTab(SelectedTab()); }

void SetCurrentScriptModified(bool modified)
{
    if (ScriptDocument* document = GetCurrentScript()) document->modified = modified;
}

std::u16string EditorText()
{
    if (gEditor.editor == nullptr) return {};
    const int n = GetWindowTextLengthW(gEditor.editor);
    if (n <= 0) return {};
    // One unit more than the text, because GetWindowTextW writes a terminator; the resize below
    // drops it.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    const int got = GetWindowTextW(gEditor.editor, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::clamp(got, 0, n)));
    return text;
}

void StoreEditorText()
{
    ScriptDocument* document = GetCurrentScript();
    // An unmodified script needs no copy, so this can be called freely before any step that may
    // change the selection.
    if (document == nullptr || !document->modified) return;
    document->text = EditorText();
    document->hasText = true;
}

void ShowCurrentScript()
{
    ScriptDocument* document = GetCurrentScript();
    // The flag is saved across SetEditorText, whose change event would otherwise mark a script
    // modified just for being shown.
    const bool modified = document != nullptr && document->modified;
    // A script without stored text, such as a new one, or no script at all empties the editor.
    SetEditorText(document != nullptr && document->hasText ? std::u16string_view(document->text)
                                                           : std::u16string_view());
    if (document != nullptr) document->modified = modified;
}

void OnScriptTabChanged()
{
    // The selection has already moved when this runs, so the text of the tab left must have been
    // stored earlier.
    if (IsPlaceholder(GetCurrentScript())) NewScript(WideView());
    ShowCurrentScript();
}

int32_t FindScriptTabByPath(WideView path, ScriptDocument** found)
{
    // Cleared first, so the caller gets null whenever -1 is returned.
    if (found != nullptr) *found = nullptr;
    if (path.length() == 0) return -1;
    const int32_t count = TabCount();
    for (int32_t tab = 0; tab < count; ++tab) {
        ScriptDocument* document = DocumentOfTab(tab);
        // A script that was never saved or loaded has no path and cannot match.
        if (document == nullptr || document->path[0] == 0) continue;
        if (StringsEqualNoCase(WideView(document->path), path)) {
            if (found != nullptr) *found = document;
            return tab;
        }
    }
    return -1;
}

bool OpenScriptPath(WideView path)
{
    if (path.length() == 0 || gEditor.tabs == nullptr) return false;
    if (path.length() > kPathCapacity) {
        TellFileError(IDS_SCRIPT_NOT_READ, path, ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    const int32_t tab = FindScriptTabByPath(path, nullptr);
    // A file that is already open is only brought to the front. It is not read again, so edits
    // made to it stay.
    if (tab >= 0) {
        StoreEditorText();
        SelectTab(tab);
        ShowCurrentScript();
        return true;
    }
    return LoadScriptFile(nullptr, path);
}

void AskOpenScript()
{
    WCHAR folder[kPathCapacity + 1] = {};
    CopyString(WideSpan(folder), WideView(ScriptsFolder()));
    WCHAR path[kPathCapacity + 1] = {};
    const HWND owner = Window().FrameWindow ? Window().FrameWindow() : nullptr;
    // Both services are optional. When the dialog is missing or answers false, nothing is opened.
    if (!Window().RunFileDialog || !Window().RunFileDialog(owner, 15, WideSpan(folder), WideSpan(path))) return;
    OpenScriptPath(WideView(path));
}

bool LoadScriptFile(ScriptDocument* document, WideView path)
{
    StoreEditorText();
    if (path.length() > kPathCapacity) {
        TellFileError(IDS_SCRIPT_NOT_READ, path, ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::vector<uint8_t> bytes;
    // Read before a tab is made, so a file that fails leaves no empty tab behind.
    if (!ReadScriptFile(path, bytes)) return false;
    if (document == nullptr) {
        FixedString<kScriptNameCapacity> name;
        GetFileNameFromPath(path, true, name);
        document = NewScript(name);
        if (document == nullptr) return false;
    }
    CopyString(WideSpan(document->path), path);
    document->text = DecodeScriptFileBytes(bytes.data(), bytes.size());
    document->hasText = true;
    // A script made by NewScript above is selected and so shown at once; for one in another tab
    // only the stored text changes.
    if (document == GetCurrentScript()) SetEditorText(document->text);
    // Cleared after SetEditorText, which may just have set it.
    document->modified = false;
    RedrawEditor();
    return true;
}

bool SaveScript(ScriptDocument* document, bool saveAsNew)
{
    StoreEditorText();
    if (document == nullptr) document = GetCurrentScript();
    // False means that nothing was saved; CloseScript and CloseAllScripts then keep the script.
    if (document == nullptr || document->newTab) return false;
    // What the editor shows is saved, edited or not: the example text of a
    // new window is never stored otherwise.
    if (document == GetCurrentScript() && gEditor.editor != nullptr) {
        document->text = EditorText();
        document->hasText = true;
    }
    WCHAR path[kPathCapacity + 1] = {};
    WCHAR folder[kPathCapacity + 1] = {};
    // Only a first save or a save under a new name asks for a path; otherwise the file the script
    // came from is written.
    const bool newName = document->path[0] == 0 || saveAsNew;
    if (newName) {
        CopyString(WideSpan(folder), WideView(ScriptsFolder()));
        CopyString(WideSpan(path), WideView(document->name));
        if (!Window().RunFileDialog ||
            !Window().RunFileDialog(ScriptDialogOwner(), 16, WideSpan(folder), WideSpan(path)))
            return false;
        // The dialog may have been closed with the window.
        if (TabOfDocument(document) < 0) return false;
    } else {
        CopyString(WideSpan(path), WideView(document->path));
    }
    // Path, name and modified flag change only after the write has succeeded, so a failed save
    // leaves the script as it was.
    if (!WriteScriptFile(WideView(path), EncodeScriptText(document->text))) return false;
    if (newName) {
        CopyString(WideSpan(document->path), WideView(path));
        FixedString<kScriptNameCapacity> name;
        GetFileNameFromPath(WideView(path), true, name);
        CopyString(WideSpan(document->name), name);
        SetScriptTabTitle(TabOfDocument(document), name);
        NameString fileName;
        GetFileNameFromPath(WideView(path), false, fileName);
        AddScriptFileItem(WideView(folder), fileName);
    }
    document->modified = false;
    RedrawEditor();
    return true;
}

void SetScriptTabTitle(int32_t tab, WideView name)
{
    if (gEditor.tabs == nullptr || tab < 0) return;
    std::u16string text(name.view());
    // The same ending that InsertTab gives, or the title would change width after a save.
    text += kTabNameRoom;
    TCITEMW item{};
    // With only the text in the mask, the item keeps its pointer to the document.
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(gEditor.tabs, TCM_SETITEMW, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
}

bool CloseScript(bool silent, int32_t tab, ScriptDocument* document)
{
    // A silent close neither asks about changes nor selects another tab, which leaves both to the
    // caller. False means that the user cancelled or the save failed, and the script stays open.
    if (document == nullptr) return true;
    StoreEditorText();
    if (document->modified && !silent) {
        switch (AskQuestionWithName(ScriptDialogOwner(), WideView(document->name), true)) {
        case IDYES:
            if (!SaveScript(document, false)) return false;
            break;
        case IDNO:
            break;
        default:
            return false;
        }
    }
    // A question or a dialog may have moved the tabs.
    tab = TabOfDocument(document);
    // The tab goes before the document is deleted, so no item is left pointing at freed memory.
    if (tab >= 0) SendMessageW(gEditor.tabs, TCM_DELETEITEM, static_cast<WPARAM>(tab), 0);
    Unlink(document);
    delete document;
    if (!silent && tab >= 0) SelectTabAfterClose(tab);
    return true;
}

void CloseScriptByPath(WideView path)
{
    ScriptDocument* document = nullptr;
    const int32_t tab = FindScriptTabByPath(path, &document);
    if (tab >= 0) CloseScript(false, tab, document);
}

bool CloseAllScripts(bool final, bool withCancel)
{
    if (gEditor.tabs == nullptr) return true;
    // Tabs whose save was not made stay, when there is no Cancel to give.
    int32_t tab = 0;
    // Closing a tab moves the next one into its number, so tab advances only past a script that
    // stays. With A unchanged, B changed but not savable, and the placeholder, A goes, B stays at
    // 0 and the placeholder at 1 goes.
    while (tab < TabCount()) {
        ScriptDocument* document = DocumentOfTab(tab);
        StoreEditorText();
        if (document == nullptr) {
            SendMessageW(gEditor.tabs, TCM_DELETEITEM, static_cast<WPARAM>(tab), 0);
            continue;
        }
        if (!document->modified) {
            // Takes the placeholder away as well, since it is not modified; it is put back at the
            // end when the window stays.
            CloseScript(true, tab, document);
            continue;
        }
        switch (AskQuestionWithName(ScriptDialogOwner(), WideView(document->name), withCancel)) {
        case IDYES:
            if (SaveScript(document, false)) {
                CloseScript(true, TabOfDocument(document), document);
            } else if (withCancel) {
                return false;
            } else {
                ++tab;
            }
            break;
        case IDNO:
            CloseScript(true, TabOfDocument(document), document);
            break;
        // A cancel stops here, but the tabs closed before it stay closed.
        default:
            return false;
        }
        // The question or the save dialog may have dispatched the closing of the window.
        if (gEditor.tabs == nullptr) return true;
    }
    // The window lives on (the pane's menu, or the document closing under
    // it): a placeholder and a script to show, as after any close.
    if (final && withCancel) return true;
    if (gEditor.tabs == nullptr) return true;
    // The placeholder must be back before the count is tested: a count of 1 then means that no
    // script is left.
    if (TabCount() == 0 || !IsPlaceholder(DocumentOfTab(TabCount() - 1))) AddNewScriptTab();
    if (TabCount() == 1) NewScript(WideView());
    else SelectTab(0);
    ShowCurrentScript();
    return true;
}

void SelectTabAfterClose(int32_t removedTab)
{
    if (gEditor.tabs == nullptr) return;
    const int32_t count = TabCount();
    if (count == 0) AddNewScriptTab();
    // Only the placeholder is left, so a fresh script is put in front of it.
    if (TabCount() == 1) {
        NewScript(WideView());
        SelectTab(0);
    } else {
        // Selects the left neighbour: closing tab 2 shows tab 1, and closing tab 0 shows the new
        // tab 0. As the closed tab stood before the placeholder, the result does not land on the
        // placeholder.
        SelectTab(std::clamp(removedTab - 1, 0, TabCount() - 1));
    }
    ShowCurrentScript();
}

void FreeAllScripts()
{
    // Tab items are not touched and would keep dangling pointers, so this is for when the tabs are
    // going away or do not exist.
    while (gEditor.head != nullptr) {
        ScriptDocument* document = gEditor.head;
        gEditor.head = document->next;
        delete document;
    }
}

void RunCurrentScript()
{
    // The run dispatches messages while it polls, so this function can be entered again before the
    // first run returns.
    if (gEditor.running) return;
    const ScriptDocument* document = GetCurrentScript();
    if (document == nullptr) return;
    const std::u16string text = EditorText();
    if (text.empty()) return;
    // The run changes its copy (TABs become blanks); the editor keeps its own.
    std::vector<WCHAR> copy(text.begin(), text.end());
    // The terminator is not part of the length handed to RunEditorScript.
    copy.push_back(0);
    EnableScriptStopButton(true);
    WriteConsoleText(WideView(std::u16string_view(u"> ")));
    WriteConsoleText(WideView(document->name));
    WriteConsoleLineEnd();
    // The echo shows while the script runs: the run's polling repaints.
    if (HWND output = ConsoleOutputPane()) InvalidateRect(output, nullptr, FALSE);
    // Compared with the count after the run. A null test of the handles would miss a window that
    // was closed and made anew in the meantime.
    const uint64_t destroyedBefore = gEditor.destroyed;
    gEditor.running = true;
    RunEditorScript(copy.data(), static_cast<int32_t>(text.size()));
    gEditor.running = false;
    // The window may have been closed during the run (its close dispatched
    // by the run's polling): nothing of it is touched then.
    if (gEditor.destroyed != destroyedBefore) return;
    EndConsoleLine();
    EnableScriptStopButton(false);
    FocusConsoleInput();
}

void LayoutScriptEditor()
{
    if (gEditor.tabs == nullptr || gEditor.editor == nullptr) return;
    RECT area{};
    GetClientRect(gEditor.tabs, &area);
    // Turns the client area into the part below the tabs, where the editor goes.
    SendMessageW(gEditor.tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // The editor is made 2 pixels wider and 4 higher than that area; a tab control too small for
    // it gives a size of 0 instead of a negative one.
    const int width = static_cast<int>(area.right - area.left) + 2;
    const int height = static_cast<int>(area.bottom - area.top) + 4;
    MoveWindow(gEditor.editor, area.left, area.top, std::max(0, width), std::max(0, height), FALSE);
}

// --- the close buttons --------------------------------------------------------------

RECT TabCloseButtonRect(int32_t tab)
{
    // The rectangle stays empty when there is no button: for the placeholder, a missing document
    // or a tab that does not exist.
    RECT box{};
    const ScriptDocument* document = DocumentOfTab(tab);
    if (document == nullptr || document->newTab) return box;
    RECT item{};
    if (!SendMessageW(gEditor.tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item)))
        return box;
    const int32_t side = CloseButtonSide();
    // The selected tab stands out of the row: its button sits 2 pixels
    // higher on it.
    const bool pressed = tab == SelectedTab();
    // With the tab's right edge at 120 and a side of 14, the button runs from 102 to 116.
    box.left = item.right - side - kCloseButtonMargin;
    box.top = item.top + 2 + (pressed ? 0 : 2);
    box.right = box.left + side;
    box.bottom = box.top + side;
    return box;
}

void DrawTabCloseButton(HDC dc, int32_t tab, const ScriptDocument& document)
{
    const RECT box = TabCloseButtonRect(tab);
    if (box.right <= box.left || dc == nullptr) return;
    RECT item{};
    SendMessageW(gEditor.tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
    COLORREF fill = 0, frame = 0, cross = RGB(255, 255, 255);
    // Pressed counts only together with hot. The plain look samples a pixel near the tab's left
    // corner, away from the button, so the tab must be painted before this is called.
    if (document.closeHot && document.closePressed) {
        fill = RGB(241, 112, 122);
        frame = RGB(96, 96, 96);
    } else if (document.closeHot) {
        fill = RGB(232, 17, 35);
        frame = RGB(192, 192, 192);
    } else {
        // The tab's own colour, as the control painted it.
        fill = frame = GetPixel(dc, item.left + 2, item.top + 2);
        cross = RGB(32, 32, 32);
    }
    const int32_t s = box.right - box.left;
    Gdiplus::Graphics graphics(dc);
    Gdiplus::SolidBrush brush(ColourOf(fill));
    graphics.FillRectangle(&brush, static_cast<Gdiplus::REAL>(box.left), static_cast<Gdiplus::REAL>(box.top),
                           static_cast<Gdiplus::REAL>(s), static_cast<Gdiplus::REAL>(s));
    Gdiplus::Pen framePen(ColourOf(frame), 1.0f);
    graphics.DrawRectangle(&framePen, static_cast<Gdiplus::REAL>(box.left), static_cast<Gdiplus::REAL>(box.top),
                           static_cast<Gdiplus::REAL>(s), static_cast<Gdiplus::REAL>(s));
    Gdiplus::Pen crossPen(ColourOf(cross), 2.0f);
    // The cross keeps a quarter of the side free all round: for a side of 14 it runs from 3 to 10.
    const INT a = box.left + s / 4, b = box.left + 3 * s / 4;
    const INT c = box.top + s / 4, d = box.top + 3 * s / 4;
    graphics.DrawLine(&crossPen, a, c, b, d);
    graphics.DrawLine(&crossPen, b, c, a, d);
}

void RedrawTabCloseButtons(int32_t tab)
{
    if (gEditor.tabs == nullptr) return;
    HDC dc = GetDC(gEditor.tabs);
    if (dc == nullptr) return;
    const int32_t count = TabCount();
    // A negative number draws the buttons of all tabs, any other just that one; the upper bound
    // makes a number past the last tab draw nothing.
    for (int32_t t = tab < 0 ? 0 : tab; t < (tab < 0 ? count : std::min(tab + 1, count)); ++t)
        if (const ScriptDocument* document = DocumentOfTab(t)) DrawTabCloseButton(dc, t, *document);
    ReleaseDC(gEditor.tabs, dc);
}

void TrackTabCloseButtons(int32_t x, int32_t y, bool held, bool released)
{
    const POINT at{x, y};
    const int32_t count = TabCount();
    for (int32_t tab = 0; tab < count; ++tab) {
        ScriptDocument* document = DocumentOfTab(tab);
        if (document == nullptr || document->newTab) continue;
        const RECT box = TabCloseButtonRect(tab);
        const bool hot = Contains(box, at);
        // Only a press that began on the button closes the tab when it is
        // let go there.
        const bool wasPressed = document->closePressed;
        // A release passes held as false and so clears closePressed, which is why the old value
        // was read first.
        UpdateCloseButton(tab, *document, hot, hot && held);
        if (hot && released && wasPressed) {
            CloseScript(false, tab, document);
            // The close has changed the tabs and freed the document, so the loop cannot go on with
            // its old count.
            return;
        }
    }
}

// --- window procedures --------------------------------------------------------------

LRESULT CALLBACK ScriptTabsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC previous = gEditor.tabsPrevious;
    switch (message) {
    case kScriptMenuCommandMessage:
        if (LOWORD(wParam) == kCloseAllScriptsCommand) CloseAllScripts(false, true);
        return 0;
    case WM_DESTROY:
        if (window == gEditor.tabs) EditorDestroyed();
        break;
    case WM_MOUSEMOVE:
        TrackLeave(window);
        TrackTabCloseButtons(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_LBUTTON) != 0, false);
        break;
    case WM_MOUSELEAVE:
        gEditor.trackingLeave = false;
        // A point outside the tabs, so a button left hot or pressed returns to its plain look.
        TrackTabCloseButtons(-1, -1, false, false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A second press in the same place, quickly, is a double click.
        if (gEditor.editor != nullptr) SetFocus(gEditor.editor);
        TrackTabCloseButtons(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true, false);
        break;
    case WM_LBUTTONUP:
        TrackTabCloseButtons(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false, true);
        // Closing a script can show a question, and the window may be destroyed while it is up.
        // The message must not go on to a window that is gone.
        if (!IsWindow(window)) return 0;
        break;
    case WM_SIZE: {
        // The control takes its new size first, as LayoutScriptEditor asks it for the display
        // area.
        const LRESULT result = CallWindowProcW(previous, window, message, wParam, lParam);
        LayoutScriptEditor();
        return result;
    }
    case WM_SETFOCUS:
        RedrawInParent(window);
        // The tab control hands the keyboard on at once; the message does not reach its own
        // procedure.
        if (gEditor.editor != nullptr) SetFocus(gEditor.editor);
        return 0;
    case WM_KILLFOCUS:
        RedrawInParent(window);
        TrackTabCloseButtons(0, 0, false, false);
        break;
    case kCanCutMessage:
    case kCanCopyMessage:
    case kCanPasteMessage:
    case kCanUndoMessage:
    case kCanClearMessage:
    case kCanSelectAllMessage:
    case kUndoOperationMessage:
        // Questions about the state of the editor are passed on without moving the focus, unlike
        // the commands below.
        return gEditor.editor != nullptr ? SendMessageW(gEditor.editor, message, wParam, lParam) : 0;
    case kSelectAllMessage:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
        if (gEditor.editor == nullptr) return 0;
        SetFocus(gEditor.editor);
        return SendMessageW(gEditor.editor, message, wParam, lParam);
    case WM_COMMAND:
        // Menu commands arrive with lParam 0, which would equal a null editor handle; hence the
        // second test.
        if (reinterpret_cast<HWND>(lParam) == gEditor.editor && gEditor.editor != nullptr)
            EditorCommand(HIWORD(wParam));
        break;
    case WM_NOTIFY: {
        // Rich edit reports selection changes through WM_NOTIFY, while EN_CHANGE comes through
        // WM_COMMAND.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->hwndFrom == gEditor.editor && header->code == EN_SELCHANGE)
            Frame().ApplyCommandStates(false);
        break;
    }
    case WM_PAINT: {
        // The control paints first: the buttons are drawn over its tabs and take their plain
        // colour from them.
        const LRESULT result = CallWindowProcW(previous, window, message, wParam, lParam);
        RedrawTabCloseButtons(-1);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

LRESULT CALLBACK ScriptEditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC previous = gEditor.editorPrevious;
    switch (message) {
    case WM_SETFOCUS:
        LastFocusedScriptControl = window;
        break;
    case kUndoOperationMessage:
        // Reached only when the procedure that EnhanceEdit puts in front passes the message on.
        return kEditUndoLabel;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        SetFocus(window);
        if (Window().SetStatusText) Window().SetStatusText(0);
        Frame().ApplyCommandStates(false);
        break;
    case WM_NCDESTROY:
        // Both handles are dropped with the window, so later calls find null instead of a dead
        // handle. When the whole tab control goes, EditorDestroyed has already cleared
        // gEditor.editor.
        if (LastFocusedScriptControl == window) LastFocusedScriptControl = nullptr;
        if (gEditor.editor == window) gEditor.editor = nullptr;
        break;
    default:
        break;
    }
    return CallWindowProcW(previous, window, message, wParam, lParam);
}

void InitScriptEditorModule()
{
    // The documents are freed before the state is reset, which would otherwise lose the head of
    // the list and leak them.
    FreeAllScripts();
    gEditor = EditorState{};
}
