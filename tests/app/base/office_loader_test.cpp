// The Office library loader: what it binds, that it loads only the library
// beside the program, what a failed load shows and leaves, and workbooks
// through the bound entry points, checked against what LibreOffice read and
// wrote.
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/dialog_keyboard.h"
#include "app/base/module_exit.h"
#include "app/base/office_loader.h"
#include "app/base/program_folders.h"
#include "app/base/temp_paths.h"
#include "common/storage_fixture.h"
#include "english_strings.h"
#include "platform/core.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"
#include "lang/base_ids.h"

namespace {

using qvtest::ReadFile;
using qvtest::WriteFile;

// The texts of the message boxes shown, in order. It is global because the dialog callback is a
// plain function; SetUp empties it.
std::vector<std::u16string> g_boxes;

// Runs while the box is open, which is the one time its text can be read. Win32 gives the text
// control of a message box the id 0xFFFF.
void LookAtBox(HWND box, void*)
{
    WCHAR buffer[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, buffer, 1024);
    g_boxes.emplace_back(buffer);
}

// One reported cell, either a text or a number. The defaults of value and kind mark a text, and
// since == compares all members, a number delivered as text fails even when row and column agree.
struct Cell {
    INT row;
    INT column;
    std::u16string text; // texts
    double value = 0;    // numbers
    INT kind = -1;       // QV_CELL_ kind of a number, -1 for a text
    bool operator==(const Cell&) const = default;
};
// Filled by the two callbacks in the order of their calls, so comparing it with a list also checks
// the order of the cells.
std::vector<Cell> g_cells;

// The text is copied into the Cell, so the record does not depend on the library's buffer after
// the callback returns.
INT TextCell(INT row, INT column, LPCWSTR text)
{
    g_cells.push_back({row, column, text});
    return 1;
}

INT ValueCell(INT row, INT column, double value, INT kind)
{
    g_cells.push_back({row, column, u"", value, kind});
    return 1;
}

// The folder comes with its trailing separator; callers append a file name directly.
std::u16string ProgramFolder()
{
    WCHAR folder[kPathCapacity + 1] = {};
    GetProgramFolder(WideSpan(folder));
    return folder;
}

std::u16string WorkFolder()
{
    WCHAR folder[kPathCapacity + 1] = {};
    GetTempFolder(WideSpan(folder));
    return folder;
}

// Turns each UTF-16 unit into one char, which is right for ASCII text only; the test folders must
// have such names.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class OfficeLoaderTest : public qvtest::EnglishStrings {
protected:
    // The lists are globals that outlive a test, so they are emptied here before anything can add
    // to them.
    void SetUp() override
    {
        EnglishStrings::SetUp();
        QvClearDialogAnswers();
        g_boxes.clear();
        g_cells.clear();
        InitFileModule();
    }
    void TearDown() override
    {
        // An answer still queued means that a box the test expected did not appear. The queue is
        // cleared after the check so that it cannot answer a box of the next test.
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "every box was shown";
        QvClearDialogAnswers();
        // A null name takes back a fault that was set but not used up, so that the next test can
        // load the library.
        QvFailOfficeModuleLoad(nullptr);
        RunModuleExits();
        EnglishStrings::TearDown();
    }
    // Looks at the record as an array of pointers, which works as long as OfficeEntryPoints holds
    // nothing but pointers. The module handle is checked as well, because cleared entries alone
    // would not show that the library was released.
    static void ExpectNothingBound()
    {
        const OfficeEntryPoints& e = GetOfficeEntryPoints();
        const void* const* slots = reinterpret_cast<const void* const*>(&e);
        for (size_t i = 0; i < sizeof e / sizeof(void*); ++i) EXPECT_EQ(slots[i], nullptr) << i;
        EXPECT_FALSE(IsOfficeLibraryLoaded());
        EXPECT_EQ(GetModuleHandleW(QV_OFFICE_LIBRARY_NAME), nullptr);
    }
    // Only builds the name; the folder comes into being when a file is written to it.
    static std::string Scratch(const std::string& name)
    {
        return qvtest::ConfigFolder() + "/office/" + name;
    }
};

