// Icons and picture cursors: the standard icons, icons and cursors of the
// resource bundles and of icon files, icons made from bitmaps, and their
// drawing. An icon is kept as straight (not premultiplied) 0xAARRGGBB
// pixels, top row first; a handle is the icon record, checked against the
// icons alive before use.
#include "platform/user/icons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/resources/module_resources.h"

using qvplatform::FailWith;

namespace {

using qvplatform::BitmapPixels;
using qvplatform::Premultiplied;
using qvplatform::TopDown32;

// One image as decoded or drawn. The pixel at column x, row y is argb[y * width + x], so argb
// holds width * height entries once the picture is complete. The methods that copy, scale and draw
// rely on that size without checking it again.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    // Counted in pixels of this picture from its top left corner, so it has to be scaled whenever
    // the picture is.
    POINT hotspot{0, 0};
};

// What a handle points to. Cursors with pictures use the same record, told apart by `icon`.
struct IconObject {
    Picture picture;
    bool icon = true;
    // Set for icons loaded with LR_SHARED. DestroyIcon then reports success but keeps the record,
    // because other holders have the same handle.
    bool shared = false;
};

// The set owns the records and says which handles are alive. It is allocated once and never freed,
// so handles can still be checked while other static objects are being destroyed at exit.
std::set<IconObject*>& Icons()
{
    static auto* icons = new std::set<IconObject*>;
    return *icons;
}

// Looks the handle up by its address alone and reads nothing through it, so a stale or foreign
// handle gives null instead of a read of freed memory. Callers may use the record only after this
// check.
IconObject* FindIcon(HICON handle)
{
    auto* icon = reinterpret_cast<IconObject*>(handle);
    return Icons().count(icon) ? icon : nullptr;
}

// Every record enters the set here, which makes its address a valid handle until DestroyIcon
// removes it.
HICON NewIcon(Picture picture, bool icon, bool shared)
{
    auto* object = new IconObject{std::move(picture), icon, shared};
    Icons().insert(object);
    return reinterpret_cast<HICON>(object);
}

// Little-endian, put together byte by byte, so the data needs no alignment: the bytes 20 01 give
// 0x0120, which is 288. The caller must have checked that the bytes are there.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return Read16(p) | (static_cast<uint32_t>(Read16(p + 2)) << 16); }

// Largest width and height accepted, in pixels. It bounds the memory that a header's claims can
// ask for: 1024 x 1024 pixels of four bytes are 4 MB.
constexpr int kLargestPicture = 1024;

