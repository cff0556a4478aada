// The format commands: where bold, italic, underline and the alignment go
// for whole columns, whole rows, blocks and the current cell; a selection
// beyond the used extent formats no cell; select-all makes the format the
// sheet's default; the undo step keeps the cells' words only; the toolbar's
// font face and size, the larger and smaller commands within 4 to 28
// points, and the font dialog that gives the grid font its face and size
// and the cells their style.
#include "app/worksheet/cell_formatting.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/window_part_services.h"
#include "app/base/fonts.h"
#include "tests/app/worksheet/worksheet_fixture.h"

#include <cstring>

namespace worksheet_test {
namespace {

// The suite drives the format commands through two doubles: the selection kept here, handed out by
// the GetSelection service, and a scripted answer to the font dialog. A test fills the sheet, sets
// the selection, sends a request or command, then reads back cell words, row words, column flags,
// the default font and the recorded undo steps. Both doubles are globals because the functions
// installed as services are free functions without a context argument, so SetUp clears them before
// each test.
struct Selection {
    bool present = false;
    // Kind 0 is a block, 1 whole columns and 2 whole rows. Both corners are inclusive: columns F:G
    // are c1 = 5 and c2 = 6.
    int32_t kind = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
};
Selection g_selection;

bool GetTestSelection(int32_t& kind, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2)
{
    // An absent selection is told twice, by kind -1 and by the false result. The corners are
    // written either way, so the caller reads no unset values.
    kind = g_selection.present ? g_selection.kind : -1;
    c1 = g_selection.c1, r1 = g_selection.r1, c2 = g_selection.c2, r2 = g_selection.r2;
    return g_selection.present;
}

// The font dialog's answer: cancelled, or the font it was given with the
// face, size and style the user chose.
struct FontChoice {
    bool accept = false;
    const char16_t* face = u"";
    // Copied to lfHeight as it stands, where a negative number is a character height in device
    // units.
    LONG height = 0;
    LONG weight = 400;
    BYTE italic = 0;
    // Counts cancelled dialogs too. Assigning a whole new choice sets it back to 0.
    int calls = 0;
};
FontChoice g_choice;

bool TestFontDialog(int32_t kind, LOGFONTW& font, COLORREF&)
{
    ++g_choice.calls;
    EXPECT_EQ(kind, 3);
    if (!g_choice.accept) return false;
    // Clearing first gives the name its closing zero, as memcpy brings only the characters, and
    // removes the tail of a longer earlier name. The face has to be shorter than 32 units.
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::memcpy(font.lfFaceName, g_choice.face, std::char_traits<char16_t>::length(g_choice.face) * 2);
    font.lfHeight = g_choice.height;
    font.lfWeight = g_choice.weight;
    font.lfItalic = g_choice.italic;
    return true;
}

// Installs both doubles and gives each test a fresh window state and default font, since DataWin
// and DataWindowSettings are globals that would carry over.
class CellFormatting : public WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        g_selection = {};
        g_choice = {};
        DataWindowServices services{};
        services.GetSelection = GetTestSelection;
        SetDataWindowServices(services);
        WindowPartServices parts{};
        parts.ChooseFontDialog = TestFontDialog;
        SetWindowPartServices(parts);
        DataWin = DataWindowState{};
        // The current cell's row is firstRow plus rowOffset, so the window starts on row 1, the
        // first below the headers.
        DataWin.view.firstRow = 1;
        DataWindowSettings = DataWindowOptions{};
        // Built after the options are reset, because that assignment would wipe the font.
        BuildLogFont(10, 0, DataWindowSettings.font);
    }
    void TearDown() override
    {
        // Empty services replace the doubles, so a later suite does not call into this one's
        // selection or dialog.
        SetDataWindowServices(DataWindowServices{});
        SetWindowPartServices(WindowPartServices{});
        WorksheetTest::TearDown();
    }
    static void Select(int32_t kind, int32_t c1, int32_t r1, int32_t c2, int32_t r2)
    {
        g_selection = {true, kind, c1, r1, c2, r2};
    }
    // The sheet A1:D10: headers in row 0, numbers in rows 1 to 10.
    static void FillA1D10()
    {
        for (int32_t c = 0; c < 4; ++c) {
            Text(c, 0, c == 0 ? u"a" : c == 1 ? u"b" : c == 2 ? u"c" : u"d");
            // Every number is different because c stays below 10: column 2, row 4 holds 42.
            for (int32_t r = 1; r <= 10; ++r) Number(c, r, r * 10 + c);
        }
        // The commands clip to the used extent, so it has to be current before a test formats
        // anything.
        UpdateUsedExtent();
    }
    static void Bold(bool on)
    {
        FormatRequest r{};
        // The set flag says that the request concerns bold at all, and the value says which way.
        // Clearing bold therefore needs setBold true with bold false; an untouched flag leaves
        // that attribute alone.
        r.setBold = true;
        r.bold = on;
        ApplyFormatToSelection(r);
    }
    static uint16_t Word(int32_t column, int32_t row)
    {
        // A cell with no stored word reads as 0 here, just like one whose word is 0. HasWord tells
        // the two apart.
        uint16_t word = 0;
        GetCellAttributes(column, row, word);
        return word;
    }
    static bool HasWord(int32_t column, int32_t row)
    {
        uint16_t word = 0;
        return GetCellAttributes(column, row, word);
    }
    static uint8_t Flags(int32_t column)
    {
        uint8_t flags = 0;
        GetColumnFlags(column, flags);
        return flags;
    }
};

