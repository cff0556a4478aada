/*
 * Shows the small modal information dialogs through one dialog procedure and one shared state
 * record. Each Show function passes a mode, a template and a help id to RunInformationDialog,
 * which stores mode and help id before the dialog exists, because the procedure reads them while
 * it is being created. WM_INITDIALOG fills the controls for that mode; later notifications only
 * set flags in InformationDialogs. The document properties are the one mode that writes anything
 * back: on OK, and only if the change flag is set, edited texts go into DocumentProperties and the
 * document is marked modified.
 */
#include "app/shell/information_dialogs.h"

#include "app/base/bounded_strings.h"
#include "app/base/date_time.h"
#include "app/base/dialog_runner.h"
#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/base/program_version.h"
#include "app/base/small_utilities.h"
#include "app/base/ui_strings.h"
#include "app/document/document_file.h"
#include "app/document/modified_flags.h"
#include "app/shell/application_record.h"
#include "app/shell/context_help.h"
#include "app/shell/frame_window.h"
#include "app/shell/web_pages.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/user.h"
#include "support/url_control.h"

InformationDialogsState InformationDialogs = {};

namespace {

constexpr int32_t kHelpIcon = 25;
constexpr int32_t kHelpButtonKind = 2;
constexpr int32_t kHomePage = 1;
constexpr WCHAR kSixtyFourBit[] = u" - 64-bit";

// The four properties the user may edit: their edit, their field in the
// document's summary and the longest text the edit takes.
struct EditableProperty
{
    int32_t control;
    // Points straight into DocumentProperties, so writing through it changes the open document.
    WCHAR* field;
    // Size of the field's array in characters, terminator included; it bounds reading and writing,
    // while limit bounds only what the user can type.
    uint32_t capacity;
    int32_t limit;
};
constexpr int32_t kEditableProperties = 4;
void EditableProperties(EditableProperty (&rows)[kEditableProperties])
{
    DocumentSummary& p = DocumentProperties;
    rows[0] = {IDC_PROPERTIES_TITLE, p.Title, sizeof p.Title / sizeof p.Title[0],
               kPropertyTitleLimit};
    rows[1] = {IDC_PROPERTIES_SUBJECT, p.Subject, sizeof p.Subject / sizeof p.Subject[0],
               kPropertySubjectLimit};
    rows[2] = {IDC_PROPERTIES_KEYWORDS, p.Keywords, sizeof p.Keywords / sizeof p.Keywords[0],
               kPropertyKeywordsLimit};
    rows[3] = {IDC_PROPERTIES_COMMENTS, p.Comments, sizeof p.Comments / sizeof p.Comments[0],
               kPropertyCommentsLimit};
}

// Must name the same four controls as the rows of EditableProperties: a row missing here would be
// shown, but its edits would never set the change flag.
bool IsEditableProperty(int32_t control)
{
    return control == IDC_PROPERTIES_TITLE || control == IDC_PROPERTIES_SUBJECT ||
           control == IDC_PROPERTIES_KEYWORDS || control == IDC_PROPERTIES_COMMENTS;
}

// The template's text of the control with "$YEAR$" made the build's year.
void FillYear(HWND dialog, int32_t control)
{
    FixedString<kPathField> text;
    GetDlgItemTextW(dialog, control, text.data(), static_cast<int>(text.capacity()));
    ReplaceYearPlaceholder(text);
    SetDlgItemTextW(dialog, control, text.data());
}

// Local date and time of a file time; the empty text when it is unset.
void FormatPropertyTime(const FILETIME& utc, WideSpan text)
{
    // Emptied first, so that both early returns leave an empty text and not the one a reused
    // buffer still holds.
    text.terminate(0);
    if (utc.dwLowDateTime == 0 && utc.dwHighDateTime == 0) return;
    FILETIME local = utc;
    // When the conversion fails the time is shown in UTC instead of being left out.
    if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
    SYSTEMTIME time = {};
    if (!FileTimeToSystemTime(&local, &time)) return;
    FormatFileTimeDate(local, text);
    // The time of day as a fraction of 86400 seconds: 18:30:00 gives 66600 / 86400, about 0.7708.
    const double dayFraction = (time.wHour * 3600.0 + time.wMinute * 60.0 + time.wSecond) / 86400.0;
    FixedString<32> clock;
    FormatTime(dayFraction, clock);
    AppendString(text, u" ");
    AppendString(text, clock);
}

void SetNumber(HWND dialog, int32_t control, int32_t value)
{
    FixedString<16> text;
    FormatWithInt(text, u"%i", value);
    SetDlgItemTextW(dialog, control, text.data());
}

void InitAboutBox(HWND dialog)
{
    FixedString<kNameCapacity> line;
    AppendUiString(line, IDS_INFO_PRODUCT_NAME);
    AppendString(line, WideView(ProgramShortVersion));
    AppendString(line, kSixtyFourBit);
    SetDlgItemTextW(dialog, IDC_INFO_PRODUCT_LINE, line.data());
    FixedString<kNameCapacity> tagline;
    LoadUiString(IDS_INFO_TAGLINE, tagline);
    SetDlgItemTextW(dialog, IDC_INFO_TEXT, tagline.data());
    FillYear(dialog, IDC_INFO_COPYRIGHT);
    FillYear(dialog, IDC_INFO_LICENCE);
}

void InitDocumentProperties(HWND dialog)
{
    // A new document's name is the placeholder every unsaved one gets: it
    // names no file, so nothing is shown.
    FixedString<kPathField> name;
    CopyString(name, DocumentFileName());
    FixedString<kNameCapacity> unnamed;
    LoadUiString(IDS_UNNAMED_DOCUMENT, unnamed);
    if (name.view() == unnamed.view()) name.span().terminate(0);
    SetDlgItemTextW(dialog, IDC_PROPERTIES_FILE_NAME, name.data());
    SetDlgItemTextW(dialog, IDC_PROPERTIES_SOURCE_FILE,
                    WideView(AppRecord.ImportedFromFile).data());
    FixedString<64> when;
    FormatPropertyTime(DocumentProperties.Created, when);
    SetDlgItemTextW(dialog, IDC_PROPERTIES_CREATED, when.data());
    FormatPropertyTime(DocumentProperties.Saved, when);
    SetDlgItemTextW(dialog, IDC_PROPERTIES_SAVED, when.data());
    // The last used column is an index, so 4 is shown as 5; LastUsedRow is shown as it stands.
    SetNumber(dialog, IDC_PROPERTIES_COLUMNS, LastUsedColumn + 1);
    SetNumber(dialog, IDC_PROPERTIES_ROWS, LastUsedRow);
    // The summary's fields are terminated by its reader; copies keep a
    // field that fills its array from being read past its end.
    FixedString<264> person;
    CopyString(person, WideView(DocumentProperties.Author));
    SetDlgItemTextW(dialog, IDC_PROPERTIES_AUTHOR, person.data());
    CopyString(person, WideView(DocumentProperties.LastAuthor));
    SetDlgItemTextW(dialog, IDC_PROPERTIES_LAST_SAVED_BY, person.data());
    EditableProperty rows[kEditableProperties];
    EditableProperties(rows);
    for (const EditableProperty& row : rows) {
        FixedString<kCommentsCapacity + 1> text;
        CopyString(text, WideView(row.field, row.capacity));
        // EM_LIMITTEXT restricts only what the user enters, not text set by the program, so a
        // stored text longer than the limit still appears.
        SendDlgItemMessageW(dialog, row.control, EM_LIMITTEXT, static_cast<WPARAM>(row.limit), 0);
        SetDlgItemTextW(dialog, row.control, text.data());
        EnhanceDialogEdit(dialog, row.control);
    }
}

// Only edited properties are read back: a stored text longer than its
// edit takes (from another program's file) then survives uncut both a look
// at the dialog and an edit of another field.
void StoreDocumentProperties(HWND dialog)
{
    // Without an edit nothing is compared or written, and the document keeps its modified state.
    if (!InformationDialogs.propertiesChanged) return;
    EditableProperty rows[kEditableProperties];
    EditableProperties(rows);
    for (const EditableProperty& row : rows) {
        FixedString<kCommentsCapacity + 1> shown;
        GetDlgItemTextW(dialog, row.control, shown.data(), static_cast<int>(shown.capacity()));
        // The text is read back at full buffer size for this comparison; cutting it to the limit
        // first would make an untouched long text look edited and shorten it.
        if (shown.view() == WideView(row.field, row.capacity).view()) continue;
        FixedString<kCommentsCapacity + 1> text;
        // The count includes the terminator, so limit + 1 keeps up to limit characters: 264 for a
        // title gives at most 263.
        GetDlgItemTextW(dialog, row.control, text.data(), row.limit + 1);
        CopyString(WideSpan(row.field, row.capacity), text);
    }
    // Depends on the change flag alone, so typing a character and deleting it again also marks the
    // document modified.
    SetDocumentModified(true);
}

void InitCitation(HWND dialog)
{
    // The format is the interface's text: its placeholders are filled by
    // the program's own substitution, so a stray one stays as it stands.
    FixedString<kNameCapacity * 2> format;
    LoadUiString(IDS_CITATION_FORMAT, format);
    FixedString<kNameCapacity * 2> text;
    FormatCitation(text, format);
    SetDlgItemTextW(dialog, IDC_INFO_TEXT, text.data());
}

void InitInformationDialog(HWND dialog)
{
    InitHoverButton(dialog, kHelpIcon, IDC_DIALOG_HELP, kHelpButtonKind);
    InformationDialogs.firstFocusPending = 1;
    const int32_t mode = InformationDialogs.mode;
    // The link is looked up by its control, not by mode, so a template without one simply skips
    // this step.
    if (GetDlgItem(dialog, IDC_INFO_LINK)) {
        // Every notice points to the program's own site: that is where the
        // newer version and the word on the run-time are.
        FixedString<kPathField> address;
        if (BuildWebPageAddress(kHomePage, address))
            StaticToURLControl(dialog, IDC_INFO_LINK, address.data());
    }
    // The two notice modes have no branch here: apart from the link, their template supplies all
    // the text.
    if (mode == kAboutBoxMode)
        InitAboutBox(dialog);
    else if (mode == kDocumentPropertiesMode)
        InitDocumentProperties(dialog);
    else if (mode == kCitationMode)
        InitCitation(dialog);
    // Has to come after the filling above, since setting an edit's text can send EN_CHANGE, which
    // raises this flag before the user has touched anything.
    InformationDialogs.propertiesChanged = 0;
}

void RunInformationDialog(HWND owner, int32_t mode, int32_t templateId, int32_t helpId)
{
    InformationDialogs.mode = mode;
    CurrentHelpId = helpId;
    RunDialog(owner, InformationDialogProc, templateId, 0, 0);
}

} // namespace

