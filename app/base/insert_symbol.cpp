/*
 * Runs a modal dialog with a scrolling grid of owner-drawn buttons, one character each, and hands
 * back the character clicked and its font face. The opener's record travels through the dialog's
 * user data and holds the face and its code range, while the grid's layout and scroll row are one
 * state for the module, so only one such dialog can be open at a time. A cell stores no character:
 * its code is worked out from both whenever it is drawn, enabled or clicked. After a change of
 * font or size the row count must be renewed before the scroll bar is set up from it.
 */
#include "app/base/insert_symbol.h"

#include <algorithm>

#include "app/base/bounded_strings.h"
#include "app/base/dialog_keyboard.h"
#include "app/base/dialog_layout.h"
#include "app/base/dialog_painting.h"
#include "app/base/dialog_runner.h"
#include "app/base/fonts.h"
#include "app/base/string_compare.h"
#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "platform/controls.h"
#include "platform/gdi.h"

namespace {

constexpr int32_t kFirstCreatedCell = 20000;
constexpr int32_t kPrivateSymbolFirst = 0xF020;
constexpr int32_t kPrivateSymbolLast = 0xF0FF;
constexpr int32_t kSurrogateFirst = 0xD800;
constexpr int32_t kSurrogateLast = 0xDFFF;

// The starting range ends before it begins, which stands for no characters, so the cells stay
// blank until a font is measured.
struct SymbolDialogRecord {
    int32_t code = 0;
    WCHAR face[kSymbolFaceCapacity] = {};
    int32_t firstCode = 0x20;
    int32_t lastCode = 0x1F;
};

// Rows are counted in cells and height in pixels, from the top of the first row to the bottom of
// the last. firstRow is the scroll position.
struct GridState {
    int32_t firstRow = 0;
    int32_t totalRows = 0;
    int32_t visibleRows = 8;
    int32_t columns = 16;
    int32_t height = 0;
};
GridState g_grid;

// Null until WM_INITDIALOG has stored the record, and messages can arrive before that, so callers
// test it.
SymbolDialogRecord* RecordOf(HWND dialog)
{
    return reinterpret_cast<SymbolDialogRecord*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

bool IsPrivateSymbolFace(WideView face)
{
    return StringsEqualNoCase(face, WideView(u"Symbol")) || StringsEqualNoCase(face, WideView(u"Wingdings"));
}

int32_t RowsFor(const SymbolDialogRecord& r, int32_t columns)
{
    // A range that ends before it starts holds no row, never a negative
    // count.
    if (columns <= 0 || r.lastCode < r.firstCode) return 0;
    // Rounds up so that a part-filled last row counts: 0xF020 to 0xF0FF is 224 codes, 14 rows of
    // 16, and one code more would make 15.
    return (r.lastCode - r.firstCode + 1 + columns - 1) / columns;
}

// The caller deletes the font. The face buffer is zeroed first, so that a shorter name leaves
// nothing of the former one behind it.
HFONT MakeFaceFont(const WCHAR* face)
{
    LOGFONTW font;
    BuildLogFont(12, kFaceArial, font);
    for (WCHAR& unit : font.lfFaceName) unit = 0;
    for (uint32_t i = 0; i < kFaceUnits && face[i]; ++i) font.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&font);
}

// With firstCode 0x20, 16 columns and firstRow 2, cell 5 shows 32 + 5 + 32 = 69, or 0x45.
int32_t CellCode(const SymbolDialogRecord& r, int32_t cell) { return r.firstCode + cell + g_grid.firstRow * g_grid.columns; }

// Half of a surrogate pair is no character by itself, so those codes leave blank cells and the
// codes after them keep their places. No lower bound is needed, as cells count up from firstCode.
bool CellShowsCode(const SymbolDialogRecord& r, int32_t code)
{
    return code <= r.lastCode && !(code >= kSurrogateFirst && code <= kSurrogateLast);
}

void RedrawCells(HWND dialog)
{
    const SymbolDialogRecord* r = RecordOf(dialog);
    if (!r) return;
    // Ends at the first id without a window, so the ids must run from the template's cells into
    // the created ones without a gap.
    for (int32_t id = IDC_SYMBOL_FIRST_CELL;; ++id) {
        HWND cell = GetDlgItem(dialog, id);
        if (!cell) break;
        EnableWindow(cell, CellShowsCode(*r, CellCode(*r, id - IDC_SYMBOL_FIRST_CELL)));
        InvalidateRect(cell, nullptr, TRUE);
    }
}

void MeasureFont(HWND dialog)
{
    SymbolDialogRecord* r = RecordOf(dialog);
    if (!r) return;
    HFONT font = MakeFaceFont(r->face);
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    const bool measured = GetTextMetricsW(dc, &metrics) != FALSE;
    // The font must leave the device context before it can be deleted.
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    if (font) DeleteObject(font);
    // Codes below the space are control characters and are left out. When measuring fails, the
    // range is the empty one.
    r->firstCode = measured ? std::max<int32_t>(metrics.tmFirstChar, 0x20) : 0x20;
    r->lastCode = measured ? metrics.tmLastChar : 0x1F;
    if (IsPrivateSymbolFace(WideView(r->face))) {
        r->firstCode = kPrivateSymbolFirst;
        // Their characters end at U+F0FF whatever range the font reports.
        r->lastCode = std::min(r->lastCode, kPrivateSymbolLast);
    }
    // The grid's columns stay those of its layout, so the cells keep
    // mapping to codes the way they are drawn.
    g_grid.totalRows = RowsFor(*r, g_grid.columns);
    RedrawCells(dialog);
}

// A missing item gives an empty rectangle. Mapping both corners in one call turns screen into
// client coordinates and keeps left and right in order in a mirrored dialog.
RECT ItemRect(HWND dialog, int id)
{
    RECT r{};
    HWND item = GetDlgItem(dialog, id);
    if (!item) return r;
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Takes cell size and gap from the template's two cells and fills the space up to the scroll bar
// and the bottom edge with more of them.
void BuildGrid(HWND dialog)
{
    // Cells of an earlier layout go first, because the new ones reuse their ids.
    for (int32_t id = kFirstCreatedCell; HWND cell = GetDlgItem(dialog, id); ++id) DestroyWindow(cell);
    const RECT first = ItemRect(dialog, IDC_SYMBOL_FIRST_CELL);
    const RECT second = ItemRect(dialog, IDC_SYMBOL_SECOND_CELL);
    const RECT bar = ItemRect(dialog, IDC_SYMBOL_SCROLL);
    RECT client{};
    GetClientRect(dialog, &client);
    const int width = first.right - first.left;
    const int height = first.bottom - first.top;
    // At least 1, so that x moves on with each cell and the loop comes to an end even when the
    // template cells are missing.
    const int step = std::max<int>(1, second.left - first.left);
    const int gap = step - width;
    const int rowStep = height + gap;
    // The template's cells already fill the first two places, so creation begins with the third
    // and the row count with 2.
    int x = second.left + step;
    int y = first.top;
    int inRow = 2;
    int columns = 0;
    g_grid.visibleRows = 1;
    g_grid.height = height;
    for (int32_t id = kFirstCreatedCell;; ++id) {
        // The row is full when the next cell would cross the scroll bar. With the first cell at
        // 10, width 20, step 22 and the bar at 370, the cell after the sixteenth would end at 382,
        // so there are 16 columns. Only the first full row sets the count.
        if (x + width > bar.left) {
            if (columns == 0) columns = inRow;
            // A new row only while it and three gaps fit in the client area.
            if (y + rowStep + height + 3 * gap > client.bottom) break;
            x = first.left;
            y += rowStep;
            ++g_grid.visibleRows;
            g_grid.height = y + height - first.top;
            inRow = 0;
        }
        CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, x, y, width, height,
                        dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        x += step;
        ++inRow;
    }
    g_grid.columns = columns > 0 ? columns : inRow;
    const SymbolDialogRecord* r = RecordOf(dialog);
    // Another column count means other rows: 224 codes take 14 rows at 16 columns but 12 at 20.
    g_grid.totalRows = r ? RowsFor(*r, g_grid.columns) : 0;
    g_grid.firstRow = 0;
}

void SetUpScrollBar(HWND dialog)
{
    g_grid.firstRow = 0;
    HWND bar = GetDlgItem(dialog, IDC_SYMBOL_SCROLL);
    if (!bar) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_DISABLENOSCROLL greys the bar when all rows fit, where it would otherwise be hidden.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    // The range ends at the last row, and the page size holds the thumb back. With 14 rows and 8
    // visible the highest position is 13 - 8 + 1 = 6, the same limit that Scroll clamps to.
    info.nMax = std::max(0, g_grid.totalRows - 1);
    info.nPage = static_cast<UINT>(g_grid.visibleRows);
    info.nPos = 0;
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    const RECT r = ItemRect(dialog, IDC_SYMBOL_SCROLL);
    // The bar is made as high as the rows that were built, not as the space left for them.
    MoveWindow(bar, r.left, r.top, r.right - r.left, g_grid.height, TRUE);
}

void Scroll(HWND dialog, WPARAM wParam)
{
    int32_t row = g_grid.firstRow;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: --row; break;
    case SB_LINEDOWN: ++row; break;
    case SB_PAGEUP: row -= g_grid.visibleRows; break;
    case SB_PAGEDOWN: row += g_grid.visibleRows; break;
    case SB_THUMBPOSITION:
    // The message carries the position in 16 bits. Even two columns over the whole range from 0x20
    // to 0xFFFF make 32,752 rows, which still fit.
    case SB_THUMBTRACK: row = static_cast<int16_t>(HIWORD(wParam)); break;
    case SB_TOP: row = 0; break;
    case SB_BOTTOM: row = g_grid.totalRows - g_grid.visibleRows; break;
    default: return;
    }
    // With 14 rows and 8 visible, a page down from row 4 asks for 12 and gets 6. When all rows
    // fit, the only position is 0.
    row = std::clamp(row, 0, std::max(0, g_grid.totalRows - g_grid.visibleRows));
    if (row == g_grid.firstRow) return;
    g_grid.firstRow = row;
    SetScrollPos(GetDlgItem(dialog, IDC_SYMBOL_SCROLL), SB_CTL, row, TRUE);
    RedrawCells(dialog);
}

// The white box is drawn before the code is tested, so cells past the end of the range appear as
// empty boxes.
void DrawCell(HWND dialog, const DRAWITEMSTRUCT* item)
{
    const SymbolDialogRecord* r = RecordOf(dialog);
    if (!r || !item) return;
    HDC dc = item->hDC;
    const RECT& box = item->rcItem;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    SelectObject(dc, oldBrush);
    const int32_t code = CellCode(*r, static_cast<int32_t>(item->CtlID) - IDC_SYMBOL_FIRST_CELL);
    if (!CellShowsCode(*r, code)) return;
    // One UTF-16 unit is enough, as the range ends at 0xFFFF at most and surrogates were turned
    // away above.
    const WCHAR text[2] = {static_cast<WCHAR>(code), 0};
    HFONT font = MakeFaceFont(r->face);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, 1, &extent);
    // A character without width, or one that could not be measured, leaves the box empty.
    if (extent.cx > 0) {
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, box.left + (box.right - box.left - extent.cx) / 2, box.top + (box.bottom - box.top - extent.cy) / 2,
                 text, 1);
    }
    SelectObject(dc, oldFont);
    if (font) DeleteObject(font);
}