TEST_F(CellFormatting, BoldOnWholeColumnsFlagsThemAndEveryUsedCellOfThem)
{
    FillA1D10();
    Select(1, 1, 0, 2, kSheetRows - 1);
    Bold(true);
    for (int32_t c = 0; c < 4; ++c) {
        const bool inside = c == 1 || c == 2;
        EXPECT_EQ((Flags(c) & kAttrBold) != 0, inside) << c;
        for (int32_t r = 0; r <= 10; ++r) EXPECT_EQ((Word(c, r) & kAttrBold) != 0, inside) << c << "," << r;
    }
    // Row 11 is the first unused row. Formatting a whole column must not create words down to the
    // end of the sheet.
    EXPECT_FALSE(HasWord(1, 11));
    ASSERT_EQ(Record().steps.size(), 1u);
    const Recorder::Step& step = Record().steps[0];
    EXPECT_EQ(step.operation, 24);
    // The step records c1, r1, c2, r2 after clipping: the selection ran to kSheetRows - 1, the
    // step ends at row 10.
    EXPECT_EQ(std::vector<int32_t>(step.values, step.values + 4), (std::vector<int32_t>{1, 0, 2, 10}));
    // Clearing keeps the other bits of the word: an excluded cell stays so.
    SetCellAttributes(1, 3, kAttrBold | kAttrExcluded);
    Bold(false);
    EXPECT_EQ(Word(1, 3), kAttrExcluded);
    EXPECT_EQ(Flags(1) & kAttrBold, 0);
}

