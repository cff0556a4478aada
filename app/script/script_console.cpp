/*
 * Runs a console window made of two rich-edit controls, an output pane above an input line, each
 * with a window procedure placed in front of the control's own. Enter echoes the input line, runs
 * it and adds it to a history that the Up and Down keys walk through. Output arrives through the
 * functions that InitConsoleModule installs, gathers in gPending and enters the pane in larger
 * pieces, at the latest when the pane gets its next message. Window state, history and waiting
 * text are single objects shared by all functions here, so they describe one console at a time.
 * The history outlives the window; the handles and the waiting text do not.
 */
#include "app/script/script_console.h"

#include <algorithm>
#include <deque>

#include "app/base/edit_messages.h"
#include "app/base/enhanced_edit.h"
#include "app/base/long_operation.h"
#include "app/base/window_kinds.h"
#include "app/script/console_services.h"
#include "app/script/script_colouring.h"
#include "app/script/script_frame_services.h"
#include "app/script/script_interpreter.h"
#include "app/script/script_window_shared.h"
#include "lang/script_ids.h"
#include "platform/gdiplus.h"
#include "platform/richedit.h"

namespace {

constexpr UINT kMenuCommandMessage = WM_APP + 2;
constexpr UINT kContextHelpRequest = 32787;
constexpr UINT kEditableQuery = 32809;
constexpr UINT kSelectionNotice = EN_SELCHANGE;
constexpr int32_t kInputUndoLimit = 16;
constexpr int32_t kControlMargin = 4;
// A position past any text: the selection goes to the end.
constexpr WPARAM kTextEnd = 0x7FFFFFFF;

// The handles are null while there is no console, and the output, layout and focus functions take
// null as nothing to do.
struct ConsoleState {
    HWND window = nullptr;
    HWND output = nullptr;
    HWND input = nullptr;
    int32_t lineHeight = kDefaultConsoleLineHeight;
    // False after text and true after a line end, so that RunInputLine can tell whether a run
    // stopped in the middle of a line.
    bool atLineStart = true;
    // Counts the consoles destroyed, so a handler that outlives its console
    // can tell.
    uint64_t destroyed = 0;
    // The procedures found in the controls when ours were put in; messages that are not fully
    // handled here are passed on to them.
    WNDPROC previousOutputProc = nullptr;
    WNDPROC previousInputProc = nullptr;
};
ConsoleState gConsole;

// The entries stay where they are for the program's run: a deque never
// moves what it holds when it grows at an end.
struct History {
    std::deque<ConsoleHistoryEntry> entries;
    ConsoleHistoryEntry* newest = nullptr;
    ConsoleHistoryEntry* oldest = nullptr;
    // The entry that the next Up looks at first. Down moves to the newer neighbour before it
    // looks.
    ConsoleHistoryEntry* cursor = nullptr;
};
History gHistory;

// Output waits here before it goes into the pane. The pane lays out the
// whole paragraph an insertion lands in, so a run that writes one long line
// piece by piece would cost the square of its length; the text goes in once
// it is as long as the paragraph it extends (at least kFlushAtLeast), which
// keeps the measuring linear in the output. Every message that reaches the
// pane first puts the waiting text in, so whatever reads or paints the pane
// sees all the output.
constexpr size_t kFlushAtLeast = 4096;
std::u16string gPending;
// Length of the pane's last paragraph, counted along with the flushed text so that the pane need
// not be asked.
size_t gParagraphLength = 0;
// The messages that FlushOutput sends come back through ConsoleOutputProc, which calls FlushOutput
// first. This flag ends that recursion.
bool gFlushing = false;

const ScriptFrameServices& Frame() { return GetScriptFrameServices(); }

// --- the output routines -----------------------------------------------------

void FlushOutput()
{
    if (gPending.empty() || gConsole.output == nullptr || gFlushing) return;
    gFlushing = true;
    const size_t cr = gPending.rfind(u'\r');
    // Without a line end the paragraph grows by the whole waiting text; otherwise only what
    // follows the last line end counts. For "ab", a line end and "cde" the size is 6 and the line
    // end is at 2, so 6 - 2 - 1 = 3.
    gParagraphLength = cr == std::u16string::npos ? gParagraphLength + gPending.size() : gPending.size() - cr - 1;
    // One move to the end and one replacement per flush.
    SendMessageW(gConsole.output, EM_SETSEL, kTextEnd, kTextEnd);
    // FALSE keeps the insertion out of the pane's undo list.
    SendMessageW(gConsole.output, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(gPending.c_str()));
    gPending.clear();
    gFlushing = false;
}

void AppendOutput(std::u16string_view text)
{
    if (gConsole.output == nullptr) return;
    gPending.append(text);
    // With short lines the text goes in at 4096 characters. When the last paragraph is already
    // 10000 long, it waits until 10000 more are there, so a growing paragraph at least doubles
    // with each such flush.
    if (gPending.size() >= std::max(kFlushAtLeast, gParagraphLength)) FlushOutput();
}

void WriteOutputText(WideView text)
{
    // Without a console the text is dropped and not kept for a later one.
    if (gConsole.window == nullptr) return;
    AppendOutput(text.view());
    gConsole.atLineStart = false;
}

void WriteOutputLineEnd()
{
    if (gConsole.window == nullptr) return;
    // A lone carriage return is the rich edit's paragraph mark, and it is also what FlushOutput
    // searches for.
    AppendOutput(u"\r");
    gConsole.atLineStart = true;
}

void ClearOutput()
{
    // The waiting text is dropped before the pane is emptied. Otherwise the message that sets the
    // new text would first flush the old one and count gParagraphLength up again.
    gPending.clear();
    gParagraphLength = 0;
    if (gConsole.output == nullptr) return;
    SetWindowTextW(gConsole.output, u"");
}

// Installed as the reader of console lines: a script that asks for one is told that there is none.
bool OfferNoLine(WideSpan) { return false; }
bool ConsoleWindowExists() { return gConsole.window != nullptr; }

// --- the history -------------------------------------------------------------

std::u16string ReadInputLine(HWND input)
{
    // One unit more than the limit, for the final zero. The input line is held to the same limit
    // when it is created, so nothing is cut off here.
    WCHAR line[kConsoleInputLimit + 1] = {};
    GetWindowTextW(input, line, kConsoleInputLimit + 1);
    return std::u16string(line);
}

void ShowEntry(HWND input, const ConsoleHistoryEntry& entry) { SetWindowTextW(input, entry.text.c_str()); }

// Shows the entry at the cursor and then moves the cursor one older. With a, b and c entered and
// an empty line, the first Up shows c and leaves the cursor on b, the second shows b and leaves it
// on a. Entries equal to the line are passed over, so that a repeated command does not make the
// key seem dead.
void HistoryUp(HWND input)
{
    const std::u16string line = ReadInputLine(input);
    bool shown = false;
    for (;;) {
        ConsoleHistoryEntry* at = gHistory.cursor;
        if (at != nullptr && at->text != line) {
            ShowEntry(input, *at);
            shown = true;
        }
        gHistory.cursor = at != nullptr ? at->older : nullptr;
        if (gHistory.cursor == nullptr) {
            // At the old end the cursor stays on the oldest entry. With an empty history that is
            // null too, and the line is left alone.
            gHistory.cursor = gHistory.oldest;
            return;
        }
        if (shown) return;
    }
}

// Moves first and shows afterwards, the reverse of HistoryUp. If Up has just shown c and then b,
// the cursor is on a: Down reaches b, passes over it because the line already shows it, and shows
// c.
void HistoryDown(HWND input)
{
    const std::u16string line = ReadInputLine(input);
    for (;;) {
        gHistory.cursor = gHistory.cursor != nullptr ? gHistory.cursor->newer : nullptr;
        if (gHistory.cursor == nullptr) {
            // Past the newest entry the cursor stays on it and the line keeps its text.
            gHistory.cursor = gHistory.newest;
            return;
        }
        if (gHistory.cursor->text != line) {
            ShowEntry(input, *gHistory.cursor);
            return;
        }
    }
}

// --- Enter -------------------------------------------------------------------

// Runs the line; false when the console was destroyed during the run, so
// that nothing of it may be touched.
bool RunInputLine(HWND input)
{
    const std::u16string line = ReadInputLine(input);
    // The count is compared and not the window handle, because a console closed during the run may
    // have been followed by a new one, and Windows can reuse handle values.
    const uint64_t destroyedBefore = gConsole.destroyed;
    // The system sends no keyboard or mouse input to a disabled window. The line is enabled again
    // below only if this console still exists.
    EnableWindow(input, FALSE);
    BeginLongOperation(kConsoleBusyKind, true);
    Frame().EnableStopButton(true);
    WriteOutputText(WideView(std::u16string_view(u"> ")));
    WriteOutputText(WideView(std::u16string_view(line)));
    WriteOutputLineEnd();
    RunConsoleLine(WideView(std::u16string_view(line)));
    // Runs whether or not the console survived, since it pairs with BeginLongOperation above.
    EndLongOperation();
    const bool alive = gConsole.destroyed == destroyedBefore;
    if (alive) {
        Frame().EnableStopButton(false);
        EnableWindow(input, TRUE);
        SetWindowTextW(input, u"");
        // A run that stopped in the middle of a line gets a line end, so the next echoed command
        // starts on a line of its own.
        if (!gConsole.atLineStart) WriteOutputLineEnd();
    }
    // The line was copied before the run, so it enters the history even when the console is gone.
    // The cursor then goes to the newest entry, which is what the next Up looks at first.
    AddConsoleHistory(WideView(std::u16string_view(line)));
    gHistory.cursor = gHistory.newest;
    if (alive) SetFocus(input);
    return alive;
}

// --- the controls ------------------------------------------------------------

// Focus and buttons, alike in both controls; true when the message is done.
void NoteFocusAndButtons(HWND window, UINT message)
{
    // Nothing is swallowed here: both control procedures go on to handle the same message
    // themselves.
    switch (message) {
    case WM_SETFOCUS:
        LastFocusedScriptControl = window;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        SetFocus(window);
        Frame().ApplyCommandStates(false);
        break;
    case WM_DESTROY:
        // Cleared only if it still names this control, so that a note about the other one
        // survives.
        if (LastFocusedScriptControl == window) LastFocusedScriptControl = nullptr;
        break;
    default:
        break;
    }
}

// The answer to whether the output can be cleared: yes as soon as the pane holds any text.
LRESULT OutputHoldsText(HWND window) { return GetWindowTextLengthW(window) > 0 ? 1 : 0; }

// --- the container -----------------------------------------------------------

void LayOutConsole(int32_t width, int32_t height)
{
    // The input line keeps its height and the pane gets the rest. At a height of 300 with h = 20,
    // the pane is 272 high and the line runs from 276 to 296. The line starts at x 20, which
    // leaves room for the prompt arrow, and the lower bounds of 0 catch windows too small for
    // both.
    const int32_t h = gConsole.lineHeight;
    const UINT flags = SWP_NOZORDER | SWP_NOCOPYBITS;
    if (gConsole.output != nullptr)
        SetWindowPos(gConsole.output, nullptr, 0, 0, width, std::max(0, height - h - 8), flags);
    if (gConsole.input != nullptr)
        SetWindowPos(gConsole.input, nullptr, 20, height - h - 4, std::max(0, width - 24), h, flags);
    // Comes after both moves, because the text rectangle is derived from the new client size.
    for (HWND control : {gConsole.output, gConsole.input}) {
        if (control == nullptr) continue;
        RECT r{};
        GetClientRect(control, &r);
        r.left = kControlMargin;
        r.top = 2;
        SendMessageW(control, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
    }
}

void ControlCommand(HWND window, WORD code, HWND control)
{
    switch (code) {
    case EN_SETFOCUS:
        RedrawInParent(window);
        Frame().ApplyCommandStates(false);
        break;
    case EN_KILLFOCUS:
        RedrawInParent(window);
        break;
    case EN_CHANGE:
        SendMessageW(control, kMarkTypingMessage, 0, 0);
        // Only the input line's text is coloured; the output keeps the
        // formats it was written with.
        if (control == gConsole.input) HighlightScriptSyntax(gConsole.input, true);
        Frame().ApplyCommandStates(false);
        break;
    case kSelectionNotice:
        Frame().ApplyCommandStates(false);
        break;
    default:
        break;
    }
}

void PaintIfNeeded(HWND window)
{
    // A null rectangle only asks whether anything waits to be painted; erasing is left to
    // BeginPaint.
    if (!GetUpdateRect(window, nullptr, FALSE)) return;
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    if (dc != nullptr) PaintConsolePrompt(window, dc);
    EndPaint(window, &ps);
}

// The previous procedures are deliberately kept: child windows are destroyed after their parent
// has handled WM_DESTROY, and the two controls still pass their last messages on to them.
void ConsoleDestroyed()
{
    gPending.clear();
    gParagraphLength = 0;
    gConsole.window = nullptr;
    gConsole.output = nullptr;
    gConsole.input = nullptr;
    ++gConsole.destroyed;
    ConsoleClosed = true;
}

} // namespace

// --- the history ---------------------------------------------------------------

void AddConsoleHistory(WideView line)
{
    const std::u16string_view text = line.view();
    // Enter on an empty line leaves no entry.
    if (text.empty()) return;
    ConsoleHistoryEntry& entry = gHistory.entries.emplace_back();
    entry.text.assign(text);
    // Links both ways: the new entry points to the former newest one, which then points forward to
    // it. The very first entry is the oldest as well. The cursor is left to the caller.
    entry.older = gHistory.newest;
    if (gHistory.newest != nullptr) gHistory.newest->newer = &entry;
    else gHistory.oldest = &entry;
    gHistory.newest = &entry;
}

const ConsoleHistoryEntry* NewestConsoleHistoryEntry() { return gHistory.newest; }
const ConsoleHistoryEntry* ConsoleHistoryCursor() { return gHistory.cursor; }

HWND ConsoleWindow() { return gConsole.window; }
HWND ConsoleOutputPane() { return gConsole.output; }
HWND ConsoleInputLine() { return gConsole.input; }
int32_t ConsoleLineHeight() { return gConsole.lineHeight; }

void FocusConsoleInput()
{
    if (gConsole.input != nullptr) SetFocus(gConsole.input);
}

// --- creation ----------------------------------------------------------------

HWND CreateConsoleWindow(HWND parent, WideView title)
{
    ConsoleClosed = false;
    if (!Frame().RegisterWindowClass(WideView(kConsoleWindowClass), ConsoleWindowProc,
                                     GetSysColorBrush(COLOR_BTNFACE)))
        return nullptr;
    gConsole.atLineStart = true;
    // A view need not end in a zero, which CreateWindowExW needs, so both texts are copied into
    // strings.
    const std::u16string caption(title.view());
    const std::u16string className(kConsoleWindowClass);
    // WM_CREATE runs inside this call and has already filled gConsole when the handle comes back.
    // The window starts with no size; its controls are placed when a WM_SIZE arrives.
    HWND window = CreateWindowExW(0, className.c_str(), caption.c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return nullptr;
    ShowWindow(window, SW_SHOW);
    FocusConsoleInput();
    UpdateWindow(window);
    return window;
}

// Creates either control; kind is both the choice and the child window's identifier. The control
// is set up first and gets its new window procedure last.
HWND CreateConsoleControl(HWND container, int32_t kind)
{
    const bool output = kind == kConsoleOutputPane;
    // The output wraps at the pane's width: a long message, an error with
    // the line it stopped on, reads whole without scrolling sideways.
    const DWORD style =
        output ? WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL | ES_AUTOVSCROLL | ES_NOHIDESEL
               : WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_NOHIDESEL;
    HWND control = CreateWindowExW(0, MSFTEDIT_CLASS, u"", style, 0, 0, 0, 0, container,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kind)), GetModuleHandleW(nullptr),
                                   nullptr);
    if (control == nullptr) return nullptr;
    // The font is shared by the script windows and made by whoever needs it first.
    if (ScriptFont == nullptr) RecreateScriptFont();
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(ScriptFont), FALSE);
    SendMessageW(control, EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(kControlMargin, 0));
    // Without this mask the rich edit would send neither EN_CHANGE nor EN_SELCHANGE, and colouring
    // and command states would not follow the typing.
    SendMessageW(control, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    SendMessageW(control, EM_SETMODIFY, FALSE, 0);
    SendMessageW(control, EM_SETUNDOLIMIT, kInputUndoLimit, 0);
    // Enter reads this many characters: the line holds no more, so what
    // runs is what the user sees.
    if (!output) SendMessageW(control, EM_EXLIMITTEXT, 0, kConsoleInputLimit);
    // Four pixels more than a line of text. Both controls store it, and the input line, created
    // second, has the last word.
    gConsole.lineHeight = GetControlLineHeight(control) + 4;
    EnhanceEdit(control, !output);
    // Put in last, so the setup messages above do not pass through our procedures. The old
    // procedure is stored at once, because ours hand on to it whatever they do not finish.
    const WNDPROC previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(output ? ConsoleOutputProc : ConsoleInputProc)));
    if (output) gConsole.previousOutputProc = previous;
    else gConsole.previousInputProc = previous;
    return control;
}

