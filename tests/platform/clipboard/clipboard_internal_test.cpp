/*
 * Checks who owns clipboard data and what is passed to the desktop outside. A recording release
 * hook shows when drawing handles are given back, and fake bridges keep what was last published or
 * offer text to be fetched. Each test opens and empties the clipboard before placing data, and
 * closes it before looking at what the bridge received. Hook and bridge are process-wide, so each
 * test sets them back to null at its end.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/metafile.h"
#include "platform/user/clipboard_bridge.h"

namespace {

// Lies outside the test because the hook is a lambda without captures.
std::vector<std::pair<UINT, HANDLE>> g_released;

TEST(ClipboardHandles, DrawingHandlesGoBackToTheirLayerWhenEmptied)
{
    qvplatform::SetClipboardHandleRelease([](UINT format, HANDLE handle) { g_released.emplace_back(format, handle); });
    // A made-up value, not a real metafile; the hook merely records it.
    HANDLE metafile = reinterpret_cast<HANDLE>(0x5150);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, metafile), metafile);
    EXPECT_EQ(GetClipboardData(CF_ENHMETAFILE), metafile);
    EXPECT_TRUE(g_released.empty());
    EmptyClipboard();
    ASSERT_EQ(g_released.size(), 1u);
    EXPECT_EQ(g_released[0].first, static_cast<UINT>(CF_ENHMETAFILE));
    EXPECT_EQ(g_released[0].second, metafile);
    CloseClipboard();
    qvplatform::SetClipboardHandleRelease(nullptr);
}

class FakeDesktop : public qvplatform::ClipboardBridge {
public:
    // A null text means there is none to offer, and the marker keeps that apart from an empty
    // string.
    void Publish(const std::u16string* text) override { published = text ? *text : u"<none>"; }
    bool Fetch(std::u16string& text) override
    {
        if (pending.empty()) return false;
        text = pending;
        // Each pending text is handed over once; the next call reports nothing new.
        pending.clear();
        return true;
    }
    std::u16string published;
    std::u16string pending;
};

TEST(ClipboardBridge, TextGoesToTheDesktopAndComesBack)
{
    FakeDesktop desktop;
    qvplatform::SetClipboardBridge(&desktop);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const char16_t text[] = u"copied";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    memcpy(GlobalLock(block), text, sizeof text);
    GlobalUnlock(block);
    // The clipboard owns the block from here on, so the test does not free it.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    EXPECT_EQ(desktop.published, u"copied");

    // Set while "copied" is still on the clipboard, so the read below must prefer the desktop's
    // newer text.
    desktop.pending = u"from another program";
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(got))), u"from another program");
    GlobalUnlock(got);
    CloseClipboard();
    qvplatform::SetClipboardBridge(nullptr);
}

// What the desktop is offered of pictures: a bitmap as the packed 24-bit
// DIB of its pixels, bottom row first; an enhanced metafile as its bytes.
class PictureDesktop : public FakeDesktop {
public:
    void PublishMetafile(const std::string* emf) override { metafile = emf ? *emf : "<none>"; }
    void PublishImage(const std::string* dib) override { image = dib ? *dib : "<none>"; }
    std::string metafile, image;
};

TEST(ClipboardBridge, ABitmapAndAMetafileReachTheDesktopAsTheirBytes)
{
    PictureDesktop desktop;
    qvplatform::SetClipboardBridge(&desktop);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 2, 1, RGB(0, 0, 255));
    // The bitmap has to leave the device context before it is handed to the clipboard.
    SelectObject(dc, old);
    DeleteDC(dc);
    HDC recording = CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
    Rectangle(recording, 1, 1, 20, 10);
    HENHMETAFILE metafile = CloseEnhMetaFile(recording);
    ReleaseDC(nullptr, screen);
    // The first call, without a buffer, returns the size needed. The bytes are copied now, while
    // the test still owns the metafile.
    std::string expected(GetEnhMetaFileBits(metafile, 0, nullptr), '\0');
    GetEnhMetaFileBits(metafile, static_cast<UINT>(expected.size()), reinterpret_cast<BYTE*>(expected.data()));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_ENHMETAFILE, metafile);
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    EXPECT_TRUE(desktop.metafile == expected);
    // A row of 3 pixels takes 9 bytes and is padded to a multiple of four, 12, for each of the two
    // rows.
    ASSERT_EQ(desktop.image.size(), sizeof(BITMAPINFOHEADER) + 2 * 12);
    BITMAPINFOHEADER header{};
    std::memcpy(&header, desktop.image.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biBitCount, 24);
    const auto* rows = reinterpret_cast<const uint8_t*>(desktop.image.data()) + sizeof header;
    // Bottom row first: its right pixel blue; the top row's left red.
    EXPECT_EQ(rows[6], 255);
    // Pixels are stored blue, green, red. Blue of the third pixel is at 2 * 3 = 6 in the first
    // stored row; red of the first pixel is at offset 2 in the second, which starts at 12.
    EXPECT_EQ(rows[12 + 2], 255);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(desktop.metafile, "<none>");
    EXPECT_EQ(desktop.image, "<none>");
    // The bridge is a local object, so it must be detached before it goes out of scope.
    qvplatform::SetClipboardBridge(nullptr);
}

} // namespace
