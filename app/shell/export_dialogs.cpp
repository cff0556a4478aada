/*
 * Runs the graph-size dialog and the save-to-Word dialog, and turns a slide template into a
 * PowerPoint file. Each dialog fills its controls from Options or AppRecord at WM_INITDIALOG and
 * writes the shown settings back on OK. Between those points the graph dialog sends its size
 * edits, up-downs and mode buttons through CoupleExportSize, which recomputes one side from the
 * other. It depends on the file dialog that owns it: the kind shown there and the type selected
 * there decide whether the size is tied to a slide.
 */
#include "app/shell/export_dialogs.h"

#include <algorithm>
#include <cstdint>

#include <string>

#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_runner.h"
#include "app/base/enhanced_edit.h"
#include "app/base/file_layer.h"
#include "app/base/icon_buttons.h"
#include "app/base/input_alerts.h"
#include "app/base/office_loader.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/shell/application_record.h"
#include "app/shell/context_help.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/option_defaults.h"
#include "app/shell/options_area.h"
#include "lang/base_ids.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/common_controls.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/user.h"

// Zero on either side means that no size is recorded, and CoupleFrom then leaves the edits alone.
// The file dialog's hook also writes here when the slide type is selected.
int32_t GraphRecordedSize[2] = {0, 0};

