/*
 * Puts its own window procedure in front of a control's, so that keys, typed characters, focus
 * changes and new texts are seen here first and then passed to the procedure it replaced. Rich
 * edits go through a stage of their own before the shared handling. A record per window, found
 * through g_edits, holds the replaced procedure, the options and the undo history. Deletions,
 * pastes and separators take a snapshot before the text changes and mark it as changed afterwards,
 * and Undo relies on both steps. Menu choices are sent back to the control as messages, so they
 * meet the same handling.
 */
#include "app/base/enhanced_edit.h"

#include <climits>

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/edit_messages.h"
#include "app/base/enhanced_edit_testing.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "platform/clipboard.h"
#include "platform/user/control_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/richedit.h"
#include "support/memory.h"

HWND LastFocusedEdit = nullptr;
bool OverwriteMode = false;
bool AutoCompleteNames = true;

namespace {

constexpr char16_t kRichEditClass[] = u"RICHEDIT50W";
// Plain text in its full range: a rich edit never takes formatting from the
// clipboard, and no character is lost to a code page on the way.
constexpr UINT kPlainPasteFormat = CF_UNICODETEXT;
constexpr int32_t kEditContextMenu = IDM_EDIT_POPUP;

// One snapshot: the whole text and its selection. held is false for a base
// whose copy could not be had; Undo leaves the text alone there.
struct UndoEntry {
    WCHAR* text = nullptr; // null for the empty text
    int32_t start = 0;
    int32_t end = 0;
    bool held = false;
};

// What is remembered of one enhanced control. EnhancedEditProc holds it by shared pointer during a
// call, so it can outlive its entry in g_edits.
struct EnhancedEditState {
    HWND window = nullptr;
    WNDPROC previous = nullptr;
    bool expression = false;
    bool rich = false; // of the rich-edit class, read once
    int32_t kind = 0;
    // The text has changed since the last snapshot, so Undo must record the present text before it
    // steps back.
    bool typingPending = false;
    // A snapshot was asked for and is not yet recorded. It stays set when the copy fails or
    // snapshots are suspended, and PushUndoSnapshot does nothing without it.
    bool changePending = false;
    bool snapshotsSuspended = false;
    // Set while Undo puts a snapshot back, so that its WM_SETTEXT is not
    // taken for a text the program sets.
    bool restoring = false;
    // The slot recorded or restored last. Slots above it are left over from undone steps and are
    // overwritten by the next snapshots.
    uint32_t position = 1;
    // The oldest entry Undo may reach: the base, until the rotation of a
    // full history drops it (then the oldest snapshot).
    uint32_t floor = 1;
    UndoEntry* history = nullptr; // kUndoSnapshotSlots entries, or null
    WCHAR* spare = nullptr;       // the block of the last snapshot replaced
    ~EnhancedEditState();
};

qvplatform::ControlState<EnhancedEditState> g_edits;
HMENU g_menuBar = nullptr; // the loaded resource; its first popup is the menu
// The library g_menuBar was loaded from; when another one becomes active, EditContextMenu loads
// the menu anew.
HMODULE g_menuLibrary = nullptr;
// Counts down with each copy of a text that is not empty: set to 2, two copies go through and the
// later ones fail. A negative count is never lowered and refuses nothing.
int g_copiesBeforeFailure = -1;

// Leaves the slot not held, so Undo restores nothing from it.
void FreeEntry(UndoEntry& entry)
{
    Deallocate(entry.text);
    entry = UndoEntry{};
}

EnhancedEditState::~EnhancedEditState()
{
    Deallocate(spare);
    if (!history) return;
    for (uint32_t i = 0; i < kUndoSnapshotSlots; ++i) FreeEntry(history[i]);
    Deallocate(history);
}

// With whole set the class name must equal part; otherwise part may stand anywhere in it. Letter
// case does not count either way.
bool ClassContains(HWND window, WideView part, bool whole)
{
    WCHAR name[kNameCapacity] = {};
    GetClassNameW(window, name, kNameCapacity);
    if (whole) return StringsEqualNoCase(WideView(name), part);
    return FindTextNoCase(WideView(name), part) >= 0;
}

bool IsRichEdit(HWND window) { return ClassContains(window, WideView(kRichEditClass), true); }

LRESULT Previous(EnhancedEditState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return state.previous ? CallWindowProcW(state.previous, window, message, wParam, lParam)
                          : DefWindowProcW(window, message, wParam, lParam);
}

// The selection as the control's 32-bit positions.
void ReadSelection(HWND control, DWORD& start, DWORD& end)
{
    start = end = 0;
    // The positions come through the two pointers because the packed return value of EM_GETSEL has
    // only 16 bits for each, too few beyond position 65,535.
    SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
}

void Select(HWND control, DWORD start, DWORD end)
{
    SendMessageW(control, EM_SETSEL, start, end);
}

uint32_t TextLength(HWND control)
{
    const int n = GetWindowTextLengthW(control);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

bool HasSelection(HWND control)
{
    DWORD start = 0, end = 0;
    ReadSelection(control, start, end);
    return start != end;
}

bool ClipboardHasText()
{
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

// A copy of the control's whole text into the block (grown or shrunk as
// needed; null for the empty text); false, with the block given back, when
// the copy cannot be had.
bool CopyText(HWND control, WCHAR*& block)
{
    const uint32_t length = TextLength(control);
    if (length == 0) {
        Deallocate(block);
        return true;
    }
    // The byte count, terminator included, must fit in an int32_t: 1,073,741,822 characters need
    // 2,147,483,646 bytes, and one character more would overflow.
    const bool refused = g_copiesBeforeFailure == 0 || length >= static_cast<uint32_t>(INT32_MAX / sizeof(WCHAR));
    if (g_copiesBeforeFailure > 0) --g_copiesBeforeFailure;
    if (refused) {
        Deallocate(block);
        return false;
    }
    const auto bytes = static_cast<int32_t>((length + 1) * sizeof(WCHAR));
    if (!Reallocate(block, bytes)) return false;
    const int got = GetWindowTextW(control, block, static_cast<int>(length + 1));
    // Ends the text at what was really read, so a failed read leaves an empty text and not an
    // unfilled block.
    block[got > 0 ? got : 0] = 0;
    return true;
}

// Takes ownership of copy and frees the slot's former text. A null copy in a held slot stands for
// the empty text, which Undo can restore.
void RecordEntry(EnhancedEditState& state, UndoEntry& entry, WCHAR* copy)
{
    DWORD start = 0, end = 0;
    ReadSelection(state.window, start, end);
    Deallocate(entry.text);
    entry.text = copy;
    entry.start = static_cast<int32_t>(start);
    entry.end = static_cast<int32_t>(end);
    entry.held = true;
}

// The control's text becomes the base of a fresh history.
void StartHistory(EnhancedEditState& state)
{
    if (!state.history) return;
    for (uint32_t i = 0; i < kUndoSnapshotSlots; ++i) FreeEntry(state.history[i]);
    // The base goes into slot 1 and slot 0 stays empty, which leaves slots 2 to 32 for 31
    // snapshots before the first rotation.
    state.position = state.floor = 1;
    state.typingPending = state.changePending = false;
    WCHAR* copy = nullptr;
    // When the copy fails the base stays not held, so Undo does not blank the control on reaching
    // it.
    if (CopyText(state.window, copy)) RecordEntry(state, state.history[state.position], copy);
}

// A snapshot of a long text copies the whole text each time; the block of
// the snapshot it replaces is kept for the next copy, so the copy writes
// into memory already in use instead of fresh pages.
void KeepSpare(EnhancedEditState& state, WCHAR*& block)
{
    Deallocate(state.spare);
    state.spare = block;
    block = nullptr;
}

// Records the present text in the slot after position, or in the last slot once the history is
// full. Both pending marks are cleared only when the snapshot was really recorded.
void PushUndoSnapshot(EnhancedEditState& state)
{
    if (!state.history || state.snapshotsSuspended || !state.changePending) return;
    // CopyText may move or free the block it is given, so the record must let go of its pointer
    // first.
    WCHAR* copy = state.spare;
    state.spare = nullptr;
    if (!CopyText(state.window, copy)) return; // not recorded; the change stays pending
    if (state.position == kNewestSnapshotSlot) {
        // A full history shifts down by one and the new text takes slot 32 again. The first shift
        // drops the empty slot 0 and moves the base there, so floor goes from 1 to 0. Later shifts
        // drop the oldest text and floor stays 0.
        KeepSpare(state, state.history[0].text);
        FreeEntry(state.history[0]);
        for (uint32_t i = 0; i < kNewestSnapshotSlot; ++i) state.history[i] = state.history[i + 1];
        // Slot 31 now owns the text this slot still points to. It is emptied without freeing,
        // since RecordEntry would otherwise free a text in use.
        state.history[kNewestSnapshotSlot] = UndoEntry{};
        if (state.floor > 0) --state.floor;
    } else {
        ++state.position;
        // An undone step may have left a text in this slot; its block becomes the spare.
        KeepSpare(state, state.history[state.position].text);
    }
    RecordEntry(state, state.history[state.position], copy);
    state.typingPending = state.changePending = false;
}

void Snapshot(EnhancedEditState& state)
{
    state.changePending = true;
    PushUndoSnapshot(state);
}

// Steps back one slot and puts that slot's text and selection into the control. It reads the
// history without a check, so the caller must know that there is one.
void UndoStep(EnhancedEditState& state)
{
    HWND w = state.window;
    // The present text needs a slot of its own before the step. With position at 2 and typing
    // since, it goes into slot 3 and the step lands on 2; otherwise Undo would land on 1 and skip
    // a state.
    if (state.typingPending) Snapshot(state);
    if (state.position > state.floor) --state.position;
    const UndoEntry& entry = state.history[state.position];
    if (!entry.held) return;
    state.snapshotsSuspended = true;
    // With an empty event mask the control sends its parent no change notifications while the text
    // is replaced. The old mask, returned here, is put back once the work is done.
    const LRESULT mask = SendMessageW(w, EM_SETEVENTMASK, 0, 0);
    HideCaret(w);
    SendMessageW(w, WM_SETREDRAW, FALSE, 0);
    state.restoring = true;
    SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(entry.text ? entry.text : u""));
    state.restoring = false;
    CHARRANGE range{entry.start, entry.end};
    SendMessageW(w, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(w, WM_SETREDRAW, TRUE, 0);
    ShowCaret(w);
    // Drawing was off during the change, so the window has to be told to paint the new text.
    InvalidateRect(w, nullptr, FALSE);
    SendMessageW(w, EM_SETEVENTMASK, 0, mask);
    state.snapshotsSuspended = false;
    // The text now equals the entry at position, so the next Undo can step back without recording
    // it again.
    state.typingPending = false;
}

// Pending typing counts even when position is at floor, because UndoStep records it first and then
// has a slot to step back from. Without a history the control's own undo answers.
bool CanUndo(EnhancedEditState& state)
{
    if (!state.history) return SendMessageW(state.window, EM_CANUNDO, 0, 0) != 0;
    return state.position > state.floor || state.typingPending;
}

// These characters end a word or an operand, so typing is undone in such pieces and not letter by
// letter. The test for 0 keeps a decimal symbol of 0 from matching a zero character.
bool IsSnapshotCharacter(WCHAR c)
{
    switch (c) {
    case u'\t': case u'\r': case u' ': case u'(': case u')': case u'*': case u'+': case u'-': case u'/':
    case u';': case u'<': case u'=': case u'>': case u'[': case u']': case u'^': case u'{': case u'}':
        return true;
    default: return c != 0 && c == NumberFormat.DecimalSymbol;
    }
}

// Sent to the control and not to its previous procedure, so that the EM_PASTESPECIAL case checks
// the clipboard and marks the text as changed.
void PastePlain(HWND w) { SendMessageW(w, EM_PASTESPECIAL, kPlainPasteFormat, 0); }

// The popup belongs to g_menuBar and is destroyed with it, so callers must not destroy it. The
// answer is null when the menu cannot be loaded, and the next call tries again.
HMENU EditContextMenu()
{
    HMODULE library = ActiveUiStringLibrary();
    if (!g_menuBar || g_menuLibrary != library) {
        if (g_menuBar) DestroyMenu(g_menuBar);
        g_menuBar = library ? LoadMenuW(library, MAKEINTRESOURCEW(kEditContextMenu)) : nullptr;
        g_menuLibrary = library;
    }
    return g_menuBar ? GetSubMenu(g_menuBar, 0) : nullptr;
}

// The service works on a copy of the field's text, and the field is rewritten only when it answers
// true.
void OpenEditorForEdit(EnhancedEditState& state)
{
    const DialogShellServices& services = GetDialogShellServices();
    if (!services.OpenVariableEditor) return;
    NameString text;
    GetWindowTextW(state.window, text.data(), static_cast<int>(text.capacity()));
    if (services.OpenVariableEditor(GetParent(state.window), state.kind, text))
        SetWindowTextW(state.window, text.data());
}

bool OpensEditorOnF8(const EnhancedEditState& state)
{
    return state.expression && (state.kind == kVariableExpressionKind || state.kind == kFilterExpressionKind);
}

// 0 means that the command is none of these, and RichEditStage then lets it go on to the control.
UINT CommandMessage(WORD command)
{
    switch (command) {
    case ID_EDIT_UNDO: return WM_UNDO;
    case ID_EDIT_CUT: return WM_CUT;
    case ID_EDIT_COPY: return WM_COPY;
    case ID_EDIT_PASTE: return WM_PASTE;
    case ID_EDIT_DELETE: return WM_CLEAR;
    case ID_EDIT_SELECT_ALL: return kSelectAllMessage;
    default: return 0;
    }
}

// The rich edits' own messages. Answers true with the result when the
// message ends here.
bool RichEditStage(EnhancedEditState& state, HWND w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_CONTEXTMENU: {
        // Screen coordinates; (-1, -1) from the keyboard opens the menu at
        // the control's corner.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lParam == -1) at = POINT{0, 0};
        else ScreenToClient(w, &at);
        ShowEditContextMenu(GetParent(w), w, at.x, at.y);
        // Passed on, the message would reach the dialog, which would show
        // its own context help over the menu just closed.
        return true;
    }
    // ShowEditContextMenu names the control as the menu's owner, so these messages arrive here
    // before the menu is shown and its items follow the control's state at that moment.
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
        UpdateEditContextMenu(w, reinterpret_cast<HMENU>(wParam));
        return false;
    case kSelectAllMessage: result = SendMessageW(w, EM_SETSEL, 0, INT_MAX); return true;
    case kMarkTypingMessage:
        // PushUndoSnapshot records here only if an earlier snapshot is still pending, so ordinary
        // typing adds none.
        state.typingPending = true;
        PushUndoSnapshot(state);
        return true;
    case kCanCutMessage:
    case kCanCopyMessage:
    case kCanSelectAllMessage: result = HasSelection(w) ? 1 : 0; return true;
    case kCanPasteMessage: result = ClipboardHasText() ? 1 : 0; return true;
    case kCanUndoMessage: result = CanUndo(state) ? 1 : 0; return true;
    case kCanClearMessage: result = TextLength(w) > 0 ? 1 : 0; return true;
    case kUndoOperationMessage: result = kEditUndoLabel; return true;
    case kSuspendSnapshotsMessage: state.snapshotsSuspended = (wParam & 0xFF) != 0; return false;
    case WM_UNDO:
        if (!state.history) {
            result = Previous(state, w, EM_UNDO, wParam, lParam);
            return true;
        }
        UndoStep(state);
        return true;
    case EM_PASTESPECIAL:
        // Whatever format the sender names is replaced by plain text. The message goes to
        // Previous, since sending it to the control would lead back to this case without end.
        if (ClipboardHasText()) Previous(state, w, EM_PASTESPECIAL, kPlainPasteFormat, 0);
        state.typingPending = true;
        return true;
    case WM_PASTE:
        // Taken before the paste, so that Undo has the old text to return to. The EM_PASTESPECIAL
        // case then marks the change.
        Snapshot(state);
        PastePlain(w);
        return true;
    case WM_CUT:
    case WM_CLEAR:
        Snapshot(state);
        result = Previous(state, w, message, wParam, lParam);
        // Marked after the deletion, so that Undo records the shortened text before stepping back
        // to the snapshot.
        state.typingPending = true;
        return true;
    case WM_CHAR:
        // The control's own shortcuts come as characters too: Ctrl+V was
        // pasted as plain text on its key, and cutting and undoing go
        // through the history.
        switch (wParam) {
        case 0x16: return true;
        case 0x18: SendMessageW(w, WM_CUT, 0, 0); return true;
        case 0x1A: SendMessageW(w, WM_UNDO, 0, 0); return true;
        default: return false;
        }
    case WM_COMMAND:
        // The control sends itself the matching message, so cutting, deleting, pasting and undoing
        // from the menu pass through the history cases above.
        if (const UINT sent = CommandMessage(LOWORD(wParam))) {
            SendMessageW(w, sent, 0, 0);
            return true;
        }
        return false;
    default: return false;
    }
}

// Handles the keys that concern the history, the expression editor and overwrite mode. A return of
// 0 without Previous means that the work is done and the control must not see the key.
LRESULT KeyDown(EnhancedEditState& state, HWND w, WPARAM key, LPARAM lParam, bool rich)
{
    switch (key) {
    case 'V':
        if (rich && GetKeyState(VK_CONTROL) < 0) {
            Snapshot(state);
            PastePlain(w);
            return 0;
        }
        break;
    case VK_DELETE:
    case VK_BACK: {
        // The text before the deletion is saved. Backspace marks its change in Character, when its
        // WM_CHAR arrives; Delete produces no character, so it is marked here.
        Snapshot(state);
        const LRESULT result = Previous(state, w, WM_KEYDOWN, key, lParam);
        if (key == VK_DELETE) state.typingPending = true; // the text changed after the snapshot
        return result;
    }
    case VK_F8:
        if (OpensEditorOnF8(state)) OpenEditorForEdit(state);
        return Previous(state, w, WM_KEYDOWN, key, lParam);
    case VK_INSERT: {
        // The low bit of GetKeyState is the key's toggle. Reading it, and not flipping
        // OverwriteMode, keeps the mode in step with the keyboard state.
        OverwriteMode = (GetKeyState(VK_INSERT) & 1) != 0;
        InsertTextAtCaret(w, VK_INSERT);
        return Previous(state, w, WM_KEYDOWN, key, lParam);
    }
    case VK_LEFT:
    case VK_RIGHT:
        // True means that the selection has already moved by one character; passing the key on
        // would move it a second time.
        if (InsertTextAtCaret(w, static_cast<UINT>(key))) return 0;
        return Previous(state, w, WM_KEYDOWN, key, lParam);
    default: break;
    }
    const LRESULT result = Previous(state, w, WM_KEYDOWN, key, lParam);
    // A key can lead to the window being destroyed inside Previous. The record is still held then,
    // but the window must not be used.
    if (g_edits.Alive(w)) InsertTextAtCaret(w, 0);
    return result;
}

// Completing after Backspace would bring back the letters just deleted.
bool CompletesAfter(WCHAR c)
{
    return c != VK_BACK && c != VK_ESCAPE && c != u'\r' && c != u'\t';
}

// The order matters: snapshot, overwrite caret for Backspace, the control's own insertion, then
// the marks and the completion that need the changed text.
LRESULT Character(EnhancedEditState& state, HWND w, WPARAM wParam, LPARAM lParam)
{
    const auto c = static_cast<WCHAR>(wParam);
    // Taken before the character goes in: in "foo bar" the space saves "foo", and Undo then
    // removes the space together with "bar".
    if (IsSnapshotCharacter(c)) Snapshot(state);
    if (c == VK_BACK) InsertTextAtCaret(w, VK_BACK);
    const LRESULT result = Previous(state, w, WM_CHAR, wParam, lParam);
    if (!g_edits.Alive(w)) return result;
    // Whatever was typed changed the text after the last snapshot.
    state.typingPending = true;
    InsertTextAtCaret(w, 0);
    // Comes after InsertTextAtCaret, so a character shown selected for overwriting stops the
    // completion.
    if (state.expression && AutoCompleteNames && CompletesAfter(c)) AutoCompleteVariableName(w);
    return result;
}

void RemoveEnhancedEditState(HWND w)
{
    // The handle is about to become invalid and must not stay behind as the last focused control.
    if (LastFocusedEdit == w) LastFocusedEdit = nullptr;
    g_edits.Forget(w);
}

// Compares without regard to letter case. An empty typed text would match every name;
// AutoCompleteVariableName returns before that can happen.
bool IsNamePrefix(WideView typed, WideView name)
{
    const uint32_t n = typed.length();
    if (n > name.length()) return false;
    for (uint32_t i = 0; i < n; ++i)
        if (UpperChar(typed.at(i)) != UpperChar(name.at(i))) return false;
    return true;
}

void RefreshIndicators()
{
    const DialogShellServices& services = GetDialogShellServices();
    if (services.UpdateKeyIndicators) services.UpdateKeyIndicators(true);
}

} // namespace

void FailSnapshotCopiesAfter(int successes) { g_copiesBeforeFailure = successes; }

void EnhanceEdit(HWND control, bool history) { SubclassEnhancedEdit(control, false, history, 0); }

void EnhanceDialogEdit(HWND dialog, int32_t item) { EnhanceEdit(GetDlgItem(dialog, item), false); }

void EnhanceExpressionEdit(HWND dialog, int32_t item, int32_t kind, bool expression)
{
    // Expression fields get no history, so their undo is the control's own.
    SubclassEnhancedEdit(GetDlgItem(dialog, item), expression, false, kind);
}

void EnhanceExpressionCombo(HWND dialog, int32_t combo, int32_t kind, bool expression)
{
    SubclassEnhancedEdit(GetComboEdit(dialog, combo), expression, false, kind);
}

HWND GetComboEdit(HWND dialog, int32_t combo)
{
    HWND box = combo < 0 ? dialog : GetDlgItem(dialog, combo);
    if (!box) return nullptr;
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // A drop-down list has no edit part: its item is the box itself.
    return GetComboBoxInfo(box, &info) && info.hwndItem != box ? info.hwndItem : nullptr;
}

bool IsEnhancedEdit(HWND control) { return control && g_edits.Find(control) != nullptr; }

void SubclassEnhancedEdit(HWND control, bool expression, bool history, int32_t kind)
{
    if (!control || !IsWindow(control)) return;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC)) == &EnhancedEditProc) return;
    UndoEntry* entries = nullptr;
    if (history) {
        // When memory runs out the control is left entirely as it was, without the other
        // enhancements too.
        if (!Allocate(entries, static_cast<int32_t>(sizeof(UndoEntry) * kUndoSnapshotSlots))) return;
        // Every slot must have a null text before StartHistory runs, because it frees what the
        // slots hold.
        for (uint32_t i = 0; i < kUndoSnapshotSlots; ++i) entries[i] = UndoEntry{};
    }
    EnhancedEditState& state = g_edits.Of(control);
    state.window = control;
    state.rich = IsRichEdit(control);
    state.expression = expression;
    state.kind = kind;
    state.history = entries;
    // The record must exist before this call: EnhancedEditProc answers 0 to every message of a
    // window without one.
    state.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EnhancedEditProc)));
    StartHistory(state);
}

