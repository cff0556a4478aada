// The script window: an MDI child of the frame with four panes, each under
// a caption strip of its own: "Scripts" (the script files of the scripts
// folder), "Editor" (the tabbed script editor), "Command console" and
// "Workspace" (the workspace variables). A row of icon buttons (Open,
// Save, Run, Stop, Help) runs above them; three splitters divide them, the
// left and right ones setting the widths of the two outer columns and the
// horizontal one the height of the editor over the console. The splitters'
// places are kept in the options as percentages of the client area, with
// the window's placement, its maximised state and the script font. There
// is at most one script window.
//
// Layout, in client pixels: M is the 20-pixel band of the button row, T
// the caption strip's height, S the splitters' thickness (4 at 100 %
// scale), X1 and X2 the widths of the left and right columns and Y the
// horizontal splitter's distance from the top. A client area below 50 x
// 20 pixels is not laid out; a splitter never brings a column below 50
// pixels, the middle column included, and the horizontal one stays between
// 50 pixels from the top and 50 from the bottom.
#pragma once

#include <cstdint>
#include <string_view>

#include "app/base/bounded_strings.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/user.h"

constexpr std::u16string_view kScriptWindowClass = u"{F65657B2-2526-4039-AA8F-F2D762A0BF62}";
// The left and right splitters, and the horizontal one.
constexpr std::u16string_view kVerticalSplitterClass = u"{28B6DE84-F29A-4B73-BDE9-CE075EB7B034}";
constexpr std::u16string_view kHorizontalSplitterClass = u"{EB239A0F-4ADB-4B46-B161-B38687D09585}";

constexpr int32_t kButtonBandHeight = 20;
constexpr int32_t kMinimumPaneSize = 50;
constexpr int32_t kScriptHelpLink = 10;

// The buttons and the commands of the window.
constexpr int32_t kOpenScriptButton = 2084;
constexpr int32_t kSaveScriptButton = 2085;
constexpr int32_t kRunScriptButton = 1980;
constexpr int32_t kStopScriptButton = 2072;
constexpr int32_t kScriptHelpButton = 3;
constexpr int32_t kFileListMenuButton = 2073;
constexpr int32_t kEditorMenuButton = 2074;
constexpr int32_t kConsoleMenuButton = 2075;
constexpr int32_t kWorkspaceMenuButton = 2076;
constexpr int32_t kLastPaneMenuButton = 2079;

// The pane menus' commands, sent to their pane as the menu command message.
constexpr uint32_t kDeleteScriptFilesCommand = 2082;
constexpr uint32_t kOpenScriptFilesCommand = 2083;
// Closing every script has a number of its own: 1860 is the frame's Close
// all, which closes the document windows.
constexpr uint32_t kCloseAllScriptsCommand = 2086;
constexpr uint32_t kClearConsoleCommand = 2081;

// The menu commands that reach the window from the frame.
constexpr UINT kScriptMenuCommandMessage = WM_APP + 2;
constexpr uint32_t kShowFontCommand = 2000;
constexpr uint32_t kFontDialogCommand = 1941;
constexpr uint32_t kLargerFontCommand = 1942;
constexpr uint32_t kSmallerFontCommand = 1943;
// The format toolbar's face (value: the face text) and size (value: the
// size in points).
constexpr UINT kScriptFormatToolbarMessage = 32798;
constexpr uint32_t kToolbarFaceCommand = 1960;
constexpr uint32_t kToolbarSizeCommand = 1961;
// The document is closing: every script is closed, with its question.
constexpr UINT kScriptDocumentClosingMessage = 32817;
// Told to the frame: (activated, the window kind) on activation, (0, 0)
// at the end.
constexpr UINT kScriptChildActivatedMessage = 32773;

// The panes by the user data of their windows, and the splitters by theirs.
enum ScriptPane : int32_t {
    kFileListPane = 1,
    kEditorPane = 2,
    kConsolePane = 3,
    kWorkspacePane = 4,
};
enum ScriptSplitter : int32_t {
    kLeftSplitter = 1,
    kHorizontalSplitter = 2,
    kRightSplitter = 3,
};

