/*
 * Creates, stacks and destroys the toolbar windows, recorded in a table of slots indexed by kind.
 * CreateToolbar enters a new window in its slot, then FillToolbar opens the panels, moves the
 * window into the pane and lays out the pane and the MDI client. Destruction passes through the
 * window procedure, which empties the slot and forgets the panel handles. ShowToolbar and
 * RecreateToolbars choose between the one row and the two separate toolbars. Both forms share the
 * panel handles, so the old form must go before the new one is made.
 */
#include "app/shell/toolbars.h"

#include <iterator>

#include "app/base/icon_buttons.h"
#include "app/base/messages.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/command_states.h"
#include "app/document/document_windows.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/pending.h"
#include "app/shell/application_record.h"
#include "app/shell/colours.h"
#include "app/shell/format_toolbar_link.h"
#include "app/shell/frame_window.h"
#include "app/shell/mdi_client.h"
#include "app/shell/options_area.h"
#include "app/shell/pending.h"
#include "app/shell/toolbar_pane.h"
#include "app/shell/tooltips.h"
#include "app/shell/window_classes.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/resources.h"
#include "platform/user.h"

namespace {

constexpr char16_t kToolbarClass[] = u"{57F1C79C-3D3D-4935-BFD5-DB1B70E3B45F}";
constexpr uint32_t kTitleCapacity = 263;
// The format panel of the one row starts this far before the end of the
// standard panel, over the standard panel's hidden Help button.
constexpr int32_t kCombinedOverlap = 36;

// One table entry for a panel. A separator carries no id of its own: InitButtons draws it from the
// ids of the entries before and after it, so it needs a button on each side.
struct ToolbarButton
{
    int32_t image;     // -1: a separator line between its neighbours
    int32_t commandId;
    int32_t kind;
};
constexpr ToolbarButton kSeparator{-1, 0, 0};

// The order matters for the separators: the first one is drawn between ID_FILE_PRINT and
// ID_VIEW_CONTENTS_BAR. The Help command stands in this table and in the format table, and
// PlaceToolbarPanel decides which of the two buttons shows.
constexpr ToolbarButton kStandardButtons[] = {
    {0, ID_FILE_OPEN, kPushButtonKind},
    {1, ID_FILE_SAVE, kPushButtonKind},
    {2, ID_FILE_PRINT, kPushButtonKind},
    kSeparator,
    {3, ID_VIEW_CONTENTS_BAR, kPushButtonKind},
    {4, ID_WINDOW_DATA_WINDOW, kPushButtonKind},
    kSeparator,
    {5, ID_EDIT_CUT, kPushButtonKind},
    {6, ID_EDIT_COPY, kPushButtonKind},
    {7, ID_EDIT_PASTE, kPushButtonKind},
    kSeparator,
    {8, ID_EDIT_UNDO, kPushButtonKind},
    kSeparator,
    {9, ID_TOOLS_RECENT_COMMANDS, kPushButtonKind},
    {10, ID_TOOLS_ADD_TO_SAVED_ANALYSES, kPushButtonKind},
    {26, ID_FILE_SAVE_TO_WORD, kPushButtonKind},
    {25, ID_HELP_CONTENTS_AND_INDEX, kPushButtonKind},
};

constexpr ToolbarButton kFormatButtons[] = {
    {11, ID_FORMAT_BOLD, kToggleButtonKind},
    {12, ID_FORMAT_ITALIC, kToggleButtonKind},
    {13, ID_FORMAT_UNDERLINE, kToggleButtonKind},
    {14, ID_FORMAT_SHADOW, kToggleButtonKind},
    kSeparator,
    {15, ID_FORMAT_SUBSCRIPT, kToggleButtonKind},
    {16, ID_FORMAT_SUPERSCRIPT, kToggleButtonKind},
    kSeparator,
    {17, ID_FORMAT_ALIGN_LEFT, kToggleButtonKind},
    {18, ID_FORMAT_CENTRE, kToggleButtonKind},
    {19, ID_FORMAT_ALIGN_RIGHT, kToggleButtonKind},
    kSeparator,
    {20, ID_FORMAT_BULLETS, kToggleButtonKind},
    kSeparator,
    {21, ID_VIEW_LARGER_TEXT, kPushButtonKind},
    {22, ID_VIEW_SMALLER_TEXT, kPushButtonKind},
    kSeparator,
    {23, ID_EDIT_FORMAT_COLUMNS, kPushButtonKind},
    kSeparator,
    {24, ID_FORMAT_GRAPH_FORMAT, kPushButtonKind},
    {25, ID_HELP_CONTENTS_AND_INDEX, kPushButtonKind},
};
// The boxes are not in the button table, so their tooltips are added and removed separately.
constexpr int32_t kFormatBoxes[] = {ID_FORMAT_FONT_NAME, ID_FORMAT_FONT_SIZE};

// Indexed by kind, so the order must follow the kind constants.
constexpr uint32_t kTitleIds[kToolbarKinds] = {IDS_STANDARD_TOOLBAR_TITLE, IDS_FORMAT_TOOLBAR_TITLE,
                                               IDS_COMBINED_TOOLBAR_TITLE};

// A non-null window is what marks a kind as shown; the layout and the height sum skip the other
// slots, whatever top and height they still hold.
ToolbarSlot g_slots[kToolbarKinds];
// The one row stores its two panels in these same handles as the separate toolbars do.
HWND g_standardPanel = nullptr;
HWND g_formatPanel = nullptr;
HWND g_recentButton = nullptr;

bool ValidKind(int32_t kind) { return kind >= 0 && kind < kToolbarKinds; }

// The user data is 0 until CreateToolbar sets it, which reads as the standard kind. WM_DESTROY
// therefore also compares the window with the slot.
int32_t KindOf(HWND toolbar) { return static_cast<int32_t>(GetWindowLongPtrW(toolbar, GWLP_USERDATA)); }

// A separator at either end of the table is skipped, since it would reach for a neighbour outside
// the array.
template <size_t N>
void InitButtons(HWND panel, const ToolbarButton (&buttons)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (buttons[i].image >= 0) {
            InitHoverButton(panel, buttons[i].image, buttons[i].commandId, buttons[i].kind);
        } else if (i > 0 && i + 1 < N) {
            CreateEtchedLine(panel, buttons[i - 1].commandId, buttons[i + 1].commandId);
        }
    }
}