// Only a family of that very name counts: the font mapper's stand-in for
// an absent face is not the face.
int CALLBACK FindFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found)
{
    // A result of 1 goes on to the next font, and 0 ends the enumeration at the first match.
    if (!font || !StringsEqualNoCase(WideView(font->lfFaceName), WideView(u"Segoe UI Symbol"))) return 1;
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FamilyInstalled(HWND dialog, const WCHAR* family)
{
    LOGFONTW filter{};
    // DEFAULT_CHARSET finds the family whatever character sets it supports.
    filter.lfCharSet = DEFAULT_CHARSET;
    for (uint32_t i = 0; i < kFaceUnits && family[i]; ++i) filter.lfFaceName[i] = family[i];
    bool found = false;
    HDC dc = GetDC(dialog);
    EnumFontFamiliesExW(dc, &filter, FindFamily, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(dialog, dc);
    return found;
}

void FillFontList(HWND dialog)
{
    HWND combo = GetDlgItem(dialog, IDC_SYMBOL_FONT);
    WCHAR text[64] = {};
    LoadUiString(IDS_SYMBOL_TEXT_FONT, WideSpan(text));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Symbol"));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Wingdings"));
    if (FamilyInstalled(dialog, u"Segoe UI Symbol"))
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Segoe UI Symbol"));
    // Index 1 is Symbol in the order added here, the face InitDialog starts with. Selecting by
    // message sends no CBN_SELCHANGE, so InitDialog has to set the face itself.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
}

