// The common-controls library as the program finds it: by name, through
// GetProcAddress, and its start-up call.
#include "platform/common_controls.h"
#include "platform/core.h"

#include <gtest/gtest.h>

namespace {

TEST(CommonControlsVersion, DllGetVersionOfComctl32Answers610InEitherRecord)
{
    HMODULE module = LoadLibraryW(u"comctl32.dll");
    ASSERT_NE(module, nullptr);
    // Through void*, as a looked-up address is cast to the type it has.
    auto get = reinterpret_cast<DLLGETVERSIONPROC>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetVersion")));
    ASSERT_NE(get, nullptr);

    DLLVERSIONINFO one{};
    // The size picks the record: 20 bytes for the short form, 32 for the one that adds the packed
    // version.
    one.cbSize = 20;
    ASSERT_EQ(get(&one), S_OK);
    EXPECT_EQ(one.dwMajorVersion, 6u);
    EXPECT_EQ(one.dwMinorVersion, 10u);

    DLLVERSIONINFO2 two{};
    two.info1.cbSize = 32;
    ASSERT_EQ(get(&two.info1), S_OK);
    EXPECT_EQ(two.info1.dwMajorVersion, 6u);
    EXPECT_EQ(two.info1.dwMinorVersion, 10u);
    // The major number sits in the top 16 bits and the minor in the next 16, so shifting by 32
    // leaves 6 * 65536 + 10 = 393226.
    EXPECT_EQ(two.ullVersion >> 32, (6ull << 16) | 10u);

    DLLVERSIONINFO wrong{};
    // A size between the two known ones is refused, and the record must stay unwritten.
    wrong.cbSize = 24;
    EXPECT_EQ(get(&wrong), E_INVALIDARG);
    EXPECT_EQ(wrong.dwMajorVersion, 0u);
    EXPECT_TRUE(FAILED(get(nullptr)));
}

// The sizes are those of a build with 8-byte pointers. Callers put them in the size fields, so a
// changed layout would make the calls fail.
TEST(CommonControlsVersion, RecordsHaveTheLayoutsTheProgramWrites)
{
    EXPECT_EQ(sizeof(DLLVERSIONINFO), 20u);
    EXPECT_EQ(sizeof(DLLVERSIONINFO2), 32u);
    EXPECT_EQ(sizeof(TOOLINFOW), 72u);
    EXPECT_EQ(sizeof(NMTTDISPINFOW::szText) / sizeof(WCHAR), 80u);
    EXPECT_EQ(sizeof(INITCOMMONCONTROLSEX), 8u);
    EXPECT_EQ(sizeof(TRACKMOUSEEVENT), 24u);
}

TEST(CommonControlsVersion, InitCommonControlsExTakesOnlyItsOwnRecord)
{
    INITCOMMONCONTROLSEX init{sizeof init, 255};
    EXPECT_TRUE(InitCommonControlsEx(&init));
    // The real record has 8 bytes, so 4 must be refused although the pointer is good.
    init.dwSize = 4;
    EXPECT_FALSE(InitCommonControlsEx(&init));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Each control's class must be registered under its public name, or creating a window of it
    // would fail.
    for (const char16_t* name : {STATUSCLASSNAMEW, TOOLTIPS_CLASSW, WC_TABCONTROLW, UPDOWN_CLASSW,
                                 PROGRESS_CLASSW, TRACKBAR_CLASSW, WC_HEADERW})
        EXPECT_TRUE(GetClassInfoExW(nullptr, name, &wc)) << std::u16string(name).size();
}

} // namespace
