/*
 * Checks the COM basics of the platform layer: GUIDs written and parsed as braced text, new GUIDs
 * being distinct version 4 values, and apartment initialisation counted until balanced.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/com.h"

namespace {

TEST(Guids, TextFormBothWays)
{
    const CLSID clsid = {0x6864BCDB, 0xD0AF, 0x46BC, {0xAE, 0xB1, 0x21, 0x68, 0xB8, 0xC1, 0x0E, 0xD9}};
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters; the terminating null makes 39.
    WCHAR text[39];
    EXPECT_EQ(StringFromGUID2(clsid, text, 38), 0) << "39 units are needed";
    ASSERT_EQ(StringFromGUID2(clsid, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}");
    CLSID back{};
    ASSERT_EQ(CLSIDFromString(u"{6864bcdb-d0af-46bc-aeb1-2168b8c10ed9}", &back), S_OK);
    EXPECT_TRUE(IsEqualGUID(back, clsid));
    for (const char16_t* bad : {u"6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9", u"{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED}",
                                u"{6864BCDB_D0AF-46BC-AEB1-2168B8C10ED9}", u"{6864BCDB-D0AF-46BC-AEB1-2168B8C10EDX}", u""}) {
        EXPECT_EQ(CLSIDFromString(bad, &back), CO_E_CLASSSTRING);
    }
}

TEST(Guids, NewGuidsAreRandomVersionFour)
{
    std::set<std::u16string> seen;
    for (int i = 0; i < 100; ++i) {
        GUID guid;
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        EXPECT_EQ(guid.Data3 >> 12, 4);
        // The top two bits must be binary 10, the RFC 4122 variant, so this byte lies in 0x80 to
        // 0xBF.
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        WCHAR text[39];
        StringFromGUID2(guid, text, 39);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Com, InitialisationIsCountedPerThread)
{
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // Two calls balance S_OK and S_FALSE; the refused mode change added no count. Only at zero can
    // the thread take the other mode below.
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

} // namespace
