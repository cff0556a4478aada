// The Office library as the program reaches it: loaded by name, its entry
// points found by name, workbooks read cell by cell and written whole.
// Packages we write are checked by light peers: Python's zipfile for the
// archive, xmllint for every XML part and for the styles the cells point
// to. The hand-made workbooks under data/ come from data/make_packages.py.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_folder.h"
#include "platform/core.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/office.h"
#include "platform/testing.h"

namespace {

// Runs the command through the shell and gives back what it printed on standard output. The exit
// status from pclose is dropped, so a caller that needs it has the shell print it with echo $?,
// and one that needs error messages adds 2>&1. If the pipe can't be opened the result is empty,
// the same as for a command that printed nothing.
std::string Capture(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Widens char by char, with no UTF-8 decoding, so it is right for ASCII text alone. Test paths
// passed through here must therefore be ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string Data(const std::string& name) { return std::string(QV_TEST_DATA_DIR) + "/" + name; }

// Creates just the office folder, and does nothing if it is there. Tests that keep files in a
// subfolder, such as kept/, create that themselves. Files outlive the test that wrote them, so
// each test uses names of its own.
std::string Scratch(const std::string& name)
{
    const std::string folder = qvtest::ConfigFolder() + "/office";
    std::filesystem::create_directories(folder);
    return folder + "/" + name;
}

// The 16 entry points, bound as the program's loader binds them.
struct Office {
    HMODULE module = nullptr;
    OpenExcel2007FileProc open = nullptr;
    CloseExcel2007FileProc close = nullptr;
    Excel2007WriteColumnWidthProc width = nullptr;
    Excel2007WriteLabelProc label = nullptr;
    Excel2007WriteDoubleProc number = nullptr;
    Excel2007WriteFormulaDoubleProc formula = nullptr;
    EnumWorksheetsProc sheets = nullptr;
    EnumCellsProc cells = nullptr;
    extractFileFromPackageProc extract = nullptr;

    // T is deduced from the slot, so the field's declared type decides the signature. The detour
    // through void (*)() avoids compiler warnings about casting between unlike function types. A
    // failed ASSERT returns from Bind alone, so SetUp goes on and every absent name gets reported.
    template <typename T>
    void Bind(T& slot, const char* name)
    {
        slot = reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
        ASSERT_NE(slot, nullptr) << name;
    }

    // The module has to be loaded first, because Bind looks each name up in it.
    void SetUp()
    {
        module = LoadLibraryW(QV_OFFICE_LIBRARY_NAME);
        ASSERT_NE(module, nullptr);
        Bind(open, "OpenExcel2007File");
        Bind(close, "CloseExcel2007File");
        Bind(width, "Excel2007WriteColumnWidth");
        Bind(label, "Excel2007WriteLabel");
        Bind(number, "Excel2007WriteDouble");
        Bind(formula, "Excel2007WriteFormulaDouble");
        Bind(sheets, "EnumWorksheets");
        Bind(cells, "EnumCells");
        Bind(extract, "extractFileFromPackage");
    }
};

// One record serves both callbacks. A text cell has kind -1 and value 0; a value cell has empty
// text and the kind the library reported. In the expected tables 0 goes with plain numbers, 1 with
// dates and 2 with times.
struct Cell {
    int row;
    int column;
    std::u16string text; // text cells
    double value;        // value cells
    int kind;            // -1 for text
    // Values are compared by their bytes, not with ==. That tells -0.0 from 0.0 and demands that a
    // double survive the round trip to its last bit, with no tolerance.
    bool operator==(const Cell& other) const
    {
        return row == other.row && column == other.column && text == other.text && kind == other.kind &&
               std::memcmp(&value, &other.value, sizeof value) == 0;
    }
};

// The callbacks take no context argument, so what they collect has to live in globals. The fixture
// empties both lists before each test; a test that reads several workbooks must empty them itself
// between reads, because the callbacks only append.
std::vector<Cell> g_cells;
std::vector<std::u16string> g_sheetNames;

// The text is copied into the record, so nothing depends on the library's pointer after the
// return. The value is set to 0 because operator== compares it for text cells too.
INT TakeText(INT row, INT column, LPCWSTR text)
{
    g_cells.push_back({row, column, text, 0, -1});
    return 1;
}

INT TakeValue(INT row, INT column, double value, INT kind)
{
    g_cells.push_back({row, column, u"", value, kind});
    return 1;
}

INT TakeSheet(LPCWSTR name)
{
    g_sheetNames.emplace_back(name);
    return 1;
}

// googletest finds this by argument-dependent lookup and uses it in failure messages. Text is
// narrowed unit by unit, so characters beyond ASCII print wrongly, and two values that differ in
// their last bits may print alike.
void PrintTo(const Cell& cell, std::ostream* out)
{
    *out << "(" << cell.row << "," << cell.column << " kind " << cell.kind << " value " << cell.value << " text "
         << std::string(cell.text.begin(), cell.text.end()) << ")";
}

// Gives each test a freshly bound library and empty result lists.
class OfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_cells.clear();
        g_sheetNames.clear();
        office.SetUp();
    }
    void TearDown() override
    {
        // Closes a workbook that a failed ASSERT may have left open, so the next test doesn't
        // inherit it. With nothing open the call just answers QV_OFFICE_FAILED, which is ignored
        // here. It must come before FreeLibrary, since the function pointer leads into the module.
        office.close();
        if (office.module) FreeLibrary(office.module);
    }

