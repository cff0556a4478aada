/*
 * Docks a child window at the left of the main window and hosts the navigator's tree in it,
 * leaving a grip strip at the right edge for dragging and collapsing. Creation runs through
 * WM_CREATE, which makes and fills the tree before CreateWindowExW returns; the layout call then
 * fits the panel to the frame. Size changes end in OnSize, which stores the size in the settings,
 * moves the MDI client and refits the tree. Panel, tree and rename code share the Navigator
 * record, and the frame is reached only through the services table, whose entries may be null.
 */
#include "app/framework/navigator_panel.h"

#include <algorithm>

#include "app/base/memory_fill.h"
#include "app/base/messages.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/base/window_kinds.h"
#include "app/document/command_states.h"
#include "app/document/document_windows.h"
#include "app/document/notes.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/saved_analyses.h"
#include "lang/framework_ids.h"
#include "platform/gdi.h"
#include "platform/user.h"

NavigatorPanelState Navigator{};

namespace {

// Both tables are copied by their setters. The settings hold pointers, so the values they point to
// must stay alive while the navigator is in use; the g_own values stand in for null entries.
NavigatorServices g_services{};
uint32_t g_ownWidth = 224;
uint32_t g_ownHeight = 200;
uint8_t g_ownSortByType = 1;
NavigatorSettings g_settings{};

constexpr int32_t kSplitterCursor = 20;
constexpr int32_t kIdleText = 0;
constexpr int32_t kNavigatorHelpTopic = 14;
constexpr int32_t kTreeId = 1;
// NavigatorPanelProc tests this list before its switch, so these messages never reach the default
// window procedure: they go to the rename edit box, or are answered by the panel itself.
constexpr UINT kForwardedMessages[] = {WM_CUT,  WM_COPY, WM_PASTE, WM_CLEAR, WM_UNDO, 0x8019, 0x8053,
                                       0x8020, 0x8021,  0x8022,   0x8023,   0x8024,  0x8025};

// White windows take the plain set (6150..), others the transparent one
// (6113..). The variables' icons stand apart in both sets.
constexpr int32_t kWhiteIcons[8] = {6150, 6151, 6152, 6153, 6154, 6155, 6156, 6158};
constexpr int32_t kOtherIcons[8] = {6113, 6114, 6115, 6116, 6117, 6118, 6119, 6130};

int32_t ToolbarsHeight() { return g_services.ToolbarsHeight ? g_services.ToolbarsHeight() : 0; }
int32_t StatusBarHeight() { return g_services.StatusBarHeight ? g_services.StatusBarHeight() : 0; }
int32_t ScalePercent()
{
    // A scale of zero or below counts as 100, so the margins computed from it never vanish or turn
    // negative.
    const int32_t scale = g_services.ScalePercent ? g_services.ScalePercent() : 100;
    return scale > 0 ? scale : 100;
}
void ResizeMdi(int32_t left)
{
    if (g_services.ResizeMdiClient) g_services.ResizeMdiClient(left, -1, -1);
}
void SetStatus(uint32_t id)
{
    if (g_services.SetStatusText) g_services.SetStatusText(id);
}

// The list of saved analyses inserts, focuses and remembers through the
// tree while there is one.
void LinkTreeToList(bool linked)
{
    // Without the flag the link stays value-initialised, which takes the tree's entries away from
    // the list of saved analyses. The lambdas capture nothing and read Navigator when called, so
    // they see its present state.
    NavigatorTreeLink link{};
    if (linked) {
        link.NavigatorTreeWindow = [] { return Navigator.tree; };
        link.InsertSavedAnalysisTreeItem = InsertSavedAnalysisTreeItem;
        link.FocusNavigatorTree = FocusNavigatorTree;
        link.SetWindowOpenedFromNavigator = [](HWND window) { Navigator.lastOpened = window; };
        link.SetStatusText = [](uint32_t id) { SetStatus(id); };
    }
    SetNavigatorTreeLink(link);
}


// The panel stays inside its parent: never narrower than the grip, and
// a width beyond the parent's client becomes the client less a margin of
// 10 pixels at 100 %, so the grip can always be reached again.
int32_t ClampedWidth(HWND parent, int32_t width)
{
    if (parent) {
        RECT client{};
        GetClientRect(parent, &client);
        const int32_t clientWidth = client.right - client.left;
        // With a client of 800 pixels and a scale of 150 %, a width of 900 becomes 800 - 15 = 785.
        if (width > clientWidth) width = clientWidth - MulDiv(10, ScalePercent(), 100);
    }
    // The lower bound comes last and therefore wins: in a client 5 pixels wide the line above can
    // give -5, and the grip's width is returned instead. The 1 covers a grip width not yet set.
    return std::max(width, std::max<int32_t>(Navigator.gripWidth, 1));
}

// The handle alone is not enough, since it can outlast the edit box it names.
bool Renaming() { return Navigator.renameEdit != nullptr && IsWindow(Navigator.renameEdit); }

bool IsForwardedEditMessage(UINT message)
{
    return std::find(std::begin(kForwardedMessages), std::end(kForwardedMessages), message) !=
           std::end(kForwardedMessages);
}

// Keeps the height and position; the zero coordinates are ignored because of SWP_NOMOVE. The
// resulting WM_SIZE reaches OnSize, which stores the width and moves the tree and the MDI client,
// so callers need do none of that.
void ResizePanel(HWND panel, int32_t width)
{
    RECT frame{};
    GetWindowRect(panel, &frame);
    SetWindowPos(panel, nullptr, 0, 0, width, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
}

LRESULT ForwardedCommand(HWND panel, WPARAM command)
{
    BusyWait(100);
    // The item is looked up after the wait, so the command acts on what is selected at that
    // moment.
    HTREEITEM item = NavigatorCommandItem();
    // A command that cannot act on the item (run as new on a folder, say)
    // is ignored: it never does another command's work.
    if (!item || !NavigatorCommandEnabled(static_cast<uint32_t>(command))) return 0;
    // Only commands sent with kNavigatorCommandMessage arrive here. Toggling, resetting,
    // activating a fixed item and new notes have messages of their own in NavigatorPanelProc, so
    // their ids do nothing in this switch.
    switch (command) {
    case kNavigatorOpenCommand: OpenNavigatorItem(item, false); break;
    case kNavigatorRecallAsNewCommand: OpenNavigatorItem(item, true); break;
    case kNavigatorDeleteCommand: DeleteNavigatorItem(item); break;
    case kNavigatorRenameCommand: BeginNavigatorRename(item); break;
    case kNavigatorDuplicateCommand: {
        const CursorKind before = SetCursorKind(1);
        DuplicateSavedAnalysis(item);
        SetCursorKind(before);
        break;
    }
    default: break;
    }
    (void)panel;
    return 0;
}

LRESULT OnNotify(HWND window, WPARAM wParam, LPARAM lParam)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return DefWindowProcW(window, WM_NOTIFY, wParam, lParam);
    if (header->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
        NMCUSTOMDRAW* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
        // The tree sends the per-item stage only if the first stage asks for it. CDRF_NEWFONT then
        // tells it that the font in the device context was changed; a stock font needs no
        // deleting.
        if (draw->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (draw->dwDrawStage == CDDS_ITEMPREPAINT) {
            SelectObject(draw->hdc, GetStockObject(DEFAULT_GUI_FONT));
            return CDRF_NEWFONT;
        }
        return 0;
    }
    bool handled = false;
    LRESULT result = 0;
    HandleNavigatorNotify(header, handled, result);
    return handled ? result : 0;
}

void OnLeftButtonDown(HWND window, WPARAM wParam, LPARAM lParam)
{
    // A press anywhere on the panel makes it the last active window, which
    // NavigatorTakesEditCommands later tests.
    SetLastActiveWindow(window);
    const int32_t x = static_cast<int16_t>(LOWORD(lParam));
    // With a width of 224 and a grip of 2, x from 222 on starts a drag.
    if (x >= static_cast<int32_t>(NavigatorWidthSetting()) - Navigator.gripWidth) {
        SetStatus(kIdleText);
        SetCursorKind(kSplitterCursor);
        Navigator.dragging = true;
        // The capture keeps mouse moves coming when the pointer leaves the narrow strip. It is
        // given back at WM_LBUTTONUP, or in OnDestroy if the panel goes during a drag.
        SetCapture(window);
        Navigator.dragLastX = x;
        return;
    }
    DefWindowProcW(window, WM_LBUTTONDOWN, wParam, lParam);
}

void OnMouseMove(HWND window, WPARAM wParam, LPARAM lParam)
{
    // Under capture the pointer can be left of the panel, where x is negative. The cast to int16_t
    // keeps the sign: -5 would otherwise read as 65531 and widen the panel.
    int32_t x = static_cast<int16_t>(LOWORD(lParam));
    if (!Navigator.dragging) {
        if (x >= static_cast<int32_t>(NavigatorWidthSetting()) - Navigator.gripWidth) SetCursorKind(kSplitterCursor);
        else DefWindowProcW(window, WM_MOUSEMOVE, wParam, lParam);
        return;
    }
    // Near the left edge x snaps to 0, so the panel can close down to its grip: a width of 224
    // gripped at 222 gives 224 - 222 + 0 = 2.
    if (x < Navigator.gripWidth) x = 0;
    if (x == Navigator.dragLastX) return;
    RECT frame{};
    GetWindowRect(window, &frame);
    // The panel's left edge stays put, so client x values can be compared between moves. A frame
    // of 224 with the last x at 222 and the new one at 262 becomes 264.
    const int32_t width = ClampedWidth(GetParent(window), frame.right - frame.left - Navigator.dragLastX + x);
    ResizePanel(window, width);
    RECT client{};
    GetClientRect(window, &client);
    // The class has no CS_HREDRAW, so a new width does not by itself repaint the whole client. The
    // strip at the new edge is invalidated here and painted at once, so the grip follows the
    // pointer.
    RECT strip{client.right - Navigator.gripWidth - 1, client.top, client.right, client.bottom};
    InvalidateRect(window, &strip, TRUE);
    UpdateWindow(window);
    Navigator.dragLastX = x;
}

void OnDoubleClick(HWND window, WPARAM wParam, LPARAM lParam)
{
    RECT client{};
    GetClientRect(window, &client);
    const int32_t x = static_cast<int16_t>(LOWORD(lParam));
    // A client no wider than the grip plus one pixel counts as collapsed, whether a double click
    // or a drag made it so. It opens to collapsedWidth: the width saved at the last collapse by
    // double click, or the system minimum set at creation.
    if (client.right - client.left <= Navigator.gripWidth + 1) {
        ResizePanel(window, ClampedWidth(GetParent(window), Navigator.collapsedWidth));
    } else if (x >= client.right - Navigator.gripWidth) {
        Navigator.collapsedWidth = client.right - client.left;
        ResizePanel(window, Navigator.gripWidth);
    } else {
        DefWindowProcW(window, WM_LBUTTONDBLCLK, wParam, lParam);
    }
}

void OnSize(HWND window, WPARAM wParam, LPARAM lParam)
{
    // Only a normal size is stored, so minimised and maximised sizes never reach the settings. The
    // setters return references: the assignments write straight into the program options when
    // those are connected.
    if (wParam == SIZE_RESTORED) {
        RECT frame{};
        GetWindowRect(window, &frame);
        NavigatorWidthSetting() = static_cast<uint32_t>(frame.right - frame.left);
        NavigatorHeightSetting() = static_cast<uint32_t>(frame.bottom - frame.top);
        ResizeMdi(static_cast<int32_t>(NavigatorWidthSetting()));
    }
    // There is no tree if its creation failed. On a panel collapsed to the grip the tree's width
    // becomes 0 and only the strip remains.
    if (Navigator.tree) {
        const int32_t width = std::max<int32_t>(LOWORD(lParam) - Navigator.gripWidth, 0);
        MoveWindow(Navigator.tree, 0, 0, width, HIWORD(lParam), TRUE);
    }
    ApplyCommandStates(false);
    DefWindowProcW(window, WM_SIZE, wParam, lParam);
    if (wParam == SIZE_MAXIMIZED) SendMessageW(GetParent(window), WM_MDIRESTORE, reinterpret_cast<WPARAM>(window), 0);
}

void OnDestroy(HWND window)
{
    // The order matters: a parent gets WM_DESTROY before its children are destroyed, so the tree
    // can still be emptied here. Its icons and treeProc are left alone, because NavigatorTreeProc
    // still needs them when the tree's own WM_DESTROY follows.
    ClearNavigator(false);
    if (Navigator.dragging) {
        Navigator.dragging = false;
        ReleaseCapture();
    }
    if (GetLastActiveWindow() == window) SetLastActiveWindow(nullptr);
    SetDocumentNavigatorWindow(nullptr);
    LinkTreeToList(false);
    Navigator.panel = nullptr;
    Navigator.tree = nullptr;
    Navigator.renameEdit = nullptr;
    Navigator.currentItem = nullptr;
    Navigator.contextItem = nullptr;
    // A left inset of 0 gives the MDI client the panel's room back.
    ResizeMdi(0);
}

// Tells whether focus has just left the window opened from the navigator: the losing window must
// be that window or lie inside it. Focus coming from elsewhere, or from no window, gives false.
// Notes windows are known by IsNotesWindow, the other accepted kinds by their answer to the
// window-kind query.
bool IsHandoffTarget(HWND target, HWND losing)
{
    if (!target || !IsWindow(target) || !losing) return false;
    if (losing != target && !IsChild(target, losing)) return false;
    if (IsNotesWindow(target)) return true;
    const LRESULT kind = SendMessageW(target, kWindowKindMessage, 0, 0);
    return kind == kGraphWindowKind || kind == kResultsWindowKind || kind == kRichTextWindowKind;
}

} // namespace

void SetNavigatorServices(const NavigatorServices& services) { g_services = services; }
const NavigatorServices& GetNavigatorServices() { return g_services; }
void SetNavigatorSettings(const NavigatorSettings& settings) { g_settings = settings; }
uint32_t& NavigatorWidthSetting() { return g_settings.width ? *g_settings.width : g_ownWidth; }
uint32_t& NavigatorHeightSetting() { return g_settings.height ? *g_settings.height : g_ownHeight; }
bool NavigatorSortsByType() { return (g_settings.sortByType ? *g_settings.sortByType : g_ownSortByType) != 0; }

int32_t NavigatorIconId(int32_t image, COLORREF windowColour)
{
    // The tables hold eight entries, so an image outside 0 to 7 gives 0 instead of reading past
    // them. The white test is exact: a nearly white colour takes the other set.
    if (image < 0 || image > 7) return 0;
    return windowColour == RGB(255, 255, 255) ? kWhiteIcons[image] : kOtherIcons[image];
}

void CreateNavigatorPanel(HWND parent)
{
    // The panel lives in a main window that makes room for it beside the
    // MDI client; without those it would only cover the workspace.
    if (!parent || !IsWindow(parent) || !g_services.ResizeMdiClient) return;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The class stays registered after a panel is destroyed, so a later creation finds it and
    // skips this block.
    if (!GetClassInfoExW(instance, QV_NAVIGATOR_CLASS, &existing)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = NavigatorPanelProc;
        wc.hInstance = instance;
        wc.hIcon = SharedResourceLibrary ? LoadIconW(SharedResourceLibrary, MAKEINTRESOURCEW(IDI_NAVIGATOR)) : nullptr;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = QV_NAVIGATOR_CLASS;
        if (!RegisterClassExW(&wc)) {
            ShowErrorMessage(parent, kWindowClassNotRegisteredMessage);
            return;
        }
    }
    if (Navigator.panel && IsWindow(Navigator.panel)) {
        BringWindowToTop(Navigator.panel);
        return;
    }
    // Must be set before the window is created, since WM_CREATE already sizes the tree by it. A
    // frame metric of 4 gives 8 / 3 = 2, and the result is never below 1.
    Navigator.gripWidth = std::max(GetSystemMetrics(SM_CXSIZEFRAME) * 2 / 3, 1);
    // These are references, so the corrections below also change the stored settings.
    uint32_t& width = NavigatorWidthSetting();
    uint32_t& height = NavigatorHeightSetting();
    const int32_t top = ToolbarsHeight();
    RECT client{};
    if (parent) GetClientRect(parent, &client);
    const int32_t clientWidth = client.right - client.left;
    if (clientWidth > 0 && static_cast<int64_t>(width) > clientWidth) {
        width = static_cast<uint32_t>(std::max(clientWidth - MulDiv(10, ScalePercent(), 100), 0));
    }
    // This height still includes the status bar's room; LayoutNavigatorPanel takes it off before
    // the panel is shown.
    height = static_cast<uint32_t>(std::max<int32_t>(client.bottom - client.top - top, 0));
    const int32_t minimum = GetSystemMetrics(SM_CXMIN);
    // Raising to the minimum after the clamp means a panel stored while collapsed to its grip
    // opens at a usable width again.
    width = static_cast<uint32_t>(std::max<int64_t>(width, minimum));
    Navigator.collapsedWidth = minimum;
    WCHAR title[64] = {};
    LoadUiString(IDS_NAVIGATOR_TITLE, WideSpan(title));
    // Created without WS_VISIBLE, so that it appears only once the layout is done. The WM_CREATE
    // handler runs inside this call and fills Navigator.panel and the tree.
    HWND panel = CreateWindowExW(0, QV_NAVIGATOR_CLASS, title, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                                 top, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                 parent, nullptr, instance, nullptr);
    if (!panel) {
        ShowErrorMessage(parent, kWindowNotCreatedMessage);
        return;
    }
    // The tree may have closed the panel while it was being made.
    if (!IsWindow(panel)) return;
    Navigator.panel = panel;
    SetDocumentNavigatorWindow(panel);
    LayoutNavigatorPanel(true);
    ShowWindow(panel, SW_SHOW);
    if (Navigator.tree) ShowWindow(Navigator.tree, SW_SHOW);
    UpdateWindow(panel);
    SetFocus(panel);
}

void AnalysisNavigator(HWND parent) { CreateNavigatorPanel(parent); }

void DestroyAnalysisNavigator()
{
    // DestroyWindow runs OnDestroy before it returns, which clears the shared state; the
    // assignment below covers a handle whose window was already gone.
    if (Navigator.panel && IsWindow(Navigator.panel)) DestroyWindow(Navigator.panel);
    Navigator.panel = nullptr;
}

void LayoutNavigatorPanel(bool alsoMdiClient)
{
    HWND panel = Navigator.panel;
    if (!panel || !IsWindow(panel)) return;
    HWND parent = GetParent(panel);
    RECT client{};
    if (parent) GetClientRect(parent, &client);
    // A minimised main window has no room: the panel keeps its width for
    // when the window comes back.
    if (parent && (IsIconic(parent) || client.right <= client.left)) return;
    // The setting is unsigned; limiting it to INT32_MAX first keeps the cast from turning a huge
    // value negative.
    const int32_t width = ClampedWidth(parent, static_cast<int32_t>(std::min<uint32_t>(NavigatorWidthSetting(), INT32_MAX)));
    const int32_t top = client.top + ToolbarsHeight();
    // A client 700 high with toolbars of 60 and a status bar of 20 gives a panel of 620 starting
    // at 60.
    const int32_t height = std::max<int32_t>(client.bottom - ToolbarsHeight() - StatusBarHeight(), 0);
    RECT now{};
    GetWindowRect(panel, &now);
    POINT corner{now.left, now.top};
    if (parent) ScreenToClient(parent, &corner);
    // GetWindowRect gives screen coordinates, hence the conversion of the corner above. Moving
    // only on a real difference avoids needless size messages and repaints.
    if (corner.x != client.left || corner.y != top || now.right - now.left != width || now.bottom - now.top != height) {
        MoveWindow(panel, client.left, top, width, height, TRUE);
    }
    if (alsoMdiClient) ResizeMdi(width);
}

int32_t GetNavigatorPanelWidth()
{
    if (!Navigator.panel || !IsWindow(Navigator.panel)) return 0;
    return static_cast<int32_t>(NavigatorWidthSetting());
}

HWND GetNavigatorPanelWindow() { return Navigator.panel && IsWindow(Navigator.panel) ? Navigator.panel : nullptr; }

bool NavigatorTakesEditCommands()
{
    HWND panel = GetNavigatorPanelWindow();
    if (!panel || GetLastActiveWindow() != panel) return false;
    HWND focus = GetFocus();
    // No focus, or focus inside the panel, keeps the commands here. Focus elsewhere in the main
    // window takes them away, while focus outside the main window leaves them with the panel.
    if (!focus || focus == panel || IsChild(panel, focus)) return true;
    HWND parent = GetParent(panel);
    return !parent || !IsChild(parent, focus);
}

bool CreateNavigatorTree(HWND panel)
{
    RECT client{};
    GetClientRect(panel, &client);
    DWORD style = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS;
    DWORD extended = 0;
    if (g_services.RightToLeftUi && g_services.RightToLeftUi()) {
        style |= TVS_RTLREADING;
        extended |= WS_EX_RIGHT;
    }
    HWND tree = CreateWindowExW(extended, WC_TREEVIEWW, u"", style, 0, 0,
                                std::max<int32_t>(client.right - Navigator.gripWidth, 0), client.bottom, panel,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(kTreeId)), nullptr, nullptr);
    if (!tree) {
        // The panel is still inside its own WM_CREATE, so the close is posted and handled later
        // rather than destroying the window in the middle of its creation.
        PostMessageW(panel, WM_CLOSE, 0, 0);
        return false;
    }
    Navigator.tree = tree;
    LinkTreeToList(true);
    CreateNavigatorImageList(tree);
    // Subclassing comes last, so the image list message above goes straight to the control's own
    // procedure. That procedure is kept for NavigatorTreeProc to call.
    Navigator.treeProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NavigatorTreeProc)));
    return true;
}

