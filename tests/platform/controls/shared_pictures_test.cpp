// The cursors and icons of the shared resource library, as the data window
// and the print-cancel box load them.
#include <string>

#include <gtest/gtest.h>

#include "lang/resource_ids.h"
#include "platform/core.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace {

// The defaults are what a handle that cannot be read gives: width 0, not an icon, hot spot at the
// origin.
struct Shape {
    LONG width = 0;
    bool icon = false;
    POINT hotspot{};
};

Shape ShapeOf(HICON icon)
{
    Shape s;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return s;
    BITMAP b{};
    GetObjectW(info.hbmColor, sizeof b, &b);
    s.width = b.bmWidth;
    s.icon = info.fIcon != FALSE;
    s.hotspot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
    // GetIconInfo hands out new copies of both bitmaps, which the caller has to delete; the icon
    // itself stays untouched.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return s;
}

TEST(SharedPictures, TheGridCursorsAndTheIconsLoadFromTheSharedLibrary)
{
    const std::string path = QV_BIN_DIR "/qvshared64.dll";
    HMODULE shared = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(shared, nullptr) << GetLastError();
    // The hot spot is the pixel that counts as the mouse position. The two selecting cursors have
    // theirs off the middle on one axis, so swapped coordinates would show.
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
        const Shape s = ShapeOf(cursor);
        EXPECT_FALSE(s.icon) << c.id;
        EXPECT_EQ(s.hotspot.x, c.hotspot.x) << c.id;
        EXPECT_EQ(s.hotspot.y, c.hotspot.y) << c.id;
    }
    HICON dataWindow = LoadIconW(shared, MAKEINTRESOURCEW(IDI_DATA_WINDOW));
    ASSERT_NE(dataWindow, nullptr);
    // LoadIconW picks the system's standard icon size, whatever sizes the resource holds.
    EXPECT_EQ(ShapeOf(dataWindow).width, GetSystemMetrics(SM_CXICON));
    // Loaded without LR_SHARED, this icon belongs to the caller and is destroyed below. Those from
    // LoadCursorW and LoadIconW are shared and must not be.
    auto small = static_cast<HICON>(LoadImageW(shared, MAKEINTRESOURCEW(IDI_PRINT_CANCEL), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(ShapeOf(small).width, GetSystemMetrics(SM_CXSMICON));
    DestroyIcon(small);
    FreeLibrary(shared);
}

} // namespace
