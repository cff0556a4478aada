// The colour, font, print, print-setup and page-setup dialogs. Each is a
// dialog of the layer, made as a template in memory, that tests answer as
// any modal dialog (under the QV_DIALOG_... id of its kind); under a display
// host the desktop's chooser is shown instead. Either way the caller's
// record is written only when the user confirms.
#include "platform/user/choose_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/common_dialogs.h"
#include "platform/controls.h"
#include "platform/core/text.h"
#include "platform/dialog_testing.h"
#include "platform/memory.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/file_dialog.h"

using qvplatform::WideView;

namespace {

// Null means that the layer's own dialog runs; a chooser that is set takes its place. PrintDlgW
// and PageSetupDlgW share g_printChooser and tell it which dialog is wanted through request.kind.
qvplatform::ColorChooser g_colorChooser = nullptr;
qvplatform::FontChooser g_fontChooser = nullptr;
qvplatform::PrintChooser g_printChooser = nullptr;

// The public functions call this with 0 before anything else, so that an error of an earlier call
// is not taken for one of this call. A cancelled dialog returns FALSE with the error still 0.
void SetError(DWORD error) { qvplatform::SetCommonDialogError(error); }

// ---- templates ----------------------------------------------------------

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082, kCombo = 0x0085;

// One control of a template, placed in dialog units. The helpers below and some item lists fill it
// by position, so the order of the fields matters.
struct Item {
    DWORD style;
    short x, y, cx, cy;
    DWORD id;
    WORD classOrdinal;
    std::u16string text;
};

// Writes an extended dialog template field by field, in the fixed order the format demands:
// header, style, item count, rectangle, menu, class, title, font, then the controls. A field left
// out or written in another width shifts everything after it.
std::vector<BYTE> Template(const std::u16string& title, short cx, short cy, const std::vector<Item>& items)
{
    qvplatform::DialogTemplateWriter w;
    w.Word(1);
    // With the version word 1 before it, this signature marks the extended form; a plain template
    // would begin with its style here.
    w.Word(0xFFFF);
    w.Dword(0);
    w.Dword(0);
    w.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_VISIBLE);
    // The count has to equal the number of items written below, since the reader of the template
    // has no other way to find the end.
    w.Word(static_cast<WORD>(items.size()));
    // The position is 0, 0 because DS_CENTER places the dialog.
    w.Word(0);
    w.Word(0);
    w.Word(static_cast<WORD>(cx));
    w.Word(static_cast<WORD>(cy));
    // Two zero words: no menu, and the default dialog class.
    w.Word(0);
    w.Word(0);
    w.Text(title);
    // The font fields from here to the face name belong to the template only because the style has
    // DS_SETFONT; the two must be kept or dropped together.
    w.Word(8);
    w.Word(FW_NORMAL);
    // The italic flag and the character set are single bytes, so they go straight into the buffer
    // and not through Word.
    w.Bytes().push_back(0);
    w.Bytes().push_back(DEFAULT_CHARSET);
    w.Text(u"MS Shell Dlg");
    for (const Item& i : items) w.Item(i.style, i.x, i.y, i.cx, i.cy, i.id, i.classOrdinal, i.text);
    w.Align();
    return std::move(w.Bytes());
}

// The text is 8 units high and a field 12, so y + 2 centres a label on a field given the same y.
// The id is -1 because no code addresses a label. An & in the text marks a mnemonic that leads to
// the next control able to take the focus, so a label goes directly before its field.
Item Label(short x, short y, short cx, std::u16string text)
{
    return {SS_LEFT, x, static_cast<short>(y + 2), cx, 8, static_cast<DWORD>(-1), kStatic, std::move(text)};
}

Item Field(short x, short y, short cx, DWORD id)
{
    return {WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, x, y, cx, 12, id, kEdit, u""};
}

// The height of 100 is that of the opened list, not of the closed box. An editable list is read
// back as text with ItemText, the other kind by the index of its selection, so entries must keep
// the order in which they were added; no sorting style is set.
Item List(short x, short y, short cx, DWORD id, bool editable = false)
{
    return {static_cast<DWORD>((editable ? CBS_DROPDOWN : CBS_DROPDOWNLIST) | WS_VSCROLL | WS_TABSTOP), x, y, cx, 100, id,
            kCombo, u""};
}

Item Check(short x, short y, short cx, DWORD id, std::u16string text, bool group = false)
{
    return {static_cast<DWORD>(BS_AUTOCHECKBOX | WS_TABSTOP | (group ? WS_GROUP : 0)), x, y, cx, 10, id, kButton,
            std::move(text)};
}

// The first button of a run passes group = true: WS_GROUP starts the run, and its WS_TABSTOP lets
// Tab reach it, after which the arrow keys move within it. The run lasts until the next control
// with WS_GROUP.
Item Radio(short x, short y, short cx, DWORD id, std::u16string text, bool group = false)
{
    return {static_cast<DWORD>(BS_AUTORADIOBUTTON | (group ? WS_GROUP | WS_TABSTOP : 0)), x, y, cx, 10, id, kButton,
            std::move(text)};
}

// Places both buttons from the right edge: with right = 220, OK covers 116 to 166 and Cancel 170
// to 220. WS_GROUP on OK also ends a run of radio buttons begun earlier in the list.
void AddButtons(std::vector<Item>& items, short right, short y)
{
    items.push_back({BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, static_cast<short>(right - 104), y, 50, 14, IDOK,
                     kButton, u"OK"});
    items.push_back({BS_PUSHBUTTON | WS_TABSTOP, static_cast<short>(right - 50), y, 50, 14, IDCANCEL, kButton,
                     u"Cancel"});
}

// Runs the layer's dialog; IDOK when the user confirmed.
INT_PTR RunLayerDialog(const std::vector<BYTE>& bytes, HWND owner, DLGPROC procedure, void* state, UINT answerId)
{
    // The state pointer reaches the procedure as the lParam of WM_INITDIALOG. The call is modal,
    // so the state and the template bytes may live on the caller's stack.
    return qvplatform::DialogBoxIndirectAnsweredAs(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                                                    procedure, reinterpret_cast<LPARAM>(state), answerId);
}

// Gives a dialog procedure its state, and must be called for each message before anything else.
// The pointer is stored at WM_INITDIALOG; messages that come earlier find an empty slot and get
// null, which the procedures answer with FALSE.
template <typename State> State* StateOf(HWND dialog, UINT message, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return reinterpret_cast<State*>(lParam);
    }
    return reinterpret_cast<State*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

std::u16string ItemText(HWND dialog, int id)
{
    // Holds at most 511 characters and a terminator; longer text is cut. The zeroed buffer makes a
    // failed read come back as an empty string.
    WCHAR buffer[512] = {};
    GetDlgItemTextW(dialog, id, buffer, 512);
    return buffer;
}

// A number typed into a field; false when the field holds none.
bool FieldNumber(HWND dialog, int id, double& value)
{
    // The whole text has to be a number, with trailing spaces allowed: "12 " gives 12, while
    // "12pt", an empty field and "inf" are refused. On false, value is left as it was.
    const std::string text = qvplatform::ToUtf8(ItemText(dialog, id));
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // An end still at the start of the text means that strtod converted nothing.
    if (text.empty() || end == text.c_str() || !std::isfinite(v)) return false;
    while (*end == ' ') ++end;
    if (*end) return false;
    value = v;
    return true;
}

