// Dialog report views: the embedded browser that fills a host control of a
// calculator's or the case-control matching tool's dialog and shows the
// page its report writer wrote, recomputed whenever an input changes.
//
// Unlike a results window, a view keeps one page pair for its whole life
// and rewrites it for every new result; the pair stays the page writer's
// current pair, so a view is rewritten only while no other report page is
// being written. The view is known by its host window: every operation
// takes the host (or the view found for it) and does nothing for none. A
// view whose browser could not be made has no host: every browser action
// then does nothing.
#pragma once

#include <cstdint>

#include "app/framework/report_writer.h"
#include "app/framework/results_window.h"
#include "platform/types.h"

// Takes the record over (the reference is cleared) and shows the page just
// written; nil (the record kept by the caller) without a record, a host
// window or memory.
ResultsWindowState* CreateDialogReportView(HWND host, int32_t titleStringId, ReportState*& report);
// The view of a host window, or nil.
ResultsWindowState* DialogReportViewOf(HWND host);
// Starts the view's next page in its own pair: the writers write into it
// until LoadDialogReportView shows it.
void InitDialogReport(ResultsWindowState* view);
void LoadDialogReportView(ResultsWindowState* view);
// The browser 1 pixel narrower and lower than the host's client area.
void ResizeDialogReportView(HWND host, ResultsWindowState* view);
void PrintDialogReport(ResultsWindowState* view);
void SaveDialogReport(HWND owner, ResultsWindowState* view, bool toWord);
void RunDialogReportCommand(ResultsWindowState* view, int32_t command);
// Destroys the browser, deletes the pair, frees the record and the view;
// the reference is cleared.
void FreeDialogReportView(ResultsWindowState*& view);

// Lends the writer's seams (ShowDialogReport, DestroyDialogReportView),
// which know a view by its host window.
void LendDialogReportViewsToReportWriter();
