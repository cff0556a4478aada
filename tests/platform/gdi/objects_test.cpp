// Objects and their handles: selection, deletion, stale handles and the
// sizes the layer refuses.
#include <gtest/gtest.h>

#include <cstddef>

#include "gdi_fixture.h"
#include "platform/core.h"
#include "platform/errors.h"
#include "platform/user.h"

using qvtest::Canvas;

// The sizes hold only with a 32-bit LONG, 16-bit characters and 64-bit pointers. LOGFONTW, for
// one, is five LONGs and eight bytes, 28 in all, then 32 characters of two bytes: 92. A field of
// another width would shift all that follow it, which the offsets catch.
TEST(GdiObjects, RecordLayoutsAreTheStoredOnes)
{
    EXPECT_EQ(sizeof(LOGFONTW), 92u);
    EXPECT_EQ(offsetof(LOGFONTW, lfFaceName), 28u);
    EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
    EXPECT_EQ(sizeof(DEVMODEW), 220u);
    EXPECT_EQ(offsetof(DEVMODEW, dmOrientation), 76u);
    EXPECT_EQ(offsetof(DEVMODEW, dmColor), 92u);
    // This one holds pointers: 4 bytes and 4 of padding, three pointers of 8, then 4 bytes and 4
    // of padding make 40.
    EXPECT_EQ(sizeof(DOCINFOW), 40u);
    EXPECT_EQ(sizeof(TEXTMETRICW), 60u);
    EXPECT_EQ(sizeof(BITMAP), 32u);
    EXPECT_EQ(sizeof(LOGPEN), 16u);
}

TEST(GdiObjects, SelectAnswersThePreviousObjectAndGetObjectDescribesIt)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(dc, pen);
    // A new context starts with the stock black pen, so that is what the first selection hands
    // back.
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    // Putting the old pen back also frees the new one for its deletion below.
    EXPECT_EQ(SelectObject(dc, old), pen);
    LOGPEN lp{};
    EXPECT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    std::u16string face = u"Arial";
    // The copy brings no terminator; the zeroed record supplies it.
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    LOGFONTW back{};
    // The answer is the number of bytes written, here the whole LOGFONTW.
    EXPECT_EQ(GetObjectW(font, sizeof back, &back), 92);
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_EQ(std::u16string(back.lfFaceName), u"Arial");
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    DeleteObject(font);
    DeleteObject(pen);
    DeleteDC(dc);
}

TEST(GdiObjects, SelectedObjectsAreNotDeletedAndStaleHandlesFail)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // Deletion is refused while a context holds the object, and the refusal must leave the handle
    // working.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(bitmap));
    // Still usable: the context draws with them.
    const RECT r{0, 0, 4, 4};
    EXPECT_TRUE(FillRect(dc, &r, brush));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(9, 9, 9));
    // Once selected out, the same two handles can be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldBitmap);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(bitmap));
    // Stale handles are known to be stale.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(SelectObject(dc, brush), nullptr);
    // With a null buffer, a live bitmap would answer the size of its record, so 0 means the handle
    // is refused.
    EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), 0);
    EXPECT_FALSE(FillRect(dc, &r, brush));
    // Stock objects survive deletion.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_NE(GetObjectType(GetStockObject(WHITE_BRUSH)), 0u);
    EXPECT_TRUE(DeleteDC(dc));
    // Contexts follow the same rule: after the first DeleteDC, a second one, drawing and queries
    // each answer failure.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_FALSE(LineTo(dc, 1, 1));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
}

// The second context is refused while the first holds the bitmap, and accepted once the first has
// let go. The non-null answer then shows that the refused call left the second context with a
// bitmap of its own.
TEST(GdiObjects, ABitmapIsSelectedIntoOneContextAtATime)
{
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(a, bitmap);
    EXPECT_EQ(SelectObject(b, bitmap), nullptr);
    SelectObject(a, old);
    HGDIOBJ oldB = SelectObject(b, bitmap);
    EXPECT_NE(oldB, nullptr);
    SelectObject(b, oldB);
    DeleteObject(bitmap);
    DeleteDC(a);
    DeleteDC(b);
}

TEST(GdiObjects, BadSizesFailWithoutCrashing)
{
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 5), nullptr);
    EXPECT_EQ(CreateBitmap(-3, 2, 1, 32, nullptr), nullptr);
    // Seven bits per pixel is no bitmap format.
    EXPECT_EQ(CreateBitmap(2, 2, 1, 7, nullptr), nullptr);
    // Huge bitmaps are refused, not allocated.
    EXPECT_EQ(CreateCompatibleBitmap(dc, 100000, 100000), nullptr);
    // At four bytes a pixel this comes close to 2^64 bytes, beyond a signed 64-bit integer, so the
    // limit must hold before the product can overflow.
    EXPECT_EQ(CreateBitmap(0x7FFFFFFF, 0x7FFFFFFF, 1, 32, nullptr), nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 60000;
    // A negative height means rows from the top down, so the size check has to go by its
    // magnitude: 60000 * 60000 * 4 is 14.4 billion bytes.
    info.bmiHeader.biHeight = -60000;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // Starts as a non-null marker, so that finding null afterwards proves the failing call cleared
    // it.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    info.bmiHeader.biWidth = 0;
    EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // A zero size gives the one-pixel monochrome bitmap.
    HBITMAP tiny = CreateCompatibleBitmap(dc, 0, 0);
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(tiny, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(tiny);
    // Zero and negative shapes draw nothing and do not fail.
    Canvas canvas(4, 4);
    canvas.Fill(RGB(255, 255, 255));
    EXPECT_TRUE(Rectangle(canvas.dc, 3, 3, 3, 3));
    EXPECT_TRUE(Ellipse(canvas.dc, 2, 2, 1, 1));
    // A missing point array is an error, unlike the empty shapes above.
    EXPECT_FALSE(Polyline(canvas.dc, nullptr, 3));
    EXPECT_EQ(GetPixel(canvas.dc, 3, 3), RGB(255, 255, 255));
    // Reading outside the bitmap answers CLR_INVALID, not a colour.
    EXPECT_EQ(GetPixel(canvas.dc, 9, 9), CLR_INVALID);
    DeleteDC(dc);
}

TEST(GdiObjects, SaveAndRestoreKeepSelectionsAlive)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(4, 5, 6));
    SelectObject(dc, pen);
    SetBkColor(dc, RGB(1, 1, 1));
    const int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    // With the stock pen selected, the saved state alone holds the pen.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SetBkColor(dc, RGB(2, 2, 2));
    EXPECT_FALSE(DeleteObject(pen)); // the saved state still holds it
    // -1 names the latest saved state. Restoring takes it off the stack, which is why going back
    // to level 1 fails further down.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 1, 1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_FALSE(RestoreDC(dc, 1));
    // The restore selected the pen again, so it has to be swapped out once more before it can be
    // deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(pen));
    DeleteDC(dc);
}

// The count of live objects: what is made counts until it is deleted;
// stock objects and system-colour brushes never count.
TEST(GdiObjects, TheLiveCountFollowsMakingAndDeleting)
{
    // Other objects may be alive in the process, so the checks compare against this starting count
    // and not against fixed numbers.
    const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before + 2);
    GetStockObject(WHITE_BRUSH);
    GetSysColorBrush(COLOR_INFOBK);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before + 2);
    DeleteObject(brush);
    DeleteObject(pen);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
    // Cleared first, so that an error left by an earlier call can't pass for this one's.
    SetLastError(0);
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), 1), 0u) << "only GDI objects are counted";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
