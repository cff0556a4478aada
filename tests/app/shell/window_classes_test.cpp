// Window classes registered once, right-to-left reading, and the MDI
// client's background picture.
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/shell/language.h"
#include "app/shell/mdi_client.h"
#include "app/shell/window_classes.h"
#include "common/command_output.h"
#include "common/test_folder.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "shell_fixture.h"

namespace {

// Checks window class registration, right-to-left styles, the MDI client's background brush,
// version detection from modules and the registry, and the filling of font combo boxes. Results
// are read back through a second route where there is one: GetClassInfoW for classes,
// GetClassLongPtrW for the brush, fc-list for font families. Several functions under test report
// through globals such as RightToLeftUi, CommonControlsVersion and BrowserMajorVersion, so tests
// plant a known value first, and some put the old one back. Small helpers write registry text and
// turn combo contents and fc-list output into lower-case sets that can be compared directly.
int g_calls = 0;
// Behaves like DefWindowProcW but has an address of its own, so lpfnWndProc tells which of two
// registrations took effect.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_calls;
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowClasses : public qvtest::StartedProgram {};

TEST_F(WindowClasses, AClassIsRegisteredOnceAndCarriesTheSharedIcon)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    EXPECT_TRUE(RegisterWindowClass(WideView(u"QvOnce"), instance, 0, kFrameIconId, 0, 0, CountingProc,
                                    nullptr, 8));
    // Registering a name again still reports success. The icon, procedure and extra bytes differ
    // from the first call on purpose, so an overwrite would show in the fields read below.
    EXPECT_TRUE(RegisterWindowClass(WideView(u"QvOnce"), instance, 0, 0, 0, 0, DefWindowProcW, nullptr, 0));
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(instance, u"QvOnce", &wc));
    EXPECT_EQ(wc.lpfnWndProc, CountingProc) << "the second call changed nothing";
    EXPECT_EQ(wc.cbWndExtra, 8);
    EXPECT_NE(wc.hIcon, nullptr);
    EXPECT_NE(wc.hCursor, nullptr);
    // The frame's own class has the program icon of the shared library.
    ASSERT_TRUE(GetClassInfoW(instance, kFrameWindowClass, &wc));
    EXPECT_NE(wc.hIcon, nullptr);
}

TEST_F(WindowClasses, RightToLeftReadingFollowsTheInterfaceLanguage)
{
    // The flag is a global that the style helper reads at each call, so both values can be tried
    // in one process; the last line leaves it at 0 for later tests.
    RightToLeftUi = 0;
    EXPECT_EQ(AddRtlReadingStyle(0x10u), 0x10u);
    RightToLeftUi = 1;
    EXPECT_EQ(AddRtlReadingStyle(0x10u), 0x10u | WS_EX_RTLREADING);
    RightToLeftUi = 0;
}

// A 2 x 2 picture, 24 bits per pixel, as a BMP file.
std::string TinyBmp()
{
    const unsigned char bytes[] = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                   // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,     // info header
        16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 255, 0, 255, 0, 0, 0,                                        // row 1 and padding
        255, 0, 0, 255, 255, 255, 0, 0,                                    // row 2 and padding
    };
    // The length is passed explicitly because the data contains zero bytes; built from the pointer
    // alone, the string would end at the first of them.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(WindowClasses, ABackgroundPictureBecomesTheClientsBrushAndGoesWithTheSetting)
{
    const std::string path = qvtest::WriteFile(qvtest::ConfigFolder() + "/tile.bmp", TinyBmp());
    // The path is widened byte by byte, which is right only while the folder name is plain ASCII.
    SetMdiBackground(WideView(std::u16string(path.begin(), path.end())));
    HBRUSH first = MdiBackgroundBrush();
    ASSERT_NE(first, nullptr);
    // The window class holds its own brush handle, so it is compared with the module's handle here
    // and must be switched back separately once the picture is gone.
    EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(MdiClientWindow, GCLP_HBRBACKGROUND)), first);
    SetMdiBackground(WideView(u""));
    EXPECT_EQ(MdiBackgroundBrush(), nullptr);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrW(MdiClientWindow, GCLP_HBRBACKGROUND)),
              GetSysColorBrush(COLOR_APPWORKSPACE));
}

