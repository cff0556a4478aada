/*
 * Creates and runs the windows that show a finished report page in an embedded web control.
 * CreateResultsWindow takes the report record and the page's files into one ResultsWindowState,
 * which the creation message stores in the window's extra bytes. From then on the window owns it,
 * until WM_DESTROY takes it out and frees it along with the files. Messages, menu commands and the
 * public functions find the state there and use it to save, print, follow links and change the
 * font. A font change alters the report's own font, stores it as the results font, rewrites the
 * style sheet file and refreshes the control. The results window has to be lent to the report
 * writer at start-up before a finished page can be shown.
 */
#include "app/framework/results_window.h"

#include <algorithm>
#include <cstdint>

#include "app/base/file_layer.h"
#include "app/base/fonts.h"
#include "app/base/messages.h"
#include "app/base/path_names.h"
#include "app/base/program_version.h"
#include "app/base/service_record.h"
#include "app/base/sorting.h"
#include "app/base/temp_paths.h"
#include "app/base/ui_strings.h"
#include "app/base/window_kinds.h"
#include "app/document/document_windows.h"
#include "app/document/saved_analyses.h"
#include "app/framework/page_files.h"
#include "app/framework/pending.h"
#include "app/framework/report_links.h"
#include "app/framework/saved_analyses.h"
#include "lang/base_ids.h"
#include "lang/framework_ids.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "support/dialog_helpers.h"
#include "support/memory.h"
#include "support/web_host.h"