// One picture of an icon or cursor: a device-independent header whose
// height counts the colour rows and the mask rows, the colour table, the
// colour rows and the mask rows (bottom row first). A cursor's picture
// starts with its hot spot.
bool DecodePicture(const uint8_t* data, size_t size, bool cursor, Picture& out)
{
    // Offset of the header; the offsets of the table, the colour rows and the mask rows are built
    // on it in turn.
    size_t at = 0;
    if (cursor) {
        if (size < 4) return false;
        out.hotspot = POINT{Read16(data), Read16(data + 2)};
        at = 4;
    }
    // The cursor branch has made sure that `at` is no larger than `size`, so this subtraction
    // cannot wrap.
    if (size - at < 40) return false;
    const uint8_t* h = data + at;
    const uint32_t headerSize = Read32(h);
    const auto width = static_cast<int32_t>(Read32(h + 4));
    const auto doubled = static_cast<int32_t>(Read32(h + 8));
    const uint16_t bits = Read16(h + 14);
    const uint32_t compression = Read32(h + 16);
    uint32_t colours = Read32(h + 32);
    if (headerSize < 40 || headerSize > size - at || width <= 0 || width > kLargestPicture || doubled <= 0 ||
        doubled > 2 * kLargestPicture || compression != BI_RGB) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // A count of zero means a full table: 16 entries at 4 bits, 256 at 8.
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    // Deeper pictures hold their colours in the pixels, so the table takes no space and the rows
    // follow the header directly.
    if (bits > 8) colours = 0;
    if (colours > 256) return false;
    // A 32 x 32 icon states a height of 64 here. A stated height of 1 would halve to zero, so it
    // is taken as one row.
    const int height = doubled / 2 > 0 ? doubled / 2 : doubled;
    const size_t tableAt = at + headerSize;
    const size_t colourAt = tableAt + 4 * static_cast<size_t>(colours);
    // Rows are padded to whole 32-bit words: 17 pixels at 24 bits are 408 bits, which round up to
    // 13 words or 52 bytes.
    const size_t colourStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t maskAt = colourAt + colourStride * static_cast<size_t>(height);
    // After this the colour table and all colour rows lie within the data, and `size - maskAt`
    // below cannot wrap.
    if (colourAt > size || maskAt > size) return false;
    // A 32-bit picture may leave its mask out; the others need it.
    const bool hasMask = (size - maskAt) / maskStride >= static_cast<size_t>(height);
    if (!hasMask && bits != 32) return false;
    out.width = width;
    out.height = height;
    out.argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // The last stored row is the top one: with a height of 32, y = 0 reads stored row 31.
        const uint8_t* row = data + colourAt + colourStride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 0 shifts
                // by 4 and takes the high half, x = 1 shifts by 0 and takes the low half.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // The table may be shorter than the bit depth allows. An index past its end fails
                // the whole picture; `out` is then partly filled and must not be used.
                if (index >= colours) return false;
                const uint8_t* entry = data + tableAt + 4 * index;
                // Table entries are stored blue, green, red and an unused byte, so they are turned
                // round here and made opaque.
                pixel = 0xFF000000u | (entry[2] << 16) | (entry[1] << 8) | entry[0];
            } else if (bits == 24) {
                const uint8_t* p = row + 3 * static_cast<size_t>(x);
                pixel = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
            } else {
                pixel = Read32(row + 4 * static_cast<size_t>(x));
                // Remembers whether the fourth byte is really used as alpha. Many 32-bit pictures
                // leave it zero throughout and rely on the mask.
                anyAlpha = anyAlpha || (pixel >> 24) != 0;
            }
            out.argb[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    // A picture with its own alpha keeps it, as the one-bit mask would flatten soft edges.
    // Otherwise the mask, when present, decides between fully transparent and fully opaque.
    const bool useMask = hasMask && !(bits == 32 && anyAlpha);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = useMask ? data + maskAt + maskStride * static_cast<size_t>(height - 1 - y) : nullptr;
        for (int x = 0; x < width; ++x) {
            uint32_t& pixel = out.argb[static_cast<size_t>(y) * width + x];
            if (useMask) {
                // One bit a pixel, leftmost in the highest bit; a set bit clears the pixel to 0,
                // colour included.
                const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                pixel = transparent ? 0u : (pixel | 0xFF000000u);
            }
        }
    }
    return true;
}

// Scales by taking the nearest source pixel at or before each position, without blending. From 32
// to 16 columns, x = 5 reads column 10; from 16 to 32, x = 5 reads column 2. The same size, or a
// size that is not positive, gives an unchanged copy.
Picture Resample(const Picture& from, int width, int height)
{
    if ((width == from.width && height == from.height) || width <= 0 || height <= 0) return from;
    Picture to;
    to.width = width;
    to.height = height;
    // The hot spot moves with the pixels: 16 in a picture 32 wide becomes 12 at a width of 24.
    to.hotspot = POINT{from.hotspot.x * width / from.width, from.hotspot.y * height / from.height};
    to.argb.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            to.argb[static_cast<size_t>(y) * width + x] =
                from.argb[static_cast<size_t>(y * from.height / height) * from.width + x * from.width / width];
    return to;
}

// ---- the standard icons -------------------------------------------------

struct Colour {
    double a, r, g, b;
};

double Distance(double x0, double y0, double x1, double y1)
{
    return std::hypot(x1 - x0, y1 - y0);
}

// Projects the point onto the line and clamps the foot to the segment. Past an end the distance is
// to the end point, which gives strokes drawn with it round ends. The two ends must differ, or the
// division is by zero.
double DistanceToSegment(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return Distance(px, py, x0 + t * dx, y0 + t * dy);
}

bool InTriangle(double u, double v)
{
    // Point up, base at the bottom, in the unit square less a margin.
    if (v < 0.08 || v > 0.92) return false;
    // Half the width at this height, growing from 0 at the tip to 0.46 at the base. At v = 0.5 it
    // is 0.23, so u from 0.27 to 0.73 is inside.
    const double half = (v - 0.08) / 0.84 * 0.46;
    return std::abs(u - 0.5) <= half;
}