TEST_F(OfficeLoaderTest, BindsAllSixteenOnceFromTheProgramFolder)
{
    ASSERT_TRUE(EnsureOfficeLibraryLoaded(true, IDS_OFFICE_EXCEL_IMPORT_FAILED));
    const OfficeEntryPoints& e = GetOfficeEntryPoints();
    const void* const* slots = reinterpret_cast<const void* const*>(&e);
    // An ASSERT, because the loop below reads 16 slots through the cast pointer and would run past
    // a smaller record.
    ASSERT_EQ(sizeof e / sizeof(void*), 16u);
    for (size_t i = 0; i < 16; ++i) EXPECT_NE(slots[i], nullptr) << i;
    EXPECT_EQ(GetOfficeLibraryVersion(), static_cast<uint32_t>(e.GetLibVersion()));
    EXPECT_GT(GetOfficeLibraryVersion(), 0u);
    // GetModuleHandleW does not raise the load count, so this look at the module does not keep it
    // loaded past the release below.
    const HMODULE module = GetModuleHandleW(QV_OFFICE_LIBRARY_NAME);
    ASSERT_NE(module, nullptr);
    WCHAR path[kPathCapacity + 1] = {};
    GetModuleFileNameW(module, path, kPathCapacity);
    EXPECT_EQ(std::u16string(path), ProgramFolder() + QV_OFFICE_LIBRARY_NAME);

    // A second operation of the run neither loads nor binds again: one
    // release frees the one load.
    const auto first = e.EnumCells;
    // Since e is a reference to the record itself, a second binding would be seen through it.
    // Neither another message id nor a direct call of LoadOfficeLibrary may add a load.
    EXPECT_TRUE(EnsureOfficeLibraryLoaded(false, IDS_OFFICE_EXCEL_EXPORT_FAILED));
    EXPECT_TRUE(LoadOfficeLibrary(WideView(QV_OFFICE_LIBRARY_NAME)));
    EXPECT_EQ(e.EnumCells, first);
    // One release follows three successful calls; had each of them loaded the module, it would
    // still be there afterwards.
    FreeOfficeLibrary();
    ExpectNothingBound();
}

TEST_F(OfficeLoaderTest, AFailedLoadShowsTheCallersMessageLeavesNothingAndIsRetried)
{
    // The first, a middle and the last export missing, then no library.
    for (const char* missing : {"GetLibVersion", "EnumCells", "extractFileFromPackage", ""}) {
        SCOPED_TRACE(missing);
        g_boxes.clear();
        // Names the export that is to be missing; the empty name stands for the whole library.
        QvFailOfficeModuleLoad(missing);
        // The answers are queued before the call because the box is modal and the call returns
        // only after it is closed. They run in this order: a message box is expected, its text is
        // recorded, then OK is pressed.
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerCall(LookAtBox, nullptr);
        QvAnswerPress(IDOK);
        EXPECT_FALSE(EnsureOfficeLibraryLoaded(true, IDS_OFFICE_EXCEL_EXPORT_FAILED));
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0], u"The Excel workbook cannot be written: the Office library qvbridge64.dll could "
                              u"not be loaded.");
        // When an export is missing, the entries already found must be cleared too, or callers
        // could use a half-filled record.
        ExpectNothingBound();
        // The next operation tries again, and the fault struck only once.
        EXPECT_TRUE(EnsureOfficeLibraryLoaded(true, IDS_OFFICE_EXCEL_EXPORT_FAILED));
        // Without this release the next round would find the library loaded and never meet its
        // fault.
        FreeOfficeLibrary();
    }
    // A message id without text shows nothing.
    QvFailOfficeModuleLoad("");
    EXPECT_FALSE(EnsureOfficeLibraryLoaded(true, 0));
}

TEST_F(OfficeLoaderTest, LibrariesPlantedInTheCurrentAndWorkFoldersAreNeverLoaded)
{
    const std::string current = Scratch("current");
    WriteFile(current + "/qvbridge64.dll", "planted");
    // The planted file is a candidate only if its folder really is the current one, so the test
    // stops if the change fails.
    ASSERT_EQ(chdir(current.c_str()), 0);
    const std::string work = Narrow(WorkFolder());
    WriteFile(work + "qvbridge64.dll", "planted too");
    // Listed after the planting, so a later difference can come only from what the loader adds; -A
    // includes dot files.
    const std::string before = qvtest::RunProgram({"ls", "-A", work});

    // Names with a folder are refused outright.
    for (const std::u16string& name :
         {std::u16string(u"./qvbridge64.dll"), qvtest::Wide(current) + u"/qvbridge64.dll", WorkFolder() + u"qvbridge64.dll",
          std::u16string(u"..\\qvbridge64.dll"), std::u16string(u"C:qvbridge64.dll")}) {
        // The list holds the real paths of both planted files, and further forms with a backslash
        // and with a drive colon, so that no kind of folder separator gets through.
        EXPECT_FALSE(LoadOfficeLibrary(WideView(name))) << Narrow(name);
        ExpectNothingBound();
    }
    // The bare name matches the planted files as well; the module path below shows which of the
    // three was taken.
    ASSERT_TRUE(EnsureOfficeLibraryLoaded(false, IDS_OFFICE_EXCEL_IMPORT_FAILED));
    WCHAR path[kPathCapacity + 1] = {};
    GetModuleFileNameW(GetModuleHandleW(QV_OFFICE_LIBRARY_NAME), path, kPathCapacity);
    EXPECT_EQ(std::u16string(path), ProgramFolder() + QV_OFFICE_LIBRARY_NAME);
    // Nothing copied into the work folder, the planted files as they were.
    EXPECT_EQ(qvtest::RunProgram({"ls", "-A", work}), before);
    EXPECT_EQ(ReadFile(current + "/qvbridge64.dll"), "planted");
    EXPECT_EQ(ReadFile(work + "qvbridge64.dll"), "planted too");
}