namespace {

// The name is 38 characters long, and GetResultsWindowState compares it with a capacity of 39 to
// include the terminator. A longer name needs a larger figure there as well.
constexpr const WCHAR* kResultsClassName = u"{2BC8AF50-5552-4BE3-835C-07E0A25D5AF8}";
// The error messages: a window that could not be made, a file that could
// not be written.
// The busy and the normal cursor kinds.
constexpr CursorKind kBusyCursor = 2;
constexpr CursorKind kNormalCursor = 0;
// The browser's commands (OLECMDID).
constexpr INT kBrowserCut = 11;
constexpr INT kBrowserCopy = 12;
constexpr INT kBrowserPaste = 13;
constexpr INT kBrowserUndo = 15;
constexpr INT kBrowserSelectAll = 17;
constexpr INT kBrowserDelete = 33;
// The font dialog's kind for the results font.
constexpr int32_t kResultsFontKind = 7;
// The longest document path the printed footer shows whole.
constexpr uint32_t kFooterPathUnits = 80;
// The page designs' average character width.
constexpr int32_t kDesignCharWidth = 6;

constinit ServiceRecord<ResultsWindowServices> g_servicesRecord{};
// The entries are optional: each one is tested before it is called, and an empty one makes its
// command do nothing or fall back to a default.
constinit const ResultsWindowServices& g_services = g_servicesRecord.Get();

bool g_classRegistered = false;
// Filled on first use by SmallIcon and then shared by the short-report windows, so no single
// window may destroy it.
HICON g_smallIcon = nullptr;
// Handed from CreateResultsWindow to the window's creation message.
ResultsWindowState* g_creating = nullptr;
// The file dialog's filter the next save opens with.
uint32_t g_saveFilter = kSaveAsWordPage;

// The services are fetched anew at each call, so a frame window that appears later is found.
// Callers must be ready for null.
HWND FrameWindow()
{
    const ReportWriterServices services = GetReportWriterServices();
    return services.FrameWindow ? services.FrameWindow() : nullptr;
}

HWND MdiClient()
{
    const ReportWriterServices services = GetReportWriterServices();
    return services.MdiClient ? services.MdiClient() : nullptr;
}

// Both conversions between points and pixels use this value, so a size set in points reads back as
// the same size. Without a device context, or with a figure of 0 or less, 96 is assumed.
int32_t VerticalDpi(HWND window)
{
    HDC dc = GetDC(window);
    const int32_t dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(window, dc);
    return dpi > 0 ? dpi : 96;
}

void StoreResultsFont(const LOGFONTW& font)
{
    if (g_services.StoreResultsFont) g_services.StoreResultsFont(font);
}

// Deletes the files the window owns and frees its records; the state
// itself goes too.
void ReleaseState(ResultsWindowState*& state)
{
    if (!state) return;
    // The web control goes first, because it still shows the page file that is deleted next.
    if (state->Host) DestroyEmbeddedWebControl(state->Host);
    state->Host = nullptr;
    if (state->PagePath[0]) DeleteDiskFile(WideView(state->PagePath));
    if (state->StylePath[0]) DeleteDiskFile(WideView(state->StylePath));
    // The extra paths were moved here out of the caller's ReportFiles, which was emptied at that
    // moment, so each file has one owner and is deleted once.
    for (WCHAR* extra : state->ExtraFile) {
        if (extra[0]) DeleteDiskFile(WideView(extra, kResultsPathCapacity));
    }
    // This also frees the saved analysis, which the report record owns.
    FreeReportState(state->Report);
    Deallocate(state);
    state = nullptr;
}

HICON SmallIcon()
{
    // A failed load leaves the handle null, so the next short report tries again. The size comes
    // from the system's small-icon metrics at the first successful load.
    if (!g_smallIcon && SharedResourceLibrary) {
        g_smallIcon = static_cast<HICON>(LoadImageW(SharedResourceLibrary, MAKEINTRESOURCEW(IDI_SHORT_REPORT),
                                                    IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                    GetSystemMetrics(SM_CYSMICON), 0));
    }
    return g_smallIcon;
}

// The caller must pass a state that is not null; the window procedure tests it first. Unknown
// commands are ignored.
void RunMenuCommand(HWND window, ResultsWindowState* state, uint32_t command)
{
    switch (command) {
    case kResultsSaveAsCommand: SaveResultsPage(window, window, state, false); break;
    case kResultsPageSetupCommand:
        if (g_services.RunPageSetupDialog && g_services.ResultsPageSetup) {
            // The dialog edits the shared page setup in place, and later prints and saves read
            // their margins and orientation from that same record.
            if (PageSetup* setup = g_services.ResultsPageSetup()) g_services.RunPageSetupDialog(*setup);
        }
        break;
    case kResultsPrintCommand: PrintResultsWindow(window); break;
    case kResultsToNavigatorCommand: AddReportToNavigator(state->Report); break;
    case kResultsCaptureCommand:
        if (g_services.CaptureWindowToFile) g_services.CaptureWindowToFile(window);
        break;
    case kResultsFontCommand:
        // The toolbar is updated even after a cancelled dialog, which then shows the unchanged
        // font again.
        ChooseResultsFont(window);
        ShowResultsFontOnToolbar(window, state);
        break;
    case kResultsFontLargerCommand: ZoomResultsWindow(window, 1); break;
    case kResultsFontSmallerCommand: ZoomResultsWindow(window, -1); break;
    case kResultsRerunCommand:
        if (g_services.RerunAnalysisAsNew && state->Report && state->Report->Analysis)
            g_services.RerunAnalysisAsNew(*state->Report->Analysis);
        break;
    case kResultsShowFontCommand: ShowResultsFontOnToolbar(window, state); break;
    case kResultsSaveToWordCommand: SaveResultsPage(window, window, state, true); break;
    default: break;
    }
}

void RunBrowserCommand(ResultsWindowState* state, INT command)
{
    if (state && state->Host) DoEmbeddedWebControlCommand(state->Host, command);
}

} // namespace

void SetResultsWindowServices(const ResultsWindowServices& services) { g_servicesRecord.Set(services); }
bool IsResultsWindowServicesFilled() { return g_servicesRecord.IsFilled(); }

