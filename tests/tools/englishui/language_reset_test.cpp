// The language reset: Yes writes English for both languages into the key
// the program reads; every other answer changes nothing.
#include <string>

#include <gtest/gtest.h>

#include "app/base/settings_key.h"
#include "common/dialog_answers.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/registry.h"
#include "support/registry_access.h"
#include "tools/englishui/language_reset.h"

namespace {

constexpr const char16_t* kProgramKey = u"Software\\Quorvel Software\\Quorvel";
// Lies below the program key, so creating it creates the program key too. Where it exists, the
// values go here instead of into its parent.
constexpr const char16_t* kSettingsKey = u"Software\\Quorvel Software\\Quorvel\\Settings";

// The string value of the key, or "(none)".
std::u16string Value(const char16_t* key, const char16_t* name)
{
    // Each failure gives its own text, so a test can tell a missing key from a missing value and
    // from a value of another type.
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return u"(no key)";
    WCHAR text[64] = {};
    // The registry counts in bytes: 128 here for 64 units.
    DWORD size = sizeof text;
    DWORD type = 0;
    const LSTATUS read = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(opened);
    if (read != ERROR_SUCCESS) return u"(none)";
    return type == REG_SZ ? std::u16string(text) : u"(not a string)";
}

// Opens the key if it is already there. A failed ASSERT leaves only this helper, not the test that
// called it.
void MakeKey(const char16_t* path)
{
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
}

// Must run before the call that shows the box, as it only prepares the answer. The strings are
// filled later, while the box is up, so they must outlive that call.
void Answer(int button, std::u16string* text = nullptr, std::u16string* caption = nullptr)
{
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    qvtest::AnswerCall([text, caption](HWND box) {
        WCHAR buffer[128] = {};
        if (text) {
            // 0xFFFF is the control id of the text inside a message box.
            GetDlgItemTextW(box, 0xFFFF, buffer, 128);
            *text = buffer;
        }
        if (caption) {
            GetWindowTextW(box, buffer, 128);
            *caption = buffer;
        }
    });
    QvAnswerPress(button);
}

TEST(LanguageReset, YesOnAComputerWhereTheProgramNeverRanMakesItsKey)
{
    std::u16string text, caption;
    Answer(IDYES, &text, &caption);
    EXPECT_EQ(setup::RestoreEnglishLanguage(), 0);
    EXPECT_EQ(text, u"Reset Quorvel language to English?");
    EXPECT_EQ(caption, u"Quorvel");
    EXPECT_EQ(Value(kProgramKey, u"UILanguage"), u"0");
    EXPECT_EQ(Value(kProgramKey, u"ReportsLanguage"), u"0");
    // The program reads them back as English.
    EXPECT_EQ(ReadSettingInt(WideView(u"UILanguage"), 7), 0);
    // The fallback 7 is not 0, so a value that was not found could not pass as English.
    EXPECT_EQ(ReadSettingInt(WideView(u"ReportsLanguage"), 7), 0);
}

TEST(LanguageReset, YesWritesIntoTheSettingsKeyWhereItExists)
{
    // Made before the two writes, so that they land in this key. Their values 3 and 5 differ from
    // 0, so both must be overwritten.
    MakeKey(kSettingsKey);
    WriteSettingInt(WideView(u"UILanguage"), 3);
    WriteSettingInt(WideView(u"ReportsLanguage"), 5);
    Answer(IDYES);
    EXPECT_EQ(setup::RestoreEnglishLanguage(), 0);
    EXPECT_EQ(Value(kSettingsKey, u"UILanguage"), u"0");
    EXPECT_EQ(Value(kSettingsKey, u"ReportsLanguage"), u"0");
    // "(none)" and not "(no key)": the parent exists, but nothing was written to it.
    EXPECT_EQ(Value(kProgramKey, u"UILanguage"), u"(none)") << "the settings key takes them";
}

TEST(LanguageReset, NoCancelAndClosingTheBoxChangeNothing)
{
    MakeKey(kSettingsKey);
    WriteSettingInt(WideView(u"UILanguage"), 3);
    for (const int button : {IDNO, IDCANCEL}) {
        Answer(button);
        // The return is 0 for a refusal as well, so only the registry shows whether anything
        // changed. ReportsLanguage was never set and must not appear.
        EXPECT_EQ(setup::RestoreEnglishLanguage(), 0);
        EXPECT_EQ(Value(kSettingsKey, u"UILanguage"), u"3") << button;
        EXPECT_EQ(Value(kSettingsKey, u"ReportsLanguage"), u"(none)") << button;
    }
    // Dismisses the box without pressing a button, a separate path from IDCANCEL above.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCancel();
    EXPECT_EQ(setup::RestoreEnglishLanguage(), 0);
    EXPECT_EQ(Value(kSettingsKey, u"UILanguage"), u"3");
}

} // namespace
