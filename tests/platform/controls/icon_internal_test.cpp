// Icons and cursors from a test bundle compiled from a script, from the
// shared library, from icon files, from bitmaps, and the standard ones;
// their drawing.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "lang/worksheet_ids.h"
#include "lang/shell_ids.h"
#include "platform/controls.h"
#include "platform/core.h"
#include "platform/core/text.h"
#include "platform/resources/bundle_format.h"
#include "platform/resources/script_compiler.h"

namespace {

using namespace qvplatform::resources;

// Appends the low 16 bits of v, low byte first, as icon files store numbers; higher bits are
// dropped. Put16(s, 0x0102) adds the bytes 02 and 01.
void Put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so the four bytes also come out lowest first.
void Put32(std::string& s, unsigned v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// One picture as an icon file holds it: the header (height doubled for the
// mask), 32-bit rows bottom first, then the mask rows. Every pixel has the
// colour; the top-left pixel is transparent, the one beside it half so.
std::string Picture(int size, uint32_t rgb, bool withAlpha)
{
    std::string p;
    // The header counts its own length: three 32-bit values, two 16-bit ones and the 24 zero bytes
    // below make 40.
    Put32(p, 40);
    Put32(p, static_cast<unsigned>(size));
    Put32(p, static_cast<unsigned>(2 * size));
    Put16(p, 1);
    Put16(p, 32);
    p += std::string(24, '\0');
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            unsigned alpha = withAlpha ? 255 : 0;
            if (withAlpha && y == 0 && x == 0) alpha = 0;
            if (withAlpha && y == 0 && x == 1) alpha = 128;
            Put32(p, (alpha << 24) | rgb);
        }
    }
    // Mask rows have one bit a pixel and are padded to whole 32-bit units: 16 and 32 pixels both
    // give 4 bytes, 33 would give 8.
    const int maskStride = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        std::string row(static_cast<size_t>(maskStride), '\0');
        // 0x80 is the highest bit of the first byte, which is the leftmost pixel. With alpha the
        // mask stays zero, so each kind of picture tells its transparency in one place.
        if (!withAlpha && y == 0) row[0] = static_cast<char>(0x80); // the top-left pixel
        p += row;
    }
    return p;
}

// An icon or cursor file of the pictures given.
std::string PictureFile(bool cursor, const std::vector<std::pair<int, std::string>>& pictures)
{
    std::string file;
    Put16(file, 0);
    Put16(file, cursor ? 2 : 1);
    Put16(file, static_cast<unsigned>(pictures.size()));
    // The pictures follow 6 bytes of header and 16 for each entry. With two pictures the first
    // starts at 38; the 16-pixel one takes 40 + 1024 + 64 = 1128 bytes, so the second starts at
    // 1166.
    size_t offset = 6 + 16 * pictures.size();
    for (const auto& [size, bytes] : pictures) {
        file += static_cast<char>(size);
        file += static_cast<char>(size);
        file += std::string(2, '\0');
        Put16(file, cursor ? 3 : 1);  // hot spot x, or planes
        Put16(file, cursor ? 5 : 32); // hot spot y, or bit count
        Put32(file, static_cast<unsigned>(bytes.size()));
        Put32(file, static_cast<unsigned>(offset));
        offset += bytes.size();
    }
    // The same order as the entries above, since their offsets were added up in it.
    for (const auto& picture : pictures) file += picture.second;
    return file;
}

// The quoted names must match the files SetUp writes. The dialog's ICON statement names resource
// 10, the same icon the tests load directly.
const char* const kScript = R"(
10 ICON "two.ico"
11 CURSOR "one.cur"
20 DIALOGEX 0, 0, 100, 60
STYLE WS_POPUP | WS_VISIBLE
FONT 8, "MS Shell Dlg"
BEGIN
    ICON 10, 100, 5, 5
    LTEXT "Label", 101, 40, 5, 50, 10
END
)";

class Icons : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/icons";
        // The two pictures differ in colour as well as in size, so the middle pixel tells which
        // was taken: red for 16, blue for 32. The files are written before the compile because the
        // script refers to them.
        icoPath_ = qvtest::WriteFile(folder_ + "/two.ico",
                                     PictureFile(false, {{16, Picture(16, 0xFF0000, false)},
                                                         {32, Picture(32, 0x0000FF, true)}}));
        qvtest::WriteFile(folder_ + "/one.cur", PictureFile(true, {{32, Picture(32, 0x00FF00, false)}}));
        const CompileResult result = CompileScriptText(kScript, folder_ + "/test.rc", {});
        ASSERT_TRUE(result.ok) << result.error;
        const std::vector<uint8_t> bytes = WriteBundle(result.entries);
        const std::string path = qvtest::WriteFile(folder_ + "/icons64.dll", std::string(bytes.begin(), bytes.end()));
        bundle_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(qvplatform::FromUtf8(path).c_str()));
        ASSERT_NE(bundle_, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when bundle_ may still be null.
        if (bundle_) FreeLibrary(bundle_);
    }
    std::string folder_, icoPath_;
    HMODULE bundle_ = nullptr;
};

