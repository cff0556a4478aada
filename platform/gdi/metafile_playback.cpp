// Playing an enhanced metafile on any device context: each record becomes
// the drawing call it stands for. The picture's frame is mapped onto the
// rectangle asked for by setting the context's own mapping, so that pens,
// fonts and shapes scale alike. Records this layer does not know are
// skipped; every record is checked against its own size before a field is
// read, so damaged pictures end early instead of reading past their bytes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/gdi/metafile_playback.h"
#include "platform/gdi/windows_metafile.h"
#include "platform/metafile.h"

namespace qvplatform::gdi {

namespace {

// Plays enhanced metafile records onto a device context, and recognises and measures metafile
// pictures. PlayMetafilePicture sends enhanced data to a Player and hands other data to
// PlayWindowsRecords. The Player works out the frame's scale, saves the context, walks the records
// through Dispatch, and finally restores the context and frees the objects the picture created.
// Mapping, object table, path figures and current position live in the Player, since later records
// depend on earlier ones. ReadDib and PatternBrushOf turn stored bitmaps into a form the drawing
// calls accept.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }
int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

} // namespace

// Checks a stored DIB and copies its header and table into `dib.info`, always with a 40-byte
// header. With `bits` null the DIB is packed and its rows follow the table; otherwise they are the
// separate block given. `dib` is written only after the checks have passed.
bool ReadDib(const uint8_t* p, size_t n, const uint8_t* bits, size_t bitsBytes, Dib& dib)
{
    if (!p || n < 40) return false;
    const uint32_t headerSize = Get32(p);
    if (headerSize < 40 || headerSize > n) return false;
    const int32_t width = GetI32(p + 4), height = GetI32(p + 8);
    const uint16_t bpp = static_cast<uint16_t>(p[14] | (p[15] << 8));
    const uint32_t compression = Get32(p + 16);
    // These limits keep every later product small: 65536 pixels of 32 bits by 65536 rows is 2^34
    // bytes, well within 64 bits.
    if (width <= 0 || width > 65536 || height == 0 || height < -65536 || height > 65536) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    if (compression != BI_RGB && compression != BI_BITFIELDS) return false;
    uint64_t colours = Get32(p + 32);
    if (bpp <= 8 && (colours == 0 || colours > (1u << bpp))) colours = 1u << bpp;
    if (bpp > 8) colours = 0;
    // Only a 40-byte header is followed by separate masks; a longer one holds them inside its own
    // size.
    const uint64_t masks = compression == BI_BITFIELDS && headerSize == 40 ? 12 : 0;
    const uint64_t table = headerSize + masks + colours * 4;
    // Rows are rounded up to four bytes: 5 pixels of 24 bits are 120 bits, which take 16 bytes.
    const uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
    const uint64_t rows = static_cast<uint64_t>(std::abs(static_cast<int64_t>(height)));
    // Stored tables may be shorter than the depth allows; what is missing reads as black.
    const uint64_t stored = std::min<uint64_t>(table, n);
    if (!bits) {
        // A packed DIB needs its whole table, since the rows are found by the table's end. With
        // separate bits a short table is tolerated.
        if (table > n) return false;
        bits = p + table;
        bitsBytes = n - static_cast<size_t>(table);
    }
    if (stride * rows > bitsBytes) return false;
    // Zero-filled and at least 40 + 1024 bytes, so missing colours are black and a reader of 256
    // entries stays inside the buffer.
    dib.info.assign(std::max<size_t>(static_cast<size_t>(table), sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)), 0);
    std::memcpy(dib.info.data(), p, static_cast<size_t>(stored));
    // A longer header is cut to 40 bytes by sliding the colour table down to offset 40; the ranges
    // can overlap, hence memmove. Above 8 bits there is no table to move, so masks held inside the
    // longer header stay at offset 40, just where a 40-byte header expects them.
    if (headerSize > 40) {
        std::memmove(dib.info.data() + 40, dib.info.data() + headerSize, static_cast<size_t>(table - headerSize));
        dib.info[0] = 40, dib.info[1] = dib.info[2] = dib.info[3] = 0;
    }
    // Points into the caller's bytes without copying them, so those must outlive `dib`.
    dib.bits = bits;
    dib.width = width, dib.height = height;
    return true;
}

void FreePlayedObject(HDC dc, HGDIOBJ object)
{
    // An object still selected goes back to its stock one before it is freed.
    const DWORD type = GetObjectType(object);
    if (GetCurrentObject(dc, type) == object)
        SelectObject(dc, GetStockObject(type == OBJ_BRUSH ? WHITE_BRUSH : type == OBJ_FONT ? SYSTEM_FONT : BLACK_PEN));
    DeleteObject(object);
}

// Builds a brush from a stored DIB of at most 256 by 256 pixels, by way of a temporary DIB
// section. The caller owns the result; null means the data was refused or a call failed.
HBRUSH PatternBrushOf(const uint8_t* header, size_t headerBytes, const uint8_t* bitsIn, size_t bitsBytes)
{
    Dib dib;
    if (!ReadDib(header, headerBytes, bitsIn, bitsBytes, dib) || dib.width > 256 || std::abs(dib.height) > 256) return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, dib.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap) DeleteObject(bitmap);
        return nullptr;
    }
    const uint16_t bpp = static_cast<uint16_t>(dib.info[14] | (dib.info[15] << 8));
    const size_t stride = ((static_cast<size_t>(dib.width) * bpp + 31) / 32) * 4;
    // The section is made from the same header, height sign included, so the rows can be copied in
    // stored order. The length equals the one ReadDib checked against the data.
    std::memcpy(bits, dib.bits, stride * static_cast<size_t>(std::abs(dib.height)));
    HBRUSH brush = CreatePatternBrush(bitmap);
    // A pattern brush keeps its own copy of the pattern, so the bitmap is not needed after this.
    DeleteObject(bitmap);
    return brush;
}

