// Image lists: numbered images of one size, kept as straight 0xAARRGGBB
// pixels. A list made with a mask (ILC_MASK) keeps which pixels are
// transparent; a 32-bit list (ILC_COLOR32) keeps an image's own alpha; any
// other list stores an icon composed over the window colour, as it has
// nowhere to keep its transparency. A handle is checked against the lists
// alive before use.
#include "platform/comctl/control_common.h"
#include "platform/core/last_error.h"
#include "platform/user/icons.h"

#include <algorithm>
#include <set>
#include <vector>

using qvplatform::FailWith;

// The position of an entry in `images` is the image's number. DrawEx reads each entry as cx * cy
// pixels without checking its length, so whatever adds or replaces an image must first bring it to
// that size.
struct QvImageList
{
    int cx = 0;
    int cy = 0;
    // Read at each store to decide the form of the pixels, so the flags must not change once the
    // list holds images.
    UINT flags = 0;
    int grow = 4;
    // CLR_NONE leaves transparent pixels see-through when a draw asks for CLR_DEFAULT.
    COLORREF background = CLR_NONE;
    std::vector<std::vector<uint32_t>> images; // cx * cy pixels each, top row first
};

namespace {

using qvplatform::Premultiplied;
using qvplatform::TopDown32;

// Bounds both sides of an image, so one holds at most 1024 * 1024 = 1,048,576 pixels.
constexpr int kLargest = 1024;

// The handles alive: Create inserts and Destroy erases. The set is made on first use, so it does
// not depend on the order of static initialisation.
std::set<HIMAGELIST>& Lists()
{
    static auto* lists =
        new std::set<HIMAGELIST>; // never deleted: lists outlive static destruction
    return *lists;
}

// Only the pointer's value is looked up, so a destroyed or null handle gives nullptr without being
// dereferenced.
HIMAGELIST Find(HIMAGELIST list)
{
    return Lists().count(list) ? list : nullptr;
}

bool Masked(const QvImageList& l)
{
    return (l.flags & ILC_MASK) != 0;
}
bool KeepsAlpha(const QvImageList& l)
{
    // 0xFE drops the ILC_MASK bit, so 0x21 (ILC_COLOR32 with a mask) still compares equal to 0x20.
    // The depths are values, not single bits, hence the equality.
    return (l.flags & 0xFE) == ILC_COLOR32;
}

// A bitmap's pixels, top row first: a strip of up to 64 images side by
// side.
bool PixelsOf(HBITMAP bitmap, int& width, int& height, std::vector<uint32_t>& pixels)
{
    return qvplatform::BitmapPixels(bitmap, 64 * kLargest, kLargest, width, height, pixels);
}

// A COLORREF is 0x00BBGGRR, so red and blue change places: RGB(0x11, 0x22, 0x33) gives 0xFF112233.
// The result is never 0, which DrawEx relies on.
uint32_t Opaque(COLORREF c)
{
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
           (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// Composes a straight-alpha pixel over an opaque colour.
uint32_t Over(uint32_t pixel, uint32_t under)
{
    const uint32_t a = pixel >> 24;
    auto channel = [&](int shift) {
        const uint32_t top = (pixel >> shift) & 0xFF, bottom = (under >> shift) & 0xFF;
        // Adding 127 rounds to the nearest value: 255 over 0 at alpha 128 is (32640 + 127) / 255 =
        // 128. Alpha 255 gives exactly `top`, and alpha 0 exactly `bottom`.
        return ((top * a + bottom * (255 - a) + 127) / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// What the list keeps of a picture: transparency only where it can hold it.
void Store(QvImageList& l, std::vector<uint32_t>& image)
{
    // Tested before the mask, so a 32-bit list that also has a mask keeps partial alpha.
    if (KeepsAlpha(l)) return;
    // The window colour is taken when the image is stored; a later change of system colours does
    // not reach it.
    const uint32_t window = Opaque(GetSysColor(COLOR_WINDOW));
    for (uint32_t& p : image) {
        const uint32_t a = p >> 24;
        // A mask has no partial transparency: alpha 128 becomes opaque, while 127 clears the whole
        // pixel, colour included.
        if (Masked(l))
            p = a >= 128 ? (p | 0xFF000000u) : 0u;
        else
            p = Over(p, window);
    }
}

int Append(QvImageList& l, std::vector<uint32_t> image)
{
    Store(l, image);
    l.images.push_back(std::move(image));
    return static_cast<int>(l.images.size()) - 1;
}

// Cuts a strip into images; `transparent` says which pixels are see-through.
template <typename Transparent>
int AddStrip(HIMAGELIST list, HBITMAP strip, Transparent transparent, bool alphaOfItsOwn)
{
    QvImageList* l = Find(list);
    // Failure is -1 because 0 is a valid image number.
    if (!l) return FailWith(ERROR_INVALID_HANDLE, -1);
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!PixelsOf(strip, width, height, pixels)) return FailWith(ERROR_INVALID_PARAMETER, -1);
    // A bitmap whose alpha bytes are all zero is taken as having no alpha; kept as it is, it would
    // be wholly invisible.
    const bool anyAlpha =
        alphaOfItsOwn && KeepsAlpha(*l) &&
        std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) != 0; });
    // Only whole images count: a strip 50 wide cut for 16 gives 3, and its last 2 columns are
    // dropped. Create refuses a cx below 1, so the division holds.
    const int count = width / l->cx;
    if (count < 1) return FailWith(ERROR_INVALID_PARAMETER, -1);
    const int first = static_cast<int>(l->images.size());
    for (int i = 0; i < count; ++i) {
        // Rows below a shorter strip keep this zero; a taller strip is cut off.
        std::vector<uint32_t> image(static_cast<size_t>(l->cx) * l->cy, 0);
        for (int y = 0; y < l->cy && y < height; ++y) {
            for (int x = 0; x < l->cx; ++x) {
                const int sx = i * l->cx + x;
                const uint32_t p = pixels[static_cast<size_t>(y) * width + sx];
                uint32_t& out = image[static_cast<size_t>(y) * l->cx + x];
                // Without usable alpha, `transparent` decides between alpha 0 and 255. The colour
                // bits are kept either way, because the pass below may make the pixel opaque
                // again.
                if (anyAlpha)
                    out = p;
                else
                    out = transparent(sx, y, p) ? (p & 0x00FFFFFFu) : (p | 0xFF000000u);
            }
        }
        // A list without a mask has no transparency to keep.
        if (!Masked(*l) && !anyAlpha)
            for (uint32_t& p : image)
                p |= 0xFF000000u;
        Append(*l, std::move(image));
    }
    return first;
}

// A picture of any size to the list's size (nearest pixel).
std::vector<uint32_t> Resampled(const std::vector<uint32_t>& p, int w, int h, int cx, int cy)
{
    std::vector<uint32_t> out(static_cast<size_t>(cx) * cy, 0);
    // The integer scale stays in range, since x < cx makes x * w / cx < w. From 32 wide to 16, x =
    // 5 reads column 10.
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            out[static_cast<size_t>(y) * cx + x] =
                p[static_cast<size_t>(y * h / cy) * w + x * w / cx];
    return out;
}

// Mixes in `percent` of `with` and leaves the alpha alone: 200 with 100 at 25 gives (15000 + 2500)
// / 100 = 175.
uint32_t Blend(uint32_t pixel, uint32_t with, int percent)
{
    auto channel = [&](int shift) {
        const uint32_t a = (pixel >> shift) & 0xFF, b = (with >> shift) & 0xFF;
        return ((a * (100 - percent) + b * percent) / 100) << shift;
    };
    return (pixel & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

} // namespace

QV_EXTERN_C HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (cx < 1 || cy < 1 || cx > kLargest || cy > kLargest || initial < 0)
        return FailWith(ERROR_INVALID_PARAMETER, HIMAGELIST{nullptr});
    auto* list = new QvImageList;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->grow = std::max(1, grow);
    // `initial` only reserves room, for at most 256 images; the new list is still empty.
    list->images.reserve(static_cast<size_t>(std::min(initial, 256)));
    Lists().insert(list);
    return list;
}

QV_EXTERN_C BOOL WINAPI ImageList_Destroy(HIMAGELIST list)
{
    if (!Find(list)) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    // The handle leaves the set before the memory is freed, so Find refuses it from then on.
    Lists().erase(list);
    delete list;
    return TRUE;
}

QV_EXTERN_C int WINAPI ImageList_GetImageCount(HIMAGELIST list)
{
    QvImageList* l = Find(list);
    return l ? static_cast<int>(l->images.size()) : 0;
}

QV_EXTERN_C BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    QvImageList* l = Find(list);
    if (!l || !cx || !cy) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

QV_EXTERN_C int WINAPI ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    int mw = 0, mh = 0;
    std::vector<uint32_t> maskPixels;
    // A mask that cannot be read counts as no mask, and the image's own alpha may then be used.
    const bool hasMask = mask && PixelsOf(mask, mw, mh, maskPixels);
    return AddStrip(
        list, image,
        [&](int x, int y, uint32_t) {
            // White in the mask means transparent and black opaque; pixels outside a smaller mask
            // are opaque.
            return hasMask && x < mw && y < mh &&
                   (maskPixels[static_cast<size_t>(y) * mw + x] & 0xFFFFFF) != 0;
        },
        !hasMask);
}

QV_EXTERN_C int WINAPI ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour)
{
    // The key is compared without alpha, as the strip's alpha byte has no say here.
    const uint32_t key = Opaque(maskColour) & 0x00FFFFFFu;
    return AddStrip(
        list, image,
        [&](int, int, uint32_t p) { return maskColour != CLR_NONE && (p & 0x00FFFFFFu) == key; },
        false);
}