// The colour of the standard icon at a point of the unit square.
Colour SampleStandard(WORD id, double u, double v)
{
    const Colour none{0, 0, 0, 0};
    const Colour white{1, 1, 1, 1};
    // The radius of 0.46 leaves a margin of 0.04 on each side.
    const bool inCircle = Distance(u, v, 0.5, 0.5) <= 0.46;
    switch (id) {
    case 32513: { // the stop sign: a red disc with a white cross
        if (!inCircle) return none;
        // The nearer of the two diagonals counts; points within 0.06 of it form the white cross.
        const double d = std::min(DistanceToSegment(u, v, 0.32, 0.32, 0.68, 0.68),
                                  DistanceToSegment(u, v, 0.68, 0.32, 0.32, 0.68));
        return d <= 0.06 ? white : Colour{1, 0.80, 0.13, 0.13};
    }
    case 32514: { // a question mark on a blue disc
        if (!inCircle) return none;
        const double ring = Distance(u, v, 0.5, 0.38);
        // v grows downwards, so positive angles lie below the centre of the ring.
        const double angle = std::atan2(v - 0.38, u - 0.5);
        // The hook is a ring with its lower part cut out, from about 20 to 149 degrees, measured
        // clockwise from the right.
        const bool arc = std::abs(ring - 0.13) <= 0.045 && !(angle > 0.35 && angle < 2.6);
        const bool stem = std::abs(u - 0.5) <= 0.045 && v >= 0.50 && v <= 0.64;
        // Bridges the gap between the right end of the hook and the top of the stem.
        const bool joint = DistanceToSegment(u, v, 0.60, 0.46, 0.5, 0.52) <= 0.045;
        const bool dot = Distance(u, v, 0.5, 0.76) <= 0.055;
        return (arc || stem || joint || dot) ? white : Colour{1, 0.12, 0.40, 0.78};
    }
    case 32515: { // the warning sign: a black mark on a yellow triangle
        if (!InTriangle(u, v)) return none;
        const bool bar = std::abs(u - 0.5) <= 0.05 && v >= 0.34 && v <= 0.68;
        const bool dot = Distance(u, v, 0.5, 0.79) <= 0.055;
        return (bar || dot) ? Colour{1, 0, 0, 0} : Colour{1, 0.98, 0.78, 0.06};
    }
    case 32516: { // information: a white "i" on a blue disc
        if (!inCircle) return none;
        const bool dot = Distance(u, v, 0.5, 0.28) <= 0.06;
        const bool bar = std::abs(u - 0.5) <= 0.05 && v >= 0.40 && v <= 0.76;
        return (dot || bar) ? white : Colour{1, 0.12, 0.40, 0.78};
    }
    // Also taken by the accepted ids that have no case of their own, 32512, 32517 and 32518.
    default: { // a program window
        if (u < 0.06 || u > 0.94 || v < 0.12 || v > 0.88) return none;
        // Tested before the title bar, so the grey frame at the sides runs up beside it.
        if (u < 0.1 || u > 0.9 || v > 0.84) return Colour{1, 0.35, 0.35, 0.35};
        if (v < 0.3) return Colour{1, 0.12, 0.40, 0.78};
        return white;
    }
    }
}

// Draws at the size asked for instead of scaling a stored picture. Each pixel averages 4 x 4
// sample points, which smooths the edges.
Picture DrawStandard(WORD id, int size)
{
    Picture p;
    p.width = p.height = size;
    p.argb.resize(static_cast<size_t>(size) * size);
    constexpr int kSamples = 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // The samples sit at the centres of a 4 x 4 grid within the pixel, at 0.125,
                    // 0.375, 0.625 and 0.875 of its width and height.
                    const Colour c = SampleStandard(id, (x + (sx + 0.5) / kSamples) / size,
                                                    (y + (sy + 0.5) / kSamples) / size);
                    // Colours are weighted by alpha, so transparent samples do not darken the
                    // edge.
                    sum.a += c.a, sum.r += c.r * c.a, sum.g += c.g * c.a, sum.b += c.b * c.a;
                }
            }
            // No sample hit the shape: the pixel keeps its 0, and the division by the alpha sum
            // below is avoided.
            if (sum.a <= 0) continue;
            // Dividing by the summed alpha gives straight colour again. If 4 of 16 samples are
            // white and the rest empty, the alpha is 64 and the channels stay 255: 0x40FFFFFF.
            const auto channel = [&](double v) { return static_cast<uint32_t>(std::lround(v / sum.a * 255)); };
            const auto alpha = static_cast<uint32_t>(std::lround(sum.a / (kSamples * kSamples) * 255));
            p.argb[static_cast<size_t>(y) * size + x] =
                (alpha << 24) | (channel(sum.r) << 16) | (channel(sum.g) << 8) | channel(sum.b);
        }
    }
    return p;
}

bool IsStandardIconId(WORD id) { return id >= 32512 && id <= 32518; }

// ---- choosing among the pictures of a group or file -------------------