// Measures the control's own font, failing that ScriptFont, and failing that the font already in
// the device context. The fallback is 4 below the default, so that the caller's addition of 4
// gives exactly kDefaultConsoleLineHeight.
int32_t GetControlLineHeight(HWND control)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (font == nullptr) font = ScriptFont;
    HDC dc = GetDC(control);
    if (dc == nullptr) return kDefaultConsoleLineHeight - 4;
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(dc, &metrics) != 0;
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return measured ? metrics.tmHeight + metrics.tmExternalLeading : kDefaultConsoleLineHeight - 4;
}

// --- painting ------------------------------------------------------------------

void PaintConsolePrompt(HWND container, HDC dc)
{
    if (gConsole.input != nullptr) {
        RECT r{};
        GetWindowRect(gConsole.input, &r);
        // Null as the source means screen coordinates, and the rectangle is converted as its two
        // corner points.
        MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&r), 2);
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_ACTIVECAPTION));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        // Drawn one pixel outside the input line, since the container clips its children and a
        // frame on the line itself would not show. The null brush leaves the inside unpainted.
        Rectangle(dc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
        SelectObject(dc, oldBrush);
        // The pen has to be out of the device context before it can be deleted.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    RECT client{};
    GetClientRect(container, &client);
    const float h = static_cast<float>(client.bottom);
    Gdiplus::GpGraphics* graphics = nullptr;
    // If GDI+ gives no graphics object, the frame is still there and only the arrow is left out.
    if (GdipCreateFromHDC(dc, &graphics) != Gdiplus::Ok) return;
    GdipSetSmoothingMode(graphics, Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::GpPen* pen = nullptr;
    const Gdiplus::ARGB colour = 0xFF000000u | (0x40u << 16) | (0x80u << 8) | 0x40u;
    if (GdipCreatePen1(colour, 1.0f, Gdiplus::UnitPixel, &pen) == Gdiplus::Ok) {
        // Two strokes meet at x 12, 15 pixels above the bottom, and form a > that is 8 wide and 12
        // high, left of the input line.
        GdipDrawLine(graphics, pen, 4.0f, h - 21.0f, 12.0f, h - 15.0f);
        GdipDrawLine(graphics, pen, 12.0f, h - 15.0f, 4.0f, h - 9.0f);
        GdipDeletePen(pen);
    }
    GdipDeleteGraphics(graphics);
}

// --- window procedures -----------------------------------------------------------

LRESULT CALLBACK ConsoleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        gConsole.window = window;
        gConsole.output = CreateConsoleControl(window, kConsoleOutputPane);
        gConsole.input = CreateConsoleControl(window, kConsoleInputLine);
        // Returning -1 makes CreateWindowExW fail, so a console that lacks one of its controls
        // does not come into being.
        return gConsole.output != nullptr && gConsole.input != nullptr ? 0 : -1;
    case WM_SIZE:
        LayOutConsole(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        PaintIfNeeded(window);
        return 0;
    case WM_LBUTTONDOWN:
        FocusConsoleInput();
        return 0;
    case WM_KILLFOCUS:
        RedrawInParent(window);
        return 0;
    case WM_COMMAND:
        ControlCommand(window, HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_NOTIFY: {
        // The rich edit reports selection changes by WM_NOTIFY.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->code == EN_SELCHANGE) Frame().ApplyCommandStates(false);
        return 0;
    }
    case WM_MENUSELECT:
        Frame().ShowMenuItemHint(wParam, lParam, 0);
        return 0;
    case kMenuCommandMessage:
        if (LOWORD(wParam) == ID_SCRIPT_CONSOLE_CLEAR) ClearOutput();
        return 0;
    case kWindowKindMessage:
        return kScriptWindowKind;
    case kContextHelpRequest:
        Frame().ShowHelpTopic(0);
        return 1;
    case kEditableQuery:
        return 0;
    case WM_DESTROY:
        // Only the end of the current console resets the state; a window that is no longer in
        // gConsole leaves it alone.
        if (window == gConsole.window) ConsoleDestroyed();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK ConsoleOutputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    FlushOutput();
    NoteFocusAndButtons(window, message);
    switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
        // Typing anywhere in the console types into the input line.
        if (gConsole.input != nullptr) {
            HWND input = gConsole.input;
            SetFocus(input);
            // Both messages of a key press arrive here, because the WM_CHAR made from a WM_KEYDOWN
            // goes to the same window. Sending them on without passing them to the pane keeps its
            // text from being typed into, and lets Up and Down reach the history.
            return SendMessageW(input, message, wParam, lParam);
        }
        break;
    // Answered with 0 and not passed on, so the pane's text is neither cut nor pasted over and the
    // queries say no. Copying is not listed and still reaches the control.
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case kCanCutMessage:
    case kCanPasteMessage:
    case kCanUndoMessage:
    case kCanSelectAllMessage:
        return 0;
    case kCanClearMessage:
        return OutputHoldsText(window);
    case kUndoOperationMessage:
        return kEditUndoLabel;
    case kSelectAllMessage:
        // From 0 to -1 selects the whole text. The message comes back through this procedure and
        // falls through to the control.
        SendMessageW(window, EM_SETSEL, 0, -1);
        return 1;
    default:
        break;
    }
    return CallWindowProcW(gConsole.previousOutputProc, window, message, wParam, lParam);
}

LRESULT CALLBACK ConsoleInputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    NoteFocusAndButtons(window, message);
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_UP) {
            HistoryUp(window);
            // The key ends here, or the control would also use it to move the caret in the text
            // just shown.
            return 0;
        }
        if (wParam == VK_DOWN) {
            HistoryDown(window);
            return 0;
        }
        break;
    case WM_CHAR:
        // 13 is the carriage return that Enter produces. If the run destroyed the console, this
        // control is gone too and the message must not be passed on; otherwise it continues to the
        // control.
        if (wParam == 13 && !RunInputLine(window)) return 0;
        break;
    case kUndoOperationMessage:
        return kEditUndoLabel;
    default:
        break;
    }
    return CallWindowProcW(gConsole.previousInputProc, window, message, wParam, lParam);
}

void InitConsoleModule()
{
    // Forgets the handles without destroying any window, so this belongs before the first console
    // is created.
    gConsole = ConsoleState{};
    gPending.clear();
    gParagraphLength = 0;
    gHistory.entries.clear();
    // These pointers refer to entries of the deque, so they have to be reset together with it.
    gHistory.newest = gHistory.oldest = gHistory.cursor = nullptr;
    ConsoleServices services{};
    services.WriteConsoleText = WriteOutputText;
    services.WriteConsoleLineEnd = WriteOutputLineEnd;
    services.ClearConsoleOutput = ClearOutput;
    services.ReadConsoleLine = OfferNoLine;
    services.ConsoleExists = ConsoleWindowExists;
    SetConsoleServices(services);
}
