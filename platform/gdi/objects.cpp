// The object table, stock objects, pens, brushes and the calls that select,
// query and delete objects.
#include "platform/gdi/objects.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/gdi/metafile_record.h"
#include "platform/user.h"


namespace qvplatform::gdi {

namespace {

// One map owns every object, keyed by the numeric value of its handle; the three arrays and fields
// of handles below it own nothing. The lock is recursive because GetSysColorBrush holds it while
// it calls AddObject, which takes it again, and a plain mutex would deadlock there.
struct Table {
    std::recursive_mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<GdiObject>> objects;
    // Handles grow by 16 and are never given out twice.
    uintptr_t next = 0x10000;
    // Indexed by the stock constants, DC_PEN being the highest. An index that MakeStockObjects
    // does not fill stays null, and GetStockObject returns that null as it is.
    HGDIOBJ stock[DC_PEN + 1] = {};
    HGDIOBJ defaultBitmap = nullptr;
    // Filled on demand by GetSysColorBrush, so a null entry means that no one has asked for that
    // colour's brush yet.
    HGDIOBJ sysBrushes[31] = {};
};

// Gives the bare table without making the stock objects. AddObject must use this one and not
// Ready, since it runs while the stock objects are still being made.
Table& TheTable()
{
    static Table* table = new Table; // lives until the process ends
    return *table;
}


HGDIOBJ StockPen(int style, COLORREF colour, bool dcPen)
{
    auto pen = std::make_unique<PenObject>();
    pen->style = static_cast<DWORD>(style);
    pen->colour = colour;
    pen->dcPen = dcPen;
    pen->stock = true;
    return AddObject(std::move(pen));
}

HGDIOBJ StockBrush(UINT style, COLORREF colour, bool dcBrush)
{
    auto brush = std::make_unique<BrushObject>();
    brush->style = style;
    brush->colour = colour;
    brush->dcBrush = dcBrush;
    brush->stock = true;
    return AddObject(std::move(brush));
}

HGDIOBJ StockFont(LONG height, LONG weight, BYTE pitch, const char16_t* face)
{
    auto font = std::make_unique<FontObject>();
    font->logFont.lfHeight = height;
    font->logFont.lfWeight = weight;
    font->logFont.lfCharSet = DEFAULT_CHARSET;
    font->logFont.lfPitchAndFamily = pitch;
    CopyToBuffer(face, font->logFont.lfFaceName, LF_FACESIZE);
    font->stock = true;
    return AddObject(std::move(font));
}

// Runs inside the call_once of Ready. Nothing called from here may reach Ready, which rules out
// FindObject and Select: entering the same once flag again from within would hang.
void MakeStockObjects(Table& t)
{
    t.stock[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255), false);
    t.stock[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192), false);
    t.stock[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128), false);
    t.stock[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64), false);
    t.stock[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0), false);
    t.stock[NULL_BRUSH] = StockBrush(BS_NULL, 0, false);
    t.stock[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255), false);
    t.stock[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0), false);
    t.stock[NULL_PEN] = StockPen(PS_NULL, 0, false);
    t.stock[OEM_FIXED_FONT] = StockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Terminal");
    t.stock[ANSI_FIXED_FONT] = StockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Courier");
    t.stock[ANSI_VAR_FONT] = StockFont(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Sans Serif");
    t.stock[SYSTEM_FONT] = StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System");
    t.stock[DEVICE_DEFAULT_FONT] = StockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, u"System");
    t.stock[SYSTEM_FIXED_FONT] = StockFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, u"Fixedsys");
    // A negative height asks for a character height of 11 units, while the positive heights above
    // are cell heights, which include the internal leading.
    t.stock[DEFAULT_GUI_FONT] = StockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, u"MS Shell Dlg");
    t.stock[DC_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255), true);
    t.stock[DC_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0), true);
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->pixels.width = 1;
    bitmap->pixels.height = 1;
    bitmap->pixels.bitsPerPixel = 1;
    // One pixel of one bit still takes a four-byte row, because bitmap rows are padded to 32 bits.
    // The storage below therefore holds 4 bytes, and its zero bits pick palette entry 0, black.
    bitmap->pixels.stride = 4;
    bitmap->pixels.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    bitmap->storage.assign(4, 0);
    // The pixels point into the object's own storage. Handing the object to AddObject moves just
    // the unique_ptr, so the address stays good.
    bitmap->pixels.bits = bitmap->storage.data();
    bitmap->stock = true;
    t.defaultBitmap = AddObject(std::move(bitmap));
}