// A selection that lies beyond the used extent formats no cell: the columns'
// and rows' own formats are still set, but the last used column or row is
// never formatted in its place.
TEST_F(CellFormatting, ASelectionBeyondTheUsedExtentFormatsNoCell)
{
    struct Case {
        const char* what;
        int32_t kind, c1, r1, c2, r2;
    };
    const Case cases[] = {
        {"columns F:G", 1, 5, 0, 6, kSheetRows - 1},
        {"rows 20 to 25", 2, 0, 20, kSheetColumns - 1, 25},
        {"block F30:G31", 0, 5, 30, 6, 31},
        {"block F5:G6 beside the used rows", 0, 5, 5, 6, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The store is rebuilt for each case, because the column and row formats set by one case
        // would otherwise show up in the next.
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        Record() = Recorder{};
        FillA1D10();
        const Snapshot before = Snap();
        Select(k.kind, k.c1, k.r1, k.c2, k.r2);
        Bold(true);
        // The snapshot stays equal even where column or row formats were set, so those are checked
        // on their own below.
        EXPECT_TRUE(Snap() == before);
        // Column 3 is the last used one, where a selection of F:G would land if it were clamped
        // instead of dropped. Rows up to 40 cover all the selected rows and some beyond.
        for (int32_t r = 0; r <= 40; ++r) {
            EXPECT_EQ(Word(3, r), 0) << r;
            EXPECT_EQ(HasWord(3, r), r <= 10) << r;
            EXPECT_FALSE(HasWord(5, r)) << r;
        }
        EXPECT_TRUE(Record().steps.empty());
        if (k.kind == 1) {
            EXPECT_NE(Flags(5) & kAttrBold, 0);
            EXPECT_NE(Flags(6) & kAttrBold, 0);
            EXPECT_EQ(Flags(3), 0);
        }
        if (k.kind == 2) {
            EXPECT_EQ(RowWord(20), kAttrBold);
            EXPECT_EQ(RowWord(25), kAttrBold);
            EXPECT_EQ(RowWord(10), 0);
        }
    }
}

// C8:G14 meets the used extent, columns 0 to 3 and rows 0 to 10, in columns 2 to 3 and rows 8 to
// 10. Only those six cells get the word, and the undo step names the same rectangle.
TEST_F(CellFormatting, ABlockOverlappingTheUsedExtentFormatsItsUsedPart)
{
    FillA1D10();
    Select(0, 2, 8, 6, 14);
    Bold(true);
    for (int32_t c = 0; c <= 6; ++c)
        for (int32_t r = 0; r <= 14; ++r)
            EXPECT_EQ(Word(c, r) == kAttrBold, c >= 2 && c <= 3 && r >= 8 && r <= 10) << c << "," << r;
    EXPECT_FALSE(HasWord(4, 9));
    EXPECT_FALSE(HasWord(2, 11));
    ASSERT_EQ(Record().steps.size(), 1u);
    EXPECT_EQ(std::vector<int32_t>(Record().steps[0].values, Record().steps[0].values + 4),
              (std::vector<int32_t>{2, 8, 3, 10}));
}

TEST_F(CellFormatting, AnAlignmentReplacesTheOtherTwo)
{
    FillA1D10();
    struct Step {
        int32_t alignment;
        uint16_t bit;
    };
    // The alignments are 0 right, 1 left, 2 centre. Left comes twice, so it has to replace right
    // once and centre once. The checks compare the whole word, so a leftover bit of the previous
    // alignment fails them.
    const Step steps[] = {{0, kAttrAlignRight}, {1, kAttrAlignLeft}, {2, kAttrAlignCentre}, {1, kAttrAlignLeft}};
    for (const Step& s : steps) {
        FormatRequest r{};
        r.setAlignment = true;
        r.alignment = s.alignment;
        Select(2, 0, 4, kSheetColumns - 1, 4);
        ApplyFormatToSelection(r);
        EXPECT_EQ(RowWord(4), s.bit) << s.alignment;
        // Cell (1, 2) lies in this block only and (2, 7) in the column selection only, so each
        // result comes from its own kind of selection.
        Select(0, 1, 2, 1, 2);
        ApplyFormatToSelection(r);
        EXPECT_EQ(Word(1, 2), s.bit) << s.alignment;
        Select(1, 2, 0, 2, kSheetRows - 1);
        ApplyFormatToSelection(r);
        EXPECT_EQ(GetColumnAlignment(2), s.alignment);
        EXPECT_EQ(Word(2, 7), s.bit) << s.alignment;
    }
}

// The format moves into the default font, and what would override it goes: column flags are
// cleared, column alignment returns to DefaultColumnAlignment, and a row word keeps only its
// excluded bit. The used cells still receive the bold bit themselves.
TEST_F(CellFormatting, SelectAllMakesTheFormatTheSheetsDefault)
{
    FillA1D10();
    SetColumnFlags(1, kAttrItalic);
    SetColumnAlignment(1, 2);
    SetRowAttributes(3, kAttrUnderline | kAttrAlignLeft | kAttrExcluded);
    DefaultColumnAlignment = 1;
    Select(0, 0, 0, kSheetColumns - 1, kSheetRows - 1);
    Bold(true);
    EXPECT_EQ(DataWindowSettings.font.lfWeight, 700);
    EXPECT_EQ(Flags(1), 0);
    EXPECT_EQ(GetColumnAlignment(1), 1);
    EXPECT_EQ(RowWord(3), kAttrExcluded);
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r <= 10; ++r) EXPECT_EQ(Word(c, r), kAttrBold) << c << "," << r;
    // A smaller block changes no default.
    Select(0, 0, 0, 2, 10);
    Bold(false);
    EXPECT_EQ(DataWindowSettings.font.lfWeight, 700);
}

