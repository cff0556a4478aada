/*
 * Runs the system's open, save and font dialogs. A table with one row for each file dialog kind
 * holds what differs between them, and RunFileDialog turns the row into an OPENFILENAMEW record,
 * shows the dialog and checks the answer. Folder, name and filter index go in and come back
 * through the caller's own variables. While a file dialog is up, g_kindShown tells the hook and
 * the graph options dialog which kind it is; it is 0 otherwise. The hook turns the Help button
 * into an options button and follows the selected file type.
 */
#include "app/shell/file_dialogs.h"

#include <algorithm>
#include <iterator>

#include "app/base/dialog_keyboard.h"
#include "app/base/path_names.h"
#include "app/base/ui_strings.h"
#include "app/framework/one_variable_dialog.h"
#include "app/shell/application_record.h"
#include "app/shell/export_dialogs.h"
#include "app/shell/frame_window.h"
#include "app/shell/options_area.h"
#include "app/shell/pending.h"
#include "app/shell/status_bar.h"
#include "lang/shell_ids.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/core.h"
#include "platform/dialog.h"

namespace {

// One file type of a dialog. Its place in the array, counted from 1, is the filter index callers
// pass and get back, so inserting or moving a row changes what their numbers mean.
struct Filter {
    const WCHAR* description;
    const WCHAR* pattern;
};

// Eleven rows, while the kind accepts indexes 1 to 9: the last two can be chosen, but 10 or 11
// passed in at a later opening becomes 1.
constexpr Filter kDataFiles[] = {
    {u"Quorvel file (*.qv1)", u"*.qv1"},
    {u"Excel Worksheet (*.xls;*.xlsx;*.xlsm)", u"*.xls;*.xlsx;*.xlsm"},
    {u"SPSS datafile (*.sav)", u"*.sav"},
    {u"OpenDocument Spreadsheet (*.ods)", u"*.ods"},
    {u"Text file (*.prn;*.csv;*.txt)", u"*.prn;*.csv;*.txt"},
    {u"DBase file (*.dbf)", u"*.dbf"},
    {u"Lotus file (*.wk1)", u"*.wk1"},
    {u"SYLK (Symbolic Link) (*.slk)", u"*.slk"},
    {u"DIF (Data Interchange Format) (*.dif)", u"*.dif"},
    {u"All supported files (*.qv1;*.xls;*.xlsx;*.xlsm;*.sav;*.ods;*.prn;*.csv;*.txt;*.dbf;*.wk1;*.slk;*.dif)",
     u"*.qv1;*.xls;*.xlsx;*.xlsm;*.sav;*.ods;*.prn;*.csv;*.txt;*.dbf;*.wk1;*.slk;*.dif"},
    {u"All files (*.*)", u"*.*"},
};
// Shared by two kinds, kExportDataFile and kExportDataWithOptions, so a change of order affects
// both.
constexpr Filter kDataExport[] = {
    {u"Quorvel file (*.qv1)", u"*.qv1"},
    {u"Excel file (*.xls)", u"*.xls"},
    {u"Excel 2007 file (*.xlsx)", u"*.xlsx"},
    {u"SPSS datafile (*.sav)", u"*.sav"},
    {u"OpenDocument Spreadsheet (*.ods)", u"*.ods"},
    {u"Text file (*.txt)", u"*.txt"},
    {u"Web page (*.html)", u"*.html"},
    {u"SYLK (Symbolic Link) (*.slk)", u"*.slk"},
    {u"DIF (Data Interchange Format) (*.dif)", u"*.dif"},
};
constexpr Filter kText[] = {{u"Text file (*.txt)", u"*.txt"}};
// Several rows share a pattern (two for *.emf, three for *.tif), so only the index tells them
// apart, not the extension. The slide is row 11, and kSlideFilterIndex has to agree with that
// place.
constexpr Filter kGraphExport[] = {
    {u"Windows Enhanced Metafile (*.emf)", u"*.emf"},
    {u"Windows Enhanced Metafile Plus (*.emf)", u"*.emf"},
    {u"Windows Metafile (*.wmf)", u"*.wmf"},
    {u"TIFF (*.tif)", u"*.tif"},
    {u"Uncompressed TIFF (*.tif)", u"*.tif"},
    {u"Monochrome TIFF (*.tif)", u"*.tif"},
    {u"PNG (*.png)", u"*.png"},
    {u"GIF Graphics Interchange Format (*.gif)", u"*.gif"},
    {u"BMP Device Independent Bitmap (*.bmp)", u"*.bmp"},
    {u"JPG (*.jpg)", u"*.jpg"},
    {u"Powerpoint slide (*.pptx)", u"*.pptx"},
};
constexpr Filter kOwnDataFiles[] = {{u"Quorvel files (*.qv1)", u"*.qv1"}};
// Programs here carry no extension: the browser is picked from all files.
constexpr Filter kBrowser[] = {{u"Browser (*)", u"*"}};
constexpr Filter kRichText[] = {
    {u"Word document (*.docx)", u"*.docx"},
    {u"Rich text file (*.rtf)", u"*.rtf"},
    {u"Text file (*.txt)", u"*.txt"},
};
constexpr Filter kWindowPicture[] = {
    {u"Device Independent Bitmap (*.bmp)", u"*.bmp"},
    {u"PNG (*.png)", u"*.png"},
};
constexpr Filter kReport[] = {
    {u"Word document (*.doc)", u"*.doc"},
    {u"Word document (*.docx)", u"*.docx"},
    {u"Web page (*.html)", u"*.html"},
};
// Eight rows with an accepted range of 1 to 7, so index 8 passed in at a later opening becomes 1.
constexpr Filter kPictures[] = {
    {u"JPG (*.jpg)", u"*.jpg"},
    {u"PNG (*.png)", u"*.png"},
    {u"GIF Graphics Interchange Format (*.gif)", u"*.gif"},
    {u"Device Independent Bitmap (*.bmp)", u"*.bmp"},
    {u"Windows Enhanced Metafile (*.emf)", u"*.emf"},
    {u"Windows Metafile (*.wmf)", u"*.wmf"},
    {u"TIFF (*.tif)", u"*.tif"},
    {u"All supported files (*.jpg;*.png;*.gif;*.tif;*emf;*.wmf)", u"*.jpg;*.png;*.gif;*.tif;*emf;*.wmf"},
};
constexpr Filter kWordDocument[] = {{u"Word document (*.docx)", u"*.docx"}};
constexpr Filter kOwnDataFile[] = {{u"Quorvel file (*.qv1)", u"*.qv1"}};
constexpr Filter kScripts[] = {{u"Quorvel script file (*.qvrs)", u"*.qvrs"}};
constexpr Filter kWorkbook[] = {{u"Excel 2007 file (*.xlsx)", u"*.xlsx"}};

// What distinguishes one dialog kind from another; RunFileDialog takes its choices from here
// instead of testing kinds.
struct KindRow {
    int32_t kind;
    // Picks GetSaveFileNameW or GetOpenFileNameW; an open dialog also demands that the file
    // exists.
    bool save;
    uint32_t title; // 0: the system's own title
    // The accepted filter index; another one becomes the default. A low
    // bound of 0 keeps whatever index the caller gave.
    uint32_t lowest, highest, byDefault;
    const WCHAR* extension; // empty: none
    bool wholeName; // the proposed name is shown in full
    // Also forces the hook on every system version, since the hook labels and answers that button.
    bool optionsButton; // the hook's options button (kinds 4 and 8)
    // Read only for save dialogs. It is false where the caller asks about an existing file itself,
    // so that the user is not asked twice.
    bool askOverwrite;
    const Filter* filters;
    uint32_t filterCount;
};

// N is deduced from the filter array, so a row's count follows its list without being kept by
// hand.
template <size_t N>
constexpr KindRow Row(int32_t kind, bool save, uint32_t title, uint32_t lowest, uint32_t highest,
                      uint32_t byDefault, const WCHAR* extension, bool wholeName, bool optionsButton,
                      bool askOverwrite, const Filter (&filters)[N])
{
    return {kind, save, title, lowest, highest, byDefault, extension, wholeName, optionsButton, askOverwrite,
            filters, static_cast<uint32_t>(N)};
}

// The remembered index ranges are those the program has always kept, even
// where a list is longer (kind 1) or shorter (kinds 12, 17).
constexpr KindRow kKinds[] = {
    Row(kOpenDataFile, false, IDS_FILE_DIALOG_OPEN_DATA, 1, 9, 1, u"", false, false, false, kDataFiles),
    Row(kExportDataFile, true, IDS_FILE_DIALOG_EXPORT_DATA, 1, 9, 1, u"", false, false, true, kDataExport),
    Row(kSaveTextFile, true, IDS_FILE_DIALOG_SAVE_TEXT, 1, 1, 1, u"txt", true, false, true, kText),
    Row(kExportGraphFile, true, IDS_FILE_DIALOG_EXPORT_GRAPH, 1, 11, 4, u"", false, true, true, kGraphExport),
    Row(kMergeDataFile, false, IDS_FILE_DIALOG_MERGE_DATA, 1, 1, 1, u"", false, false, false, kOwnDataFiles),
    Row(kChooseBrowser, false, IDS_FILE_DIALOG_BROWSER, 1, 1, 1, u"", false, false, false, kBrowser),
    Row(kExportDataWithOptions, true, IDS_FILE_DIALOG_EXPORT_WITH_OPTIONS, 1, 9, 1, u"", false, true, true,
        kDataExport),
    Row(kSaveRichText, true, IDS_FILE_DIALOG_SAVE_TEXT, 1, 3, 1, u"", true, false, true, kRichText),
    Row(kSaveWindowPicture, true, IDS_FILE_DIALOG_WINDOW_PICTURE, 1, 2, 1, u"", false, false, true,
        kWindowPicture),
    Row(kSaveReport, true, IDS_FILE_DIALOG_SAVE_REPORT, 1, 3, 1, u"", true, false, true, kReport),
    Row(kOpenPicture, false, IDS_FILE_DIALOG_OPEN_PICTURE, 1, 7, 1, u"", false, false, false, kPictures),
    // The save-to-Word dialog asks about an existing document itself.
    Row(kSaveWordDocument, true, IDS_FILE_DIALOG_WORD_DOCUMENT, 1, 1, 1, u"", true, false, false,
        kWordDocument),
    Row(kSaveOwnDataFile, true, IDS_FILE_DIALOG_EXPORT_DATA, 1, 1, 1, u"", false, false, true, kOwnDataFile),
    Row(kOpenScript, false, IDS_FILE_DIALOG_OPEN_SCRIPT, 1, 1, 1, u"", false, false, false, kScripts),
    // A name typed without an extension becomes a script file the list
    // of the scripts folder shows.
    Row(kSaveScript, true, IDS_FILE_DIALOG_SAVE_SCRIPT, 1, 1, 1, u"qvrs", false, false, true, kScripts),
    Row(kSaveWorkbook, true, IDS_FILE_DIALOG_EXPORT_DATA, 1, 3, 1, u"", false, false, true, kWorkbook),
};
// Kind 5, and every kind not in the table: a save dialog without filters,
// title or default extension, the filter index as given.
constexpr KindRow kPlainSave = {kPlainSaveFile, true, 0, 0, 0, 0, u"", false, false, true, nullptr, 0};

// The reference is to constant data that lasts as long as the program. An unknown kind yields
// kPlainSave, whose own kind number is the one then reported as shown.
const KindRow& RowOf(int32_t kind)
{
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return row;
    return kPlainSave;
}

// The hook has no other way to learn the kind, as the record passed to the system does not carry
// it.
int32_t g_kindShown = 0;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// Step 2 of the dialog: the folder it starts in. A trailing separator goes
// (unless it ends a drive, "C:\"); a proposed name with a folder part takes
// its folder; a non-empty folder ends in its separator.
void StartFolder(WideSpan folder, WideView proposed)
{
    uint32_t n = folder.length();
    WCHAR separator = u'\\';
    // "D:\data\" becomes "D:\data", while "C:\" is kept because a colon stands before its
    // separator. A lone separator is kept too.
    if (n > 1 && IsSeparator(folder.at(n - 1)) && folder.at(n - 2) != u':') {
        // Remembered so that the separator put back below is the one the caller used: "D:/data/"
        // ends again in a slash.
        separator = folder.at(n - 1);
        folder.terminate(--n);
    }
    if (proposed.length() > 0) {
        WCHAR part[kPathField] = {};
        WCHAR name[kPathField] = {};
        SplitFolderAndName(proposed, WideSpan(part), WideSpan(name));
        // The proposed name's folder replaces the given one entirely and is taken as
        // SplitFolderAndName returned it, without the step below.
        if (part[0] != 0) {
            CopyString(folder, part);
            return;
        }
    }
    n = folder.length();
    // An empty folder stays empty, which RunFileDialog passes on as no initial folder. "C:\" is
    // not given a second separator.
    if (n > 0 && !IsSeparator(folder.at(n - 1))) {
        const WCHAR ending[2] = {separator, 0};
        AppendString(folder, ending);
    }
}

// Returns 0 when the version cannot be read; RunFileDialog then treats the system as an old one,
// with the short record and the hook.
uint32_t SystemMajorVersion()
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExW(&info) ? info.dwMajorVersion : 0;
}