namespace {

// One record: its bytes, and reads that answer zero past its end so that a
// short record never reaches outside itself (callers check sizes for arrays).
struct Rec {
    const uint8_t* p;
    uint32_t size;
    // Has no size check: a Rec must cover at least its first four bytes.
    uint32_t type() const { return Get32(p); }
    int32_t I(uint32_t at) const { return at + 4 <= size ? GetI32(p + at) : 0; }
    uint32_t U(uint32_t at) const { return at + 4 <= size ? Get32(p + at) : 0; }
    // Compares with the space left instead of adding, so huge offsets cannot wrap. In a record of
    // 100 bytes, offset 90 leaves room for 10, and a request for 20 fails.
    bool Has(uint64_t at, uint64_t bytes) const { return at <= size && bytes <= size - at; }
};

// The metafile's own mapping while it plays.
struct Mapping {
    int mode = MM_TEXT;
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    // Apply divides by this, which is why Dispatch ignores records that would set a zero extent.
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
};

// Holds all state for playing one picture once. It borrows the context and the bytes, which must
// stay valid during Play, but owns the objects in `table_`.
class Player {
public:
    Player(HDC dc, const uint8_t* bytes, size_t size, const RECT& device) : dc_(dc), bytes_(bytes), size_(size), device_(device) {}
    bool Play();

private:
    void Apply();
    void Dispatch(const Rec& r);
    void Points(const Rec& r, bool small, DWORD type);
    void PolyPoints(const Rec& r, bool small, bool closed);
    void Bezier(const Rec& r, bool small, bool to);
    void Text(const Rec& r, bool wide);
    void StretchDib(const Rec& r);
    void Blit(const Rec& r, bool stretch);
    void SetDibits(const Rec& r);
    void ClipToPath(int mode);
    HGDIOBJ Object(uint32_t index) const;
    void Keep(uint32_t index, HGDIOBJ object);
    void Forget(uint32_t index);
    void PathFigure(std::vector<POINT> points, bool closed);
    void EndFigure();

