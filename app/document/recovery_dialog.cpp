#include "app/document/recovery_dialog.h"

#include "app/base/date_time.h"
#include "app/base/dialog_runner.h"
#include "app/base/file_layer.h"
#include "app/base/fonts.h"
#include "app/base/pending.h"
#include "app/base/program_folders.h"
#include "app/base/service_record.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "app/document/document_save.h"
#include "app/document/document_windows.h"
#include "app/document/modified_flags.h"
#include "app/document/pending.h"
#include "app/document/recovery_file.h"
#include "app/worksheet/document_hooks.h"
#include "lang/document_ids.h"
#include "platform/common_controls.h"
#include "platform/files.h"
#include "platform/user.h"

#include <string>
#include <vector>

namespace {

// Until the document file reads a copy's header no copy is offered: one
// cannot tell a free copy from one a running instance is writing.
bool NoCopyIsFree(WideView, WideSpan documentName, double& date)
{
    documentName.terminate(0);
    date = 0;
    return false;
}
void ShowNothing(WideView) {}
void NoHelpId(int32_t) {}
void CompleteRecoveryServices(RecoveryDialogServices& services)
{
    if (!services.IsRecoveryFileFree) services.IsRecoveryFileFree = NoCopyIsFree;
    if (!services.ShowRecoveredDocument) services.ShowRecoveredDocument = ShowNothing;
    if (!services.SetCurrentHelpId) services.SetCurrentHelpId = NoHelpId;
    if (!services.ShowHelpTopic) services.ShowHelpTopic = NoHelpId;
}
constinit ServiceRecord<RecoveryDialogServices>
    gServicesRecord({NoCopyIsFree, ShowNothing, NoHelpId, NoHelpId}, CompleteRecoveryServices);
constinit const RecoveryDialogServices& g_services = gServicesRecord.Get();

// One copy offered: what the row shows is made from these, and sorting and
// taking back read them, never the row's texts.
struct RecoveryRow
{
    std::u16string path;         // the recovery copy
    std::u16string documentPath; // empty for an unnamed document
    double date = 0;
};

struct RecoveryDialogState
{
    std::vector<RecoveryRow> rows;
    int direction[4] = {-1, -1, -1, -1};
    bool taken = false; // a copy was read whole as the document
};
// The dialog is modal and runs once at start-up: one state.
RecoveryDialogState g_state;

constexpr int kColumnCount = 3;
constexpr uint32_t kColumnHeaders[kColumnCount] = {
    IDS_RECOVERY_DATE_COLUMN, IDS_RECOVERY_FILE_COLUMN, IDS_RECOVERY_FOLDER_COLUMN};
constexpr int kColumnWidths[kColumnCount] = {100, 200, 300};

void RecoveryPattern(WideSpan pattern)
{
    GetRecoveryFolder(pattern);
    AppendString(pattern, u"*.qv1");
}

// Where the file name starts: after the last backslash, slash or colon.
size_t FileNameStart(const std::u16string& path)
{
    const size_t last = path.find_last_of(u"\\/:");
    return last == std::u16string::npos ? 0 : last + 1;
}

HWND List(HWND dialog)
{
    return GetDlgItem(dialog, IDC_RECOVERY_LIST);
}

int SelectedItem(HWND list)
{
    return static_cast<int>(
        SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

LPARAM ItemValue(HWND list, int item)
{
    LVITEMW it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return it.lParam;
}

void SetCell(HWND list, int item, int column, const std::u16string& text)
{
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = const_cast<LPWSTR>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

// The file name a row shows.
std::u16string FileNameOf(const RecoveryRow& row)
{
    if (row.documentPath.empty()) {
        WCHAR unnamed[kNameCapacity] = {};
        LoadUiString(IDS_RECOVERY_UNNAMED_FILE, WideSpan(unnamed));
        return std::u16string(WideView(unnamed).view());
    }
    return row.documentPath.substr(FileNameStart(row.documentPath));
}

void AppendRow(HWND list, size_t index)
{
    const RecoveryRow& row = g_state.rows[index];
    WCHAR dateText[kNameCapacity] = {};
    FormatDisplayDateTime(row.date, WideSpan(dateText));
    const std::u16string fileName = FileNameOf(row);
    const std::u16string folder = row.documentPath.substr(0, FileNameStart(row.documentPath));
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    it.pszText = dateText;
    it.lParam = static_cast<LPARAM>(index);
    const int item =
        static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    if (item < 0) return;
    SetCell(list, item, 1, fileName);
    SetCell(list, item, 2, folder);
}

// The copies that may be offered, one row each; answers how many.
int AddRecoveryFiles(HWND list)
{
    WCHAR folder[kPathCapacity + 1] = {};
    GetRecoveryFolder(WideSpan(folder));
    WCHAR pattern[kPathCapacity + 1] = {};
    RecoveryPattern(WideSpan(pattern));
    if (folder[0] == 0) return 0;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        WCHAR path[kPathCapacity + 1] = {};
        ConcatStrings(WideSpan(path), WideView(folder), WideView(found.cFileName));
        if (StringLength(WideView(path)) >= kPathCapacity) continue;
        // This instance's own copy is never offered back to it.
        if (CompareStringsNoCase(WideView(path), WideView(RecoveryFileName)) == kCompareEqual)
            continue;
        WCHAR documentName[kPathCapacity + 1] = {};
        double date = 0;
        if (!g_services.IsRecoveryFileFree(WideView(path), WideSpan(documentName), date)) continue;
        RecoveryRow row;
        row.path = WideView(path).view();
        row.documentPath = WideView(documentName).view();
        row.date = date;
        g_state.rows.push_back(std::move(row));
        AppendRow(list, g_state.rows.size() - 1);
        ++count;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

int FillRecoveryList(HWND dialog)
{
    HWND list = List(dialog);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (int c = 0; c < kColumnCount; ++c) {
        WCHAR header[kNameCapacity] = {};
        LoadUiString(kColumnHeaders[c], WideSpan(header));
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = kColumnWidths[c];
        column.pszText = header;
        column.iSubItem = c;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&column));
    }
    const int count = AddRecoveryFiles(list);
    if (HFONT font = GetMessageFont(0))
        SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    return count;
}

void UpdateRecoveryButtons(HWND dialog)
{
    const BOOL selected = SelectedItem(List(dialog)) >= 0 ? TRUE : FALSE;
    EnableWindow(GetDlgItem(dialog, IDOK), selected);
    EnableWindow(GetDlgItem(dialog, IDC_RECOVERY_DELETE), selected);
}

// Dates by their time, not by their text (a day's text does not sort as
// the day does); the names by their texts.
int CALLBACK CompareRecoveryItems(LPARAM first, LPARAM second, LPARAM column)
{
    const RecoveryRow& a = g_state.rows[static_cast<size_t>(first)];
    const RecoveryRow& b = g_state.rows[static_cast<size_t>(second)];
    int order = 0;
    if (column == 0) {
        order = a.date < b.date ? -1 : (a.date > b.date ? 1 : 0);
    } else {
        const std::u16string sa =
            column == 1 ? FileNameOf(a) : a.documentPath.substr(0, FileNameStart(a.documentPath));
        const std::u16string sb =
            column == 1 ? FileNameOf(b) : b.documentPath.substr(0, FileNameStart(b.documentPath));
        order = static_cast<int>(CompareStrings(WideView(std::u16string_view(sa)),
                                                WideView(std::u16string_view(sb)))) -
                1;
    }
    return order * g_state.direction[column];
}

void SortRecoveryList(HWND dialog, int column)
{
    if (column < 0 || column >= kColumnCount) return;
    g_state.direction[column] = -g_state.direction[column];
    HCURSOR earlier = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    HWND list = List(dialog);
    SendMessageW(list, LVM_SORTITEMS, static_cast<WPARAM>(column),
                 reinterpret_cast<LPARAM>(&CompareRecoveryItems));
    InvalidateRect(list, nullptr, TRUE);
    SetCursor(earlier);
}

// Takes the selected copy back as the document, or only deletes it.
// False when no row is selected.
bool RecoverSelectedFile(HWND dialog, bool deleteOnly)
{
    HWND list = List(dialog);
    const int item = SelectedItem(list);
    if (item < 0) return false;
    const size_t index = static_cast<size_t>(ItemValue(list, item));
    if (index >= g_state.rows.size()) return false;
    RecoveryRow& row = g_state.rows[index];
    const WideView path{std::u16string_view(row.path)};
    if (deleteOnly) {
        DeleteDiskFile(path);
        SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(item), 0);
        return true;
    }
    const bool read = OpenDocumentFile(path);
    // The copy must not stay held: it is this instance's recovery copy
    // from now on, which the next recovery copy replaces.
    CloseDocumentFile();
    if (!read) {
        // Kept for the next start; the document is what the reader left.
        return true;
    }
    // Only a copy read whole becomes this instance's recovery copy: it is
    // deleted at a normal close, and a second crash still finds it.
    CopyString(WideSpan(RecoveryFileName), path);
    HoldRecoveryCopyOwnership();
    g_state.taken = true;
    if (row.documentPath.empty()) {
        DocumentHasOwnFile = false;
        SetDocumentFileName(WideView());
    } else {
        SetDocumentFileName(WideView(std::u16string_view(row.documentPath)));
    }
    UpdateDocumentTitle(true);
    // Its cells came from the copy, not from the document's own file.
    SetDocumentModified(true);
    g_services.ShowRecoveredDocument(GetDocumentFileName());
    return true;
}

} // namespace

void SetRecoveryDialogServices(const RecoveryDialogServices& services)
{
    gServicesRecord.Set(services);
}
bool IsRecoveryDialogServicesFilled()
{
    return gServicesRecord.IsFilled();
}

bool HasRecoveryFiles()
{
    WCHAR folder[kPathCapacity + 1] = {};
    GetRecoveryFolder(WideSpan(folder));
    if (folder[0] == 0) return false;
    WCHAR pattern[kPathCapacity + 1] = {};
    RecoveryPattern(WideSpan(pattern));
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) any = true;
    } while (!any && FindNextFileW(search, &found));
    FindClose(search);
    return any;
}

