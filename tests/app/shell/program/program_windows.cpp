/*
 * Drives the running program as a user would and reports what each command did. A test brings one
 * window to the front, sends a command or picks it from a context menu, and gets back the
 * difference between two snapshots, one taken before the action and one after, together with the
 * dialogs and message boxes captured meanwhile. The snapshots read global program state, so the
 * host's pending work is run before results are judged. Clicks go to screen points computed from
 * live window rectangles, so places are valid only while the layout they were measured in lasts.
 */
#include "program_windows.h"

#include "app/base/bounded_strings.h"
#include "app/base/window_kinds.h"
#include "app/document/data_selection.h"
#include "app/document/notes.h"
#include "app/document/saved_analyses.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/graphs/graph_record.h"
#include "app/graphs/graph_window.h"
#include "app/shell/application_record.h"
#include "app/shell/document_commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/language.h"
#include "app/shell/menus.h"
#include "app/shell/options_area.h"
#include "app/shell/splash_screen.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/worksheet_store.h"
#include "app/script/script_window.h"
#include "app/document/modified_flags.h"
#include "platform/common_controls.h"
#include "lang/shell_ids.h"
#include "platform/clipboard.h"
#include "platform/dialog_testing.h"
#include "platform/host.h"
#include "platform/menu.h"
#include "platform/testing.h"
#include "platform/user.h"
#include "tests/app/graphs/test_graph_procedure.h"

#include <cstring>