    HDC dc_;
    const uint8_t* bytes_;
    size_t size_;
    RECT device_; // where the frame lands, in the context's device units
    // Device units per reference pixel, fixed by Play before the first Apply.
    double scaleX_ = 1, scaleY_ = 1;
    double frameLeft_ = 0, frameTop_ = 0; // in reference pixels
    SIZE refPixels_{1, 1}, refMm_{1, 1};
    Mapping map_;
    // One entry for each SaveDC the picture made, kept level with the context's own stack.
    std::vector<Mapping> saved_;
    // Objects the picture created, by its own index. Slot 0 is never filled, and null marks a free
    // slot.
    std::vector<HGDIOBJ> table_;
    // A path being recorded: its figures in logical units.
    bool inPath_ = false;
    std::vector<std::vector<POINT>> figures_;
    // Runs parallel to `figures_`; the two are added to and cleared together.
    std::vector<bool> closed_;
    // The figure still being extended; it joins `figures_` when it is ended or closed.
    std::vector<POINT> figure_;
    // Tracked here because a path needs its starting point while its lines are kept from the
    // context.
    POINT position_{0, 0};
    int polyFill_ = ALTERNATE;
};

// The high bit marks a stock object: 0x80000005 asks for stock object 5. Unknown indexes and empty
// slots give null.
HGDIOBJ Player::Object(uint32_t index) const
{
    if (index & ENHMETA_STOCK_OBJECT) return GetStockObject(static_cast<int>(index & 0x7FFFFFFF));
    return index < table_.size() ? table_[index] : nullptr;
}

// Takes ownership of `object` in every case: it is either stored or deleted at once. A previous
// occupant of the slot is freed first, so a picture may reuse an index.
void Player::Keep(uint32_t index, HGDIOBJ object)
{
    if (index == 0 || index >= table_.size() || !object) {
        if (object) DeleteObject(object);
        return;
    }
    Forget(index);
    table_[index] = object;
}

void Player::Forget(uint32_t index)
{
    if (index >= table_.size() || !table_[index]) return;
    FreePlayedObject(dc_, table_[index]);
    table_[index] = nullptr;
}

// The context's mapping is the metafile's followed by frame-to-rectangle.
void Player::Apply()
{
    // Combined scale from logical units to device units: the picture's viewport over window, times
    // the frame's scale.
    const double sx = map_.viewportExt.cx / static_cast<double>(map_.windowExt.cx) * scaleX_;
    const double sy = map_.viewportExt.cy / static_cast<double>(map_.windowExt.cy) * scaleY_;
    // Extents are integers, so both are multiplied by up to 1000 to keep the fraction of the
    // scale. A window of 100 at scale 0.333 becomes 100000 to 33300 instead of 100 to 33. The
    // factor shrinks for large windows so that the product still fits an int: 10,000,000 allows
    // 214.
    const int kx = std::max(1, std::min(1000, INT_MAX / std::max(1, std::abs(static_cast<int>(map_.windowExt.cx)))));
    const int ky = std::max(1, std::min(1000, INT_MAX / std::max(1, std::abs(static_cast<int>(map_.windowExt.cy)))));
    auto clampInt = [](double v) { return static_cast<int>(std::clamp(std::round(v), -2147483647.0, 2147483647.0)); };
    // Set whatever mode the picture chose, and before the extents, because the fixed modes ignore
    // extent calls.
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetWindowOrgEx(dc_, map_.windowOrg.x, map_.windowOrg.y, nullptr);
    SetWindowExtEx(dc_, map_.windowExt.cx * kx, map_.windowExt.cy * ky, nullptr);
    int vx = clampInt(sx * map_.windowExt.cx * kx), vy = clampInt(sy * map_.windowExt.cy * ky);
    // A small scale can round to zero, which is not a valid extent.
    if (vx == 0) vx = 1;
    if (vy == 0) vy = 1;
    SetViewportExtEx(dc_, vx, vy, nullptr);
    // Moves the frame's corner onto the rectangle's. With the left edge at 10, the frame at 5 and
    // scale 2, the origin is 10 + (0 - 5) * 2 = 0, so reference pixel 5 lands on 10.
    SetViewportOrgEx(dc_, clampInt(device_.left + (map_.viewportOrg.x - frameLeft_) * scaleX_),
                     clampInt(device_.top + (map_.viewportOrg.y - frameTop_) * scaleY_), nullptr);
}

// Sets up the mapping from the header, then runs the records until the end record, a bad size or
// the end of the data. Damage after the header therefore still returns true, with whatever was
// drawn so far.
bool Player::Play()
{
    // The header fields used below end at byte 88, so this one check covers them all.
    if (size_ < 88) return FailWith(ERROR_INVALID_DATA, false);
    const Rec header{bytes_, Get32(bytes_ + 4)};
    // At least 1 each, since the sizes in millimetres are divisors.
    refPixels_ = {std::max(1, header.I(72)), std::max(1, header.I(76))};
    refMm_ = {std::max(1, header.I(80)), std::max(1, header.I(84))};
    // The frame in reference pixels; an empty frame falls back to the bounds.
    // Both are inclusive: the frame of its last 0.01 mm, the bounds of their last pixel.
    const double perX = refPixels_.cx / (refMm_.cx * 100.0), perY = refPixels_.cy / (refMm_.cy * 100.0);
    // A reference of 1920 pixels over 508 mm makes a frame from 0 to 2539 exactly 96 pixels wide:
    // 2540 * 1920 / 50800.
    double l = header.I(24) * perX, t = header.I(28) * perY;
    double r = (header.I(32) + 1.0) * perX, b = (header.I(36) + 1.0) * perY;
    if (header.I(32) <= header.I(24) || header.I(36) <= header.I(28))
        l = header.I(8), t = header.I(12), r = header.I(16) + 1.0, b = header.I(20) + 1.0;
    if (r <= l || b <= t) return true; // nothing drawn
    frameLeft_ = l, frameTop_ = t;
    scaleX_ = (device_.right - device_.left) / (r - l);
    scaleY_ = (device_.bottom - device_.top) / (b - t);
    // Sized once from the header's handle count; Keep deletes objects whose index lies beyond it.
    table_.assign(std::max<size_t>(1, header.U(56) & 0xFFFF), nullptr);
    // Restoring to this level at the end also drops any levels the picture saved and never
    // restored.
    const int base = SaveDC(dc_);
    Apply();
    size_t at = 0;
    while (at + 8 <= size_) {
        const uint32_t recordSize = Get32(bytes_ + at + 4);
        // A size below 8 could not hold its own type and size, and zero would keep the loop on the
        // same record for ever.
        if (recordSize < 8 || recordSize > size_ - at) break;
        const Rec rec{bytes_ + at, recordSize};
        if (rec.type() == EMR_EOF) break;
        Dispatch(rec);
        at += recordSize;
    }
    // Comes before the objects are freed, so the context has its earlier pen, brush and font back
    // and holds none of the picture's.
    RestoreDC(dc_, base);
    for (uint32_t i = 1; i < table_.size(); ++i) Forget(i);
    return true;
}

// Figures of fewer than two points are dropped here, so users of `figures_` can take the first
// point without checking.
void Player::PathFigure(std::vector<POINT> points, bool closed)
{
    if (points.size() < 2) return;
    figures_.push_back(std::move(points));
    closed_.push_back(closed);
}

// Ends the figure without joining its ends. A lone point is discarded.
void Player::EndFigure()
{
    if (figure_.size() >= 2) PathFigure(figure_, false);
    figure_.clear();
}

// Polylines and polygons: bounds (16 bytes), count, points.
void Player::Points(const Rec& r, bool small, DWORD type)
{
    const uint32_t count = r.U(24);
    const uint32_t each = small ? 4 : 8;
    // Checked before the vector is sized, so a false count cannot cause a large allocation.
    if (count == 0 || !r.Has(28, static_cast<uint64_t>(count) * each)) return;
    std::vector<POINT> pts(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* q = r.p + 28 + i * each;
        pts[i] = small ? POINT{GetI16(q), GetI16(q + 2)} : POINT{GetI32(q), GetI32(q + 4)};
    }
    if (inPath_) {
        if (type == EMR_POLYLINETO) {
            // A continuing polyline starts at the current position unless a figure is already
            // open, in which case its last point serves.
            if (figure_.empty()) figure_.push_back(position_);
            figure_.insert(figure_.end(), pts.begin(), pts.end());
        } else {
            // These shapes stand alone, so an open figure is finished first and each becomes a
            // figure of its own.
            EndFigure();
            PathFigure(pts, type == EMR_POLYGON);
        }
        position_ = pts.back();
        return;
    }
    switch (type) {
    case EMR_POLYGON:
        if (count >= 2) Polygon(dc_, pts.data(), static_cast<int>(count));
        break;
    case EMR_POLYLINE:
        if (count >= 2) Polyline(dc_, pts.data(), static_cast<int>(count));
        break;
    case EMR_POLYLINETO: PolylineTo(dc_, pts.data(), count); break;
    }
    position_ = pts.back();
}

// Poly-polylines and poly-polygons: bounds, number of shapes, total points,
// the count of each shape, then the points.
void Player::PolyPoints(const Rec& r, bool small, bool closed)
{
    const uint32_t shapes = r.U(24), total = r.U(28);
    const uint32_t each = small ? 4 : 8;
    if (shapes == 0 || total == 0 || !r.Has(32, static_cast<uint64_t>(shapes) * 4)) return;
    const uint64_t pointsAt = 32 + static_cast<uint64_t>(shapes) * 4;
    if (!r.Has(pointsAt, static_cast<uint64_t>(total) * each)) return;
    std::vector<INT> counts(shapes);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < shapes; ++i) {
        counts[i] = static_cast<INT>(Get32(r.p + 32 + i * 4));
        // One shape with too few points, or a count that reads as negative, discards the whole
        // record.
        if (counts[i] < 2) return;
        sum += static_cast<uint32_t>(counts[i]);
    }
    // The counts must use up the points exactly: shapes of 3 and 4 need a total of 7. The slices
    // below and the drawing calls rely on this.
    if (sum != total) return;
    std::vector<POINT> pts(total);
    for (uint32_t i = 0; i < total; ++i) {
        const uint8_t* q = r.p + pointsAt + i * each;
        pts[i] = small ? POINT{GetI16(q), GetI16(q + 2)} : POINT{GetI32(q), GetI32(q + 4)};
    }
    if (inPath_) {
        EndFigure();
        size_t from = 0;
        for (INT c : counts) {
            PathFigure(std::vector<POINT>(pts.begin() + from, pts.begin() + from + c), closed);
            from += static_cast<size_t>(c);
        }
        return;
    }
    if (closed) {
        PolyPolygon(dc_, pts.data(), counts.data(), static_cast<int>(shapes));
    } else {
        // PolyPolyline takes its counts unsigned, unlike PolyPolygon.
        std::vector<DWORD> sizes(counts.begin(), counts.end());
        PolyPolyline(dc_, pts.data(), sizes.data(), shapes);
    }
}

