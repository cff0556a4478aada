/*
 * Carries out the File menu's work on the document. Opening and emptying change the worksheet
 * first, then the path and the modified flag, and last call one refresh that passes the new state
 * on to the caption, the windows and the command states, so the state must be right before that
 * call. Saving either writes straight to the document's file or loops through the dialog until the
 * chosen type can hold the sheet. Opened and newly named files move to the front of a fixed list
 * of recent paths, which is saved at each addition.
 */
#include "app/shell/document_commands.h"

#include "app/base/data_file_type.h"
#include "app/base/messages.h"
#include "app/base/path_names.h"
#include "app/base/sorting.h"
#include "app/document/command_states.h"
#include "app/document/document_save.h"
#include "app/document/document_windows.h"
#include "app/document/modified_flags.h"
#include "app/document/procedure_options.h"
#include "app/document/recent_commands.h"
#include "app/framework/navigator_panel.h"
#include "app/framework/navigator_tree.h"
#include "app/framework/pending.h"
#include "app/shell/application_record.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/frame_window.h"
#include "app/shell/options_area.h"
#include "app/shell/program_entry.h"
#include "app/shell/shared_menus.h"
#include "app/shell/user_settings.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/document_hooks.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/shell_ids.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "support/shell_utils.h"

bool ShowDataWindowAfterOpen = true;
int32_t RememberedExportType = kDataFileOwn;

namespace {

// The most columns and rows the older formats hold; a sheet beyond them is
// refused before anything is written.
constexpr int32_t kXlsMaxColumns = 255;
constexpr int32_t kXlsMaxRows = 65535;
constexpr int32_t kWk1MaxColumns = 255;
constexpr int32_t kWk1MaxRows = 8191;

bool ExactlyEqual(WideView a, WideView b)
{
    if (a.length() != b.length()) return false;
    for (uint32_t i = 0; i < a.length(); ++i)
        if (a.at(i) != b.at(i)) return false;
    return true;
}

// The error message that refuses the type for the sheet as it is, 0 when
// the type may be written.
uint32_t RefusalOfType(int32_t type)
{
    // LastUsedColumn counts from 0 and LastUsedRow from 1: a last column of 254 means 255 columns
    // and still fits kDataFileXls, 255 means 256 and is refused. Both must be current, so
    // UpdateUsedExtent runs before this test. With too many of both, the columns are reported.
    const int32_t columns = LastUsedColumn + 1;
    const int32_t rows = LastUsedRow;
    switch (type) {
    case kDataFileOwn: case kDataFileXlsx: case kDataFileSav: case kDataFileSlk: case kDataFileDif:
    case kDataFileTxt: case kDataFileCsv: case kDataFilePrn: case kDataFileHtml: case kDataFileOds:
        return 0;
    case kDataFileXls:
        if (columns > kXlsMaxColumns) return kTooManyColumnsForFileMessage;
        if (rows > kXlsMaxRows) return kTooManyRowsForFileMessage;
        return 0;
    case kDataFileWk1:
        if (columns > kWk1MaxColumns) return kTooManyColumnsForOldFileMessage;
        if (rows > kWk1MaxRows) return kTooManyRowsForOldFileMessage;
        return 0;
    default:
        // dBASE, Stata and unknown names: there is no writer for them.
        return IDS_EXPORT_FAILED;
    }
}

// GW_CHILD yields the child at the top of the Z order. With no child window open it is null and
// the focus stays where it is.
void FocusTopmostChild()
{
    if (MdiClientWindow == nullptr) return;
    HWND top = GetWindow(MdiClientWindow, GW_CHILD);
    if (top != nullptr) SetFocus(top);
}

} // namespace

void RefreshAfterDocumentChange(bool showDataWindow)
{
    // A new or opened document starts the dialogs' memory afresh (the
    // predictive-values plot and the summary-data calculators keep theirs);
    // what the commands' snapshots hold comes back as each runs again.
    InitProcedureOptions();
    StampDataChange();
    UpdateDocumentTitle(false);
    BroadcastToModelessDialogs(kMessageDocumentOpened);
    BroadcastToMdiChildren(kMessageDocumentOpened, 0);
    if (showDataWindow) ShowDataWindow(WideView(AppRecord.DocumentPath), true);
    RefreshCommandStates(false);
    ApplyCommandStates(false);
    ResetNavigator(false);
}