QV_EXTERN_C int WINAPI ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    QvImageList* l = Find(list);
    if (!l) return FailWith(ERROR_INVALID_HANDLE, -1);
    if (index < -1 || index >= static_cast<int>(l->images.size()))
        return FailWith(ERROR_INVALID_PARAMETER, -1);
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return -1;
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    const bool read = PixelsOf(info.hbmColor, w, h, pixels);
    // GetIconInfo gives the caller copies of both bitmaps, so they are deleted before the result
    // of the read is looked at.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (!read) return FailWith(ERROR_INVALID_PARAMETER, -1);
    std::vector<uint32_t> image =
        (w == l->cx && h == l->cy) ? pixels : Resampled(pixels, w, h, l->cx, l->cy);
    if (index == -1) return Append(*l, std::move(image));
    // A replaced image takes the same conversion as an appended one.
    Store(*l, image);
    l->images[static_cast<size_t>(index)] = std::move(image);
    return index;
}

QV_EXTERN_C BOOL WINAPI ImageList_Remove(HIMAGELIST list, int index)
{
    QvImageList* l = Find(list);
    if (!l) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (index == -1) {
        l->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(l->images.size()))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Later images move down by one, so numbers kept by callers then mean other images.
    l->images.erase(l->images.begin() + index);
    return TRUE;
}