struct Candidate {
    int width;
    int height;
    int bits;
};

// The picture to use for a wanted size: the exact size with the most
// colours, else the smallest larger one, else the largest.
size_t Choose(const std::vector<Candidate>& candidates, int width, int height)
{
    // The list must not be empty, because index 0 is returned when nothing beats it. Both callers
    // refuse a count of zero first.
    size_t best = 0;
    auto score = [&](const Candidate& c) {
        const bool exact = c.width == width && c.height == height;
        const bool larger = c.width >= width && c.height >= height;
        const int gap = std::abs(c.width - width) + std::abs(c.height - height);
        // Compared from left to right, smallest wins. For 24 x 24 among 16, 32 and 48, the scores
        // begin (2, 16), (1, 16) and (1, 48), so 32 is taken. The negated depth puts 32 bits
        // before 8 when the sizes tie.
        return std::make_tuple(exact ? 0 : larger ? 1 : 2, gap, -c.bits);
    };
    for (size_t i = 1; i < candidates.size(); ++i) {
        // Strictly less, so of equal candidates the first listed stays.
        if (score(candidates[i]) < score(candidates[best])) best = i;
    }
    return best;
}

// Fills in a size of 0 only under LR_DEFAULTSIZE. Without that flag 0 stays and later means the
// picture's own size.
void WantedSize(bool icon, UINT flags, int& width, int& height)
{
    if (width == 0 && (flags & LR_DEFAULTSIZE)) width = GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
    if (height == 0 && (flags & LR_DEFAULTSIZE)) height = GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
}

// What to choose by when no size is wanted: the standard size, without
// stretching the chosen picture.
void ChoiceSize(bool icon, int width, int height, int& chooseWidth, int& chooseHeight)
{
    chooseWidth = width ? width : GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR);
    chooseHeight = height ? height : GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR);
}

// Works in two lookups: the group resource lists the pictures with their sizes and ids, and the
// chosen id then names the resource holding the pixels.
HICON FromModule(HINSTANCE instance, LPCWSTR name, bool icon, int width, int height, bool shared)
{
    using qvplatform::resources::BundleEntry;
    using qvplatform::resources::FindEntry;
    const WORD language = GetUserDefaultUILanguage();
    const BundleEntry* group = FindEntry(instance, icon ? RT_GROUP_ICON : RT_GROUP_CURSOR, name, language);
    if (!group) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HICON{nullptr});
    const std::vector<uint8_t>& g = group->data;
    if (g.size() < 6) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HICON{nullptr});
    const size_t count = Read16(g.data() + 4);
    // A 6-byte header is followed by entries of 14 bytes; 48 bytes have room for 3. A count beyond
    // the room is refused before any entry is read.
    if (count == 0 || (g.size() - 6) / 14 < count) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HICON{nullptr});
    std::vector<Candidate> candidates;
    std::vector<WORD> ids;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = g.data() + 6 + 14 * i;
        Candidate c{};
        if (icon) {
            // The size has one byte in an icon entry, where 0 stands for 256.
            c.width = e[0] ? e[0] : 256;
            c.height = e[1] ? e[1] : 256;
        } else {
            c.width = Read16(e);
            c.height = Read16(e + 2) / 2; // the picture and its mask
        }
        c.bits = Read16(e + 6);
        candidates.push_back(c);
        ids.push_back(Read16(e + 12));
    }
    int cw = 0, ch = 0;
    ChoiceSize(icon, width, height, cw, ch);
    const size_t chosen = Choose(candidates, cw, ch);
    const BundleEntry* picture =
        FindEntry(instance, icon ? RT_ICON : RT_CURSOR, MAKEINTRESOURCEW(ids[chosen]), language);
    if (!picture) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND, HICON{nullptr});
    Picture p;
    if (!DecodePicture(picture->data.data(), picture->data.size(), !icon, p))
        return FailWith(ERROR_INVALID_DATA, HICON{nullptr});
    // A dimension still 0 here takes the decoded picture's own, so the standard size used for
    // choosing does not stretch it.
    return NewIcon(Resample(p, width ? width : p.width, height ? height : p.height), icon, shared);
}