TEST(CommonControlsVersion, AtLeastComparesTheMinorOnlyWithinTheSameMajor)
{
    struct Case {
        ModuleVersion version;
        int32_t major, minor;
        bool expected;
    };
    // A higher major wins whatever the minor: 6.0 passes against 5.90 although 0 is less than 90.
    // With equal majors the minor decides, so 6.0 fails against 6.10, and 6.10 against itself
    // passes because the comparison includes equality.
    const Case cases[] = {
        {{5, 82, 0}, 6, 0, false}, {{6, 10, 0}, 6, 0, true},  {{6, 0, 0}, 5, 90, true},
        {{6, 0, 0}, 6, 10, false}, {{6, 10, 0}, 6, 10, true}, {{0, 0, 0}, 6, 0, false},
    };
    // The loop overwrites the global that CommonControlsAtLeast reads, so the detected version is
    // kept and put back afterwards.
    const ModuleVersion kept = CommonControlsVersion;
    for (const Case& c : cases) {
        CommonControlsVersion = c.version;
        EXPECT_EQ(CommonControlsAtLeast(c.major, c.minor), c.expected)
            << c.version.Major << "." << c.version.Minor << " against " << c.major << "." << c.minor;
    }
    CommonControlsVersion = kept;
}

// A file of a system library's name in the working folder is never taken
// for that library: the name finds the layer's own module.
TEST(CommonControlsVersion, IsReadFromTheBuiltInModuleWhateverLiesInTheWorkingFolder)
{
    const std::string folder = qvtest::ConfigFolder() + "/working";
    qvtest::WriteFile(folder + "/comctl32.dll", "not a library");
    char previous[4096] = {};
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // Zeroed first, so that 6.10 below can come only from the call that follows and not from an
    // earlier detection.
    CommonControlsVersion = {0, 0, 0};
    InitWindowUtilitiesModule();
    EXPECT_EQ(CommonControlsVersion.Major, 6);
    EXPECT_EQ(CommonControlsVersion.Minor, 10);
    EXPECT_TRUE(CommonControlsAtLeast(6, 0));
    HMODULE layer = GetModuleHandleW(u"user32.dll");
    EXPECT_EQ(LoadLibraryW(u"comctl32.dll"), layer);
    // Even a name that points explicitly at the working folder must give the layer's module, not
    // the text file planted there.
    EXPECT_EQ(LoadLibraryW(u".\\comctl32.dll"), layer);
    WCHAR path[4096] = {};
    GetModuleFileNameW(LoadLibraryW(u"comctl32.dll"), path, 4096);
    EXPECT_EQ(std::u16string(path).find(u"working"), std::u16string::npos);
    // Seeded with -1 so that a failed lookup has to write its outputs: left alone they would add
    // up to -3, not 0.
    int32_t major = -1, minor = -1, build = -1;
    EXPECT_FALSE(GetDllVersion(WideView(u"no_such_library.dll"), major, minor, build));
    EXPECT_EQ(major + minor + build, 0);
    ASSERT_EQ(chdir(previous), 0);
}

// Creates the key if needed and stores the text as REG_SZ. The ASSERT macros return from this
// helper alone, so a caller carries on after a failure here.
void PutText(HKEY root, const char16_t* path, const char16_t* name, const std::u16string& text)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminator: "9.0" is three characters, so (3 + 1) * 2
    // = 8 bytes.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void PutMachineText(const char16_t* path, const char16_t* name, const std::u16string& text)
{
    PutText(HKEY_LOCAL_MACHINE, path, name, text);
}