    // All cells of the first sheet, and the code of EnumCells.
    INT ReadFirstSheet(const std::string& path, std::u16string sheet = u"")
    {
        // The second argument selects the mode: 0 opens a workbook for reading, 1 starts one for
        // writing.
        const INT opened = office.open(Wide(path).c_str(), 0);
        // A failed open hands back its own code without a close. The caller thus gets a single
        // code, whether opening or enumerating went wrong.
        if (opened != 0) return opened;
        EXPECT_EQ(office.sheets(TakeSheet), 0);
        // Takes the first name in the global list, so a name left from an earlier workbook would
        // be picked instead. This is why loops over files clear g_sheetNames.
        if (sheet.empty() && !g_sheetNames.empty()) sheet = g_sheetNames[0];
        INT count = -1;
        // The code is held until after the close, so a sheet that fails halfway still leaves no
        // workbook open.
        const INT code = office.cells(sheet.c_str(), TakeText, TakeValue, &count);
        EXPECT_EQ(office.close(), 0);
        return code;
    }

    Office office;
};

TEST(OfficeModule, LoadsByBareNameOrFromTheProgramFolderOnly)
{
    HMODULE bare = LoadLibraryW(u"qvbridge64.dll");
    ASSERT_NE(bare, nullptr);
    // Module names match without regard to case, and the .dll ending may be left out. Each
    // spelling must yield the same handle, not a second copy.
    EXPECT_EQ(LoadLibraryW(u"QVBRIDGE64"), bare);
    WCHAR program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    std::u16string folder(program);
    // Cuts the program's path after its last separator of either kind, keeping the separator, so
    // the library name can be appended directly.
    folder.resize(folder.find_last_of(u"\\/") + 1);
    EXPECT_EQ(LoadLibraryW((folder + u"qvbridge64.dll").c_str()), bare);
    EXPECT_EQ(GetModuleHandleW(u"qvbridge64.dll"), bare);
    // A file of that name elsewhere is nobody's Office library.
    const std::string planted = qvtest::WriteFile(Scratch("elsewhere/qvbridge64.dll"), "MZ planted");
    EXPECT_EQ(LoadLibraryW(Wide(planted).c_str()), nullptr);
    // Loads are counted. Three succeeded above: the bare name, the upper-case one and the full
    // path. GetModuleHandleW adds no reference and the planted file never loaded, so three
    // releases balance the count.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(bare));
}