namespace {

constexpr int32_t kHelpIcon = 25;
constexpr int32_t kHelpButtonKind = 2;
constexpr int32_t kLowestWidth = 80, kLowestHeight = 60, kHighestSide = 1200;
// The up-downs step by 5, and by 50 once an arrow has been held a second.
constexpr UDACCEL kSteps[] = {{0, 5}, {1, 50}};

// The size field edited last, for the program's lifetime; at start the
// height.
int32_t g_lastEdited = IDC_EXPORT_HEIGHT;

bool Checked(HWND dialog, int32_t button) { return IsDlgButtonChecked(dialog, button) == BST_CHECKED; }

// Free size is the fallback, so a dialog with no mode button checked also counts as mode 3.
int32_t ModeOf(HWND dialog)
{
    if (Checked(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS)) return 1;
    if (Checked(dialog, IDC_EXPORT_KEEP_FOUR_THIRDS)) return 2;
    return 3;
}

// The edit's whole number; false for any other text.
bool ReadSize(HWND dialog, int32_t edit, int64_t& value)
{
    BOOL ok = FALSE;
    // The last FALSE asks for an unsigned number, so a minus sign, an empty edit or a number
    // beyond UINT all clear ok.
    const UINT read = GetDlgItemInt(dialog, edit, &ok, FALSE);
    if (!ok) return false;
    value = read;
    return true;
}

void WriteSize(HWND dialog, int32_t edit, int64_t value)
{
    // A coupled side can outgrow the edit's range: in mode 2 a height of 4294967295 gives a width
    // of 5726623060, which is written as 2147483647.
    const int64_t saturated = std::clamp<int64_t>(value, 0, INT32_MAX);
    SetDlgItemInt(dialog, edit, static_cast<UINT>(saturated), FALSE);
}

// a × b ÷ c rounded half away from zero, as MulDiv.
int64_t Rounded(int64_t a, int64_t b, int64_t c) { return (a * b + c / 2) / c; }

// From the given side to the other. exact: by the ratio as MulDiv rounds
// it, else truncated.
void CoupleFrom(HWND dialog, int32_t side, int32_t mode, bool rounded)
{
    const bool fromWidth = side == IDC_EXPORT_WIDTH;
    int64_t value = 0;
    // An unreadable side leaves the other edit as it stands, so clearing one field does not wipe
    // its partner.
    if (!ReadSize(dialog, side, value)) return;
    int64_t num = 0, den = 0; // the other side := value × num ÷ den
    if (mode == 1) {
        // Widened to 64 bits for the product below: the largest UINT times the largest int32_t,
        // plus half the divisor, still fits in int64_t.
        const int64_t width = GraphRecordedSize[0], height = GraphRecordedSize[1];
        // A graph without a recorded size has no proportion to keep.
        if (width <= 0 || height <= 0) return;
        // With a recorded size of 800 by 600, a width of 400 gives 400 × 600 ÷ 800 = 300, and a
        // height of 300 gives back 400.
        num = fromWidth ? height : width;
        den = fromWidth ? width : height;
    } else {
        num = fromWidth ? 3 : 4;
        den = fromWidth ? 4 : 3;
    }
    // In mode 2 a height of 200 gives 200 × 4 ÷ 3 = 266.67, so the width becomes 267 when rounded
    // and 266 when truncated.
    const int64_t other = rounded ? Rounded(value, num, den) : value * num / den;
    // The dialog procedure couples on EN_KILLFOCUS and not on a change of text, so this write does
    // not start a coupling back.
    WriteSize(dialog, fromWidth ? IDC_EXPORT_HEIGHT : IDC_EXPORT_WIDTH, other);
}

void InitExportGraphOptions(HWND dialog)
{
    InitHoverButton(dialog, kHelpIcon, IDC_DIALOG_HELP, kHelpButtonKind);
    const int32_t mode = Options.ExportSizeMode;
    // A stored mode other than 1 or 2 shows as free size, matching the fallback in ModeOf.
    const int32_t button = mode == 1   ? IDC_EXPORT_KEEP_GRAPH_PROPORTIONS
                           : mode == 2 ? IDC_EXPORT_KEEP_FOUR_THIRDS
                                       : IDC_EXPORT_FREE_SIZE;
    // CheckRadioButton clears every button whose id lies between the first and last given, so the
    // three mode ids must stay consecutive, with these two at the ends.
    CheckRadioButton(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, IDC_EXPORT_FREE_SIZE, button);
    SetDlgItemInt(dialog, IDC_EXPORT_WIDTH, Options.ExportGraphPixels[0], FALSE);
    SetDlgItemInt(dialog, IDC_EXPORT_HEIGHT, Options.ExportGraphPixels[1], FALSE);
    // The ranges bound what the arrows can reach; ReadSize does not compare a typed number with
    // them.
    SendDlgItemMessageW(dialog, IDC_EXPORT_WIDTH_SPIN, UDM_SETRANGE32, kLowestWidth, kHighestSide);
    SendDlgItemMessageW(dialog, IDC_EXPORT_HEIGHT_SPIN, UDM_SETRANGE32, kLowestHeight, kHighestSide);
    // UDM_SETACCEL takes the number of steps in wParam and the array in lParam. The const_cast is
    // there because the cast to LPARAM cannot carry const.
    for (const int32_t spin : {IDC_EXPORT_WIDTH_SPIN, IDC_EXPORT_HEIGHT_SPIN})
        SendDlgItemMessageW(dialog, spin, UDM_SETACCEL, std::size(kSteps),
                            reinterpret_cast<LPARAM>(const_cast<UDACCEL*>(kSteps)));
    SetDlgItemInt(dialog, IDC_EXPORT_RESOLUTION, Options.ExportResolution, FALSE);
    for (const int32_t edit : {IDC_EXPORT_WIDTH, IDC_EXPORT_HEIGHT, IDC_EXPORT_RESOLUTION})
        EnhanceDialogEdit(dialog, edit);
    // Must follow the filling of both size edits, which the coupling reads. Passing the button's
    // id makes it start from g_lastEdited, which survives from an earlier opening of this dialog.
    if (mode == 1 || mode == 2) CoupleExportSize(dialog, button);
    // A slide is always 4:3.
    const HWND owner = GetParent(dialog);
    // The combo box counts from 0 and filter indexes from 1, hence the subtraction. This works
    // only when the owner is the system file dialog itself, since cmb1 is looked up in it.
    if (owner && FileDialogKindShown() == kExportGraphFile &&
        SendDlgItemMessageW(owner, cmb1, CB_GETCURSEL, 0, 0) == static_cast<LRESULT>(kSlideFilterIndex - 1)) {
        // Overrides the stored mode chosen above. With the other two buttons disabled, OK then
        // stores mode 2.
        CheckRadioButton(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, IDC_EXPORT_FREE_SIZE,
                         IDC_EXPORT_KEEP_FOUR_THIRDS);
        EnableWindow(GetDlgItem(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_EXPORT_FREE_SIZE), FALSE);
        // Couples from the width whatever was edited last, and makes the width the last edited
        // side: a width of 960 sets the height to 720.
        CoupleExportSize(dialog, IDC_EXPORT_WIDTH);
    }
}

void AcceptExportGraphOptions(HWND dialog)
{
    Options.ExportSizeMode = static_cast<uint16_t>(ModeOf(dialog));
    int64_t width = 0, height = 0;
    // The two sides are stored together or not at all; one unreadable edit keeps the earlier pair,
    // while the mode above is stored either way.
    if (ReadSize(dialog, IDC_EXPORT_WIDTH, width) && ReadSize(dialog, IDC_EXPORT_HEIGHT, height)) {
        Options.ExportGraphPixels[0] = static_cast<uint32_t>(std::min<int64_t>(width, INT32_MAX));
        Options.ExportGraphPixels[1] = static_cast<uint32_t>(std::min<int64_t>(height, INT32_MAX));
    }
    int64_t resolution = 0;
    // An unreadable or out-of-range resolution is replaced, not moved to the nearest bound: 50 and
    // 9601 both become 600, while 96 and 9600 are kept.
    if (!ReadSize(dialog, IDC_EXPORT_RESOLUTION, resolution) || resolution < kLowestExportResolution ||
        resolution > kHighestExportResolution)
        resolution = kDefaultExportResolution;
    Options.ExportResolution = static_cast<uint32_t>(resolution);
    // Comes last, when mode, size and resolution are all in Options.
    PassGraphOptions();
}

} // namespace