void ChooseFont(HWND dialog)
{
    SymbolDialogRecord* r = RecordOf(dialog);
    if (!r) return;
    HWND combo = GetDlgItem(dialog, IDC_SYMBOL_FONT);
    const auto index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // No selection or a failed query answers a negative number. The length is tested before the
    // text is fetched, because CB_GETLBTEXT takes no buffer size; 63 units and the closing null
    // fit.
    if (index < 0 || length < 0 || length >= 64) return;
    WCHAR text[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    // Cut at kFaceUnits, as much as MakeFaceFont copies, with zeros behind it.
    for (uint32_t i = 0; i < kSymbolFaceCapacity; ++i) r->face[i] = i < kFaceUnits ? text[i] : 0;
    r->face[kFaceUnits] = 0;
    // MeasureFont sets the row count that SetUpScrollBar needs. Its own redraw still used the old
    // scroll row, so the cells are redrawn once more after the return to row 0.
    MeasureFont(dialog);
    SetUpScrollBar(dialog);
    RedrawCells(dialog);
}

void Choose(HWND dialog, int32_t id)
{
    SymbolDialogRecord* r = RecordOf(dialog);
    if (!r) return;
    const int32_t code = CellCode(*r, id - IDC_SYMBOL_FIRST_CELL);
    // A disabled cell hands back nothing.
    if (!CellShowsCode(*r, code)) return;
    // The private codes go back to the font's own 8-bit numbers: 0xF041 is handed back as 0x41.
    r->code = r->firstCode == kPrivateSymbolFirst ? code - 0xF000 : code;
    EndDialog(dialog, IDOK);
}

void InitDialog(HWND dialog, LPARAM lParam)
{
    SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
    // Clears what an earlier dialog left behind. The default of 16 columns serves MeasureFont
    // until BuildGrid has counted the real ones and worked out the rows again.
    g_grid = GridState{};
    SymbolDialogRecord* r = RecordOf(dialog);
    if (!r) return;
    FillFontList(dialog);
    CopyString(WideSpan(r->face, kSymbolFaceCapacity), WideView(u"Symbol"));
    MeasureFont(dialog);
    BuildGrid(dialog);
    SetUpScrollBar(dialog);
    RedrawCells(dialog);
    // The layout takes the size the grid was built for as its start, so the
    // first change of size is laid out, not only recorded.
    HandleDialogResize(dialog);
}

// Help opens the topic of the help id in use, the start page for the
// dialog's own 0.
void ShowSymbolHelp()
{
    const DialogShellServices& shell = GetDialogShellServices();
    if (shell.ShowHelpTopic) shell.ShowHelpTopic(shell.CurrentHelpId ? shell.CurrentHelpId() : 0);
}

} // namespace

