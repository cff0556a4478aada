/*
 * Paints combo box items as pictures by two routes. Colours and patterns go straight to the item's
 * device context with GDI pens and brushes; lines and markers go through a short-lived drawing
 * context from SampleContext, so the same routines that take a DrawContext elsewhere make the
 * sample. Nothing is kept between calls: each painter works from the item and the values passed
 * with it. The colour painter builds the highlight into its own outline, while the others finish a
 * sample with DrawSampleFocusFrame, so the frame lies on top of it.
 */
#include "app/graphs/style_samples.h"

#include "app/base/bounded_strings.h"
#include "app/base/ui_strings.h"
#include "app/graphs/colour_schemes.h"
#include "app/graphs/draw_context.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/line_ends.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/shapes.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// Read in two ways: pattern samples look the colour up through TableColour, line and marker
// samples hand the entry number to FillBackground.
constexpr int32_t kBackgroundEntry = 21;
// The entry of the sample context's own table that carries the colour a
// line sample is drawn in.
constexpr int32_t kSampleColourEntry = 2;
// itemID is unsigned, so the -1 of an empty combo box arrives as the largest UINT. Each painter
// tests for it before the id can serve as an index.
constexpr UINT kNoItem = static_cast<UINT>(-1);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

bool InSelectionField(const DRAWITEMSTRUCT& item) { return (item.itemState & ODS_COMBOBOXEDIT) != 0; }
// Focus alone is enough here, whereas the white inner frame of a colour sample asks for
// ODS_SELECTED.
bool Highlighted(const DRAWITEMSTRUCT& item) { return (item.itemState & (ODS_SELECTED | ODS_FOCUS)) != 0; }