void CoupleExportSize(HWND dialog, int32_t controlId)
{
    // Noted before the mode is looked at, so an edit made in free size still decides which side is
    // kept when a ratio is chosen later.
    if (controlId == IDC_EXPORT_WIDTH || controlId == IDC_EXPORT_HEIGHT) g_lastEdited = controlId;
    const int32_t mode = ModeOf(dialog);
    if (mode == 3) return;
    if (controlId == IDC_EXPORT_WIDTH || controlId == IDC_EXPORT_HEIGHT) {
        // Leaving an edit rounds in mode 2 and truncates in mode 1: a width of 333 gives 250 at
        // 4:3, but 249 for a graph recorded as 800 by 600.
        CoupleFrom(dialog, controlId, mode, mode == 2);
    } else if (controlId == IDC_EXPORT_KEEP_GRAPH_PROPORTIONS && mode == 1) {
        // A mode button has no size of its own, so the side edited last is kept and the other is
        // recomputed, truncated.
        CoupleFrom(dialog, g_lastEdited, 1, false);
    } else if (controlId == IDC_EXPORT_KEEP_FOUR_THIRDS && mode == 2) {
        CoupleFrom(dialog, g_lastEdited, 2, false);
    }
}

void RunExportGraphOptionsDialog(HWND owner)
{
    // CurrentHelpId is shared by all dialogs. The owner's id is kept here and put back afterwards,
    // so that help in the owner still finds its own topic.
    const int32_t earlierHelpId = CurrentHelpId;
    CurrentHelpId = kExportGraphOptionsHelpId;
    RunDialog(owner, ExportGraphOptionsDialogProc, IDD_EXPORT_GRAPH_OPTIONS, 0, 0);
    CurrentHelpId = earlierHelpId;
}

INT_PTR CALLBACK ExportGraphOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    // The common routing sees each message first; what it handles never reaches the switch below.
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kExportGraphOptionsSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitExportGraphOptions(dialog); return TRUE;
    case WM_VSCROLL: {
        // An up-down moved its edit.
        const HWND spin = reinterpret_cast<HWND>(lParam);
        // WM_VSCROLL carries a null handle when it comes from a window's own scroll bar; id 0 then
        // matches neither up-down.
        const int32_t id = spin ? GetDlgCtrlID(spin) : 0;
        // The edit's id is passed instead of the up-down's, because CoupleExportSize recognises
        // only edits and mode buttons.
        if (id == IDC_EXPORT_WIDTH_SPIN) CoupleExportSize(dialog, IDC_EXPORT_WIDTH);
        if (id == IDC_EXPORT_HEIGHT_SPIN) CoupleExportSize(dialog, IDC_EXPORT_HEIGHT);
        return TRUE;
    }
    case WM_COMMAND: {
        const int32_t id = LOWORD(wParam);
        switch (id) {
        case IDOK:
            AcceptExportGraphOptions(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_DIALOG_HELP: ShowHelpTopic(kExportGraphOptionsHelpId); return TRUE;
        case IDC_EXPORT_WIDTH:
        case IDC_EXPORT_HEIGHT:
            // Waiting until the field loses the focus keeps a half-typed number from rewriting the
            // other side.
            if (HIWORD(wParam) == EN_KILLFOCUS) CoupleExportSize(dialog, id);
            return TRUE;
        case IDC_EXPORT_KEEP_GRAPH_PROPORTIONS:
        case IDC_EXPORT_KEEP_FOUR_THIRDS:
        case IDC_EXPORT_FREE_SIZE:
            if (HIWORD(wParam) == BN_CLICKED) CoupleExportSize(dialog, id);
            return TRUE;
        default: return FALSE;
        }
    }
    default: return FALSE;
    }
}