void CreateNavigatorImageList(HWND tree)
{
    if (!Navigator.icons) {
        const int32_t cx = GetSystemMetrics(SM_CXSMICON);
        const int32_t cy = GetSystemMetrics(SM_CYSMICON);
        // Room for 1 image, growing by 7, fits the eight icons. They are appended in loop order,
        // so each index equals the image number the tree uses.
        Navigator.icons = ImageList_Create(cx, cy, ILC_COLOR16 | ILC_MASK, 1, 7);
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        for (int32_t image = 0; image < 8; ++image) AddNavigatorIcon(NavigatorIconId(image, window));
    }
    if (tree) SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(Navigator.icons));
}

void AddNavigatorIcon(int32_t iconId)
{
    if (!Navigator.icons) return;
    const bool white = GetSysColor(COLOR_WINDOW) == RGB(255, 255, 255);
    HICON icon = SharedResourceLibrary
                     ? static_cast<HICON>(LoadImageW(SharedResourceLibrary, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                     white ? LR_DEFAULTCOLOR : LR_LOADTRANSPARENT))
                     : nullptr;
    // A missing icon still takes its place, so the images keep their
    // indices.
    ImageList_AddIcon(Navigator.icons, icon);
    // The image list keeps its own copy, so the loaded icon can be destroyed.
    if (icon) DestroyIcon(icon);
}

