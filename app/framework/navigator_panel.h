// The navigator panel: a child of the main window docked at the left of its
// client area, below the toolbars and above the status bar, beside the MDI
// client. It holds the navigator's tree (navigator_tree.h) over all of it
// but a grip strip at its right edge, which drags the panel wider or
// narrower and collapses it to the strip on a double click. The main
// window forwards the commands of the navigator's context menus to it, and
// asks it the edit-state queries while it is the last active window.
//
// The panel, the tree, the analysis-type table and the list of saved
// analyses are one module; the panel's state below is shared with the
// tree's code and reset by the table's builder.
#pragma once

#include <cstdint>

#include "platform/common_controls.h"
#include "platform/types.h"

// The panel's window class.
#define QV_NAVIGATOR_CLASS u"{A7B1D52A-CF9D-4EDC-8AA9-22425C50E9BD}"

// Where the program options keep the navigator's settings: the width
// (following every size change of the panel, so a collapsed panel is
// stored with the grip's width), the height, and whether type nodes stand
// in table order (on) or by title (off). An entry left null is kept by the
// module itself (224, 200, on).
struct NavigatorSettings
{
    uint32_t* width;
    uint32_t* height;
    uint8_t* sortByType;
};
void SetNavigatorSettings(const NavigatorSettings& settings);
uint32_t& NavigatorWidthSetting();
uint32_t& NavigatorHeightSetting();
bool NavigatorSortsByType();

// Answers of the window-kind query (0x8014).
constexpr LRESULT kNavigatorWindowKind = 11;
constexpr LRESULT kNavigatorRenameWindowKind = 12;

// The private messages by which the main window forwards the navigator's
// commands (the command id as first parameter for kNavigatorCommandMessage).
constexpr UINT kNavigatorCommandMessage = 0x8002;
constexpr UINT kNavigatorResetMessage = 0x804b;
constexpr UINT kNavigatorToggleMessage = 0x802b;
constexpr UINT kNavigatorActivateFixedMessage = 0x802c;
constexpr UINT kNavigatorNewNotesMessage = 0x802e;

// The commands of the context menus.
constexpr uint32_t kNavigatorOpenCommand = 1899;
constexpr uint32_t kNavigatorDeleteCommand = 1900;
constexpr uint32_t kNavigatorRenameCommand = 1901;
constexpr uint32_t kNavigatorExpandCommand = 1906;
constexpr uint32_t kNavigatorCollapseCommand = 1907;
constexpr uint32_t kNavigatorActivateCommand = 1908;
constexpr uint32_t kNavigatorNewNotesCommand = 1931;
constexpr uint32_t kNavigatorDuplicateCommand = 1940;
constexpr uint32_t kNavigatorRecallAsNewCommand = 1989;
constexpr uint32_t kNavigatorResetCommand = 1996;
// The item the commands act on: the one selected in the tree (a right
// click selects the item it opens the menu for); none without a selection.
HTREEITEM NavigatorCommandItem();
// Whether the command can act on that item, for the frame's menu: false
// without the panel.
bool NavigatorCommandEnabled(uint32_t command);

// The module state of the panel.
struct NavigatorPanelState
{
    HWND panel;
    HWND tree;
    // The tree's label edit box while a rename runs.
    HWND renameEdit;
    WNDPROC renameEditProc;
    WNDPROC treeProc;
    HIMAGELIST icons;
    HTREEITEM currentItem;
    HTREEITEM contextItem;
    // Set by a recall and by opening a fixed item or a note; the tree gives
    // it the focus back once when the double click that opened it ends.
    HWND lastOpened;
    bool dragging;
    int32_t dragLastX;
    int32_t gripWidth;
    int32_t collapsedWidth;
    bool focusHandoff;
    // Guards the tree's sorting, during which the tree asks for texts.
    int32_t sortDepth;
};
extern NavigatorPanelState Navigator;

// What the panel needs of the frame above the framework. Filled by the
// program's wiring (and by tests); an entry left null does nothing and
// answers 0, false or none.
struct NavigatorServices
{
    HWND (*MainWindow)();
    int32_t (*ToolbarsHeight)();
    int32_t (*StatusBarHeight)();
    // The MDI client beside a panel of that width (-1: keep the inset).
    void (*ResizeMdiClient)(int32_t left, int32_t top, int32_t bottom);
    // The display scale in percent.
    int32_t (*ScalePercent)();
    bool (*RightToLeftUi)();
    // The status bar's message pane: 0 the idle text.
    void (*SetStatusText)(uint32_t id);
    void (*ShowMenuItemHint)(WPARAM wParam, LPARAM lParam, int32_t kind);
    void (*ShowHelpTopic)(int32_t topic);
    // The main window's spare pop-up, emptied by the navigator and filled.
    HMENU (*SparePopupMenu)();
    // The data window of the open document, shown; the window.
    HWND (*ShowDataWindow)();
    // Tracks a pop-up menu at the screen point for the owner; null tracks
    // it with the layer's TrackPopupMenu (tests look at the menu instead).
    void (*TrackPopupMenu)(HMENU menu, int32_t x, int32_t y, HWND owner);
};
void SetNavigatorServices(const NavigatorServices& services);
const NavigatorServices& GetNavigatorServices();

// The frame's entries: creates the panel (or brings it to the top), and
// destroys it. AnalysisNavigator is CreateNavigatorPanel.
void CreateNavigatorPanel(HWND parent);
void AnalysisNavigator(HWND parent);
void DestroyAnalysisNavigator();
// Places the panel below the toolbars, above the status bar, and with
// alsoMdiClient the MDI client beside it.
void LayoutNavigatorPanel(bool alsoMdiClient);
// The width setting while the panel exists, else 0.
int32_t GetNavigatorPanelWidth();
HWND GetNavigatorPanelWindow();
// Whether the main window's edit commands and edit-state queries go to the
// panel: it was the last active window, and the keyboard focus has not
// moved on into another window of the main window since (a document window
// holding the focus takes them even when it did not record its activation).
bool NavigatorTakesEditCommands();

LRESULT CALLBACK NavigatorPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// False (and the panel told to close) when the tree could not be made.
bool CreateNavigatorTree(HWND panel);
// The eight icons of the set the window colour chooses, given to the tree.
void CreateNavigatorImageList(HWND tree);
void AddNavigatorIcon(int32_t iconId);
LRESULT CALLBACK NavigatorTreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintNavigatorGrip(HWND panel, HDC dc);
// Gives the tree the focus and selects the current item again.
void FocusNavigatorTree();
// The first icon id of the set for the window colour: white windows take
// the plain set.
int32_t NavigatorIconId(int32_t image, COLORREF windowColour);