// The selected file type of the system dialog the hook sits in (1-based).
uint32_t SelectedType(HWND systemDialog)
{
    const LRESULT sel = SendDlgItemMessageW(systemDialog, cmb1, CB_GETCURSEL, 0, 0);
    // No selection gives 0, which is no valid index as the types count from 1.
    return sel == CB_ERR ? 0 : static_cast<uint32_t>(sel + 1);
}

// Mode 1 of the graph options takes its ratio from GraphRecordedSize, so writing the slide's sides
// here makes that mode keep the slide's proportions.
void UseSlideSize()
{
    GraphRecordedSize[0] = kSlideWidth;
    GraphRecordedSize[1] = kSlideHeight;
}

bool EndsWithLinkExtension(WideView name)
{
    const uint32_t n = name.length();
    // At least one character must stand before the extension: "a.lnk" matches, ".lnk" alone does
    // not.
    if (n <= 4) return false;
    constexpr WCHAR kLink[] = u".LNK";
    for (uint32_t i = 0; i < 4; ++i) {
        WCHAR c = name.at(n - 4 + i);
        // Only ASCII letters are raised, which is enough for the comparison and independent of the
        // user's locale.
        if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
        if (c != kLink[i]) return false;
    }
    return true;
}

} // namespace

void InitFileDialogModule() { g_kindShown = 0; }

