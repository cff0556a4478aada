// The interface and report languages: which library each language loads
// from a program folder of the test's own (English, the shared library and
// small German, Russian, Polish and Arabic libraries), what a missing
// library or a wrong settings value gives, the switch to the report library
// and back, the reading order, the per-language numbers, the language
// names, the menus after a change of language, the help file's place, and
// that every resource the program takes is in its library.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/module_exit.h"
#include "app/base/settings_key.h"
#include "app/base/system_wrappers.h"
#include "app/base/temp_paths.h"
#include "app/shell/language.h"
#include "app/shell/menus.h"
#include "app/shell/resource_inventory.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "lang/shell_ids.h"
#include "platform/menu.h"
#include "platform/resources.h"
#include "shell_fixture.h"

namespace {

namespace fs = std::filesystem;

using qvtest::Wide;

// Shows which library is active: "Ready" is English, "Bereit" German and "Готово" Russian.
std::u16string Ready() { return qvtest::UiText(IDS_READY); }

// The program folder of one test: the English and the shared library as
// built, and the test libraries under the codes given.
class LanguageFolder : public ::testing::Test {
protected:
    // The string source is given the address of UiStringLibrary, not its value, so later switches
    // of the library take effect without setting the source again.
    void SetUp() override
    {
        folder_ = qvtest::ConfigFolder() + "/program/";
        // Texts are read through the active library, as the wiring has it.
        SetUiStringLibrarySource(&UiStringLibrary);
    }
    void TearDown() override
    {
        // The exits free the loaded libraries before the folder is forgotten. Several tests have
        // already run them in their body, so a second run with nothing loaded has to do no harm.
        RunModuleExits();
        SetLanguageFolder(WideView(u""));
        SetProcessLayoutSetter(nullptr);
    }
    // Copies the libraries and names the folder as the program's.
    void Install(const std::vector<std::pair<std::string, const char*>>& bundles, bool shared = true)
    {
        // The English library is always installed, because the other languages fall back to it;
        // the shared one can be left out to test its absence.
        fs::create_directories(folder_ + "lang");
        fs::copy_file(QV_BIN_DIR "/lang/quorvel_en64.dll", folder_ + "lang/quorvel_en64.dll",
                      fs::copy_options::overwrite_existing);
        if (shared) {
            fs::copy_file(QV_BIN_DIR "/qvshared64.dll", folder_ + "qvshared64.dll",
                          fs::copy_options::overwrite_existing);
        }
        // The code given decides the file name and thereby the language: "de" becomes
        // quorvel_de64.dll. The content need not match, so one test library can stand in for
        // several languages.
        for (const auto& [code, path] : bundles) {
            fs::copy_file(path, folder_ + "lang/quorvel_" + code + "64.dll",
                          fs::copy_options::overwrite_existing);
        }
        SetLanguageFolder(WideView(Wide(folder_)));
    }
    // The settings have to be written before InitLanguageModule, which takes both languages from
    // them. A test that starts again runs the module exits in between, so that each start loads
    // its libraries afresh.
    void Start(int32_t interfaceLanguage, int32_t reportLanguage)
    {
        WriteSettingInt(WideView(u"UILanguage"), interfaceLanguage);
        WriteSettingInt(WideView(u"ReportsLanguage"), reportLanguage);
        InitLanguageModule();
    }
    std::string folder_;
};

const char* const kGerman = QV_GERMAN_TEST_BUNDLE;
const char* const kRussian = QV_RUSSIAN_TEST_BUNDLE;
const char* const kPolish = QV_POLISH_TEST_BUNDLE;
const char* const kArabic = QV_ARABIC_TEST_BUNDLE;

TEST_F(LanguageFolder, EveryIndexHasACodeAndALibraryPath)
{
    Install({});
    // Index 1 is English by right; 0, 15 and 0xFFFFFFFF lie outside the table of languages and get
    // the English code instead of an error.
    const struct {
        uint32_t index;
        const char16_t* code;
    } kCases[] = {{0, u"en"},  {1, u"en"},     {2, u"zh"},  {3, u"zh-tra"}, {6, u"de"},
                  {11, u"pt-br"}, {14, u"ar"}, {15, u"en"}, {0xFFFFFFFFu, u"en"}};
    for (const auto& c : kCases) {
        WCHAR code[kLanguageCodeCapacity] = {};
        GetLanguageCode(c.index, WideSpan(code));
        EXPECT_EQ(std::u16string(code), c.code) << c.index;
        WCHAR path[kPathCapacity] = {};
        GetLanguageLibraryPath(c.index, WideSpan(path));
        EXPECT_EQ(std::u16string(path), Wide(folder_) + u"lang\\quorvel_" + c.code + u"64.dll") << c.index;
    }
    // A program folder so deep that the name would be cut names no library.
    SetLanguageFolder(WideView(u"/" + std::u16string(250, u'x') + u"/"));
    // The buffer starts non-empty, so the check proves that the function clears it. The folder has
    // 252 characters and "lang\quorvel_de64.dll" adds 21, which makes 273.
    WCHAR path[kPathCapacity] = {u'x'};
    GetLanguageLibraryPath(6, WideSpan(path));
    EXPECT_EQ(path[0], 0);
}

TEST_F(LanguageFolder, WithoutAChosenLanguageTheInterfaceIsEnglish)
{
    Install({{"de", kGerman}});
    // Called directly and not through Start, so that neither language setting is written first.
    InitLanguageModule();
    EXPECT_EQ(InterfaceLanguageCode, 1);
    EXPECT_EQ(ReportLanguage, 1);
    EXPECT_NE(UiStringLibrary, nullptr);
    EXPECT_EQ(Ready(), u"Ready");
    EXPECT_EQ(RightToLeftUi, 0);
    EXPECT_NE(SharedResourceLibrary, nullptr);
}

// Any settings value gives a working language; one whose library is
// missing is English, and the value stays as the user left it.
TEST_F(LanguageFolder, AMissingLibraryOrAnUnknownIndexGivesEnglish)
{
    Install({{"ru", kRussian}});
    // 6, 8 and 14 are real languages whose libraries are not installed here; 0, 15, -3 and the
    // largest integer are no languages at all. Both kinds must end in English.
    const int32_t kValues[] = {6, 0, 15, -3, 2147483647, 14, 8};
    for (const int32_t value : kValues) {
        Start(value, value);
        EXPECT_EQ(InterfaceLanguageCode, 1) << value;
        EXPECT_EQ(ReportLanguage, 1) << value;
        EXPECT_EQ(Ready(), u"Ready") << value;
        EXPECT_EQ(RightToLeftUi, 0) << value;
        EXPECT_TRUE(IsNonCjkLanguage(false)) << value;
        EXPECT_EQ(ReadSettingInt(WideView(u"UILanguage"), -1), value) << "start-up leaves the setting alone";
        RunModuleExits();
    }
    // The two languages fall back separately: German is missing, so the interface is English,
    // while the installed Russian library still serves the reports.
    Start(6, 12);
    EXPECT_EQ(InterfaceLanguageCode, 1);
    EXPECT_EQ(ReportLanguage, 12);
    // The argument false turns to the report library, and true turns back to the interface
    // library.
    UseReportLanguage(false);
    EXPECT_EQ(Ready(), u"Готово");
}

// The shared library and the language libraries come from the program
// folder only: copies planted in the working folder are never loaded.
TEST_F(LanguageFolder, LibrariesInTheWorkingFolderAreNeverLoaded)
{
    // The shared library is left out, so the planted copy is the only file of that name a wrong
    // search could find.
    Install({}, false);
    const std::string working = qvtest::ConfigFolder() + "/working/";
    fs::create_directories(working + "lang");
    // A German library under the shared library's name is enough here, since the test asks only
    // whether the file gets loaded.
    fs::copy_file(kGerman, working + "qvshared64.dll");
    fs::copy_file(kGerman, working + "lang/quorvel_de64.dll");
    const fs::path before = fs::current_path();
    // The working folder changes just for the start and is put back before the checks, so that
    // later relative paths are not affected.
    fs::current_path(working);
    Start(6, 6);
    fs::current_path(before);
    EXPECT_EQ(SharedResourceLibrary, nullptr);
    // The variable alone could be null with the module still in the process, so the loader is
    // asked as well.
    EXPECT_EQ(GetModuleHandleW(u"qvshared64.dll"), nullptr);
    EXPECT_EQ(InterfaceLanguageCode, 1);
    EXPECT_EQ(Ready(), u"Ready");
    RunModuleExits();

    // Now both places hold a qvshared64.dll, and the path of the loaded module has to be the one
    // in the program folder.
    fs::copy_file(QV_BIN_DIR "/qvshared64.dll", folder_ + "qvshared64.dll");
    fs::current_path(working);
    Start(6, 6);
    fs::current_path(before);
    ASSERT_NE(SharedResourceLibrary, nullptr);
    WCHAR path[kPathCapacity] = {};
    GetModuleFileNameW(SharedResourceLibrary, path, kPathCapacity);
    EXPECT_EQ(fs::path(qvtest::Utf8(path)),
              fs::path(folder_ + "qvshared64.dll"));
}

TEST_F(LanguageFolder, OneLibraryServesBothLanguagesUntilTheyDifferAndExitFreesEachOnce)
{
    Install({{"ru", kRussian}, {"de", kGerman}});
    Start(12, 12);
    // The handle is kept to tell a reused library from a second one; the texts alone would look
    // the same.
    const HMODULE russian = UiStringLibrary;
    ASSERT_NE(russian, nullptr);
    UseReportLanguage(false);
    EXPECT_EQ(UiStringLibrary, russian) << "one library for both";
    UseReportLanguage(true);

    // The interface stays Russian and only the reports turn to German, so from here on two
    // language libraries are loaded at once.
    SetLanguages(12, 6);
    const HMODULE interfaceLibrary = UiStringLibrary;
    EXPECT_EQ(Ready(), u"Готово");
    UseReportLanguage(false);
    EXPECT_NE(UiStringLibrary, interfaceLibrary);
    EXPECT_EQ(Ready(), u"Bereit");
    UseReportLanguage(true);
    EXPECT_EQ(UiStringLibrary, interfaceLibrary);
    EXPECT_NE(GetModuleHandleW(u"quorvel_ru64.dll"), nullptr);
    EXPECT_NE(GetModuleHandleW(u"quorvel_de64.dll"), nullptr);

    RunModuleExits();
    // The variables must be cleared along with the libraries, or later text lookups would use a
    // freed handle.
    EXPECT_EQ(UiStringLibrary, nullptr);
    EXPECT_EQ(SharedResourceLibrary, nullptr);
    // A library freed too seldom would still be loaded; one freed twice
    // would have failed the second time and taken another's reference.
    EXPECT_EQ(GetModuleHandleW(u"quorvel_ru64.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"quorvel_de64.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"quorvel_en64.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleW(u"qvshared64.dll"), nullptr);
}

// Stands for a system that refuses the process layout.
bool RefuseLayout(uint32_t) { return false; }

TEST_F(LanguageFolder, ArabicReadsFromRightToLeftWhetherOrNotTheSystemTakesTheLayout)
{
    // The Polish library under the code "nl" gives index 4 a library of its own, so that case runs
    // in an installed left-to-right language and not in the English fallback.
    Install({{"ar", kArabic}, {"nl", kPolish}});
    const struct {
        int32_t interfaceLanguage;
        int32_t reportLanguage;
        uint8_t ui;
        // The expected flags follow the language alone and are the same in both passes, because
        // the program's own reading order must not depend on the system's answer.
        uint8_t reports;
    } kCases[] = {{14, 14, 1, 1}, {4, 14, 0, 1}, {14, 4, 1, 0}, {4, 4, 0, 0}};
    for (const bool refused : {false, true}) {
        SetProcessLayoutSetter(refused ? RefuseLayout : nullptr);
        for (const auto& c : kCases) {
            // In the pass without a refusing setter this puts the layout back to left-to-right, so
            // what is found after Start is that start's own doing.
            TrySetProcessDefaultLayout(refused ? LAYOUT_RTL : 0);
            Start(c.interfaceLanguage, c.reportLanguage);
            EXPECT_EQ(RightToLeftUi, c.ui) << c.interfaceLanguage << "/" << c.reportLanguage;
            EXPECT_EQ(RightToLeftReports, c.reports) << c.interfaceLanguage << "/" << c.reportLanguage;
            // 99 is neither of the two layouts expected below, so a call that reports success
            // without filling the value cannot pass as a match.
            uint32_t layout = 99;
            ASSERT_TRUE(TryGetProcessDefaultLayout(layout));
            // With the setter refusing, the process layout is not compared; that pass checks only
            // the two flags.
            if (!refused) {
                EXPECT_EQ(layout, c.ui ? static_cast<uint32_t>(LAYOUT_RTL) : 0u);
            }
            RunModuleExits();
        }
    }
}

// Japanese and Korean stand in copies of the Polish library.
TEST_F(LanguageFolder, TheScriptOfTheLanguageDecidesTheFontAndTheLineBreaks)
{
    Install({{"ja", kPolish}, {"ko", kPolish}, {"de", kGerman}});
    qvtest::PrepareProgram(u"quorvel");
    SetLanguageFolder(WideView(Wide(folder_)));
    ConnectProgram();
    const struct {
        int32_t interfaceLanguage;
        int32_t reportLanguage;
        bool nonCjk;
        bool nonCjkReport;
        // Japanese (8) is written without spaces between words; Korean (9) needs the same kind of
        // fonts but does have spaces, so the two questions get different answers. Language 3 has
        // no library here and so answers as English.
        bool withoutSpaces;
    } kCases[] = {{8, 6, false, true, true}, {9, 8, false, false, false}, {6, 9, true, false, false},
                  {3, 3, true, true, false}};
    for (const auto& c : kCases) {
        Start(c.interfaceLanguage, c.reportLanguage);
        EXPECT_EQ(IsNonCjkLanguage(false), c.nonCjk) << c.interfaceLanguage;
        // The dialog code asks through this service, and its answer has to agree with the direct
        // call for the interface language.
        EXPECT_EQ(GetDialogShellServices().IsNonCjkLanguage(), c.nonCjk) << c.interfaceLanguage;
        EXPECT_EQ(IsNonCjkLanguage(true), c.nonCjkReport) << c.reportLanguage;
        EXPECT_EQ(IsLanguageWithoutWordSpaces(false), c.withoutSpaces) << c.interfaceLanguage;
        RunModuleExits();
    }
}

TEST_F(LanguageFolder, PerLanguageListsGiveTheNumberOfTheLanguage)
{
    Install({{"de", kGerman}, {"ru", kRussian}, {"pl", kPolish}});
    // Both lists name German after an overlong first item. Cut at 263 characters, the first
    // becomes "ru:" with 260 sevens, which is no 32-bit number, and the second loses its ":".
    // Either one ends the search before "de:520" is reached.
    const std::u16string longItem = u"ru:" + std::u16string(300, u'7') + u";de:520";
    const std::u16string longCode = std::u16string(270, u'x') + u":1;de:520";
    const struct {
        int32_t language;
        std::u16string list;
        // 400 is the default passed below, so it stands for "nothing found". Codes match without
        // regard to case, but a hyphen counts: for German, "d-e:1;De:2" skips the first item and
        // gives 2.
        int32_t expected;
    } kCases[] = {
        {6, u"ru:600;de:520", 520},
        {12, u"ru:600;de:520", 600},
        {10, u"ru:600;de:520", 400},
        {6, u"RU:600;DE:520", 520},
        {12, u"RU:600;DE:520", 600},
        {10, u"RU:600;DE:520", 400},
        {6, u"ru:340;es:340;fr:340;de:340;pl:340", 340},
        {1, u"ru:340;es:340;fr:340;de:340;pl:340", 400},
        {1, u"en:300", 300},
        {6, u"d-e:1;De:2", 2},
        {0, u"ru:600", 400},
        // An empty item, a number that does not parse and an item without
        // ":" each end the search.
        {6, u"ru:600;;de:520", 400},
        {6, u"ru:abc;de:520", 400},
        {6, u"ru600;de:520", 400},
        {6, u"ru:600;de:520;", 520},
        {6, u";de:520", 400},
        {6, u"", 400},
        // Numbers: blanks around, a sign, the edges of 32 bits.
        {6, u"de: 520 ", 520},
        {6, u"de:-15", -15},
        {6, u"de:2147483647", 2147483647},
        {6, u"de:-2147483648", -2147483647 - 1},
        {6, u"de:2147483648", 400},
        {6, u"de:99999999999", 400},
        {6, u"de:", 400},
        // Items are cut at 263 characters.
        {6, longItem, 400},
        {6, longCode, 400},
    };
    // The language is set by a full start, so language 0 is looked up as English: it finds no "en"
    // in "ru:600" and gets the default.
    for (const auto& c : kCases) {
        Start(c.language, c.language);
        // The failure message shows at most the first 40 characters of the list, since the two
        // long ones would swamp it.
        EXPECT_EQ(GetValueForLanguage(false, 400, WideView(std::u16string_view(c.list))), c.expected)
            << c.language << " " << std::string(c.list.begin(), c.list.begin() + std::min<size_t>(c.list.size(), 40));
        RunModuleExits();
    }
    // The report's list follows the report language.
    Start(6, 12);
    // With German for the interface and Russian for the reports, the first argument alone decides
    // between 520 and 600.
    EXPECT_EQ(GetValueForLanguage(false, 400, WideView(u"ru:600;de:520")), 520);
    EXPECT_EQ(GetValueForLanguage(true, 400, WideView(u"ru:600;de:520")), 600);
}

TEST_F(LanguageFolder, LanguageNamesAreFoundInTheCurrentInterfaceLibrary)
{
    Install({{"de", kGerman}});
    Start(1, 1);
    // Upper and lower case do not matter. An unknown or empty name gives 1, which is also
    // English's own index, so a caller cannot tell the two apart by the result.
    const struct {
        const char16_t* name;
        int32_t index;
    } kEnglish[] = {{u"German", 6}, {u"ARABIC", 14}, {u"english", 1}, {u"portuguese (brazil)", 11},
                    {u"Deutsch", 1}, {u"Klingon", 1}, {u"", 1}};
    for (const auto& c : kEnglish) {
        EXPECT_EQ(FindLanguageByName(WideView(c.name)), c.index) << qvtest::Utf8(c.name);
    }
    // The names sit at consecutive ids after the base, so a language added at the end needs its
    // string at the matching id.
    for (int32_t i = 1; i <= kLastLanguage; ++i) {
        EXPECT_FALSE(qvtest::UiText(static_cast<uint32_t>(IDS_LANGUAGE_NAME_BASE + i)).empty()) << i;
    }
    RunModuleExits();
    Start(6, 6);
    EXPECT_EQ(FindLanguageByName(WideView(u"deutsch")), 6);
    // The German library lists the language as "Deutsch", so the English name is unknown there and
    // falls back to 1. A name saved under one interface language is not found under another.
    EXPECT_EQ(FindLanguageByName(WideView(u"German")), 1);
}

// The help is the one installed with the program; a file of that name in
// the temporary folder is never named, and nothing is put there.
TEST_F(LanguageFolder, TheHelpFileIsTheProgramFoldersOnly)
{
    Install({});
    WCHAR temp[kPathCapacity] = {};
    GetTempFolder(WideSpan(temp));
    // The same file name as the real help file, in the folder where it must not be looked for.
    const std::string planted =
        qvtest::Utf8(temp) + "quorvel.chm";
    for (const bool plant : {false, true}) {
        if (plant) qvtest::WriteFile(planted, "planted");
        for (const bool refresh : {false, true}) {
            // Cleared each time, so the path found afterwards comes from this call and not from
            // the previous round.
            HelpFilePath[0] = 0;
            PrepareHelpFile(refresh);
            EXPECT_EQ(std::u16string(HelpFilePath), Wide(folder_) + u"quorvel.chm");
            EXPECT_EQ(fs::exists(planted), plant);
            if (plant) {
                EXPECT_EQ(qvtest::ReadFile(planted), "planted");
            }
        }
    }
    // With the planted file gone, the last check can tell whether a start or a change of language
    // writes one.
    fs::remove(planted);
    Start(6, 6);
    SetLanguages(1, 12);
    EXPECT_EQ(std::u16string(HelpFilePath), Wide(folder_) + u"quorvel.chm");
    EXPECT_FALSE(fs::exists(planted));
}

// The started program, from the test's program folder.
class LanguageChange : public LanguageFolder {
protected:
    // Brings up the whole program in the order it needs: libraries and settings first, then the
    // wiring, the module initialisers and the main window, and last the messages left pending by
    // the start. Settings written any later would miss the initialisers.
    void StartProgram(int32_t interfaceLanguage, int32_t reportLanguage, bool german = true)
    {
        if (german) Install({{"de", kGerman}, {"ru", kRussian}, {"pl", kPolish}});
        else Install({{"ru", kRussian}, {"pl", kPolish}});
        WriteSettingInt(WideView(u"UILanguage"), interfaceLanguage);
        WriteSettingInt(WideView(u"ReportsLanguage"), reportLanguage);
        // Boxes and dialog answers are kept outside the fixture, so what an earlier test left is
        // dropped before the program starts.
        qvtest::SeenBoxes().clear();
        QvClearDialogAnswers();
        qvtest::PrepareProgram(u"quorvel");
        SetLanguageFolder(WideView(Wide(folder_)));
        ConnectProgram();
        RunModuleInitialisers(nullptr);
        ASSERT_TRUE(StartApplication(GetModuleHandleW(nullptr)));
        QvHostRunPending();
    }
    void TearDown() override
    {
        // The window goes first and its pending messages are run while the libraries are still
        // loaded; the base class frees them afterwards.
        if (MainWindow && IsWindow(MainWindow)) DestroyWindow(MainWindow);
        QvHostRunPending();
        UseCommandLineText(nullptr);
        LanguageFolder::TearDown();
    }
    // Counts the items of this one menu and does not enter submenus, for which GetMenuItemID
    // returns -1. A result of 2 shows an item that was added again without the old one being
    // removed.
    static int CountItems(HMENU menu, UINT id)
    {
        int n = 0;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) n += GetMenuItemID(menu, i) == id ? 1 : 0;
        return n;
    }
    // A search by command id goes down into submenus, so an item under Help is found from the menu
    // bar's handle. An item that is not there gives an empty text.
    static std::u16string ItemText(HMENU menu, UINT id)
    {
        WCHAR text[128] = {};
        GetMenuStringW(menu, id, text, 128, MF_BYCOMMAND);
        return text;
    }
};

// Without its library German would leave the program without a menu bar,
// and so without the way to the Options dialog: it starts in English.
TEST_F(LanguageChange, GermanWithoutItsLibraryStartsWithTheEnglishMenus)
{
    StartProgram(6, 6, false);
    EXPECT_EQ(ItemText(GetMenu(MainWindow), ID_HELP_ABOUT), u"&About Quorvel...");
    EXPECT_EQ(ItemText(GetSystemMenu(MainWindow, FALSE), ID_HELP_ABOUT), u"&About Quorvel...");
    // The fallback does not overwrite the choice, so German comes back once its library is
    // installed.
    EXPECT_EQ(ReadSettingInt(WideView(u"UILanguage"), -1), 6);
}

TEST_F(LanguageChange, TheReportLibraryServesUntilTheFramesNextMessage)
{
    StartProgram(6, 12);
    EXPECT_EQ(Ready(), u"Bereit");
    UseReportLanguage(false);
    EXPECT_EQ(Ready(), u"Готово");
    EXPECT_EQ(Ready(), u"Готово") << "until the frame hears of something";
    // WM_NULL asks for nothing, so the switch back to the interface library comes from the frame
    // receiving a message at all. Code that needs report texts therefore has to fetch them before
    // the frame gets its next message.
    SendMessageW(MainWindow, WM_NULL, 0, 0);
    EXPECT_EQ(Ready(), u"Bereit");
}

TEST_F(LanguageChange, AnInterfaceChangeBuildsTheMenusAgain)
{
    StartProgram(6, 6);
    EXPECT_EQ(ItemText(GetMenu(MainWindow), ID_HELP_ABOUT), u"Ü&ber Quorvel...");
    SetLanguages(12, 12);
    EXPECT_EQ(InterfaceLanguageCode, 12);
    EXPECT_EQ(ItemText(GetMenu(MainWindow), ID_HELP_ABOUT), u"&О программе Quorvel...");
    HMENU system = GetSystemMenu(MainWindow, FALSE);
    // The system menu outlives the change, and its About item has to be replaced, not joined by a
    // second one.
    EXPECT_EQ(CountItems(system, ID_HELP_ABOUT), 1);
    EXPECT_EQ(ItemText(system, ID_HELP_ABOUT), u"&О программе Quorvel...");
    EXPECT_EQ(ReadSettingInt(WideView(u"UILanguage"), -1), 12);
    EXPECT_EQ(ReadSettingInt(WideView(u"ReportsLanguage"), -1), 12);

    // The frame's English command.
    SendMessageW(MainWindow, WM_COMMAND, ID_TOOLS_ENGLISH_INTERFACE, 0);
    // The command goes the same way as SetLanguages: menu bar, system menu and stored setting all
    // change together.
    EXPECT_EQ(ItemText(GetMenu(MainWindow), ID_HELP_ABOUT), u"&About Quorvel...");
    EXPECT_EQ(CountItems(GetSystemMenu(MainWindow, FALSE), ID_HELP_ABOUT), 1);
    EXPECT_EQ(ReadSettingInt(WideView(u"UILanguage"), -1), 1);
}

TEST_F(LanguageChange, AReportOnlyChangeWritesBothSettingsAndKeepsTheMenu)
{
    StartProgram(10, 10);
    HMENU menu = GetMenu(MainWindow);
    ASSERT_NE(menu, nullptr);
    // Both settings are overwritten behind the program's back. Reading 10 and 6 afterwards proves
    // that SetLanguages writes both, even though the interface language did not change.
    WriteSettingInt(WideView(u"UILanguage"), 3);
    WriteSettingInt(WideView(u"ReportsLanguage"), 3);
    SetLanguages(10, 6);
    // The same handle, not just the same texts: the menu bar must not be built again when only the
    // report language changes.
    EXPECT_EQ(GetMenu(MainWindow), menu);
    EXPECT_EQ(MainMenu, menu);
    EXPECT_EQ(ItemText(menu, ID_HELP_ABOUT), u"&O programie Quorvel...");
    EXPECT_EQ(ReadSettingInt(WideView(u"UILanguage"), -1), 10);
    EXPECT_EQ(ReadSettingInt(WideView(u"ReportsLanguage"), -1), 6);
    EXPECT_EQ(ReportLanguage, 6);
}

// The program's resources by kind, id and library: each one is in the
// library as built.
TEST(ResourceInventory, EveryEntryResolvesInItsLibrary)
{
    // The libraries are loaded directly, without a program folder or a started program, so this
    // checks the built files themselves.
    HMODULE english = qvtest::LoadEnglishBundle();
    HMODULE shared = LoadLibraryW(Wide(QV_BIN_DIR "/qvshared64.dll").c_str());
    ASSERT_NE(english, nullptr);
    ASSERT_NE(shared, nullptr);
    // An empty inventory would let the loop below pass without checking anything.
    ASSERT_FALSE(ResourceInventory().empty());
    for (const ResourceInventoryEntry& entry : ResourceInventory()) {
        HMODULE library = entry.library == ResourceLibrary::Interface ? english : shared;
        LPCWSTR name = MAKEINTRESOURCEW(entry.id);
        bool found = false;
        switch (entry.kind) {
        case ResourceKind::String: {
            // Strings are stored in blocks of sixteen, so finding the block would not prove that
            // this id has a text. LoadStringW returns 0 for a missing string and for an empty one.
            WCHAR text[kNameCapacity] = {};
            found = LoadStringW(library, static_cast<UINT>(entry.id), text, kNameCapacity) > 0;
            break;
        }
        // Only the template is looked up; creating the dialog would need its window procedure.
        case ResourceKind::Dialog: found = FindResourceW(library, name, RT_DIALOG) != nullptr; break;
        case ResourceKind::Menu: {
            HMENU menu = LoadMenuW(library, name);
            found = menu != nullptr;
            // A menu that belongs to no window is not freed by the system, so it is destroyed
            // here.
            if (menu) DestroyMenu(menu);
            break;
        }
        case ResourceKind::Accelerators: {
            HACCEL table = LoadAcceleratorsW(library, name);
            found = table != nullptr;
            if (table) DestroyAcceleratorTable(table);
            break;
        }
        // Cursors and icons loaded by these calls are shared and stay with the system, so unlike
        // the menu and the accelerator table they are not destroyed.
        case ResourceKind::Cursor: found = LoadCursorW(library, name) != nullptr; break;
        case ResourceKind::Icon: found = LoadIconW(library, name) != nullptr; break;
        case ResourceKind::Bitmap: found = FindResourceW(library, name, RT_BITMAP) != nullptr; break;
        case ResourceKind::SharedFile:
            found = FindResourceW(library, name, MAKEINTRESOURCEW(RT_QV_SHARED_FILE)) != nullptr;
            break;
        }
        // Also fails for a kind that the switch does not handle, because found then keeps its
        // initial false.
        EXPECT_TRUE(found) << "resource " << entry.id << " of kind " << static_cast<int>(entry.kind);
    }
    FreeLibrary(shared);
    FreeLibrary(english);
}

} // namespace