// Rounds to two decimals and lets %g drop the zeros at the end: 25.4 gives "25.4", 12.0 gives "12"
// and 2.456 gives "2.46". It uses the same C locale for the decimal sign as strtod in FieldNumber,
// so what is shown can be read back.
std::u16string NumberText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", std::round(value * 100) / 100);
    return qvplatform::FromUtf8(buffer);
}

// The result is above zero in every case, with 96 as the fallback, which matters because
// ChooseFontW divides by it.
int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// Hooks and templates of the caller's own are not offered by these dialogs.
bool RefuseCustomisation(DWORD flags, DWORD customising)
{
    // True means that the call is refused and the caller must return FALSE. The error set here
    // lets the program tell this from a dialog the user cancelled.
    if (!(flags & customising)) return false;
    SetError(CDERR_DIALOGFAILURE);
    return true;
}

// ---- the colour dialog --------------------------------------------------

struct ColorState {
    // The dialog works on this copy, and ChooseColorW writes it to the caller's record after OK.
    // Cancelling therefore drops the added custom colours as well.
    COLORREF colour = 0;
    std::array<COLORREF, 16> custom{};
    // Counts the additions of one dialog. The slot is the count modulo 16, so the first colour
    // added replaces slot 0 and the seventeenth replaces it again.
    size_t nextCustom = 0;
};

// Reads the three fields without ever refusing: a field with no valid number counts as 0, and a
// value above 255 as 255, so "300" gives 255.
COLORREF TypedColour(HWND dialog)
{
    const auto channel = [&](int id) {
        BOOL ok = FALSE;
        const UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
        return ok ? static_cast<BYTE>(std::min<UINT>(v, 255)) : BYTE{0};
    };
    return RGB(channel(COLOR_RED), channel(COLOR_GREEN), channel(COLOR_BLUE));
}