LRESULT CALLBACK EnhancedEditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held across the call: a control destroyed inside a message it passes
    // on leaves its record valid until the call returns.
    const std::shared_ptr<EnhancedEditState> held = g_edits.Hold(w);
    if (!held) return 0;
    EnhancedEditState& state = *held;
    const bool rich = state.rich;
    if (rich) {
        LRESULT result = 0;
        if (RichEditStage(state, w, message, wParam, lParam, result)) return result;
    }
    switch (message) {
    case WM_DESTROY: {
        // The record leaves g_edits, but held keeps it alive, so Previous can still read the
        // replaced procedure from it.
        RemoveEnhancedEditState(w);
        ResetInsertKeyState();
        return Previous(state, w, message, wParam, lParam);
    }
    case WM_SETTEXT:
    case EM_STREAMIN: {
        const LRESULT result = Previous(state, w, message, wParam, lParam);
        // Runs after the control has taken the new text, since StartHistory copies what the
        // control then holds.
        if (!state.restoring) StartHistory(state);
        return result;
    }
    case WM_SETFOCUS:
        LastFocusedEdit = w;
        InsertTextAtCaret(w, 0);
        return Previous(state, w, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        InsertTextAtCaret(w, 0);
        return Previous(state, w, message, wParam, lParam);
    case WM_KEYDOWN: return KeyDown(state, w, wParam, lParam, rich);
    case WM_CHAR: return Character(state, w, wParam, lParam);
    default: return Previous(state, w, message, wParam, lParam);
    }
}

