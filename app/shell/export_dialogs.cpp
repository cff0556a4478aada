#include "app/shell/export_dialogs.h"

#include <algorithm>
#include <cstdint>

#include "app/base/dialog_runner.h"
#include "app/base/enhanced_edit.h"
#include "app/base/icon_buttons.h"
#include "app/shell/context_help.h"
#include "app/shell/file_dialogs.h"
#include "app/shell/option_defaults.h"
#include "app/shell/options_area.h"
#include "lang/resource_ids.h"
#include "platform/common_controls.h"
#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/user.h"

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
    const UINT read = GetDlgItemInt(dialog, edit, &ok, FALSE);
    if (!ok) return false;
    value = read;
    return true;
}

void WriteSize(HWND dialog, int32_t edit, int64_t value)
{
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
    if (!ReadSize(dialog, side, value)) return;
    int64_t num = 0, den = 0; // the other side := value × num ÷ den
    if (mode == 1) {
        const int64_t width = GraphRecordedSize[0], height = GraphRecordedSize[1];
        // A graph without a recorded size has no proportion to keep.
        if (width <= 0 || height <= 0) return;
        num = fromWidth ? height : width;
        den = fromWidth ? width : height;
    } else {
        num = fromWidth ? 3 : 4;
        den = fromWidth ? 4 : 3;
    }
    const int64_t other = rounded ? Rounded(value, num, den) : value * num / den;
    WriteSize(dialog, fromWidth ? IDC_EXPORT_HEIGHT : IDC_EXPORT_WIDTH, other);
}

void InitExportGraphOptions(HWND dialog)
{
    InitHoverButton(dialog, kHelpIcon, IDC_DIALOG_HELP, kHelpButtonKind);
    const int32_t mode = Options.ExportSizeMode;
    const int32_t button = mode == 1   ? IDC_EXPORT_KEEP_GRAPH_PROPORTIONS
                           : mode == 2 ? IDC_EXPORT_KEEP_FOUR_THIRDS
                                       : IDC_EXPORT_FREE_SIZE;
    CheckRadioButton(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, IDC_EXPORT_FREE_SIZE, button);
    SetDlgItemInt(dialog, IDC_EXPORT_WIDTH, Options.ExportGraphPixels[0], FALSE);
    SetDlgItemInt(dialog, IDC_EXPORT_HEIGHT, Options.ExportGraphPixels[1], FALSE);
    SendDlgItemMessageW(dialog, IDC_EXPORT_WIDTH_SPIN, UDM_SETRANGE32, kLowestWidth, kHighestSide);
    SendDlgItemMessageW(dialog, IDC_EXPORT_HEIGHT_SPIN, UDM_SETRANGE32, kLowestHeight, kHighestSide);
    for (const int32_t spin : {IDC_EXPORT_WIDTH_SPIN, IDC_EXPORT_HEIGHT_SPIN})
        SendDlgItemMessageW(dialog, spin, UDM_SETACCEL, std::size(kSteps),
                            reinterpret_cast<LPARAM>(const_cast<UDACCEL*>(kSteps)));
    SetDlgItemInt(dialog, IDC_EXPORT_RESOLUTION, Options.ExportResolution, FALSE);
    for (const int32_t edit : {IDC_EXPORT_WIDTH, IDC_EXPORT_HEIGHT, IDC_EXPORT_RESOLUTION})
        EnhanceDialogEdit(dialog, edit);
    if (mode == 1 || mode == 2) CoupleExportSize(dialog, button);
    // A slide is always 4:3.
    const HWND owner = GetParent(dialog);
    if (owner && FileDialogKindShown() == kExportGraphFile &&
        SendDlgItemMessageW(owner, cmb1, CB_GETCURSEL, 0, 0) == static_cast<LRESULT>(kSlideFilterIndex - 1)) {
        CheckRadioButton(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS, IDC_EXPORT_FREE_SIZE,
                         IDC_EXPORT_KEEP_FOUR_THIRDS);
        EnableWindow(GetDlgItem(dialog, IDC_EXPORT_KEEP_GRAPH_PROPORTIONS), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_EXPORT_FREE_SIZE), FALSE);
        CoupleExportSize(dialog, IDC_EXPORT_WIDTH);
    }
}

void AcceptExportGraphOptions(HWND dialog)
{
    Options.ExportSizeMode = static_cast<uint16_t>(ModeOf(dialog));
    int64_t width = 0, height = 0;
    if (ReadSize(dialog, IDC_EXPORT_WIDTH, width) && ReadSize(dialog, IDC_EXPORT_HEIGHT, height)) {
        Options.ExportGraphPixels[0] = static_cast<uint32_t>(std::min<int64_t>(width, INT32_MAX));
        Options.ExportGraphPixels[1] = static_cast<uint32_t>(std::min<int64_t>(height, INT32_MAX));
    }
    int64_t resolution = 0;
    if (!ReadSize(dialog, IDC_EXPORT_RESOLUTION, resolution) || resolution < kLowestExportResolution ||
        resolution > kHighestExportResolution)
        resolution = kDefaultExportResolution;
    Options.ExportResolution = static_cast<uint32_t>(resolution);
    PassGraphOptions();
}

} // namespace

void CoupleExportSize(HWND dialog, int32_t controlId)
{
    if (controlId == IDC_EXPORT_WIDTH || controlId == IDC_EXPORT_HEIGHT) g_lastEdited = controlId;
    const int32_t mode = ModeOf(dialog);
    if (mode == 3) return;
    if (controlId == IDC_EXPORT_WIDTH || controlId == IDC_EXPORT_HEIGHT) {
        CoupleFrom(dialog, controlId, mode, mode == 2);
    } else if (controlId == IDC_EXPORT_KEEP_GRAPH_PROPORTIONS && mode == 1) {
        CoupleFrom(dialog, g_lastEdited, 1, false);
    } else if (controlId == IDC_EXPORT_KEEP_FOUR_THIRDS && mode == 2) {
        CoupleFrom(dialog, g_lastEdited, 2, false);
    }
}

void RunExportGraphOptionsDialog(HWND owner)
{
    const int32_t earlierHelpId = CurrentHelpId;
    CurrentHelpId = kExportGraphOptionsHelpId;
    RunDialog(owner, ExportGraphOptionsDialogProc, IDD_EXPORT_GRAPH_OPTIONS, 0, 0);
    CurrentHelpId = earlierHelpId;
}

INT_PTR CALLBACK ExportGraphOptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, kExportGraphOptionsSlot, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitExportGraphOptions(dialog); return TRUE;
    case WM_VSCROLL: {
        // An up-down moved its edit.
        const HWND spin = reinterpret_cast<HWND>(lParam);
        const int32_t id = spin ? GetDlgCtrlID(spin) : 0;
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