QV_EXTERN_C COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST list, COLORREF colour)
{
    QvImageList* l = Find(list);
    if (!l) return CLR_NONE;
    const COLORREF old = l->background;
    l->background = colour;
    return old;
}

QV_EXTERN_C COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST list)
{
    QvImageList* l = Find(list);
    return l ? l->background : CLR_NONE;
}

QV_EXTERN_C BOOL WINAPI ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx,
                                         int dy, COLORREF background, COLORREF foreground,
                                         UINT style)
{
    QvImageList* l = Find(list);
    if (!l || !dc) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (index < 0 || index >= static_cast<int>(l->images.size()))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // dx and dy crop and do not scale: 0 means the full size, and 40 on a list 16 wide gives 16.
    const int w = dx > 0 ? std::min(dx, l->cx) : l->cx;
    const int h = dy > 0 ? std::min(dy, l->cy) : l->cy;
    const std::vector<uint32_t>& image = l->images[static_cast<size_t>(index)];
    const BITMAPINFO header = TopDown32(w, h);
    void* raw = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &raw, nullptr, 0);
    if (!picture) return FALSE;
    auto* bits = static_cast<uint32_t*>(raw);
    // Transparent pixels take the background unless the list or the call
    // leaves them see-through.
    const COLORREF fill = (style & ILD_TRANSPARENT)   ? CLR_NONE
                          : background == CLR_DEFAULT ? l->background
                                                      : background;
    // 0 stands for "no fill", which no result of Opaque can be.
    const uint32_t under = fill == CLR_NONE || fill == CLR_DEFAULT ? 0u : Opaque(fill);
    const int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    const uint32_t blendWith =
        Opaque(foreground == CLR_DEFAULT || foreground == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT)
                                                                   : foreground);
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            uint32_t p = image[static_cast<size_t>(row) * l->cx + col];
            // Draws the mask itself: black where the image is opaque, white where it is
            // transparent.
            if (style & ILD_MASK)
                p = (p >> 24) >= 128 ? 0xFF000000u : 0xFFFFFFFFu;
            else if (blend && (p >> 24))
                p = Blend(p, blendWith, blend);
            // Comes after the blend, so the tint reaches the image but not the background behind
            // it.
            if (under && (p >> 24) < 255) p = Over(p, under);
            // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by their alpha.
            bits[static_cast<size_t>(row) * w + col] = Premultiplied(p);
        }
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, picture);
    const BLENDFUNCTION over{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL done = AlphaBlend(dc, x, y, w, h, source, 0, 0, w, h, over);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(picture);
    return done;
}

QV_EXTERN_C BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}