void PaintNavigatorGrip(HWND panel, HDC dc)
{
    RECT r{};
    GetClientRect(panel, &r);
    // With a grip of 5 and a right edge of 224, the shadow lines fall on columns 223 and 219 and
    // the face colour on 222 to 220. With a grip of 1 both shadow lines share one column and the
    // loop draws nothing.
    const int32_t g = std::max(Navigator.gripWidth, 1);
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, shadow);
    MoveToEx(dc, r.right - 1, r.top, nullptr);
    LineTo(dc, r.right - 1, r.bottom);
    SelectObject(dc, face);
    for (int32_t x = r.right - 2; x >= r.right - g + 1; --x) {
        MoveToEx(dc, x, r.top, nullptr);
        LineTo(dc, x, r.bottom);
    }
    SelectObject(dc, shadow);
    MoveToEx(dc, r.right - g, r.top, nullptr);
    LineTo(dc, r.right - g, r.bottom);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int32_t radius = std::max(g / 3, 1);
    const int32_t cx = r.right - g / 2;
    int32_t cy = (r.bottom - r.top) / 2 + r.top - 2 * g;
    // Ellipse leaves out the right and bottom edges of its box, so the + 1 keeps each dot centred:
    // radius 1 around 222 covers 221 to 223. The null brush leaves the dots unfilled.
    for (int32_t i = 0; i < 3; ++i, cy += g) Ellipse(dc, cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
    // The old brush and pen go back first, since a pen must not be deleted while it is selected in
    // a device context.
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteObject(shadow);
    DeleteObject(face);
}

