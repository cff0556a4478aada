/*
 * Runs the MDI frame: FrameWindowProc receives its messages and hands them to the helpers above it
 * or to the functions below it. Creation builds menus, bars and MDI client and starts two timers.
 * The ways of closing go through QuerySaveDocument before anything is torn down, except when a
 * restart copy has set ShuttingDownFlag. FullScreenMode selects between two sets of view options,
 * and AppRecord.WindowPlacement carries the window's position across a full-screen spell.
 * MainWindow and MdiClientWindow are the handles the other functions rely on.
 */
#include "app/shell/frame_window.h"

#include "app/base/bounded_strings.h"
#include "app/base/date_time.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/environment.h"
#include "app/base/file_layer.h"
#include "app/base/memory_fill.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/program_folders.h"
#include "app/base/settings_key.h"
#include "app/base/small_utilities.h"
#include "app/base/ui_strings.h"
#include "app/document/document_windows.h"
#include "app/document/modified_flags.h"
#include "app/document/notes.h"
#include "app/document/document_file.h"
#include "app/document/document_save.h"
#include "app/document/pending.h"
#include "app/document/recent_commands.h"
#include "app/document/recovery_file.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/pending.h"
#include "app/framework/results_window.h"
#include "app/shell/application_record.h"
#include "app/shell/colours.h"
#include "app/shell/context_help.h"
#include "app/shell/options_area.h"
#include "app/shell/command_dispatcher.h"
#include "app/shell/information_dialogs.h"
#include "app/shell/language.h"
#include "app/shell/mdi_client.h"
#include "app/shell/menu_states.h"
#include "app/shell/menus.h"
#include "app/shell/options_file.h"
#include "app/shell/options_dialog.h"
#include "app/shell/document_commands.h"
#include "app/shell/pending.h"
#include "app/shell/toolbar_pane.h"
#include "app/shell/toolbars.h"
#include "app/shell/splash_screen.h"
#include "app/shell/shared_menus.h"
#include "app/shell/startup.h"
#include "app/shell/status_bar.h"
#include "app/shell/user_settings.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/pending.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/base_ids.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "support/startup.h"
#include "support/themes.h"

HWND MainWindow = nullptr;
HWND MdiClientWindow = nullptr;