int32_t ShowStartupDialog()
{
    if (!HasRecoveryFiles()) return 0;
    g_services.SetCurrentHelpId(kRecoveryHelpId);
    return RunDialog(WorksheetMainWindow, RecoveryDialogProc, IDD_RECOVERY, 0, 0);
}

INT_PTR CALLBACK RecoveryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kRecoveryDialogSlot, result))
        return result;
    switch (message) {
    case WM_INITDIALOG: {
        g_state = RecoveryDialogState{};
        HCURSOR earlier = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        const int count = FillRecoveryList(dialog);
        SetCursor(earlier);
        if (count == 0) {
            // Nothing to offer: every copy belongs to a running instance or
            // could not be read.
            EndDialog(dialog, 0);
            return TRUE;
        }
        UpdateRecoveryButtons(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (RecoverSelectedFile(dialog, false)) EndDialog(dialog, g_state.taken ? 1 : 0);
            return TRUE;
        case IDC_RECOVERY_DELETE:
            RecoverSelectedFile(dialog, true);
            UpdateRecoveryButtons(dialog);
            return TRUE;
        case IDC_RECOVERY_HELP: g_services.ShowHelpTopic(kRecoveryHelpId); return TRUE;
        case IDCANCEL:
            // The copies stay for the next start.
            EndDialog(dialog, 0);
            return TRUE;
        default: return FALSE;
        }
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || header->idFrom != IDC_RECOVERY_LIST) return FALSE;
        const UINT code = header->code;
        if (code == LVN_ITEMCHANGED || code == static_cast<UINT>(NM_CLICK)) {
            UpdateRecoveryButtons(dialog);
        } else if (code == static_cast<UINT>(LVN_COLUMNCLICK)) {
            SortRecoveryList(dialog, reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
        }
        return TRUE;
    }
    default: return FALSE;
    }
}