void FocusNavigatorTree()
{
    if (!Navigator.tree) return;
    // SetFocus calls NavigatorTreeProc before it returns, so the selection follows the focus
    // change. A null current item clears the selection.
    SetFocus(Navigator.tree);
    SendMessageW(Navigator.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Navigator.currentItem));
}

LRESULT CALLBACK NavigatorPanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsForwardedEditMessage(message)) {
        // During a rename the edit box handles the clipboard, undo and query messages itself.
        // Otherwise WM_CLEAR deletes the current item, 0x8053 answers whether that item is a saved
        // analysis, and the rest answer 0.
        if (Renaming()) return SendMessageW(Navigator.renameEdit, message, wParam, lParam);
        if (message == WM_CLEAR) {
            DeleteNavigatorItem(Navigator.currentItem);
            return 0;
        }
        if (message == 0x8053) return IsSavedAnalysisItem(Navigator.currentItem) ? 1 : 0;
        return 0;
    }
    switch (message) {
    case WM_CREATE:
        Navigator.panel = window;
        Navigator.currentItem = nullptr;
        Navigator.contextItem = nullptr;
        Navigator.renameEdit = nullptr;
        // Returning 0 even on failure lets the creation finish; the close posted by
        // CreateNavigatorTree then ends the panel.
        if (!CreateNavigatorTree(window)) return 0;
        Navigator.lastOpened = nullptr;
        BuildNavigatorTree();
        return 0;
    case WM_DESTROY: OnDestroy(window); return 0;
    case WM_SIZE: OnSize(window, wParam, lParam); return 0;
    case WM_SIZING: {
        RECT* r = reinterpret_cast<RECT*>(lParam);
        // Dragging the right edge cannot go below the system minimum width; dragging the corner
        // keeps the present bottom, so the height does not change.
        if (r && wParam == WMSZ_RIGHT) {
            SetCursorKind(kSplitterCursor);
            r->right = std::max<LONG>(r->right, r->left + GetSystemMetrics(SM_CXMIN));
        } else if (r && wParam == WMSZ_BOTTOMRIGHT) {
            RECT now{};
            GetWindowRect(window, &now);
            r->bottom = now.bottom;
        }
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        PaintNavigatorGrip(window, dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: OnLeftButtonDown(window, wParam, lParam); return 0;
    case WM_MOUSEMOVE: OnMouseMove(window, wParam, lParam); return 0;
    case WM_LBUTTONUP:
        if (!Navigator.dragging) return DefWindowProcW(window, message, wParam, lParam);
        Navigator.dragging = false;
        ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: OnDoubleClick(window, wParam, lParam); return 0;
    case WM_SYSCOLORCHANGE:
        EnumMdiChildren(window, WM_SYSCOLORCHANGE, 0);
        // The system sends this message to top-level windows only, so the panel must pass it on
        // for the tree to rebuild its icons.
        if (Navigator.tree) SendMessageW(Navigator.tree, WM_SYSCOLORCHANGE, 0, 0);
        return 0;
    case WM_SETFOCUS: SetLastActiveWindow(window); return 0;
    case WM_MENUSELECT:
        if (g_services.ShowMenuItemHint) g_services.ShowMenuItemHint(wParam, lParam, 0);
        return 0;
    case WM_CTLCOLOREDIT: ApplyCommandStates(false); return DefWindowProcW(window, message, wParam, lParam);
    case WM_NOTIFY: return OnNotify(window, wParam, lParam);
    case kNavigatorCommandMessage: return ForwardedCommand(window, wParam);
    case kNavigatorResetMessage: ResetNavigator(false); return 0;
    case kNavigatorToggleMessage:
        if (HTREEITEM item = NavigatorCommandItem()) ToggleNavigatorItem(item);
        return 0;
    case kNavigatorActivateFixedMessage:
        if (NavigatorCommandEnabled(kNavigatorActivateCommand)) ActivateFixedRootItem(NavigatorCommandItem());
        return 0;
    case kNavigatorNewNotesMessage: NewNotesItemFromNavigator(false); return 0;
    case 0x8013:
        if (g_services.ShowHelpTopic) g_services.ShowHelpTopic(kNavigatorHelpTopic);
        return 1;
    case kWindowKindMessage: return Renaming() ? kNavigatorRenameWindowKind : kNavigatorWindowKind;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK NavigatorTreeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held in a local because WM_DESTROY clears Navigator.treeProc before the last call through
    // it.
    WNDPROC own = Navigator.treeProc;
    auto Own = [&] { return own ? CallWindowProcW(own, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam); };
    switch (message) {
    case WM_SYSCOLORCHANGE:
        if (Navigator.icons) ImageList_Destroy(Navigator.icons);
        // CreateNavigatorImageList builds a new list only when this is null; otherwise the tree
        // would be given the destroyed one.
        Navigator.icons = nullptr;
        CreateNavigatorImageList(window);
        return Own();
    case WM_SETFOCUS: {
        if (Navigator.panel) SetLastActiveWindow(Navigator.panel);
        HWND target = Navigator.lastOpened;
        if (IsHandoffTarget(target, reinterpret_cast<HWND>(wParam))) {
            // Cleared before the focus moves, so the handoff happens once per opened window. The
            // focusHandoff flag stops a nested WM_SETFOCUS, raised while SetFocus runs, from
            // passing the focus on again.
            Navigator.lastOpened = nullptr;
            if (!Navigator.focusHandoff) {
                Navigator.focusHandoff = true;
                SetFocus(target);
                Navigator.focusHandoff = false;
                return 0;
            }
        }
        return Own();
    }
    case WM_DESTROY: {
        if (Navigator.icons) ImageList_Destroy(Navigator.icons);
        Navigator.icons = nullptr;
        // The control's own procedure is put back before the final message, so nothing later
        // reaches NavigatorTreeProc once its state is gone.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        Navigator.treeProc = nullptr;
        return own ? CallWindowProcW(own, window, message, wParam, lParam) : 0;
    }
    default: return Own();
    }
}