// A missing key or value is no error, since the first case of a run may find neither.
void DropValue(HKEY root, const char16_t* path, const char16_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

// The browser's values as other systems hold them, under a key of the
// test's own: the system's key always holds the layer's browser.
constexpr char16_t kBrowserKey[] = u"Software\\QuorvelTest\\Internet Explorer";

TEST(BrowserVersion, TheSystemsBrowserIsModern)
{
    InitWindowUtilitiesModule();
    EXPECT_EQ(BrowserMajorVersion, 11);
    EXPECT_TRUE(BrowserIsModern);
}

TEST(BrowserVersion, TakesTheNumberBeforeTheFirstPointOfEitherValue)
{
    const std::u16string tooLong(300, u'9');
    struct Case {
        const char16_t* svcVersion; // null: no such value
        const char16_t* version;
        int32_t major;
        bool modern;
    };
    // svcVersion takes precedence: "9.0" beside a Version of "8.0.7601" gives 9. The modern flag
    // turns on between 8 and 9. Text that does not start with digits, a negative number, 300
    // digits and absent values each read as 0 and not modern.
    const Case cases[] = {
        {nullptr, u"11.0.19041.1", 11, true},
        {nullptr, u"8.0.7601", 8, false},
        {u"9.0", u"8.0.7601", 9, true},
        {u"", u"", 0, false},
        {u"abc", nullptr, 0, false},
        {nullptr, u"version eleven", 0, false},
        {nullptr, u"-9.0", 0, false},
        {tooLong.c_str(), tooLong.c_str(), 0, false},
        {nullptr, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        // A modern reading before each case: a bad value must not leave it.
        ReadBrowserVersion();
        ASSERT_TRUE(BrowserIsModern);
        // Both values are removed first because a null entry writes nothing; without this, the
        // value of the previous case would be read again.
        DropValue(HKEY_CURRENT_USER, kBrowserKey, u"svcVersion");
        DropValue(HKEY_CURRENT_USER, kBrowserKey, u"Version");
        if (c.svcVersion) PutText(HKEY_CURRENT_USER, kBrowserKey, u"svcVersion", c.svcVersion);
        if (c.version) PutText(HKEY_CURRENT_USER, kBrowserKey, u"Version", c.version);
        ReadBrowserVersionFrom(HKEY_CURRENT_USER, WideView(std::u16string_view(kBrowserKey)));
        // The loop variable is a reference into the array, so the pointer difference is the index
        // of the case.
        EXPECT_EQ(BrowserMajorVersion, c.major) << "case " << (&c - cases);
        EXPECT_EQ(BrowserIsModern, c.modern) << "case " << (&c - cases);
    }
    ReadBrowserVersionFrom(HKEY_CURRENT_USER, WideView(u"Software\\QuorvelTest\\No such key"));
    EXPECT_EQ(BrowserMajorVersion, 0);
    EXPECT_FALSE(BrowserIsModern);
}

TEST(OfficeVersion, IsTheNumberOfTheFirstProgIdWhoseCurrentVersionHasOne)
{
    EXPECT_EQ(GetOfficeVersion(), 0) << "no office suite on this machine";
    // Starts at -1 so that the 0 expected below proves that a failed lookup resets its output.
    int32_t version = -1;
    EXPECT_FALSE(GetProgIdVersion(WideView(u"Word.Application"), version));
    EXPECT_EQ(version, 0);
    PutMachineText(u"SOFTWARE\\Classes\\Word.Application\\CurVer", u"", u"Word.Application.16");
    EXPECT_TRUE(GetProgIdVersion(WideView(u"Word.Application"), version));
    EXPECT_EQ(version, 16);
    // A current version without a number: the next ProgID is asked.
    PutMachineText(u"SOFTWARE\\Classes\\PowerPoint.Application\\CurVer", u"", u"PowerPoint.Application");
    EXPECT_EQ(GetOfficeVersion(), 16);
    PutMachineText(u"SOFTWARE\\Classes\\PowerPoint.Application\\CurVer", u"", u"PowerPoint.Application.15");
    // PowerPoint's 15 now wins over Word's 16, so the order of the ProgIDs decides and not the
    // highest number.
    EXPECT_EQ(GetOfficeVersion(), 15);
    const std::u16string tooLong = u"Excel.Application." + std::u16string(290, u'1');
    // "Excel.12x" must fail as a whole and not yield 12. The long entry has 18 + 290 = 308
    // characters. Before the first pass version still holds Word's 16, so the 0 expected
    // afterwards must have been written by the failed call.
    for (const std::u16string& bad : {std::u16string(u""), std::u16string(u"abc"), std::u16string(u"Excel.12x"),
                                      tooLong}) {
        PutMachineText(u"SOFTWARE\\Classes\\Excel.Application\\CurVer", u"", bad);
        EXPECT_FALSE(GetProgIdVersion(WideView(u"Excel.Application"), version)) << bad.size();
        EXPECT_EQ(version, 0);
    }
}

// The families fc-list prints, one a line (its first name when a font has
// several), folded to lower case.
std::set<std::u16string> FcListFamilies(const std::string& pattern)
{
    std::istringstream lines(qvtest::CommandOutput("fc-list '" + pattern + "' family"));
    std::set<std::u16string> families;
    std::string line;
    while (std::getline(lines, line)) {
        std::u16string name;
        for (size_t i = 0; i < line.size(); ++i) {
            // A backslash makes the next character literal, so an escaped comma does not end the
            // name: the line "A\,B,C" gives "a,b".
            if (line[i] == '\\' && i + 1 < line.size()) {
                name += static_cast<char16_t>(line[++i]);
                continue;
            }
            if (line[i] == ',') break;
            name += static_cast<char16_t>(line[i]);
        }
        // Folds ASCII letters only, exactly as ComboItems does; the two must stay alike or equal
        // families would compare as different.
        for (char16_t& c : name)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (!name.empty()) families.insert(name);
    }
    return families;
}

// Returns the distinct folded names and, in count, the raw number of entries. A count larger than
// the set reveals duplicates, including names that differ only in case.
std::set<std::u16string> ComboItems(HWND combo, size_t& count)
{
    std::set<std::u16string> items;
    count = static_cast<size_t>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (size_t i = 0; i < count; ++i) {
        // CB_GETLBTEXT is given no buffer size, so an item may have at most 63 characters plus the
        // terminator.
        WCHAR text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        std::u16string item = text;
        // A leading @ marks the vertical variant of a font, which the lists must leave out.
        // front() needs a non-empty item.
        EXPECT_NE(item.front(), u'@');
        for (char16_t& c : item)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        items.insert(item);
    }
    return items;
}

class FontLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh, empty box. Without CBS_SORT the items keep the order in which
        // they are added, which the size list relies on: sorted as text, "10" would come before
        // "8".
        combo_ = CreateWindowExW(0, u"COMBOBOX", u"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 200, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(combo_, nullptr);
    }
    void TearDown() override { DestroyWindow(combo_); }
    HWND combo_ = nullptr;
};

TEST_F(FontLists, NameListsHoldTheOutlineFamiliesOfFontconfigOnce)
{
    size_t count = 0;
    FillFontNameCombo(combo_, false);
    const std::set<std::u16string> all = ComboItems(combo_, count);
    EXPECT_EQ(count, all.size()) << "each family once";
    EXPECT_EQ(all, FcListFamilies(":scalable=true"));
    EXPECT_TRUE(all.count(u"liberation sans"));
    // The box still holds the full list here, so the fill must empty it first; otherwise
    // "liberation sans" would remain and the check below would fail.
    FillFontNameCombo(combo_, true);
    const std::set<std::u16string> fixed = ComboItems(combo_, count);
    EXPECT_EQ(count, fixed.size());
    EXPECT_EQ(fixed, FcListFamilies(":scalable=true:spacing=mono"));
    EXPECT_TRUE(fixed.count(u"dejavu sans mono"));
    EXPECT_FALSE(fixed.count(u"liberation sans"));
    FillFontNameCombo(nullptr, false); // nothing to fill
}

TEST_F(FontLists, UniqueAddsSkipVerticalFacesAndNamesThereInAnyCase)
{
    AddUniqueComboString(combo_, WideView(u"DejaVu Sans"));
    AddUniqueComboString(combo_, WideView(u"dejavu sans"));
    AddUniqueComboString(combo_, WideView(u"@MS Mincho"));
    // Begins with an entry already present but must still be added, so the duplicate check
    // compares whole names. Of the four adds, the second repeats the first in another case and the
    // third is a vertical face, which leaves two.
    AddUniqueComboString(combo_, WideView(u"DejaVu Sans Mono"));
    EXPECT_EQ(SendMessageW(combo_, CB_GETCOUNT, 0, 0), 2);
    EXPECT_TRUE(FontFamilyExists(WideView(u"dejavu SANS mono")));
    // The start of an installed family's name is not a match.
    EXPECT_FALSE(FontFamilyExists(WideView(u"DejaVu")));
    EXPECT_FALSE(FontFamilyExists(WideView(u"")));
}

TEST_F(FontLists, SizeListOffersThirteenSizes)
{
    // A leftover entry is planted so that the exact comparison at the end also shows that filling
    // clears the list.
    SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"old"));
    FillFontSizeCombo(combo_);
    std::u16string joined;
    const LRESULT count = SendMessageW(combo_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[16] = {};
        SendMessageW(combo_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        joined += std::u16string(text) + u" ";
    }
    EXPECT_EQ(joined, u"8 9 10 11 12 14 16 18 20 22 24 26 28 ");
}

} // namespace