namespace {

// The path edit takes one unit more than a path may have, so that a path
// too long is seen and refused rather than cut.
constexpr uint32_t kWordPathLimit = 261;
// Holds the 261 units the edit accepts and the closing null, so AcceptSaveToWord can tell a path
// of 261 units from one of 260.
constexpr uint32_t kWordPathCapacity = kWordPathLimit + 1;
constexpr uint32_t kQuestionCapacity = 1024;

void InitSaveToWord(HWND dialog)
{
    InitHoverButton(dialog, kHelpIcon, IDC_DIALOG_HELP, kHelpButtonKind);
    // The limit applies to typing and pasting, not to text the program sets.
    SendDlgItemMessageW(dialog, IDC_WORD_PATH, EM_LIMITTEXT, kWordPathLimit, 0);
    SetDlgItemTextW(dialog, IDC_WORD_PATH, AppRecord.WordExportFile);
    // The positions are fixed: 0 is append, 1 landscape, 2 date stamp, each on when nonzero.
    // AcceptSaveToWord writes them in the same order.
    const uint8_t* choices = Options.WordDocumentChoices;
    CheckRadioButton(dialog, IDC_WORD_CREATE, IDC_WORD_APPEND, choices[0] ? IDC_WORD_APPEND : IDC_WORD_CREATE);
    CheckRadioButton(dialog, IDC_WORD_PORTRAIT, IDC_WORD_LANDSCAPE,
                     choices[1] ? IDC_WORD_LANDSCAPE : IDC_WORD_PORTRAIT);
    CheckDlgButton(dialog, IDC_WORD_DATE_STAMP, choices[2] ? BST_CHECKED : BST_UNCHECKED);
    EnhanceDialogEdit(dialog, IDC_WORD_PATH);
}

void BrowseForWordDocument(HWND dialog)
{
    WCHAR name[kPathField] = {};
    GetDlgItemTextW(dialog, IDC_WORD_PATH, name, kPathField);
    uint32_t filterIndex = 1;
    // DocumentFolder is handed over in place: RunFileDialog adjusts it before the dialog opens,
    // even if the user then cancels, and sets it to the chosen file's folder on success.
    if (RunFileDialog(dialog, kSaveWordDocument, WideSpan(AppRecord.DocumentFolder), WideSpan(name), filterIndex))
        SetDlgItemTextW(dialog, IDC_WORD_PATH, name);
}

// OK: true when the choices were stored and the dialog may end.
bool AcceptSaveToWord(HWND dialog)
{
    WCHAR path[kWordPathCapacity] = {};
    GetDlgItemTextW(dialog, IDC_WORD_PATH, path, kWordPathCapacity);
    const uint32_t length = WideView(path).length();
    if (length == 0) {
        AlertDialogItem(dialog, IDC_WORD_PATH, IDS_WORD_PATH_MISSING, IDC_WORD_PATH);
        return false;
    }
    if (length >= kPathField) {
        // The record holds 260 units: a longer path is refused, never cut
        // into the name of some other file.
        WCHAR format[kQuestionCapacity] = {};
        WCHAR text[kQuestionCapacity] = {};
        LoadUiString(IDS_FILE_DIALOG_PATH_TOO_LONG, WideSpan(format));
        FormatWithInt(WideSpan(text), WideView(format), static_cast<int32_t>(kPathField - 1));
        AlertDialogItemWithText(dialog, IDC_WORD_PATH, WideView(text), 0, IDC_WORD_PATH);
        return false;
    }
    const bool append = Checked(dialog, IDC_WORD_APPEND);
    // Looked up once for both questions below, of which at most one can apply. No and Cancel both
    // return to the open dialog.
    const bool exists = DiskFileExists(WideView(path));
    if (!append && exists) {
        WCHAR question[kQuestionCapacity] = {};
        LoadUiString(IDS_QUESTION_25, WideSpan(question));
        if (ShowMessageBox(dialog, WideView(question), MB_YESNOCANCEL | MB_ICONEXCLAMATION) != IDYES) return false;
    }
    if (append && !exists && AskAppendToMissingDocument(dialog, WideView(path)) != IDYES) return false;
    // Storing starts only after the last check that can refuse, so a refused OK leaves the
    // document name and the choices unchanged.
    CopyString(WideSpan(AppRecord.WordExportFile), WideView(path));
    Options.WordDocumentChoices[0] = append ? 1 : 0;
    Options.WordDocumentChoices[1] = Checked(dialog, IDC_WORD_LANDSCAPE) ? 1 : 0;
    Options.WordDocumentChoices[2] = Checked(dialog, IDC_WORD_DATE_STAMP) ? 1 : 0;
    return true;
}

// The shared library's slide template, or an empty view when it is missing.
std::basic_string_view<uint8_t> SlideTemplate()
{
    HRSRC found = FindResourceW(SharedResourceLibrary, MAKEINTRESOURCEW(IDR_SLIDE_TEMPLATE),
                                MAKEINTRESOURCEW(RT_QV_SHARED_FILE));
    if (!found) return {};
    // Resource memory belongs to the loaded library: the view needs no freeing, and stays valid
    // only while that library is loaded. A failed load gives null and ends as an empty view.
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(SharedResourceLibrary, found)));
    return bytes ? std::basic_string_view<uint8_t>(bytes, SizeofResource(SharedResourceLibrary, found))
                 : std::basic_string_view<uint8_t>();
}

