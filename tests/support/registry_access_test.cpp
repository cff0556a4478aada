/*
 * Checks the helpers that read and write values under one current registry key. InitRegistry
 * selects that key, and the read and write calls use it without naming it, so each test selects a
 * key before it relies on one. These calls return 1 for success and 0 for failure, whereas the
 * removing functions return 0 for success. Integers and booleans are stored as text and can be
 * read as strings, while a DWORD keeps a type of its own.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "support/registry_access.h"

namespace {

const char16_t* const kKey = u"Software\\Quorvel Software\\Test";

// Writes a value directly through the platform, as another program might.
void RawValue(LPCWSTR name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    // The size is in bytes and the data is stored as given, so a caller can leave out the
    // terminator.
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), 0);
    RegCloseKey(key);
}

TEST(RegistryAccess, MissingKeyWithoutCreate)
{
    // The key must not exist yet when this runs, since without the create flag an existing key
    // would be opened and give 1.
    EXPECT_EQ(InitRegistry(HKEY_CURRENT_USER, kKey, 0), 0);
    EXPECT_EQ(WriteRegString(u"name", u"value"), 0);
    // Starts non-empty, so the empty text checked below shows that a failed read clears the
    // buffer.
    WCHAR text[8] = {u'x', 0};
    EXPECT_EQ(ReadRegString(u"name", text, 8), 0);
    EXPECT_EQ(text[0], 0);
    // Selecting it with create makes it, and writes then succeed.
    EXPECT_EQ(InitRegistry(HKEY_CURRENT_USER, kKey, 1), 1);
    EXPECT_EQ(WriteRegString(u"name", u"value"), 1);
    EXPECT_EQ(InitRegistry(HKEY_CURRENT_USER, kKey, 0), 1);
    EXPECT_EQ(ReadRegString(u"name", text, 8), 1);
    EXPECT_EQ(std::u16string(text), u"value");
}

TEST(RegistryAccess, TypedValuesRoundTrip)
{
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, kKey, 1), 1);
    EXPECT_EQ(WriteRegInt(u"int", -1234), 1);
    // A flag is reduced to 0 or 1 on its way through the registry: 7 goes in and 1 comes back.
    EXPECT_EQ(WriteRegBool(u"yes", 7), 1);
    EXPECT_EQ(WriteRegBool(u"no", 0), 1);
    EXPECT_EQ(WriteRegDWord(u"dword", 0xDEADBEEF), 1);
    const BYTE bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(WriteRegBin(u"bin", bytes, 4), 1);
    EXPECT_EQ(WriteRegStringA("narrow", "caf\xe9"), 1);

    INT value = 0;
    EXPECT_EQ(ReadRegInt(u"int", &value), 1);
    EXPECT_EQ(value, -1234);
    EXPECT_EQ(ReadRegBool(u"yes", &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(ReadRegBool(u"no", &value), 1);
    EXPECT_EQ(value, 0);
    DWORD dword = 0;
    EXPECT_EQ(ReadRegDWord(u"dword", &dword), 1);
    EXPECT_EQ(dword, 0xDEADBEEFu);
    BYTE read[8] = {};
    EXPECT_EQ(ReadRegBin(u"bin", read, 4), 1);
    EXPECT_EQ(memcmp(read, bytes, 4), 0);
    EXPECT_EQ(ReadRegBin(u"bin", read, 8), 0); // the length must match
    EXPECT_EQ(ReadRegBin(u"bin", read, 2), 0);
    char narrow[8];
    EXPECT_EQ(ReadRegStringA("narrow", narrow, 8), 1);
    EXPECT_EQ(std::string(narrow), "caf\xe9");
    WCHAR wide[8];
    // The value written by the narrow call reads back as wide text, with the byte E9 as U+00E9, so
    // both families share one stored string.
    EXPECT_EQ(ReadRegString(u"narrow", wide, 8), 1);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    // The integer's stored form is its decimal text.
    EXPECT_EQ(ReadRegString(u"int", wide, 8), 1);
    EXPECT_EQ(std::u16string(wide), u"-1234");
}

TEST(RegistryAccess, BoolAndIntRules)
{
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, kKey, 1), 1);
    // In these cases the boolean read goes by leading digits: "12abc" gives 1, while "a12" and
    // "-17" give 0, and the call succeeds each time. The integer read needs the whole text to be a
    // number, so it refuses "12abc" and the empty text.
    const struct {
        const char16_t* text;
        INT boolValue;
        INT intResult;
    } cases[] = {
        {u"1", 1, 1}, {u"1yes", 1, 0}, {u"0", 0, 1}, {u"yes", 0, 0}, {u"", 0, 0}, {u"-17", 0, 1}, {u"12abc", 1, 0}, {u"a12", 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(WriteRegString(u"v", c.text), 1);
        INT flag = -1;
        EXPECT_EQ(ReadRegBool(u"v", &flag), 1);
        EXPECT_EQ(flag, c.boolValue) << "case " << (&c - cases);
        INT number = 99;
        EXPECT_EQ(ReadRegInt(u"v", &number), c.intResult) << "case " << (&c - cases);
    }
    INT number = 0;
    ASSERT_EQ(WriteRegString(u"v", u"-17"), 1);
    ASSERT_EQ(ReadRegInt(u"v", &number), 1);
    EXPECT_EQ(number, -17);
    // The stored type decides, not the content: a DWORD of 1 is no boolean or integer to these
    // reads, and text is no DWORD.
    ASSERT_EQ(WriteRegDWord(u"d", 1), 1);
    INT flag = 0;
    EXPECT_EQ(ReadRegBool(u"d", &flag), 0);
    EXPECT_EQ(ReadRegInt(u"d", &flag), 0);
    DWORD dword = 0;
    EXPECT_EQ(ReadRegDWord(u"v", &dword), 0);
    EXPECT_EQ(ReadRegBool(u"missing", &flag), 0);
}

TEST(RegistryAccess, StringsStayInsideTheirBuffers)
{
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, kKey, 1), 1);
    // Stored without a terminator: read terminated when it fits.
    RawValue(u"bare", REG_SZ, u"abc", 6);
    WCHAR text[8];
    // The filler makes a write past the stated size visible; text[3] is checked for it after the
    // read with room for 3.
    for (WCHAR& c : text) c = u'#';
    // The 6 stored bytes are three units, so a buffer of 4 has just enough room for the terminator
    // that the read adds.
    EXPECT_EQ(ReadRegString(u"bare", text, 4), 1);
    EXPECT_EQ(std::u16string(text), u"abc");
    // Without a terminator and filling the buffer exactly: refused.
    for (WCHAR& c : text) c = u'#';
    EXPECT_EQ(ReadRegString(u"bare", text, 3), 0);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(text[3], u'#');
    // Longer than the buffer: refused, the buffer empty.
    ASSERT_EQ(WriteRegString(u"long", u"abcdefgh"), 1);
    for (WCHAR& c : text) c = u'#';
    // Eight units need nine places with the terminator, so this buffer is one short. The text is
    // refused, not cut.
    EXPECT_EQ(ReadRegString(u"long", text, 8), 0);
    EXPECT_EQ(text[0], 0);
    // With size 0 not even a terminator may be written, so only the result is checked.
    EXPECT_EQ(ReadRegString(u"long", text, 0), 0);
    char narrow[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(ReadRegStringA("long", narrow, 4), 0);
    EXPECT_EQ(narrow[0], 0);
    // A 16-unit boolean text is more than ReadRegBool reads.
    ASSERT_EQ(WriteRegString(u"b", u"1234567890123456"), 1);
    INT flag = 0;
    EXPECT_EQ(ReadRegBool(u"b", &flag), 0);
    // Another type leaves the buffer empty.
    ASSERT_EQ(WriteRegDWord(u"d", 5), 1);
    EXPECT_EQ(ReadRegString(u"d", text, 8), 0);
    EXPECT_EQ(text[0], 0);
}

TEST(RegistryAccess, OnlyTheCurrentKeyIsUsed)
{
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\A", 1), 1);
    ASSERT_EQ(WriteRegInt(u"n", 1), 1);
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\B", 1), 1);
    INT n = 0;
    // Key A has a value of this name, but B was selected last, so the read finds nothing.
    EXPECT_EQ(ReadRegInt(u"n", &n), 0);
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\A", 0), 1);
    EXPECT_EQ(ReadRegInt(u"n", &n), 1);
    // A path longer than 254 units is cut to 254.
    const std::u16string longPath = u"Software\\" + std::u16string(300, u'x');
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, longPath.c_str(), 1), 1);
    HKEY key = nullptr;
    // The path has 9 + 300 = 309 units. The key must exist under the first 254, of which 245 are
    // x.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, longPath.substr(0, 254).c_str(), 0, KEY_READ, &key), 0);
    RegCloseKey(key);
}

TEST(RegistryAccess, RemovingKeys)
{
    // Creating the leaf also creates Tree above it, which gives Tree a subkey.
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\Tree\\Leaf", 1), 1);
    ASSERT_EQ(WriteRegInt(u"n", 1), 1);
    // A key with a subkey is not empty and is refused; RemoveRegDir then takes the whole subtree.
    EXPECT_NE(RemoveRegEmptyDir(HKEY_CURRENT_USER, u"Software\\Tree"), 0);
    EXPECT_EQ(RemoveRegDir(HKEY_CURRENT_USER, u"Software\\Tree"), 0);
    EXPECT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\Tree", 0), 0);
    ASSERT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\Empty", 1), 1);
    EXPECT_EQ(RemoveRegEmptyDir(HKEY_CURRENT_USER, u"Software\\Empty"), 0);
    EXPECT_EQ(InitRegistry(HKEY_CURRENT_USER, u"Software\\Empty", 0), 0);
    // The key is already gone, and removing a missing key is reported as an error.
    EXPECT_NE(RemoveRegDir(HKEY_CURRENT_USER, u"Software\\Empty"), 0);
}

} // namespace