namespace {

// Whether the menu is the menu bar or one of its submenus at any depth.
bool IsMenuOfBar(HMENU bar, HMENU menu)
{
    // GetSubMenu gives null for an item without a submenu, so this test also ends the recursion at
    // plain items.
    if (!bar || !menu) return false;
    if (bar == menu) return true;
    const int count = GetMenuItemCount(bar);
    for (int i = 0; i < count; ++i) {
        if (IsMenuOfBar(GetSubMenu(bar, i), menu)) return true;
    }
    return false;
}
bool IsMenuOfMenuBar(HMENU menu) { return IsMenuOfBar(MainMenu, menu); }

// The bit of WM_QUERYENDSESSION's lParam that says the program is being closed so that files it
// uses can be replaced.
constexpr LPARAM kEndSessionCloseApp = 0x00000001;

// Both hold what SetTimer returned and serve as running flags; KillTimer is given the fixed timer
// ids instead.
UINT_PTR g_recoveryTimer = 0;
UINT_PTR g_indicatorTimer = 0;
// Set when buffered painting was started, so that WM_NCDESTROY ends it only in that case.
bool g_bufferedPaint = false;
LONG_PTR g_styleBeforeFullScreen = 0;

// An MDI frame must leave its unhandled messages to DefFrameProcW, which needs the client's
// handle, and not to DefWindowProcW.
LRESULT DefaultFrameHandling(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefFrameProcW(window, MdiClientWindow, message, wParam, lParam);
}

void ReadPlacement()
{
    // GetWindowPlacement fails unless the length is filled in beforehand.
    AppRecord.WindowPlacement.length = kPlacementLength;
    GetWindowPlacement(MainWindow, &AppRecord.WindowPlacement);
    AppRecord.WindowPlacement.length = kPlacementLength;
}

void OnCreate(HWND window)
{
    // WM_CREATE arrives before the creating call returns, so the handles are stored here for
    // whatever the steps below call.
    MainWindow = window;
    WorksheetMainWindow = window;
    BuildMainMenus(window);
    // The first export to Word of a run starts from the orientation the
    // user chose last in the save-to-Word dialog.
    SyncWordExportOrientation();
    g_bufferedPaint = MyBufferedPaintInit() != 0;
    RefreshSystemColours(false, false);
    BuildRecentFilesMenu();
    SyncRichTextWindowOption();
    CreateToolbars(window);
    // Comes after CreateToolbars because the layout asks for the toolbars' height, and before the
    // messages to the active child because it creates the MDI client.
    LayoutFramePanes(window, true);
    SetCommandStatesForWindow(0, false, true);
    ApplyCommandStates(false);
    LoadProfileReportColours();
    SendToActiveChild(kChildCommandMessage, kRefreshStatesRequest, 0);
    StartRecoveryTimer(window);
    g_indicatorTimer = SetTimer(window, kIndicatorTimerId, kIndicatorInterval, nullptr);
}

void OnSize(WPARAM wParam, LPARAM lParam)
{
    // SetFullScreenMode reads this flag when it chooses how to show the window again.
    AppRecord.Maximized = wParam == SIZE_MAXIMIZED;
    if (HWND pane = PanePanelWindow()) SendMessageW(pane, kFrameResizedMessage, 0, 0);
    if (HWND bar = StatusBarWindow()) SendMessageW(bar, WM_SIZE, wParam, lParam);
    ResizeMdiClient(-1, -1, -1);
    LayoutNavigatorPanel(false);
    EnumMdiChildren(MdiClientWindow, kFrameResizedMessage, 0);
}

void OnDestroy(HWND window)
{
    CloseSplashScreen(false);
    KeepOnlyClipboardText();
    if (g_recoveryTimer) KillTimer(window, kRecoveryTimerId);
    if (g_indicatorTimer) KillTimer(window, kIndicatorTimerId);
    // Zeroed so that RecoveryTimerRunning and IndicatorTimerRunning report stopped timers from
    // here on.
    g_recoveryTimer = 0;
    g_indicatorTimer = 0;
    PostQuitMessage(0);
}

LRESULT OnQueryEndSession(LPARAM lParam)
{
    // Without the restart service no copy was written: the user is asked as
    // at any other end of the session, so that unsaved work is not lost.
    if ((lParam & kEndSessionCloseApp) && RegisterForRestart()) {
        // RegisterForRestart has already written the copy and closed the document windows; with
        // the flag set, QuerySaveDocument and QueryEndSession agree without asking.
        ShuttingDownFlag = true;
        return 1;
    }
    return QueryEndSession();
}

void OnChildActivated(WPARAM wParam, LPARAM lParam)
{
    // A nonzero lParam is the child concerned. With zero, the states for no window are set only if
    // no active child answers with a window kind, so a window still in front keeps its commands.
    if (lParam != 0) {
        SetCommandStatesForWindow(lParam, false, wParam != 0);
        ApplyCommandStates(false);
        SendToActiveChild(kChildCommandMessage, kRefreshStatesRequest, 0);
    } else if (SendToActiveChild(kWindowKindMessage, 0, 0) == 0) {
        SetCommandStatesForWindow(0, false, true);
    }
    SetStatusText(0, 0);
}

LRESULT OnCloseRequest()
{
    // Raised first so that the save question does not open behind the caller's windows.
    BringWindowToTop(MainWindow);
    if (CloseMainWindow(true, true)) return kCloseAcknowledgement;
    // Tells the other top-level windows that the user kept the program open; the negative answer
    // tells the caller itself.
    PostMessageW(HWND_BROADCAST, CloseCancelledMessage, 0, 0);
    return -kCloseAcknowledgement;
}

LRESULT OnDocumentOpenQuery(LPARAM lParam)
{
    // Without a recovery name the answer is 0 before any sum is compared.
    if (RecoveryFileName[0] == 0) return 0;
    // The query carries a number, not a name: lParam must equal what SumUpperCharCodes gives for
    // the recovery file's name.
    return static_cast<LPARAM>(SumUpperCharCodes(WideView(RecoveryFileName))) == lParam ? 1 : 0;
}

// The mode is the index of the view options: 0 for the normal window, 1 for full screen. The
// layout comes last because it measures the bars and the panel just shown or hidden.
void ApplyModeView(int32_t mode)
{
    ShowToolbar(0, Options.ShowStandardToolbar[mode] != 0);
    ShowToolbar(1, Options.ShowFormatToolbar[mode] != 0);
    ShowToolbar(2, CurrentDisplayScheme().SingleRowToolbars[mode] != 0);
    if (Options.ShowNavigatorPanel[mode]) AnalysisNavigator(MainWindow);
    else DestroyAnalysisNavigator();
    LayoutFramePanes(MainWindow, false);
}

// SWP_FRAMECHANGED makes a style set with SetWindowLongPtrW take effect on the frame; the other
// flags make SetWindowPos ignore the zero position and size it is given.
constexpr UINT kFrameChangeFlags =
    SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOOWNERZORDER;

} // namespace