void NewDocument(bool ask, bool showDataWindow)
{
    if (ask && !QuerySaveDocument(false)) return;
    CloseDocumentFile();
    ClearWorksheet(true);
    ClearRecentCommands();
    AppRecord.DocumentPath[0] = 0;
    DocumentHasOwnFile = false;
    SetDocumentModified(false);
    RefreshAfterDocumentChange(showDataWindow);
}

bool OpenDocumentByPath(WideView path)
{
    // A copy, since the caller's view may point at text that changes on the way, and
    // AddToRecentDocs needs a terminated string.
    WCHAR opened[kPathCapacity + 1] = {};
    CopyString(WideSpan(opened), path);
    SetCursorKind(1);
    // Taken before the reader runs, to tell two failures apart: an unchanged number means the old
    // document is still in the sheet and keeps its name, a changed one that its content is gone.
    const int32_t generation = WorksheetGeneration;
    if (!OpenFileByType(WideView(opened))) {
        // A reader that failed after emptying the sheet leaves what it read
        // in place of the document: it is no longer the file it replaced,
        // so it must not carry that file's name into a Save.
        if (WorksheetGeneration != generation) {
            AppRecord.DocumentPath[0] = 0;
            DocumentHasOwnFile = false;
        }
        UpdateDocumentTitle(false);
        SetCursorKind(0);
        return false;
    }
    CopyString(WideSpan(AppRecord.DocumentPath), WideView(opened));
    SetDocumentModified(false);
    RefreshAfterDocumentChange(ShowDataWindowAfterOpen);
    AddRecentFile(WideView(opened));
    BuildRecentFilesMenu();
    AddToRecentDocs(SHARD_PATHW, opened);
    SetCursorKind(0);
    return true;
}

void RunOpenCommand()
{
    if (!QuerySaveDocument(false)) return;
    WCHAR name[kPathField] = {};
    uint32_t filter = Options.OpenFilterIndex;
    if (!RunFileDialog(MainWindow, kOpenDataFile, WideSpan(AppRecord.DocumentFolder), WideSpan(name), filter))
        return;
    Options.OpenFilterIndex = filter;
    OpenDocumentByPath(WideView(name));
}

void OpenRecentFile(int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(kRecentFileSlots)) return;
    if (!QuerySaveDocument(false)) return;
    if (AppRecord.RecentFiles[slot][0] == 0) return;
    WCHAR path[kPathField] = {};
    // Copied out of the list, because a successful open reorders the list while the path is still
    // in use.
    CopyString(WideSpan(path), WideView(AppRecord.RecentFiles[slot]));
    OpenDocumentByPath(WideView(path));
}

void AddRecentFile(WideView path)
{
    if (path.length() == 0) return;
    int32_t found = -1;
    for (uint32_t slot = 0; slot < kRecentFileSlots && found < 0; ++slot)
        if (ExactlyEqual(WideView(AppRecord.RecentFiles[slot]), path)) found = static_cast<int32_t>(slot);
    if (found >= 0) {
        MoveRecentFileToTop(found);
    } else {
        // Works from the last slot towards the first so that each entry is copied before it is
        // overwritten; the entry in the last slot is lost.
        for (uint32_t slot = kRecentFileSlots - 1; slot > 0; --slot)
            CopyString(WideSpan(AppRecord.RecentFiles[slot]), WideView(AppRecord.RecentFiles[slot - 1]));
        CopyString(WideSpan(AppRecord.RecentFiles[0]), path);
    }
    SaveRecentFiles();
}

void MoveRecentFileToTop(int32_t slot)
{
    if (slot <= 0 || slot >= static_cast<int32_t>(kRecentFileSlots)) return;
    // The moved entry is kept aside because the shift overwrites its slot: with A B C D, moving
    // slot 2 gives C A B D.
    WCHAR kept[kPathField] = {};
    CopyString(WideSpan(kept), WideView(AppRecord.RecentFiles[slot]));
    for (int32_t s = slot; s > 0; --s)
        CopyString(WideSpan(AppRecord.RecentFiles[s]), WideView(AppRecord.RecentFiles[s - 1]));
    CopyString(WideSpan(AppRecord.RecentFiles[0]), WideView(kept));
}