TEST(OfficeModule, AnswersItsSixteenNamesExactly)
{
    HMODULE module = LoadLibraryW(QV_OFFICE_LIBRARY_NAME);
    ASSERT_NE(module, nullptr);
    const char* names[] = {"GetLibVersion", "OpenExcel2007File", "CloseExcel2007File", "Excel2007WriteColumnWidth",
                           "Excel2007WriteLabel", "Excel2007WriteDouble", "Excel2007WriteFormulaDouble",
                           "EnumWorksheets", "EnumCells", "pptxReplaceImage", "docxCreateFromHTML", "docxAppendHTML",
                           "docxInsertPicture", "docxInsertSectionBreak", "docxSetPageOrientation",
                           "extractFileFromPackage"};
    for (const char* name : names) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    // Export names, unlike module names, are case-sensitive, so the first two must miss. The last
    // two exist in Windows or Wine but are no part of this library, and a lookup must not fall
    // through to them.
    for (const char* name : {"getlibversion", "DocxCreateFromHTML", "GetProcAddress", "wine_get_version"}) {
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    auto version = reinterpret_cast<GetLibVersionProc>(reinterpret_cast<void (*)()>(GetProcAddress(module, "GetLibVersion")));
    EXPECT_GT(version(), 0);
    FreeLibrary(module);
}

TEST(OfficeModule, TestFaultTakesAnExportOrTheWholeLoadOnce)
{
    // The fault is armed before the load it is to affect. The load itself then succeeds and one
    // export is absent, while its neighbour still resolves.
    QvFailOfficeModuleLoad("docxAppendHTML");
    HMODULE lacking = LoadLibraryW(QV_OFFICE_LIBRARY_NAME);
    ASSERT_NE(lacking, nullptr);
    EXPECT_EQ(GetProcAddress(lacking, "docxAppendHTML"), nullptr);
    EXPECT_NE(GetProcAddress(lacking, "docxCreateFromHTML"), nullptr);
    FreeLibrary(lacking);

    QvFailOfficeModuleLoad("");
    EXPECT_EQ(LoadLibraryW(QV_OFFICE_LIBRARY_NAME), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // Struck once: the next load is whole again.
    HMODULE whole = LoadLibraryW(QV_OFFICE_LIBRARY_NAME);
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(GetProcAddress(whole, "docxAppendHTML"), nullptr);
    FreeLibrary(whole);
}

// What the format's rules make of each cell of data/cells.xlsx: shared,
// rich and inline strings, booleans and errors as texts, built-in and custom
// date and time formats, cells without references.
TEST_F(OfficeTest, EnumCellsGivesEveryKindOfCell)
{
    ASSERT_EQ(ReadFirstSheet(Data("cells.xlsx")), 0);
    EXPECT_EQ(g_sheetNames, (std::vector<std::u16string>{u"Data & more", u"Second"}));
    // Rows and columns count from 0, so {4, 26} is cell AA5. The kind follows the cell's number
    // format, not the size of the value: 1.5 arrives as a time, 2.5 as a number. A date with a
    // time of day stays kind 1, as 43831.5, noon on 2020-01-01, shows.
    const std::vector<Cell> expected = {
        {0, 0, u"plain", 0, -1},        {0, 1, u"rich text", 0, -1},  {0, 2, u"inline", 0, -1},
        {0, 3, u"a\rb", 0, -1},         {1, 0, u"", 0.1, 0},          {1, 1, u"", 1, 1},
        {1, 2, u"", 0.75, 2},           {1, 3, u"", 61, 1},           {1, 4, u"", 1.5, 2},
        {1, 5, u"", 2.5, 0},            {1, 6, u"", -3, 0},           {1, 7, u"", 0.25, 2},
        {1, 8, u"", 43831.5, 1},        {3, 0, u"TRUE", 0, -1},       {3, 1, u"FALSE", 0, -1},
        {3, 2, u"#DIV/0!", 0, -1},      {3, 3, u"plainx", 0, -1},     {3, 4, u"", 1.0 / 3.0, 0},
        {4, 26, u"", 1e300, 0},
    };
    EXPECT_EQ(g_cells, expected);
}

TEST_F(OfficeTest, DatesOfThe1904SystemArriveOnThe1900System)
{
    ASSERT_EQ(ReadFirstSheet(Data("cells1904.xlsx")), 0);
    std::vector<std::pair<int, double>> dates;
    for (const Cell& cell : g_cells) {
        // Keeps dates and times in order of arrival. Dates are expected 1462 days later than their
        // 1904 serial: 1463 stands for day 1, 1523 for day 61 and 45293.5 for 43831.5. Times get
        // no shift, not even 1.5, which is more than a day.
        if (cell.kind == 1 || cell.kind == 2) dates.emplace_back(cell.kind, cell.value);
    }
    // Day 0 of 1904 is day 1462 of 1900; times of day stay as they are.
    EXPECT_EQ(dates, (std::vector<std::pair<int, double>>{
                         {1, 1463}, {2, 0.75}, {1, 1523}, {2, 1.5}, {2, 0.25}, {1, 45293.5}}));
}

// Workbooks that Calc saved from data/calc.fods (null date 1899-12-30 and
// 1904-01-01): a rich-text string, a date, a time, a boolean, a number.
TEST_F(OfficeTest, WorkbooksSavedByCalcReadToTheirKindsAndValues)
{
    // Both files must give the same cells. 2020-01-01 is day 42369 in the 1904 system, and adding
    // 1462 gives the 43831 expected for either file.
    for (const char* file : {"calc1900.xlsx", "calc1904.xlsx"}) {
        g_cells.clear();
        g_sheetNames.clear();
        ASSERT_EQ(ReadFirstSheet(Data(file)), 0) << file;
        EXPECT_EQ(g_sheetNames, std::vector<std::u16string>{u"Calc"});
        // 2020-01-01 is day 43831 of the 1900 system.
        const std::vector<Cell> expected = {
            {0, 0, u"name", 0, -1},     {0, 1, u"when", 0, -1}, {0, 2, u"time", 0, -1},
            {0, 3, u"flag", 0, -1},     {0, 4, u"value", 0, -1}, {1, 0, u"rich text", 0, -1},
            {1, 1, u"", 43831, 1},      {1, 2, u"", 0.75, 2},   {1, 3, u"TRUE", 0, -1},
            {1, 4, u"", 0.1, 0},
        };
        EXPECT_EQ(g_cells, expected) << file;
    }
}

TEST_F(OfficeTest, BadInputFailsWithItsCode)
{
    struct Case {
        const char* file;
        INT code;
    } cases[] = {
        {"no_such_file.xlsx", QV_OFFICE_NO_FILE},
        {"not_zip.xlsx", QV_OFFICE_DAMAGED},
        {"truncated.xlsx", QV_OFFICE_DAMAGED},
        {"traversal.xlsx", QV_OFFICE_DAMAGED},
        {"absolute.xlsx", QV_OFFICE_DAMAGED},
        {"bomb.xlsx", QV_OFFICE_DAMAGED},
        {"cycle_sheet.xlsx", QV_OFFICE_DAMAGED},
        {"cycle_rels.xlsx", QV_OFFICE_DAMAGED},
        {"outside.xlsx", QV_OFFICE_DAMAGED},
        {"not_xml.xlsx", QV_OFFICE_DAMAGED},
        {"entities.xlsx", QV_OFFICE_DAMAGED},
        {"bad_string_index.xlsx", QV_OFFICE_DAMAGED},
        {"bad_reference.xlsx", QV_OFFICE_DAMAGED},
    };
    // The table doesn't say whether open or EnumCells reports the damage; ReadFirstSheet returns
    // whichever code came first. Cells delivered before a failure stay in g_cells, which is what
    // the entity check looks through, so the list is emptied for each file.
    for (const Case& c : cases) {
        g_cells.clear();
        g_sheetNames.clear();
        EXPECT_EQ(ReadFirstSheet(Data(c.file)), c.code) << c.file;
        // Nothing of an entity's expansion reaches the program.
        for (const Cell& cell : g_cells) EXPECT_EQ(cell.text.find(u"aaaa"), std::u16string::npos) << c.file;
    }
    EXPECT_EQ(ReadFirstSheet(Data("cells.xlsx"), u"No such sheet"), QV_OFFICE_BAD_SHEET);
    // Calls out of turn.
    INT count = 0;
    // ReadFirstSheet has already closed its workbook, so nothing is open here. Reading, writing
    // and closing must each report that with a code.
    EXPECT_EQ(office.cells(u"Second", TakeText, TakeValue, &count), QV_OFFICE_FAILED);
    EXPECT_EQ(office.label(0, 0, u"x", 0), QV_OFFICE_FAILED);
    EXPECT_EQ(office.close(), QV_OFFICE_FAILED);
}

TEST_F(OfficeTest, AWorkbookInUseIsLocked)
{
    // Works on a copy, because the holder asks for write access and the shared test data must stay
    // as it is.
    const std::string path = Scratch("locked.xlsx");
    std::filesystem::copy_file(Data("cells.xlsx"), path, std::filesystem::copy_options::overwrite_existing);
    // Share mode 0 lets nobody else open the file until the handle is closed, as when another
    // program is editing the workbook.
    HANDLE holder = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(office.open(Wide(path).c_str(), 0), QV_OFFICE_LOCKED);
    EXPECT_EQ(office.open(Wide(path).c_str(), 1), QV_OFFICE_LOCKED);
    CloseHandle(holder);
    // The refused open for writing must not have emptied or changed the file. The comparison waits
    // for CloseHandle, because the file can't be shared before that.
    EXPECT_EQ(qvtest::ReadFile(path), qvtest::ReadFile(Data("cells.xlsx")));
    // A missing folder is reported when the workbook is opened for writing, before the caller has
    // spent work on filling it.
    EXPECT_EQ(office.open(Wide(Scratch("no/such/folder/x.xlsx")).c_str(), 1), QV_OFFICE_NO_FILE);
}

// --- writing ---

// Part names of a package, read by Python's zipfile, which also checks
// every entry's CRC (testzip); empty when the archive is not sound.
std::vector<std::string> SoundParts(const std::string& path)
{
    // The \n escapes become real line breaks inside the Python script, while '\\n' reaches Python
    // as its own escape. The path stands in single quotes for the shell, so it must not contain
    // one.
    const std::string out = Capture("python3 -c \"import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\n"
                                    "assert z.testzip() is None\nprint('\\n'.join(z.namelist()))\" '" + path + "' 2>&1");
    std::vector<std::string> names;
    size_t start = 0;
    // Splits the output into one name per line. "a\nb\n" gives a and b: after the last line break
    // start equals the size, so no empty name is added. A last line without a break is taken to
    // the end of the string.
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        names.push_back(out.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return names;
}

// The folder is removed first, so parts of an earlier run can't satisfy a later check. Python's
// output is dropped, so a failed unpacking shows up as absent parts. Returns the folder for use in
// the same expression.
std::string Unpack(const std::string& path, const std::string& folder)
{
    qvtest::RemoveTree(folder);
    Capture("python3 -c \"import sys,zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])\" '" + path + "' '" +
            folder + "'");
    return folder;
}

// Every part is well formed for xmllint.
void ExpectWellFormedParts(const std::string& path, const std::string& folder)
{
    Unpack(path, folder);
    for (const std::string& part : SoundParts(path)) {
        if (!part.ends_with(".xml") && !part.ends_with(".rels")) continue;
        // Equality with "0\n" demands both exit status 0 and silence: even a mere warning fails
        // the part. --nonet keeps xmllint from fetching anything over the network.
        EXPECT_EQ(Capture("xmllint --noout --nonet '" + folder + "/" + part + "' 2>&1; echo $?"), "0\n") << part;
    }
}

// The query is put in single quotes for the shell, so its own strings need double quotes. Errors
// are discarded: a failed query and one without a match both give an empty string. Queries go by
// local-name() because the parts use a default namespace, which unprefixed XPath names don't
// match.
std::string XPath(const std::string& file, const std::string& query)
{
    std::string out = Capture("xmllint --xpath '" + query + "' '" + file + "' 2>/dev/null");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST_F(OfficeTest, WrittenWorkbookIsSoundAndReadsBackBitForBit)
{
    const std::string path = Scratch("written.xlsx");
    // Covers values that need up to 17 significant digits, the smallest subnormal, the largest
    // double, and -0.0, whose sign the bytewise comparison would miss.
    const double values[] = {0.1, 1.0 / 3.0, -2.5e-300, 5e-324, std::numeric_limits<double>::max(), 123456789.125,
                             -0.0, 1e21};
    ASSERT_EQ(office.open(Wide(path).c_str(), 1), 0);
    // Widths count columns from 1, whereas cells count from 0: width(3, 20) is looked up below as
    // the col element with min="3", while number(1, 0) fills A2.
    EXPECT_EQ(office.width(1, 15), 0);
    EXPECT_EQ(office.width(3, 20), 0);
    EXPECT_EQ(office.label(0, 0, u"Weight <kg> & \"height\"", QV_LABEL_HEADER), 0);
    // Each piece is easily lost in XML: outer spaces need to be marked as preserved, character 1
    // is not allowed in XML 1.0, and _x0041_ is the format's own escape for A, so the literal text
    // must itself be escaped to read back unchanged.
    EXPECT_EQ(office.label(0, 1, u" tab\tand\x01 control _x0041_ ", QV_LABEL_ITALIC), 0);
    // The emoji lies outside the 16-bit range and takes a surrogate pair, which must become a
    // single character in the file.
    EXPECT_EQ(office.label(0, 2, u"\u00e9t\u00e9 \U0001F600", QV_LABEL_RIGHT), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(office.number(i + 1, 0, values[i], QV_DECIMALS_GENERAL), 0);
    // Goes to B2 with 0.2 as the result stored beside the formula, twice the 0.1 in A2. The file
    // holds the formula without its equals sign, as the check on B2 at the end shows.
    EXPECT_EQ(office.formula(1, 1, u"=A2*2", 0.2, 4), 0);
    ASSERT_EQ(office.close(), 0);

    EXPECT_EQ(SoundParts(path).size(), 7u);
    ExpectWellFormedParts(path, Scratch("written_parts"));

    ASSERT_EQ(ReadFirstSheet(path), 0);
    std::vector<Cell> expected = {{0, 0, u"Weight <kg> & \"height\"", 0, -1},
                                  {0, 1, u" tab\tand\x01 control _x0041_ ", 0, -1},
                                  {0, 2, u"\u00e9t\u00e9 \U0001F600", 0, -1}};
    // Cells come back row by row, not in the order written. B2 was written last but follows A2, so
    // it is inserted right after the first value.
    for (int i = 0; i < 8; ++i) {
        expected.push_back({i + 1, 0, u"", values[i], 0});
        if (i == 0) expected.push_back({1, 1, u"", 0.2, 0});
    }
    EXPECT_EQ(g_cells, expected);
    const std::string sheet = Scratch("written_parts") + "/xl/worksheets/sheet1.xml";
    EXPECT_EQ(XPath(sheet, "string(//*[local-name()=\"c\"][@r=\"B2\"]/*[local-name()=\"f\"])"), "A2*2");
    EXPECT_EQ(XPath(sheet, "string(//*[local-name()=\"col\"][@min=\"3\"]/@width)"), "20");
}

// A cell written again holds what was written last, wherever the writes
// came in the order.
TEST_F(OfficeTest, ACellWrittenAgainKeepsTheLastWrite)
{
    const std::string path = Scratch("again.xlsx");
    ASSERT_EQ(office.open(Wide(path).c_str(), 1), 0);
    // Cell (3,2) goes from 1.0 to a text to 2.0, and (0,0) from a text to 7.0, so a rewrite may
    // also change the cell's type. Starting with row 3 shows that rows need not be written in
    // ascending order.
    EXPECT_EQ(office.number(3, 2, 1.0, QV_DECIMALS_GENERAL), 0);
    EXPECT_EQ(office.label(0, 0, u"first", 0), 0);
    EXPECT_EQ(office.label(3, 2, u"replaced", 0), 0);
    EXPECT_EQ(office.number(0, 0, 7.0, QV_DECIMALS_GENERAL), 0);
    EXPECT_EQ(office.number(3, 2, 2.0, QV_DECIMALS_GENERAL), 0);
    EXPECT_EQ(office.label(1, 0, u"kept", 0), 0);
    ASSERT_EQ(office.close(), 0);
    ASSERT_EQ(ReadFirstSheet(path), 0);
    const std::vector<Cell> expected = {{0, 0, u"", 7.0, 0}, {1, 0, u"kept", 0, -1}, {3, 2, u"", 2.0, 0}};
    EXPECT_EQ(g_cells, expected);
}

// The number format a cell's style gives in the written styles.xml.
std::string NumberFormatOfCell(const std::string& folder, const std::string& reference)
{
    const std::string s = XPath(folder + "/xl/worksheets/sheet1.xml",
                                "string(//*[local-name()=\"c\"][@r=\"" + reference + "\"]/@s)");
    const int index = s.empty() ? 0 : std::stoi(s);
    return XPath(folder + "/xl/styles.xml", "string(//*[local-name()=\"cellXfs\"]/*[local-name()=\"xf\"][" +
                                                std::to_string(index + 1) + "]/@numFmtId)");
}

TEST_F(OfficeTest, DecimalsChooseTheNumberFormat)
{
    const std::string path = Scratch("formats.xlsx");
    const struct {
        int decimals;
        const char* format; // numFmtId, or the custom code
        int kind;           // as read back
    } cases[] = {{-1, "0", 0}, {0, "1", 0}, {2, "2", 0}, {3, "0.000", 0}, {-2, "14", 1},
                 {-3, "21", 2}, {-4, "22", 1}, {-7, "0", 0}};
    ASSERT_EQ(office.open(Wide(path).c_str(), 1), 0);
    // Each row gets the same value, 43831.25, so differences on reading back can come from the
    // format alone: -2 reads as a date, -3 as a time and -4, date with time, as kind 1. The
    // unknown -7 falls back to the general format.
    for (size_t i = 0; i < std::size(cases); ++i) office.number(static_cast<INT>(i), 0, 43831.25, cases[i].decimals);
    ASSERT_EQ(office.close(), 0);
    const std::string folder = Unpack(path, Scratch("formats_parts"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = NumberFormatOfCell(folder, "A" + std::to_string(i + 1));
        std::string shown = id;
        // Ids below 164 are built into the format and have no entry in the file. From 164 on they
        // are custom, so the code is looked up, as for 3 decimals, which must give 0.000.
        if (std::stoi(id) >= 164) {
            shown = XPath(folder + "/xl/styles.xml",
                          "string(//*[local-name()=\"numFmt\"][@numFmtId=\"" + id + "\"]/@formatCode)");
        }
        EXPECT_EQ(shown, cases[i].format) << "decimals " << cases[i].decimals;
    }
    ASSERT_EQ(ReadFirstSheet(path), 0);
    // Must stop the test on a mismatch, since the loop below indexes g_cells by case.
    ASSERT_EQ(g_cells.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(g_cells[i].kind, cases[i].kind) << i;
}

TEST_F(OfficeTest, LabelStylesAreBoldItalicOrRightAligned)
{
    const std::string path = Scratch("styles.xlsx");
    ASSERT_EQ(office.open(Wide(path).c_str(), 1), 0);
    for (int style = 0; style <= 5; ++style) office.label(0, style, u"x", style);
    ASSERT_EQ(office.close(), 0);
    const std::string folder = Unpack(path, Scratch("styles_parts"));
    // Indexed by the style number passed to label; 2 and 4 are expected to look the same as the
    // header style 1.
    const char* expected[] = {"plain", "bold", "bold", "italic", "bold", "right"};
    for (int style = 0; style <= 5; ++style) {
        const std::string reference = std::string(1, static_cast<char>('A' + style)) + "1";
        const std::string s = XPath(folder + "/xl/worksheets/sheet1.xml",
                                    "string(//*[local-name()=\"c\"][@r=\"" + reference + "\"]/@s)");
        const std::string xf = "//*[local-name()=\"cellXfs\"]/*[local-name()=\"xf\"][" +
                               std::to_string((s.empty() ? 0 : std::stoi(s)) + 1) + "]";
        const std::string font = XPath(folder + "/xl/styles.xml", "string(" + xf + "/@fontId)");
        // The style leads to the font in two steps, from s to xf and from fontId to font. Both
        // count from 0, hence the second + 1.
        const std::string fontPath = "//*[local-name()=\"fonts\"]/*[local-name()=\"font\"][" +
                                     std::to_string(std::stoi(font) + 1) + "]";
        // A later match overrides an earlier one, so right alignment would hide a bold or italic
        // font on the same cell.
        std::string seen = "plain";
        if (XPath(folder + "/xl/styles.xml", "count(" + fontPath + "/*[local-name()=\"b\"])") == "1") seen = "bold";
        if (XPath(folder + "/xl/styles.xml", "count(" + fontPath + "/*[local-name()=\"i\"])") == "1") seen = "italic";
        if (XPath(folder + "/xl/styles.xml", "string(" + xf + "/*[local-name()=\"alignment\"]/@horizontal)") == "right")
            seen = "right";
        EXPECT_EQ(seen, expected[style]) << "style " << style;
    }
}

TEST_F(OfficeTest, AFailedWriteLeavesThePreviousWorkbookAndNoTemporaryFile)
{
    const std::string path = Scratch("kept/book.xlsx");
    std::filesystem::create_directories(Scratch("kept"));
    ASSERT_EQ(office.open(Wide(path).c_str(), 1), 0);
    office.label(0, 0, u"old", 0);
    ASSERT_EQ(office.close(), 0);
    const std::string before = qvtest::ReadFile(path);

    for (UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_FLUSHFILEBUFFERS, QV_FAULT_MOVEFILEEX}) {
        // Fails the first call of its kind, then the second, and so on, with a new save each time.
        // If a save made 3 writes, passes 1 to 3 would fail and pass 4 would go through and end
        // the loop.
        for (UINT nth = 1;; ++nth) {
            ASSERT_EQ(office.open(Wide(path).c_str(), 1), 0);
            for (int row = 0; row < 50; ++row) office.number(row, 0, row * 0.5, 2);
            // Armed after the cells are written and just before close, so the count starts with
            // the calls that close makes.
            QvFailFileCall(call, nth);
            const INT code = office.close();
            // Asks whether the fault was used up; 0 counts as struck. Without this, a save that
            // succeeded because the fault never fired would look like an error that was swallowed.
            const bool struck = QvFailFileCall(call, 0) == 0;
            if (!struck) {
                // The save made fewer calls than nth: it went through.
                EXPECT_EQ(code, 0);
                break;
            }
            EXPECT_NE(code, 0) << call << " " << nth;
            EXPECT_EQ(qvtest::ReadFile(path), before) << call << " " << nth;
            size_t files = 0;
            for (const auto& entry : std::filesystem::directory_iterator(Scratch("kept"))) {
                (void)entry;
                ++files;
            }
            // The one file allowed is the workbook itself.
            EXPECT_EQ(files, 1u) << "a temporary file stayed behind, call " << call << " " << nth;
            // Stops the test if the fault still strikes at the 200th call, as the loop has no
            // other upper limit.
            ASSERT_LT(nth, 200u);
        }
        // Put the old workbook back for the next call kind.
        std::filesystem::remove(path);
        qvtest::WriteFile(path, before);
    }
}

TEST_F(OfficeTest, ExtractWritesOnlyTheTargetGiven)
{
    const std::string target = Scratch("extracted/styles.xml");
    std::filesystem::create_directories(Scratch("extracted"));
    // Here 1 means success and 0 failure, the reverse of the other calls, where 0 is success.
    EXPECT_EQ(office.extract(Wide(Data("cells.xlsx")).c_str(), u"xl/styles.xml", Wide(target).c_str()), 1);
    // This attribute serves as a marker for the styles part. Finding it again after the failed
    // extraction of xl/workbook.xml shows that the target still holds the earlier content.
    EXPECT_NE(qvtest::ReadFile(target).find("numFmtId=\"164\""), std::string::npos);
    EXPECT_EQ(office.extract(Wide(Data("cells.xlsx")).c_str(), u"xl/none.xml", Wide(target + ".2").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(target + ".2"));
    // A failed write keeps what the target held.
    QvFailFileCall(QV_FAULT_WRITEFILE, 1);
    EXPECT_EQ(office.extract(Wide(Data("cells.xlsx")).c_str(), u"xl/workbook.xml", Wide(target).c_str()), 0);
    QvFailFileCall(QV_FAULT_WRITEFILE, 0);
    EXPECT_NE(qvtest::ReadFile(target).find("numFmtId=\"164\""), std::string::npos);
    // Counts the folder's entries, {} being the end iterator. A single one means that neither the
    // absent part nor the failed write left a file beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Scratch("extracted")), {}), 1);
    // A package with a hostile name is refused whole.
    EXPECT_EQ(office.extract(Wide(Data("traversal.xlsx")).c_str(), u"../evil.xml", Wide(target + ".3").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(target + ".3"));
}

} // namespace