UINT_PTR RecoveryTimerRunning() { return g_recoveryTimer; }
UINT_PTR IndicatorTimerRunning() { return g_indicatorTimer; }

LRESULT CALLBACK FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Done for every message, which is why WM_TIMER has no branch for the indicator timer: the
    // arrival of its message is enough to refresh the indicators every five seconds.
    UpdateKeyIndicators(false);
    UseReportLanguage(true);
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_TIMER:
        // The option is tested again because a timer message may still be waiting when recovery is
        // switched off.
        if (wParam == kRecoveryTimerId && AutoRecoveryOn) SaveDocument(true, false, WideView(u""));
        return 0;
    case WM_SIZE:
        OnSize(wParam, lParam);
        return 0;
    case WM_CLOSE:
        // Not left to the default handling, which would destroy the window without the save
        // question; CloseMainWindow destroys it once the user agrees.
        CloseMainWindow(false, true);
        SetStatusText(0, 0);
        return 0;
    case WM_DESTROY:
        OnDestroy(window);
        return 0;
    case WM_NCDESTROY:
        if (g_bufferedPaint) MyBufferedPaintUnInit();
        g_bufferedPaint = false;
        // The handle is kept through WM_DESTROY and the destruction of the child windows, and
        // dropped only at the frame's last message.
        if (MainWindow == window) MainWindow = nullptr;
        return DefaultFrameHandling(window, message, wParam, lParam);
    case WM_QUERYENDSESSION:
        return OnQueryEndSession(lParam);
    case WM_ENDSESSION:
        return 0;
    case WM_SYSCOLORCHANGE:
        RefreshSystemColours(true, true);
        BumpChangeCounter();
        EnumMdiChildren(window, WM_SYSCOLORCHANGE, 0);
        HandleSysColorsChange(MainMenu);
        return 0;
    case WM_SETTINGCHANGE:
        // The date and number settings are read again before the children are told, so that they
        // redraw with the new formats.
        LoadDateFormatSettings();
        BumpChangeCounter();
        LoadNumberFormatSettings();
        EnumMdiChildren(MdiClientWindow, kSettingsChangedMessage, 0);
        HandleWinIniChange();
        return 0;
    case WM_THEMECHANGED:
        HandleThemeChanged();
        RefreshSystemColours(true, false);
        BumpChangeCounter();
        return 0;
    // F1 in a child without help of its own (the workspace, a message box's
    // Help) reaches the frame as WM_HELP: the help of the active window.
    case WM_HELP:
        ShowContextHelp();
        return TRUE;
    case WM_KEYDOWN:
        if (wParam == VK_F1 || wParam == VK_HELP) {
            ShowContextHelp();
            return 0;
        }
        return DefaultFrameHandling(window, message, wParam, lParam);
    case WM_INITMENU:
        InitMenuStates(reinterpret_cast<HMENU>(wParam));
        return 0;
    // A context menu the frame owns (a report's, the data window's) offers
    // what the window in front can do, as the menu bar does; the shared
    // popup is filled and greyed by the one who tracks it.
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the window menu, which is left to the system. The menu bar's
        // own popups are skipped because WM_INITMENU has already prepared them.
        if (!HIWORD(lParam) && !IsMenuOfMenuBar(reinterpret_cast<HMENU>(wParam)) &&
            reinterpret_cast<HMENU>(wParam) != SharedPopupMenu())
            InitMenuStates(reinterpret_cast<HMENU>(wParam));
        return DefaultFrameHandling(window, message, wParam, lParam);
    case WM_MENUSELECT:
        ShowMenuItemHint(wParam, lParam, 0);
        SendToActiveChild(kMenuHighlightMessage, wParam, lParam);
        return 0;
    case WM_NOTIFY: return HandleFrameNotify(lParam);
    case WM_SYSCOMMAND:
        if (LOWORD(wParam) == kProgramInfoCommand) {
            ShowAboutBox(window);
            return 0;
        }
        // Moving, sizing and closing from the window menu depend on the default handling of the
        // remaining commands.
        return DefaultFrameHandling(window, message, wParam, lParam);
    case WM_COMMAND:
        return HandleFrameCommand(window, wParam, lParam);
    case kChildActivatedMessage:
        OnChildActivated(wParam, lParam);
        return 0;
    case kDestroyFrameMessage:
        DestroyWindow(window);
        return 0;
    case kForwardedMessage:
        // Only wParam travels on to the children; lParam is dropped.
        EnumMdiChildren(MdiClientWindow, kForwardedMessage, wParam);
        return 0;
    case kHasRecentCommandMessage: {
        int32_t code = 0;
        int32_t argument = 0;
        // Only the presence of an entry at index 0 matters here; its code and argument are
        // discarded.
        return GetRecentCommand(0, code, argument) ? 1 : 0;
    }
    default:
        break;
    }
    // The registered messages have no fixed numbers; they count only once
    // registered.
    if (CloseRequestMessage != 0 && message == CloseRequestMessage) return OnCloseRequest();
    if (DocumentOpenQueryMessage != 0 && message == DocumentOpenQueryMessage) {
        return OnDocumentOpenQuery(lParam);
    }
    return DefaultFrameHandling(window, message, wParam, lParam);
}