TEST_F(OfficeLoaderTest, PlainTextsComeBackAsWrittenAndAsLibreOfficeReadThem)
{
    ASSERT_TRUE(EnsureOfficeLibraryLoaded(false, IDS_OFFICE_EXCEL_EXPORT_FAILED));
    const OfficeEntryPoints& e = GetOfficeEntryPoints();
    const std::u16string path = qvtest::Wide(Scratch("plain.xlsx"));
    // Creates the office folder, which the library needs to put the workbook in; nothing else in
    // this test makes it.
    WriteFile(Scratch(".keep"), "");
    // A last argument of 1 opens the file for writing, 0 for reading. The other calls take no
    // handle, so they act on the one workbook open at the time.
    ASSERT_EQ(e.OpenExcel2007File(path.c_str(), 1), QV_OFFICE_OK);
    e.Excel2007WriteColumnWidth(1, 12);
    e.Excel2007WriteLabel(0, 0, u"Label", QV_LABEL_HEADER);
    e.Excel2007WriteLabel(0, 1, u"Number", QV_LABEL_HEADER);
    // Texts as they are meant: the library escapes them.
    const char16_t* const texts[] = {u"a<b", u"R&D", u"&amp;", u"x > y"};
    const double numbers[] = {1.5, -2.25, 1000000, 0.001};
    for (INT i = 0; i < 4; ++i) {
        // Row 0 holds the headers, so the data starts in row 1. The last label is bold to show
        // that a format leaves the text as it is.
        e.Excel2007WriteLabel(i + 1, 0, texts[i], i == 3 ? QV_LABEL_BOLD : QV_LABEL_PLAIN);
        e.Excel2007WriteDouble(i + 1, 1, numbers[i], QV_DECIMALS_GENERAL);
    }
    // The workbook must be closed before the same path is opened for reading.
    ASSERT_EQ(e.CloseExcel2007File(), QV_OFFICE_OK);

    ASSERT_EQ(e.OpenExcel2007File(path.c_str(), 0), QV_OFFICE_OK);
    INT count = 0;
    ASSERT_EQ(e.EnumCells(u"Sheet1", TextCell, ValueCell, &count), QV_OFFICE_OK);
    e.CloseExcel2007File();
    std::vector<Cell> expected = {{0, 0, u"Label"}, {0, 1, u"Number"}};
    for (INT i = 0; i < 4; ++i) {
        expected.push_back({i + 1, 0, texts[i]});
        expected.push_back({i + 1, 1, u"", numbers[i], QV_CELL_NUMBER});
    }
    EXPECT_EQ(g_cells, expected);
    // Two headers and four rows of two cells.
    EXPECT_EQ(count, 10);

    // plain_libreoffice.csv: `soffice --headless --convert-to
    // 'csv:Text - txt - csv (StarCalc):44,34,76,1'` of this workbook, made
    // once.
    EXPECT_EQ(ReadFile(QV_TEST_DATA_DIR "/office/plain_libreoffice.csv"),
              "\"Label\",\"Number\"\n\"a<b\",1.5\n\"R&D\",-2.25\n\"&amp;\",1000000\n\"x > y\",0.001\n");
}

TEST_F(OfficeLoaderTest, AWorkbookSavedByLibreOfficeReadsThroughEnumCells)
{
    // libreoffice_book.xlsx: LibreOffice's save of a sheet "Data" holding a
    // number, a date (2024-02-29, serial 45351 as Python's date difference
    // from 1899-12-30 counts it) and a text with "<" and "&".
    ASSERT_TRUE(EnsureOfficeLibraryLoaded(false, IDS_OFFICE_EXCEL_IMPORT_FAILED));
    const OfficeEntryPoints& e = GetOfficeEntryPoints();
    const std::u16string path = qvtest::Wide(QV_TEST_DATA_DIR "/office/libreoffice_book.xlsx");
    ASSERT_EQ(e.OpenExcel2007File(path.c_str(), 0), QV_OFFICE_OK);
    INT count = 0;
    // The unknown sheet must not deliver any cell: g_cells is not emptied before the next call, so
    // a stray one would spoil the comparison at the end.
    EXPECT_EQ(e.EnumCells(u"Missing", TextCell, ValueCell, &count), QV_OFFICE_BAD_SHEET);
    ASSERT_EQ(e.EnumCells(u"Data", TextCell, ValueCell, &count), QV_OFFICE_OK);
    e.CloseExcel2007File();
    // The date arrives as its serial number through the number callback; just the kind tells it
    // from a plain number.
    const std::vector<Cell> expected = {{0, 0, u"Weight"},
                                        {0, 1, u"Visit"},
                                        {0, 2, u"Note"},
                                        {1, 0, u"", 72.25, QV_CELL_NUMBER},
                                        {1, 1, u"", 45351, QV_CELL_DATE},
                                        {1, 2, u"a<b & R&D"}};
    EXPECT_EQ(g_cells, expected);
}

} // namespace