// Like FromModule, but entries are 16 bytes long and give the size and offset of the picture
// within the same file. The result is never shared.
HICON FromFile(LPCWSTR path, bool icon, int width, int height)
{
    std::ifstream in(qvplatform::ToLinuxPath(qvplatform::WideView(path)), std::ios::binary);
    if (!in) return FailWith(ERROR_FILE_NOT_FOUND, HICON{nullptr});
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    // The header is a zero word, then the kind: 1 for icons, 2 for cursors. A file of the other
    // kind is refused.
    if (bytes.size() < 6 || Read16(b) != 0 || Read16(b + 2) != (icon ? 1 : 2))
        return FailWith(ERROR_INVALID_DATA, HICON{nullptr});
    const size_t count = Read16(b + 4);
    if (count == 0 || (bytes.size() - 6) / 16 < count) return FailWith(ERROR_INVALID_DATA, HICON{nullptr});
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = b + 6 + 16 * i;
        // In a cursor entry the word at offset 6 is the vertical hot spot, not a depth, so 0 is
        // used and equal sizes fall to the first listed.
        candidates.push_back({e[0] ? e[0] : 256, e[1] ? e[1] : 256, icon ? Read16(e + 6) : 0});
    }
    int cw = 0, ch = 0;
    ChoiceSize(icon, width, height, cw, ch);
    const size_t chosen = Choose(candidates, cw, ch);
    const uint8_t* e = b + 6 + 16 * chosen;
    const uint32_t size = Read32(e + 8), offset = Read32(e + 12);
    // Compared by subtraction, since the sum of offset and size could wrap in 32 bits.
    if (offset > bytes.size() || bytes.size() - offset < size) return FailWith(ERROR_INVALID_DATA, HICON{nullptr});
    Picture p;
    // Decoded as an icon even for a cursor, because pictures in a file do not begin with a hot
    // spot.
    if (!DecodePicture(b + offset, size, false, p)) return FailWith(ERROR_INVALID_DATA, HICON{nullptr});
    // A cursor file keeps the hot spot in its directory.
    if (!icon) p.hotspot = POINT{Read16(e + 4), Read16(e + 6)};
    return NewIcon(Resample(p, width ? width : p.width, height ? height : p.height), icon, false);
}

// Shared icons are made once per module, name, kind and size.
using SharedKey = std::tuple<HINSTANCE, std::u16string, UINT, int, int>;

// Handles of the shared icons already loaded; like the set of live icons, it is never freed.
std::map<SharedKey, HICON>& SharedIcons()
{
    static auto* shared = new std::map<SharedKey, HICON>;
    return *shared;
}

std::u16string NameKey(LPCWSTR name)
{
    if (IS_INTRESOURCE(name)) {
        const auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        return u"#" + std::u16string(1, static_cast<char16_t>(id));
    }
    std::u16string text(qvplatform::WideView(name));
    // Folded so that names differing only in case find the same entry.
    for (char16_t& c : text) c = qvplatform::FoldCase(c);
    return text;
}

// The picture composed over the window colour: its transparent pixels take
// that colour.
void OverWindowColour(Picture& p)
{
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    for (uint32_t& pixel : p.argb) {
        const uint32_t a = pixel >> 24;
        // Mixes by alpha and rounds to the nearest: black at alpha 128 over a channel of 255 gives
        // (0 + 255 * 127 + 127) / 255 = 127. An opaque pixel keeps its colour. This needs straight
        // colour, not premultiplied.
        auto channel = [&](uint32_t top, uint32_t bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
        const uint32_t r = channel((pixel >> 16) & 0xFF, GetRValue(window));
        const uint32_t g = channel((pixel >> 8) & 0xFF, GetGValue(window));
        const uint32_t b = channel(pixel & 0xFF, GetBValue(window));
        pixel = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// The common path of LoadIconW and LoadImageOtherThanBitmapFile. Files are read anew on each call;
// for the rest, the shared icons are searched first, then the picture is drawn or loaded and, if
// shared, recorded.
HICON LoadPicture(HINSTANCE instance, LPCWSTR name, bool icon, int width, int height, UINT flags)
{
    if (!name) return FailWith(ERROR_INVALID_PARAMETER, HICON{nullptr});
    // Comes before the key is built, so a default size and the same size given outright lead to
    // one shared icon.
    WantedSize(icon, flags, width, height);
    if (flags & LR_LOADFROMFILE) {
        if (IS_INTRESOURCE(name)) return FailWith(ERROR_INVALID_PARAMETER, HICON{nullptr});
        HICON loaded = FromFile(name, icon, width, height);
        if (loaded && (flags & LR_LOADTRANSPARENT)) OverWindowColour(FindIcon(loaded)->picture);
        return loaded;
    }
    const bool shared = (flags & LR_SHARED) != 0;
    // A picture loaded over the window colour is another picture than the
    // one with its transparency.
    const UINT kind = (icon ? IMAGE_ICON : IMAGE_CURSOR) | ((flags & LR_LOADTRANSPARENT) ? 0x100u : 0u);
    const SharedKey key{instance, NameKey(name), kind, width, height};
    if (shared) {
        auto found = SharedIcons().find(key);
        // The handle is checked again before it is given out; if it is no longer alive, the icon
        // is made anew and the entry replaced.
        if (found != SharedIcons().end() && FindIcon(found->second)) return found->second;
    }
    HICON made = nullptr;
    if (!instance) {
        // Standard cursors are left to LoadCursorW and do not enter the shared map here.
        if (!icon) return LoadCursorW(nullptr, name);
        const WORD id = IS_INTRESOURCE(name) ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)) : 0;
        if (!IsStandardIconId(id)) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HICON{nullptr});
        const int size = width ? width : GetSystemMetrics(SM_CXICON);
        made = NewIcon(DrawStandard(id, std::clamp(size, 1, kLargestPicture)), true, shared);
    } else {
        made = FromModule(instance, name, icon, width, height, shared);
    }
    // Changes only a picture made in this call, since one found in the map has already been
    // returned.
    if (made && (flags & LR_LOADTRANSPARENT)) OverWindowColour(FindIcon(made)->picture);
    // Only successes are recorded, so a failed load is tried again next time.
    if (made && shared) SharedIcons()[key] = made;
    return made;
}