void FormatCitation(WideSpan destination, WideView format)
{
    FormatWithTextAndInt(destination, format, WideView(ProgramShortVersion), BuildDate.Year);
}

void InitInformationDialogsModule()
{
    // Resets the whole record, including textFileKind and separator, which belong to other
    // dialogs.
    InformationDialogs = InformationDialogsState{};
}
void FreeInformationDialogsModule() {}

void ShowAboutBox(HWND owner)
{
    RunInformationDialog(owner, kAboutBoxMode, IDD_PROGRAM_INFO, kAboutBoxHelpId);
}

void ShowDocumentProperties()
{
    // The dialog reads LastUsedColumn and LastUsedRow while it opens, so they must be current
    // before it runs.
    UpdateUsedExtent();
    RunInformationDialog(MainWindow, kDocumentPropertiesMode, IDD_DOCUMENT_PROPERTIES,
                         kDocumentPropertiesHelpId);
}

void ShowNewerFormatNotice()
{
    RunInformationDialog(MainWindow, kNewerFormatNoticeMode, IDD_NEWER_FORMAT_NOTICE, 0);
}

void ShowCitationDialog()
{
    RunInformationDialog(MainWindow, kCitationMode, IDD_CITATION, 0);
}

void ShowDotNetRequiredNotice()
{
    RunInformationDialog(MainWindow, kRuntimeNoticeMode, IDD_RUNTIME_NOTICE, 0);
}