// Both sides move, so the size drops by twice the amount: 100 x 20 shrunk by 4 is 92 x 12.
RECT Shrunk(const RECT& r, int32_t by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// An outline of the rectangle in the pen, nothing filled; the pen and the
// brush it replaced are put back.
void Frame(HDC dc, const RECT& r, int32_t penStyle, COLORREF colour)
{
    HPEN pen = CreatePen(penStyle, 1, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // Rectangle fills with whatever brush is selected; the hollow one leaves the sample underneath
    // visible. It is a stock object, so only the pen is deleted below.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// The rectangle filled with the brush colour and outlined in the pen.
void Box(HDC dc, const RECT& r, int32_t penStyle, COLORREF penColour, COLORREF fill)
{
    HPEN pen = CreatePen(penStyle, 1, penColour);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // Both objects must be out of the device context before they are deleted, because GDI does not
    // delete a selected pen or brush properly.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

COLORREF TableColour(const uint8_t* styleTable, int32_t entry)
{
    // Without a table the answer is palette colour 0, not an entry of the default tables that
    // SampleContext falls back to.
    return GetPaletteColour(styleTable != nullptr ? styleTable[entry] : 0);
}

// A drawing context in sample mode on the item's device context, the size
// of the control, its background filled with element 21 over the shrunk
// rectangle; none when it cannot be made.
DrawContext* SampleContext(const DRAWITEMSTRUCT& item, const uint8_t* styleTable, const RECT& area)
{
    RECT client{};
    GetClientRect(item.hwndItem, &client);
    DrawContext* context = nullptr;
    // A caller without a table gets one of two defaults, chosen by the contrast mode.
    const uint8_t* table = styleTable != nullptr ? styleTable : DefaultStyleTables[ContrastMode != 0 ? 1 : 0];
    CreateDrawContext(item.hwndItem, context, item.hDC, table, client.right, client.bottom);
    // From here on the caller owns the context and has to release it with FreeDrawContext.
    if (context == nullptr) return nullptr;
    context->sampleModeFlag = 1;
    context->colourFlag = 1;
    FillBackground(context, area.left, area.top, area.right, area.bottom, kBackgroundEntry);
    return context;
}

} // namespace

void DrawSampleFocusFrame(const DRAWITEMSTRUCT& item)
{
    // Painters call this unconditionally; the test for a highlight is made here.
    if (item.itemID == kNoItem || !Highlighted(item)) return;
    const bool field = InSelectionField(item);
    const RECT outer = Shrunk(item.rcItem, field ? 0 : 1);
    Frame(item.hDC, outer, PS_DOT, kBlack);
    if (field) Frame(item.hDC, Shrunk(outer, 1), PS_SOLID, kWhite);
}

void DrawColourSampleItem(HWND dialog, const DRAWITEMSTRUCT& item, bool withNone, int32_t noneTextId)
{
    if (item.itemID == kNoItem) return;
    HDC dc = item.hDC;
    const int32_t inset = InSelectionField(item) ? 0 : 1;
    const RECT box = Shrunk(item.rcItem, inset);
    // Handled before the index is looked at, so a disabled item shows neither its colour nor the
    // none text nor a highlight.
    if (item.itemState & ODS_DISABLED) {
        Box(dc, box, PS_DOT, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE));
        return;
    }
    const int32_t index = static_cast<int32_t>(item.itemID);
    const bool none = withNone && index == 0;
    // With the none item in front the colours move down one place: item 5 shows colour 4, without
    // it colour 5.
    const COLORREF fill = none ? kWhite : GetPaletteColour(withNone ? index - 1 : index);
    Box(dc, box, Highlighted(item) ? PS_DOT : PS_SOLID, kBlack, fill);
    if (none) {
        if (noneTextId > 0) {
            WCHAR text[kNameCapacity] = {};
            LoadUiString(static_cast<uint32_t>(noneTextId), WideSpan(text));
            const int previousMode = SetBkMode(dc, TRANSPARENT);
            const COLORREF previousColour = SetTextColor(dc, kBlack);
            // The inset cancels out vertically, so the text starts 2 below the item's top in both
            // places; horizontally it starts 3 from the left edge in the selection field and 5 in
            // the list.
            TextOutW(dc, box.left + 3 + inset, box.top + 2 - inset, text, static_cast<int>(StringLength(text)));
            SetTextColor(dc, previousColour);
            SetBkMode(dc, previousMode);
        }
        // The combo box would show its edit text selected over the sample.
        if (dialog != nullptr) SendDlgItemMessageW(dialog, static_cast<int>(item.CtlID), CB_SETEDITSEL, 0, 0);
    }
    if (InSelectionField(item) && (item.itemState & ODS_SELECTED)) Frame(dc, Shrunk(box, 1), PS_SOLID, kWhite);
}

void DrawPatternSampleItem(HWND, const DRAWITEMSTRUCT& item, const uint8_t* styleTable, int32_t pattern,
                           int32_t colourIndex)
{
    if (item.itemID == kNoItem) return;
    HDC dc = item.hDC;
    const int32_t inset = static_cast<int32_t>(item.CtlID) == kFillPatternCombo ? 1 : 4;
    const RECT box = Shrunk(item.rcItem, inset);
    const COLORREF colour = GetPaletteColour(colourIndex);
    // Negative patterns are treated like 0. This exit comes before any device context setting is
    // changed, so there is nothing to restore.
    if (pattern <= 0) {
        Box(dc, box, PS_SOLID, kBlack, colour);
        DrawSampleFocusFrame(item);
        return;
    }
    HGDIOBJ replacedBrush = nullptr;
    HBRUSH brush = nullptr;
    const COLORREF background = TableColour(styleTable, kBackgroundEntry);
    const int previousRop = SetROP2(dc, R2_COPYPEN);
    const COLORREF previousBack = SetBkColor(dc, background);
    const int previousMode = SetBkMode(dc, OPAQUE);
    // Read even when the colour is not replaced, so that the restore at the end needs no
    // condition.
    const COLORREF previousText = GetTextColor(dc);
    // A hatch in the background's own colour would vanish: it keeps the
    // text colour of the device context instead.
    if (colour != background) SetTextColor(dc, colour);
    // On success the brush is already selected and belongs to this function, which puts the
    // replaced one back before deleting it. On failure only the black outline is drawn.
    if (SelectPatternBrush(nullptr, dc, box.left, box.top, pattern, replacedBrush, brush)) {
        HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SelectObject(dc, replacedBrush);
        DeleteObject(brush);
    } else {
        Frame(dc, box, PS_SOLID, kBlack);
    }
    SetTextColor(dc, previousText);
    SetBkMode(dc, previousMode);
    SetBkColor(dc, previousBack);
    SetROP2(dc, previousRop);
    DrawSampleFocusFrame(item);
}

void DrawLineSampleItem(HWND, const DRAWITEMSTRUCT& item, const uint8_t* styleTable, int32_t lineStyle,
                        int32_t startArrow, int32_t endArrow, int32_t colourIndex)
{
    if (item.itemID == kNoItem) return;
    const int32_t id = static_cast<int32_t>(item.CtlID);
    const bool lineEnds = id == kLineStartCombo || id == kLineEndCombo;
    const int32_t inset = id == kLineStyleCombo || lineEnds ? 0 : 4;
    const RECT box = Shrunk(item.rcItem, inset);
    DrawContext* context = SampleContext(item, styleTable, box);
    if (context == nullptr) return;
    SetArrowStyles(context, startArrow, endArrow);
    SetPen(context, lineStyle, 2);
    const int32_t y = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top) / 2;
    // Keeps the line clear of the item's edges: 3 for the line style list, 6 for the two line-end
    // lists, 7 for other controls.
    const int32_t margin = inset + 3 + (lineEnds ? 3 : 0);
    // DrawLine takes a table entry, not a colour, so the wanted palette index is stored in that
    // entry just before the call.
    context->styleTable[kSampleColourEntry] = static_cast<uint8_t>(colourIndex);
    DrawLine(context, item.rcItem.left + margin, y, item.rcItem.right - margin, y, kSampleColourEntry);
    FreeDrawContext(context);
    DrawSampleFocusFrame(item);
}

void DrawMarkerSampleItem(HWND, const DRAWITEMSTRUCT& item, const uint8_t* styleTable, int32_t symbolCode,
                          int32_t colourCode, int32_t fillCode)
{
    if (item.itemID == kNoItem) return;
    const int32_t inset = static_cast<int32_t>(item.CtlID) == kMarkerSymbolCombo ? 0 : 4;
    const RECT box = Shrunk(item.rcItem, inset);
    DrawContext* context = SampleContext(item, styleTable, box);
    if (context == nullptr) return;
    // Taken from the item rectangle, not the shrunk box; halves are cut off, so an item from 10 to
    // 27 has its centre at 18.
    const POINT centre{item.rcItem.left + (item.rcItem.right - item.rcItem.left) / 2,
                       item.rcItem.top + (item.rcItem.bottom - item.rcItem.top) / 2};
    PaintMarkerSymbols(context, &centre, 1, symbolCode, colourCode, fillCode, 1.0, false);
    // The context is released before the focus frame is drawn, since that frame goes directly to
    // the item's device context.
    FreeDrawContext(context);
    DrawSampleFocusFrame(item);
}