// The tools are found again through GetDlgItem, so this has to run while the panel's controls
// exist and before its handle is cleared.
template <size_t N>
void RemoveButtonTooltips(HWND panel, const ToolbarButton (&buttons)[N])
{
    if (!panel) return;
    for (const ToolbarButton& button : buttons)
        if (button.image >= 0) RemoveControlTooltip(panel, button.commandId);
}

void PanelSize(HWND panel, int32_t& width, int32_t& height)
{
    RECT r{};
    GetWindowRect(panel, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
}

// The strip of the screen's scale becomes the icon buttons' strip; without
// the resource the buttons draw no pictures.
void LoadToolbarImages()
{
    // Read anew for each toolbar filled, so toolbars made after a change of ScreenScalePercent get
    // the matching strip.
    const ToolbarStrip strip = ToolbarStripFor(ScreenScalePercent);
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (HRSRC found = FindResourceW(SharedResourceLibrary, MAKEINTRESOURCEW(strip.resourceId),
                                    MAKEINTRESOURCEW(RT_QV_SHARED_FILE))) {
        HGLOBAL loaded = LoadResource(SharedResourceLibrary, found);
        // The bytes belong to the loaded library and are not freed here; the pointer holds as long
        // as that library stays loaded.
        bytes = static_cast<const uint8_t*>(LockResource(loaded));
        size = bytes ? SizeofResource(SharedResourceLibrary, found) : 0;
    }
    SetIconStrip(bytes, size);
    SetIconSize(strip.size, strip.size);
}

// Opens the panel at x and reports its outer size, or 0 by 0 when it cannot be opened. In both
// cases the stored handles are brought up to date, so no earlier panel's handle remains.
void CreateStandardToolbarPanel(HWND toolbar, int32_t x, int32_t& width, int32_t& height)
{
    width = height = 0;
    HWND panel = OpenPopupPanel(toolbar, IDD_STANDARD_TOOLBAR, x);
    g_standardPanel = panel;
    if (!panel) {
        g_recentButton = nullptr;
        SetToolbarHandle(nullptr);
        return;
    }
    InitButtons(panel, kStandardButtons);
    g_recentButton = GetDlgItem(panel, ID_TOOLS_RECENT_COMMANDS);
    PanelSize(panel, width, height);
    SetToolbarHandle(panel);
}

// Works like the standard panel, but the panel and box handles go to two receivers. ForgetHandles
// must clear both of them again.
void CreateFormatToolbarPanel(HWND toolbar, int32_t x, int32_t& width, int32_t& height)
{
    width = height = 0;
    HWND panel = OpenPopupPanel(toolbar, IDD_FORMAT_TOOLBAR, x);
    g_formatPanel = panel;
    if (!panel) {
        SetFormatToolbarHandles(nullptr, nullptr, nullptr);
        SetToolbarControlHandles(nullptr, nullptr, nullptr);
        return;
    }
    InitButtons(panel, kFormatButtons);
    for (int32_t box : kFormatBoxes) AddControlTooltip(panel, box);
    PanelSize(panel, width, height);
    HWND nameBox = GetDlgItem(panel, ID_FORMAT_FONT_NAME);
    HWND sizeBox = GetDlgItem(panel, ID_FORMAT_FONT_SIZE);
    FillFontSizeCombo(sizeBox);
    SetFormatToolbarHandles(panel, nameBox, sizeBox);
    SetToolbarControlHandles(panel, nameBox, sizeBox);
}

// Expects the slot's window to be set already: the layout and the height sum pass over slots
// without one, and the new toolbar would get no room.
void FillToolbar(HWND toolbar, int32_t kind)
{
    if (!toolbar || !ToolbarPaneWindow() || !ValidKind(kind)) return;
    LoadToolbarImages();
    int32_t width = 0;
    int32_t height = 0;
    if (kind == kStandardToolbarKind) {
        CreateStandardToolbarPanel(toolbar, 0, width, height);
    } else if (kind == kFormatToolbarKind) {
        CreateFormatToolbarPanel(toolbar, 4, width, height);
    } else {
        int32_t standardWidth = 0;
        CreateStandardToolbarPanel(toolbar, 0, standardWidth, height);
        int32_t formatWidth = 0;
        // With a standard panel 400 wide, the format panel starts at x = 364. This call writes
        // height again, so the row takes its height from the format panel.
        CreateFormatToolbarPanel(toolbar, standardWidth - kCombinedOverlap, formatWidth, height);
        width = standardWidth + formatWidth;
    }
    // Has to be stored before the layout calls below, which read it. A panel 26 high gives a slot
    // of 31; a panel that failed to open gives 5.
    g_slots[kind].height = height + 5;
    // The window was created under the main window. It changes parent before the layout, because
    // MoveWindow places a child in its parent's coordinates.
    SetParent(toolbar, ToolbarPaneWindow());
    LayoutToolbars();
    // Fits the pane to the new sum of heights; the returned y is where the MDI client is then made
    // to begin.
    const int32_t below = UpdateToolbarPane();
    LayoutNavigatorPanel(false);
    ResizeMdiClient(-1, below, -1);
}

// The Help button shows once in the row: on the format panel of the one
// row, else on the standard toolbar when there is one, else on the format
// toolbar; it sits half a button from the right end.
void PlaceToolbarPanel(int32_t kind, HWND panel, int32_t width)
{
    if (!panel) return;
    RECT client{};
    GetClientRect(panel, &client);
    // A width of -1 keeps the panel's own width. The one row uses it for its format panel, which
    // starts part of the way along the row and so is not stretched to the pane's width.
    if (width > -1) {
        SetWindowPos(panel, nullptr, 0, 0, width, client.bottom - client.top, SWP_NOMOVE | SWP_NOZORDER);
    } else {
        width = client.right - client.left;
    }
    bool showOnStandard = false;
    bool showOnFormat = false;
    if (kind == kCombinedToolbarKind) {
        showOnFormat = true;
    } else if (g_slots[kStandardToolbarKind].window) {
        showOnStandard = true;
    } else if (g_slots[kFormatToolbarKind].window) {
        showOnFormat = true;
    }
    // Both Help buttons are set on each call, so the choice also holds for the panel not being
    // placed now. A panel that does not exist yields no button and is passed over.
    if (HWND help = GetDlgItem(g_standardPanel, ID_HELP_CONTENTS_AND_INDEX))
        ShowWindow(help, showOnStandard ? SW_SHOW : SW_HIDE);
    if (HWND help = GetDlgItem(g_formatPanel, ID_HELP_CONTENTS_AND_INDEX))
        ShowWindow(help, showOnFormat ? SW_SHOW : SW_HIDE);
    HWND help = GetDlgItem(panel, ID_HELP_CONTENTS_AND_INDEX);
    if (!help) return;
    RECT r{};
    GetWindowRect(help, &r);
    const int32_t bw = r.right - r.left;
    // With a width of 1000 and a button 24 wide, x is 1000 - 24 - 12 = 964.
    MoveWindow(help, width - bw - bw / 2, 1, bw, r.bottom - r.top, TRUE);
}

// One more than the client width: a pane 1002 wide gives 1003. Without a pane GetClientRect fails,
// the rectangle stays zero and the answer is 1.
int32_t PaneWidth()
{
    RECT r{};
    GetClientRect(ToolbarPaneWindow(), &r);
    return r.right - r.left + 1;
}

// The combined kind passes through both branches, since its row owns both panels. The tooltips go
// before the panel handles, which are needed to find them.
void ForgetHandles(int32_t kind)
{
    if (kind == kStandardToolbarKind || kind == kCombinedToolbarKind) {
        SetToolbarHandle(nullptr);
        RemoveButtonTooltips(g_standardPanel, kStandardButtons);
        g_standardPanel = nullptr;
        g_recentButton = nullptr;
    }
    if (kind == kFormatToolbarKind || kind == kCombinedToolbarKind) {
        SetFormatToolbarHandles(nullptr, nullptr, nullptr);
        SetToolbarControlHandles(nullptr, nullptr, nullptr);
        RemoveButtonTooltips(g_formatPanel, kFormatButtons);
        if (g_formatPanel)
            for (int32_t box : kFormatBoxes) RemoveControlTooltip(g_formatPanel, box);
        g_formatPanel = nullptr;
    }
}

LRESULT CALLBACK ToolbarWindowProc(HWND toolbar, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return 0;
    case WM_DESTROY: {
        const int32_t kind = KindOf(toolbar);
        // Only the window recorded in the slot may clear the shared handles; a window destroyed
        // before it was recorded leaves them untouched.
        if (ValidKind(kind) && g_slots[kind].window == toolbar) {
            g_slots[kind].window = nullptr;
            ForgetHandles(kind);
        }
        // The slot is already empty here, so the remaining toolbars close up over the gap.
        LayoutToolbars();
        return 0;
    }
    case WM_NOTIFY: SendMessageW(GetParent(toolbar), WM_NOTIFY, wParam, lParam); return 0;
    case WM_ERASEBKGND: DrawFrameRect(toolbar, reinterpret_cast<HDC>(wParam)); return 1;
    case WM_PAINT: {
        if (!GetUpdateRect(toolbar, nullptr, FALSE)) return 0;
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(toolbar, &paint);
        RECT r{};
        GetClientRect(toolbar, &r);
        DrawEdge(dc, &r, EDGE_ETCHED, BF_BOTTOM);
        EndPaint(toolbar, &paint);
        return 0;
    }
    default: return DefWindowProcW(toolbar, message, wParam, lParam);
    }
}