// Several types may share a filter, as the three text types do with 6, so a filter does not lead
// back to one type; SaveOrExportDocument takes the type from the chosen file's extension instead.
uint32_t SaveFilterForFileType(int32_t type)
{
    switch (type) {
    case kDataFileOwn: return 1;
    case kDataFileXls: return 2;
    case kDataFileXlsx: return 3;
    case kDataFileSav: return 4;
    case kDataFileOds: return 5;
    case kDataFileTxt: case kDataFileCsv: case kDataFilePrn: return 6;
    case kDataFileHtml: return 7;
    case kDataFileSlk: return 8;
    case kDataFileDif: return 9;
    default: return 1;
    }
}

bool SaveOrExportDocument(bool exportFile, bool askName)
{
    // Cleared here and again after the write, so a selection set for one export cannot reach
    // another.
    AppRecord.ExportSelectionExpression[0] = 0;
    WCHAR path[kPathField] = {};
    int32_t type = kDataFileOwn;
    const bool inPlace = DocumentHasOwnFile && !exportFile && !askName && AppRecord.DocumentPath[0] != 0;
    if (inPlace) {
        CopyString(WideSpan(path), WideView(AppRecord.DocumentPath));
        type = GetFileTypeFromExtension(WideView(path));
    } else {
        int32_t kind = kExportDataFile;
        if (exportFile) {
            kind = kExportDataWithOptions;
            type = RememberedExportType;
        } else if (askName) {
            type = GetFileTypeFromExtension(WideView(AppRecord.DocumentPath));
        }
        if (type == kDataFileOther) type = kDataFileOwn;
        // True for Save on a .qv1 path that is not marked as the document's own file: the dialog
        // then starts from the full path. In the other cases it is given the file name taken from
        // the path.
        const bool plainSaveOfOwnName =
            !exportFile && !askName && HasFileExtension(WideView(AppRecord.DocumentPath), u".qv1");
        if (plainSaveOfOwnName) CopyString(WideSpan(path), WideView(AppRecord.DocumentPath));
        else GetFileNameFromPath(WideView(AppRecord.DocumentPath), true, WideSpan(path));
        uint32_t filter = SaveFilterForFileType(type);
        for (;;) {
            if (!RunFileDialog(MainWindow, kind, WideSpan(AppRecord.DocumentFolder), WideSpan(path), filter))
                return false;
            type = GetFileTypeFromExtension(WideView(path));
            // The extent is refreshed before RefusalOfType reads it. A refusal shows its message
            // and goes round again with the name just chosen and the filter of its type, so the
            // user can correct the choice.
            UpdateUsedExtent();
            const uint32_t refusal = RefusalOfType(type);
            if (refusal == 0) break;
            ShowErrorMessage(MainWindow, refusal);
            filter = SaveFilterForFileType(type);
        }
        if (exportFile) RememberedExportType = type;
    }
    // Three outcomes: 1 is success, a negative number brings the error message, and anything else,
    // such as 0, ends the call with false and no message from here.
    const int32_t written = ExportFileByType(type, WideView(path), askName, WideView(AppRecord.ExportSelectionExpression));
    AppRecord.ExportSelectionExpression[0] = 0;
    if (written < 0) ShowErrorMessage(MainWindow, IDS_EXPORT_FAILED);
    if (written != 1) return false;
    // Only the own format holds the whole document: the sheet written to
    // any other type is a copy, and the document stays what it was.
    if (!exportFile && type == kDataFileOwn) {
        SetDocumentModified(false);
        CopyString(WideSpan(AppRecord.DocumentPath), WideView(path));
        // After a save in place the path is the same as before, so the recent files, the caption
        // and the windows need no update.
        if (askName || !inPlace) {
            AddRecentFile(WideView(AppRecord.DocumentPath));
            UpdateDocumentTitle(false);
            BroadcastToMdiChildren(kFileNameChangedMessage, 0);
        }
    }
    BuildRecentFilesMenu();
    FocusTopmostChild();
    return true;
}

bool RunMergeCommand(int32_t mode)
{
    // An unknown mode is turned away before the dialog appears. The broadcast and the new stamp
    // follow only a merge that succeeded.
    if (mode < 1 || mode > 3) return false;
    WCHAR name[kPathField] = {};
    uint32_t filter = 1;
    if (!RunFileDialog(MainWindow, kMergeDataFile, WideSpan(AppRecord.DocumentFolder), WideSpan(name), filter))
        return false;
    if (!MergeDocumentFile(mode, WideView(name))) return false;
    BroadcastToMdiChildren(kDocumentMergedMessage, 0);
    StampDataChange();
    return true;
}

void ShowDocumentDataWindow() { ShowDataWindow(WideView(AppRecord.DocumentPath), false); }