// Clears only the toggle bit of the thread's key state. KeyDown reads that bit, so the next press
// of Insert switches overwrite mode on.
void ResetInsertKeyState()
{
    BYTE keys[256] = {};
    if (GetKeyboardState(keys)) {
        keys[VK_INSERT] &= static_cast<BYTE>(~1);
        SetKeyboardState(keys);
    }
    OverwriteMode = false;
    RefreshIndicators();
}

void InitEditModule()
{
    OverwriteMode = false;
    LastFocusedEdit = nullptr;
    ResetInsertKeyState();
}

// In overwrite mode a one-character selection stands for the caret, and its start is where typing
// goes. The cases below move, widen or collapse that selection.
bool InsertTextAtCaret(HWND control, UINT key)
{
    DWORD s = 0, e = 0;
    ReadSelection(control, s, e);
    // Read from the class name and not from a record, so the function also works on a control that
    // was never enhanced.
    const bool rich = ClassContains(control, WideView(u"rich"), false);
    switch (key) {
    case VK_BACK:
        // Backspace deletes the character before the caret, not the one shown selected.
        if (OverwriteMode && e == s + 1) Select(control, s, s);
        return false;
    case VK_LEFT:
    case VK_RIGHT: {
        if (!OverwriteMode) return false;
        const uint32_t length = TextLength(control);
        int64_t n = e;
        // Right selects the character that begins at e: from (3, 4) it goes to (4, 5). A rich edit
        // whose caret is at the end of the text gets the key itself.
        if (key == VK_RIGHT) {
            if (rich && s >= length) {
                Select(control, s, s);
                return false;
            }
        } else {
            // From (3, 4) Left gives 4 - 2 = 2, hence (2, 3). A bare caret after five characters
            // gives 5 - 1 = 4 and selects the last one. From (0, 1) the result is -1, which the
            // signed type can hold and the next step raises to 0.
            n = (s == e && e == length) ? int64_t(e) - 1 : int64_t(e) - 2;
        }
        if (n < 0) n = 0;
        Select(control, static_cast<DWORD>(n), static_cast<DWORD>(n + 1));
        return true;
    }
    case VK_INSERT:
        if (!OverwriteMode) {
            // The mode has just gone off: a single selected character is taken for the overwrite
            // caret and collapsed, while a longer selection stays.
            if (e == s + 1) Select(control, s, s);
            return true;
        }
        [[fallthrough]];
    case 0:
        // Only a bare caret is widened, so a selection the user made is kept.
        if (OverwriteMode && s == e) {
            if (rich) {
                // Selecting to the end and reading the selection back gives the end in the
                // control's own positions. A caret already there stays bare; anywhere else one
                // character is selected.
                Select(control, s, static_cast<DWORD>(-1));
                DWORD ignored = 0, end = 0;
                ReadSelection(control, ignored, end);
                Select(control, s, s == end ? s : s + 1);
            } else {
                Select(control, s, s + 1);
            }
        }
        return true;
    default: return false;
    }
}

