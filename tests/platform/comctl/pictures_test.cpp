// Image lists and LR_LOADTRANSPARENT, pixel by pixel, and the reference
// pictures of the common controls as the headless host draws them.
#include "comctl_fixture.h"
#include "common/test_folder.h"
#include "platform/gdi_files.h"

#include <fstream>

namespace {

// Red and blue are equal, so the value reads the same as a COLORREF and in the 0xAARRGGBB order
// Strip uses for its ground.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
// 160 is 0xA0, the colour Canvas fills its bitmap with.
constexpr COLORREF kGrey = RGB(160, 160, 160);

// A 32-bit top-down picture with the pixels the function gives (0xAARRGGBB).
template <typename Pixel>
HBITMAP MakeDib(int width, int height, Pixel pixel)
{
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, so y * width + x counts from the top
    // left. Rows of 32-bit pixels need no padding.
    header.bmiHeader.biHeight = -height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The bits belong to the section and go with it; the caller only has to delete the bitmap.
    HBITMAP bitmap = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* p = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p[y * width + x] = pixel(x, y);
    return bitmap;
}

// Two 16-pixel images on a magenta ground: a red disc and a blue square.
HBITMAP Strip()
{
    // The disc has radius 6 around (8, 8): (8, 2) gives 36 and is red, (8, 1) gives 49 and is
    // ground. The square covers columns 3 to 12 and rows 3 to 12 of the second image.
    return MakeDib(32, 16, [](int x, int y) -> uint32_t {
        if (x < 16) {
            const int dx = x - 8, dy = y - 8;
            return dx * dx + dy * dy <= 36 ? 0xFFD02020u : 0x00FF00FFu;
        }
        return (x >= 19 && x < 29 && y >= 3 && y < 13) ? 0xFF2040C0u : 0x00FF00FFu;
    });
}

// A green icon whose left half fades out: transparent, half and opaque pixels.
HICON FadingIcon()
{
    // Columns 0 to 3 are transparent, 4 to 7 half and 8 to 15 opaque. The green is the same in all
    // of them, so only alpha makes the difference.
    HBITMAP colour = MakeDib(16, 16, [](int x, int) -> uint32_t {
        const uint32_t alpha = x < 4 ? 0 : x < 8 ? 128 : 255;
        return (alpha << 24) | 0x0020A020u;
    });
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO info{TRUE, 8, 8, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they can go at once. The icon itself is the
    // caller's to destroy.
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

// Draws on a grey ground and reads one pixel back.
class Canvas
{
public:
    Canvas() : dc_(CreateCompatibleDC(nullptr))
    {
        // 64 pixels hold four 16-pixel images side by side, which is why the tests draw at x = 0,
        // 16 and 32.
        bitmap_ = MakeDib(64, 32, [](int, int) { return 0xFFA0A0A0u; });
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas()
    {
        // A bitmap can't be deleted properly while it is selected into a context, so the old one
        // goes back first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

TEST(ImageLists, MaskedAndUnmaskedListsDrawWhatTheyKept)
{
    HBITMAP strip = Strip();
    HIMAGELIST masked = ImageList_Create(16, 16, ILC_COLOR16 | ILC_MASK, 2, 2);
    HIMAGELIST plain = ImageList_Create(16, 16, ILC_COLOR16, 2, 2);
    // The result is the index of the first image added. The 32-pixel strip is cut into two
    // 16-pixel images, hence the count of 2 below.
    ASSERT_EQ(ImageList_AddMasked(masked, strip, kMagenta), 0);
    // The same strip is used after the masked add, so the magenta expected at (16, 0) also shows
    // that ImageList_AddMasked left the strip's ground as it was.
    ASSERT_EQ(ImageList_Add(plain, strip, nullptr), 0);
    EXPECT_EQ(ImageList_GetImageCount(masked), 2);
    Canvas canvas;
    ASSERT_TRUE(ImageList_Draw(masked, 0, canvas.Dc(), 0, 0, ILD_TRANSPARENT));
    ASSERT_TRUE(ImageList_Draw(plain, 0, canvas.Dc(), 16, 0, ILD_NORMAL));
    ASSERT_TRUE(ImageList_Draw(masked, 1, canvas.Dc(), 32, 0, ILD_MASK));
    const struct
    {
        int x, y;
        COLORREF expected;
    } cases[] = {
        {8, 8, RGB(0xD0, 0x20, 0x20)}, // the disc
        {0, 0, kGrey},                 // the masked ground shows what lies under it
        {16, 0, kMagenta},             // without a mask the ground is part of the image
        {24, 8, RGB(0xD0, 0x20, 0x20)},
        {32 + 5, 8, RGB(0, 0, 0)},   // the mask: black where the image is
        {32, 0, RGB(255, 255, 255)}, // and white where it is not
    };
    // Colours are compared exactly, for 16-bit lists too: a list that cut 255 to five bits and
    // filled up with zeros would give 248 and fail. The point (24, 8) is the disc's centre in the
    // image drawn at 16.
    for (const auto& c : cases)
        EXPECT_EQ(canvas.At(c.x, c.y), c.expected) << c.x << "," << c.y;
    // The valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(ImageList_Draw(masked, 2, canvas.Dc(), 0, 0, 0));
    EXPECT_EQ(ImageList_Add(plain, nullptr, nullptr), -1);
    EXPECT_TRUE(ImageList_Remove(masked, 0));
    EXPECT_EQ(ImageList_GetImageCount(masked), 1);
    EXPECT_FALSE(ImageList_Remove(masked, 5));
    EXPECT_TRUE(ImageList_Destroy(masked));
    // The list must notice that the handle is no longer alive, and the count below must then be 0.
    EXPECT_FALSE(ImageList_Destroy(masked)) << "a stale list";
    EXPECT_EQ(ImageList_GetImageCount(masked), 0);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
    ImageList_Destroy(plain);
    DeleteObject(strip);
}

TEST(ImageLists, IconsKeepAlphaInThirtyTwoBitsAndLieOverTheWindowColourOtherwise)
{
    HICON icon = FadingIcon();
    ASSERT_NE(icon, nullptr);
    HIMAGELIST deep = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HIMAGELIST shallow = ImageList_Create(16, 16, ILC_COLOR16, 1, 1);
    ASSERT_EQ(ImageList_AddIcon(deep, icon), 0);
    ASSERT_EQ(ImageList_AddIcon(shallow, icon), 0);
    Canvas canvas;
    ImageList_Draw(deep, 0, canvas.Dc(), 0, 0, ILD_NORMAL);
    ImageList_Draw(shallow, 0, canvas.Dc(), 16, 0, ILD_NORMAL);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // Column 1 has alpha 0, so the canvas shows through the 32-bit list.
    EXPECT_EQ(canvas.At(1, 1), kGrey);
    EXPECT_EQ(canvas.At(12, 1), RGB(0x20, 0xA0, 0x20));
    const COLORREF half = canvas.At(5, 1);
    // Green is 160 in both icon and ground and stays so. Red is 32 over 160, about 96; the
    // tolerance of 2 covers the rounding of 128/255.
    EXPECT_NEAR(GetGValue(half), (0xA0 + 0xA0) / 2, 2) << "half alpha blends with the ground";
    EXPECT_NEAR(GetRValue(half), (0x20 + 0xA0) / 2, 2);
    // x = 17 is column 1 of the second icon. The 16-bit list keeps neither alpha nor mask, so the
    // window colour shows there and not the grey of the canvas.
    EXPECT_EQ(canvas.At(17, 1), window);
    EXPECT_EQ(canvas.At(28, 1), RGB(0x20, 0xA0, 0x20));
    ImageList_Destroy(deep);
    ImageList_Destroy(shallow);
    DestroyIcon(icon);
}

void Put16(std::string& s, unsigned v)
{
    // Low byte first, as icon files want it. Bits above the lower 16 are dropped.
    s.push_back(static_cast<char>(v & 0xFF)), s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, unsigned v)
{
    Put16(s, v & 0xFFFF), Put16(s, v >> 16);
}

// An icon file of one 16-pixel picture: blue with a transparent left half
// given by the mask.
std::string IconFile()
{
    std::string picture;
    // The header gives a height of 32 for a 16-pixel icon because it counts the colour rows and
    // the mask rows together.
    Put32(picture, 40), Put32(picture, 16), Put32(picture, 32), Put16(picture, 1),
        Put16(picture, 24);
    // The fields so far take 16 bytes; these 24 zeros complete the 40 the header announces.
    picture += std::string(24, '\0');
    // Bytes go blue, green, red, so this is RGB(0x20, 0x40, 0xC0). A row is 48 bytes, a multiple
    // of four, and needs no padding.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            picture += std::string("\xC0\x40\x20", 3);
    // One bit per pixel: 0xFF makes the left eight transparent, 0x00 keeps the right eight, and
    // two bytes pad the row to four. The explicit length is needed because the string would
    // otherwise end at its first zero.
    for (int y = 0; y < 16; ++y)
        picture += std::string("\xFF\x00\x00\x00", 4);
    std::string file;
    Put16(file, 0), Put16(file, 1), Put16(file, 1);
    file.push_back(16), file.push_back(16), file.push_back(0), file.push_back(0);
    // The picture starts at 22, after the 6-byte file header and one 16-byte entry. Its size is 40
    // + 768 + 64 = 872 bytes.
    Put16(file, 1), Put16(file, 24), Put32(file, static_cast<unsigned>(picture.size())),
        Put32(file, 22);
    return file + picture;
}

std::u16string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = qvtest::ConfigFolder() + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return qvtest::WidePath(path);
}

TEST(LoadTransparent, AnIconsTransparentPixelsTakeTheWindowColour)
{
    const std::u16string path = WriteFile("half.ico", IconFile());
    // Both icons come from the same file and differ only in LR_LOADTRANSPARENT.
    HICON plain =
        static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    HICON over = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16,
                                               LR_LOADFROMFILE | LR_LOADTRANSPARENT));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(over, nullptr);
    Canvas canvas;
    DrawIconEx(canvas.Dc(), 0, 0, plain, 16, 16, 0, nullptr, DI_NORMAL);
    DrawIconEx(canvas.Dc(), 16, 0, over, 16, 16, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(canvas.At(2, 4), kGrey);
    // x = 18 is column 2 of the second icon, in the masked half: the flag has replaced
    // transparency with a solid colour.
    EXPECT_EQ(canvas.At(18, 4), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(canvas.At(12, 4), RGB(0x20, 0x40, 0xC0));
    EXPECT_EQ(canvas.At(28, 4), RGB(0x20, 0x40, 0xC0));
    DestroyIcon(plain);
    DestroyIcon(over);
}

TEST(LoadTransparent, ABitmapsFirstPixelColourBecomesTheWindowColour)
{
    HBITMAP source = MakeDib(8, 8, [](int x, int) { return x < 4 ? 0xFF00FF00u : 0xFF0000FFu; });
    const std::string path = qvtest::ConfigFolder() + "/two.bmp";
    ASSERT_TRUE(QvSaveBitmapFile(source, qvtest::WidePath(path).c_str(), QV_IMAGE_BMP));
    // From here on the picture exists only in the file, so the checks below see what was saved and
    // loaded.
    DeleteObject(source);
    HBITMAP loaded =
        static_cast<HBITMAP>(LoadImageW(nullptr, qvtest::WidePath(path).c_str(), IMAGE_BITMAP, 0, 0,
                                        LR_LOADFROMFILE | LR_LOADTRANSPARENT));
    ASSERT_NE(loaded, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, loaded);
    // (1, 1) has the green of the first pixel and is replaced; (6, 6) lies in the blue half and
    // must stay.
    EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetPixel(dc, 6, 6), RGB(0, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(loaded);
}

// ---- Reference pictures ------------------------------------------------------

class Pictures : public qvtest::ComctlTest
{
};

TEST_F(Pictures, TheControls)
{
    // The reference picture is compared with the whole parent, so its size has to be fixed.
    MoveWindow(parent_, 0, 0, 360, 240, TRUE);
    // A status bar with its grip, parts and a slider on it, as the graph
    // window makes it.
    HWND bar = CreateWindowExW(0, STATUSCLASSNAMEW, u"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0,
                               0, 0, 0, parent_, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    // Right edges of the four parts; -1 runs the last one to the end of the bar. The slider spans
    // 60 to 220 and so stays within the first part.
    const int edges[] = {230, 270, 310, -1};
    SendMessageW(bar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
    SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(u" Smooth:"));
    SendMessageW(bar, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(u" NUM"));
    RECT client;
    // The bar is created with no size and sets its own height, so the slider's height can only be
    // worked out now: from 4 down to 2 pixels above the bottom.
    GetClientRect(bar, &client);
    HWND slider = CreateWindowExW(
        0, TRACKBAR_CLASSW, u"",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBS_TOOLTIPS | TBS_TRANSPARENTBKGND, 60, 4, 160,
        client.bottom - 6, bar, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(1, 100));
    for (int t = 10; t <= 90; t += 10)
        SendMessageW(slider, TBM_SETTIC, 0, t);
    SendMessageW(slider, TBM_SETPOS, TRUE, 35);

    HWND tabs = Make(WC_TABCONTROLW, WS_CLIPSIBLINGS, 7306, {8, 8, 200, 120});
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // Index 9 is beyond the end each time, so every tab is appended and the order stays as listed.
    for (const char16_t* t : {u"General", u"Entries", u"Box"}) {
        item.pszText = const_cast<LPWSTR>(t);
        SendMessageW(tabs, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);

    HWND edit = Make(u"Edit", WS_BORDER, 7053, {215, 12, 280, 34});
    HWND updown = Make(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 7054, {0, 0, 16, 22});
    // The buddy must be set before the position: only then does UDS_SETBUDDYINT write the 12 into
    // the edit field. UDS_ALIGNRIGHT also places the control at the buddy's right edge, whatever
    // rectangle it was made with.
    SendMessageW(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(updown, UDM_SETRANGE32, 1, 70);
    SendMessageW(updown, UDM_SETPOS32, 0, 12);

    HWND progress = Make(PROGRESS_CLASSW, 0, 7581, {215, 48, 350, 66});
    SendMessageW(progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageW(progress, PBM_SETPOS, 40, 0);
    HWND smooth = Make(PROGRESS_CLASSW, PBS_SMOOTH, 7582, {215, 72, 350, 90});
    // No range is set here, so the default of 0 to 100 applies.
    SendMessageW(smooth, PBM_SETPOS, 75, 0);

    HWND track = Make(TRACKBAR_CLASSW, TBS_AUTOTICKS, 7609, {8, 130, 200, 160});
    SendMessageW(track, TBM_SETRANGE, TRUE, MAKELONG(1, 12));
    SendMessageW(track, TBM_SETPOS, TRUE, 4);

    HWND header = Make(WC_HEADERW, HDS_BUTTONS, 8508, {215, 100, 350, 120});
    HDITEMW column{};
    column.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    column.cxy = 70;
    column.fmt = HDF_LEFT | HDF_STRING | HDF_SORTUP;
    column.pszText = const_cast<LPWSTR>(u"Name");
    SendMessageW(header, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&column));
    // The structure is used again: the width of 70 carries over, while the new format drops the
    // sort arrow.
    column.fmt = HDF_RIGHT | HDF_STRING;
    column.pszText = const_cast<LPWSTR>(u"Value");
    SendMessageW(header, HDM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&column));

    qvtest::RunPending();
    UpdateWindow(parent_);
    qvtest::ExpectWindowMatchesReference(parent_,
                                         std::string(QV_TEST_DATA_DIR) + "/common_controls.png");
}

// Builds and frees all it draws within a single WM_PAINT, so a repeated paint gives the same
// picture and leaves no handles behind.
LRESULT CALLBACK ImagesProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != WM_PAINT) return DefWindowProcW(w, m, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    HBRUSH grey = CreateSolidBrush(kGrey);
    FillRect(dc, &client, grey);
    DeleteObject(grey);
    HBITMAP strip = Strip();
    HICON icon = FadingIcon();
    HIMAGELIST masked = ImageList_Create(16, 16, ILC_COLOR16 | ILC_MASK, 2, 2);
    HIMAGELIST plain = ImageList_Create(16, 16, ILC_COLOR16, 2, 2);
    HIMAGELIST deep = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    ImageList_AddMasked(masked, strip, kMagenta);
    ImageList_Add(plain, strip, nullptr);
    ImageList_AddIcon(deep, icon);
    // Becomes image 2 of a list made for two, so the list has to grow.
    ImageList_AddIcon(plain, icon);
    // Columns start at x = 8 and 28. The rows show the masked images, the unmasked ones and the
    // masked ones as selected.
    for (int i = 0; i < 2; ++i) {
        ImageList_Draw(masked, i, dc, 8 + 20 * i, 8, ILD_TRANSPARENT);
        ImageList_Draw(plain, i, dc, 8 + 20 * i, 30, ILD_NORMAL);
        ImageList_Draw(masked, i, dc, 8 + 20 * i, 52, ILD_SELECTED);
    }
    ImageList_Draw(deep, 0, dc, 56, 8, ILD_NORMAL);
    // The unmasked counterpart of the icon above it, which kept its alpha.
    ImageList_Draw(plain, 2, dc, 56, 30, ILD_NORMAL);
    const std::u16string path = WriteFile("picture.ico", IconFile());
    HICON over = static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16,
                                               LR_LOADFROMFILE | LR_LOADTRANSPARENT));
    HICON plainIcon =
        static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    DrawIconEx(dc, 80, 8, plainIcon, 16, 16, 0, nullptr, DI_NORMAL);
    DrawIconEx(dc, 80, 30, over, 16, 16, 0, nullptr, DI_NORMAL);
    DestroyIcon(over);
    DestroyIcon(plainIcon);
    ImageList_Destroy(masked);
    ImageList_Destroy(plain);
    ImageList_Destroy(deep);
    DestroyIcon(icon);
    DeleteObject(strip);
    EndPaint(w, &ps);
    return 0;
}

TEST_F(Pictures, ImageListsWithAndWithoutMaskAndATransparentIcon)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ImagesProc;
    wc.lpszClassName = u"QvTestImages";
    RegisterClassExW(&wc);
    // A popup without a border is all client area. The size leaves 8 pixels after the last images:
    // 80 + 16 + 8 = 104 and 52 + 16 + 8 = 76.
    HWND images = CreateWindowExW(0, u"QvTestImages", u"", WS_POPUP | WS_VISIBLE, 0, 0, 104, 76,
                                  nullptr, nullptr, nullptr, nullptr);
    // Sends WM_PAINT straight to ImagesProc, so the picture is there before the comparison.
    UpdateWindow(images);
    qvtest::ExpectWindowMatchesReference(images,
                                         std::string(QV_TEST_DATA_DIR) + "/image_lists.png");
    DestroyWindow(images);
}

} // namespace