int32_t FileDialogKindShown() { return g_kindShown; }

void BuildFileDialogFilters(int32_t kind, WideSpan list)
{
    const KindRow& row = RowOf(kind);
    uint32_t at = 0;
    // Writes a text with its closing null. The position goes on counting past the capacity, which
    // is how the check at the end notices a cut list.
    auto put = [&](const WCHAR* text) {
        for (; *text; ++text) list.put(at++, *text);
        list.put(at++, 0);
    };
    for (uint32_t i = 0; i < row.filterCount; ++i) {
        put(row.filters[i].description);
        put(row.filters[i].pattern);
    }
    // The list is made of null-terminated pairs and closed by one more null: "Text file (*.txt)",
    // null, "*.txt", null, null. Without that last null the system would read on past the end.
    list.put(at, 0);
    // A list cut at the capacity still ends in its empty text.
    if (list.capacity() >= 2 && at + 1 > list.capacity()) {
        // With a capacity of 100, a last null at position 99 still fits; at 100 the list was cut,
        // and positions 98 and 99 become null.
        list.put(list.capacity() - 2, 0);
        list.put(list.capacity() - 1, 0);
    }
}

bool RunFileDialog(HWND owner, int32_t kind, WideSpan folder, WideSpan fileName, uint32_t& filterIndex)
{
    // Cleared for every kind, so that after the dialog the expression can only be one entered
    // through its options button, not one from an earlier export.
    AppRecord.ExportSelectionExpression[0] = 0;
    const KindRow& row = RowOf(kind);

    // Works on the caller's folder itself, so the folder may be changed even when the user
    // cancels.
    StartFolder(folder, fileName.view());

    // The field holds at most 260 characters; the layer may answer a longer
    // path, which is refused below rather than cut.
    constexpr uint32_t kAnswerCapacity = 4 * kPathField;
    WCHAR answer[kAnswerCapacity] = {};
    WCHAR shown[kPathField] = {};
    if (row.wholeName)
        CopyStringTerminated(WideSpan(shown), fileName.view());
    else
        GetFileNameFromPath(fileName.view(), false, WideSpan(shown));
    CopyStringTerminated(WideSpan(answer, kPathField), shown);

    // Must be set before the system call below, because the hook runs inside that call. The row's
    // kind is used, so an unknown number is shown as the plain save.
    g_kindShown = row.kind;
    WCHAR filters[kFilterListCapacity] = {};
    BuildFileDialogFilters(row.kind, WideSpan(filters));
    WCHAR title[kNameCapacity] = {};
    if (row.title) LoadUiString(row.title, WideSpan(title));
    // For a graph export, 0 or 12 becomes 4 and 11 is kept. The plain save has a low bound of 0
    // and skips this.
    if (row.lowest != 0 && (filterIndex < row.lowest || filterIndex > row.highest)) filterIndex = row.byDefault;

    const uint32_t major = SystemMajorVersion();
    OPENFILENAMEW ofn{};
    // Systems before version 5 know only the record without its last three
    // fields.
    ofn.lStructSize = major < 5 ? OPENFILENAME_SIZE_VERSION_400W : sizeof(OPENFILENAMEW);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = row.filterCount ? filters : nullptr;
    ofn.nFilterIndex = filterIndex;
    ofn.lpstrFile = answer;
    ofn.nMaxFile = kAnswerCapacity;
    // Null leaves the choice of the starting folder to the system.
    ofn.lpstrInitialDir = folder.length() ? folder.data() : nullptr;
    ofn.lpstrTitle = title[0] ? title : nullptr;
    ofn.lpstrDefExt = row.extension;
    // OFN_ENABLESIZING matters when a hook is given, since a hooked dialog is otherwise not
    // resizable.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_EXPLORER | OFN_ENABLESIZING;
    // From version 6 on, a hook makes the system show its older style of dialog, so there it is
    // given only to kinds that need the options button.
    if (major < 6 || row.optionsButton) {
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = FileDialogHookProc;
    }
    if (!row.save) ofn.Flags |= OFN_FILEMUSTEXIST;
    if (row.save && row.askOverwrite) ofn.Flags |= OFN_OVERWRITEPROMPT;
    // The options button is the system's Help button, which the hook gives its own label at
    // WM_INITDIALOG.
    if (row.optionsButton) ofn.Flags |= OFN_SHOWHELP;

    WCHAR previousText[kStatusTextCapacity] = {};
    // The text is copied before the next call sets another one, and text and state are both put
    // back once the dialog has closed.
    CopyString(WideSpan(previousText), StatusText);
    const int32_t previousState = SetStatusText(0, 3);
    const BOOL chosen = row.save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    SetStatusTextString(previousText);
    StatusTextState = previousState;
    g_kindShown = 0;
    // A path even longer than the answer's buffer comes back as a failure
    // of its own; it is as much too long as one that fits there.
    const bool tooLongForBuffer = !chosen && CommDlgExtendedError() == FNERR_BUFFERTOOSMALL;
    // Cancel and other failures end quietly, with the caller's name and filter index as they were
    // set before the dialog opened.
    if (!chosen && !tooLongForBuffer) return false;

    // When the buffer was too small it holds no path to measure, so its whole capacity stands for
    // the length and the test below refuses it.
    const uint32_t length = tooLongForBuffer ? kAnswerCapacity : StringLength(answer);
    // Two limits apply: the longest path the program accepts, and the caller's own buffer, which
    // must also hold the closing null.
    if (length > kPathCapacity || length + 1 > fileName.capacity()) {
        WCHAR format[kMessageCapacity] = {};
        LoadUiString(IDS_FILE_DIALOG_PATH_TOO_LONG, WideSpan(format));
        WCHAR text[kMessageCapacity] = {};
        FormatWithInt(WideSpan(text), format, static_cast<int32_t>(kPathCapacity));
        ShowMessageBox(owner, text, MB_OK | MB_ICONWARNING);
        return false;
    }
    // An index of 0 names no listed type, so the caller's value is then kept.
    if (ofn.nFilterIndex) filterIndex = ofn.nFilterIndex;
    // The whole buffer is cleared first, so nothing of a longer earlier name stays behind the new
    // one's null.
    std::fill(fileName.data(), fileName.data() + fileName.capacity(), WCHAR(0));
    CopyString(fileName, answer);
    // The chosen file's folder, with its separator.
    uint32_t end = length;
    while (end > 0 && !IsSeparator(answer[end - 1]) && answer[end - 1] != u':') --end;
    // For "C:\data\a.sav" the scan stops at 8 and the folder is "C:\data\"; for "C:a.sav" it is
    // "C:". An answer with neither separator nor colon empties the folder.
    WCHAR chosenFolder[kPathField] = {};
    ExtractSubstring(WideSpan(chosenFolder), answer, 0, end);
    CopyString(folder, chosenFolder);
    return true;
}