namespace program_windows {

using namespace procedure_harness;

namespace {

// Null both when the MDI client is gone and when it has no child, so callers need not tell a
// closed program from an empty one.
HWND ActiveChild()
{
    if (!MdiClientWindow || !IsWindow(MdiClientWindow)) return nullptr;
    return reinterpret_cast<HWND>(SendMessageW(MdiClientWindow, WM_MDIGETACTIVE, 0, 0));
}

// The window itself answers the private message with its kind; a null or destroyed handle is not
// asked and counts as no kind.
int32_t KindOf(HWND window)
{
    if (!window || !IsWindow(window)) return kNoWindowKind;
    return static_cast<int32_t>(SendMessageW(window, kWindowKindMessage, 0, 0));
}

// Walks the MDI client's children in Z order, topmost first. Owned children are left out because
// the client can also hold title windows of minimized documents, which are owned by the document
// they label.
std::vector<HWND> DocumentWindows()
{
    std::vector<HWND> windows;
    if (!MdiClientWindow || !IsWindow(MdiClientWindow)) return windows;
    for (HWND w = GetWindow(MdiClientWindow, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindow(w, GW_OWNER) == nullptr) windows.push_back(w);
    return windows;
}

// Works on a list taken beforehand, since destroying a window while following the sibling chain
// would break the walk. Each handle is tested again because closing one window may already have
// taken another with it.
void CloseDocumentWindows()
{
    for (HWND w : DocumentWindows())
        if (IsWindow(w)) SendMessageW(MdiClientWindow, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    QvHostRunPending();
}

// Empty when the clipboard cannot be opened or holds no Unicode text. The text is copied before
// the clipboard is closed; the handle stays the clipboard's property, so it is unlocked but not
// freed.
std::u16string ClipboardText()
{
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const WCHAR*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Turns the cells of columns 0 to 4 and rows 0 to 8 into one string, so that two snapshots can be
// compared at once. A change outside this block does not show.
std::u16string CellsLook()
{
    std::u16string out;
    for (int32_t row = 0; row <= 8; ++row) {
        for (int32_t column = 0; column <= 4; ++column) {
            WCHAR text[kNameCapacity] = {};
            uint16_t attributes = 0;
            GetCellText(column, row, WideSpan(text), attributes);
            out += text;
            out += u'|';
            // The low ten bits of the attributes become two characters after a 0, remainder first:
            // 27 gives remainder 1 and quotient 1, hence "0BB". A change of format alone thus
            // shows even when the text stays the same.
            out += u'0' + std::u16string(1, static_cast<char16_t>(u'A' + (attributes & 0x3FF) % 26)) +
                   static_cast<char16_t>(u'A' + (attributes & 0x3FF) / 26);
        }
        out += IsRowExcluded(row) ? u"x\n" : u"\n";
    }
    return out;
}

// The graph in front: its insertion tool, its information page, its
// grid lines and its text size, as one text.
std::u16string GraphLook()
{
    // An empty string means that no graph is in front, which the comparison relies on to tell a
    // changed graph from a changed window.
    HWND front = ActiveChild();
    if (KindOf(front) != kGraphWindowKind) return u"";
    GraphWindowState* state = GetGraphWindowState(front);
    if (!state || !state->graph) return u"";
    std::u16string out;
    out += static_cast<char16_t>(u'0' + state->insertionTool);
    out += state->infoReportWindow ? u"i" : u"-";
    out += (GraphStyleTable(*state->graph)[1] & 1) ? u"g" : u"-";
    out += static_cast<char16_t>(u'A' + (GetRecordInt32(*state->graph, kTextSizeOffset) & 0x1F));
    return out;
}

// Called in place of starting a program. The arguments are joined with single spaces, so "open"
// and "page" are kept as "open page", and the result tells the caller whether the start counts as
// successful.
BOOL RecordLaunch(void*, int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) line += (i ? " " : "") + std::string(argv[i]);
    Launches().push_back(line);
    return LaunchesSucceed() ? TRUE : FALSE;
}

} // namespace

// One list for the whole process, handed out by reference so that tests can read or clear it.
// Snapshots keep only its length, so clearing it between two snapshots would itself look like a
// change.
std::vector<std::string>& Launches()
{
    static std::vector<std::string> launches;
    return launches;
}

bool& LaunchesSucceed()
{
    static bool succeed = true;
    return succeed;
}

// Has to run before a command that may start a program, or the start is not noted in the list.
void RecordLaunches() { QvSetLaunchRecorder(RecordLaunch, nullptr); }

const char* FrontName(Front front)
{
    switch (front) {
    case Front::None: return "no window";
    case Front::Data: return "data window";
    case Front::Results: return "results window";
    case Front::Graph: return "graph window";
    case Front::Notes: return "notes window";
    case Front::Script: return "script window";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "?";
}

void BuildSmallSheet(Harness& harness)
{
    harness.BuildWorksheetFromCsv("X,Y,G\n"
                                  "12.5,11.9,a\n"
                                  "8.25,9.1,b\n"
                                  "15,14.2,a\n"
                                  "6.75,7.4,c\n"
                                  "10.5,10.9,b\n"
                                  "19.25,18,a\n");
    // Done after the sheet is built, so that building it does not leave the document marked as
    // modified.
    SetDocumentModified(false);
}

// Starts from no document windows, so the one in front afterwards is the one opened here. Failures
// inside the cases are not handled there: the comparison of kinds at the end turns them into
// false.
bool BringToFront(Harness& harness, Front front)
{
    // The splash screen goes once its time is over; a user waits for it.
    if (SplashWindow) CloseSplashScreen(false);
    CloseDocumentWindows();
    ClearSelection();
    RunCapture capture;
    switch (front) {
    case Front::None: return ActiveChild() == nullptr;
    case Front::Data:
        SendMessageW(MainWindow, WM_COMMAND, ID_WINDOW_DATA_WINDOW, 0);
        // The current cell is the first number, and the column's first
        // four numbers are selected, as a user leaves them for most
        // commands of the data window.
        SendMessageW(DataWin.dataWindow, kMessageShowCase, 1, 1);
        SetSelection(0, 1, 1, 1, 4);
        break;
    case Front::Results: harness.RunLine(u"SUMMARYSTATS", {{u"VARIABLE", u"X"}}, capture); break;
    case Front::Graph: {
        TestGraphParameters* parameters = nullptr;
        // May give no window; the activation is then skipped and the final check reports the
        // failure.
        HWND graph = OpenTestGraph(parameters, 0, NewTestGraphItem());
        if (graph) SendMessageW(MdiClientWindow, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(graph), 0);
        break;
    }
    case Front::Notes: NewNotesItemFromNavigator(true); break;
    case Front::Script: SendMessageW(MainWindow, WM_COMMAND, ID_TOOLS_SCRIPT_WINDOW, 0); break;
    }
    // Lets queued activation and creation work finish before the front window is asked for its
    // kind.
    QvHostRunPending();
    Navigator.currentItem = nullptr;
    Navigator.contextItem = nullptr;
    // Selecting a null item clears the tree's selection, to match the two remembered items set to
    // null above.
    if (Navigator.tree) SendMessageW(Navigator.tree, TVM_SELECTITEM, TVGN_CARET, 0);
    // Indexed by the value of Front, so the order must follow the enumerators: Front::Notes is 4
    // and finds kRichTextWindowKind. A new enumerator needs its entry at the same position.
    const int32_t wanted[] = {kNoWindowKind,     kDataWindowKind,     kResultsWindowKind,
                              kGraphWindowKind, kRichTextWindowKind, kScriptWindowKind};
    return FrontKind() == wanted[static_cast<int>(front)];
}

HWND FrontWindow() { return ActiveChild(); }
int32_t FrontKind() { return KindOf(ActiveChild()); }

// Only reads state, so it can be taken before and after an action without disturbing it.
Look LookAtProgram()
{
    Look look;
    look.mainWindow = MainWindow && IsWindow(MainWindow);
    // Without a main window the remaining fields keep their defaults, and the comparison must not
    // read them as changes.
    if (!look.mainWindow) return look;
    for (HWND w : DocumentWindows()) look.windows.emplace_back(w, KindOf(w));
    // Bar settings are stored per screen mode; any value of FullScreenMode other than 1 reads the
    // normal set.
    const int mode = FullScreenMode == 1 ? 1 : 0;
    // The positions are a contract with Reset: 0 standard, 1 format, 2 single row, 3 status bar, 4
    // navigator panel, 5 full screen.
    look.bars = {Options.ShowStandardToolbar[mode] != 0, Options.ShowFormatToolbar[mode] != 0,
                 CurrentDisplayScheme().SingleRowToolbars[mode] != 0, Options.ShowStatusBar[mode] != 0,
                 GetNavigatorPanelWindow() != nullptr, FullScreenMode == 1};
    look.gridLines = DataWindowSettings.gridLines;
    look.split = DocumentSplitOn;
    look.launches = Launches().size();
    look.formulas = ShowFormulaResults;
    look.enterDown = EnterMovesDown;
    look.cells = CellsLook();
    look.graph = GraphLook();
    // Only nodes that carry an item and have a zero title are counted, so headings in the list do
    // not add to the number.
    for (SavedAnalysisNode* node = SavedAnalysisList; node; node = node->next)
        if (node->item && node->title == 0) ++look.savedAnalyses;
    NotesItem* note = nullptr;
    // The first call, with true, starts the walk and the later ones continue it; the count grows
    // once for each note found.
    for (bool first = true; NextNotesItem(first, note); first = false) ++look.notes;
    look.clipboard = ClipboardText();
    look.language = std::u16string(1, static_cast<char16_t>(u'0' + InterfaceLanguageCode));
    return look;
}

// Each part starts with a space, so the result can be appended to a failure message. Box texts are
// cut to 60 characters, and ids with the top bit set print as negative numbers.
std::string Seen::Describe() const
{
    std::string out;
    for (uint32_t d : dialogs) out += " dialog " + std::to_string(static_cast<int32_t>(d));
    for (const auto& b : boxes) out += " box \"" + qvtest::Utf8(b.substr(0, 60)) + "\"";
    for (int32_t k : opened) out += " opened " + std::to_string(k);
    for (int32_t k : closed) out += " closed " + std::to_string(k);
    for (const auto& c : changed) out += " changed " + c;
    return out.empty() ? " nothing" : out;
}

namespace {

// Windows are matched by handle alone, so closing a report and opening another gives one entry in
// closed and one in opened, even though the kinds are equal.
Seen Compare(const Look& before, const Look& after, const RunCapture& capture)
{
    Seen seen;
    seen.dialogs = capture.unansweredDialogs;
    seen.boxes = capture.messageBoxes;
    for (const auto& [w, kind] : after.windows) {
        bool old = false;
        for (const auto& [v, k] : before.windows) old = old || v == w;
        if (!old) seen.opened.push_back(kind);
    }
    for (const auto& [w, kind] : before.windows) {
        bool still = false;
        for (const auto& [v, k] : after.windows) still = still || v == w;
        if (!still) seen.closed.push_back(kind);
    }
    if (!after.mainWindow) seen.changed.insert("ended");
    // The later snapshot holds only defaults here, so comparing further would report changes that
    // did not happen. The windows that went with the program are already listed as closed.
    if (!after.mainWindow) return seen;
    if (before.bars != after.bars) seen.changed.insert("bars");
    if (before.gridLines != after.gridLines) seen.changed.insert("gridlines");
    if (before.formulas != after.formulas) seen.changed.insert("formulas");
    if (before.enterDown != after.enterDown) seen.changed.insert("enterkey");
    if (before.split != after.split) seen.changed.insert("split");
    if (before.cells != after.cells) seen.changed.insert("cells");
    // Compared only when a graph was in front both times; a graph that came or went is reported
    // through the windows instead.
    if (before.graph != after.graph && !before.graph.empty() && !after.graph.empty()) seen.changed.insert("graph");
    if (before.savedAnalyses != after.savedAnalyses) seen.changed.insert("saved");
    if (before.notes != after.notes) seen.changed.insert("notes");
    if (before.clipboard != after.clipboard) seen.changed.insert("clipboard");
    if (before.language != after.language) seen.changed.insert("language");
    if (before.launches != after.launches) seen.changed.insert("launched");
    return seen;
}

} // namespace

// The first snapshot is taken before the capture starts and the second after it ends, so dialogs
// and boxes raised during the command are already collected when the two are compared.
Seen SendCommand(Harness& harness, uint32_t command)
{
    const Look before = LookAtProgram();
    RunCapture capture;
    // A popup that a command tracks (the recent commands) is dismissed.
    QvTestAnswerPopupMenu(0);
    harness.CaptureAction([&] { SendMessageW(MainWindow, WM_COMMAND, command, 0); }, capture);
    QvTestAnswerPopupMenu(0);
    return Compare(before, LookAtProgram(), capture);
}

Seen ChooseInContextMenu(Harness& harness, HWND window, uint32_t command)
{
    const Look before = LookAtProgram();
    RunCapture capture;
    RECT r{};
    GetWindowRect(window, &r);
    // The message carries screen coordinates packed into two 16-bit halves. A window at 100, 200
    // gives the point 140, 260; a real point makes the window treat this as a mouse request, not
    // one from the keyboard.
    const LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 40), static_cast<WORD>(r.top + 60));
    harness.CaptureAction(
        [&] {
            QvTestAnswerPopupMenu(command);
            SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), at);
            QvHostRunPending();
        },
        capture);
    // Withdraws the chosen command, so that a menu opened later is not answered with it.
    QvTestAnswerPopupMenu(0);
    return Compare(before, LookAtProgram(), capture);
}

