/*
 * Draws a single line of text on whichever output the context is set to, or tests it against the
 * hit point, and measures such lines for layout. DrawTextAt makes one terminated copy of the text,
 * resolves alignment and colour, and hands both to the GDI, GDI+ or SVG path. The GDI path, the
 * SVG path and the hit test call MeasureText themselves to place the text, while the GDI+ path
 * passes the alignment on to DrawTextGdiplus. Font, rotation and shadow flag come from the context
 * and must be set before the call; the context also remembers the text colour last set on its own
 * device context.
 */
#include "app/graphs/text_drawing.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <string>

#include "app/graphs/element_styles.h"
#include "app/graphs/gdiplus_output.h"
#include "app/graphs/svg_writer.h"
#include "platform/gdi.h"
#include "platform/gdiplus.h"

namespace {

constexpr COLORREF kShadowGrey = 0x808080;

int32_t AlignmentOf(int32_t alignment) { return std::abs(alignment); }

// The text up to its terminator as a terminated string for the system's
// calls; false when no memory was left.
bool TerminatedCopy(WideView text, std::u16string& copy)
{
    // The copy may allocate. Catching the failure here lets callers draw nothing or answer 0
    // instead of passing an exception on.
    try {
        copy.assign(text.view());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The box a text occupies about its point, by alignment and rotation.
struct TextBox {
    // Device coordinates with y growing downward, so top is the smaller y.
    int32_t left, top, right, bottom;
};

// Here w runs along the text and h across it. Upright text at (100, 50) with w 40 and h 12 gives
// 60, 38, 100, 50 when right-aligned and 79, 38, 119, 50 when centred.
TextBox BoxOfText(int32_t alignment, int32_t rotation, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (rotation == 0) {
        if (alignment == kTextAlignLeft) return {x, y - h, x + w, y};
        if (alignment == kTextAlignRight) return {x - w, y - h, x, y};
        const int32_t left = x - w / 2 - 1;
        return {left, y - h, left + w, y};
    }
    // Turned text runs up the page, so its width becomes the vertical extent, and h is allowed on
    // both sides of the point.
    if (alignment == kTextAlignLeft) return {x - h, y - w, x + h, y};
    if (alignment == kTextAlignRight) {
        // Right-aligned text ends at the point, so turned straight up it hangs below it.
        if (rotation == 900) return {x - h, y, x, y + w};
        // Seven tenths stands in for the cosine of 45 degrees in whole numbers: a width of 50
        // reaches 35 to either side.
        return {x - 7 * w / 10, y - h, x + 7 * w / 10, y};
    }
    return {x - h, y - w / 2, x + h, y + w / 2};
}

void HitTestText(DrawContext* context, int32_t alignment, int32_t x, int32_t y, const std::u16string& text,
                 int32_t code)
{
    // MeasureText writes nothing when it fails, so the zeros set here shrink the box to the point
    // or right beside it.
    int32_t w = 0;
    int32_t h = 0;
    MeasureText(context, WideView(text.data(), static_cast<uint32_t>(text.size())), w, h);
    const TextBox box = BoxOfText(alignment, context->rotation, x, y, w, h);
    if (context->hitX >= box.left && context->hitX <= box.right && context->hitY >= box.top &&
        context->hitY <= box.bottom) {
        // A later hit overwrites an earlier one, so of overlapping elements the last one tested is
        // reported. A miss leaves the value alone.
        context->hitElement = code;
    }
}

// The GDI path: WMF and EMF on the context's own device context, rotated
// EMF+ text on the one the GDI+ graphics lend.
void DrawTextGdi(DrawContext* context, int32_t alignment, int32_t x, int32_t y, const std::u16string& text,
                 COLORREF colour)
{
    const WideView view(text.data(), static_cast<uint32_t>(text.size()));
    const int32_t rotation = context->rotation;
    const bool emfPlus = context->outputKind == kOutputEmfPlus;
    HDC dc = context->dc;
    HFONT lentFont = nullptr;
    HGDIOBJ replacedFont = nullptr;
    if (emfPlus) {
        dc = nullptr;
        // GDI+ keeps the graphics busy while its device context is lent, so from here on the
        // function must run through to GdipReleaseDC.
        if (context->graphics == nullptr || GdipGetDC(context->graphics, &dc) != Gdiplus::Ok || dc == nullptr) return;
        // The lent device context starts with the system font: the
        // context's font is made on it for this text alone, so the
        // context's own selection is never disturbed.
        LOGFONTW made = context->fontDescription;
        // LOGFONT angles are in tenths of a degree, the same unit as the context's rotation.
        made.lfEscapement = rotation;
        made.lfOrientation = rotation;
        lentFont = CreateFontIndirectW(&made);
        // If the font could not be made, the text is still drawn in the font the device context
        // holds, and the clean-up below skips the font.
        if (lentFont != nullptr) replacedFont = SelectObject(dc, lentFont);
    }
    // Only the context's own device context can be null here, so no lent one is left unreleased.
    if (dc == nullptr) return;

    int32_t w = 0;
    int32_t h = 0;
    // Rotated EMF+ text follows the same rules as WMF and EMF text, so a
    // label stands in the same place whichever metafile it is saved to.
    SetTextAlign(dc, TA_BOTTOM | TA_LEFT);
    if (rotation == 0) {
        if (alignment == kTextAlignCentre || alignment == kTextAlignRight) {
            MeasureText(context, view, w, h);
            // The reference point is the left end, so the text is moved back by its width. With x
            // 200 and w 81, centred text starts at 160 and right-aligned text at 117, two units
            // being left free.
            x -= alignment == kTextAlignCentre ? w / 2 : w + 2;
        }
        y -= 2;
    } else {
        MeasureText(context, view, w, h);
        if (alignment == kTextAlignCentre) {
            // The rotated text runs upward from the point.
            y += w / 2;
        } else if (alignment == kTextAlignRight) {
            // The reference becomes the end of the text, so the move below needs only its height.
            SetTextAlign(dc, TA_TOP | TA_RIGHT);
            if (rotation == 900) {
                // The top of text turned straight up faces left, so moving by h puts the line to
                // the left of the point, as in BoxOfText.
                x -= h;
            } else {
                // For h 18 the slanted text moves 3 to the left and 19 up in all.
                y -= h;
                x -= h / 6;
                y -= h / 18;
            }
        }
    }

    const int previousMode = SetBkMode(dc, TRANSPARENT);
    const int length = static_cast<int>(text.size());
    if (context->textShadowFlag) {
        const int32_t o = ScaleToDevice(context, 1.0);
        SetTextColor(dc, kShadowGrey);
        // The shadow goes first so that the text covers it.
        TextOutW(dc, x + o, y + o, text.c_str(), length);
    }
    // The lent device context has its own colour, so it is always set.
    if (emfPlus || colour != context->textColour || context->textShadowFlag) {
        SetTextColor(dc, colour);
        // The remembered colour describes the context's own device context. Storing the lent one's
        // colour would make a later draw skip a SetTextColor it needs.
        if (!emfPlus) context->textColour = colour;
    }
    TextOutW(dc, x, y, text.c_str(), length);
    SetBkMode(dc, previousMode);
    if (emfPlus) {
        if (lentFont != nullptr) {
            // GDI cannot delete a font that is still selected, so the old one goes back first.
            SelectObject(dc, replacedFont);
            DeleteObject(lentFont);
        }
        GdipReleaseDC(context->graphics, dc);
    }
}

void DrawTextThroughGdiplus(DrawContext* context, int32_t alignment, int32_t x, int32_t y, const std::u16string& text,
                            COLORREF colour)
{
    const int32_t rotation = context->rotation;
    // Whole degrees: the integer division takes 450 to 45 and drops any remainder.
    const float degrees = static_cast<float>(rotation / 10);
    if (rotation != 0) {
        // GDI+ draws the text turned counter-clockwise about the origin:
        // the point is taken into the turned coordinates, where the text
        // runs along the x axis.
        const double turn = degrees * std::numbers::pi / 180.0;
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        // Both results need the old x, so the new one waits in turnedX. At 90 degrees the point
        // (100, 200) becomes (-200, 100).
        const int32_t turnedX = DeviceUnits(std::round(x * c - y * s));
        y = DeviceUnits(std::round(x * s + y * c));
        x = turnedX;
    }
    // The point is the bottom of the line. Going up one line height after the turn moves it across
    // the text, not straight up the page.
    y -= GetTextLineHeight(context);
    if (context->textShadowFlag) {
        const int32_t o = ScaleToDevice(context, 1.0);
        DrawTextGdiplus(context->dc, context->graphics, text.c_str(), x + o, y + o, alignment, degrees, kShadowGrey);
    }
    DrawTextGdiplus(context->dc, context->graphics, text.c_str(), x, y, alignment, degrees, colour);
}

}  // namespace

void DrawTextAt(DrawContext* context, int32_t alignment, int32_t x, int32_t y, WideView text, int32_t code)
{
    if (context == nullptr || text.length() == 0) return;
    // This comes before the hit test, so an element that does not stand out from the background
    // cannot be hit either.
    if (!ElementDiffersFromBackground(context, code)) return;
    std::u16string copy;
    if (!TerminatedCopy(text, copy)) return;
    alignment = AlignmentOf(alignment);
    if (context->hitTestFlag) {
        HitTestText(context, alignment, x, y, copy, code);
        return;
    }
    const COLORREF colour = GetElementColour(context, code);
    const WideView view(copy.data(), static_cast<uint32_t>(copy.size()));
    switch (context->outputKind) {
    case kOutputSvg: {
        int32_t w = 0;
        int32_t h = 0;
        // Rotated text is not measured, so h stays 0 and y is passed on unchanged. Upright text of
        // height 16 is raised by 4.
        if (context->rotation == 0) MeasureText(context, view, w, h);
        const LOGFONTW& font = context->fontDescription;
        // A weight of 0 means "don't care" to GDI, so the normal weight 400 is written for it.
        const SvgTextFace face{font.lfWeight == 0 ? 400 : static_cast<int32_t>(font.lfWeight), font.lfItalic != 0,
                               font.lfUnderline != 0};
        WriteSvgText(x, y - h / 4, view, WideView(font.lfFaceName), GetTextLineHeight(context), alignment,
                     context->rotation, colour, face);
        return;
    }
    case kOutputWmf:
    case kOutputEmf:
        DrawTextGdi(context, alignment, x, y, copy, colour);
        return;
    case kOutputEmfPlus:
        if (context->rotation != 0) {
            DrawTextGdi(context, alignment, x, y, copy, colour);
            return;
        }
        break;
    default:
        break;
    }
    DrawTextThroughGdiplus(context, alignment, x, y, copy, colour);
}

int32_t MeasureText(DrawContext* context, WideView text, int32_t& width, int32_t& height)
{
    if (context == nullptr || text.length() == 0) return 0;
    std::u16string copy;
    if (!TerminatedCopy(text, copy)) return 0;
    if (IsExportOutput(context)) {
        // Measuring on a memory device context of its own leaves the selections of the context's
        // device context untouched.
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc == nullptr) return 0;
        HFONT font = CreateFontIndirectW(&context->fontDescription);
        HGDIOBJ replaced = font != nullptr ? SelectObject(dc, font) : nullptr;
        SIZE extent{};
        const bool measured = GetTextExtentPoint32W(dc, copy.c_str(), static_cast<int>(copy.size()), &extent) != 0;
        if (font != nullptr) {
            SelectObject(dc, replaced);
            DeleteObject(font);
        }
        DeleteDC(dc);
        // The result was kept until font and device context were freed, so a failure leaks neither
        // and leaves width and height as they were.
        if (!measured) return 0;
        width = extent.cx;
        height = extent.cy;
        return width;
    }
    size_t k = 0;
    // Trailing blanks are counted and cut off before GDI+ measures, then paid for in the result
    // alone.
    while (!copy.empty() && copy.back() == u' ') {
        copy.pop_back();
        ++k;
    }
    int32_t w = 0;
    int32_t h = 0;
    if (!copy.empty()) {
        MeasureTextGdiplus(context->dc, context->graphics, static_cast<float>(context->rotation / 10), copy.c_str(), w,
                           h);
    }
    width = w;
    height = h;
    // With an average width of 6, three blanks add 12 and one adds 4. A text of blanks alone
    // writes width 0 but still returns this allowance. The product is formed in 64 bits so that it
    // cannot overflow.
    return w + static_cast<int32_t>(int64_t(GetAverageCharWidth(context)) * 2 * static_cast<int64_t>(k) / 3);
}