// The toolbar commands leave the new buttons in the current command states
// and the format toolbar showing the format under the caret.
void RefreshToolbarStates()
{
    RefreshCommandStates(true);
    SendToActiveChild(kChildCommandMessage, kRefreshStatesRequest, 0);
}

// Both indices must be in range; RecreateToolbars resets them before it asks.
bool CurrentSingleRow()
{
    return DisplayColourSchemes[DisplayProfileIndex].SingleRowToolbars[FullScreenMode] != 0;
}

} // namespace

// The reference is to the live slot, so its values change with later layouts. A kind outside the
// table gets an empty slot instead.
const ToolbarSlot& ToolbarSlotOf(int32_t kind)
{
    static const ToolbarSlot none{};
    return ValidKind(kind) ? g_slots[kind] : none;
}

// The rows must stay in ascending order, as the first limit above the scale wins. The limits are
// exclusive: 100 gives strip 8010 with 16 pixels, 125 already gives 8011 with 20, and 400 or more
// falls through to 8016 with 64.
ToolbarStrip ToolbarStripFor(int32_t scalePercent)
{
    static constexpr struct { int32_t below; ToolbarStrip strip; } kStrips[] = {
        {125, {8010, 16}}, {150, {8011, 20}}, {200, {8012, 24}}, {250, {8013, 32}},
        {300, {8014, 40}}, {400, {8015, 48}},
    };
    for (const auto& row : kStrips)
        if (scalePercent < row.below) return row.strip;
    return {8016, 64};
}