namespace {

POINT Inside(HWND window, int dx, int dy)
{
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{r.left + dx, r.top + dy};
}

POINT Centre(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The screen point in the middle of a tree item's label.
bool TreeItemPoint(HTREEITEM item, POINT& at)
{
    HWND tree = Navigator.tree;
    if (!tree || !item) return false;
    RECT r{};
    // The message takes the item in the rectangle's first bytes.
    std::memcpy(&r, &item, sizeof item);
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
    at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The tree reports the rectangle in its own client coordinates, while the host's clicks take
    // screen coordinates.
    ClientToScreen(tree, &at);
    return true;
}

HTREEITEM Child(HTREEITEM item)
{
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(Navigator.tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
}

HTREEITEM Next(HTREEITEM item)
{
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(Navigator.tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
}

} // namespace

bool DoubleClickNavigatorItem(HTREEITEM item)
{
    if (!Navigator.tree || !item) return false;
    // Expands parents and scrolls as needed. It must come before the point is measured, because
    // scrolling moves the label.
    SendMessageW(Navigator.tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    QvHostRunPending();
    POINT at{};
    if (!TreeItemPoint(item, at)) return false;
    // Two clicks at the same point, with no pending work run between them, make the double click.
    QvHostClick(QV_MOUSE_LEFT, at.x, at.y);
    QvHostClick(QV_MOUSE_LEFT, at.x, at.y);
    QvHostRunPending();
    return true;
}

namespace {

void Click(const MenuPlace& place)
{
    QvHostClick(place.leftButton ? QV_MOUSE_LEFT : QV_MOUSE_RIGHT, place.screen.x, place.screen.y);
    QvHostRunPending();
}


} // namespace

// The front passed in must be the one already brought up: it selects the branch, while the window
// itself is taken from whatever is active.
std::vector<MenuPlace> ContextMenuPlaces(Front front)
{
    std::vector<MenuPlace> places;
    HWND window = FrontWindow();
    switch (front) {
    case Front::None:
        if (MdiClientWindow) places.push_back({"workspace", Centre(MdiClientWindow)});
        break;
    case Front::Data:
        if (DataWin.leftPane) {
            // A cell, a column's letter, and a cell with cells selected.
            // The cells, and a column's letter below the entry bar.
            places.push_back({"cells", Inside(DataWin.leftPane, 160, 90)});
            RECT bar{};
            int32_t top = 0;
            if (DataWin.entryBar && GetWindowRect(DataWin.entryBar, &bar)) {
                RECT pane{};
                GetWindowRect(DataWin.leftPane, &pane);
                // Height from the pane's top to the entry bar's lower edge. With the pane at 100
                // and the bar ending at 130 this is 30, and the click lands 35 below the top;
                // without a bar it lands 5 below.
                top = bar.bottom - pane.top;
            }
            places.push_back({"column letter", Inside(DataWin.leftPane, 160, top + 5)});
        }
        break;
    case Front::Results:
    case Front::Graph:
        places.push_back({"page", Centre(window)});
        break;
    case Front::Notes:
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            WCHAR name[64] = {};
            GetClassNameW(child, name, 64);
            // Matches part of the class name, so a versioned name such as RichEdit20W is found
            // too.
            if (std::u16string(name).find(u"RichEdit") != std::u16string::npos) places.push_back({"text", Centre(child)});
        }
        break;
    case Front::Script:
        // Relies on the menu buttons having consecutive ids from the first to the last; hidden
        // ones are skipped. These menus open with the left button, hence the true.
        for (int32_t id = kFileListMenuButton; id <= kWorkspaceMenuButton; ++id) {
            HWND button = GetDlgItem(window, id);
            if (button && IsWindowVisible(button))
                places.push_back({"pane menu " + std::to_string(id), Centre(button), true});
        }
        break;
    }
    // The frame's shared menu on a window's caption; the script window has
    // none.
    if (front != Front::None && front != Front::Script && window) places.push_back({"caption", Inside(window, 60, 8)});
    return places;
}

std::vector<MenuPlace> NavigatorMenuPlaces()
{
    std::vector<MenuPlace> places;
    if (!Navigator.tree) return places;
    HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(Navigator.tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    // Names go by position among the root items, so the order here must match the tree's. Items
    // after the fifth are ignored.
    const char* names[] = {"data item", "notes item", "variables item", "filters item", "saved analyses item"};
    int i = 0;
    for (HTREEITEM item = root; item && i < 5; item = Next(item), ++i) {
        POINT at{};
        if (TreeItemPoint(item, at)) places.push_back({names[i], at, false, item});
        if (i == 1 || i == 4) {
            // Only the notes and saved analyses items are opened. An item's own point is taken
            // before its expansion, and items further down are measured afterwards, so the shift
            // this causes is already in their points.
            SendMessageW(Navigator.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            HTREEITEM child = Child(item);
            if (i == 4 && child) {
                if (TreeItemPoint(child, at)) places.push_back({"analysis type", at, false, child});
                // Opens the first analysis type, then goes down through first children to a leaf.
                // A leaf still hidden by a collapsed level has no rectangle and is not added.
                SendMessageW(Navigator.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(child));
                while (child && Child(child)) child = Child(child);
                if (child && TreeItemPoint(child, at)) places.push_back({"saved analysis", at, false, child});
            } else if (child && TreeItemPoint(child, at)) {
                places.push_back({"notes", at, false, child});
            }
        }
    }
    return places;
}

namespace {

// A click that opens the place's menu, answered with the command: once
// more when no menu opened (the first click a window of the host gets may
// only activate it). The items of the menu that opened.
std::vector<QvTestMenuItem> OpenAndAnswer(const MenuPlace& place, uint32_t command)
{
    // Discards what an earlier menu left behind, so that a nonzero count below can only come from
    // this click.
    QvTestTakeLastPopupMenuItems(nullptr, 0);
    QvTestMenuItem items[64] = {};
    UINT count = 0;
    for (int attempt = 0; attempt < 2 && count == 0; ++attempt) {
        // Set again on each attempt, before the click, because the menu is answered while the
        // click is being handled.
        QvTestAnswerPopupMenu(command);
        Click(place);
        QvHostRunPending();
        count = QvTestTakeLastPopupMenuItems(items, 64);
    }
    QvTestAnswerPopupMenu(0);
    // The count is limited to the array's size: if 70 were reported, the first 64 would be
    // returned and nothing read past the end.
    return std::vector<QvTestMenuItem>(items, items + std::min<UINT>(count, 64));
}

} // namespace

// Answers with 0, which dismisses the menu, so the items are read without running a command. What
// is captured meanwhile is dropped.
std::vector<QvTestMenuItem> MenuItemsAt(Harness& harness, const MenuPlace& place)
{
    RunCapture capture;
    std::vector<QvTestMenuItem> items;
    harness.CaptureAction([&] { items = OpenAndAnswer(place, 0); }, capture);
    return items;
}

// Unlike ChooseInContextMenu, goes through a real click at the place, so hit testing and the
// button used are part of what is exercised.
Seen ChooseAt(Harness& harness, const MenuPlace& place, uint32_t command)
{
    const Look before = LookAtProgram();
    RunCapture capture;
    harness.CaptureAction([&] { OpenAndAnswer(place, command); }, capture);
    return Compare(before, LookAtProgram(), capture);
}

// The bar commands flip a state instead of setting it, so each is sent only where the current
// state differs from the baseline.
void Reset(Harness& harness, const Look& baseline)
{
    const Look now = LookAtProgram();
    // The screen mode first: the bars are kept per mode.
    if (now.bars[5] != baseline.bars[5]) SendCommand(harness, ID_VIEW_FULL_SCREEN);
    // Same order as positions 0 to 4 of the bars in a snapshot.
    const uint32_t toggles[] = {ID_VIEW_STANDARD_TOOLBAR, ID_VIEW_FORMAT_TOOLBAR, ID_VIEW_LARGE_TOOLBAR,
                                ID_VIEW_STATUS_BAR, ID_VIEW_CONTENTS_BAR};
    // The single-row setting goes first, and the program is looked at again before each command,
    // so a bar that an earlier command already moved is not flipped by mistake.
    for (int i : {2, 0, 1, 3, 4}) {
        if (LookAtProgram().bars[i] != baseline.bars[i]) SendCommand(harness, toggles[i]);
    }
    DataWindowSettings.gridLines = baseline.gridLines;
    ShowFormulaResults = baseline.formulas;
    EnterMovesDown = baseline.enterDown;
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    ClearSelection();
    // Drops answers prepared for dialogs that did not open, so they cannot reach the next test's
    // dialogs.
    QvClearDialogAnswers();
}

bool MenuEnables(uint32_t command)
{
    // The frame brings its menu states up to date on this message; reading without it could give
    // the states of an earlier window.
    SendMessageW(MainWindow, WM_INITMENU, reinterpret_cast<WPARAM>(MainMenu), 0);
    const UINT state = GetMenuState(MainMenu, command, MF_BYCOMMAND);
    // A command absent from the menu yields -1, which has the grayed and disabled bits set as
    // well, but is tested by itself to make the case explicit.
    return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

// For example, "&Copy\tCtrl+C" becomes "Copy": the mark is skipped and the loop stops at the tab.
std::u16string PlainLabel(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c == u'\t') break;
        if (c != u'&') out += c;
    }
    return out;
}

} // namespace program_windows
