/*
 * Keeps the child window that carries the toolbars and sizes it to them. Creating the pane makes
 * the toolbars from inside its WM_CREATE; each toolbar then calls back through UpdateToolbarPane,
 * whose fit message ends in Fit. Fit takes the height from the toolbar table, moves the pane and
 * has the toolbars follow its new width. The handle in g_pane is the shared state.
 */
#include "app/shell/toolbar_pane.h"

#include "app/base/icon_buttons.h"
#include "app/base/small_utilities.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/pending.h"
#include "app/shell/application_record.h"
#include "app/shell/frame_window.h"
#include "app/shell/options_area.h"
#include "app/shell/toolbars.h"
#include "app/shell/window_classes.h"
#include "platform/user.h"

namespace {

constexpr char16_t kPaneClass[] = u"{D67D0A08-3C84-49B3-AF74-8F0702C65955}";

HWND g_pane = nullptr;

// The two indices must already be in range here; CreateToolbarPane resets them before the window
// exists.
void CreateOptionToolbars()
{
    const int32_t mode = FullScreenMode;
    if (DisplayColourSchemes[DisplayProfileIndex].SingleRowToolbars[mode]) {
        CreateToolbar(kCombinedToolbarKind);
        return;
    }
    if (Options.ShowStandardToolbar[mode]) CreateToolbar(kStandardToolbarKind);
    if (Options.ShowFormatToolbar[mode]) CreateToolbar(kFormatToolbarKind);
}

// The pane is moved before ResizeToolbars runs, because that reads the pane's client width. For a
// client area 1000 wide the pane runs from x = -1 with a width of 1002.
LRESULT Fit(HWND pane)
{
    RECT client{};
    GetClientRect(GetParent(pane), &client);
    const int32_t below = client.top + GetToolbarsHeight();
    MoveWindow(pane, client.left - 1, client.top, client.right - client.left + 2, below, TRUE);
    // Without toolbars the pane is hidden, so that not even its frame line
    // shows over the workspace.
    ShowWindow(pane, below > client.top ? SW_SHOWNA : SW_HIDE);
    ResizeToolbars();
    return below;
}

LRESULT CALLBACK ToolbarPaneProc(HWND pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        g_pane = pane;
        CreateOptionToolbars();
        return 0;
    case WM_ERASEBKGND: DrawFrameRect(pane, reinterpret_cast<HDC>(wParam)); return 1;
    case kFitToolbarPaneMessage: return Fit(pane);
    case kToolbarPaneHeightMessage: {
        RECT r{};
        GetWindowRect(pane, &r);
        return r.bottom - r.top + 1;
    }
    case WM_DESTROY:
        // A pane that is no longer the recorded one leaves the newer handle alone.
        if (g_pane == pane) g_pane = nullptr;
        break;
    default: break;
    }
    return DefWindowProcW(pane, message, wParam, lParam);
}

} // namespace

HWND ToolbarPaneWindow() { return g_pane; }

HWND CreateToolbarPane(HWND frame)
{
    ResetOutOfRangeInt(FullScreenMode, 0, 1);
    ResetOutOfRangeInt(DisplayProfileIndex, 0, 1);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(WideView(kPaneClass), instance, 0, 0, 0, 0, ToolbarPaneProc, nullptr, 0))
        return nullptr;
    RECT client{};
    GetClientRect(frame, &client);
    // The pane's WM_CREATE already stores it, so that the toolbars it makes
    // find their parent.
    HWND pane = CreateWindowExW(0, kPaneClass, nullptr, WS_CHILD | WS_VISIBLE, client.left - 1, client.top,
                                client.right - client.left + 2, 0, frame, nullptr, instance, nullptr);
    // When the creation fails, this puts null in g_pane.
    g_pane = pane;
    return pane;
}

// SendMessageW returns only after Fit has run, so the height is current; without a pane it is 0.
int32_t UpdateToolbarPane()
{
    const auto below = g_pane ? static_cast<int32_t>(SendMessageW(g_pane, kFitToolbarPaneMessage, 0, 0)) : 0;
    LayoutNavigatorPanel(false);
    return below;
}

// Only forgets the handle; no window is destroyed.
void InitToolbarContainerModule() { g_pane = nullptr; }

void CreatePanePanel(HWND frame)
{
    if (!g_pane) CreateToolbarPane(frame);
}

HWND PanePanelWindow() { return g_pane; }