// Fills the fields from the state at the start and reads them back on OK. Returning FALSE for the
// rest leaves those messages to the default handling of the dialog manager.
INT_PTR CALLBACK ColorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ColorState* s = StateOf<ColorState>(dialog, message, lParam);
    if (!s) return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        SetDlgItemInt(dialog, COLOR_RED, GetRValue(s->colour), FALSE);
        SetDlgItemInt(dialog, COLOR_GREEN, GetGValue(s->colour), FALSE);
        SetDlgItemInt(dialog, COLOR_BLUE, GetBValue(s->colour), FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case COLOR_ADD: s->custom[s->nextCustom++ % s->custom.size()] = TypedColour(dialog); return TRUE;
        case IDOK:
            // The fields are read before EndDialog, while the controls still exist.
            s->colour = TypedColour(dialog);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// ---- the font dialog ----------------------------------------------------

struct NamedColour {
    const char16_t* name;
    COLORREF colour;
};

// The position in this table is also the index in the dialog's colour list, so the list must be
// filled in this order and FontDialogProc can map a selection straight back to a colour.
const NamedColour kColours[] = {
    {u"Black", RGB(0, 0, 0)},       {u"Maroon", RGB(128, 0, 0)},    {u"Green", RGB(0, 128, 0)},
    {u"Olive", RGB(128, 128, 0)},   {u"Navy", RGB(0, 0, 128)},      {u"Purple", RGB(128, 0, 128)},
    {u"Teal", RGB(0, 128, 128)},    {u"Gray", RGB(128, 128, 128)},  {u"Silver", RGB(192, 192, 192)},
    {u"Red", RGB(255, 0, 0)},       {u"Lime", RGB(0, 255, 0)},      {u"Yellow", RGB(255, 255, 0)},
    {u"Blue", RGB(0, 0, 255)},      {u"Fuchsia", RGB(255, 0, 255)}, {u"Aqua", RGB(0, 255, 255)},
    {u"White", RGB(255, 255, 255)},
};
constexpr int kColourCount = static_cast<int>(sizeof kColours / sizeof kColours[0]);

// Working copy for the font dialog. The font's height is not kept up to date while the dialog
// runs; the size lives in pointTenths, and ChooseFontW turns it into lfHeight at the end.
struct FontState {
    // The procedure only reads the flags and size limits through this; the record itself is
    // written by ChooseFontW.
    LPCHOOSEFONTW cf = nullptr;
    LOGFONTW font{};
    // Tenths of a point, so 105 is 10.5 points. Zero means that no size is known yet, and the size
    // field then starts empty.
    int pointTenths = 0;
    COLORREF colour = 0;
    bool effects = false;
};

INT_PTR CALLBACK FontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    FontState* s = StateOf<FontState>(dialog, message, lParam);
    if (!s) return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        SetDlgItemTextW(dialog, cmb1, s->font.lfFaceName);
        for (const char16_t* style : {u"Regular", u"Italic", u"Bold", u"Bold Italic"})
            SendDlgItemMessageW(dialog, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
        // The index is 2 for bold plus 1 for italic, which has to match the order of the names
        // added above: a weight of 700 with italic gives 3, "Bold Italic".
        const int style = (s->font.lfWeight >= FW_SEMIBOLD ? 2 : 0) + (s->font.lfItalic ? 1 : 0);
        SendDlgItemMessageW(dialog, cmb2, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
        if (s->pointTenths > 0) SetDlgItemTextW(dialog, cmb3, NumberText(s->pointTenths / 10.0).c_str());
        // Without CF_EFFECTS these controls are hidden but still filled; the OK branch does not
        // read them in that case.
        for (int id : {chx1, chx2, cmb4}) ShowWindow(GetDlgItem(dialog, id), s->effects ? SW_SHOW : SW_HIDE);
        CheckDlgButton(dialog, chx1, s->font.lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, chx2, s->font.lfUnderline ? BST_CHECKED : BST_UNCHECKED);
        int selected = -1;
        for (int i = 0; i < kColourCount; ++i) {
            SendDlgItemMessageW(dialog, cmb4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kColours[i].name));
            if (kColours[i].colour == s->colour) selected = i;
        }
        if (selected < 0) {
            // A colour of the caller's that the list lacks is offered as it is.
            SendDlgItemMessageW(dialog, cmb4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Custom"));
            // "Custom" stands directly after the table's colours, so its index equals
            // kColourCount. The range check on OK fails for it, and the caller's colour is kept.
            selected = kColourCount;
        }
        SendDlgItemMessageW(dialog, cmb4, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            // Both boxes can be typed into, so their text is read and not a list index. Until it
            // is usable, the branch returns TRUE without EndDialog, and the dialog stays open.
            const std::u16string face = ItemText(dialog, cmb1);
            double points = 0;
            // Without a face or a size there is nothing to choose yet.
            if (face.empty() || !FieldNumber(dialog, cmb3, points) || points <= 0 || points > 1638) return TRUE;
            int tenths = static_cast<int>(std::lround(points * 10));
            // The limits are whole points and are scaled to tenths. A size outside them is moved
            // to the nearest limit without a message: with a minimum of 8, typing 6 gives 80
            // tenths.
            if (s->cf->Flags & CF_LIMITSIZE)
                tenths = std::clamp(tenths, s->cf->nSizeMin * 10, std::max(s->cf->nSizeMin, s->cf->nSizeMax) * 10);
            // The name is cut to LF_FACESIZE - 1 characters to leave room for the terminator.
            qvplatform::CopyToBuffer(WideView(face.c_str()).substr(0, LF_FACESIZE - 1), s->font.lfFaceName,
                                     LF_FACESIZE);
            const LRESULT style = SendDlgItemMessageW(dialog, cmb2, CB_GETCURSEL, 0, 0);
            // Undoes the index made at WM_INITDIALOG: 2 and 3 are bold, 1 and 3 italic. No
            // selection is -1 and gives regular. Only two weights come out, so a semibold font
            // returns as FW_BOLD.
            s->font.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
            s->font.lfItalic = style == 1 || style == 3 ? TRUE : FALSE;
            s->pointTenths = tenths;
            // Without effects, the strikeout and underline the font came with go back unchanged.
            if (s->effects) {
                s->font.lfStrikeOut = IsDlgButtonChecked(dialog, chx1) == BST_CHECKED ? TRUE : FALSE;
                s->font.lfUnderline = IsDlgButtonChecked(dialog, chx2) == BST_CHECKED ? TRUE : FALSE;
                const LRESULT colour = SendDlgItemMessageW(dialog, cmb4, CB_GETCURSEL, 0, 0);
                if (colour >= 0 && colour < kColourCount) s->colour = kColours[colour].colour;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// ---- printers -------------------------------------------------------------

std::vector<std::u16string> PrinterNames()
{
    // Asks twice: the first call has no buffer and only reports the bytes needed, the second fills
    // a buffer of that size. An empty result means that there are no printers or that the listing
    // failed.
    std::vector<std::u16string> names;
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (needed && EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count)) {
        const auto* records = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
        // The records point to names inside the buffer, so each name is copied before the buffer
        // goes away.
        for (DWORD i = 0; i < count; ++i) names.emplace_back(WideView(records[i].pPrinterName));
    }
    return names;
}

// Returns an empty string when there is no default printer; ReadBlocks relies on that to report
// failure. The size passed in counts characters, not bytes.
std::u16string DefaultPrinter()
{
    WCHAR name[256] = {};
    DWORD size = 256;
    return GetDefaultPrinterW(name, &size) ? std::u16string(name) : std::u16string();
}

// The printer's settings, with those of the caller's record (when it is for
// that printer) merged in.
bool PrinterSettings(const std::u16string& printer, const DEVMODEW* given, DEVMODEW& out)
{
    // The printer calls take pointers to non-const data, so the name and the given settings are
    // passed as local copies.
    std::u16string name = printer;
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr)) return false;
    DEVMODEW in{};
    if (given) in = *given;
    // With DM_IN_BUFFER, the fields that the input marks in dmFields are laid over the printer's
    // own settings; without an input, out receives the printer's settings alone. Success is a
    // positive value, failure a negative one.
    const LONG ok = DocumentPropertiesW(nullptr, handle, name.data(), &out, given ? &in : nullptr,
                                        DM_OUT_BUFFER | (given ? DM_IN_BUFFER : 0));
    ClosePrinter(handle);
    return ok > 0;
}

// What the caller's blocks say: the printer and its settings.
struct PrinterChoice {
    // The settings belong to this printer, so code that changes the printer must replace the
    // settings with it, as TakePrinter does.
    std::u16string printer;
    DEVMODEW settings{};
};

// Looks for the printer in devNames first, then in the device name of devMode, and last takes the
// default. The caller's blocks are only read here; WriteBlocks replaces them later. False means
// that no printer was found or its settings could not be had.
bool ReadBlocks(HGLOBAL devMode, HGLOBAL devNames, PrinterChoice& choice)
{
    DEVMODEW given{};
    bool haveGiven = false;
    if (devMode) {
        const auto* dm = static_cast<const DEVMODEW*>(GlobalLock(devMode));
        // A block smaller than the structure is ignored as a whole, so the copy cannot read past
        // its end.
        if (dm && GlobalSize(devMode) >= sizeof(DEVMODEW)) {
            given = *dm;
            haveGiven = true;
        }
        GlobalUnlock(devMode);
    }
    if (devNames) {
        const auto* names = static_cast<const WCHAR*>(GlobalLock(devNames));
        const SIZE_T units = GlobalSize(devNames) / sizeof(WCHAR);
        // DEVNAMES is four WORDs, which equals four characters, and its offsets count characters
        // from the start of the block. A valid name therefore begins at 4 or later and before the
        // end.
        if (names && units > 4) {
            const WORD at = reinterpret_cast<const DEVNAMES*>(names)->wDeviceOffset;
            if (at >= 4 && at < units) {
                // The search stops at the end of the block, so a name without a terminator ends
                // there.
                const size_t end = std::find(names + at, names + units, u'\0') - names;
                choice.printer.assign(names + at, names + end);
            }
        }
        GlobalUnlock(devNames);
    }
    if (choice.printer.empty() && haveGiven) choice.printer = WideView(given.dmDeviceName);
    const std::vector<std::u16string> all = PrinterNames();
    if (choice.printer.empty() || std::find(all.begin(), all.end(), choice.printer) == all.end()) {
        if (!choice.printer.empty()) {
            // A printer that has gone: the default takes its place.
            haveGiven = false;
        }
        choice.printer = DefaultPrinter();
    }
    if (choice.printer.empty()) return false;
    // The caller's settings are used only when they name the chosen printer, in any letter case,
    // or name no device at all. Settings made for printer A are thus not laid over those of
    // printer B.
    const bool sameDevice = haveGiven && qvplatform::EqualsIgnoreCase(WideView(given.dmDeviceName), choice.printer);
    return PrinterSettings(choice.printer, sameDevice || (haveGiven && !given.dmDeviceName[0]) ? &given : nullptr,
                           choice.settings);
}

// The caller owns the returned block, which is null when memory ran out. WriteBlocks hands it on
// to the program.
HGLOBAL MakeDevMode(const DEVMODEW& settings)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVMODEW));
    if (block) {
        *static_cast<DEVMODEW*>(GlobalLock(block)) = settings;
        GlobalUnlock(block);
    }
    return block;
}

// Also the driver name that PrintDlgW passes to CreateDCW and CreateICW, so the names block and
// the device context agree.
constexpr char16_t kDriver[] = u"qvprint";