bool RegisterResultsWindowClass()
{
    // Windows refuses to register the same class twice, hence the flag. After a failure it stays
    // false and the next window tries again.
    if (g_classRegistered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ResultsWindowProc;
    // Room for one 64-bit pointer at offset 0, the ResultsWindowState. Windows clears these bytes,
    // so a window whose creation message has not run yet reads as having no state.
    wc.cbWndExtra = 8;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    if (SharedResourceLibrary) wc.hIcon = LoadIconW(SharedResourceLibrary, MAKEINTRESOURCEW(IDI_RESULTS_WINDOW));
    wc.lpszClassName = kResultsClassName;
    g_classRegistered = RegisterClassExW(&wc) != 0;
    return g_classRegistered;
}

// Scales the page's designed width from a 6-pixel average character to the real font, never going
// below the design, then adds margins, edges and a scroll bar. With a figure of 600, an average
// width of 7 gives 700, while 5 would give 500 and so stays at 600. With 2-pixel edges and a
// 17-pixel scroll bar, 700 becomes 700 + 36 + 4 + 17 = 757. A figure of 0 or less keeps the placed
// width.
int32_t ResultsWindowWidth(int32_t placedWidth, int32_t averageCharWidth, int32_t widthFigure)
{
    if (widthFigure <= 0) return placedWidth;
    // The product is formed in 64 bits because the character width times a large figure can exceed
    // 32 bits; the result is capped on return.
    const int64_t scaled = int64_t(averageCharWidth) * widthFigure / kDesignCharWidth;
    const int64_t width = std::max<int64_t>(scaled, widthFigure) + 36 + 2 * GetSystemMetrics(SM_CXEDGE) +
                          GetSystemMetrics(SM_CXVSCROLL);
    return static_cast<int32_t>(std::min<int64_t>(width, 2147483647));
}

HWND CreateResultsWindow(HWND parent, ReportState*& report, int32_t widthFigure, ReportFiles& files,
                         bool smallIcon, bool tableRules)
{
    uint32_t style = 0;
    // With no parent the window becomes a child of the MDI client. The window procedure later
    // reads this same style bit to choose the default procedure, so the two must agree.
    uint32_t extended = WS_EX_MDICHILD;
    if (parent) {
        style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
        extended = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_WINDOWEDGE;
    }
    if (g_services.AddRtlReadingStyle) extended = g_services.AddRtlReadingStyle(extended);
    // This return and the two failures below leave the report and the files with the caller, who
    // still has to release them.
    if (!report) return nullptr;
    if (!RegisterResultsWindowClass()) {
        ShowErrorMessage(FrameWindow(), kWindowClassNotRegisteredMessage);
        return nullptr;
    }
    ResultsWindowState* state = nullptr;
    if (!Allocate(state, sizeof(ResultsWindowState))) return nullptr;
    *state = ResultsWindowState{};
    SetCursorKind(kBusyCursor);

    GetResultsFont(report->PageFont);
    state->Report = report;
    // The reference is cleared as soon as the state holds the record. From here every failure path
    // frees it through ReleaseState, and the caller must not.
    report = nullptr;
    // The tail completes the page, so it has to be written before the paths and offsets are read
    // and before the web control opens the file.
    WritePageTail();
    state->Kind = kResultsWindowKind;
    // This is a reference to the page layer's own record, so everything needed from it is copied
    // before TakePageFiles is called.
    const PageWriterState& pages = CurrentPageFiles();
    CopyString(WideSpan(state->PagePath), WideView(pages.PagePath));
    CopyString(WideSpan(state->StylePath), WideView(pages.StylePath));
    for (int i = 0; i < 3; ++i) {
        CopyString(WideSpan(state->ExtraFile[i]), WideView(files.Path[i]));
        files.Path[i][0] = 0;
    }
    state->LinkStart = pages.LinkStart;
    state->LinkEnd = pages.LinkEnd;
    state->FooterStart = pages.FooterStart;
    state->FooterEnd = pages.FooterEnd;
    state->TableRules = tableRules;
    TakePageFiles();

    WCHAR title[kNameLength + 1] = {};
    // A negative id would turn into a huge unsigned number, -1 into 4294967295, so it is raised to
    // 0 first.
    LoadUiString(static_cast<uint32_t>(std::max(state->Report->TitleStringId, 0)), WideSpan(title));

    int32_t x = 0, y = 0, width = 0, height = 0;
    ComputeReportWindowSize(parent != nullptr, state->Report, state->Report->PageFont, false, x, y, width,
                            height);
    // Inside a graph window the view sits near the parent's top left corner; only the computed
    // size is kept.
    if (parent) {
        x = 2;
        y = 2;
    }
    width = ResultsWindowWidth(width, state->Report->AverageCharWidth, widthFigure);

    // The creation message takes the state over; after a failed creation
    // the destruction has freed whatever it had taken.
    g_creating = state;
    // WM_CREATE runs inside this call and may already have freed the state when the call fails.
    // After it, the local pointer may be used only if g_creating is still set.
    HWND window = CreateWindowExW(extended, kResultsClassName, title, style, x, y, width, height,
                                  parent ? parent : MdiClient(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (g_creating) {
        // The creation message never came: the state is still ours.
        g_creating = nullptr;
        ReleaseState(state);
    }
    // Nothing is released here, since by now either the creation message or the branch above has
    // done it. The cursor must be set back on this path too.
    if (!window) {
        SetCursorKind(kNormalCursor);
        ShowErrorMessage(FrameWindow(), kWindowNotCreatedMessage);
        return nullptr;
    }
    if (smallIcon) {
        if (HICON icon = SmallIcon()) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    BringWindowToTop(window);
    SetFocus(window);
    SetCursorKind(kNormalCursor);
    return window;
}

// Finds the state of any window handle. The class is compared first, because in a window of
// another class the extra bytes would not hold this pointer. The answer is also null before the
// creation message and after WM_DESTROY, so callers must test it.
ResultsWindowState* GetResultsWindowState(HWND window)
{
    if (!window || !IsWindow(window)) return nullptr;
    WCHAR name[64] = {};
    GetClassNameW(window, name, 64);
    if (WideView(name).view() != WideView(kResultsClassName, 39).view()) return nullptr;
    return reinterpret_cast<ResultsWindowState*>(GetWindowLongPtrW(window, 0));
}

LRESULT CALLBACK ResultsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ResultsWindowState* state =
        message == WM_NCCREATE ? nullptr : reinterpret_cast<ResultsWindowState*>(GetWindowLongPtrW(window, 0));
    switch (message) {
    case WM_CREATE: {
        ResultsWindowState* created = g_creating;
        // Clearing the variable tells CreateResultsWindow that the state has been taken over. It
        // also keeps a second window from picking up the same state.
        g_creating = nullptr;
        if (!created) return -1;
        // The state is stored before the web control is made, so that messages arriving during its
        // creation already find it.
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(created));
        created->Window = window;
        created->Host = CreateEmbeddedWebControlW(window, created->PagePath, 0);
        if (!created->Host) {
            // The window goes at once; its files and records go here, so
            // that nothing depends on what the destruction is sent.
            SetWindowLongPtrW(window, 0, 0);
            // Returning -1 makes Windows destroy the window and CreateWindowExW answer null. The
            // WM_DESTROY that follows finds the empty slot and frees nothing a second time.
            ReleaseState(created);
            return -1;
        }
        break;
    }
    case kWebHostCommandLink:
        if (state) {
            // The first two extra files hold the link values and the link context. They are passed
            // as writable spans, so the dispatcher can change the paths kept in the state.
            DispatchReportLink(window, WideSpan(state->ExtraFile[0]), WideSpan(state->ExtraFile[1]),
                               WideView(reinterpret_cast<const WCHAR*>(lParam), kWebHostLinkUnits + 1));
        }
        return 0;
    case kResultsCommandMessage:
        if (state) RunMenuCommand(window, state, static_cast<uint32_t>(wParam));
        return 0;
    case kResultsDataReplacedMessage:
        // Only the saved analysis is dropped; the page stays on the screen and can still be
        // printed and saved.
        if (state && state->Report && state->Report->Analysis) FreeSavedAnalysis(state->Report->Analysis);
        return 0;
    case kResultsHelpMessage:
        if (state && state->Report && g_services.ShowHelpTopic) g_services.ShowHelpTopic(state->Report->HelpId);
        return 1;
    case kResultsKindMessage: return state ? kResultsWindowKind : 0;
    case kResultsSelectAllMessage: RunBrowserCommand(state, kBrowserSelectAll); return 0;
    case kResultsFormatMessage:
        ApplyResultsFormatCommand(window, state, static_cast<uint32_t>(wParam), lParam);
        return 0;
    // These answers are fixed and do not depend on the state: copy and select all are possible,
    // while cut, paste, undo and delete are not.
    case kResultsCanCutMessage:
    case kResultsCanPasteMessage:
    case kResultsCanUndoMessage:
    case kResultsCanDeleteMessage: return 0;
    case kResultsCanCopyMessage:
    case kResultsCanSelectAllMessage: return 1;
    case kResultsHasAnalysisMessage: return state && state->Report && state->Report->Analysis ? 1 : 0;
    case WM_COPY: RunBrowserCommand(state, kBrowserCopy); return 0;
    case WM_CUT: RunBrowserCommand(state, kBrowserCut); return 0;
    case WM_PASTE: RunBrowserCommand(state, kBrowserPaste); return 0;
    case WM_UNDO: RunBrowserCommand(state, kBrowserUndo); return 0;
    case WM_CLEAR: RunBrowserCommand(state, kBrowserDelete); return 0;
    case WM_CONTEXTMENU:
        ShowResultsContextMenu(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_NCRBUTTONDOWN:
        if (g_services.TrackSharedPopupMenu) {
            const bool noAnalysis = !state || !state->Report || !state->Report->Analysis;
            g_services.TrackSharedPopupMenu(window, kResultsWindowKind, lParam, noAnalysis);
        }
        return 0;
    case WM_MENUSELECT:
        if (g_services.ShowMenuItemHint) g_services.ShowMenuItemHint(wParam, lParam, kResultsWindowKind);
        return 0;
    // The style sheet is written again just as after a font change, and the page reloads with it.
    case WM_SYSCOLORCHANGE: RefreshResultsStyle(state); return 0;
    case WM_MDIACTIVATE:
        if (state) {
            // Windows sends this message to both the window losing activation and the one gaining
            // it, with the gaining one in lParam. The comparison tells the frame which case this
            // is.
            const bool activated = reinterpret_cast<HWND>(lParam) == window;
            if (HWND frame = FrameWindow()) {
                SendMessageW(frame, kResultsChildActivatedMessage, activated ? 1 : 0,
                             reinterpret_cast<LPARAM>(window));
            }
            ForceRedraw(window);
            ShowResultsFontOnToolbar(window, state);
        }
        break;
    case WM_SETFOCUS: SetLastActiveWindow(window); return 0;
    case WM_NCLBUTTONDOWN: {
        const LRESULT answer = DefMDIChildProcW(window, message, wParam, lParam);
        SetFocus(window);
        return answer;
    }
    case WM_SIZE:
        if (state && state->Host) ResizeEmbeddedWebControl(state->Host, 0, 0, LOWORD(lParam), HIWORD(lParam));
        // The message goes on to the default procedure, because an MDI child relies on it to
        // handle maximizing and restoring.
        break;
    case WM_COMMAND: {
        const uint32_t id = LOWORD(wParam);
        // The test treats the edit commands as one unbroken range, so their ids must stay
        // consecutive from undo to select all.
        if (id >= ID_EDIT_UNDO && id <= ID_EDIT_SELECT_ALL) {
            if (HWND frame = FrameWindow()) return SendMessageW(frame, message, wParam, lParam);
            return 0;
        }
        break;
    }
    case WM_DESTROY:
        if (state) {
            // The slot is emptied before the release, because destroying the web control can send
            // messages back to this window. They then find no state instead of one that is half
            // freed.
            SetWindowLongPtrW(window, 0, 0);
            ReleaseState(state);
            if (HWND parent = GetParent(window)) SendMessageW(parent, kResultsClosedMessage, 0, 0);
        }
        return 0;
    case WM_NCDESTROY:
        // The state is already gone here, so the frame gets a plain 0 and no window handle. The
        // default procedure must still run to finish the MDI client's own bookkeeping.
        if (HWND frame = FrameWindow()) SendMessageW(frame, kResultsChildActivatedMessage, 0, 0);
        break;
    default: break;
    }
    // A tool window inside a graph window is no MDI child.
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_MDICHILD) return DefMDIChildProcW(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

uint32_t RememberedSaveFilter() { return g_saveFilter; }

// Writes the page either to a chosen file or, for a Word document, to a temporary HTML file that
// the export service converts. The dialogs come first, so cancelling one changes nothing. The
// state may be passed in or left null, in which case it is looked up from the window.
void SaveResultsPage(HWND owner, HWND window, ResultsWindowState* state, bool toWord)
{
    if (!state) state = GetResultsWindowState(window);
    if (!state) return;
    WCHAR target[kResultsPathCapacity] = {};
    bool append = false, dateStamp = true, portrait = true;
    uint32_t kind = kSaveAsWordDocument;
    if (toWord) {
        if (!g_services.RunSaveToWordDialog || !g_services.RunSaveToWordDialog(owner)) return;
        if (g_services.WordExportChoices) g_services.WordExportChoices(WideSpan(target), append, dateStamp, portrait);
    } else {
        // The dialog works on a copy, so the remembered filter changes only after a confirmed
        // choice with a known kind.
        uint32_t filter = g_saveFilter;
        if (!g_services.RunSaveDialog || !g_services.RunSaveDialog(owner, WideSpan(target), filter)) return;
        // The range test relies on the save kinds being numbered consecutively from Word page to
        // web page.
        if (filter < kSaveAsWordPage || filter > kSaveAsWebPage) return;
        kind = filter;
        dateStamp = true;
        PageSetup* setup = g_services.ResultsPageSetup ? g_services.ResultsPageSetup() : nullptr;
        portrait = !setup || setup->option == 1;
        bool unusedDate = false, unusedPortrait = false;
        WCHAR unusedTarget[kResultsPathCapacity] = {};
        // Only the append choice is wanted here. The other results go to throwaway variables, so
        // that they cannot replace the target, date stamp and orientation settled above.
        if (g_services.WordExportChoices)
            g_services.WordExportChoices(WideSpan(unusedTarget), append, unusedDate, unusedPortrait);
    }
    SetCursorKind(kBusyCursor);
    // The kind is remembered before anything is written, so the next dialog opens with it even
    // when this save fails. Saving to Word sets it too.
    g_saveFilter = kind;

    WCHAR output[kResultsPathCapacity] = {};
    FileRecord* file = nullptr;
    if (kind == kSaveAsWordDocument) {
        MakeUniqueTempPath(WideView(u"report"), WideView(u".html"), WideSpan(output));
        // An empty temporary path leaves the file null and ends in the same error message as a
        // file that cannot be created.
        if (output[0]) file = CreateScratchFile(WideView(output), false, false);
    } else {
        CopyString(WideSpan(output), WideView(target));
        // Written beside the target and put in place at the close, so that
        // a save that fails leaves the old file as it was.
        file = CreateDiskFile(WideView(output), false);
    }
    if (!file) {
        SetCursorKind(kNormalCursor);
        ShowErrorMessage(owner, kNotWrittenMessage);
        return;
    }
    const bool copied = CopySavedPage(WideView(state->PagePath), WideView(state->StylePath), state->LinkStart,
                                      state->LinkEnd, state->FooterStart, state->FooterEnd, file,
                                      kind == kSaveAsWordPage, window == nullptr);
    bool ok = copied;
    if (copied) ok = CloseDiskFile(file);
    else AbandonDiskFile(file);
    if (kind == kSaveAsWordDocument) {
        if (ok && g_services.ExportPageToWordDocument) {
            g_services.ExportPageToWordDocument(owner, append, dateStamp, false, WideSpan(target), WideView(output),
                                                portrait);
        } else if (ok) {
            // No Word export in this build: nothing was saved.
            ok = false;
        }
        // The temporary page is deleted whether or not the export ran, so the export service must
        // be done with it when it returns.
        DeleteDiskFile(WideView(output));
    }
    SetCursorKind(kNormalCursor);
    if (!ok) ShowErrorMessage(owner, kNotWrittenMessage);
}

void FormatResultsPrintHeader(WideSpan destination)
{
    CopyString(destination, WideView(u"Quorvel - version "));
    WCHAR version[16] = {};
    CopyString(WideSpan(version), WideView(ProgramVersionText));
    AppendString(destination, WideView(version));
    // These are the browser's print codes: what follows the second &b is aligned to the right, &d
    // gives the date and &t the time. The text before them stays at the left.
    AppendString(destination, WideView(u" &b&b&d &t"));
}

namespace {
void PrintWithFooter(HWND focus, WebControlHost* host, WideView footer)
{
    HWND frame = FrameWindow();
    // The frame is kept on top only while the print call runs, and the matching call below undoes
    // it. No return may be added between the two.
    if (frame) SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetCursorKind(kBusyCursor);
    double margins[4] = {0, 0, 0, 0};
    if (PageSetup* setup = g_services.ResultsPageSetup ? g_services.ResultsPageSetup() : nullptr) {
        // The page setup is in millimetres and the print call takes inches: 20 / 25.4 is about
        // 0.79. Without a page setup all four margins stay 0.
        margins[0] = setup->left / 25.4;
        margins[1] = setup->top / 25.4;
        margins[2] = setup->right / 25.4;
        margins[3] = setup->bottom / 25.4;
    }
    WCHAR header[64] = {};
    FormatResultsPrintHeader(WideSpan(header));
    WCHAR footerText[kResultsPathCapacity] = {};
    CopyString(WideSpan(footerText), footer);
    PrintEmbeddedWebControl(host, 1, header, footerText, margins[0], margins[1], margins[2], margins[3]);
    if (frame) SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetFocus(focus);
    SetCursorKind(kNormalCursor);
}
} // namespace

void PrintResultsWindow(HWND window)
{
    ResultsWindowState* state = GetResultsWindowState(window);
    if (!state) return;
    WCHAR footer[kResultsPathCapacity] = {};
    if (state->Report) {
        // A path longer than 80 characters is shortened for the footer; a page without a report
        // record prints an empty footer.
        ShortenPathForDisplay(kFooterPathUnits, WideView(state->Report->DocumentPath), false, WideSpan(footer));
    }
    PrintWithFooter(window, state->Host, WideView(footer));
}

// The caller supplies the state itself, so no class lookup is made, and the page prints without a
// document path in its footer.
void PrintResultsView(HWND focus, ResultsWindowState* state)
{
    if (!state) return;
    PrintWithFooter(focus, state->Host, WideView(u""));
}

POINT ResultsContextMenuPoint(HWND window, int32_t x, int32_t y)
{
    POINT point{x, y};
    // Windows passes -1 when the menu was opened from the keyboard. The menu then opens a third of
    // the way into the client area: 900 by 600 gives the client point 300, 200, which is converted
    // to screen coordinates.
    if (x == -1) {
        RECT client{};
        GetClientRect(window, &client);
        point = POINT{client.right / 3, client.bottom / 3};
        ClientToScreen(window, &point);
    }
    return point;
}

void ShowResultsContextMenu(HWND window, int32_t x, int32_t y)
{
    if (!window) return;
    BringWindowToTop(window);
    const POINT point = ResultsContextMenuPoint(window, x, y);
    HMODULE library = ActiveUiStringLibrary();
    // The menu is loaded for each display from the library active at that moment, so it follows a
    // change of the interface language.
    HMENU bar = library ? LoadMenuW(library, MAKEINTRESOURCEW(IDM_RESULTS_POPUP)) : nullptr;
    if (!bar) return;
    HWND owner = FrameWindow();
    if (HMENU popup = GetSubMenu(bar, 0)) {
        // The chosen command arrives as WM_COMMAND at the owner, which is the frame window if
        // there is one and otherwise this window.
        TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, owner ? owner : window,
                       nullptr);
    }
    // Destroying the loaded menu also destroys its submenu, so the popup needs no call of its own.
    DestroyMenu(bar);
}

namespace {
// The report font changed: kept as the results font, shown in the page.
void AdoptReportFont(ResultsWindowState* state)
{
    StoreResultsFont(state->Report->PageFont);
    RefreshResultsStyle(state);
}
} // namespace

void StepResultsFontSize(HWND window, int32_t step)
{
    ResultsWindowState* state = GetResultsWindowState(window);
    if (!state || !state->Report) return;
    // When the step changes nothing, neither the stored font nor the style sheet is touched.
    if (ClampFontSizePoints(window, step, state->Report->PageFont.lfHeight)) AdoptReportFont(state);
}

void ZoomResultsWindow(HWND window, int32_t step)
{
    StepResultsFontSize(window, step);
    ShowResultsFontOnToolbar(window, GetResultsWindowState(window));
}

void ChooseResultsFont(HWND window)
{
    ResultsWindowState* state = GetResultsWindowState(window);
    if (!state || !state->Report || !g_services.ChooseFontDialog) return;
    // The dialog works on a copy: a cancelled dialog changes nothing.
    LOGFONTW font = state->Report->PageFont;
    COLORREF colour = static_cast<COLORREF>(-1);
    if (!g_services.ChooseFontDialog(kResultsFontKind, font, colour)) return;
    state->Report->PageFont = font;
    AdoptReportFont(state);
}

// Changes one property of the report's font in place. A missing face, a size of 0 or less and an
// unknown command return before anything is altered, so nothing is stored or redrawn for them. For
// bold, italic and underline, 1 switches on and any other value switches off.
void ApplyResultsFormatCommand(HWND window, ResultsWindowState* state, uint32_t command, LPARAM value)
{
    if (!state || !state->Report) return;
    LOGFONTW& font = state->Report->PageFont;
    switch (command) {
    case kResultsBoldCommand: font.lfWeight = value == 1 ? FW_BOLD : FW_NORMAL; break;
    case kResultsItalicCommand: font.lfItalic = value == 1 ? 1 : 0; break;
    case kResultsUnderlineCommand: font.lfUnderline = value == 1 ? 1 : 0; break;
    case kResultsFaceCommand: {
        const WCHAR* face = reinterpret_cast<const WCHAR*>(value);
        if (!face) return;
        CopyString(WideSpan(font.lfFaceName), WideView(face, LF_FACESIZE));
        break;
    }
    case kResultsSizeCommand: {
        const int32_t points = static_cast<int32_t>(value);
        if (points <= 0) return;
        // A negative height asks Windows for the character height without internal leading, the
        // usual measure of point sizes. At 96 dots per inch, 10 points give 13.33, rounded to -13.
        font.lfHeight = -MulDiv(points, VerticalDpi(window), 72);
        break;
    }
    default: return;
    }
    StoreResultsFont(font);
    SetFocus(window);
    RefreshResultsStyle(state);
}

void ShowResultsFontOnToolbar(HWND window, ResultsWindowState* state)
{
    if (!state || !state->Report || !g_services.UpdateFormatToolbar) return;
    const LOGFONTW& font = state->Report->PageFont;
    WCHAR face[LF_FACESIZE + 1] = {};
    CopyString(WideSpan(face), WideView(font.lfFaceName, LF_FACESIZE));
    // The reverse of the size command: -13 at 96 dots per inch gives 9.75, which MulDiv rounds
    // back to 10 points.
    const int32_t size = MulDiv(-font.lfHeight, 72, VerticalDpi(window));
    // Face, size, bold, italic and underline are valid.
    g_services.UpdateFormatToolbar(0x1F, WideView(face), size, font.lfWeight == FW_BOLD, font.lfItalic != 0,
                                   font.lfUnderline != 0);
}

void RefreshResultsStyle(ResultsWindowState* state)
{
    if (!state || !state->Host || !state->Report) return;
    // The sheet is written to the path the window already owns and the page file stays as it is,
    // so the refresh alone brings in the new font.
    WriteReportStyleSheet(state->TableRules, WideView(state->StylePath), WideView(state->Report->PageFont.lfFaceName),
                          state->Report->PageFont.lfHeight, -1);
    DoEmbeddedWebControlAction(state->Host, kWebActionRefresh);
}

void SyncWordExportOrientation()
{
    if (g_services.SyncWordExportOrientation) g_services.SyncWordExportOrientation();
}

// Meant for start-up, before any results window exists. The remembered save filter and the class
// registration keep their values.
void InitResultsWindow()
{
    InitPageFiles();
    g_smallIcon = nullptr;
    g_creating = nullptr;
}

void LendResultsWindowToReportWriter()
{
    // The current seams are read, changed in two entries and written back, so that entries lent by
    // other window modules survive.
    ReportWindowSeams seams = GetReportWindowSeams();
    seams.CreateResultsWindow = CreateResultsWindow;
    // The report's add command keeps its analysis in the document's list
    // of saved analyses, which the navigator shows.
    seams.AddSavedAnalysis = [](const SavedAnalysis& item) {
        AddSavedAnalysis(&item);
        return true;
    };
    SetReportWindowSeams(seams);
}
