/*
 * Keeps an embedded browser page inside a dialog's host window, with the views found through one
 * map keyed by that window. CreateDialogReportView ends the page just written, takes over the
 * caller's record and opens the browser on the file. For a later result InitDialogReport starts
 * the page again under the view's own file names and lends out the record, then
 * LoadDialogReportView takes the record back, ends the page and refreshes the browser, so the two
 * must be called in that order. The page writer's current state is shared by all of these, and
 * FreeDialogReportView consults it to decide how the files go.
 */
#include "app/framework/dialog_report_view.h"

#include <unordered_map>

#include "app/base/file_layer.h"
#include "app/base/sorting.h"
#include "app/base/window_kinds.h"
#include "app/framework/page_files.h"
#include "platform/user.h"
#include "support/memory.h"
#include "support/web_host.h"

namespace {

constexpr CursorKind kBusyCursor = 2;
constexpr CursorKind kNormalCursor = 0;

// The views by their host windows.
std::unordered_map<HWND, ResultsWindowState*>& Views()
{
    static auto* views = new std::unordered_map<HWND, ResultsWindowState*>;  // never freed: windows outlive exit
    return *views;
}

// The writer holds these positions only for its current page, so the view takes its own copy each
// time a head or tail has been written for it.
void CopyPositions(ResultsWindowState& view)
{
    const PageWriterState& pages = CurrentPageFiles();
    view.LinkStart = pages.LinkStart;
    view.LinkEnd = pages.LinkEnd;
    view.FooterStart = pages.FooterStart;
    view.FooterEnd = pages.FooterEnd;
}

void PlaceBrowser(HWND host, ResultsWindowState& view)
{
    if (!view.Host || !host) return;
    RECT client{};
    GetClientRect(host, &client);
    // A client area of 400 by 300 gives a browser of 399 by 299.
    ResizeEmbeddedWebControl(view.Host, 0, 0, client.right - 1, client.bottom - 1);
}

HWND CreateViewForWriter(HWND host, int32_t titleStringId, ReportState*& report)
{
    ResultsWindowState* view = CreateDialogReportView(host, titleStringId, report);
    return view ? host : nullptr;
}

void FreeViewForWriter(HWND host)
{
    ResultsWindowState* view = DialogReportViewOf(host);
    FreeDialogReportView(view);
}

} // namespace

ResultsWindowState* CreateDialogReportView(HWND host, int32_t titleStringId, ReportState*& report)
{
    // Without a host window the view could never be found again, nor
    // freed: the record stays the caller's, who discards the page.
    if (!report || !host) return nullptr;
    ResultsWindowState* view = nullptr;
    // The record is taken only after this succeeds, so a failed allocation also leaves it with the
    // caller.
    if (!Allocate(view, sizeof(ResultsWindowState))) return nullptr;
    *view = ResultsWindowState{};
    SetCursorKind(kBusyCursor);
    view->Report = report;
    report = nullptr;
    // The page has to be ended before its positions are copied and before the browser opens the
    // file.
    WritePageTail();
    view->Kind = kResultsWindowKind;
    const PageWriterState& pages = CurrentPageFiles();
    CopyString(WideSpan(view->PagePath), WideView(pages.PagePath));
    CopyString(WideSpan(view->StylePath), WideView(pages.StylePath));
    CopyPositions(*view);
    view->Window = host;
    view->TitleId = titleStringId;
    view->TableRules = false;
    view->Host = host ? CreateEmbeddedWebControlW(host, view->PagePath, 0) : nullptr;
    PlaceBrowser(host, *view);
    // A host that had a view already gets the new one; the old one goes.
    if (host) {
        auto& views = Views();
        auto found = views.find(host);
        if (found != views.end() && found->second != view) {
            ResultsWindowState* old = found->second;
            // FreeDialogReportView works through a reference and clears it, so it gets the local
            // pointer: a reference into the map entry would dangle once the entry is erased.
            views.erase(found);
            FreeDialogReportView(old);
        }
        views[host] = view;
    }
    SetCursorKind(kNormalCursor);
    return view;
}

ResultsWindowState* DialogReportViewOf(HWND host)
{
    if (!host) return nullptr;
    auto found = Views().find(host);
    return found == Views().end() ? nullptr : found->second;
}

void InitDialogReport(ResultsWindowState* view)
{
    if (!view || !view->Report) return;
    DiscardPageFiles();
    // The new page takes the path the browser already has open, which is why a refresh is enough
    // in LoadDialogReportView.
    UsePageFileNames(WideView(view->PagePath), WideView(view->StylePath));
    const LOGFONTW& font = view->Report->PageFont;
    // The parameter is unsigned, so a negative title id is passed as 0; a plain cast would turn -1
    // into 4294967295.
    WriteReportPageHead(false, false, static_cast<uint32_t>(view->TitleId > 0 ? view->TitleId : 0),
                        WideView(font.lfFaceName), font.lfHeight, 0);
    CopyPositions(*view);
    LendReportState(view->Report);
}

void LoadDialogReportView(ResultsWindowState* view)
{
    if (!view) return;
    TakeBackReportState(view->Report);
    WritePageTail();
    CopyPositions(*view);
    if (view->Host) DoEmbeddedWebControlAction(view->Host, kWebActionRefresh);
}

void ResizeDialogReportView(HWND host, ResultsWindowState* view)
{
    if (view) PlaceBrowser(host, *view);
}

void PrintDialogReport(ResultsWindowState* view)
{
    if (!view) return;
    PrintResultsView(view->Window, view);
}

void SaveDialogReport(HWND owner, ResultsWindowState* view, bool toWord)
{
    if (!view) return;
    SaveResultsPage(owner, nullptr, view, toWord);
}

void RunDialogReportCommand(ResultsWindowState* view, int32_t command)
{
    if (view && view->Host) DoEmbeddedWebControlCommand(view->Host, command);
}

void FreeDialogReportView(ResultsWindowState*& view)
{
    if (!view) return;
    // Only the view is known here, not its host, so the map is searched by value. The loop stops
    // after the erase because the iterator is no longer valid.
    for (auto it = Views().begin(); it != Views().end(); ++it) {
        if (it->second == view) {
            Views().erase(it);
            break;
        }
    }
    // A view may be freed between InitDialogReport and LoadDialogReportView, so the record is
    // taken back from the writer before it is freed below.
    TakeBackReportState(view->Report);
    if (view->Host) DestroyEmbeddedWebControl(view->Host);
    view->Host = nullptr;
    // The view's pair goes; while it is the writer's current pair the
    // writer forgets it, but the pair of another page being written is
    // left alone.
    const PageWriterState& pages = CurrentPageFiles();
    if (WideView(pages.PagePath).view() == WideView(view->PagePath).view()) {
        DiscardPageFiles();
        UsePageFileNames(WideView(u""), WideView(u""));
    } else {
        if (view->PagePath[0]) DeleteDiskFile(WideView(view->PagePath));
        if (view->StylePath[0]) DeleteDiskFile(WideView(view->StylePath));
    }
    FreeReportState(view->Report);
    Deallocate(view);
    view = nullptr;
}

void LendDialogReportViewsToReportWriter()
{
    // The whole set is read, changed in two places and written back, so the other seams keep their
    // values.
    ReportWindowSeams seams = GetReportWindowSeams();
    seams.CreateDialogReportView = CreateViewForWriter;
    seams.FreeDialogReportView = FreeViewForWriter;
    SetReportWindowSeams(seams);
}