// Béziers are drawn as the polylines they flatten to.
void Player::Bezier(const Rec& r, bool small, bool to)
{
    const uint32_t count = r.U(24);
    const uint32_t each = small ? 4 : 8;
    // The upper limit matters because flattening makes 16 points out of every three read.
    if (count == 0 || count > 1000000 || !r.Has(28, static_cast<uint64_t>(count) * each)) return;
    std::vector<POINT> in;
    // The continuing form leaves out its first point, which is the current position.
    if (to) in.push_back(position_);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* q = r.p + 28 + i * each;
        in.push_back(small ? POINT{GetI16(q), GetI16(q + 2)} : POINT{GetI32(q), GetI32(q + 4)});
    }
    // Curves share their end points, so n curves need 3n + 1 points: 4 for one, 7 for two.
    if ((in.size() - 1) % 3 != 0) return;
    std::vector<POINT> out{in[0]};
    constexpr int steps = 16;
    for (size_t k = 0; k + 3 < in.size(); k += 3) {
        for (int s = 1; s <= steps; ++s) {
            // The cubic's weighted sum at 16 even steps. For x values 0, 0, 16, 16 the middle step
            // gives 0.375 * 16 + 0.125 * 16 = 8, and the last step lands exactly on the end point.
            const double u = s / static_cast<double>(steps), v = 1 - u;
            const double x = v * v * v * in[k].x + 3 * v * v * u * in[k + 1].x + 3 * v * u * u * in[k + 2].x + u * u * u * in[k + 3].x;
            const double y = v * v * v * in[k].y + 3 * v * v * u * in[k + 1].y + 3 * v * u * u * in[k + 2].y + u * u * u * in[k + 3].y;
            out.push_back({static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
        }
    }
    position_ = out.back();
    if (inPath_) {
        if (to) {
            // Uses the flattened start, because `position_` has already moved to the curve's end.
            if (figure_.empty()) figure_.push_back(out.front());
            figure_.insert(figure_.end(), out.begin() + 1, out.end());
        } else {
            EndFigure();
            // Left open, so lines that follow extend the curve and a close record can close it.
            figure_ = out;
        }
        return;
    }
    Polyline(dc_, out.data(), static_cast<int>(out.size()));
    // Polyline does not move the context's current position, so it is moved here for a following
    // line.
    if (to) MoveToEx(dc_, position_.x, position_.y, nullptr);
}

// Text: bounds, graphics mode, scales, then reference, count, string
// offset, options, rectangle and advances offset.
void Player::Text(const Rec& r, bool wide)
{
    const int x = r.I(36), y = r.I(40);
    const uint32_t count = r.U(44), offString = r.U(48), options = r.U(52), offDx = r.U(72);
    // The string offset counts from the start of the record, and the whole string must lie inside
    // it.
    if (count > 100000 || !r.Has(offString, static_cast<uint64_t>(count) * (wide ? 2 : 1))) return;
    std::u16string text(count, u'\0');
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* q = r.p + offString + i * (wide ? 2 : 1);
        // Narrow characters are widened byte by byte, without a code page.
        text[i] = wide ? static_cast<char16_t>(q[0] | (q[1] << 8)) : static_cast<char16_t>(q[0]);
    }
    std::vector<INT> dx;
    // Without usable advances the text is still drawn, with the font's own spacing.
    if (offDx && r.Has(offDx, static_cast<uint64_t>(count) * 4)) {
        dx.resize(count);
        for (uint32_t i = 0; i < count; ++i) dx[i] = GetI32(r.p + offDx + i * 4);
    }
    const RECT box{r.I(56), r.I(60), r.I(64), r.I(68)};
    // The rectangle counts only when an option uses it and it is not empty.
    const bool hasBox = (options & (ETO_OPAQUE | ETO_CLIPPED)) && box.right > box.left && box.bottom > box.top;
    ExtTextOutW(dc_, x, y, options & (ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING), hasBox ? &box : nullptr, text.data(),
                count, dx.empty() ? nullptr : dx.data());
}