// Lays out four header words, then the driver, printer and output names, each with a terminator.
// For "PDF File" with output "PDF:" that is 4 + 8 + 9 + 5 = 26 characters, with the names at
// offsets 4, 12 and 21.
HGLOBAL MakeDevNames(const std::u16string& printer)
{
    const std::u16string output = qvplatform::EqualsIgnoreCase(printer, u"PDF File") ? u"PDF:" : u"CUPS:";
    // The size of kDriver already includes its terminator; the other two strings need the + 1.
    const size_t units = 4 + sizeof kDriver / sizeof(WCHAR) + printer.size() + 1 + output.size() + 1;
    // GMEM_ZEROINIT supplies the terminators of the printer and output names, which the copies
    // below do not write.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, units * sizeof(WCHAR));
    if (!block) return nullptr;
    auto* text = static_cast<WCHAR*>(GlobalLock(block));
    auto* names = reinterpret_cast<DEVNAMES*>(text);
    WORD at = 4;
    names->wDriverOffset = at;
    std::copy_n(kDriver, sizeof kDriver / sizeof(WCHAR), text + at);
    at = static_cast<WORD>(at + sizeof kDriver / sizeof(WCHAR));
    names->wDeviceOffset = at;
    std::copy(printer.begin(), printer.end(), text + at);
    at = static_cast<WORD>(at + printer.size() + 1);
    names->wOutputOffset = at;
    std::copy(output.begin(), output.end(), text + at);
    names->wDefault = printer == DefaultPrinter() ? DN_DEFAULTPRN : 0;
    GlobalUnlock(block);
    return block;
}

// Replaces the caller's blocks with new ones; false (nothing changed) when
// memory ran out.
bool WriteBlocks(HGLOBAL& devMode, HGLOBAL& devNames, const PrinterChoice& choice)
{
    // Both new blocks are made before an old one is freed, so a failure can still leave the caller
    // with what it had.
    HGLOBAL mode = MakeDevMode(choice.settings);
    HGLOBAL names = MakeDevNames(choice.printer);
    if (!mode || !names) {
        if (mode) GlobalFree(mode);
        if (names) GlobalFree(names);
        SetError(CDERR_DIALOGFAILURE);
        return false;
    }
    // From here the old handles are invalid, and a copy of them that the program kept must not be
    // used. devMode and devNames refer to the record's own members, so the assignments below
    // update the record.
    if (devMode) GlobalFree(devMode);
    if (devNames) GlobalFree(devNames);
    devMode = mode;
    devNames = names;
    return true;
}

// Returns null for a paper that the table lacks, such as a custom size. The pointer leads into a
// table that lives as long as the program.
const qvplatform::PaperKind* PaperOf(short code)
{
    for (const auto& p : qvplatform::PaperKinds())
        if (p.code == code) return &p;
    return nullptr;
}

// An entry's index in the list equals its index in printers, and TakePrinter depends on that. If
// current is not among them nothing is selected, and TakePrinter then keeps the old choice.
void FillPrinters(HWND dialog, int id, const std::vector<std::u16string>& printers, const std::u16string& current)
{
    for (size_t i = 0; i < printers.size(); ++i) {
        SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(printers[i].c_str()));
        if (printers[i] == current) SendDlgItemMessageW(dialog, id, CB_SETCURSEL, i, 0);
    }
}

// Uses the order of PaperKinds, as TakePaperAndOrientation does when it reads the selection. A
// paper outside the table leaves the list without a selection.
void FillPapers(HWND dialog, short code)
{
    const auto& papers = qvplatform::PaperKinds();
    for (size_t i = 0; i < papers.size(); ++i) {
        SendDlgItemMessageW(dialog, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(papers[i].name));
        if (papers[i].code == code) SendDlgItemMessageW(dialog, cmb2, CB_SETCURSEL, i, 0);
    }
}

void TakePaperAndOrientation(HWND dialog, DEVMODEW& dm)
{
    // With nothing selected the value is -1, and the paper in the settings stays as it was.
    const LRESULT paper = SendDlgItemMessageW(dialog, cmb2, CB_GETCURSEL, 0, 0);
    if (paper >= 0 && static_cast<size_t>(paper) < qvplatform::PaperKinds().size()) {
        dm.dmPaperSize = qvplatform::PaperKinds()[static_cast<size_t>(paper)].code;
        // An explicit width or length takes precedence over a named paper, in PaperSizeIn too, so
        // their flags are cleared when a paper is picked from the list.
        dm.dmFields = (dm.dmFields | DM_PAPERSIZE) & ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }
    dm.dmOrientation = IsDlgButtonChecked(dialog, rad2) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm.dmFields |= DM_ORIENTATION;
}

// Another printer chosen: its own settings, with the paper and orientation
// the dialog shows.
void TakePrinter(HWND dialog, int id, const std::vector<std::u16string>& printers, PrinterChoice& choice)
{
    // No selection, or the printer already chosen, leaves the settings untouched.
    const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    if (at < 0 || static_cast<size_t>(at) >= printers.size() || printers[static_cast<size_t>(at)] == choice.printer)
        return;
    DEVMODEW carried{};
    carried.dmSize = sizeof carried;
    // Only the fields named here are taken from the old settings; for all others the new printer's
    // own values hold.
    carried.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    carried.dmOrientation = choice.settings.dmOrientation;
    carried.dmPaperSize = choice.settings.dmPaperSize;
    carried.dmCopies = choice.settings.dmCopies;
    DEVMODEW merged{};
    // The choice changes only after the new printer has given its settings, so on failure the old
    // printer and its settings stay together.
    if (PrinterSettings(printers[static_cast<size_t>(at)], &carried, merged)) {
        choice.printer = printers[static_cast<size_t>(at)];
        choice.settings = merged;
    }
}

// Serves both the print and the print-setup dialog. The setup flag decides which controls exist,
// which id the printer list has and what the radio buttons mean.
struct PrintState {
    LPPRINTDLGW pd = nullptr;
    bool setup = false;
    std::vector<std::u16string> printers;
    PrinterChoice choice;
    // PD_ALLPAGES is 0, so "all pages" is simply the absence of the selection and page-number
    // flags.
    DWORD range = PD_ALLPAGES;
    int from = 1, to = 1, copies = 1;
};