void CreateToolbar(int32_t kind)
{
    if (!ValidKind(kind)) return;
    ToolbarSlot& slot = g_slots[kind];
    if (slot.window) {
        BringWindowToTop(slot.window);
        return;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The system brush stands in while DialogBrush is not set.
    HBRUSH background = DialogBrush ? DialogBrush : GetSysColorBrush(COLOR_BTNFACE);
    if (!RegisterWindowClass(WideView(kToolbarClass), instance, 0, 0, 0, 0, ToolbarWindowProc, background, 0)) {
        ShowErrorMessage(MainWindow, kWindowClassNotRegisteredMessage);
        return;
    }
    WCHAR title[kTitleCapacity] = {};
    LoadUiString(kTitleIds[kind], WideSpan(title));
    slot.top = 0;
    HWND toolbar = CreateWindowExW(0, kToolbarClass, title, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                   0, 0, 0, 0, MainWindow, nullptr, instance, nullptr);
    if (!toolbar) return;
    // The slot and the kind are stored before FillToolbar, whose layout depends on the slot;
    // WM_DESTROY later needs both to recognise the window.
    slot.window = toolbar;
    SetWindowLongPtrW(toolbar, GWLP_USERDATA, kind);
    FillToolbar(toolbar, kind);
    ShowWindow(toolbar, SW_SHOWNORMAL);
    UpdateWindow(toolbar);
    SetFocus(toolbar);
}

// DestroyWindow runs WM_DESTROY before it returns, so the slot is empty when the pane is fitted
// and the height no longer counts this toolbar. For a kind not shown only the fitting is done.
void DestroyToolbar(int32_t kind)
{
    if (!ValidKind(kind)) return;
    if (g_slots[kind].window) DestroyWindow(g_slots[kind].window);
    const int32_t below = UpdateToolbarPane();
    ResizeMdiClient(-1, below, -1);
}

// Works on the windows alone: the option flags are read here but not changed.
void ShowToolbar(int32_t kind, bool show)
{
    if (!ValidKind(kind)) return;
    const int32_t mode = FullScreenMode == 1 ? 1 : 0;
    bool created = false;
    if (kind == kCombinedToolbarKind) {
        if (show) {
            // The separate toolbars go first. Destroyed after the row was made, their WM_DESTROY
            // would clear the panel handles the row had just stored.
            DestroyToolbar(kStandardToolbarKind);
            DestroyToolbar(kFormatToolbarKind);
            CreateToolbar(kCombinedToolbarKind);
            created = true;
        } else {
            DestroyToolbar(kCombinedToolbarKind);
            if (Options.ShowStandardToolbar[mode]) CreateToolbar(kStandardToolbarKind);
            if (Options.ShowFormatToolbar[mode]) CreateToolbar(kFormatToolbarKind);
            created = Options.ShowStandardToolbar[mode] || Options.ShowFormatToolbar[mode];
        }
    } else if (show) {
        // While the one row is shown it holds both panels: the toolbar
        // comes with its flag when the row is turned off, never beside it.
        if (g_slots[kCombinedToolbarKind].window) return;
        CreateToolbar(kind);
        created = true;
    } else {
        DestroyToolbar(kind);
    }
    if (created) RefreshToolbarStates();
}

void RecreateToolbars()
{
    ResetOutOfRangeInt(FullScreenMode, 0, 1);
    ResetOutOfRangeInt(DisplayProfileIndex, 0, 1);
    if (!ToolbarPaneWindow()) return;
    // The toolbars of the other layout go too: after a switch to or from
    // high contrast the row flag read may differ from the one the shown
    // toolbars were made by, and the row never stands beside the two.
    if (CurrentSingleRow()) {
        DestroyToolbar(kStandardToolbarKind);
        DestroyToolbar(kFormatToolbarKind);
        DestroyToolbar(kCombinedToolbarKind);
        CreateToolbar(kCombinedToolbarKind);
    } else {
        DestroyToolbar(kCombinedToolbarKind);
        for (int32_t kind : {kStandardToolbarKind, kFormatToolbarKind}) {
            const uint8_t* shown = kind == kStandardToolbarKind ? Options.ShowStandardToolbar : Options.ShowFormatToolbar;
            // Destroyed even when its flag is off, so a toolbar whose option has been cleared
            // disappears too.
            DestroyToolbar(kind);
            if (shown[FullScreenMode]) CreateToolbar(kind);
        }
    }
    RefreshToolbarStates();
}

void RebuildToolbars() { RecreateToolbars(); }

int32_t GetToolbarsHeight()
{
    int32_t height = 0;
    for (const ToolbarSlot& slot : g_slots)
        if (slot.window) height += slot.height;
    return height;
}

// Stacks in the order of the kinds. Two toolbars 31 high get the tops 1 and 31 and end at y = 62,
// which equals the sum GetToolbarsHeight gives the pane.
void LayoutToolbars()
{
    const int32_t width = PaneWidth();
    int32_t y = 1;
    for (ToolbarSlot& slot : g_slots) {
        if (!slot.window) continue;
        MoveWindow(slot.window, 0, y, width, slot.height, TRUE);
        slot.top = y;
        y += slot.height - 1;
    }
}

// Keeps the tops that LayoutToolbars stored and changes only the widths, then moves the Help
// button to the new right end. Fit calls it once the pane has its new size.
void ResizeToolbars()
{
    const int32_t width = PaneWidth();
    for (int32_t kind = 0; kind < kToolbarKinds; ++kind) {
        const ToolbarSlot& slot = g_slots[kind];
        if (!slot.window) continue;
        MoveWindow(slot.window, 0, slot.top, width, slot.height, FALSE);
        if (kind == kStandardToolbarKind) PlaceToolbarPanel(kind, g_standardPanel, width);
        else if (kind == kFormatToolbarKind) PlaceToolbarPanel(kind, g_formatPanel, width);
        else PlaceToolbarPanel(kind, g_formatPanel, -1);
    }
}

HWND StandardToolbarPanel() { return g_standardPanel; }
HWND FormatToolbarPanel() { return g_formatPanel; }
HWND RecentCommandsButton() { return g_recentButton; }

// Forgets the windows without destroying them, so it belongs before any toolbar is made.
void InitToolbarsModule()
{
    for (ToolbarSlot& slot : g_slots) slot = {};
    g_standardPanel = g_formatPanel = g_recentButton = nullptr;
}

void InitToolbarModule()
{
    InitTooltipModule();
    InitToolbarContainerModule();
    InitToolbarsModule();
}

void CreateToolbars(HWND frame)
{
    // The tooltip control comes first: creating the pane makes the toolbars, and tools added while
    // there is no control are dropped.
    CreateTooltipWindow(frame);
    if (!ToolbarPaneWindow()) CreateToolbarPane(frame);
}