// A name beside the target that nothing has yet.
std::u16string FreeNameBeside(std::u16string_view target)
{
    // For "g.pptx" it tries "g.pptx.~qv1", then "g.pptx.~qv2", up to 999, and then gives an empty
    // name. Staying in the target's folder lets the later move be a plain rename.
    for (int n = 1; n < 1000; ++n) {
        std::u16string name(target);
        name += u".~qv";
        for (const char digit : std::to_string(n)) name += static_cast<char16_t>(digit);
        // This value is returned for any failed lookup, a missing folder included, so only the
        // creation in WriteTemplate shows whether the name can be used.
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
    }
    return {};
}

bool WriteTemplate(const std::u16string& name, std::basic_string_view<uint8_t> bytes)
{
    FileRecord* file = CreateWorkFile(WideView(std::u16string_view(name)), FILE_ATTRIBUTE_NORMAL, false);
    if (!file) return false;
    const bool written = WriteFileBytes(file, bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
    // The close stands first so that it runs even after a short write; a failed close counts as a
    // failed write. The caller deletes what is left.
    return CloseDiskFile(file) && written;
}

} // namespace

bool RunSaveToWordDialog(HWND owner)
{
    const int32_t earlierHelpId = CurrentHelpId;
    CurrentHelpId = kSaveToWordHelpId;
    const int32_t result = RunDialog(owner, SaveToWordDialogProc, IDD_SAVE_TO_WORD, 0, 0);
    CurrentHelpId = earlierHelpId;
    // EndDialog passes 1 only after AcceptSaveToWord has stored everything; any other result
    // counts as not accepted.
    return result == 1;
}

INT_PTR CALLBACK SaveToWordDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kSaveToWordSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitSaveToWord(dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (AcceptSaveToWord(dialog)) EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_DIALOG_HELP: ShowHelpTopic(kSaveToWordHelpId); return TRUE;
        case IDC_WORD_BROWSE: BrowseForWordDocument(dialog); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

int32_t AskAppendToMissingDocument(HWND owner, WideView path)
{
    WCHAR format[kQuestionCapacity] = {};
    WCHAR question[kQuestionCapacity] = {};
    LoadUiString(IDS_APPEND_TO_MISSING_DOCUMENT_QUESTION, WideSpan(format));
    FormatWithText(WideSpan(question), WideView(format), path);
    return ShowMessageBox(owner, WideView(question), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
}

bool ExportGraphToPowerPoint(WideView target, WideView picture, WideView thumbnail)
{
    if (!EnsureOfficeLibraryLoaded(true, IDS_OFFICE_POWERPOINT_EXPORT_FAILED)) return false;
    const pptxReplaceImageProc replace = GetOfficeEntryPoints().pptxReplaceImage;
    if (!replace) return false;
    const std::basic_string_view<uint8_t> slide = SlideTemplate();
    const std::u16string targetName(target.view());
    // Tested before any file is made, so the returns up to here have nothing to delete.
    if (slide.empty() || targetName.empty()) return false;
    // The slide is made under a name of its own beside the target, so that
    // a failure leaves the chosen file (perhaps an earlier presentation)
    // as it was, and is put over the target only when it is complete.
    const std::u16string work = FreeNameBeside(targetName);
    if (work.empty()) return false;
    if (!WriteTemplate(work, slide)) {
        DeleteDiskFile(WideView(std::u16string_view(work)));
        return false;
    }
    // The library call needs null-terminated names, so the views are copied into strings that live
    // until it returns.
    const std::u16string pictureName(picture.view());
    const std::u16string thumbnailName(thumbnail.view());
    // The move runs only after the library reports success, and replaces an existing target in one
    // step.
    const bool made = replace(work.c_str(), pictureName.c_str(), thumbnailName.c_str()) != 0 &&
                      MoveFileExW(work.c_str(), targetName.c_str(), MOVEFILE_REPLACE_EXISTING);
    // After a successful move the working name is gone, so only a failure has something to delete.
    if (!made) DeleteDiskFile(WideView(std::u16string_view(work)));
    return made;
}
