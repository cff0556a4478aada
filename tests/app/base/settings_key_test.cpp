// The settings key: which of the two keys is used, and how stored texts of
// every kind read back.
#include <string>

#include <gtest/gtest.h>

#include "app/base/settings_key.h"
#include "platform/errors.h"
#include "platform/registry.h"

namespace {

// The first key lies inside the second, which matters for the order of deletion and means that
// making the first makes the second too.
constexpr char16_t kSettings[] = u"Software\\Quorvel Software\\Quorvel\\Settings";
constexpr char16_t kProgram[] = u"Software\\Quorvel Software\\Quorvel";

// Creates the key or opens it if it is there. The caller owns the handle and has to close it.
HKEY MakeKey(const char16_t* path)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

// The size is in bytes and includes the terminator: "4" is stored as 4 bytes.
void PutText(const char16_t* path, const char16_t* name, const std::u16string& text)
{
    HKEY key = MakeKey(path);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    RegCloseKey(key);
}

// Opens instead of creating, since RegCreateKeyExW would make the key that is being looked for.
bool KeyExists(const char16_t* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Reads past the functions under test, straight from the registry. The two marker texts make a
// failed comparison tell a missing key from a missing value.
std::u16string TextIn(const char16_t* path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<no key>";
    WCHAR buffer[64] = {};
    DWORD size = sizeof buffer;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::u16string(buffer) : u"<no value>";
}

// Each case starts from a registry without the program's keys.
class SettingsKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The inner key goes first because RegDeleteKeyW refuses a key that still has subkeys. The
        // results are not checked, as the keys may well not exist.
        RegDeleteKeyW(HKEY_CURRENT_USER, kSettings);
        RegDeleteKeyW(HKEY_CURRENT_USER, kProgram);
    }
};

TEST_F(SettingsKey, WithNeitherKeyAWriteMakesTheProgramsOwnKey)
{
    // Without a key the read falls back to its default; the write that follows is what creates
    // one.
    EXPECT_EQ(ReadSettingInt(WideView(u"windowx"), -1), -1);
    WriteSettingInt(WideView(u"windowx"), 120);
    EXPECT_FALSE(KeyExists(kSettings)) << "the Settings key is never made here";
    EXPECT_EQ(TextIn(kProgram, u"windowx"), u"120");
    EXPECT_EQ(ReadSettingInt(WideView(u"windowx"), -1), 120);
}

TEST_F(SettingsKey, WithBothKeysOnlyTheSettingsKeyIsUsed)
{
    PutText(kProgram, u"UILanguage", u"4");
    // An empty Settings key is enough: its existence decides which key is used, not the values in
    // it.
    RegCloseKey(MakeKey(kSettings));
    EXPECT_EQ(ReadSettingInt(WideView(u"UILanguage"), 0), 0) << "a value of the program's key is not seen";
    WriteSettingInt(WideView(u"UILanguage"), 6);
    WriteSettingBool(WideView(u"AutoUpdate"), true);
    WriteSettingString(WideView(u"File1"), WideView(u"C:\\Data\\trial.qv1"));
    EXPECT_EQ(TextIn(kSettings, u"UILanguage"), u"6");
    EXPECT_EQ(TextIn(kSettings, u"AutoUpdate"), u"1");
    // The old 4 shows that the write of 6 went to one key and was not copied to the other.
    EXPECT_EQ(TextIn(kProgram, u"UILanguage"), u"4");
    WCHAR file[264] = {};
    ReadSettingString(WideView(u"File1"), WideSpan(file));
    EXPECT_EQ(std::u16string(file), u"C:\\Data\\trial.qv1");
}

TEST_F(SettingsKey, StoredTextsReadAsTheirKind)
{
    // The two kinds treat the same text differently. An integer needs the whole text to be a
    // number, so "12x" gives the default -7; for a bool the rows fit a test of the first
    // character, so "12x" and "10" are true while "-25" is false.
    struct Case {
        std::u16string stored;
        bool asBool;   // read with default false
        int32_t asInt; // read with default -7
    };
    const Case cases[] = {
        {u"1", true, 1},   {u"0", false, 0},      {u"yes", false, -7}, {u"10", true, 10},
        {u"-25", false, -25}, {u"abc", false, -7}, {u"", false, -7},   {u"12x", true, -7},
    };
    for (const Case& c : cases) {
        PutText(kProgram, u"Value", c.stored);
        EXPECT_EQ(ReadSettingBool(WideView(u"Value"), false), c.asBool) << "\"" << std::string(c.stored.begin(), c.stored.end()) << "\"";
        EXPECT_EQ(ReadSettingInt(WideView(u"Value"), -7), c.asInt) << "\"" << std::string(c.stored.begin(), c.stored.end()) << "\"";
    }
}

TEST_F(SettingsKey, WronglyTypedOrMissingValuesGiveTheDefault)
{
    // Both values hold the number 1 but not as REG_SZ, so reading them regardless of type would
    // give a plausible result instead of the default.
    HKEY key = MakeKey(kProgram);
    const DWORD number = 1;
    RegSetValueExW(key, u"ShowSplashScreen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    RegSetValueExW(key, u"windoww", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&number), 4);
    RegCloseKey(key);
    // Read with both defaults, because one alone could not tell the default from a stored value.
    EXPECT_FALSE(ReadSettingBool(WideView(u"ShowSplashScreen"), false));
    EXPECT_TRUE(ReadSettingBool(WideView(u"ShowSplashScreen"), true));
    EXPECT_EQ(ReadSettingInt(WideView(u"windoww"), -1), -1);
    // Filled beforehand, so the empty result must come from the function and not from the initial
    // zeros.
    WCHAR text[8] = {u'x', u'y'};
    ReadSettingString(WideView(u"File20"), WideSpan(text));
    EXPECT_EQ(text[0], 0) << "a missing value leaves the empty text";
}

TEST_F(SettingsKey, ATextLongerThanTheBufferIsNotCut)
{
    PutText(kProgram, u"File2", u"a long file name.qv1");
    // Room for 8 units against a text of 20; the x shows that the buffer is emptied and not just
    // left alone.
    WCHAR text[8] = {u'x'};
    ReadSettingString(WideView(u"File2"), WideSpan(text));
    EXPECT_EQ(text[0], 0) << "the support library gives no part of a longer value";
}

} // namespace