// Size, drawing and scroll messages are taken before the common routing, so that routing never
// sees them. All others are offered to it first.
INT_PTR CALLBACK InsertSymbolDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (HandleDialogResize(dialog)) {
            // The new grid changes columns and rows, so the bar follows it, and the cells come
            // last because their codes depend on both.
            BuildGrid(dialog);
            SetUpScrollBar(dialog);
            RedrawCells(dialog);
        }
        return TRUE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlID == IDC_SYMBOL_ICON) DrawOwnerDrawnButton(dialog, item);
        else DrawCell(dialog, item);
        return TRUE;
    }
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_SYMBOL_SCROLL)) Scroll(dialog, wParam);
        return TRUE;
    default: break;
    }
    INT_PTR result = FALSE;
    if (RouteCommonDialogMessage(dialog, message, wParam, lParam, 0, result)) return result;
    switch (message) {
    case WM_INITDIALOG: InitDialog(dialog, lParam); return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Every id from the first cell upwards counts as a cell, so the dialog's other controls
        // need lower ids.
        if (id >= IDC_SYMBOL_FIRST_CELL) Choose(dialog, id);
        else if (id == IDC_SYMBOL_FONT && HIWORD(wParam) == CBN_SELCHANGE) ChooseFont(dialog);
        else if (id == IDC_SYMBOL_HELP) ShowSymbolHelp();
        else if (id == IDOK) EndDialog(dialog, IDOK);
        else if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    default: return FALSE;
    }
}

// Both outputs stay as they were unless the dialog ends with IDOK. The record can live on the
// stack, since it is used only while RunDialog runs.
bool OpenInsertSymbolDialog(HWND owner, int32_t& code, WCHAR (&face)[kSymbolFaceCapacity])
{
    SymbolDialogRecord record;
    // The dialog has no help topic of its own (help id 0: no descriptions,
    // Help opens the start page); the opener's help id comes back after it.
    const DialogShellServices& shell = GetDialogShellServices();
    const int32_t openerHelpId = shell.CurrentHelpId ? shell.CurrentHelpId() : 0;
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(0);
    const int32_t answer =
        RunDialog(owner, InsertSymbolDialogProc, IDD_INSERT_SYMBOL, 0, reinterpret_cast<LPARAM>(&record));
    if (shell.SetCurrentHelpId) shell.SetCurrentHelpId(openerHelpId);
    if (answer != IDOK) return false;
    // A cell click ends the dialog with IDOK after storing its code. The OK button gives the same
    // answer without a click, and the code is then still 0 beside the selected face.
    code = record.code;
    for (int32_t i = 0; i < kSymbolFaceCapacity; ++i) face[i] = record.face[i];
    return true;
}
