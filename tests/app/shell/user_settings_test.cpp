// The recent files in the registry's settings key (gaps closed up on
// loading, all twenty values written on saving) and the reset that forgets
// the user's settings at an exit that keeps none. Each case runs in a
// process of its own with a new configuration folder, so the registry
// starts without the program's key.
#include "app/base/bounded_strings.h"
#include "app/base/file_layer.h"
#include "app/base/program_folders.h"
#include "app/base/settings_key.h"
#include "app/base/temp_paths.h"
#include "app/shell/application_record.h"
#include "app/shell/user_settings.h"
#include "support/registry_access.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// "File1" .. "File20".
std::u16string FileValue(int n)
{
    // The numbers are plain decimals without leading zeros: 1 gives "File1" and 20 gives "File20".
    const std::string name = "File" + std::to_string(n);
    return std::u16string(name.begin(), name.end());
}

// Slots count from 0 and registry values from 1, so slot 0 is saved as File1 and slot 19 as
// File20.
void SetSlot(uint32_t slot, const std::u16string& path)
{
    CopyString(WideSpan(AppRecord.RecentFiles[slot]), WideView(path));
}

std::u16string Slot(uint32_t slot)
{
    return std::u16string(WideView(AppRecord.RecentFiles[slot]).view());
}

// AppRecord is global, so a test empties the list both to begin from a known state and to drop
// what it saved before loading it again.
void ClearSlots()
{
    for (uint32_t slot = 0; slot < kRecentFileSlots; ++slot)
        SetSlot(slot, u"");
}

// Whether the value is there at all, and its text.
bool ReadValue(const std::u16string& name, std::u16string& text)
{
    WCHAR buffer[kPathField] = {};
    // Opened without creating, so that looking for a value doesn't itself make the key. If the key
    // is missing, text keeps what the caller put there.
    if (!OpenUserSettingsKey(false)) return false;
    const bool found = ReadRegString(name.c_str(), buffer, kPathField) != 0;
    text = buffer;
    return found;
}

std::u16string OptionsFile()
{
    PathString path;
    GetOptionsFilePath(false, path);
    return std::u16string(path.view());
}

TEST(RecentFiles, LoadingClosesGapsAndLeavesLaterSlots)
{
    ClearSlots();
    // File1 goes to slot 0. File2 is not written and File3 is empty, so both are passed over and
    // File4 lands in slot 1.
    WriteSettingString(WideView(u"File1"), WideView(u"/data/a.qv1"));
    WriteSettingString(WideView(u"File3"), WideView(u""));
    WriteSettingString(WideView(u"File4"), WideView(u"/data/b.qv1"));
    // Only two slots get filled, so slot 5 lies beyond them and must keep its text.
    SetSlot(5, u"/data/kept.qv1");

    LoadRecentFiles();

    EXPECT_EQ(Slot(0), u"/data/a.qv1");
    EXPECT_EQ(Slot(1), u"/data/b.qv1") << "File2 missing and File3 empty leave no gap";
    EXPECT_EQ(Slot(2), u"");
    EXPECT_EQ(Slot(5), u"/data/kept.qv1") << "slots after the last one filled are not touched";
}

TEST(RecentFiles, WithoutASettingsKeyTheSlotsStay)
{
    // This holds only while each case has its own process and folder; a key left by another case
    // would stop the test here.
    ASSERT_FALSE(OpenUserSettingsKey(false)) << "a new configuration has no key";
    ClearSlots();
    SetSlot(0, u"/data/open.qv1");
    LoadRecentFiles();
    EXPECT_EQ(Slot(0), u"/data/open.qv1");
    EXPECT_FALSE(OpenUserSettingsKey(false)) << "loading makes no key";
}

TEST(RecentFiles, SavingWritesAllTwentyValuesAndAFullPathComesBack)
{
    ClearSlots();
    // The longest path a slot must hold. A buffer without room for the terminator would cut its
    // last character.
    const std::u16string longest(kPathCapacity, u'p');
    SetSlot(0, u"/data/a.qv1");
    SetSlot(1, longest);
    SaveRecentFiles();

    for (int n = 1; n <= 20; ++n) {
        // Starting from "?" tells an empty value that was really read from a text nobody filled
        // in.
        std::u16string text = u"?";
        ASSERT_TRUE(ReadValue(FileValue(n), text)) << "value " << n << " exists";
        const std::u16string expected = n == 1 ? u"/data/a.qv1" : n == 2 ? longest : u"";
        EXPECT_EQ(text, expected) << "value " << n;
    }

    // With the slots emptied, the paths below can only have come from the registry.
    ClearSlots();
    LoadRecentFiles();
    EXPECT_EQ(Slot(0), u"/data/a.qv1");
    EXPECT_EQ(Slot(1), longest) << "260 characters are kept whole";
    EXPECT_EQ(Slot(2), u"");
}

