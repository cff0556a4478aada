// The started program with one window of each kind in front, as a user
// gets it through the menus, and what a command did: the dialogs and
// message boxes it opened (each ended at once), the document windows it
// opened and closed, and the states a user can see change (the bars, the
// grid, the cells, the saved analyses). The program is the procedure
// harness's: the real frame, windows and dialogs on the headless host.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/common_controls.h"
#include "platform/menu.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace program_windows {

// The kinds of document window a command can find in front.
enum class Front { None, Data, Results, Graph, Notes, Script };
constexpr Front kFronts[] = {Front::None, Front::Data, Front::Results, Front::Graph, Front::Notes, Front::Script};
const char* FrontName(Front front);

// A worksheet of two numeric columns and a text column, the document left
// unmodified.
void BuildSmallSheet(procedure_harness::Harness& harness);

// Closes every document window, then opens the one of the kind (a report
// of summary statistics, the test graph, new notes, the script window, the
// data window with its first numbers current and selected) and brings it
// to the front; none for Front::None. The navigator has no item selected.
// False when the window could not be had.
bool BringToFront(procedure_harness::Harness& harness, Front front);
// The document window in front and its kind's answer.
HWND FrontWindow();
int32_t FrontKind();

// What a user can see of the program, before and after a command.
struct Look
{
    std::vector<std::pair<HWND, int32_t>> windows; // document windows and their kinds
    std::vector<bool> bars;                        // toolbars, status bar, navigator, full screen
    bool gridLines = false;
    bool formulas = false;
    bool enterDown = false;
    bool split = false;
    size_t launches = 0;
    std::u16string cells;   // the texts and marks of the first cells of the sheet
    std::u16string graph;   // the graph in front: its tool, information, grid lines, text size
    size_t savedAnalyses = 0;
    size_t notes = 0;
    std::u16string clipboard;
    std::u16string language;
    bool mainWindow = true;
};
Look LookAtProgram();

// The programs the program starts (a browser for a web page) are noted
// instead of started, and count as started or not as the test says.
void RecordLaunches();
std::vector<std::string>& Launches();
bool& LaunchesSucceed();

// What one command did.
struct Seen
{
    std::vector<uint32_t> dialogs;       // template ids (the common dialogs' pseudo ids)
    std::vector<std::u16string> boxes;   // message box texts
    std::vector<int32_t> opened;         // kinds of the document windows that came
    std::vector<int32_t> closed;         // kinds of those that went
    std::set<std::string> changed;       // names of the looks that changed
    bool nothing() const { return dialogs.empty() && boxes.empty() && opened.empty() && closed.empty() && changed.empty(); }
    std::string Describe() const;
};
// The command sent to the frame as its menu item sends it.
Seen SendCommand(procedure_harness::Harness& harness, uint32_t command);
// The command chosen in the context menu the window shows for a right
// click (the menu opened as the window opens it for the mouse).
Seen ChooseInContextMenu(procedure_harness::Harness& harness, HWND window, uint32_t command);

// A place where a user opens a context menu: a right click there (a left
// click on a menu button).
struct MenuPlace
{
    std::string name;
    POINT screen{};
    bool leftButton = false;
    // The navigator's item there, for the tests that select it.
    HTREEITEM item = nullptr;
};
// The context menus the window in front offers (none without one), and
// the navigator's, the MDI client's and the frame's own on a window's
// caption.
std::vector<MenuPlace> ContextMenuPlaces(Front front);
// The navigator's items: the fixed ones, a notes item, an analysis type and
// a saved analysis (when the document has them).
std::vector<MenuPlace> NavigatorMenuPlaces();
// Double-clicks the navigator's item as a user does (made visible first);
// false when it cannot be shown.
bool DoubleClickNavigatorItem(HTREEITEM item);
// The items the menu opened there shows (it is dismissed).
std::vector<QvTestMenuItem> MenuItemsAt(procedure_harness::Harness& harness, const MenuPlace& place);
// The item chosen in the menu opened there.
Seen ChooseAt(procedure_harness::Harness& harness, const MenuPlace& place, uint32_t command);

// Puts back what a command changed of the bars and the views, empties the
// clipboard and the selection, and makes the document unmodified.
void Reset(procedure_harness::Harness& harness, const Look& baseline);

// Whether the frame's menu offers the command enabled with the window in
// front (the menu's states as it opens).
bool MenuEnables(uint32_t command);

// A menu's label without its access key mark and without what follows a
// tab (the key).
std::u16string PlainLabel(const std::u16string& text);

} // namespace program_windows