// The column is the sum of the left pair, 5 + 2 = 7, and the row is firstRow plus rowOffset, 20 +
// 3 = 23. Unlike a selection, the current cell is not clipped to the used extent.
TEST_F(CellFormatting, WithoutASelectionOnlyTheCurrentCellChangesEvenOutsideTheUsedExtent)
{
    FillA1D10();
    DataWin.view.left = {5, 2};
    DataWin.view.firstRow = 20;
    DataWin.view.rowOffset = 3;
    FormatRequest r{};
    r.setItalic = true;
    r.italic = true;
    ApplyFormatToSelection(r);
    EXPECT_EQ(Word(7, 23), kAttrItalic);
    EXPECT_FALSE(HasWord(7, 22));
    ASSERT_EQ(Record().steps.size(), 1u);
    EXPECT_EQ(std::vector<int32_t>(Record().steps[0].values, Record().steps[0].values + 4),
              (std::vector<int32_t>{7, 23, 7, 23}));
}

TEST_F(CellFormatting, TheToolbarsCommands)
{
    FillA1D10();
    Select(0, 0, 1, 0, 1);
    struct Case {
        WPARAM command;
        LPARAM value;
        uint16_t word;
    };
    // The rows of this table depend on their order: all act on the same cell, and each expected
    // word builds on the one before. The second 1950, with value 0, takes away only bold and
    // leaves italic and underline.
    const Case cases[] = {
        {1950, 1, kAttrBold},
        {1951, 1, kAttrBold | kAttrItalic},
        {1952, 1, kAttrBold | kAttrItalic | kAttrUnderline},
        {1950, 0, kAttrItalic | kAttrUnderline},
        {1957, 0, kAttrItalic | kAttrUnderline | kAttrAlignRight},
        {1955, 0, kAttrItalic | kAttrUnderline | kAttrAlignLeft},
        {1956, 0, kAttrItalic | kAttrUnderline | kAttrAlignCentre},
        // Commands of the toolbar that are not format commands change nothing.
        {1953, 1, kAttrItalic | kAttrUnderline | kAttrAlignCentre},
        {1954, 1, kAttrItalic | kAttrUnderline | kAttrAlignCentre},
        {1958, 1, kAttrItalic | kAttrUnderline | kAttrAlignCentre},
        {1959, 1, kAttrItalic | kAttrUnderline | kAttrAlignCentre},
    };
    size_t steps = 0;
    for (const Case& k : cases) {
        // True for 1950 to 1952 and 1955 to 1957, which add one undo step each; the others add
        // none.
        const bool formats = k.command >= 1950 && k.command <= 1957 && k.command != 1953 && k.command != 1954;
        HandleFormatToolbarCommand(nullptr, k.command, k.value);
        steps += formats ? 1 : 0;
        EXPECT_EQ(Word(0, 1), k.word) << k.command;
        EXPECT_EQ(Record().steps.size(), steps) << k.command;
    }
}

TEST_F(CellFormatting, TheToolbarsFontFaceIsCutAndItsSizeBecomesAPixelHeight)
{
    const char16_t* longFace = u"A face name of forty characters in all..";
    HandleFormatToolbarCommand(nullptr, 1960, reinterpret_cast<LPARAM>(longFace));
    // lfFaceName has 32 units including the closing zero, so 31 of the 40 characters remain.
    EXPECT_EQ(std::u16string(DataWindowSettings.font.lfFaceName), std::u16string(longFace, 31));
    HandleFormatToolbarCommand(nullptr, 1960, reinterpret_cast<LPARAM>(u"Courier New"));
    EXPECT_EQ(std::u16string(DataWindowSettings.font.lfFaceName), u"Courier New");
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    HandleFormatToolbarCommand(nullptr, 1961, 12);
    // Points become a negative pixel height: at 96 dpi, 12 points give -16.
    EXPECT_EQ(DataWindowSettings.font.lfHeight, -MulDiv(12, dpi, 72));
    EXPECT_TRUE(Record().steps.empty());
}