// The order matters: the question comes first, so a refusal returns with the file, the windows and
// the settings still in place. The recovery file is deleted only after the user has saved or
// discarded the work. Without keepSettings, ResetUserSettings takes the place of writing the
// placement and options.
bool CloseMainWindow(bool fromCloseRequest, bool keepSettings)
{
    if (!QuerySaveDocument(fromCloseRequest)) return false;
    CloseDocumentFile();
    EnumMdiChildren(MdiClientWindow, WM_CLOSE, 0);
    CloseAllNotes();
    DeleteRecoveryFile();
    if (keepSettings) {
        ReadPlacement();
        RECT rc{};
        GetWindowRect(MainWindow, &rc);
        const int32_t width = rc.right - rc.left;
        // A minimised window's rectangle says nothing about where it belongs, so -1 is stored. A
        // shown window from 100 to 900 stores 100 as windowx and 800 as windoww.
        const bool shown = width > GetSystemMetrics(SM_CXMINIMIZED) && !IsIconic(MainWindow);
        WriteSettingInt(WideView(u"windowx"), shown ? rc.left : -1);
        WriteSettingInt(WideView(u"windoww"), shown ? width : -1);
        SaveOptionsFile();
    } else {
        ResetUserSettings();
    }
    if (fromCloseRequest) PostMessageW(MainWindow, kDestroyFrameMessage, 0, 0);
    else DestroyWindow(MainWindow);
    return true;
}

