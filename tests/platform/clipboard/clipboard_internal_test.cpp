#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/user/clipboard_bridge.h"

namespace {

std::vector<std::pair<UINT, HANDLE>> g_released;

TEST(ClipboardHandles, DrawingHandlesGoBackToTheirLayerWhenEmptied)
{
    qvplatform::SetClipboardHandleRelease([](UINT format, HANDLE handle) { g_released.emplace_back(format, handle); });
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
    void Publish(const std::u16string* text) override { published = text ? *text : u"<none>"; }
    bool Fetch(std::u16string& text) override
    {
        if (pending.empty()) return false;
        text = pending;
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
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    EXPECT_EQ(desktop.published, u"copied");

    desktop.pending = u"from another program";
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(got))), u"from another program");
    GlobalUnlock(got);
    CloseClipboard();
    qvplatform::SetClipboardBridge(nullptr);
}

} // namespace