// Makes a 32-bit bitmap with its top row first and hands out its pixel memory. That memory belongs
// to the bitmap and must not be used after DeleteObject; the caller checks the bitmap before
// writing.
HBITMAP Dib32(int width, int height, uint32_t** bits)
{
    const BITMAPINFO header = TopDown32(width, height);
    void* raw = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &raw, nullptr, 0);
    *bits = static_cast<uint32_t*>(raw);
    return bitmap;
}

} // namespace

namespace qvplatform {

HANDLE LoadImageOtherThanBitmapFile(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height,
                                    UINT flags)
{
    if (width < 0 || height < 0) return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    switch (type) {
    case IMAGE_BITMAP: {
        // Bitmap files are refused here. Resource bitmaps keep their own size, as width and height
        // are not passed on.
        if (flags & LR_LOADFROMFILE) return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
        HBITMAP bitmap = LoadBitmapW(instance, name);
        if (bitmap && (flags & LR_LOADTRANSPARENT)) MakeFirstPixelColourWindow(bitmap);
        return bitmap;
    }
    case IMAGE_ICON:
    case IMAGE_CURSOR: return LoadPicture(instance, name, type == IMAGE_ICON, width, height, flags);
    default: return FailWith(ERROR_INVALID_PARAMETER, HANDLE{nullptr});
    }
}

// Treats the top left pixel's colour as the background and replaces it wherever it occurs in the
// bitmap. A bitmap that cannot be read, or is over 1024 wide or 2048 high, is left as it is.
void MakeFirstPixelColourWindow(HBITMAP bitmap)
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!BitmapPixels(bitmap, kLargestPicture, 2 * kLargestPicture, width, height, pixels) || pixels.empty()) return;
    // The top byte is left out of the comparison, so pixels match by colour alone.
    const uint32_t key = pixels[0] & 0x00FFFFFFu;
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // A COLORREF has red in its lowest byte, the pixels have blue there, so the channels are
    // placed one by one: 0x00C0D0E0 becomes 0xE0D0C0.
    const uint32_t replacement = (pixels[0] & 0xFF000000u) | (static_cast<uint32_t>(GetRValue(window)) << 16) |
                                 (static_cast<uint32_t>(GetGValue(window)) << 8) | GetBValue(window);
    for (uint32_t& p : pixels)
        if ((p & 0x00FFFFFFu) == key) p = replacement;
    BITMAPINFO header = TopDown32(width, height);
    HDC screen = GetDC(nullptr);
    SetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
}

// True for cursors made in this file as well, as they live in the same set.
bool IsIconHandle(HICON icon)
{
    return FindIcon(icon) != nullptr;
}

BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    // A negative height asks for the top row first, the order that Picture uses, so rows can be
    // copied without turning them over.
    header.bmiHeader.biHeight = -height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    return header;
}

// Reads a bitmap of any depth as 32-bit pixels, top row first. The size is checked before memory
// is taken, and the outputs count only when the result is true.
bool BitmapPixels(HBITMAP bitmap, int largestWidth, int largestHeight, int& width, int& height,
                  std::vector<uint32_t>& pixels)
{
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 ||
        info.bmHeight <= 0 || info.bmWidth > largestWidth || info.bmHeight > largestHeight) {
        return false;
    }
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO header = TopDown32(width, height);
    pixels.assign(static_cast<size_t>(width) * height, 0);
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                                &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial read is a failure.
    return lines == height;
}