// The table with its stock objects in place. The first caller builds them and concurrent callers
// wait until they are done, so code that reads stock handles must come through here.
Table& Ready()
{
    Table& t = TheTable();
    static std::once_flag once;
    std::call_once(once, [&t] { MakeStockObjects(t); });
    return t;
}

// Takes one selection of an object away; a device context keeps a count so
// that DeleteObject refuses what is still selected.
void Unselect(HGDIOBJ handle)
{
    // A null or already removed handle finds no object and is passed over, so ReleaseState can
    // hand in a state without a bitmap.
    if (GdiObject* object = FindObject(handle)) {
        if (object->selections > 0) --object->selections;
        // The claim on a bitmap ends with its last selection, not its first release: a saved state
        // can still hold the bitmap after the current state has let it go, and then the count is
        // still above 0.
        if (object->type == OBJ_BITMAP && object->selections == 0)
            static_cast<BitmapObject*>(object)->selectedInto = nullptr;
    }
}

// Adds one selection, to be balanced later by one Unselect. A null handle is ignored.
void Select(HGDIOBJ handle)
{
    if (GdiObject* object = FindObject(handle)) ++object->selections;
}

} // namespace

// Takes ownership and returns the new handle. Ids run 0x10000, 0x10010, 0x10020 and so on; as none
// is reused, a stale handle finds nothing instead of reaching a newer object.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object)
{
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    const uintptr_t id = t.next;
    t.next += 16;
    t.objects.emplace(id, std::move(object));
    return reinterpret_cast<HGDIOBJ>(id);
}

// The lock covers the lookup alone. The pointer returned belongs to the table and is good until
// the object is deleted; other insertions do not move it, since the map stores a pointer to each
// object. Sets no last error, which is left to the callers.
GdiObject* FindObject(HGDIOBJ handle)
{
    if (!handle) return nullptr;
    Table& t = Ready();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second.get();
}

DcObject* FindDc(HDC dc)
{
    GdiObject* object = FindObject(dc);
    // Four object types share the DcObject class, so the check has to accept each of them before
    // the cast. A new kind of context needs its type added here and in DeleteObject.
    if (!object || (object->type != OBJ_DC && object->type != OBJ_MEMDC && object->type != OBJ_ENHMETADC && object->type != OBJ_METADC))
        return nullptr;
    return static_cast<DcObject*>(object);
}

// Plain and extended pens are one class under two type values, which is why this does not go
// through the single-type Find used below.
PenObject* FindPen(HGDIOBJ pen)
{
    GdiObject* object = FindObject(pen);
    if (!object || (object->type != OBJ_PEN && object->type != OBJ_EXTPEN)) return nullptr;
    return static_cast<PenObject*>(object);
}
BrushObject* FindBrush(HGDIOBJ brush) { return Find<BrushObject>(brush, OBJ_BRUSH); }
FontObject* FindFont(HGDIOBJ font) { return Find<FontObject>(font, OBJ_FONT); }
BitmapObject* FindBitmap(HGDIOBJ bitmap) { return Find<BitmapObject>(bitmap, OBJ_BITMAP); }
RegionObject* FindRegion(HGDIOBJ region) { return Find<RegionObject>(region, OBJ_REGION); }

// Gives a new context its type and default objects, then stores it. The defaults are counted as
// selections like any others, so that the releases in RemoveDc and SelectObject balance.
HDC AddDc(std::unique_ptr<DcObject> dc)
{
    Table& t = Ready();
    dc->type = dc->kind == DcKind::Memory ? OBJ_MEMDC : dc->kind == DcKind::Metafile ? OBJ_ENHMETADC : OBJ_DC;
    dc->state.pen = t.stock[BLACK_PEN];
    dc->state.brush = t.stock[WHITE_BRUSH];
    dc->state.font = t.stock[SYSTEM_FONT];
    Select(dc->state.pen);
    Select(dc->state.brush);
    Select(dc->state.font);
    // Memory contexts start on the shared 1 by 1 bitmap; the other kinds get no bitmap here, and
    // SelectObject refuses them one later.
    if (dc->kind == DcKind::Memory) {
        dc->state.bitmap = t.defaultBitmap;
        Select(dc->state.bitmap);
    }
    return static_cast<HDC>(AddObject(std::move(dc)));
}