TEST_F(CellFormatting, LargerAndSmallerStayWithin4And28Points)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // Rounding has to survive the way there and back. At 96 dpi, 28 points are stored as 37
    // pixels, and 37 * 72 / 96 = 27.75 rounds to 28 again.
    auto points = [dpi] { return MulDiv(-DataWindowSettings.font.lfHeight, 72, dpi); };
    DataWindowSettings.font.lfHeight = -MulDiv(27, dpi, 72);
    EnlargeGridFont(nullptr);
    EXPECT_EQ(points(), 28);
    EnlargeGridFont(nullptr);
    EXPECT_EQ(points(), 28);
    DataWindowSettings.font.lfHeight = -MulDiv(5, dpi, 72);
    ReduceGridFont(nullptr);
    EXPECT_EQ(points(), 4);
    ReduceGridFont(nullptr);
    EXPECT_EQ(points(), 4);
    // With an in-cell editor open the commands only give it the focus.
    HWND editor = CreateWindowExW(0, u"Edit", u"", WS_OVERLAPPED, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    DataWin.cellEditor = editor;
    const LONG height = DataWindowSettings.font.lfHeight;
    EnlargeGridFont(nullptr);
    EXPECT_EQ(DataWindowSettings.font.lfHeight, height);
    EXPECT_EQ(GetFocus(), editor);
    // The handle is taken out before the window is destroyed, so the global state does not point
    // at a dead window.
    DataWin.cellEditor = nullptr;
    DestroyWindow(editor);
}

TEST_F(CellFormatting, TheFontDialogGivesTheGridFontItsFaceAndSizeAndTheCellsTheirStyle)
{
    FillA1D10();
    DataWindowSettings.font.lfWeight = 400;
    Select(0, 1, 1, 2, 2);
    // Makes (1, 1) the current cell, column 1 + 0 and row 1 + 0. Its style is the one the dialog's
    // answer is compared with.
    DataWin.view.left = {1, 0};
    DataWin.view.rowOffset = 0;
    // Cancelled: nothing changes.
    RunGridFontDialog(nullptr);
    EXPECT_EQ(g_choice.calls, 1);
    EXPECT_EQ(Word(1, 1), 0);
    // The same style as the current cell: only face and size change.
    g_choice = {true, u"Courier New", -20, 400, 0, 0};
    RunGridFontDialog(nullptr);
    EXPECT_EQ(std::u16string(DataWindowSettings.font.lfFaceName), u"Courier New");
    EXPECT_EQ(DataWindowSettings.font.lfHeight, -20);
    // Weight 400 without italic matches the current cell's word of 0, so no cell is formatted and
    // no undo step is written.
    EXPECT_TRUE(Record().steps.empty());
    // Bold italic chosen: the grid font keeps its style, the selection
    // takes the chosen one.
    g_choice = {true, u"Arial", -16, 700, 1, 0};
    RunGridFontDialog(nullptr);
    EXPECT_EQ(std::u16string(DataWindowSettings.font.lfFaceName), u"Arial");
    EXPECT_EQ(DataWindowSettings.font.lfHeight, -16);
    EXPECT_EQ(DataWindowSettings.font.lfWeight, 400);
    EXPECT_EQ(DataWindowSettings.font.lfItalic, 0);
    for (int32_t c = 1; c <= 2; ++c)
        for (int32_t r = 1; r <= 2; ++r) EXPECT_EQ(Word(c, r), kAttrBold | kAttrItalic) << c << "," << r;
    // The one step comes from the third dialog; the cancelled one and the one with an unchanged
    // style recorded nothing.
    EXPECT_EQ(Record().steps.size(), 1u);
}

} // namespace
} // namespace worksheet_test