bool QuerySaveDocument(bool closing)
{
    if (ShuttingDownFlag) return true;
    // Sent before the modified flags are read, so that an entry still being typed counts as a
    // change.
    EnumMdiChildren(MdiClientWindow, kCommitEditMessage, 0);
    // Yes goes on only once the document is saved: a save to a foreign
    // type writes a copy and leaves the document modified, and then the
    // question comes back rather than dropping what only a .qv1 keeps.
    bool saved = false;
    while (IsDataModified() || AreNotesModified()) {
        WCHAR question[kSaveQuestionCapacity] = {};
        if (closing) LoadUiString(kClosingQuestionString, WideSpan(question));
        if (AppRecord.DocumentPath[0] == 0) {
            AppendUiString(WideSpan(question), kSaveUntitledString);
        } else {
            AppendUiString(WideSpan(question), kSaveNamedString);
            AppendString(WideSpan(question), WideView(AppRecord.DocumentPath));
            AppendString(WideSpan(question), u" ?");
        }
        switch (ShowMessageBox(MainWindow, WideView(question), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDYES:
            // A save that fails or is given up counts as a refusal, and the caller must not go on
            // closing.
            if (!SaveOrExportDocument(false, false)) return false;
            saved = true;
            break;
        case IDNO:
            // Leaves at once, even after an earlier Yes in this loop, and so adds nothing to the
            // recent files.
            return true;
        default:
            return false;
        }
    }
    // Reached with saved set only when a Yes left nothing modified.
    if (saved) AddRecentFile(WideView(AppRecord.DocumentPath));
    return true;
}

LRESULT QueryEndSession()
{
    if (ShuttingDownFlag) return 1;
    const bool mayEnd = QuerySaveDocument(false);
    SetStatusText(0, 0);
    return mayEnd ? 1 : 0;
}

void StartRecoveryTimer(HWND window)
{
    // An old timer is stopped first, so changing the interval starts the wait afresh, and
    // switching recovery off leaves no timer behind.
    if (g_recoveryTimer) KillTimer(window, kRecoveryTimerId);
    g_recoveryTimer = 0;
    if (!AutoRecoveryOn) return;
    int32_t minutes = AutoRecoveryMinutes;
    ClampInt(minutes, kMinRecoveryMinutes, kMaxRecoveryMinutes);
    // The clamp works on a copy, so the user's setting is not altered. Within the limits, 10
    // minutes become 600,000 milliseconds.
    g_recoveryTimer = SetTimer(window, kRecoveryTimerId, static_cast<UINT>(minutes) * 60u * 1000u, nullptr);
}

void RunOptionsCommand(HWND window)
{
    // The dialog changes these globals directly; the copies let the code below restart the timer
    // and rebuild the menu only when a value differs.
    const int32_t recentShown = RecentFilesShown;
    const bool recoveryOn = AutoRecoveryOn;
    const int32_t recoveryMinutes = AutoRecoveryMinutes;
    bool resetRequested = false;
    if (!RunOptionsDialog(-1, resetRequested)) return;
    if (resetRequested) {
        if (ShowErrorMessage(window, IDS_KEEP_CHANGED_OPTIONS_QUESTION) == IDYES) {
            // With keepSettings false the settings are reset instead of saved. The user can still
            // cancel at the save question, and then the program stays open.
            CloseMainWindow(false, false);
        }
        return;
    }
    CommandCompleted = true;
    // The brushes and the profile's colours are taken anew: a page may
    // have changed the colours they are made of.
    RefreshSystemColours(true, false);
    LoadProfileReportColours();
    BumpChangeCounter();
    if (recoveryOn != AutoRecoveryOn || recoveryMinutes != AutoRecoveryMinutes) StartRecoveryTimer(window);
    // An answer of 0 means no child dealt with the change, so the data window is refreshed from
    // here.
    if (SendToActiveChild(kOptionsChangedMessage, 0, 0) == 0) RefreshDataWindow();
    if (recentShown != RecentFilesShown) BuildRecentFilesMenu();
}

bool RegisterForRestart()
{
    // The function is looked up at run time because not every system has it. Both failing returns
    // come before anything is closed, so the caller can still ask the user about unsaved work.
    HMODULE kernel = LoadLibraryW(u"kernel32.dll");
    if (!kernel) return false;
    using RegisterRestart = HRESULT(WINAPI*)(LPCWSTR, DWORD);
    auto registerRestart = reinterpret_cast<RegisterRestart>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "RegisterApplicationRestart")));
    if (!registerRestart) {
        FreeLibrary(kernel);
        return false;
    }
    CloseDocumentFile();
    // Must be noted before the children are closed below, since afterwards no window is left to
    // answer.
    DataWindowWasOpen = SendToActiveChild(kWindowKindMessage, 0, 0) == kDataWindowKind;
    DocumentDataWindowOpen = DataWindowWasOpen;
    EnumMdiChildren(MdiClientWindow, WM_CLOSE, 0);
    ReadPlacement();
    SaveOptionsFile();
    // The copy goes where the recovery dialog of the next start looks.
    WCHAR folder[kPathCapacity] = {};
    GetRecoveryFolder(WideSpan(folder));
    CreateDirectoryW(folder, nullptr);
    WCHAR copy[kPathCapacity] = {};
    // With 0 as the number, GetTempFileNameW picks a free name and creates an empty file under it;
    // the document is then written to that file.
    GetTempFileNameW(folder, u"QV", 0, copy);
    WriteDocumentFile(WideView(copy));
    WCHAR line[kPathCapacity + 1] = {};
    // The path is quoted so that spaces in it do not split the argument; the finished line has the
    // form "path" /RESTART.
    ConcatStrings(WideSpan(line), u"\"", WideView(copy));
    AppendString(WideSpan(line), u"\" /RESTART");
    registerRestart(line, 0);
    FreeLibrary(kernel);
    return true;
}

