/*
 * Shows a document's note in an MDI child window, with a ruler above a rich edit control, and
 * saves, prints and formats its text. CreateRichTextWindow hands a NotesWindowState through
 * g_creating to WM_CREATE, which keeps the pointer in the window's extra bytes and subclasses the
 * editor. Commands reach NotesWindowProc as messages, and questions about the selection go on to
 * the subclass procedure. While the window is open the text lives in the editor; StoreNotesText
 * brings it back to the NotesItem. Dialogs, menus, toolbar and status bar are reached through
 * hooks set by SetNotesWindowServices.
 */
#include "app/framework/notes_window.h"

#include "app/base/environment.h"
#include "app/base/file_layer.h"
#include "app/base/fonts.h"
#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/base/temp_paths.h"
#include "app/document/document_windows.h"
#include "app/document/notes.h"
#include "app/framework/word_export.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/richedit.h"
#include "platform/text.h"
#include "support/memory.h"
#include "support/rich_edit_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// GetNotesWindowState recognises a notes window by this exact name, so registration, creation and
// that test have to share the constant.
constexpr const WCHAR* kNotesClass = u"{E922C688-6830-4186-B3AA-FA8A43B322D9}";
constexpr int kNotesIcon = 6105;

// The private messages lie above WM_APP (0x8000), the range Windows leaves to applications. Sender
// and receiver have to agree on the numbers, so a value can't be changed here alone.
constexpr UINT kCommandMessage = 0x8002;
constexpr UINT kDataReplacedMessage = 0x8003;
// Sent to the main window, not received here: on activation wParam is 1 or 0 and lParam the window
// kind; once the window is gone both are 0.
constexpr UINT kWindowEventMessage = 0x8005;
constexpr UINT kHelpMessage = 0x8013;
constexpr UINT kKindQuery = 0x8014;
constexpr UINT kSelectAllMessage = 0x8019;
constexpr UINT kFormatMessage = 0x801E;
constexpr UINT kCanCut = 0x8020;
constexpr UINT kCanCopy = 0x8021;
constexpr UINT kCanPaste = 0x8022;
constexpr UINT kCanUndo = 0x8023;
constexpr UINT kCanSelectAll = 0x8024;
constexpr UINT kUndoTextQuery = 0x8025;
constexpr UINT kSavedAnalysisQuery = 0x8029;
constexpr UINT kQuery49 = 0x8031;
constexpr UINT kStoreNowMessage = 0x8039;
constexpr UINT kUniformSizeQuery = 0x803A;
constexpr UINT kStatusHintQuery = 0x804D;
constexpr UINT kCanDelete = 0x8053;

constexpr int32_t kUndoTextCode = 49;
constexpr uint32_t kStatusHintText = 20215;


// Offsets, indent and heights are in twips, 20 to the point: -60 lowers the text by 3 points, 100
// raises it by 5, and the bullet indent of 240 is 12 points.
constexpr LONG kSubscriptOffset = -60;
constexpr LONG kSuperscriptOffset = 100;
constexpr LONG kBulletIndent = 240;
// These limits are tested before the step is taken. A size of 20 twips (1 point) is not made
// smaller, while 2560 (128 points) may still grow once, to 2580.
constexpr LONG kSmallestSteppable = 21;
constexpr LONG kLargestSteppable = 2560;

// A hook may be null. Callers test the pointer first, and without it the action is left out or a
// default stands in, such as false for the two mode questions below.
NotesWindowServices g_services{};
// Set just for the length of the CreateWindowExW call in CreateRichTextWindow, so that OnCreate
// can find the state of the window being made.
NotesWindowState* g_creating = nullptr;

HWND MainWindow() { return g_services.MainWindow ? g_services.MainWindow() : nullptr; }
void IdleStatus()
{
    if (g_services.SetStatusText) g_services.SetStatusText(0);
}
void ApplyStates()
{
    if (g_services.ApplyCommandStates) g_services.ApplyCommandStates(false);
}
void SetKindStates()
{
    if (g_services.SetCommandStatesForWindow) g_services.SetCommandStatesForWindow(kNotesWindowKind, false, true);
}
bool RightToLeft() { return g_services.RightToLeftUi && g_services.RightToLeftUi(); }
bool Overtype() { return g_services.OvertypeMode && g_services.OvertypeMode(); }