// Takes a context out of the table and gives back its selections. The handle must be that of a
// device context, as the entry is cast without looking at its type; an unknown handle is ignored.
void RemoveDc(HDC handle)
{
    Table& t = Ready();
    std::unique_ptr<GdiObject> owned;
    {
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) return;
        // Ownership moves out before the entry is erased, so the context outlives its table entry
        // and its states can still be read below. It is destroyed on return, after the lock has
        // been released.
        owned = std::move(it->second);
        t.objects.erase(it);
    }
    auto* dc = static_cast<DcObject*>(owned.get());
    ReleaseState(dc->state);
    // Saved states hold selections of their own. Skipping them would leave their pens, brushes,
    // fonts and bitmaps counted as selected for good, and DeleteObject would keep answering
    // ERROR_BUSY.
    for (const DcState& s : dc->saved) ReleaseState(s);
}

// Adds a selection for everything a state refers to, as is needed when a state is copied and both
// copies stay in use. Each call needs one matching ReleaseState.
void HoldState(const DcState& s)
{
    Select(s.pen);
    Select(s.brush);
    Select(s.font);
    Select(s.bitmap);
}

void ReleaseState(const DcState& s)
{
    Unselect(s.pen);
    Unselect(s.brush);
    Unselect(s.font);
    Unselect(s.bitmap);
}

COLORREF SystemColour(int index) { return GetSysColor(index); }

} // namespace qvplatform::gdi

using namespace qvplatform;
using namespace qvplatform::gdi;

// An index out of range gives null without setting a last error.
HGDIOBJ WINAPI GetStockObject(int index)
{
    Table& t = Ready();
    if (index < 0 || index > DC_PEN) return nullptr;
    return t.stock[index];
}

// Puts an object into the context slot that its type decides and returns what was there, so that
// the caller can restore it. Both handles are looked up before anything changes; a failure leaves
// the context as it was.
HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object)
{
    DcObject* dc = FindDc(handle);
    GdiObject* target = FindObject(object);
    if (!dc || !target) return FailWith(ERROR_INVALID_HANDLE, static_cast<HGDIOBJ>(nullptr));
    HGDIOBJ* slot = nullptr;
    switch (target->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: slot = &dc->state.pen; break;
    case OBJ_BRUSH: slot = &dc->state.brush; break;
    case OBJ_FONT: slot = &dc->state.font; break;
    case OBJ_BITMAP: {
        // A bitmap is drawn on through one memory context at a time.
        auto* bitmap = static_cast<BitmapObject*>(target);
        if (dc->kind != DcKind::Memory) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HGDIOBJ>(nullptr));
        // With a bitmap selected into context A, selecting it into B fails until A lets go of it,
        // while selecting it into A again is allowed. Stock bitmaps are exempt because the default
        // one sits in many memory contexts at once.
        if (bitmap->selectedInto && bitmap->selectedInto != handle && !bitmap->stock)
            return FailWith(ERROR_INVALID_PARAMETER, static_cast<HGDIOBJ>(nullptr));
        HGDIOBJ previous = dc->state.bitmap;
        if (previous == object) return previous;
        // Dropping the old bitmap's last selection also clears its selectedInto, which frees it
        // for another context.
        Unselect(previous);
        Select(object);
        if (!bitmap->stock) bitmap->selectedInto = handle;
        dc->state.bitmap = object;
        return previous;
    }
    case OBJ_REGION:
        // For a region the result is the region code that SelectClipRgn returns, cast to a handle.
        // It is not an object and cannot be selected back.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(handle, static_cast<HRGN>(object))));
    default: return FailWith(ERROR_INVALID_PARAMETER, static_cast<HGDIOBJ>(nullptr));
    }
    HGDIOBJ previous = *slot;
    // Selecting what is already selected leaves the counts alone, but the call is still passed to
    // the recorder below.
    if (previous != object) {
        Unselect(previous);
        Select(object);
        *slot = object;
    }
    if (MetafileRecorder* recorder = RecorderOf(handle)) RecordSelect(*recorder, object);
    return previous;
}