// Without restore it toggles between the two modes. With restore it takes on the full-screen style
// whatever the mode was, and leaves the toolbars and the navigator panel as they are.
void SetFullScreenMode(bool restore)
{
    if (!restore && FullScreenMode == 1) {
        FullScreenMode = 0;
        ApplyModeView(0);
        SetWindowLongPtrW(MainWindow, GWL_STYLE, g_styleBeforeFullScreen);
        SetWindowPos(MainWindow, nullptr, 0, 0, 0, 0, kFrameChangeFlags);
        // Puts back the rectangle read on entering. The resulting WM_SIZE goes through OnSize,
        // which corrects Maximized before the next line uses it; full screen itself had set it.
        SetWindowPlacement(MainWindow, &AppRecord.WindowPlacement);
        ShowWindow(MainWindow, AppRecord.Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
        return;
    }
    const bool entering = !restore;
    FullScreenMode = 1;
    if (entering) ApplyModeView(1);
    // Must be read before the style changes and the window is maximised, or the way back would
    // lead to the full-screen placement.
    ReadPlacement();
    // SetWindowLongPtrW returns the style it replaces, which is kept for leaving. The new style
    // has neither a caption nor the visible bit, so ShowWindow below has to show the window again.
    g_styleBeforeFullScreen = SetWindowLongPtrW(MainWindow, GWL_STYLE, kFullScreenStyle);
    SetWindowPos(MainWindow, nullptr, 0, 0, 0, 0, kFrameChangeFlags);
    ShowWindow(MainWindow, SW_SHOWMAXIMIZED);
}

void LayoutFramePanes(HWND frame, bool create)
{
    // The mode is used as an index into two-entry view options, so a value outside 0 and 1 is
    // pulled back first.
    ClampInt(FullScreenMode, 0, 1);
    const int32_t statusHeight = UpdateStatusBarWindow(frame);
    if (create) CreatePanePanel(frame);
    const int32_t toolbarHeight = GetToolbarsHeight();
    if (create) {
        if (Options.ShowNavigatorPanel[FullScreenMode]) AnalysisNavigator(frame);
        // Created last, because the client fills what the navigator panel, the toolbars and the
        // status bar leave free.
        CreateMdiClient(frame, GetNavigatorPanelWidth(), toolbarHeight, statusHeight);
    } else {
        LayoutNavigatorPanel(false);
        ResizeMdiClient(GetNavigatorPanelWidth(), toolbarHeight, statusHeight);
    }
}

void ShowContextHelp()
{
    // Any answer but 1, including that of no child at all, falls through to the program's own
    // help.
    if (SendToActiveChild(kChildHelpMessage, 0, 0) == 1) return;
    ShowHelpTopic(-1);
}