// Busy cursor for the life of the object.
class BusyCursor {
public:
    BusyCursor() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    // SetCursor returns null when no cursor was shown before; the arrow is then put up so that the
    // wait cursor doesn't stay.
    ~BusyCursor() { SetCursor(old_ ? old_ : LoadCursorW(nullptr, IDC_ARROW)); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    HCURSOR old_;
};

// In the answer dwMask holds a bit just for the attributes that are the same throughout the
// selection. Callers read CFM_SIZE and the like as "has one single value", not as "is present".
CHARFORMAT2W SelectionFormat(HWND editor)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(editor, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format;
}

// The caller sets dwMask to the attributes it means to change; the others in the selection stay as
// they are. With an empty selection the format applies to what is typed next.
void SetSelectionFormat(HWND editor, CHARFORMAT2W& format)
{
    format.cbSize = sizeof format;
    SendMessageW(editor, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void SetParagraphFormat(HWND editor, PARAFORMAT2& format)
{
    format.cbSize = sizeof format;
    SendMessageW(editor, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
}

// The editor is sent an Insert key press as if typed, since its overtype mode flips with that key.
// Once the subclass is installed, the press passes through it and flips state->overtype too.
void ToggleInsertKey(HWND editor)
{
    SendMessageW(editor, WM_KEYDOWN, VK_INSERT, 0);
    // The two top bits of lParam mark a key that was down and is being released, and the low 1 is
    // the repeat count, as in a real WM_KEYUP.
    SendMessageW(editor, WM_KEYUP, VK_INSERT, 0xC0000001);
}

// The formatting rectangle: left 8 and top 4 inside the editor; right to
// left, the text is kept to the page width from the right.
void SetFormattingRect(HWND editor, const NotesWindowState& state)
{
    RECT r{};
    GetClientRect(editor, &r);
    r.top = 4;
    if (RightToLeft()) {
        // With a client width of 1000 and a page text width of 643 the text runs from 357 to 992.
        // In a window narrower than the page, left stops at 0.
        r.left = std::max<LONG>(0, r.right - state.pageTextWidth);
        r.right -= 8;
    } else {
        r.left = 8;
    }
    SendMessageW(editor, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
}

// The pointer is cleared after the release, so a second call does nothing. It stays null from the
// start when InitNotesEditor didn't ask for the interface.
void ReleaseOle(NotesWindowState& state)
{
    if (state.ole) state.ole->Release();
    state.ole = nullptr;
}

// Counts characters in UTF-16 (code page 1200) with a paragraph end as one, the way the editor
// numbers its positions. PrintNotes depends on this when it compares the length with
// EM_FORMATRANGE's answer.
int32_t TextLength(HWND editor)
{
    GETTEXTLENGTHEX length{GTL_NUMCHARS, 1200};
    return static_cast<int32_t>(SendMessageW(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
}

bool SelectionEmpty(HWND editor)
{
    CHARRANGE range{};
    SendMessageW(editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range.cpMin == range.cpMax;
}

// The editor's RTF streamed into an open file.
bool ExportRtf(HWND editor, FileRecord* file)
{
    return ExportRichEditText(editor, GetFileOsHandle(file)) != 0;
}

void OnMenuCommand(HWND window, NotesWindowState& state, uint32_t command)
{
    NotesItem& item = *state.item;
    switch (command) {
    case kNotesSaveAs: SaveNotesAs(state); break;
    case kNotesPageSetup:
        if (g_services.RunPageSetupDialog && g_services.RunPageSetupDialog(item.pageSetup)) {
            // An accepted setup is kept in the note and also copied to the shared NotesPageSetup.
            // The page width has to be worked out again before the ruler is redrawn, because the
            // ruler is painted from it.
            NotesPageSetup = item.pageSetup;
            FitNotesToPageWidth(state);
            RedrawNotesRuler(window, state);
        }
        break;
    case kNotesPrint: PrintNotes(state, item.pageSetup); break;
    case kNotesSaveImage:
        if (g_services.CaptureWindowToFile) {
            // The blinking caret would otherwise be caught in the picture. HideCaret calls add up,
            // so the ShowCaret after the capture has to match it.
            HideCaret(state.editor);
            g_services.CaptureWindowToFile(window);
            ShowCaret(state.editor);
        }
        break;
    case kNotesFontDialog:
        ChooseSelectionFont(state.editor, state.font);
        RedrawNotesRuler(window, state);
        ShowSelectionFormatOnToolbar(state.editor);
        break;
    case kNotesLarger: ZoomNotesSelection(window, state, 1); break;
    case kNotesSmaller: ZoomNotesSelection(window, state, -1); break;
    case kNotesShowFormat: ShowSelectionFormatOnToolbar(state.editor); break;
    // The empty path makes SaveNotesToWord ask for the target and its options in a dialog.
    case kNotesSaveToWord: SaveNotesToWord(WideView(), state); break;
    default: break;
    }
}

// Takes the state over from g_creating and builds the editor in a fixed order: fill it with undo
// and notifications off, then subclass it, then turn both on. Returning -1 makes CreateWindowExW
// fail.
LRESULT OnCreate(HWND window)
{
    NotesWindowState* state = g_creating;
    if (!state) return -1;
    // From here on the window owns the state, and OnDestroy frees it. GetNotesWindowState also
    // finds it from now on, which the subclass procedure needs.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    state->rulerHeight = GetRulerHeight();
    RECT client{};
    GetClientRect(window, &client);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                        ES_AUTOHSCROLL | ES_SAVESEL | ES_DISABLENOSCROLL;
    state->editor = CreateWindowExW(0, MSFTEDIT_CLASS, u"", style, 0, state->rulerHeight, client.right,
                                    std::max<LONG>(0, client.bottom - state->rulerHeight), window, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    if (!state->editor) {
        // Returning -1 here would destroy the window through OnDestroy, which frees the state, and
        // CreateRichTextWindow would then free it again. So creation succeeds and the window
        // closes by a posted message.
        PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    // With no undo buffer while the stored text goes in, the user can't undo the loading and end
    // up with an empty note. The limit of 16 steps comes after.
    SendMessageW(state->editor, EM_SETUNDOLIMIT, 0, 0);
    SetFormattingRect(state->editor, *state);
    if (HFONT font = CreateFontIndirectW(&state->font)) {
        SendMessageW(state->editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        DeleteObject(font);
    }
    InitNotesEditor(window, *state);
    state->editorProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        state->editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotesEditSubclassProc)));
    // Set after the text is loaded, so that loading sends no EN_CHANGE and an untouched note isn't
    // marked as modified. Without this mask neither EN_CHANGE nor EN_SELCHANGE would reach
    // NotesWindowProc.
    SendMessageW(state->editor, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    SendMessageW(state->editor, EM_SETMODIFY, FALSE, 0);
    SendMessageW(state->editor, EM_SETUNDOLIMIT, 16, 0);
    if (Overtype()) {
        // A new editor starts in insert mode, so one key press brings it to overtype. The subclass
        // already flips the flag during the press; the assignment after it states the same result.
        ToggleInsertKey(state->editor);
        state->overtype = true;
    }
    return 0;
}

// Records the window's size in the note and lays out the editor below the ruler. A minimised
// window reports other kinds and sizes, so the note keeps the last size it had on screen.
void OnSize(HWND window, NotesWindowState& state, WPARAM kind, LPARAM size)
{
    NotesItem& item = *state.item;
    item.maximised = kind == SIZE_MAXIMIZED;
    if (kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED) {
        RECT outer{};
        GetWindowRect(window, &outer);
        item.windowWidth = outer.right - outer.left;
        item.windowHeight = outer.bottom - outer.top;
    }
    if (!state.editor) return;
    const int width = LOWORD(size);
    const int height = HIWORD(size);
    MoveWindow(state.editor, 0, state.rulerHeight, width, std::max(0, height - state.rulerHeight), TRUE);
    // The margins are set again because the formatting rectangle is derived from the new client
    // width.
    SetFormattingRect(state.editor, state);
    SendMessageW(state.editor, EM_SCROLLCARET, 0, 0);
    RedrawNotesRuler(window, state);
    ApplyStates();
}

// Runs while the editor child still exists, since WM_DESTROY reaches a parent before its children.
// The order matters: store the text, give the editor its own procedure back, detach the state from
// window and note, and free it last.
void OnDestroy(HWND window, NotesWindowState* state)
{
    if (!state) return;
    // The editor still answers through the subclass while its text is had;
    // then it gets its own procedure back for the rest of its going.
    if (state->editor && IsWindow(state->editor)) {
        if (state->item && state->item->modified) StoreNotesText(state->editor, *state);
        if (state->editorProc)
            SetWindowLongPtrW(state->editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->editorProc));
    }
    state->editor = nullptr;
    state->editorProc = nullptr;
    // Later messages to the window then find no state and take the default path in
    // NotesWindowProc, instead of reading freed memory.
    SetWindowLongPtrW(window, 0, 0);
    // The note outlives its window; clearing the handle tells its holders that no window shows it.
    if (state->item) state->item->window = nullptr;
    ReleaseOle(*state);
    Deallocate(state);
}

} // namespace

void SetNotesWindowServices(const NotesWindowServices& services) { g_services = services; }

// Gives null for a window of another class, whose extra bytes could hold anything, and for a notes
// window before WM_CREATE or after WM_DESTROY. Callers have to expect null.
NotesWindowState* GetNotesWindowState(HWND window)
{
    if (!window || !IsWindow(window)) return nullptr;
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::u16string_view(name) != std::u16string_view(kNotesClass)) return nullptr;
    return reinterpret_cast<NotesWindowState*>(GetWindowLongPtrW(window, 0));
}

// May be called before each window: when the class is already registered it returns true without
// registering it again.
bool RegisterNotesWindowClass()
{
    WNDCLASSW existing{};
    if (GetClassInfoW(GetModuleHandleW(nullptr), kNotesClass, &existing)) return true;
    WNDCLASSW wc{};
    wc.lpfnWndProc = NotesWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = SharedResourceLibrary ? LoadIconW(SharedResourceLibrary, MAKEINTRESOURCEW(kNotesIcon)) : nullptr;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Room for one 64-bit pointer at offset 0, where OnCreate puts the NotesWindowState.
    wc.cbWndExtra = 8;
    wc.lpszClassName = kNotesClass;
    return RegisterClassW(&wc) != 0;
}

// Returns the new window, or null when there is no note, no memory, no class or no window. The
// state refers to the note without owning it, so the note has to live as long as the window.
HWND CreateRichTextWindow(HWND mdiClient, int32_t helpTopic, NotesItem* item)
{
    if (!item) return nullptr;
    NotesWindowState* state = nullptr;
    if (!Allocate(state, static_cast<int32_t>(sizeof(NotesWindowState)))) return nullptr;
    // The zeroes matter: a null editor, editorProc and ole mean "not there yet" to the window
    // procedures and to OnDestroy.
    std::memset(static_cast<void*>(state), 0, sizeof(NotesWindowState));
    state->helpTopic = helpTopic;
    state->pageTextWidth = kDefaultPageTextWidth;
    state->item = item;
    state->kind = kNotesWindowKind;
    if (!RegisterNotesWindowClass()) {
        ShowErrorMessage(MainWindow(), kWindowClassNotRegisteredMessage);
        Deallocate(state);
        return nullptr;
    }
    const ChildPlacement place = FitChildWindowRect(
        mdiClient, item->maximised, 8, {item->windowLeft, item->windowTop, item->windowWidth, item->windowHeight});
    // The application's notes font is used when the hook supplies one, otherwise Arial 10. The
    // character set is replaced in both cases.
    if (!g_services.GetNotesFont || !g_services.GetNotesFont(state->font)) BuildLogFont(10, kFaceArial, state->font);
    state->font.lfCharSet = GetFontCharSet();
    // WM_CREATE arrives inside the call below, so the pointer must be set before it, and it is
    // cleared right after so that no later window picks up this state.
    g_creating = state;
    HWND window = CreateWindowExW(WS_EX_MDICHILD, kNotesClass, item->name, 0, place.x, place.y, place.width,
                                  place.height, mdiClient, nullptr, GetModuleHandleW(nullptr), nullptr);
    g_creating = nullptr;
    if (!window) {
        // No window took the state: its creation refuses only before it
        // would keep it.
        Deallocate(state);
        ShowErrorMessage(MainWindow(), kWindowNotCreatedMessage);
        return nullptr;
    }
    item->window = window;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    // IsWindow has to be asked first: if the window was destroyed while being shown, OnDestroy has
    // freed the state, and state->editor may not be read.
    if (IsWindow(window) && state->editor) SetFocus(state->editor);
    return IsWindow(window) ? window : nullptr;
}

// Called from OnCreate before the subclass is installed. Attaches the OLE parts, loads the stored
// text by its format, and last fits the line width to the page.
void InitNotesEditor(HWND window, NotesWindowState& state)
{
    (void)window;
    HWND editor = state.editor;
    // The interface obtained here is a counted reference, given back by ReleaseOle when the window
    // goes. Under Wine it isn't requested and state.ole stays null.
    if (!RunningUnderWine) SendMessageW(editor, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&state.ole));
    SendMessageW(editor, EM_SETOLECALLBACK, 0, reinterpret_cast<LPARAM>(GetRichEditCallback()));
    const NotesItem& item = *state.item;
    if (item.text && item.textSize > 0) {
        if (item.isRtf) {
            LoadNotesText(editor, item);
        } else {
            // 8-bit text as a document stored it, through the ANSI code page.
            SETTEXTEX set{ST_DEFAULT, CP_ACP};
            // The message carries no length, so the 8-bit text has to end with a zero. The next
            // store turns the note into RTF.
            SendMessageW(editor, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set), reinterpret_cast<LPARAM>(item.text));
        }
    }
    FitNotesToPageWidth(state);
}

LRESULT CALLBACK NotesWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled before the state is looked up, because OnCreate is what attaches it.
    if (message == WM_CREATE) return OnCreate(window);
    NotesWindowState* state = reinterpret_cast<NotesWindowState*>(GetWindowLongPtrW(window, 0));
    // This covers messages that come before WM_CREATE and those after WM_DESTROY. In the normal
    // course WM_NCDESTROY arrives here, as the state is gone by then, and the main window is still
    // told.
    if (!state) {
        if (message == WM_NCDESTROY) SendMessageW(MainWindow(), kWindowEventMessage, 0, 0);
        return DefMDIChildProcW(window, message, wParam, lParam);
    }
    HWND editor = state->editor;
    switch (message) {
    case kCommandMessage: OnMenuCommand(window, *state, static_cast<uint32_t>(wParam)); return 0;
    case kDataReplacedMessage: return 0;
    case kHelpMessage:
        if (g_services.ShowHelpTopic) g_services.ShowHelpTopic(kNotesHelpTopic);
        return 1;
    // The commands and menus ask the window, but the editor knows the answer. These go to the
    // subclass procedure, which replies for the selection; without an editor the answer is 0.
    case kKindQuery:
    case kCanCut:
    case kCanCopy:
    case kCanPaste:
    case kCanUndo:
    case kCanSelectAll:
    case kUndoTextQuery:
    case kCanDelete:
    case WM_UNDO: return editor ? SendMessageW(editor, message, wParam, lParam) : 0;
    case kSelectAllMessage: return editor ? SendMessageW(editor, message, wParam, lParam) : 0;
    case kFormatMessage:
        // The format goes in first, so that the ruler, the command states and the toolbar below
        // are refreshed from the new selection format.
        ApplyNotesFormatCommand(editor, static_cast<uint32_t>(wParam), lParam);
        state->item->modified = true;
        RedrawNotesRuler(window, *state);
        SetKindStates();
        ShowSelectionFormatOnToolbar(editor);
        return 0;
    case kSavedAnalysisQuery:
    case kQuery49: return 0;
    // Lets the sender have the note's current text in the NotesItem while the window stays open.
    // An unchanged note is skipped, since its stored text still holds.
    case kStoreNowMessage:
        if (state->item->modified && editor) StoreNotesText(editor, *state);
        return 0;
    case kUniformSizeQuery: return IsSelectionSizeUniform(editor) ? 1 : 0;
    case kStatusHintQuery:
        // A minimised window falls through to the default procedure and sets no hint.
        if (!IsIconic(window)) {
            if (g_services.SetStatusText) g_services.SetStatusText(kStatusHintText);
            return 2;
        }
        break;
    case WM_CTLCOLOREDIT: ApplyStates(); break;
    case WM_MENUSELECT:
        if (g_services.ShowMenuItemHint) g_services.ShowMenuItemHint(wParam, lParam, kNotesWindowKind);
        break;
    case WM_NCRBUTTONDOWN:
        if (g_services.TrackSharedPopupMenu)
            g_services.TrackSharedPopupMenu(window, kNotesWindowKind, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // Comes as the selection or caret moves. Cut and copy, the toolbar and the ruler depend on
        // the selection, so they are brought up to date together.
        if (header && header->hwndFrom == editor && header->code == EN_SELCHANGE) {
            ApplyStates();
            SetKindStates();
            ShowSelectionFormatOnToolbar(editor);
            RedrawNotesRuler(window, *state);
        }
        break;
    }
    case WM_COMMAND:
        if (editor && reinterpret_cast<HWND>(lParam) == editor) {
            const UINT code = HIWORD(wParam);
            if (code == EN_CHANGE) {
                state->item->modified = true;
                ApplyStates();
            } else if (code == EN_ERRSPACE || code == EN_MAXTEXT) {
                ShowErrorMessage(window, kTextWindowReadWriteMessage);
            }
            // Notifications from the editor end here; commands from elsewhere go on to the default
            // procedure.
            return 0;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        PaintNotesRuler(window, editor, dc, state->pageTextWidth, state->rulerHeight);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_SIZE: OnSize(window, *state, wParam, lParam); break;
    case WM_MOVE:
        if (!IsIconic(window)) {
            // lParam gives the corner of the client area, while CreateRichTextWindow places the
            // outer frame. Taking off the frame, and for the top the caption too, gives the outer
            // corner. With an iconic window the old position is kept.
            state->item->windowLeft = GET_X_LPARAM(lParam) - GetSystemMetrics(SM_CXSIZEFRAME);
            state->item->windowTop =
                GET_Y_LPARAM(lParam) - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYSIZEFRAME);
        }
        IdleStatus();
        break;
    case WM_SETFOCUS:
        SetLastActiveWindow(window);
        if (editor) {
            // The frame window takes no typing itself, so the focus is handed on to the editor.
            SetFocus(editor);
            ShowSelectionFormatOnToolbar(editor);
            // The overtype mode is shared by the application and may have changed while another
            // window was active. One Insert press brings this editor level; the flag is then
            // assigned, not flipped, because the subclass has flipped it already.
            if (Overtype() != state->overtype) {
                ToggleInsertKey(editor);
                state->overtype = Overtype();
            }
        }
        IdleStatus();
        break;
    case WM_NCLBUTTONDOWN: {
        // The default handling runs first, as it carries out moving, sizing and the caption
        // buttons; the focus is then set to this window, whose WM_SETFOCUS passes it to the
        // editor.
        const LRESULT answer = DefMDIChildProcW(window, message, wParam, lParam);
        SetFocus(window);
        return answer;
    }
    case WM_MDIACTIVATE:
        // lParam names the window being activated, so the same message gives 1 when this window
        // gains activation and 0 when it loses it.
        SendMessageW(MainWindow(), kWindowEventMessage, reinterpret_cast<HWND>(lParam) == window ? 1 : 0,
                     kNotesWindowKind);
        break;
    // The state is freed by this call. What follows the switch uses just the window handle and the
    // message, and must stay that way.
    case WM_DESTROY: OnDestroy(window, state); break;
    case WM_NCDESTROY: SendMessageW(MainWindow(), kWindowEventMessage, 0, 0); break;
    default: break;
    }
    return DefMDIChildProcW(window, message, wParam, lParam);
}

// Sees the editor's messages before the control does. It answers the application's own questions,
// adds the zoom, the context menu and the ruler update, and hands the rest to the control's
// procedure.
LRESULT CALLBACK NotesEditSubclassProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = GetParent(editor);
    NotesWindowState* state = GetNotesWindowState(window);
    if (!state || !state->editorProc) return DefWindowProcW(editor, message, wParam, lParam);
    // Copied to a local because the WM_DESTROY case clears editorProc and must still call the
    // control's procedure afterwards.
    const WNDPROC own = state->editorProc;
    switch (message) {
    case kKindQuery: return kNotesWindowKind;
    case kCanCut:
    case kCanCopy:
    case kCanDelete: return SelectionEmpty(editor) ? 0 : 1;
    // Goes straight to the control's procedure, not through SendMessageW, so it doesn't pass this
    // procedure a second time. The format 0 asks about whatever the clipboard holds.
    case kCanPaste: return CallWindowProcW(own, editor, EM_CANPASTE, 0, 0);
    case kCanUndo: return CallWindowProcW(own, editor, EM_CANUNDO, 0, 0);
    case kCanSelectAll: return TextLength(editor) > 0 ? 1 : 0;
    case kUndoTextQuery: return kUndoTextCode;
    case kSelectAllMessage: {
        // In the editor's range messages 0 to -1 means the whole text.
        CHARRANGE all{0, -1};
        CallWindowProcW(own, editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
        break;
    }
    case WM_UNDO: ApplyStates(); break;
    case WM_KEYDOWN:
        // Follows the mode the control is about to switch to, so that WM_SETFOCUS can compare it
        // with the application's mode.
        if (wParam == VK_INSERT) state->overtype = !state->overtype;
        break;
    case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        // The test is for equality: Control together with Shift or a mouse button scrolls instead.
        // One message means one point or one line, however far the wheel turned; a positive delta
        // is away from the user, larger or up.
        if (GET_KEYSTATE_WPARAM(wParam) == MK_CONTROL) {
            ZoomNotesSelection(window, *state, delta > 0 ? 1 : -1);
        } else {
            CallWindowProcW(own, editor, EM_LINESCROLL, 0, delta > 0 ? -1 : 1);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        IdleStatus();
        ApplyStates();
        break;
    case WM_HSCROLL: {
        // The control has to scroll first, since the ruler takes its origin from the position of
        // the first character.
        const LRESULT answer = CallWindowProcW(own, editor, message, wParam, lParam);
        RedrawNotesRuler(window, *state);
        return answer;
    }
    case WM_RBUTTONDOWN: ShowNotesContextMenu(window, *state, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); break;
    case WM_CONTEXTMENU: {
        int32_t x = GET_X_LPARAM(lParam);
        int32_t y = GET_Y_LPARAM(lParam);
        // Both coordinates are -1 when the menu was called from the keyboard; they are passed on
        // unchanged and the menu then opens at the selection.
        if (x != -1 || y != -1) {
            // From the mouse: the menu opens at the pointer, whose screen
            // point becomes the window's client point less the ruler.
            POINT p{x, y};
            ScreenToClient(window, &p);
            x = p.x;
            y = p.y - state->rulerHeight;
        }
        ShowNotesContextMenu(window, *state, x, y);
        return 0;
    }
    case WM_DESTROY:
        // Destroyed on its own, before its window: the text is had while
        // the editor still holds it.
        if (state->item && state->item->modified) StoreNotesText(editor, *state);
        // With the editor cleared, the window's own OnDestroy won't try to store text from a
        // control that no longer exists.
        state->editor = nullptr;
        SetWindowLongPtrW(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        state->editorProc = nullptr;
        return CallWindowProcW(own, editor, message, wParam, lParam);
    default: break;
    }
    return CallWindowProcW(own, editor, message, wParam, lParam);
}

// x and y are the editor's client coordinates, and x of -1 means "at the start of the selection".
// The editor lies below the ruler, so its height is added: with a ruler of 23, a click at y 50 is
// 73 in the window.
void ShowNotesContextMenu(HWND window, NotesWindowState& state, int32_t x, int32_t y)
{
    BringWindowToTop(window);
    POINT p{};
    if (x == -1) {
        CHARRANGE range{};
        SendMessageW(state.editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        POINTL at{};
        SendMessageW(state.editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), range.cpMin);
        // Shifted a little right and down, so that the menu doesn't cover the start of the
        // selection.
        p.x = at.x + 4;
        p.y = at.y + state.rulerHeight + 8;
    } else {
        p.x = x;
        p.y = y + state.rulerHeight;
    }
    ClientToScreen(window, &p);
    if (g_services.TrackNotesContextMenu) g_services.TrackNotesContextMenu(MainWindow(), p.x, p.y);
}

// Returns the number of UTF-16 units, with line ends as CR LF, and leaves them in text. 0 stands
// for an empty note as well as for a failure.
int32_t GetEditPlainText(HWND editor, std::u16string& text)
{
    text.clear();
    GETTEXTLENGTHEX length{GTL_USECRLF | GTL_NUMCHARS, 1200};
    const LRESULT units = SendMessageW(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    if (units <= 0) return 0;
    // One unit more for the zero the control writes, and the size in the request counts bytes: 100
    // units need 101 places, or 202 bytes. The second resize takes the zero off again.
    text.resize(static_cast<size_t>(units) + 1);
    GETTEXTEX get{static_cast<DWORD>((units + 1) * sizeof(WCHAR)), GT_USECRLF, 1200, nullptr, nullptr};
    const LRESULT got =
        SendMessageW(editor, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, units)));
    return static_cast<int32_t>(text.size());
}

// Writes the RTF or plain-text form and reports errors itself. The Word form doesn't come here;
// SaveNotesAs sends it to SaveNotesToWord.
bool WriteNotesFile(NotesWindowState& state, WideView path, uint32_t filterIndex)
{
    HWND owner = MainWindow();
    BusyCursor busy;
    std::u16string text;
    if (filterIndex == kNotesFilterText && GetEditPlainText(state.editor, text) == 0) {
        // Checked before anything is made, so an existing file stays whole.
        ShowErrorMessage(owner, kTextWindowActionFailedMessage);
        return false;
    }
    FileRecord* file = CreateDiskFile(path, false);
    if (!file) {
        ShowErrorMessage(owner, kNotWrittenMessage);
        return false;
    }
    bool written = false;
    if (filterIndex == kNotesFilterRtf) {
        written = ExportRtf(state.editor, file);
    } else {
        const uint32_t bytes = static_cast<uint32_t>(text.size() * sizeof(char16_t));
        // The text goes out as UTF-16 units, two bytes each. A short write counts as a failure,
        // and the file is then abandoned rather than closed.
        written = WriteFileBlock(file, text.data(), bytes) == bytes;
    }
    if (!written) {
        AbandonDiskFile(file);
        ShowErrorMessage(owner, kNotWrittenMessage);
        return false;
    }
    if (!CloseDiskFile(file)) {
        ShowErrorMessage(owner, kNotWrittenMessage);
        return false;
    }
    return true;
}

// The chosen file type is remembered until the program ends, and just when the dialog was
// accepted. The range test relies on the Word filter having the lowest number and the text filter
// the highest.
void SaveNotesAs(NotesWindowState& state)
{
    static uint32_t filterIndex = kNotesFilterWord;
    if (!g_services.RunSaveNotesDialog) return;
    WCHAR path[MAX_PATH] = {};
    uint32_t index = filterIndex;
    if (!g_services.RunSaveNotesDialog(MainWindow(), WideSpan(path), index)) return;
    if (index < kNotesFilterWord || index > kNotesFilterText) index = kNotesFilterWord;
    filterIndex = index;
    if (index == kNotesFilterWord) {
        SaveNotesToWord(WideView(path), state);
    } else {
        WriteNotesFile(state, WideView(path), index);
    }
}

// Writes the note to a temporary RTF file and lets ExportPageToWordDocument turn that into the
// target. With a path given no dialog opens: nothing is appended, no date is stamped, and the
// orientation is that of the page setup.
bool SaveNotesToWord(WideView path, NotesWindowState& state)
{
    WCHAR target[MAX_PATH] = {};
    bool append = false;
    bool dateStamp = false;
    // The page setup's option byte: 1 portrait.
    bool portrait = state.item->pageSetup.option == 1;
    if (path.length() > 0) {
        CopyStringTerminated(WideSpan(target), path);
    } else {
        if (!g_services.RunSaveToWordDialog ||
            !g_services.RunSaveToWordDialog(MainWindow(), WideSpan(target), append, dateStamp, portrait))
            return false;
    }
    BusyCursor busy;
    WCHAR scratch[MAX_PATH] = {};
    MakeUniqueTempPath(u"report", u".rtf", WideSpan(scratch));
    // Closed before the export reads it (the reader opens it by name), and
    // removed afterwards in every case.
    FileRecord* file = scratch[0] ? CreateScratchFile(WideView(scratch), false, false) : nullptr;
    if (!file) {
        ShowErrorMessage(MainWindow(), kNotWrittenMessage);
        return false;
    }
    bool done = ExportRtf(state.editor, file);
    // CloseDiskFile stands first so that the file is closed even when the export failed; in the
    // other order && would skip it.
    done = CloseDiskFile(file) && done;
    if (!done) {
        ShowErrorMessage(MainWindow(), kNotWrittenMessage);
    } else {
        done = ExportPageToWordDocument(MainWindow(), append, dateStamp, false, WideSpan(target), WideView(scratch),
                                        portrait);
    }
    DeleteDiskFile(WideView(scratch));
    return done;
}

// Prints page by page with the control's own formatting. The device context from the dialog
// belongs to this function and is deleted on each way out; a job that was started is also ended
// after a cancel.
void PrintNotes(NotesWindowState& state, const PageSetup& setup)
{
    if (!g_services.RunPrintDialog) return;
    HDC dc = g_services.RunPrintDialog(MainWindow());
    if (!dc) return;
    if (g_services.StartPrintJob && !g_services.StartPrintJob(dc)) {
        DeleteDC(dc);
        return;
    }
    BusyCursor busy;
    // The lower bound of 1 keeps a driver that reports 0 from giving a zero divisor in the
    // conversions below.
    const int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
    const int dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
    const int mmX = std::max(1, GetDeviceCaps(dc, HORZSIZE));
    const int mmY = std::max(1, GetDeviceCaps(dc, VERTSIZE));
    const int pixelsX = GetDeviceCaps(dc, HORZRES);
    const int pixelsY = GetDeviceCaps(dc, VERTRES);
    const int pageWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    const int pageHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
    // Millimetres go to device pixels and then to twips, rounded both times. At 600 dpi with 4724
    // pixels on 200 mm, a margin of 20 mm is 472 pixels and then 1133 twips.
    auto toTwipsX = [&](int mm) { return MulDiv(MulDiv(mm, pixelsX, mmX), 1440, dpiX); };
    auto toTwipsY = [&](int mm) { return MulDiv(MulDiv(mm, pixelsY, mmY), 1440, dpiY); };
    FORMATRANGE range{};
    range.hdc = dc;
    range.hdcTarget = dc;
    range.rc.left = toTwipsX(static_cast<int>(setup.left));
    // Margins count from the paper's edge, so right and bottom are taken from the physical page,
    // not from the printable area.
    range.rc.right = MulDiv(pageWidth, 1440, dpiX) - toTwipsX(static_cast<int>(setup.right));
    range.rc.top = toTwipsY(static_cast<int>(setup.top));
    range.rc.bottom = MulDiv(pageHeight, 1440, dpiY) - toTwipsY(static_cast<int>(setup.bottom));
    range.rcPage = {0, 0, MulDiv(pageWidth, 1440, dpiX), MulDiv(pageHeight, 1440, dpiY)};
    range.chrg = {0, -1};
    // A printer's origin is the corner of its printable area. Moving it back by the physical
    // offset makes the paper's corner the origin, as the rectangles above assume.
    SetViewportOrgEx(dc, -GetDeviceCaps(dc, PHYSICALOFFSETX), -GetDeviceCaps(dc, PHYSICALOFFSETY), nullptr);
    const LONG length = TextLength(state.editor);
    for (;;) {
        if (g_services.PollPrintCancel && g_services.PollPrintCancel(dc)) break;
        const LONG previous = range.chrg.cpMin;
        const LONG next =
            static_cast<LONG>(SendMessageW(state.editor, EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range)));
        // EM_FORMATRANGE returns the first character that didn't fit, where the next page begins.
        // The test for progress ends the loop if a page takes no text; otherwise it would print
        // such pages without end.
        if (next < length && next > previous) {
            range.chrg.cpMin = next;
            if (g_services.NextPrintPage && !g_services.NextPrintPage(dc)) break;
        } else {
            break;
        }
    }
    // Frees what the control cached for this device; it is needed after a cancel too, and before
    // the context is deleted.
    SendMessageW(state.editor, EM_FORMATRANGE, FALSE, 0);
    if (g_services.EndPrintJob) g_services.EndPrintJob(dc);
    DeleteDC(dc);
}

// Works out the width between the margins on the printer's paper: in screen pixels for the ruler,
// in twips for the editor's line breaks. Without a printer context pageTextWidth stays as it was,
// at first kDefaultPageTextWidth.
void FitNotesToPageWidth(NotesWindowState& state)
{
    HDC printer = nullptr;
    const bool portrait = state.item->pageSetup.option == 1;
    if (!g_services.CreatePrinterInfoContext || !g_services.CreatePrinterInfoContext(printer, portrait) || !printer)
        return;
    const PageSetup& setup = state.item->pageSetup;
    const int mm = std::max(1, GetDeviceCaps(printer, HORZSIZE));
    const int pixels = GetDeviceCaps(printer, HORZRES);
    const int dpi = std::max(1, GetDeviceCaps(printer, LOGPIXELSX));
    // For paper 4960 pixels wide at 600 dpi with margins of 472 pixels each, 4016 remain. That
    // gives 643 pixels on a 96 dpi screen and 9638 twips for the editor.
    const int printable = GetDeviceCaps(printer, PHYSICALWIDTH) - MulDiv(static_cast<int>(setup.left), pixels, mm) -
                          MulDiv(static_cast<int>(setup.right), pixels, mm);
    HDC screen = GetDC(state.editor);
    const int screenDpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(state.editor, screen);
    // Margins that leave no room on the paper are ignored, and the former width stays.
    if (printable > 0) {
        state.pageTextWidth = MulDiv(printable, screenDpi, dpi);
        // Right to left, the width is kept by SetFormattingRect instead, which places the text
        // from the right edge.
        if (!RightToLeft())
            SendMessageW(state.editor, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(printer),
                         MulDiv(printable, 1440, dpi));
    }
    DeleteDC(printer);
}

// Replaces the note's stored text with the editor's RTF. The old block is freed just after the new
// one has been had, so a failure loses nothing.
bool StoreNotesText(HWND editor, NotesWindowState& state)
{
    NotesItem& item = *state.item;
    void* block = nullptr;
    INT size = 0;
    const INT got = GetRichEditText(editor, &block, &size);
    if (!got || size < 0) {
        // The note keeps what it had and still counts as changed, so that
        // the next store or the document's save tries again.
        item.modified = true;
        ShowErrorMessage(GetParent(editor), kTextWindowReadWriteMessage);
        return false;
    }
    Deallocate(item.text);
    // The note takes over the block from GetRichEditText, and the next store frees it. The size
    // counts the terminating zero: 100 bytes of RTF are stored as 101, and LoadNotesText takes the
    // one off again.
    item.text = static_cast<uint8_t*>(block);
    item.textSize = block ? static_cast<uint32_t>(size) + 1 : 0;
    item.isRtf = true;
    return true;
}

bool LoadNotesText(HWND editor, const NotesItem& item)
{
    if (!item.text || item.textSize == 0) return false;
    // The stored size counts the terminating zero.
    const uint32_t size = item.text[item.textSize - 1] == 0 ? item.textSize - 1 : item.textSize;
    return SetRichEditText(editor, item.text, static_cast<INT>(size)) != 0;
}

// Reads the selection's formats and passes them with a mask of those that are uniform. In a
// selection of mixed sizes the size bit is missing, so the value handed over with it says nothing.
void ShowSelectionFormatOnToolbar(HWND editor)
{
    if (!editor || !g_services.UpdateFormatToolbar) return;
    const CHARFORMAT2W format = SelectionFormat(editor);
    PARAFORMAT2 paragraph{};
    paragraph.cbSize = sizeof paragraph;
    SendMessageW(editor, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
    uint32_t mask = 0;
    if (format.dwMask & CFM_FACE) mask |= kNotesShowFace;
    if (format.dwMask & CFM_SIZE) mask |= kNotesShowSize;
    if (format.dwMask & CFM_BOLD) mask |= kNotesShowBold;
    if (format.dwMask & CFM_ITALIC) mask |= kNotesShowItalic;
    if (format.dwMask & CFM_UNDERLINE) mask |= kNotesShowUnderline;
    if (format.dwMask & CFM_OFFSET) mask |= kNotesShowOffset;
    if (paragraph.dwMask & PFM_ALIGNMENT) mask |= kNotesShowAlignment;
    if (paragraph.dwMask & PFM_NUMBERING) mask |= kNotesShowBullets;
    // The toolbar's own numbering: 1 left, 2 right, 3 centred.
    int32_t alignment = 1;
    if (paragraph.wAlignment == PFA_RIGHT) alignment = 2;
    if (paragraph.wAlignment == PFA_CENTER) alignment = 3;
    // Twips become whole points, so a height of 240 is shown as 12. The sign of the offset tells
    // subscript from superscript.
    g_services.UpdateFormatToolbar(mask, WideView(format.szFaceName), format.yHeight / 20, alignment,
                                   (format.dwEffects & CFE_BOLD) != 0, (format.dwEffects & CFE_ITALIC) != 0,
                                   (format.dwEffects & CFE_UNDERLINE) != 0, format.yOffset < 0,
                                   format.yOffset > 0, paragraph.wNumbering == PFN_BULLET);
}

// The meaning of value depends on the command: 1 or another number for on and off, a pointer to
// the name for the face, points for the size. The alignments ignore it.
void ApplyNotesFormatCommand(HWND editor, uint32_t command, LPARAM value)
{
    if (!editor) return;
    CHARFORMAT2W format{};
    PARAFORMAT2 paragraph{};
    const bool on = value == 1;
    auto effect = [&](DWORD mask) {
        format.dwMask = mask;
        // The effect flags for bold, italic and underline have the same bits as their masks, so
        // the mask serves as the value for "on".
        format.dwEffects = on ? mask : 0;
        SetSelectionFormat(editor, format);
    };
    auto offset = [&](LONG amount) {
        format.dwMask = CFM_OFFSET;
        // Subscript and superscript share this one field: turning one on replaces the other, and
        // turning either off puts the text back on the line.
        format.yOffset = on ? amount : 0;
        SetSelectionFormat(editor, format);
    };
    auto align = [&](WORD alignment) {
        paragraph.dwMask = PFM_ALIGNMENT;
        paragraph.wAlignment = alignment;
        SetParagraphFormat(editor, paragraph);
    };
    switch (command) {
    case kNotesFormatBold: effect(CFM_BOLD); break;
    case kNotesFormatItalic: effect(CFM_ITALIC); break;
    case kNotesFormatUnderline: effect(CFM_UNDERLINE); break;
    case kNotesFormatSubscript: offset(kSubscriptOffset); break;
    case kNotesFormatSuperscript: offset(kSuperscriptOffset); break;
    case kNotesFormatAlignLeft: align(PFA_LEFT); break;
    case kNotesFormatCentre: align(PFA_CENTER); break;
    case kNotesFormatAlignRight: align(PFA_RIGHT); break;
    case kNotesFormatBullets:
        paragraph.dwMask = PFM_NUMBERING | PFM_OFFSET;
        paragraph.wNumbering = on ? PFN_BULLET : 0;
        paragraph.dxOffset = on ? kBulletIndent : 0;
        SetParagraphFormat(editor, paragraph);
        break;
    case kNotesFormatFaceName: {
        const WCHAR* face = reinterpret_cast<const WCHAR*>(value);
        if (!face) break;
        format.dwMask = CFM_FACE;
        size_t n = 0;
        // Copies at most 31 characters and leaves room for the zero, so a longer name is cut.
        while (n < LF_FACESIZE - 1 && face[n]) {
            format.szFaceName[n] = face[n];
            ++n;
        }
        format.szFaceName[n] = 0;
        SetSelectionFormat(editor, format);
        break;
    }
    case kNotesFormatSize:
        // Sizes outside 1 to 1638 points change nothing; the largest gives 32760 twips.
        if (value <= 0 || value > 1638) break;
        format.dwMask = CFM_SIZE;
        format.yHeight = static_cast<LONG>(value) * 20;
        SetSelectionFormat(editor, format);
        break;
    default: return;
    }
    // The command usually comes from a toolbar control that has the focus; giving it back lets the
    // user type on. An unknown command returns earlier and leaves the focus alone.
    SetFocus(editor);
}

bool IsSelectionSizeUniform(HWND editor)
{
    if (!editor) return false;
    return (SelectionFormat(editor).dwMask & CFM_SIZE) != 0;
}

// Changes the size by step points and tells whether it did. A selection of mixed sizes is refused,
// because one new height would be set for the whole of it.
bool StepSelectionFontSize(HWND editor, int32_t step)
{
    CHARFORMAT2W format = SelectionFormat(editor);
    if (!(format.dwMask & CFM_SIZE)) return false;
    if (step < 0 && format.yHeight < kSmallestSteppable) return false;
    if (step >= 0 && format.yHeight > kLargestSteppable) return false;
    CHARFORMAT2W change{};
    change.dwMask = CFM_SIZE;
    change.yHeight = format.yHeight + 20 * step;
    SetSelectionFormat(editor, change);
    return true;
}

// The toolbar is refreshed even when the size couldn't change, while the note is marked as
// modified just when it did.
void ZoomNotesSelection(HWND window, NotesWindowState& state, int32_t step)
{
    if (StepSelectionFontSize(state.editor, step)) {
        state.item->modified = true;
        RedrawNotesRuler(window, state);
    }
    ShowSelectionFormatOnToolbar(state.editor);
}

// Fills the font dialog from the selection and applies the answer to it. A cancelled dialog leaves
// selection, font and remembered font untouched.
void ChooseSelectionFont(HWND editor, LOGFONTW& font)
{
    if (!editor || !g_services.ChooseFontDialog) return;
    const CHARFORMAT2W format = SelectionFormat(editor);
    HDC dc = GetDC(editor);
    const int dpiY = dc ? std::max(1, GetDeviceCaps(dc, LOGPIXELSY)) : 96;
    if (dc) ReleaseDC(editor, dc);
    LOGFONTW chosen{};
    if (format.dwMask & CFM_FACE) std::memcpy(chosen.lfFaceName, format.szFaceName, sizeof chosen.lfFaceName);
    chosen.lfCharSet = format.bCharSet;
    chosen.lfWeight = (format.dwEffects & CFE_BOLD) ? 700 : 400;
    // A negative lfHeight means character height without internal leading, in pixels. On a 96 dpi
    // screen 240 twips become -16, and the reverse conversion below gives 240 again.
    chosen.lfHeight = -MulDiv(format.yHeight, dpiY, 1440);
    chosen.lfItalic = (format.dwEffects & CFE_ITALIC) ? 1 : 0;
    chosen.lfUnderline = (format.dwEffects & CFE_UNDERLINE) ? 1 : 0;
    chosen.lfStrikeOut = (format.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
    COLORREF colour = (format.dwEffects & CFE_AUTOCOLOR) ? GetSysColor(COLOR_WINDOWTEXT) : format.crTextColor;
    if (!g_services.ChooseFontDialog(chosen, colour)) return;
    CHARFORMAT2W change{};
    // CFM_OFFSET is in the mask while yOffset stays 0, so choosing a font also takes subscript and
    // superscript off the selection.
    change.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_OFFSET |
                    CFM_COLOR;
    std::memcpy(change.szFaceName, chosen.lfFaceName, sizeof change.szFaceName);
    change.szFaceName[LF_FACESIZE - 1] = 0;
    change.yHeight = MulDiv(-chosen.lfHeight, 1440, dpiY);
    // The dialog's weight is reduced to bold or not: 700 is bold, 600 isn't yet.
    if (chosen.lfWeight > 600) change.dwEffects |= CFE_BOLD;
    if (chosen.lfItalic) change.dwEffects |= CFE_ITALIC;
    if (chosen.lfUnderline) change.dwEffects |= CFE_UNDERLINE;
    if (chosen.lfStrikeOut) change.dwEffects |= CFE_STRIKEOUT;
    // The window text colour is stored as "automatic", so that the text follows a later change of
    // the system colours.
    if (colour == GetSysColor(COLOR_WINDOWTEXT)) {
        change.dwEffects |= CFE_AUTOCOLOR;
    } else {
        change.crTextColor = colour;
    }
    SetSelectionFormat(editor, change);
    CHARFORMAT2W charset{};
    charset.dwMask = CFM_CHARSET;
    charset.bCharSet = chosen.lfCharSet;
    SetSelectionFormat(editor, charset);
    font = chosen;
    if (g_services.RememberNotesFont) g_services.RememberNotesFont(chosen);
}

// Five thirds of the line height of Arial 8: a font height of 14 gives 23 pixels. Without a screen
// context the result is 0, and RedrawNotesRuler then does nothing.
int32_t GetRulerHeight()
{
    LOGFONTW description{};
    BuildLogFont(8, kFaceArial, description);
    HFONT font = CreateFontIndirectW(&description);
    HDC dc = GetDC(nullptr);
    TEXTMETRICW metrics{};
    if (dc) {
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        GetTextMetricsW(dc, &metrics);
        if (old) SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    if (font) DeleteObject(font);
    return metrics.tmHeight * 5 / 3;
}

// Paints into the given context, or into one it gets and releases itself when dc is null. The
// scale begins at the first character's position, so it moves along with horizontal scrolling.
void PaintNotesRuler(HWND window, HWND editor, HDC dc, int32_t pageTextWidth, int32_t rulerHeight)
{
    const bool own = dc == nullptr;
    if (own) dc = GetDC(window);
    if (!dc) return;
    int origin = 8;
    if (editor) {
        POINTL first{};
        SendMessageW(editor, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), 0);
        origin = first.x;
    }
    // A width below 10 can't be a real page, so the default is taken for it.
    const int w = pageTextWidth < 10 ? kDefaultPageTextWidth : pageTextWidth;
    const int h = rulerHeight;
    const int right = w + origin - 8;
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    const RECT leftPart{0, 0, 8, h};
    const RECT topPart{0, 0, client.right, 3};
    const RECT bottomPart{0, h - 3, client.right, h};
    // The right edge is kept from falling below the left one when the page is wider than the
    // window.
    const RECT rightPart{right + 7, 0, std::max<LONG>(client.right, right + 7), h};
    FillRect(dc, &leftPart, face);
    FillRect(dc, &topPart, face);
    FillRect(dc, &bottomPart, face);
    FillRect(dc, &rightPart, face);
    RECT band{8, 3, right + 7, h - 3};
    FillRect(dc, &band, GetSysColorBrush(COLOR_WINDOW));
    DrawEdge(dc, &band, EDGE_SUNKEN, BF_RECT);
    // The clipping keeps marks and numbers inside the sunken band. The saved state brings back the
    // former clipping, colours and alignment at the end.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, band.left, band.top, band.right, band.bottom);
    LOGFONTW description{};
    BuildLogFont(8, kFaceArial, description);
    HFONT font = CreateFontIndirectW(&description);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : nullptr;
    SetTextColor(dc, RGB(48, 48, 255));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    const int dpi = std::max(1, GetDeviceCaps(dc, LOGPIXELSX));
    const bool mirrored = RightToLeft();
    // Half centimetres (50 tenths of a millimetre) from the text origin as
    // far as the page text width.
    for (int half = 1;; ++half) {
        // An inch has 254 tenths of a millimetre. At 96 dpi the first half centimetre lies at 19
        // pixels and the whole one at 38; working from the origin each time keeps rounding errors
        // from adding up.
        const int offset = MulDiv(half * 50, dpi, 254);
        if (offset > w) break;
        const int x = mirrored ? right - offset : offset + origin;
        // Odd steps are the half centimetres and get a short line; even ones get the centimetre
        // number, so step 4 shows 2.
        if (half % 2 == 1) {
            MoveToEx(dc, x, h / 3 + 3, nullptr);
            LineTo(dc, x, 2 * h / 3);
        } else {
            WCHAR number[12];
            FormatWithInt(WideSpan(number), u"%i", half / 2);
            TextOutW(dc, x, 5, number, static_cast<int>(StringLength(WideView(number))));
        }
    }
    // Pen and font have to be out of the context before they are deleted, because GDI doesn't
    // delete an object that is still selected.
    if (oldPen) SelectObject(dc, oldPen);
    if (pen) DeleteObject(pen);
    if (oldFont) SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
    RestoreDC(dc, saved);
    if (own) ReleaseDC(window, dc);
}

// Invalidates just the ruler strip, without erasing it, and has it painted at once through
// WM_PAINT. The background needs no erasing because PaintNotesRuler fills the strip itself.
void RedrawNotesRuler(HWND window, const NotesWindowState& state)
{
    if (state.rulerHeight < 1 || !window) return;
    RECT client{};
    GetClientRect(window, &client);
    const RECT strip{0, 0, client.right, state.rulerHeight};
    InvalidateRect(window, &strip, FALSE);
    UpdateWindow(window);
}