// Removes an object unless it is still in use. A pen selected into one context has a count of 1
// and gives ERROR_BUSY; once another pen is selected in its place the count is 0 and the delete
// succeeds.
BOOL WINAPI DeleteObject(HGDIOBJ handle)
{
    Table& t = Ready();
    std::unique_ptr<GdiObject> owned;
    {
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end()) return FailWith(ERROR_INVALID_HANDLE, FALSE);
        GdiObject* object = it->second.get();
        // Contexts are refused because erasing one here would skip ReleaseState and leave its
        // objects counted as selected. RemoveDc is the way to take them out.
        if (object->type == OBJ_DC || object->type == OBJ_MEMDC || object->type == OBJ_ENHMETADC || object->type == OBJ_METADC)
            return FailWith(ERROR_INVALID_HANDLE, FALSE);
        // Deleting a stock object reports success and leaves it in place, so callers need not know
        // whether a brush they were given is shared.
        if (object->stock) return TRUE;
        // An object still selected into a device context stays alive.
        if (object->selections > 0) return FailWith(ERROR_BUSY, FALSE);
        // Moved out so that the destructor runs on return, after the lock is released.
        owned = std::move(it->second);
        t.objects.erase(it);
    }
    return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ handle)
{
    GdiObject* object = FindObject(handle);
    if (!object) return FailWith(ERROR_INVALID_HANDLE, static_cast<DWORD>(0));
    return object->type;
}

// Answers from the context's state. Either pen type gives the one pen slot, whichever sort of pen
// is in it, and the selection count is not changed.
HGDIOBJ WINAPI GetCurrentObject(HDC handle, UINT type)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, static_cast<HGDIOBJ>(nullptr));
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BITMAP: return dc->state.bitmap;
    default: return FailWith(ERROR_INVALID_PARAMETER, static_cast<HGDIOBJ>(nullptr));
    }
}

namespace {

// All or nothing: a null buffer asks for the size needed, and a buffer that is too small gets no
// bytes, a result of 0 and ERROR_INSUFFICIENT_BUFFER. A larger buffer is left untouched beyond the
// record.
int CopyOut(const void* record, int recordSize, int size, LPVOID buffer)
{
    if (!buffer) return recordSize;
    if (size < recordSize) return FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(buffer, record, static_cast<size_t>(recordSize));
    return recordSize;
}

} // namespace

int WINAPI GetObjectW(HGDIOBJ handle, int size, LPVOID buffer)
{
    GdiObject* object = FindObject(handle);
    if (!object) return FailWith(ERROR_INVALID_HANDLE, 0);
    switch (object->type) {
    case OBJ_PEN: {
        auto* pen = static_cast<PenObject*>(object);
        if (pen->extended) {
            const int count = static_cast<int>(pen->userStyle.size());
            const int bytes = static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry)) +
                              std::max(1, count) * static_cast<int>(sizeof(DWORD));
            std::vector<uint8_t> record(static_cast<size_t>(bytes), 0);
            auto* ext = reinterpret_cast<EXTLOGPEN*>(record.data());
            ext->elpPenStyle = pen->style;
            ext->elpWidth = static_cast<DWORD>(pen->width);
            ext->elpBrushStyle = BS_SOLID;
            ext->elpColor = pen->colour;
            ext->elpNumEntries = static_cast<DWORD>(count);
            for (int i = 0; i < count; ++i) ext->elpStyleEntry[i] = pen->userStyle[static_cast<size_t>(i)];
            return CopyOut(record.data(), bytes, size, buffer);
        }
        // LOGPEN keeps its width in a POINT, of which x alone carries the width; y is set to 0.
        LOGPEN record{static_cast<UINT>(pen->style), {pen->width, 0}, pen->colour};
        return CopyOut(&record, sizeof record, size, buffer);
    }
    case OBJ_BRUSH: {
        auto* brush = static_cast<BrushObject*>(object);
        LOGBRUSH record{brush->style, brush->colour, static_cast<ULONG_PTR>(brush->hatch)};
        return CopyOut(&record, sizeof record, size, buffer);
    }
    case OBJ_FONT: {
        // A short buffer receives the leading part of the description.
        auto* font = static_cast<FontObject*>(object);
        if (!buffer) return sizeof(LOGFONTW);
        // Unlike the records that go through CopyOut, a short size is no error here: the copy is
        // cut to it and its length returned. A size of zero or less gives 0 with no last error
        // set.
        const int n = std::min<int>(size, sizeof(LOGFONTW));
        if (n <= 0) return 0;
        std::memcpy(buffer, &font->logFont, static_cast<size_t>(n));
        return n;
    }
    case OBJ_BITMAP: {
        auto* bitmap = static_cast<BitmapObject*>(object);
        const PixelBuffer& p = bitmap->pixels;
        DIBSECTION record{};
        record.dsBm.bmWidth = p.width;
        record.dsBm.bmHeight = p.height;
        record.dsBm.bmWidthBytes = p.stride;
        record.dsBm.bmPlanes = 1;
        record.dsBm.bmBitsPixel = static_cast<WORD>(p.bitsPerPixel);
        // The address of the pixels is given out for DIB sections; for other bitmaps the field is
        // null.
        record.dsBm.bmBits = bitmap->dibSection ? p.bits : nullptr;
        // A DIB section answers with the larger DIBSECTION when the buffer has room for it or when
        // the size is being asked for. With a smaller buffer it falls through to the plain BITMAP,
        // so callers that know just that structure still work.
        if (bitmap->dibSection && (!buffer || size >= static_cast<int>(sizeof(DIBSECTION)))) {
            record.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            record.dsBmih.biWidth = p.width;
            // The sign tells the row order: a 20-row bitmap stored bottom-up reports 20, and one
            // stored top-down reports -20.
            record.dsBmih.biHeight = p.bottomUp ? p.height : -p.height;
            record.dsBmih.biPlanes = 1;
            record.dsBmih.biBitCount = static_cast<WORD>(p.bitsPerPixel);
            record.dsBmih.biSizeImage = static_cast<DWORD>(p.ByteSize());
            record.dsBmih.biClrUsed = static_cast<DWORD>(p.palette.size());
            return CopyOut(&record, sizeof record, size, buffer);
        }
        return CopyOut(&record.dsBm, sizeof(BITMAP), size, buffer);
    }
    default: return FailWith(ERROR_INVALID_HANDLE, 0);
    }
}