// Matches the whole field and not the word at the caret, so a name inside a longer formula is not
// completed. If "pre" is typed and "Pressure" is the first match, the field shows "Pressure" with
// "ssure" selected, and the next letter replaces that part.
void AutoCompleteVariableName(HWND control)
{
    const DialogShellServices& services = GetDialogShellServices();
    if (!services.NextVariableSuggestion || HasSelection(control)) return;
    NameString typed;
    GetWindowTextW(control, typed.data(), static_cast<int>(typed.capacity()));
    const uint32_t length = typed.length();
    if (length == 0) return;
    UpperString(typed);
    uint8_t restart = 1;
    NameString name;
    while (services.NextVariableSuggestion(1, restart, name)) {
        if (!IsNamePrefix(typed, name)) continue;
        SetWindowTextW(control, name.data());
        Select(control, length, static_cast<DWORD>(-1));
        return;
    }
}

// Gets the state by sending the control the edit messages. Delete follows the same answer as Cut,
// as both need a selection.
void UpdateEditContextMenu(HWND control, HMENU menu)
{
    if (!menu) return;
    auto enable = [menu](UINT id, bool on) { EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    const bool canCut = SendMessageW(control, kCanCutMessage, 0, 0) != 0;
    const bool canCopy = SendMessageW(control, kCanCopyMessage, 0, 0) != 0;
    const bool canPaste = SendMessageW(control, kCanPasteMessage, 0, 0) != 0;
    const bool hasText = SendMessageW(control, kCanClearMessage, 0, 0) != 0;
    const bool canUndo = SendMessageW(control, kCanUndoMessage, 0, 0) != 0;
    enable(ID_EDIT_CUT, canCut);
    enable(ID_EDIT_DELETE, canCut);
    enable(ID_EDIT_COPY, canCopy);
    enable(ID_EDIT_PASTE, canPaste);
    enable(ID_EDIT_SELECT_ALL, hasText);
    // The rest changes item 0 by position, so it must really be Undo. An answer of 49 picks
    // interface string 1300 + 49 = 1349.
    if (GetMenuItemID(menu, 0) != ID_EDIT_UNDO) return;
    const auto label = static_cast<uint32_t>(SendMessageW(control, kUndoOperationMessage, 0, 0));
    NameString text;
    LoadUiString(kUndoLabelBase + label, text);
    // An empty string leaves the label alone. ModifyMenuW also resets the item's state, so Undo is
    // enabled or grayed after it.
    if (text.length() > 0) ModifyMenuW(menu, 0, MF_BYPOSITION | MF_STRING, ID_EDIT_UNDO, text.data());
    EnableMenuItem(menu, 0, MF_BYPOSITION | (canUndo ? MF_ENABLED : MF_GRAYED));
}

void ShowEditContextMenu(HWND parent, HWND control, int x, int y)
{
    SetCursorKind(0);
    if (parent) BringWindowToTop(parent);
    POINT at{x, y};
    ClientToScreen(control, &at);
    // The choice is not returned here but reaches the control as WM_COMMAND, which RichEditStage
    // turns into an editing message.
    if (HMENU menu = EditContextMenu()) TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, control, nullptr);
}