INT_PTR CALLBACK InformationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // The shared handling sees each message first; what it takes never reaches the code below, and
    // its result is returned unchanged.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, InformationDialogs.mode, result))
        return result;
    if (message == WM_INITDIALOG) {
        InitInformationDialog(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    const int32_t control = LOWORD(wParam);
    switch (control) {
    case IDOK:
        // The edits are read before the dialog is ended; Cancel skips this, so typed changes are
        // dropped.
        if (InformationDialogs.mode == kDocumentPropertiesMode) StoreDocumentProperties(dialog);
        EndDialog(dialog, 1);
        return TRUE;
    case IDCANCEL: EndDialog(dialog, 0); return TRUE;
    case IDC_DIALOG_HELP: ShowHelpTopic(CurrentHelpId); return TRUE;
    default: break;
    }
    // The focus and change handling below is for the four property edits only; other controls and
    // modes are left to the default handling.
    if (InformationDialogs.mode != kDocumentPropertiesMode || !IsEditableProperty(control))
        return FALSE;
    if (HIWORD(wParam) == EN_SETFOCUS && InformationDialogs.firstFocusPending) {
        InformationDialogs.firstFocusPending = 0;
        // The dialog manager selects an edit's whole text when giving it the initial focus, so a
        // first keystroke would replace it. Setting the selection to 0, 0 puts the caret at the
        // start; clearing the flag beforehand leaves later focus changes alone. For a control's
        // notification, lParam is its window handle.
        SendMessageW(reinterpret_cast<HWND>(lParam), EM_SETSEL, 0, 0);
        return TRUE;
    }
    if (HIWORD(wParam) == EN_CHANGE) {
        InformationDialogs.propertiesChanged = 1;
        return TRUE;
    }
    return FALSE;
}