// The bit-block records: a stored bitmap stretched onto the destination,
// or without one a pattern block of the brush.
void Player::StretchDib(const Rec& r)
{
    const int xDest = r.I(24), yDest = r.I(28), xSrc = r.I(32), ySrc = r.I(36), cxSrc = r.I(40), cySrc = r.I(44);
    const uint32_t offBmi = r.U(48), cbBmi = r.U(52), offBits = r.U(56), cbBits = r.U(60), usage = r.U(64), rop = r.U(68);
    const int cxDest = r.I(72), cyDest = r.I(76);
    Dib dib;
    // Bits are passed as a separate block, so ReadDib accepts a short colour table here. A record
    // that fails any check draws nothing.
    if (usage != DIB_RGB_COLORS || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits) ||
        !ReadDib(r.p + offBmi, cbBmi, r.p + offBits, cbBits, dib))
        return;
    StretchDIBits(dc_, xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc, dib.bits, dib.Info(), DIB_RGB_COLORS, rop);
}

// Destination box, raster operation, source corner, its transform and
// background, then the bitmap; stretching adds the source's size.
void Player::Blit(const Rec& r, bool stretch)
{
    const int xDest = r.I(24), yDest = r.I(28), cxDest = r.I(32), cyDest = r.I(36);
    const uint32_t rop = r.U(40), usage = r.U(80), offBmi = r.U(84), cbBmi = r.U(88), offBits = r.U(92), cbBits = r.U(96);
    if (cbBmi == 0) {
        PatBlt(dc_, xDest, yDest, cxDest, cyDest, rop);
        return;
    }
    Dib dib;
    if (usage != DIB_RGB_COLORS || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits) ||
        !ReadDib(r.p + offBmi, cbBmi, r.p + offBits, cbBits, dib))
        return;
    // A plain block transfer stores no source size; using the destination's gives a one-to-one
    // copy in logical units.
    const int cxSrc = stretch ? r.I(100) : cxDest, cySrc = stretch ? r.I(104) : cyDest;
    StretchDIBits(dc_, xDest, yDest, cxDest, cyDest, r.I(44), r.I(48), cxSrc, cySrc, dib.bits, dib.Info(), DIB_RGB_COLORS, rop);
}

// Destination corner, source box, the bitmap, then the scan lines it holds.
void Player::SetDibits(const Rec& r)
{
    const uint32_t offBmi = r.U(48), cbBmi = r.U(52), offBits = r.U(56), cbBits = r.U(60), usage = r.U(64);
    Dib dib;
    if (usage != DIB_RGB_COLORS || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits) ||
        !ReadDib(r.p + offBmi, cbBmi, r.p + offBits, cbBits, dib))
        return;
    // Negative sizes become zero, since converting them to DWORD would make them enormous.
    SetDIBitsToDevice(dc_, r.I(24), r.I(28), static_cast<DWORD>(std::max(0, r.I(40))), static_cast<DWORD>(std::max(0, r.I(44))),
                      r.I(32), r.I(36), r.U(68), r.U(72), dib.bits, dib.Info(), DIB_RGB_COLORS);
}

// The path's figures as the clipping region, joined to it by `mode`.
void Player::ClipToPath(int mode)
{
    // Without a finished path, or with an unknown mode, the clipping stays as it was.
    if (figures_.empty() || mode < RGN_AND || mode > RGN_COPY) return;
    const int fill = polyFill_;
    HRGN area = CreateRectRgn(0, 0, 0, 0);
    for (const auto& f : figures_) {
        // Clip regions are in device units while figures are kept in logical ones, so a copy is
        // converted under the current mapping.
        std::vector<POINT> device = f;
        LPtoDP(dc_, device.data(), static_cast<int>(device.size()));
        HRGN one = CreatePolygonRgn(device.data(), static_cast<int>(device.size()), fill);
        if (!one) continue;
        // Figures that overlap cancel under the alternate rule.
        CombineRgn(area, area, one, fill == WINDING ? RGN_OR : RGN_XOR);
        DeleteObject(one);
    }
    // The context takes a copy of the region, so `area` is still ours to delete. The path is used
    // up afterwards, as it is by filling or stroking.
    ExtSelectClipRgn(dc_, area, mode);
    DeleteObject(area);
    figures_.clear();
    closed_.clear();
}