INT_PTR CALLBACK PrintDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    PrintState* s = StateOf<PrintState>(dialog, message, lParam);
    if (!s) return FALSE;
    const DWORD flags = s->pd->Flags;
    switch (message) {
    case WM_INITDIALOG:
        // The printer list is cmb1 in the setup dialog and cmb4 in the print dialog; PrintTemplate
        // and the OK branch make the same distinction.
        FillPrinters(dialog, s->setup ? cmb1 : cmb4, s->printers, s->choice.printer);
        if (s->setup) {
            FillPapers(dialog, s->choice.settings.dmPaperSize);
            CheckRadioButton(dialog, rad1, rad2,
                             s->choice.settings.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
            return TRUE;
        }
        // In the print dialog rad1 to rad3 mean all, selection and pages, while in setup rad1 and
        // rad2 are portrait and landscape. CheckRadioButton needs the ids of a run to be
        // consecutive.
        CheckRadioButton(dialog, rad1, rad3,
                         s->range == PD_SELECTION ? rad2 : s->range == PD_PAGENUMS ? rad3 : rad1);
        EnableWindow(GetDlgItem(dialog, rad2), !(flags & PD_NOSELECTION));
        EnableWindow(GetDlgItem(dialog, rad3), !(flags & PD_NOPAGENUMS));
        SetDlgItemInt(dialog, edt1, static_cast<UINT>(s->from), FALSE);
        SetDlgItemInt(dialog, edt2, static_cast<UINT>(s->to), FALSE);
        SetDlgItemInt(dialog, edt3, static_cast<UINT>(s->copies), FALSE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case rad1:
        case rad2:
        case rad3:
            // The id in the command sets the whole run, so a click notification sent by a program
            // has the same effect as a real click.
            if (HIWORD(wParam) == BN_CLICKED)
                CheckRadioButton(dialog, rad1, s->setup ? rad2 : rad3, LOWORD(wParam));
            return TRUE;
        case IDOK: {
            // This must come first: a change of printer replaces the settings, and the paper and
            // orientation shown in the dialog are then written over the new ones.
            TakePrinter(dialog, s->setup ? cmb1 : cmb4, s->printers, s->choice);
            if (s->setup) {
                TakePaperAndOrientation(dialog, s->choice.settings);
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            const LPPRINTDLGW pd = s->pd;
            s->range = IsDlgButtonChecked(dialog, rad2) == BST_CHECKED   ? PD_SELECTION
                       : IsDlgButtonChecked(dialog, rad3) == BST_CHECKED ? PD_PAGENUMS
                                                                         : PD_ALLPAGES;
            BOOL ok = FALSE;
            const UINT copies = GetDlgItemInt(dialog, edt3, &ok, FALSE);
            // An empty field or 0 counts as one copy, and 12000 becomes 9999, which still fits the
            // SHORT of dmCopies.
            s->copies = ok && copies >= 1 ? static_cast<int>(std::min<UINT>(copies, 9999)) : 1;
            // The page fields are checked only for a page range, so whatever stands in them does
            // not hold up the other two choices.
            if (s->range == PD_PAGENUMS) {
                BOOL okFrom = FALSE, okTo = FALSE;
                const int from = static_cast<int>(GetDlgItemInt(dialog, edt1, &okFrom, FALSE));
                const int to = static_cast<int>(GetDlgItemInt(dialog, edt2, &okTo, FALSE));
                // Since from may not exceed to, it is enough to test from against the minimum and
                // to against the maximum. With pages 1 to 10, "3 to 12" brings the message and the
                // dialog stays open.
                if (!okFrom || !okTo || from > to || from < pd->nMinPage || to > pd->nMaxPage) {
                    MessageBoxW(dialog,
                                (u"The pages must lie between " + qvplatform::FromUtf8(std::to_string(pd->nMinPage)) +
                                 u" and " + qvplatform::FromUtf8(std::to_string(pd->nMaxPage)) + u".")
                                    .c_str(),
                                u"Print", MB_OK | MB_ICONWARNING);
                    return TRUE;
                }
                s->from = from;
                s->to = to;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// The ids used here must match those that PrintDialogProc reads for the same value of setup.
std::vector<BYTE> PrintTemplate(bool setup)
{
    std::vector<Item> items;
    items.push_back(Label(7, 7, 40, u"&Printer:"));
    items.push_back(List(50, 7, 170, setup ? cmb1 : cmb4));
    if (setup) {
        items.push_back(Label(7, 25, 40, u"Pape&r:"));
        items.push_back(List(50, 25, 170, cmb2));
        items.push_back(Radio(50, 43, 80, rad1, u"P&ortrait", true));
        items.push_back(Radio(140, 43, 80, rad2, u"&Landscape"));
    } else {
        items.push_back(Radio(7, 27, 60, rad1, u"&All", true));
        items.push_back(Radio(7, 39, 60, rad2, u"&Selection"));
        items.push_back(Radio(7, 51, 40, rad3, u"Pa&ges"));
        items.push_back(Field(50, 50, 30, edt1));
        items.push_back(Label(84, 50, 12, u"to"));
        items.push_back(Field(98, 50, 30, edt2));
        items.push_back(Label(140, 27, 40, u"&Copies:"));
        items.push_back(Field(180, 26, 40, edt3));
    }
    AddButtons(items, 220, 70);
    return Template(setup ? u"Print Setup" : u"Print", 227, 91, items);
}

// ---- page setup -------------------------------------------------------------

struct PageState {
    LPPAGESETUPDLGW psd = nullptr;
    PrinterChoice choice;
    // Selects the unit of the record for margins and paper size: thousandths of an inch when true,
    // hundredths of a millimetre when false.
    bool inches = false;
    RECT margins{};    // in the record's units
    // Stays all zero unless the caller passed PSD_MINMARGINS.
    RECT minMargins{};
};

// A margin in the record's units shown in millimetres or inches, and back.
double Shown(const PageState& s, LONG v) { return s.inches ? v / 1000.0 : v / 100.0; }
LONG Stored(const PageState& s, double v) { return static_cast<LONG>(std::lround(s.inches ? v * 1000 : v * 100)); }

INT_PTR CALLBACK PageSetupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    PageState* s = StateOf<PageState>(dialog, message, lParam);
    if (!s) return FALSE;
    // The order is left, top, right, bottom. The value arrays below and the labels in
    // PageSetupDlgW follow it.
    const int fields[4] = {edt4, edt5, edt6, edt7};
    switch (message) {
    case WM_INITDIALOG: {
        FillPapers(dialog, s->choice.settings.dmPaperSize);
        CheckRadioButton(dialog, rad1, rad2, s->choice.settings.dmOrientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
        const LONG values[4] = {s->margins.left, s->margins.top, s->margins.right, s->margins.bottom};
        for (int i = 0; i < 4; ++i) SetDlgItemTextW(dialog, fields[i], NumberText(Shown(*s, values[i])).c_str());
        const DWORD flags = s->psd->Flags;
        // Disabled controls are still filled here and still read on OK, so they give back the
        // values they started with.
        EnableWindow(GetDlgItem(dialog, cmb2), !(flags & PSD_DISABLEPAPER));
        for (int id : {rad1, rad2}) EnableWindow(GetDlgItem(dialog, id), !(flags & PSD_DISABLEORIENTATION));
        for (int id : fields) EnableWindow(GetDlgItem(dialog, id), !(flags & PSD_DISABLEMARGINS));
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case rad1:
        case rad2:
            if (HIWORD(wParam) == BN_CLICKED) CheckRadioButton(dialog, rad1, rad2, LOWORD(wParam));
            return TRUE;
        case IDOK: {
            LONG values[4];
            const LONG least[4] = {s->minMargins.left, s->minMargins.top, s->minMargins.right, s->minMargins.bottom};
            for (int i = 0; i < 4; ++i) {
                double v = 0;
                // One unusable field keeps the dialog open. The values gather in a local array, so
                // the state has not changed by then.
                if (!FieldNumber(dialog, fields[i], v) || v < 0 || v > 10000) return TRUE;
                // A margin below the minimum is raised without a message: with a minimum of 500,
                // typing 3 mm gives 300 and is stored as 500.
                values[i] = std::max(Stored(*s, v), least[i]);
            }
            s->margins = RECT{values[0], values[1], values[2], values[3]};
            TakePaperAndOrientation(dialog, s->choice.settings);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

// Works out the paper's size as the page is turned, in the record's units. The steps go from named
// paper to explicit size to rotation.
POINT PaperSizeIn(const PageState& s)
{
    const qvplatform::PaperKind* paper = PaperOf(s.choice.settings.dmPaperSize);
    // Sizes are in tenths of a millimetre, the unit DEVMODE uses for width and length too. A paper
    // that the table lacks counts as A4 unless the settings give its measures below.
    int w = paper ? paper->width : 2100, h = paper ? paper->length : 2970;
    if ((s.choice.settings.dmFields & DM_PAPERWIDTH) && s.choice.settings.dmPaperWidth > 0)
        w = s.choice.settings.dmPaperWidth;
    if ((s.choice.settings.dmFields & DM_PAPERLENGTH) && s.choice.settings.dmPaperLength > 0)
        h = s.choice.settings.dmPaperLength;
    // The measures up to here are those of the upright sheet, so the swap has to follow the
    // explicit sizes.
    if (s.choice.settings.dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, h);
    // Tenths of a millimetre into the record's units.
    const auto units = [&](int tenths) {
        // An inch is 254 tenths of a millimetre. The A4 width of 2100 becomes 8268 thousandths of
        // an inch, or 21000 hundredths of a millimetre.
        return static_cast<LONG>(s.inches ? std::lround(tenths * 1000.0 / 254.0) : tenths * 10L);
    };
    return POINT{units(w), units(h)};
}

} // namespace

namespace qvplatform {

// Passing null to any of these three brings back the layer's own dialog.
void SetColorChooser(ColorChooser chooser) { g_colorChooser = chooser; }
void SetFontChooser(FontChooser chooser) { g_fontChooser = chooser; }
void SetPrintChooser(PrintChooser chooser) { g_printChooser = chooser; }

// The one table behind the paper lists and PaperSizeIn. Width and length are for the upright sheet
// in tenths of a millimetre, and list indices refer to this order, so it must not change while a
// dialog is open.
const std::vector<PaperKind>& PaperKinds()
{
    static const std::vector<PaperKind> kinds = {
        {DMPAPER_A4, u"A4", 2100, 2970},       {DMPAPER_LETTER, u"Letter", 2159, 2794},
        {DMPAPER_LEGAL, u"Legal", 2159, 3556}, {DMPAPER_A3, u"A3", 2970, 4200},
        {DMPAPER_A5, u"A5", 1480, 2100},
    };
    return kinds;
}

} // namespace qvplatform

// Copies the record into a ColorState, lets the chooser or the layer's dialog change that copy,
// and writes it back only on confirmation.
QV_EXTERN_C BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc)
{
    SetError(0);
    // A larger structure is accepted; only one too small to hold the fields used here is refused.
    if (!cc || cc->lStructSize < sizeof(CHOOSECOLORW)) {
        SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (RefuseCustomisation(cc->Flags, CC_ENABLEHOOK | CC_ENABLETEMPLATE | CC_ENABLETEMPLATEHANDLE)) return FALSE;
    ColorState s;
    // The mask keeps the three colour bytes and clears the top one. Without CC_RGBINIT the dialog
    // starts at black, whatever rgbResult holds.
    s.colour = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : RGB(0, 0, 0);
    // The caller's array must have room for 16 colours, because 16 are read here and 16 written at
    // the end.
    if (cc->lpCustColors) std::copy_n(cc->lpCustColors, 16, s.custom.begin());
    bool chosen;
    if (g_colorChooser) {
        qvplatform::ColorChooserRequest request;
        request.owner = cc->hwndOwner;
        request.colour = s.colour;
        // CC_PREVENTFULLOPEN wins when both flags are set.
        request.fullOpen = (cc->Flags & CC_FULLOPEN) && !(cc->Flags & CC_PREVENTFULLOPEN);
        request.custom = s.custom;
        chosen = g_colorChooser(request);
        // Copied even when the user cancelled, which does no harm: s is dropped in that case.
        s.colour = request.colour;
        s.custom = request.custom;
    } else {
        std::vector<Item> items = {
            Label(7, 7, 30, u"&Red:"),   Field(40, 7, 30, COLOR_RED),  Label(7, 23, 30, u"&Green:"),
            Field(40, 23, 30, COLOR_GREEN), Label(7, 39, 30, u"Bl&ue:"), Field(40, 39, 30, COLOR_BLUE),
            {BS_PUSHBUTTON | WS_TABSTOP, 80, 7, 90, 14, COLOR_ADD, kButton, u"&Add to Custom Colours"},
        };
        AddButtons(items, 170, 58);
        chosen = RunLayerDialog(Template(u"Colour", 177, 79, items), cc->hwndOwner, ColorDialogProc, &s,
                                QV_DIALOG_CHOOSE_COLOR) == IDOK;
    }
    if (!chosen) return FALSE;
    cc->rgbResult = s.colour;
    if (cc->lpCustColors) std::copy(s.custom.begin(), s.custom.end(), cc->lpCustColors);
    return TRUE;
}

// The size is handled as pixels in the record and as tenths of a point in between. It is converted
// once on the way in and once on the way out, with the same dpi.
QV_EXTERN_C BOOL WINAPI ChooseFontW(LPCHOOSEFONTW cf)
{
    SetError(0);
    if (!cf || cf->lStructSize < sizeof(CHOOSEFONTW)) {
        SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // The LOGFONT is where the result goes, so it is required even when the caller gives no
    // starting font.
    if (!cf->lpLogFont) {
        SetError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (RefuseCustomisation(cf->Flags, CF_ENABLEHOOK | CF_ENABLETEMPLATE | CF_ENABLETEMPLATEHANDLE)) return FALSE;
    // This check also guarantees that the clamps on the size further down get a lower limit no
    // greater than the upper one.
    if ((cf->Flags & CF_LIMITSIZE) && cf->nSizeMax < cf->nSizeMin) {
        SetError(CFERR_MAXLESSTHANMIN);
        return FALSE;
    }
    const int dpi = ScreenDpi();
    FontState s;
    s.cf = cf;
    s.effects = (cf->Flags & CF_EFFECTS) != 0;
    s.colour = cf->rgbColors & 0xFFFFFF;
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
        s.font = *cf->lpLogFont;
        // Ensures that the name ends inside its array before it is read as a string.
        s.font.lfFaceName[LF_FACESIZE - 1] = 0;
        // Only the magnitude counts, so -13 and 13 give the same size. At 96 dpi, 13 pixels are
        // 9.75 points, which MulDiv rounds to 10, so pointTenths is 100. A height of 0 is taken as
        // 10 points.
        const LONG height = std::abs(s.font.lfHeight);
        // A height in pixels shows as the whole points it stands for.
        s.pointTenths = height ? MulDiv(static_cast<int>(height), 72, dpi) * 10 : 100;
    } else {
        // Without a starting font the face is empty and the size 0, so the layer's dialog cannot
        // be confirmed until both are filled in.
        s.font.lfCharSet = DEFAULT_CHARSET;
        s.font.lfWeight = FW_NORMAL;
        s.pointTenths = 0;
    }
    bool chosen;
    if (g_fontChooser) {
        qvplatform::FontChooserRequest request;
        request.owner = cf->hwndOwner;
        request.font = s.font;
        // A chooser gets 10 points when no size is known, where the layer's dialog shows an empty
        // field.
        request.pointTenths = s.pointTenths ? s.pointTenths : 100;
        request.fixedPitchOnly = (cf->Flags & CF_FIXEDPITCHONLY) != 0;
        // An answer without a face or a positive size is treated like a cancelled dialog.
        chosen = g_fontChooser(request) && request.pointTenths > 0 && request.font.lfFaceName[0];
        if (chosen) {
            s.font = request.font;
            s.pointTenths = request.pointTenths;
            // No limits are put into the request, so the chooser's answer is brought within them
            // here; FontDialogProc does the same for its own.
            if (cf->Flags & CF_LIMITSIZE)
                s.pointTenths = std::clamp(s.pointTenths, cf->nSizeMin * 10, cf->nSizeMax * 10);
        }
    } else {
        std::vector<Item> items = {
            Label(7, 7, 40, u"&Font:"),       List(50, 7, 150, cmb1, true),  Label(7, 25, 40, u"Font st&yle:"),
            List(50, 25, 150, cmb2),          Label(7, 43, 40, u"&Size:"),   List(50, 43, 50, cmb3, true),
            Check(50, 61, 70, chx1, u"Stri&keout", true), Check(125, 61, 70, chx2, u"&Underline"),
            Label(7, 77, 40, u"&Colour:"),    List(50, 77, 80, cmb4),
        };
        AddButtons(items, 200, 98);
        chosen = RunLayerDialog(Template(u"Font", 207, 119, items), cf->hwndOwner, FontDialogProc, &s,
                                QV_DIALOG_CHOOSE_FONT) == IDOK;
    }
    if (!chosen) return FALSE;
    // 720 is 72 points per inch times ten: 120 tenths at 96 dpi give 16, stored as -16. The minus
    // sign makes it the height of the characters without internal leading.
    s.font.lfHeight = -MulDiv(s.pointTenths, dpi, 720);
    // A width of 0 lets the system pick the one that suits the new height; the old width belonged
    // to the old size.
    s.font.lfWidth = 0;
    *cf->lpLogFont = s.font;
    cf->iPointSize = s.pointTenths;
    // Regular is reported only when the font is neither bold nor italic; bold and italic can be
    // set together.
    const bool bold = s.font.lfWeight >= FW_SEMIBOLD, italic = s.font.lfItalic != 0;
    cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (bold ? BOLD_FONTTYPE : 0) | (italic ? ITALIC_FONTTYPE : 0) |
                                      (!bold && !italic ? REGULAR_FONTTYPE : 0));
    if (s.effects) cf->rgbColors = s.colour;
    return TRUE;
}

// Covers printing, print setup and PD_RETURNDEFAULT, which skips the dialog. All three read the
// caller's blocks into a PrintState and end in WriteBlocks; what is written besides depends on the
// kind.
QV_EXTERN_C BOOL WINAPI PrintDlgW(LPPRINTDLGW pd)
{
    SetError(0);
    if (!pd || pd->lStructSize < sizeof(PRINTDLGW)) {
        SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (RefuseCustomisation(pd->Flags, PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK | PD_ENABLEPRINTTEMPLATE |
                                           PD_ENABLESETUPTEMPLATE | PD_ENABLEPRINTTEMPLATEHANDLE |
                                           PD_ENABLESETUPTEMPLATEHANDLE))
        return FALSE;
    // The defaults are returned in new blocks, so the caller must pass none of its own.
    if ((pd->Flags & PD_RETURNDEFAULT) && (pd->hDevMode || pd->hDevNames)) {
        SetError(PDERR_RETDEFFAILURE);
        return FALSE;
    }
    PrintState s;
    s.pd = pd;
    s.setup = (pd->Flags & PD_PRINTSETUP) != 0;
    s.printers = PrinterNames();
    if (s.printers.empty()) {
        SetError(PDERR_NODEVICES);
        return FALSE;
    }
    if (!ReadBlocks((pd->Flags & PD_RETURNDEFAULT) ? nullptr : pd->hDevMode,
                    (pd->Flags & PD_RETURNDEFAULT) ? nullptr : pd->hDevNames, s.choice)) {
        SetError(PDERR_NODEFAULTPRN);
        return FALSE;
    }
    s.range = pd->Flags & (PD_SELECTION | PD_PAGENUMS);
    // The caller's page numbers and copies are starting values, used by the chooser and the
    // layer's dialog alike.
    s.from = pd->nFromPage;
    s.to = pd->nToPage;
    // The count comes from the DEVMODE only when the caller asked for that and the field is marked
    // as set, otherwise from nCopies. Zero or less becomes 1.
    s.copies = std::max<int>(1, (pd->Flags & PD_USEDEVMODECOPIES) && (s.choice.settings.dmFields & DM_COPIES)
                                    ? s.choice.settings.dmCopies
                                    : pd->nCopies);
    if (!(pd->Flags & PD_RETURNDEFAULT)) {
        bool chosen;
        if (g_printChooser) {
            qvplatform::PrintChooserRequest request;
            request.kind = s.setup ? qvplatform::PrintChooserRequest::Setup : qvplatform::PrintChooserRequest::Print;
            request.owner = pd->hwndOwner;
            request.printers = s.printers;
            request.printer = s.choice.printer;
            request.settings = s.choice.settings;
            // The copies travel to the chooser and back in dmCopies, whichever member of the
            // record they came from.
            request.settings.dmCopies = static_cast<SHORT>(s.copies);
            request.range = s.range;
            request.selectionAllowed = !(pd->Flags & PD_NOSELECTION);
            request.pagesAllowed = !(pd->Flags & PD_NOPAGENUMS);
            request.fromPage = s.from;
            request.toPage = s.to;
            request.minPage = pd->nMinPage;
            request.maxPage = pd->nMaxPage;
            chosen = g_printChooser(request);
            if (chosen) {
                DEVMODEW merged{};
                // A different printer is accepted only if it is in the list and gives its
                // settings. Otherwise the old printer stays and takes the settings from the
                // chooser.
                if (request.printer != s.choice.printer &&
                    std::find(s.printers.begin(), s.printers.end(), request.printer) != s.printers.end() &&
                    PrinterSettings(request.printer, &request.settings, merged)) {
                    s.choice.printer = request.printer;
                    s.choice.settings = merged;
                } else {
                    s.choice.settings = request.settings;
                }
                s.copies = std::max<int>(1, request.settings.dmCopies);
                s.range = request.range;
                // The first page is settled before the last, which then cannot fall below it: with
                // pages 1 to 10, an answer of 8 to 3 becomes 8 to 8.
                s.from = std::clamp(request.fromPage, static_cast<int>(pd->nMinPage), static_cast<int>(pd->nMaxPage));
                s.to = std::clamp(request.toPage, s.from, static_cast<int>(pd->nMaxPage));
            }
        } else {
            chosen = RunLayerDialog(PrintTemplate(s.setup), pd->hwndOwner, PrintDialogProc, &s,
                                    s.setup ? QV_DIALOG_PRINT_SETUP : QV_DIALOG_PRINT) == IDOK;
        }
        if (!chosen) return FALSE;
    }
    // The copies go where the caller asked for them.
    const bool deviceCopies = (pd->Flags & PD_USEDEVMODECOPIES) != 0;
    // Only one of the two members carries the count. For 3 copies, dmCopies is 3 with
    // PD_USEDEVMODECOPIES and 1 without it, while nCopies after a confirmed dialog is the other
    // way round. Otherwise the copies could be made twice over.
    if (!s.setup) {
        s.choice.settings.dmCopies = static_cast<SHORT>(deviceCopies ? s.copies : 1);
        s.choice.settings.dmFields |= DM_COPIES;
    }
    HDC dc = nullptr;
    // The device context is made before the record is touched, so a failure here leaves the
    // caller's blocks in place. PD_RETURNDC wins over PD_RETURNIC.
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        dc = (pd->Flags & PD_RETURNDC) ? CreateDCW(kDriver, s.choice.printer.c_str(), nullptr, &s.choice.settings)
                                       : CreateICW(kDriver, s.choice.printer.c_str(), nullptr, &s.choice.settings);
        if (!dc) {
            SetError(PDERR_CREATEICFAILURE);
            return FALSE;
        }
    }
    if (!WriteBlocks(pd->hDevMode, pd->hDevNames, s.choice)) {
        // Nothing else holds the device context at this point. On success it goes to the caller in
        // hDC, to be deleted there.
        if (dc) DeleteDC(dc);
        return FALSE;
    }
    if (dc) pd->hDC = dc;
    // Setup and PD_RETURNDEFAULT leave the range, the copies and the page numbers of the record
    // alone.
    if (!s.setup && !(pd->Flags & PD_RETURNDEFAULT)) {
        // Both range bits are cleared first, so an earlier choice does not remain; for all pages,
        // s.range adds nothing.
        pd->Flags = (pd->Flags & ~static_cast<DWORD>(PD_SELECTION | PD_PAGENUMS)) | s.range;
        pd->nCopies = static_cast<WORD>(deviceCopies ? 1 : s.copies);
        if (s.range == PD_PAGENUMS) {
            pd->nFromPage = static_cast<WORD>(s.from);
            pd->nToPage = static_cast<WORD>(s.to);
        }
    }
    return TRUE;
}

// Follows the same path as PrintDlgW, with margins and a paper size added. With PSD_RETURNDEFAULT
// no dialog appears, but the blocks, the paper size and the unit flags are still written.
QV_EXTERN_C BOOL WINAPI PageSetupDlgW(LPPAGESETUPDLGW psd)
{
    SetError(0);
    if (!psd || psd->lStructSize < sizeof(PAGESETUPDLGW)) {
        SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (RefuseCustomisation(psd->Flags, PSD_ENABLEPAGESETUPHOOK | PSD_ENABLEPAGESETUPTEMPLATE |
                                            PSD_ENABLEPAGESETUPTEMPLATEHANDLE | PSD_ENABLEPAGEPAINTHOOK))
        return FALSE;
    const bool byDefault = (psd->Flags & PSD_RETURNDEFAULT) != 0;
    if (byDefault && (psd->hDevMode || psd->hDevNames)) {
        SetError(PDERR_RETDEFFAILURE);
        return FALSE;
    }
    PageState s;
    s.psd = psd;
    // Inches need their flag alone; with both flags or neither, the unit is hundredths of a
    // millimetre.
    s.inches = (psd->Flags & PSD_INTHOUSANDTHSOFINCHES) && !(psd->Flags & PSD_INHUNDREDTHSOFMILLIMETERS);
    if (!ReadBlocks(psd->hDevMode, psd->hDevNames, s.choice)) {
        SetError(PDERR_NODEFAULTPRN);
        return FALSE;
    }
    // One inch in the record's units, used for all four margins when the caller gives none.
    const LONG inch = s.inches ? 1000 : 2540;
    s.margins = (psd->Flags & PSD_MARGINS) ? psd->rtMargin : RECT{inch, inch, inch, inch};
    if (psd->Flags & PSD_MINMARGINS) s.minMargins = psd->rtMinMargin;
    if (!byDefault) {
        bool chosen;
        if (g_printChooser) {
            // The desktop's page setup sets the paper and the orientation;
            // the margins stay as they were.
            qvplatform::PrintChooserRequest request;
            request.kind = qvplatform::PrintChooserRequest::PageSetup;
            request.owner = psd->hwndOwner;
            request.printers = PrinterNames();
            request.printer = s.choice.printer;
            request.settings = s.choice.settings;
            chosen = g_printChooser(request);
            if (chosen) {
                // The chooser is not told which parts are disabled, so its answer for a disabled
                // part is ignored here.
                if (!(psd->Flags & PSD_DISABLEPAPER)) {
                    s.choice.settings.dmPaperSize = request.settings.dmPaperSize;
                    s.choice.settings.dmFields |= DM_PAPERSIZE;
                }
                if (!(psd->Flags & PSD_DISABLEORIENTATION)) s.choice.settings.dmOrientation = request.settings.dmOrientation;
            }
        } else {
            // The labels name the unit that Shown and Stored convert to and from, so all three
            // must follow s.inches.
            std::vector<Item> items = {
                Label(7, 7, 40, u"Pape&r:"),
                List(50, 7, 120, cmb2),
                Radio(50, 25, 60, rad1, u"P&ortrait", true),
                Radio(115, 25, 60, rad2, u"&Landscape"),
                Label(7, 43, 40, s.inches ? u"&Left (in):" : u"&Left (mm):"),
                Field(50, 43, 30, edt4),
                Label(90, 43, 40, s.inches ? u"&Top (in):" : u"&Top (mm):"),
                Field(133, 43, 30, edt5),
                Label(7, 61, 40, s.inches ? u"R&ight (in):" : u"R&ight (mm):"),
                Field(50, 61, 30, edt6),
                Label(90, 61, 40, s.inches ? u"&Bottom (in):" : u"&Bottom (mm):"),
                Field(133, 61, 30, edt7),
            };
            AddButtons(items, 170, 82);
            chosen = RunLayerDialog(Template(u"Page Setup", 177, 103, items), psd->hwndOwner, PageSetupProc, &s,
                                    QV_DIALOG_PAGE_SETUP) == IDOK;
        }
        if (!chosen) return FALSE;
    }
    // Comes before the other writes, so that when memory runs out the record is left as the caller
    // passed it.
    if (!WriteBlocks(psd->hDevMode, psd->hDevNames, s.choice)) return FALSE;
    // Computed from the final settings, so it reflects the paper and orientation just chosen, or
    // the defaults when no dialog was shown.
    psd->ptPaperSize = PaperSizeIn(s);
    if (!byDefault) psd->rtMargin = s.margins;
    // Leaves exactly one unit flag set, so a caller that passed neither can tell how to read
    // ptPaperSize and the margins.
    psd->Flags = (psd->Flags & ~static_cast<DWORD>(PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS)) |
                 (s.inches ? PSD_INTHOUSANDTHSOFINCHES : PSD_INHUNDREDTHSOFMILLIMETERS);
    return TRUE;
}