UINT_PTR CALLBACK FileDialogHookProc(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    // The hook's window is a child of the system dialog, so the type list, name edit and Help
    // button are reached through the parent.
    const HWND systemDialog = GetParent(hook);
    const int32_t kind = g_kindShown;
    switch (message) {
    case WM_INITDIALOG: {
        const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
        // Covers a dialog that opens with the slide type already selected; a later selection
        // arrives through WM_NOTIFY. The stored pixels take the slide's size too, so the options
        // dialog starts from them.
        if (kind == kExportGraphFile && ofn && ofn->nFilterIndex == kSlideFilterIndex) {
            UseSlideSize();
            Options.ExportGraphPixels[0] = kSlideWidth;
            Options.ExportGraphPixels[1] = kSlideHeight;
        }
        WCHAR label[kNameCapacity] = {};
        const bool dataExport = kind == kExportDataFile || kind == kExportDataWithOptions;
        // On systems before version 6 the hook also runs for kinds without an options button; the
        // label then goes to a button that is not shown.
        LoadUiString(dataExport ? IDS_FILE_DIALOG_DATA_OPTIONS : IDS_FILE_DIALOG_GRAPH_OPTIONS, WideSpan(label));
        SetDlgItemTextW(systemDialog, pshHelp, label);
        return 0;
    }
    case WM_NOTIFY: {
        const auto* notice = reinterpret_cast<const OFNOTIFYW*>(lParam);
        if (!notice) return 0;
        switch (notice->hdr.code) {
        case CDN_HELP:
            // The system dialog must be the owner: the graph options dialog reads the type list of
            // its owner to find out whether a slide is being exported.
            if (kind == kExportGraphFile)
                RunExportGraphOptionsDialog(systemDialog);
            else if (kind == kExportDataFile || kind == kExportDataWithOptions)
                RunExportFilterDialog(systemDialog, WideSpan(AppRecord.ExportSelectionExpression));
            return 0;
        // The layer tells a change of the file type apart from one of the
        // selected file; either may bring the slide type into view.
        case CDN_SELCHANGE:
        case CDN_TYPECHANGE:
            // The kind is tested as well, because the same index stands for another type in other
            // kinds.
            if (kind == kExportGraphFile && SelectedType(systemDialog) == kSlideFilterIndex) UseSlideSize();
            return 0;
        case CDN_FOLDERCHANGE: {
            // A shortcut opened as a folder leaves its own name behind.
            WCHAR name[kPathField] = {};
            GetDlgItemTextW(systemDialog, edt1, name, kPathField);
            if (EndsWithLinkExtension(name)) SetDlgItemTextW(systemDialog, edt1, u"");
            return 0;
        }
        default: return 0;
        }
    }
    default: return 0;
    }
}

// The font is edited in place through cf.lpLogFont, starting from the values the caller put there.
bool ChooseFontDialog(int32_t fontKind, LOGFONTW& font, COLORREF& colour)
{
    // A colour of -1 means that none is set; it becomes the system's window text colour, and stays
    // so for the caller even after Cancel.
    if (colour == static_cast<COLORREF>(-1)) colour = GetSysColor(COLOR_WINDOWTEXT);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = MainWindow;
    cf.lpLogFont = &font;
    cf.rgbColors = colour;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    // The script font is limited to fixed-pitch faces and gets no effects; for other kinds
    // CF_EFFECTS adds the underline, strikeout and colour choices.
    cf.Flags |= fontKind == kScriptFontKind ? CF_FIXEDPITCHONLY : CF_EFFECTS;
    SetStatusText(0, 3);
    const bool chosen = ChooseFontW(&cf) != FALSE;
    // Copied back only on OK, so Cancel does not bring a picked colour to the caller.
    if (chosen) colour = cf.rgbColors;
    return chosen;
}