// What the tests ask of an icon. The zeros double as the answer for a handle that cannot be read,
// so a width of 0 means no icon.
struct Facts {
    int width = 0, height = 0;
    COLORREF middle = 0;
    bool cornerMasked = false;
    bool isIcon = false;
    POINT hotspot{};
};

// Serves cursors too, as HCURSOR and HICON are one type. GetIconInfo hands out new bitmaps, which
// have to be deleted here on each call.
Facts Look(HICON icon)
{
    Facts f;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return f;
    BITMAP b{};
    GetObjectW(info.hbmColor, sizeof b, &b);
    f.width = b.bmWidth;
    f.height = b.bmHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmColor);
    f.middle = GetPixel(dc, f.width / 2, f.height / 2);
    // The mask takes the place of the colour bitmap in the DC. In a mask a set bit means
    // transparent and reads as white.
    SelectObject(dc, info.hbmMask);
    f.cornerMasked = GetPixel(dc, 0, 0) == RGB(255, 255, 255);
    // The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    f.isIcon = info.fIcon != FALSE;
    f.hotspot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return f;
}

TEST_F(Icons, TheBundlesIconIsSharedAndComesInTheStandardSize)
{
    HICON icon = LoadIconW(bundle_, MAKEINTRESOURCEW(10));
    ASSERT_NE(icon, nullptr) << GetLastError();
    EXPECT_EQ(LoadIconW(bundle_, MAKEINTRESOURCEW(10)), icon) << "loaded icons are shared";
    const Facts f = Look(icon);
    EXPECT_EQ(f.width, 32);
    EXPECT_EQ(f.middle, RGB(0, 0, 255)) << "the 32-pixel picture";
    EXPECT_TRUE(f.cornerMasked) << "its transparent pixel is in the mask";
    EXPECT_TRUE(f.isIcon);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(Look(icon).width) << "destroying a shared icon leaves it";
    // Cleared so that the code checked below comes from the failing load.
    SetLastError(0);
    EXPECT_EQ(LoadIconW(bundle_, MAKEINTRESOURCEW(99)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(Icons, LoadImageChoosesThePictureOfTheWantedSize)
{
    // Each case asks for a square size and gives the width and colour expected. At 24 the blue
    // shows that the 32-pixel picture was shrunk; at 48, larger than both, the same picture is
    // enlarged.
    struct Case {
        int size;
        UINT flags;
        int width;
        COLORREF colour;
    } cases[] = {
        {16, 0, 16, RGB(255, 0, 0)},
        {32, 0, 32, RGB(0, 0, 255)},
        {0, LR_DEFAULTSIZE, 32, RGB(0, 0, 255)},
        {24, 0, 24, RGB(0, 0, 255)}, // the next larger one, stretched
        {48, 0, 48, RGB(0, 0, 255)},
    };
    for (const Case& c : cases) {
        auto icon = static_cast<HICON>(LoadImageW(bundle_, MAKEINTRESOURCEW(10), IMAGE_ICON, c.size, c.size, c.flags));
        ASSERT_NE(icon, nullptr) << c.size;
        const Facts f = Look(icon);
        EXPECT_EQ(f.width, c.width) << c.size;
        EXPECT_EQ(f.middle, c.colour) << c.size;
        EXPECT_TRUE(DestroyIcon(icon));
        // Loaded without LR_SHARED, the icon belongs to the caller: the first DestroyIcon ends it
        // and the second has to fail.
        EXPECT_FALSE(DestroyIcon(icon)) << "an icon of its own is gone";
    }
    auto fromFile = static_cast<HICON>(LoadImageW(nullptr, reinterpret_cast<LPCWSTR>(qvplatform::FromUtf8(icoPath_).c_str()),
                                                  IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(Look(fromFile).middle, RGB(255, 0, 0));
    EXPECT_TRUE(Look(fromFile).cornerMasked) << "the mask of a picture without alpha";
    DestroyIcon(fromFile);
}

TEST_F(Icons, TheBundlesCursorKeepsItsHotSpot)
{
    HCURSOR cursor = LoadCursorW(bundle_, MAKEINTRESOURCEW(11));
    ASSERT_NE(cursor, nullptr) << GetLastError();
    const Facts f = Look(cursor);
    EXPECT_FALSE(f.isIcon);
    EXPECT_EQ(f.hotspot.x, 3);
    EXPECT_EQ(f.hotspot.y, 5);
    EXPECT_EQ(f.middle, RGB(0, 255, 0));
    EXPECT_EQ(LoadCursorW(bundle_, MAKEINTRESOURCEW(12)), nullptr);
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
}

TEST(SharedPictures, TheGridCursorsAndTheIconsLoadFromTheSharedLibrary)
{
    const std::string path = QV_BIN_DIR "/qvshared64.dll";
    HMODULE shared = LoadLibraryW(reinterpret_cast<LPCWSTR>(qvplatform::FromUtf8(path).c_str()));
    ASSERT_NE(shared, nullptr) << GetLastError();
    const struct {
        int id;
        POINT hotspot;
    } cursors[] = {{IDCUR_GRID_CELL, {16, 16}},
                   {IDCUR_GRID_COLUMN_SIZE, {16, 16}},
                   {IDCUR_GRID_COLUMN_SELECT, {16, 30}},
                   {IDCUR_GRID_ROW_SELECT, {30, 16}}};
    for (const auto& c : cursors) {
        HCURSOR cursor = LoadCursorW(shared, MAKEINTRESOURCEW(c.id));
        ASSERT_NE(cursor, nullptr) << c.id;
        const Facts f = Look(cursor);
        EXPECT_FALSE(f.isIcon) << c.id;
        EXPECT_EQ(f.hotspot.x, c.hotspot.x) << c.id;
        EXPECT_EQ(f.hotspot.y, c.hotspot.y) << c.id;
    }
    HICON dataWindow = LoadIconW(shared, MAKEINTRESOURCEW(IDI_DATA_WINDOW));
    ASSERT_NE(dataWindow, nullptr);
    EXPECT_EQ(Look(dataWindow).width, GetSystemMetrics(SM_CXICON));
    auto small = static_cast<HICON>(LoadImageW(shared, MAKEINTRESOURCEW(IDI_PRINT_CANCEL), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(Look(small).width, GetSystemMetrics(SM_CXSMICON));
    // LoadImageW without LR_SHARED made this one for the caller, so it is destroyed; the icon and
    // cursors from LoadIconW and LoadCursorW are shared and are left alone.
    DestroyIcon(small);
    FreeLibrary(shared);
}

INT_PTR CALLBACK PlainDialog(HWND, UINT m, WPARAM, LPARAM)
{
    return m == WM_INITDIALOG;
}

TEST_F(Icons, AnIconStatementOfADialogShowsTheIcon)
{
    HWND d = CreateDialogParamW(bundle_, MAKEINTRESOURCEW(20), nullptr, PlainDialog, 0);
    ASSERT_NE(d, nullptr) << GetLastError();
    HWND icon = GetDlgItem(d, 100);
    EXPECT_EQ(SendMessageW(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(LoadIconW(bundle_, MAKEINTRESOURCEW(10))));
    RECT r;
    GetClientRect(icon, &r);
    // The statement gives a position but no size, so the control takes its width from the icon.
    EXPECT_EQ(r.right, 32);
    WCHAR text[16] = {};
    GetWindowTextW(icon, text, 16);
    EXPECT_EQ(std::u16string(text), u"") << "the picture's name is no label";
    GetDlgItemTextW(d, 101, text, 16);
    EXPECT_EQ(std::u16string(text), u"Label");
    DestroyWindow(d);
}

TEST(IconDrawing, AlphaBlendsOverWhatIsBehind)
{
    // A 4x1 icon made from a 32-bit bitmap with alpha: clear, half, whole.
    const uint32_t pixels[4] = {0x00000000u, 0x800000FFu, 0xFF0000FFu, 0xFF0000FFu};
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = 4;
    header.bmiHeader.biHeight = -1;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The second pixel is full blue at alpha 128; its colour is not scaled by the alpha
    // beforehand.
    std::memcpy(bits, pixels, sizeof pixels);
    // An all-zero mask marks each pixel opaque, so what shows through can come from the alpha
    // alone. Mask rows are padded to 16 bits, hence two bytes for four pixels.
    const uint8_t maskBits[2] = {0, 0};
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskBits);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a target made from
    // it would have no colours.
    HBITMAP target = CreateCompatibleBitmap(screen, 8, 2);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 8, 2};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Zero width and height without DI_DEFAULTSIZE draw the icon in its own size, 4 by 1.
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << "a clear pixel leaves the background";
    const COLORREF half = GetPixel(dc, 1, 0);
    EXPECT_NEAR(GetBValue(half), 255, 2);
    // The red of the white background shows through as 255 * (255 - 128) / 255 = 127, while blue
    // is 255 in both; the tolerances allow for rounding.
    EXPECT_NEAR(GetRValue(half), 127, 3) << "half over white";
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 255));
    ASSERT_TRUE(DrawIconEx(dc, 0, 1, icon, 8, 1, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 7, 1), RGB(0, 0, 255)) << "stretched to the width asked for";
    EXPECT_FALSE(DrawIconEx(dc, 0, 0, nullptr, 0, 0, 0, nullptr, DI_NORMAL));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyIcon(icon);
    // CreateIconIndirect copies the bitmaps, so destroying the icon leaves these two to be deleted
    // here.
    DeleteObject(colour);
    DeleteObject(mask);
}

TEST(StandardIcons, EachStandardIconExistsAndIsShared)
{
    for (LPCWSTR id : {IDI_APPLICATION, IDI_ERROR, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION, IDI_WINLOGO, IDI_SHIELD}) {
        HICON icon = LoadIconW(nullptr, id);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(LoadIconW(nullptr, id), icon);
        EXPECT_EQ(Look(icon).width, GetSystemMetrics(SM_CXICON));
    }
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

} // namespace
