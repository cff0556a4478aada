// The command console: a read-only output pane above a one-line input
// field, both rich edits, in a container window of its own. The user types
// a statement line and presses Enter: the line is echoed as "> " and the
// line, run as a console line, and kept in a history that Up and Down walk
// (an entry equal to the line shown is passed over). Every run writes its
// output here through the console record of app/script/console_services.h,
// which InitConsoleModule fills: while no console exists the writes go
// nowhere and ConsoleExists answers false; ReadConsoleLine always answers
// false (the console offers no line to the input statement).
//
// Output waits in the console until it is as long as the line it extends
// or the pane is next asked anything (painted, read, copied), so a long run
// of pieces costs no more than its length.
//
// The input line holds at most kConsoleInputLimit characters, the most
// Enter reads, so the line that runs is the line the user sees. At most one
// console exists; its history lives on for the rest of the program, so a
// console created later starts with it. When the console is destroyed
// while a line runs (the run's polling dispatched the close of the window
// that holds it), the run stops (ConsoleClosed), the line still goes into
// the history and nothing of the destroyed console is touched again.
#pragma once

#include <cstdint>
#include <string>

#include "app/base/bounded_strings.h"
#include "platform/gdi.h"
#include "platform/user.h"

constexpr std::u16string_view kConsoleWindowClass = u"{8ED2F22B-9E6E-4D27-886B-637347F0F640}";
constexpr int32_t kConsoleInputLimit = 260;
// The busy text of the status bar while a console line runs.
constexpr int32_t kConsoleBusyKind = 26;
// The line height before the first console is made.
constexpr int32_t kDefaultConsoleLineHeight = 20;
constexpr COLORREF kConsolePromptColour = 0x408040; // RGB(64, 128, 64)

enum ConsoleControlKind : int32_t {
    kConsoleOutputPane = 1,
    kConsoleInputLine = 2,
};

// One entered line, memory only; newer and older link the list.
struct ConsoleHistoryEntry {
    std::u16string text;
    ConsoleHistoryEntry* newer = nullptr;
    ConsoleHistoryEntry* older = nullptr;
};

// Adds a copy of the line at the newest end; an empty line is not added.
// Entries are never removed and never tested for duplicates.
void AddConsoleHistory(WideView line);
// The newest entry, and the one the Up and Down keys walk from; null while
// the history is empty.
const ConsoleHistoryEntry* NewestConsoleHistoryEntry();
const ConsoleHistoryEntry* ConsoleHistoryCursor();

// The container, or null; its two controls, or null.
HWND ConsoleWindow();
HWND ConsoleOutputPane();
HWND ConsoleInputLine();
// The height of the input line: the control's text line height plus 4.
int32_t ConsoleLineHeight();

void FocusConsoleInput();
// Registers the class when needed and makes the console as a visible child
// of the parent with the title; the console, or null when the class could
// not be registered or the window not be made.
HWND CreateConsoleWindow(HWND parent, WideView title);
// The output pane (kind 1) or the input line (kind 2) of the container.
HWND CreateConsoleControl(HWND container, int32_t kind);
// The frame around the input line and the prompt's chevron.
void PaintConsolePrompt(HWND container, HDC dc);
// The character height plus the external leading of the control's font.
int32_t GetControlLineHeight(HWND control);

LRESULT CALLBACK ConsoleWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ConsoleOutputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ConsoleInputProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Start-up: no console, an empty history, the line height of 20, and the
// interpreter's console record filled with this module's routines.
void InitConsoleModule();