HPEN WINAPI CreatePen(int style, int width, COLORREF colour)
{
    // The range ends at PS_INSIDEFRAME, so user-defined and alternate styles are refused here;
    // ExtCreatePen takes those.
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    auto pen = std::make_unique<PenObject>();
    pen->style = static_cast<DWORD>(style);
    // A negative width becomes 0, and the colour below loses its top byte so that just red, green
    // and blue are stored.
    pen->width = std::max(0, width);
    pen->colour = colour & 0x00FFFFFF;
    // Styled lines are drawn one pixel wide whatever the width asked.
    if (pen->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) pen->width = 1;
    return static_cast<HPEN>(AddObject(std::move(pen)));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* pen)
{
    if (!pen) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

// Checks the combination of style bits, width and dash entries before making anything, so a
// refused call leaves no object behind. Of the brush, the colour is kept and whether it is null; a
// hatch or pattern is not carried over.
HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                         const DWORD* styleEntries)
{
    if (!brush) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    const DWORD type = style & PS_TYPE_MASK;
    const int kind = static_cast<int>(style & PS_STYLE_MASK);
    if (type == PS_COSMETIC && width != 1) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    if (kind == PS_ALTERNATE && type != PS_COSMETIC) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    // A user style needs 1 to 16 entries and an array to read them from; the next check makes
    // every other style pass a count of 0.
    if (kind == PS_USERSTYLE && (styleCount == 0 || styleCount > 16 || !styleEntries))
        return FailWith(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    if (kind != PS_USERSTYLE && styleCount != 0) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    // Caps the width at 1048576, which also keeps the cast to int below from overflowing.
    if (width > (1u << 20)) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HPEN>(nullptr));
    auto pen = std::make_unique<PenObject>();
    pen->type = OBJ_EXTPEN;
    pen->extended = true;
    pen->style = style;
    pen->width = static_cast<int>(width);
    pen->colour = brush->lbStyle == BS_NULL ? 0 : (brush->lbColor & 0x00FFFFFF);
    // A null brush makes an invisible pen: the line style is replaced by PS_NULL while the type,
    // cap and join bits stay. PS_GEOMETRIC with PS_SOLID, 0x10000, becomes 0x10005.
    if (brush->lbStyle == BS_NULL) pen->style = (style & ~PS_STYLE_MASK) | PS_NULL;
    // The entries are copied, so the caller's array need not outlive the call.
    if (kind == PS_USERSTYLE) pen->userStyle.assign(styleEntries, styleEntries + styleCount);
    return static_cast<HPEN>(AddObject(std::move(pen)));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour)
{
    auto brush = std::make_unique<BrushObject>();
    brush->colour = colour & 0x00FFFFFF;
    return static_cast<HBRUSH>(AddObject(std::move(brush)));
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF colour)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HBRUSH>(nullptr));
    auto brush = std::make_unique<BrushObject>();
    brush->style = BS_HATCHED;
    brush->hatch = hatch;
    brush->colour = colour & 0x00FFFFFF;
    return static_cast<HBRUSH>(AddObject(std::move(brush)));
}