// Turns one record into its call; fields begin at offset 8, after type and size. State the context
// cannot give back in the needed form, such as mapping and path, is updated here too. Missing
// fields read as zero through Rec.
void Player::Dispatch(const Rec& r)
{
    switch (r.type()) {
    case EMR_SETTEXTCOLOR: SetTextColor(dc_, r.U(8)); break;
    case EMR_SETBKCOLOR: SetBkColor(dc_, r.U(8)); break;
    case EMR_SETBKMODE: SetBkMode(dc_, r.I(8)); break;
    case EMR_SETTEXTALIGN: SetTextAlign(dc_, r.U(8)); break;
    case EMR_SETROP2: SetROP2(dc_, r.I(8)); break;
    case EMR_SETPOLYFILLMODE:
        // Copied only if the context accepted the mode, so ClipToPath fills by the same rule as
        // the context.
        if (SetPolyFillMode(dc_, r.I(8))) polyFill_ = r.I(8);
        break;
    case EMR_SETSTRETCHBLTMODE: SetStretchBltMode(dc_, r.I(8)); break;
    case EMR_SETMAPMODE: {
        const int mode = r.I(8);
        int perInch = 0;
        switch (mode) {
        case MM_TEXT:
            map_.windowExt = {1, 1};
            map_.viewportExt = {1, 1};
            break;
        case MM_LOMETRIC: perInch = 254; break;
        case MM_HIMETRIC: perInch = 2540; break;
        case MM_LOENGLISH: perInch = 100; break;
        case MM_HIENGLISH: perInch = 1000; break;
        case MM_TWIPS: perInch = 1440; break;
        // These modes keep the current extents until the picture sets its own.
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: break;
        default: return;
        }
        if (perInch) {
            // Units per inch of the reference device, y upwards.
            map_.windowExt = {perInch * refMm_.cx, perInch * refMm_.cy};
            // Tenths of 25.4 mm match the window's millimetres times units per inch. For
            // MM_LOMETRIC on 1920 pixels over 508 mm the extents are 48768 to 129032, about 0.378
            // pixels for each 0.1 mm.
            map_.viewportExt = {MulDiv(refPixels_.cx, 254, 10), -MulDiv(refPixels_.cy, 254, 10)};
        }
        map_.mode = mode;
        Apply();
        break;
    }
    case EMR_SETWINDOWORGEX: map_.windowOrg = {r.I(8), r.I(12)}, Apply(); break;
    case EMR_SETVIEWPORTORGEX: map_.viewportOrg = {r.I(8), r.I(12)}, Apply(); break;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX: {
        // The fixed modes define their own extents, so these records have no effect in them.
        if (map_.mode != MM_ISOTROPIC && map_.mode != MM_ANISOTROPIC) break;
        const SIZE ext{r.I(8), r.I(12)};
        if (ext.cx == 0 || ext.cy == 0) break;
        (r.type() == EMR_SETWINDOWEXTEX ? map_.windowExt : map_.viewportExt) = ext;
        Apply();
        break;
    }
    case EMR_SAVEDC:
        // Pushed only when SaveDC succeeds, or later restores would pair a mapping with the wrong
        // level.
        if (saved_.size() < 10000 && SaveDC(dc_)) saved_.push_back(map_);
        break;
    case EMR_RESTOREDC: {
        // Only levels saved by the picture itself.
        const int relative = r.I(8);
        // Refusing to go deeper than `saved_` keeps the picture away from the level Play saved.
        // With three levels, -2 restores entry 1 and leaves one entry.
        if (relative >= 0 || static_cast<size_t>(-static_cast<int64_t>(relative)) > saved_.size()) break;
        RestoreDC(dc_, relative);
        // No Apply is needed: RestoreDC has already brought back the context's matching extents
        // and origins.
        map_ = saved_[saved_.size() + static_cast<size_t>(relative)];
        saved_.resize(saved_.size() + static_cast<size_t>(relative));
        break;
    }
    case EMR_INTERSECTCLIPRECT: IntersectClipRect(dc_, r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case EMR_EXCLUDECLIPRECT: ExcludeClipRect(dc_, r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case EMR_OFFSETCLIPRGN: OffsetClipRgn(dc_, r.I(8), r.I(12)); break;
    case EMR_MOVETOEX:
        position_ = {r.I(8), r.I(12)};
        // Moving starts a new figure, so the open one is finished without being closed.
        if (inPath_) EndFigure();
        MoveToEx(dc_, position_.x, position_.y, nullptr);
        break;
    case EMR_LINETO:
        if (inPath_) {
            // The first line of a figure also contributes its starting point.
            if (figure_.empty()) figure_.push_back(position_);
            figure_.push_back({r.I(8), r.I(12)});
        } else {
            LineTo(dc_, r.I(8), r.I(12));
        }
        position_ = {r.I(8), r.I(12)};
        break;
    case EMR_RECTANGLE: Rectangle(dc_, r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case EMR_ELLIPSE: Ellipse(dc_, r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case EMR_ROUNDRECT: RoundRect(dc_, r.I(8), r.I(12), r.I(16), r.I(20), r.I(24), r.I(28)); break;
    case EMR_ARC: Arc(dc_, r.I(8), r.I(12), r.I(16), r.I(20), r.I(24), r.I(28), r.I(32), r.I(36)); break;
    case EMR_PIE: Pie(dc_, r.I(8), r.I(12), r.I(16), r.I(20), r.I(24), r.I(28), r.I(32), r.I(36)); break;
    case EMR_CHORD: Chord(dc_, r.I(8), r.I(12), r.I(16), r.I(20), r.I(24), r.I(28), r.I(32), r.I(36)); break;
    case EMR_POLYGON: Points(r, false, EMR_POLYGON); break;
    case EMR_POLYLINE: Points(r, false, EMR_POLYLINE); break;
    case EMR_POLYLINETO: Points(r, false, EMR_POLYLINETO); break;
    case EMR_POLYGON16: Points(r, true, EMR_POLYGON); break;
    case EMR_POLYLINE16: Points(r, true, EMR_POLYLINE); break;
    case EMR_POLYLINETO16: Points(r, true, EMR_POLYLINETO); break;
    case EMR_POLYPOLYLINE: PolyPoints(r, false, false); break;
    case EMR_POLYPOLYGON: PolyPoints(r, false, true); break;
    case EMR_POLYPOLYLINE16: PolyPoints(r, true, false); break;
    case EMR_POLYPOLYGON16: PolyPoints(r, true, true); break;
    case EMR_POLYBEZIER: Bezier(r, false, false); break;
    case EMR_POLYBEZIERTO: Bezier(r, false, true); break;
    case EMR_POLYBEZIER16: Bezier(r, true, false); break;
    case EMR_POLYBEZIERTO16: Bezier(r, true, true); break;
    case EMR_BEGINPATH:
        inPath_ = true;
        figures_.clear();
        closed_.clear();
        figure_.clear();
        break;
    case EMR_CLOSEFIGURE:
        if (inPath_ && figure_.size() >= 2) {
            PathFigure(figure_, true);
            figure_.clear();
        }
        break;
    // The figures stay available after this, until a fill, stroke or clip record consumes them or
    // a new path begins.
    case EMR_ENDPATH:
        if (inPath_) EndFigure();
        inPath_ = false;
        break;
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH: {
        if (figures_.empty()) break;
        std::vector<POINT> all;
        std::vector<INT> counts;
        // All figures go into one call, so that inner ones cut holes according to the fill mode.
        for (const auto& f : figures_) {
            all.insert(all.end(), f.begin(), f.end());
            counts.push_back(static_cast<INT>(f.size()));
        }
        if (r.type() != EMR_STROKEPATH) {
            // A fill has no outline unless it strokes as well.
            HGDIOBJ pen = r.type() == EMR_FILLPATH ? SelectObject(dc_, GetStockObject(NULL_PEN)) : nullptr;
            PolyPolygon(dc_, all.data(), counts.data(), static_cast<int>(counts.size()));
            if (pen) SelectObject(dc_, pen);
        } else {
            size_t from = 0;
            for (size_t i = 0; i < figures_.size(); ++i) {
                std::vector<POINT> f = figures_[i];
                // Polyline does not join its ends, so the first point is repeated to draw the
                // closing side.
                if (closed_[i]) f.push_back(f.front());
                Polyline(dc_, f.data(), static_cast<int>(f.size()));
                from += f.size();
            }
        }
        figures_.clear();
        closed_.clear();
        break;
    }
    case EMR_SELECTOBJECT:
        // An index with no object leaves the current selection alone.
        if (HGDIOBJ object = Object(r.U(8))) SelectObject(dc_, object);
        break;
    case EMR_DELETEOBJECT: Forget(r.U(8)); break;
    case EMR_CREATEPEN: Keep(r.U(8), CreatePen(r.I(12), r.I(16), r.U(24))); break;
    case EMR_EXTCREATEPEN: {
        const uint32_t entries = r.U(48);
        // Bounds the dash array and makes sure that it lies within the record.
        if (entries > 16 || !r.Has(52, entries * 4ull)) break;
        std::vector<DWORD> style(entries);
        for (uint32_t i = 0; i < entries; ++i) style[i] = r.U(52 + i * 4);
        // Style, width, brush style, colour, hatch, then the dash entries.
        const LOGBRUSH brush{BS_SOLID, r.U(40), 0};
        HPEN pen = ExtCreatePen(r.U(28), r.U(32), &brush, entries, entries ? style.data() : nullptr);
        // If the extended pen is refused, a plain one of the same line style, width and colour
        // takes its place.
        if (!pen) pen = CreatePen(static_cast<int>(r.U(28) & PS_STYLE_MASK), static_cast<int>(r.U(32)), r.U(40));
        Keep(r.U(8), pen);
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        // A hollow brush is the stock one; freeing a stock object does nothing.
        const uint32_t style = r.U(12);
        Keep(r.U(8), style == BS_HATCHED ? CreateHatchBrush(r.I(20), r.U(16))
                     : style == BS_NULL  ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
                                         : CreateSolidBrush(r.U(16)));
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        const uint32_t offBmi = r.U(16), cbBmi = r.U(20), offBits = r.U(24), cbBits = r.U(28);
        if (!r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) break;
        // A refused bitmap gives null, which Keep ignores, so the slot keeps what it had.
        Keep(r.U(8), PatternBrushOf(r.p + offBmi, cbBmi, r.p + offBits, cbBits));
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        // 92 bytes hold the 28 bytes of numbers and flags and a face name of 32 two-byte
        // characters.
        if (!r.Has(12, 92)) break;
        const uint8_t* q = r.p + 12;
        LOGFONTW f{};
        f.lfHeight = GetI32(q), f.lfWidth = GetI32(q + 4), f.lfEscapement = GetI32(q + 8);
        f.lfOrientation = GetI32(q + 12), f.lfWeight = GetI32(q + 16);
        f.lfItalic = q[20], f.lfUnderline = q[21], f.lfStrikeOut = q[22], f.lfCharSet = q[23];
        f.lfOutPrecision = q[24], f.lfClipPrecision = q[25], f.lfQuality = q[26], f.lfPitchAndFamily = q[27];
        for (int i = 0; i < LF_FACESIZE; ++i) f.lfFaceName[i] = static_cast<WCHAR>(q[28 + 2 * i] | (q[29 + 2 * i] << 8));
        // A stored name may fill all its characters, so the end is forced.
        f.lfFaceName[LF_FACESIZE - 1] = 0;
        Keep(r.U(8), CreateFontIndirectW(&f));
        break;
    }
    case EMR_EXTTEXTOUTW: Text(r, true); break;
    case EMR_EXTTEXTOUTA: Text(r, false); break;
    case EMR_STRETCHDIBITS: StretchDib(r); break;
    case EMR_BITBLT: Blit(r, false); break;
    case EMR_STRETCHBLT: Blit(r, true); break;
    case EMR_SETDIBITSTODEVICE: SetDibits(r); break;
    case EMR_SETPIXELV: SetPixelV(dc_, r.I(8), r.I(12), r.U(16)); break;
    case EMR_SELECTCLIPPATH: ClipToPath(r.I(8)); break;
    case EMR_EXTSELECTCLIPRGN:
        // Only the selection without a region, which ends clipping.
        if (r.U(8) == 0 && r.U(12) == RGN_COPY) SelectClipRgn(dc_, nullptr);
        break;
    default: break; // comments, and records this layer has no call for
    }
}

} // namespace

// The caller must have recognised the data already: only its length is checked here, not its
// signature.
bool PlayEnhancedRecords(HDC dc, const uint8_t* bytes, size_t size, const RECT& device)
{
    return Player(dc, bytes, size, device).Play();
}

namespace {

// Requires the full 88 bytes, so callers may read the header fields they need without another
// length check.
bool IsEnhanced(const uint8_t* bytes, size_t size)
{
    return bytes && size >= 88 && Get32(bytes) == EMR_HEADER && Get32(bytes + 40) == ENHMETA_SIGNATURE;
}

} // namespace

bool IsMetafilePicture(const uint8_t* bytes, size_t size)
{
    if (IsEnhanced(bytes, size)) return true;
    // A placeable header, or the header's type (memory or disk) and size.
    const uint32_t first = bytes && size >= 18 ? Get32(bytes) : 0;
    // Read low byte first, the low half is the type, 1 or 2, and the high half the header size of
    // 9 words. Data shorter than that 18-byte header gives zero and matches nothing.
    return first == WMF_PLACEABLE_KEY || first == 0x00090001u || first == 0x00090002u;
}

// Measures without playing. Unlike Play it ignores the reference device and assumes 96 pixels per
// inch, so the result does not depend on where the picture was recorded.
bool MetafilePictureSize(const uint8_t* bytes, size_t size, SIZE& pixels)
{
    if (!IsEnhanced(bytes, size)) return WindowsPictureSize(bytes, size, pixels);
    // The frame (0.01 mm, inclusive) at 96 pixels per inch, as the picture's
    // physical size; else the bounds.
    const Rec header{bytes, std::min<uint32_t>(Get32(bytes + 4), static_cast<uint32_t>(size))};
    constexpr double kPixelsPer = 96 / 2540.0;
    // A frame from 0 to 2539 is 2540 units, or 96 pixels. The subtraction is done in double
    // because extreme edges would overflow an int.
    double w = (static_cast<double>(header.I(32)) - header.I(24) + 1) * kPixelsPer;
    double h = (static_cast<double>(header.I(36)) - header.I(28) + 1) * kPixelsPer;
    if (header.I(32) <= header.I(24) || header.I(36) <= header.I(28)) {
        w = static_cast<double>(header.I(16)) - header.I(8) + 1;
        h = static_cast<double>(header.I(20)) - header.I(12) + 1;
    }
    // Sizes under one pixel or too large for an int fail, and `pixels` is then left untouched.
    if (!(w >= 1 && h >= 1 && w < INT_MAX && h < INT_MAX)) return false;
    pixels = {static_cast<LONG>(std::lround(w)), static_cast<LONG>(std::lround(h))};
    return true;
}

// Chooses the player by the same test as MetafilePictureSize, so measuring and playing agree on
// the format.
bool PlayMetafilePicture(HDC dc, const uint8_t* bytes, size_t size, const RECT& device)
{
    if (IsEnhanced(bytes, size)) return PlayEnhancedRecords(dc, bytes, size, device);
    return PlayWindowsRecords(dc, bytes, size, &device);
}

} // namespace qvplatform::gdi