// Scales each channel by alpha with rounding, as AlphaBlend expects: 0x80FF0000 becomes
// 0x80800000. No channel can come out larger than the alpha.
uint32_t Premultiplied(uint32_t argb)
{
    const uint32_t a = argb >> 24;
    auto channel = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

} // namespace qvplatform

QV_EXTERN_C HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    return LoadPicture(instance, name, true, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
}

QV_EXTERN_C HICON WINAPI CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD, int width,
                                                  int height, UINT flags)
{
    if (!bits || width < 0 || height < 0) return FailWith(ERROR_INVALID_PARAMETER, HICON{nullptr});
    Picture p;
    // Cursor data must begin with its hot spot, as it does in a cursor resource.
    if (!DecodePicture(bits, size, !icon, p)) return FailWith(ERROR_INVALID_DATA, HICON{nullptr});
    WantedSize(icon != FALSE, flags, width, height);
    return NewIcon(Resample(p, width ? width : p.width, height ? height : p.height), icon != FALSE, false);
}

QV_EXTERN_C HICON WINAPI CreateIconIndirect(PICONINFO info)
{
    if (!info || !info->hbmMask) return FailWith(ERROR_INVALID_PARAMETER, HICON{nullptr});
    int mw = 0, mh = 0;
    std::vector<uint32_t> mask;
    // The mask may be twice the largest height, because without a colour bitmap it holds two
    // halves one above the other.
    if (!BitmapPixels(info->hbmMask, kLargestPicture, 2 * kLargestPicture, mw, mh, mask)) return FailWith(ERROR_INVALID_PARAMETER, HICON{nullptr});
    Picture p;
    if (info->hbmColor) {
        std::vector<uint32_t> colour;
        int cw = 0, ch = 0;
        if (!BitmapPixels(info->hbmColor, kLargestPicture, 2 * kLargestPicture, cw, ch, colour) || ch > kLargestPicture)
            return FailWith(ERROR_INVALID_PARAMETER, HICON{nullptr});
        p.width = cw;
        p.height = ch;
        // One pixel with alpha is enough to make the colour bitmap's own alpha count throughout;
        // the mask is then ignored.
        const bool anyAlpha = std::any_of(colour.begin(), colour.end(), [](uint32_t c) { return (c >> 24) != 0; });
        p.argb.resize(colour.size());
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                const uint32_t c = colour[static_cast<size_t>(y) * cw + x];
                // The mask may be smaller than the colour bitmap; pixels outside it count as
                // opaque.
                const bool masked = x < mw && y < mh && (mask[static_cast<size_t>(y) * mw + x] & 0xFFFFFF) != 0;
                p.argb[static_cast<size_t>(y) * cw + x] = anyAlpha ? c : masked ? 0u : (c | 0xFF000000u);
            }
        }
    } else {
        // A monochrome icon: the mask's top half says what is transparent,
        // its bottom half what is white.
        p.width = mw;
        // A mask of 32 x 64 makes an icon of 32 x 32.
        p.height = mh / 2;
        if (p.height == 0) return FailWith(ERROR_INVALID_PARAMETER, HICON{nullptr});
        p.argb.resize(static_cast<size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < mw; ++x) {
                const bool transparent = (mask[static_cast<size_t>(y) * mw + x] & 0xFFFFFF) != 0;
                const bool white = (mask[static_cast<size_t>(y + p.height) * mw + x] & 0xFFFFFF) != 0;
                // Top bit alone: transparent. Bottom bit alone: white. Neither or both: opaque
                // black.
                p.argb[static_cast<size_t>(y) * mw + x] =
                    transparent && !white ? 0u : white && !transparent ? 0xFFFFFFFFu : 0xFF000000u;
            }
        }
    }
    p.hotspot = POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    // An icon's hot spot is its centre, whatever the caller passed in.
    if (info->fIcon) p.hotspot = POINT{p.width / 2, p.height / 2};
    return NewIcon(std::move(p), info->fIcon != FALSE, false);
}

QV_EXTERN_C HICON WINAPI CopyIcon(HICON handle)
{
    IconObject* icon = FindIcon(handle);
    if (!icon) return FailWith(ERROR_INVALID_ICON_HANDLE, HICON{nullptr});
    // The copy is not shared even when the original is, so DestroyIcon really frees it.
    return NewIcon(icon->picture, icon->icon, false);
}