TEST(UserSettingsReset, ForgetsTheOptionsFileAndWritesTheDefaults)
{
    const std::u16string options = OptionsFile();
    ASSERT_TRUE(CreateFolderPath(WideView(options)));
    FileRecord* file = CreateDiskFile(WideView(options), false);
    ASSERT_NE(file, nullptr);
    // The content is not read again; the test needs just a file that the reset can delete.
    WriteFileBytes(file, reinterpret_cast<const uint8_t*>("\xA4\x07\x80\x3E"), 4);
    ASSERT_TRUE(CloseDiskFile(file));
    ASSERT_TRUE(DiskFileExists(WideView(options)));

    // Each setting that the reset must change gets a value other than its default, so one it
    // forgot would keep 120, 14 or "/data/x.qv1" and show up below.
    WriteSettingInt(WideView(u"windowx"), 120);
    WriteSettingInt(WideView(u"windoww"), 800);
    for (int n = 1; n <= 20; ++n)
        WriteSettingString(WideView(FileValue(n)), WideView(u"/data/x.qv1"));
    WriteSettingInt(WideView(u"UILanguage"), 3);
    WriteSettingInt(WideView(u"ReportsLanguage"), 5);
    WriteSettingBool(WideView(u"ShowSplashScreen"), false);
    WriteSettingBool(WideView(u"AutoUpdate"), true);
    WriteSettingInt(WideView(u"AutoUpdateDays"), 14);
    WriteSettingString(WideView(u"UpdateDate"), WideView(u"46000"));
    ClearSlots();
    // Differs from the "/data/x.qv1" in the registry, which tells the list in memory from the
    // saved one after the reset.
    SetSlot(0, u"/data/in-memory.qv1");

    ResetUserSettings();

    EXPECT_FALSE(DiskFileExists(WideView(options)));
    // The fallback 0 is not the expected -1, so this passes only if the reset wrote the value;
    // deleting it would not do. The other fallbacks below differ from the expected values in the
    // same way.
    EXPECT_EQ(ReadSettingInt(WideView(u"windowx"), 0), -1) << "the system places the window";
    EXPECT_EQ(ReadSettingInt(WideView(u"windoww"), 0), -1);
    for (int n = 1; n <= 20; ++n) {
        std::u16string text;
        // The twenty values must still exist and be empty: the reset blanks them rather than
        // removing them.
        ASSERT_TRUE(ReadValue(FileValue(n), text)) << "value " << n;
        EXPECT_EQ(text, u"") << "value " << n;
    }
    EXPECT_EQ(ReadSettingInt(WideView(u"UILanguage"), -9), 0);
    EXPECT_EQ(ReadSettingInt(WideView(u"ReportsLanguage"), -9), 0);
    EXPECT_TRUE(ReadSettingBool(WideView(u"ShowSplashScreen"), false));
    EXPECT_FALSE(ReadSettingBool(WideView(u"AutoUpdate"), true));
    EXPECT_EQ(ReadSettingInt(WideView(u"AutoUpdateDays"), 0), 3);
    std::u16string date;
    EXPECT_TRUE(ReadValue(u"UpdateDate", date));
    EXPECT_EQ(date, u"46000") << "the date of the last check stays";
    EXPECT_EQ(Slot(0), u"/data/in-memory.qv1") << "the running program's list is left alone";

    // Emptying the memory and loading again plays the next start of the program.
    ClearSlots();
    LoadRecentFiles();
    EXPECT_EQ(Slot(0), u"") << "the next start has no recent files";
}

TEST(UserSettingsReset, WithoutAnOptionsFileTheRegistryIsStillReset)
{
    // Makes sure the case is the one meant: there is no file to delete, and that must not keep the
    // registry part from running.
    ASSERT_FALSE(DiskFileExists(WideView(OptionsFile())));
    WriteSettingBool(WideView(u"AutoUpdate"), true);
    ResetUserSettings();
    EXPECT_FALSE(ReadSettingBool(WideView(u"AutoUpdate"), true));
    EXPECT_EQ(ReadSettingInt(WideView(u"windowx"), 0), -1);
}

} // namespace