// What the window takes from the frame above the script language; filled
// by the program's wiring. While an entry is empty its stand-in answers:
// no class is registered (so no window is made), no menu, no dialog (as if
// cancelled), no web page, no status text, and the settings are this
// module's own defaults, kept for the run only.
struct ScriptWindowServices {
    HWND (*FrameWindow)();
    // Registers the class unless one of that name exists, with the system
    // cursor given (IDC_ARROW, IDC_SIZEWE, IDC_SIZENS); true when the class
    // exists afterwards.
    bool (*RegisterWindowClass)(WideView className, WNDPROC procedure, HBRUSH background, LPCWSTR cursor);
    // The frame's shared pop-up menu, emptied and filled by its users.
    HMENU (*SharedPopupMenu)();
    // Tracks the menu with the flags at the screen point; the chosen
    // command (0: none).
    int32_t (*TrackPopupMenu)(HMENU menu, UINT flags, int32_t x, int32_t y, HWND owner);
    // The format toolbar's face and size boxes (mask bits 1 and 2), every
    // format button off.
    void (*UpdateFormatToolbar)(uint32_t mask, WideView face, int32_t points);
    // The file dialog of the kind (15 open, 16 save a script) starting in
    // the folder with the proposed name; after OK the path holds the chosen
    // path and the folder the folder it lies in. False on cancel.
    bool (*RunFileDialog)(HWND owner, int32_t kind, WideSpan folder, WideSpan path);
    // The font dialog of the script font (fixed pitch only); false on cancel.
    bool (*ChooseFontDialog)(LOGFONTW& font);
    void (*OpenWebLink)(int32_t link);
    // The status bar's main pane: 0 the idle text.
    void (*SetStatusText)(uint32_t id);
    // The settings kept with the options: the three proportions (left,
    // horizontal, right), the placement record and the maximised byte; the
    // scripts folder of the application record (261 units).
    uint32_t* (*PaneProportions)();
    WINDOWPLACEMENT* (*WindowPlacement)();
    uint8_t* (*Maximised)();
    WideSpan (*ScriptsFolder)();
};
void SetScriptWindowServices(const ScriptWindowServices& services);
bool IsScriptWindowServicesFilled();
const ScriptWindowServices& GetScriptWindowServices();

// The frame's Tools > Script window (command 1979): registers the classes,
// prepares the folder and the font, and makes the window with its stored
// placement, or brings the open one to the front. True when a window is
// shown.
bool HandleScriptWindowCommand(HWND frame);
// Makes every missing folder of the scripts folder (the documents folder's
// "Quorvel\Scripts\" when none is set), then the script font.
void PrepareScriptWindow();
// The scripts folder, ending with a separator.
WideSpan ScriptsFolder();

// The window, or null; the window its dialogs and questions belong to (the
// frame while there is none).
HWND ScriptWindow();
HWND ScriptDialogOwner();
HWND ScriptFileListPane();
HWND ScriptEditorPane();

LRESULT CALLBACK ScriptWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScriptSplitterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The layout of the panes.
struct ScriptLayout {
    int32_t splitter; // S
    int32_t caption;  // T
    int32_t left;     // X1
    int32_t right;    // X2
    int32_t middle;   // Y
};
ScriptLayout CurrentScriptLayout();
void LayoutScriptPanesFromProportions();
// which: 0 every pane, or the splitter that moved (its neighbours only).
void LayoutScriptPanes(bool redraw, int32_t which);
// The proportion a place gives in a length: 100 x place / length rounded
// to the nearest, halves away from zero; false for a length of 0.
bool ProportionOf(int32_t place, int32_t length, uint32_t& proportion);
void CreateScriptToolbar(HWND window);
void FocusClickedPane(HWND window, POINT at);
// kind 1 the file list's menu, 2 the editor's, 3 the console's, 4 none;
// at the cursor, or right-aligned under the anchor.
void ShowScriptPaneMenu(int32_t kind, bool atCursor, HWND anchor, HWND target, LPARAM data);
void DrawScriptWindowButton(HWND window, const DRAWITEMSTRUCT* item);
void EnableScriptStopButton(bool enable);

// The script font of the editor and the console.
void ApplyScriptFontToControl(HWND control);
void ApplyScriptFont();
void StepScriptFontSize(int32_t delta);
void SetScriptFontFromToolbar(uint32_t command, LPARAM value);
void ChooseScriptFont();
void ShowScriptFontOnToolbar();

// Start-up: no window.
void InitScriptWindowModule();