// Builds two new bitmaps, which the caller then owns and must delete. `info` is written only after
// both exist, so a failure leaves it untouched.
QV_EXTERN_C BOOL WINAPI GetIconInfo(HICON handle, PICONINFO info)
{
    IconObject* icon = FindIcon(handle);
    if (!icon) return FailWith(ERROR_INVALID_ICON_HANDLE, FALSE);
    if (!info) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const Picture& p = icon->picture;
    uint32_t* bits = nullptr;
    HBITMAP colour = Dib32(p.width, p.height, &bits);
    if (!colour) return FALSE;
    // One copy will do, as 32-bit rows have no padding and both sides start with the top row. The
    // colours stay straight.
    std::copy(p.argb.begin(), p.argb.end(), bits);
    // The mask: a set bit is a transparent pixel; rows are whole words.
    const size_t stride = ((static_cast<size_t>(p.width) + 15) / 16) * 2;
    std::vector<uint8_t> maskBits(stride * static_cast<size_t>(p.height), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if ((p.argb[static_cast<size_t>(y) * p.width + x] >> 24) < 128)
                maskBits[stride * y + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    HBITMAP mask = CreateBitmap(p.width, p.height, 1, 1, maskBits.data());
    if (!mask) {
        DeleteObject(colour);
        return FALSE;
    }
    info->fIcon = icon->icon ? TRUE : FALSE;
    // Icons are not given a hot spot when loaded, so the centre is worked out here; cursors report
    // the stored one.
    info->xHotspot = static_cast<DWORD>(icon->icon ? p.width / 2 : p.hotspot.x);
    info->yHotspot = static_cast<DWORD>(icon->icon ? p.height / 2 : p.hotspot.y);
    info->hbmMask = mask;
    info->hbmColor = colour;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI DestroyIcon(HICON handle)
{
    IconObject* icon = FindIcon(handle);
    if (!icon) return FailWith(ERROR_INVALID_ICON_HANDLE, FALSE);
    // A shared icon stays for everyone who loaded it.
    if (icon->shared) return TRUE;
    // Leaves the set first, so from here on FindIcon refuses the handle.
    Icons().erase(icon);
    delete icon;
    return TRUE;
}

QV_EXTERN_C BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON handle, int width, int height, UINT,
                                   HBRUSH flickerFreeBrush, UINT flags)
{
    IconObject* icon = FindIcon(handle);
    if (!icon) return FailWith(ERROR_INVALID_ICON_HANDLE, FALSE);
    const Picture& p = icon->picture;
    // A size of 0 means the system's icon size under DI_DEFAULTSIZE, otherwise the picture's own.
    if (width == 0) width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : p.width;
    if (height == 0) height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : p.height;
    // With neither the mask nor the image asked for, both are drawn.
    if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
    uint32_t* bits = nullptr;
    HBITMAP picture = Dib32(p.width, p.height, &bits);
    if (!picture) return FALSE;
    for (size_t i = 0; i < p.argb.size(); ++i) {
        const uint32_t c = p.argb[i];
        // Both parts: premultiplied for blending. The image alone: colours as over black, made
        // opaque. The mask alone: white where transparent, black where opaque.
        if ((flags & DI_NORMAL) == DI_NORMAL) bits[i] = Premultiplied(c);
        else if (flags & DI_IMAGE) bits[i] = 0xFF000000u | (Premultiplied(c) & 0xFFFFFF);
        else bits[i] = (c >> 24) < 128 ? 0xFFFFFFFFu : 0xFF000000u; // the mask
    }
    // Painted straight onto the target first, so transparent parts of the icon show the brush
    // instead of what was there before.
    if (flickerFreeBrush) {
        const RECT area{x, y, x + width, y + height};
        FillRect(dc, &area, flickerFreeBrush);
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture);
    BOOL ok;
    if ((flags & DI_NORMAL) == DI_NORMAL) {
        // The constant 255 adds no fading of its own; only each pixel's alpha counts.
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ok = AlphaBlend(dc, x, y, width, height, memory, 0, 0, p.width, p.height, blend);
    } else {
        ok = StretchBlt(dc, x, y, width, height, memory, 0, 0, p.width, p.height, SRCCOPY);
    }
    // The bitmap has to be out of the memory context before it can be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(picture);
    return ok;
}

QV_EXTERN_C BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon)
{
    // Zero sizes with DI_DEFAULTSIZE draw at the system's icon size, stretching the picture if it
    // differs.
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
