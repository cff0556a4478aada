// Fonts from device contexts, string formats, and strings drawn and
// measured. Extents come from the GDI's own metrics of the font, so that a
// string measured here takes the room the same string takes in GDI text.
#include <cmath>
#include <new>

#include "platform/gdiplus.h"
#include "platform/gdiplus/objects.h"

using namespace Gdiplus;
using qvplatform::gdiplus::TextData;
using qvplatform::gdiplus::Usable;

namespace {

bool Open() { return qvplatform::gdiplus::SessionOpen(); }

// The extent of the string and the ascent of the font on a private context.
bool GdiExtent(const LOGFONTW& font, LPCWSTR text, INT length, double& width, double& height, double& ascent)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ previous = SelectObject(dc, handle);
    TEXTMETRICW tm{};
    SIZE size{0, 0};
    // An empty string skips the extent call and keeps the zero size: it measures 0 wide but still
    // one font height tall.
    const bool ok = GetTextMetricsW(dc, &tm) && (length == 0 || GetTextExtentPoint32W(dc, text, length, &size));
    // A font must not be deleted while a context has it selected, so the previous one goes back
    // first.
    SelectObject(dc, previous);
    DeleteObject(handle);
    DeleteDC(dc);
    width = size.cx;
    height = tm.tmHeight;
    ascent = tm.tmAscent;
    return ok;
}

// A negative length means the text ends at its null, which isn't counted. Any other length is
// taken as given, so the text needs no terminator then but must hold at least that many UTF-16
// units.
INT Length(LPCWSTR text, INT length)
{
    if (length >= 0) return length;
    INT n = 0;
    while (text[n]) ++n;
    return n;
}

// Where the string's box lies for a layout rectangle; a rectangle of no
// size is a point the alignment hangs the string from.
RectF Place(const RectF& layout, const GpStringFormat* format, double width, double height)
{
    // Without a format the string sits at the top left of the layout and reads left to right.
    const StringAlignment align = format ? format->align : StringAlignmentNear;
    const StringAlignment lineAlign = format ? format->lineAlign : StringAlignmentNear;
    const bool rtl = format && (format->flags & StringFormatFlagsDirectionRightToLeft);
    const double w = layout.Width, h = layout.Height;
    double x = layout.X, y = layout.Y;
    // Near is the reading start: the right edge when reading right to left.
    const bool toRight = (align == StringAlignmentNear) == rtl;
    // Centre is tested first because toRight is also true for centred text reading left to right.
    // With X 10, Width 100 and a string 40 wide, centre gives 10 + 30 = 40 and the right edge
    // gives 10 + 60 = 70. With Width 0 the right edge gives 10 - 40 = -30, so the string ends at
    // the point.
    if (align == StringAlignmentCenter)
        x += (w - width) / 2;
    else if (toRight)
        x += w - width;
    if (lineAlign == StringAlignmentCenter)
        y += (h - height) / 2;
    else if (lineAlign == StringAlignmentFar)
        y += h - height;
    // The box has the string's own size, so a string larger than its layout sticks out of it.
    return RectF(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width), static_cast<REAL>(height));
}

// Zero sizes pass because Place treats them as a point. NaN and infinities are refused since they
// would carry through its sums into the box.
bool ValidLayout(const RectF* r)
{
    return r && std::isfinite(r->X) && std::isfinite(r->Y) && std::isfinite(r->Width) && std::isfinite(r->Height) &&
           r->Width >= 0 && r->Height >= 0;
}

} // namespace

Status WINAPI GdipCreateFontFromDC(HDC dc, GpFont** font)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!dc || !font) return InvalidParameter;
    HGDIOBJ selected = GetCurrentObject(dc, OBJ_FONT);
    LOGFONTW logFont{};
    // Only a complete LOGFONTW is accepted. The description is copied, so the new font doesn't
    // depend on the context or its selected font afterwards.
    if (!selected || GetObjectW(selected, sizeof logFont, &logFont) != static_cast<int>(sizeof logFont)) return InvalidParameter;
    auto made = new (std::nothrow) GpFont;
    if (!made) return OutOfMemory;
    made->logFont = logFont;
    *font = made;
    return Ok;
}

Status WINAPI GdipDeleteFont(GpFont* font)
{
    // Deleting doesn't ask for an open session, unlike creating, so objects can still be released
    // after it has closed.
    if (!font) return InvalidParameter;
    delete font;
    return Ok;
}

Status WINAPI GdipCreateStringFormat(INT flags, LANGID, GpStringFormat** format)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!format) return InvalidParameter;
    auto made = new (std::nothrow) GpStringFormat;
    if (!made) return OutOfMemory;
    made->flags = flags;
    *format = made;
    return Ok;
}

Status WINAPI GdipDeleteStringFormat(GpStringFormat* format)
{
    if (!format) return InvalidParameter;
    delete format;
    return Ok;
}

Status WINAPI GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align)
{
    if (!Open()) return GdiplusNotInitialized;
    // The enum arrives from outside and can hold any integer, so both ends of the range are
    // checked.
    if (!format || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    format->align = align;
    return Ok;
}

Status WINAPI GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!format || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    format->lineAlign = align;
    return Ok;
}

Status WINAPI GdipSetStringFormatFlags(GpStringFormat* format, INT flags)
{
    if (!Open()) return GdiplusNotInitialized;
    if (!format) return InvalidParameter;
    // The new flags replace the whole set; a caller that wants to add one must pass the old ones
    // too.
    format->flags = flags;
    return Ok;
}

Status WINAPI GdipDrawString(GpGraphics* graphics, LPCWSTR text, INT length, const GpFont* font, const RectF* layout,
                             const GpStringFormat* format, const GpBrush* brush)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    if (!text || !font || !brush || !ValidLayout(layout)) return InvalidParameter;
    length = Length(text, length);
    TextData t;
    t.text.assign(text, static_cast<size_t>(length));
    t.font = font->logFont;
    t.layout = *layout;
    if (format) {
        t.align = format->align;
        t.lineAlign = format->lineAlign;
        t.rightToLeft = format->flags & StringFormatFlagsDirectionRightToLeft;
    }
    if (!GdiExtent(t.font, text, length, t.width, t.height, t.ascent)) return GenericError;
    const RectF box = Place(*layout, format, t.width, t.height);
    // The backend gets the placed box in place of the caller's rectangle. Aligning once more
    // inside a box of the string's own size would shift it by 0.
    t.layout = box;
    t.brush = brush->data;
    return graphics->backend->Text(graphics->state, t);
}

Status WINAPI GdipMeasureString(GpGraphics* graphics, LPCWSTR text, INT length, const GpFont* font, const RectF* layout,
                                const GpStringFormat* format, RectF* bounds, INT* codepointsFitted, INT* linesFilled)
{
    if (Status s = Usable(graphics); s != Ok) return s;
    if (!text || !font || !bounds || !ValidLayout(layout)) return InvalidParameter;
    length = Length(text, length);
    double width = 0, height = 0, ascent = 0;
    if (!GdiExtent(font->logFont, text, length, width, height, ascent)) return GenericError;
    *bounds = Place(*layout, format, width, height);
    // The text is measured as one line, neither wrapped nor cut to the layout, so the whole length
    // counts as fitted.
    if (codepointsFitted) *codepointsFitted = length;
    if (linesFilled) *linesFilled = length ? 1 : 0;
    return Ok;
}