// Makes a brush from a bitmap's pixels, size and palette as they are now; later drawing on the
// bitmap does not change the brush.
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap)
{
    BitmapObject* source = FindBitmap(bitmap);
    if (!source) return FailWith(ERROR_INVALID_HANDLE, static_cast<HBRUSH>(nullptr));
    // The brush keeps its own copy: the bitmap may be deleted afterwards.
    auto brush = std::make_unique<BrushObject>();
    brush->style = BS_PATTERN;
    brush->patternBits.assign(source->pixels.bits, source->pixels.bits + source->pixels.ByteSize());
    // Copying the PixelBuffer copies its pointer to the source's bits too. The next line turns it
    // to the brush's own copy; without that the pattern would dangle once the bitmap is deleted.
    // The pattern in turn relies on patternBits, so it must not be used after the brush is gone.
    brush->pattern = std::make_shared<PixelBuffer>(source->pixels);
    brush->pattern->bits = brush->patternBits.data();
    return static_cast<HBRUSH>(AddObject(std::move(brush)));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HBRUSH>(nullptr));
    switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // Returns the shared stock brush instead of a new object. The caller may still pass it to
    // DeleteObject, which leaves stock objects alone.
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    // For a pattern, lbHatch carries the bitmap's handle rather than a hatch number.
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: return FailWith(ERROR_INVALID_PARAMETER, static_cast<HBRUSH>(nullptr));
    }
}

HBRUSH WINAPI GetSysColorBrush(int index)
{
    Table& t = Ready();
    if (index < 0 || index >= 31) return nullptr;
    // Held over both the test and the store, so two threads asking for the same index cannot each
    // make a brush.
    std::lock_guard guard(t.lock);
    if (!t.sysBrushes[index]) {
        auto brush = std::make_unique<BrushObject>();
        brush->sysColour = index;
        brush->colour = SystemColour(index);
        // Marked as stock because the same handle goes to every caller: DeleteObject then leaves
        // it alone, and GetGuiResources does not count it.
        brush->stock = true;
        t.sysBrushes[index] = AddObject(std::move(brush));
    }
    return static_cast<HBRUSH>(t.sysBrushes[index]);
}

// Counts the objects in the table that are not stock, device contexts included. The process handle
// is ignored, and kinds of resource other than GDI objects are refused.
DWORD WINAPI GetGuiResources(HANDLE, DWORD flags)
{
    if (flags != GR_GDIOBJECTS) return FailWith(ERROR_INVALID_PARAMETER, static_cast<DWORD>(0));
    Table& t = Ready();
    std::lock_guard guard(t.lock);
    DWORD live = 0;
    for (const auto& entry : t.objects) {
        if (!entry.second->stock) ++live;
    }
    return live;
}

// Stores the colour in the context's state and leaves the shared DC_BRUSH object as it is, so
// contexts do not affect one another. The top byte is cleared, so a colour stored here cannot be
// mistaken for the CLR_INVALID that reports failure.
COLORREF WINAPI SetDCBrushColor(HDC handle, COLORREF colour)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, CLR_INVALID);
    const COLORREF previous = dc->state.dcBrushColour;
    dc->state.dcBrushColour = colour & 0x00FFFFFF;
    return previous;
}

COLORREF WINAPI SetDCPenColor(HDC handle, COLORREF colour)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, CLR_INVALID);
    const COLORREF previous = dc->state.dcPenColour;
    dc->state.dcPenColour = colour & 0x00FFFFFF;
    return previous;
}

BOOL WINAPI SetBrushOrgEx(HDC handle, int x, int y, LPPOINT previous)
{
    DcObject* dc = FindDc(handle);
    if (!dc) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // Read before the new origin is stored; a caller that does not want the old one passes null.
    if (previous) *previous = dc->state.brushOrg;
    dc->state.brushOrg = {x, y};
    return TRUE;
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* logFont)
{
    if (!logFont) return FailWith(ERROR_INVALID_PARAMETER, static_cast<HFONT>(nullptr));
    auto font = std::make_unique<FontObject>();
    font->logFont = *logFont;
    // Forces an end on the face name, as the caller's array may be filled to its last character
    // without one.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(AddObject(std::move(font)));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCWSTR face)
{
    // Zeroed first, which gives an empty face name when `face` is null and ends the name copied in
    // below.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (face) {
        const WStringView view = WideView(face);
        // Leaves the last place for the terminator: with 32 places, a name of 40 characters is cut
        // to its first 31.
        const size_t n = std::min<size_t>(view.size(), LF_FACESIZE - 1);
        std::copy_n(view.data(), n, lf.lfFaceName);
    }
    return CreateFontIndirectW(&lf);
}
