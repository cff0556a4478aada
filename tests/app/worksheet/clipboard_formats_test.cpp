// The data window's clipboard: the "QuorvelCell" record byte by byte, copy
// and paste of single cells and of text, the HTML of results pages, and
// what comes from other programs and other processes.
#include "worksheet_fixture.h"
#include "store_faults.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "app/base/ui_strings.h"
#include "app/formula/script_calls.h"
#include "app/worksheet/clipboard_formats.h"
#include "app/worksheet/data_window.h"
#include "app/worksheet/row_operations.h"
#include "lang/base_ids.h"
#include "platform/clipboard.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/memory.h"

namespace {

using worksheet_test::Record;

// These tests run CopyCells and PasteCells against the process's clipboard, with only the
// selection and the clearing of selected cells replaced by this double. Data goes from the sheet
// into a fixed-size record and a Unicode text, and comes back from the record, from plain text or
// from converted HTML. Tests either copy first or put raw bytes on the clipboard themselves, then
// look at the cells, the last undo step, the trust flag and the messages shown.
struct SelectionDouble {
    bool active = false;
    int32_t kind = 0, c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // The ClearSelectedCells double only counts its calls and empties no cell, so what a block
    // holds after a paste was written by the paste.
    int cleared = 0;
};
SelectionDouble& Sel()
{
    static SelectionDouble s;
    return s;
}

// Every test starts with no selection, the current cell at (0, 1), an empty clipboard and no
// queued dialog answers.
class ClipboardFormats : public worksheet_test::WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        Sel() = SelectionDouble{};
        DataWindowServices services{};
        services.GetSelection = [](int32_t& kind, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2) {
            if (!Sel().active) {
                kind = -1;
                return false;
            }
            kind = Sel().kind, c1 = Sel().c1, r1 = Sel().r1, c2 = Sel().c2, r2 = Sel().r2;
            return true;
        };
        services.ClearSelectedCells = [](bool&) { Sel().cleared++; };
        SetDataWindowServices(services);
        // Some tests end with the flag down, so it is raised again before each one.
        SetDocumentScriptsTrusted(true);
        At(0, 1);
        // A format left by an earlier test could be pasted in place of the one under test.
        // EmptyClipboard needs the clipboard open.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        SetDataWindowServices(DataWindowServices{});
        // A failure that was armed but not used up would otherwise hit the next test's clipboard
        // call.
        QvFailNextClipboardCall(QV_CLIPBOARD_FAIL_NONE);
        WorksheetTest::TearDown();
    }

    static void At(int32_t column, int32_t row)
    {
        // Both offsets are 0, so the current cell is the view's own first row and column.
        DataWin.view = ViewOrigin{row, 0, {column, 0}, {column, 0}};
    }
    static void Select(int32_t kind, int32_t c1, int32_t r1, int32_t c2, int32_t r2)
    {
        Sel() = SelectionDouble{true, kind, c1, r1, c2, r2, 0};
    }
    // With empty false the format is added to what is already there, which is how a test offers a
    // record or HTML together with text.
    static void PutOnClipboard(UINT format, const void* bytes, size_t size, bool empty = true)
    {
        // SetClipboardData wants a movable block and owns it once it succeeds, so the block is not
        // freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
        ASSERT_TRUE(OpenClipboard(nullptr));
        if (empty) EmptyClipboard();
        ASSERT_NE(SetClipboardData(format, block), nullptr);
        CloseClipboard();
    }
    static void PutText(std::u16string_view text)
    {
        std::u16string t(text);
        // The size counts bytes and includes the closing zero.
        PutOnClipboard(CF_UNICODETEXT, t.c_str(), (t.size() + 1) * 2);
    }
    static std::vector<uint8_t> ClipboardBytes(UINT format)
    {
        std::vector<uint8_t> out;
        // A clipboard that cannot be opened and a format that is not there both give an empty
        // vector.
        if (!OpenClipboard(nullptr)) return out;
        if (HANDLE block = GetClipboardData(format)) {
            const uint8_t* data = static_cast<const uint8_t*>(GlobalLock(block));
            // GlobalSize gives the size of the whole block, not of its contents, so ClipboardText
            // has to cut at the first zero.
            out.assign(data, data + GlobalSize(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return out;
    }
    static std::u16string ClipboardText()
    {
        const std::vector<uint8_t> bytes = ClipboardBytes(CF_UNICODETEXT);
        std::u16string text(bytes.size() / 2, u'\0');
        memcpy(text.data(), bytes.data(), text.size() * 2);
        return text.substr(0, text.find(u'\0'));
    }
    // -1 means that no step was recorded at all, which differs from a recorded step with operation
    // 0.
    static int32_t LastStep() { return Record().steps.empty() ? -1 : Record().steps.back().operation; }
};

// The record as another program would read it, offset by offset.
TEST_F(ClipboardFormats, ASingleCellTravelsAsItsRecordByteForByte)
{
    // Value 1.5 with two decimals, so the entered text is 1.50 while its evaluated text is 1.5.
    // The test needs the two to differ.
    Number(1, 3, 1.5, 2);
    SetCellAttributes(1, 3, 0x0005);
    At(1, 3);
    ASSERT_TRUE(CopyCells(nullptr));
    const std::vector<uint8_t> b = ClipboardBytes(CellClipboardFormat());
    // The layout is 2 bytes of attributes, 2 of code length, 530 of code from offset 4 and 528 of
    // entered text from offset 534: 2 + 2 + 530 + 528 = 1062.
    ASSERT_EQ(b.size(), 1062u);
    EXPECT_EQ(b[0] | (b[1] << 8), 0x0005) << "attribute word at 0";
    // The 11 bytes are the kind at 4, the decimals at 5, the double at 6 to 13 and a closing zero
    // at 14.
    EXPECT_EQ(b[2] | (b[3] << 8), 11) << "a number's code is 11 bytes";
    EXPECT_EQ(b[4], 199) << "number constant";
    EXPECT_EQ(b[5], 2) << "its own decimals";
    double value = 0;
    memcpy(&value, &b[6], 8); // IEEE 754 little-endian
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(b[14], 0);
    EXPECT_EQ(b[533], 0);
    const char16_t entered[] = u"1.50";
    // Each unit is put together from two bytes, low byte first. Four units take 534 to 541, so the
    // check for zeros starts at 542.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b[534 + 2 * i] | (b[535 + 2 * i] << 8), entered[i]);
    for (size_t i = 542; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "zero-filled past the text, at " << i;
    // The text block has a fixed size too, 264 units, however short the text is.
    EXPECT_EQ(ClipboardBytes(CF_UNICODETEXT).size(), 528u);
    EXPECT_EQ(ClipboardText(), u"1.5") << "the entered text evaluated";
    Text(3, 3, u"=1+2");
    At(3, 3);
    ASSERT_TRUE(CopyCells(nullptr));
    EXPECT_EQ(ClipboardText(), u"3") << "a formula gives its result";
    ShowFormulaResults = false;
    ASSERT_TRUE(CopyCells(nullptr));
    ShowFormulaResults = true;
    EXPECT_EQ(ClipboardText(), u"=1+2") << "or its text while the grid shows formulas";

    // An empty cell: code length 0, empty text; pasted, it empties the target.
    At(4, 4);
    ASSERT_TRUE(CopyCells(nullptr));
    const std::vector<uint8_t> e = ClipboardBytes(CellClipboardFormat());
    ASSERT_EQ(e.size(), 1062u);
    EXPECT_EQ(e[2] | (e[3] << 8), 0);
    EXPECT_EQ(e[534] | e[535], 0);
    At(1, 3);
    PasteCells(nullptr, false);
    EXPECT_TRUE(IsCellEmpty(1, 3));
}

// The longest text a cell holds is a constant of 530 bytes: its code fills
// the field to the text's offset, its last byte the zero that a shorter
// code leaves there, and it pastes back whole.
TEST_F(ClipboardFormats, TheLongestTextTravelsWhole)
{
    // 262 letters and one more character make 263, which with its closing zero fills the 264 units
    // of the text field exactly. The last character differs from the rest, so losing it would
    // show.
    const std::u16string text = std::u16string(262, u'a') + u"\u00E9";
    Text(2, 2, text);
    CellRecord cell{};
    ASSERT_TRUE(ReadCellRecord(2, 2, cell, false));
    // 263 characters take 526 bytes; the remaining 4 belong to the constant around them.
    ASSERT_EQ(cell.codeLength, 530);
    At(2, 2);
    ASSERT_TRUE(CopyCells(nullptr));
    const std::vector<uint8_t> b = ClipboardBytes(CellClipboardFormat());
    ASSERT_EQ(b.size(), 1062u);
    EXPECT_EQ(b[2] | (b[3] << 8), 530);
    EXPECT_EQ(b[533], 0) << "the constant's closing zero";
    EXPECT_EQ(b[534] | (b[535] << 8), u'a') << "the entered text follows at its offset";
    At(3, 5);
    PasteCells(nullptr, false);
    EXPECT_EQ(Entered(3, 5), text);
    CellRecord pasted{};
    ASSERT_TRUE(ReadCellRecord(3, 5, pasted, false));
    // Comparing the code as well shows that the constant itself is the same, not merely the text
    // made from it.
    EXPECT_EQ(std::vector<uint8_t>(pasted.code, pasted.code + pasted.codeLength),
              std::vector<uint8_t>(cell.code, cell.code + cell.codeLength));
}

TEST_F(ClipboardFormats, RecordsOfTheWrongSizeOrLengthAreIgnored)
{
    CellClipboardRecord record{};
    record.codeLength = 11;
    uint8_t bytes[kCellClipboardRecordSize];
    WriteCellClipboardRecord(record, bytes);
    CellClipboardRecord back{};
    EXPECT_TRUE(ReadCellClipboardRecord(bytes, sizeof bytes, back));
    EXPECT_FALSE(ReadCellClipboardRecord(bytes, sizeof bytes - 1, back)) << "1,061 bytes";
    // Low byte first, 0x0213 is 2 * 256 + 19 = 531.
    bytes[2] = 0x13; // 531 bytes of code: more than the field holds
    bytes[3] = 0x02;
    EXPECT_FALSE(ReadCellClipboardRecord(bytes, sizeof bytes, back));

    // Such a record on the clipboard pastes nothing of its own; the text
    // that came with it is pasted instead.
    PutOnClipboard(CellClipboardFormat(), bytes, sizeof bytes);
    // No text accompanies the record this time, so the target cell has to stay empty.
    PasteCells(nullptr, false);
    EXPECT_TRUE(IsCellEmpty(0, 1));
    PutOnClipboard(CellClipboardFormat(), bytes, 100);
    // The false keeps the short record beside the text. The 4 bytes are one character and its
    // closing zero.
    PutOnClipboard(CF_UNICODETEXT, u"7", 4, false);
    PasteCells(nullptr, false);
    EXPECT_EQ(Entered(0, 1), u"7");
}

TEST_F(ClipboardFormats, ACellPastedOntoBlocksColumnsAndRowZero)
{
    Number(0, 1, 42, 0);
    // These numbers make row 6 the last used row, which is where the whole-column paste further
    // down has to stop.
    for (int32_t r = 1; r <= 6; ++r) Number(5, r, r);
    At(0, 1);
    ASSERT_TRUE(CopyCells(nullptr));

    // A 3 x 4 block: all twelve cells.
    Select(0, 1, 2, 3, 5);
    At(1, 2);
    PasteCells(nullptr, false);
    EXPECT_EQ(Sel().cleared, 1) << "the selection is emptied first";
    for (int32_t c = 1; c <= 3; ++c)
        for (int32_t r = 2; r <= 5; ++r) EXPECT_EQ(Entered(c, r), u"42") << c << "," << r;
    // Row 6 lies just below the block of rows 2 to 5.
    EXPECT_TRUE(IsCellEmpty(1, 6));
    EXPECT_EQ(LastStep(), kUndoPasteCells);

    // A whole column from its header: rows 0 to the last used row, so the
    // name becomes the cell's text as well.
    Select(1, 4, 0, 4, kLastRow);
    At(4, 0);
    PasteCells(nullptr, false);
    EXPECT_EQ(Entered(4, 0), u"42");
    for (int32_t r = 1; r <= 6; ++r) EXPECT_EQ(Entered(4, r), u"42");
    // The selection reaches kLastRow, but the paste fills only rows 0 to 6.
    EXPECT_TRUE(IsCellEmpty(4, 7));
}

// Lists only the cells worth checking. An expected "keep" means that the paste must not touch the
// cell, an empty text that the paste must empty it.
struct TextCase {
    const char16_t* name;
    std::u16string text;
    std::vector<std::pair<std::array<int32_t, 2>, std::u16string>> cells; // (column, row) -> entered
};

TEST_F(ClipboardFormats, TextFieldsAndLineBreaks)
{
    // All cases paste at column 1, row 5. A break at the very end starts no further row, so row 7
    // keeps its text in the first case, while CR CR makes an empty row 6 and moves y to row 7.
    const TextCase cases[] = {
        {u"tab and CR LF from B5",
         u"1\t2\r\n3\t4\r\n",
         {{{1, 5}, u"1"}, {{2, 5}, u"2"}, {{1, 6}, u"3"}, {{2, 6}, u"4"}, {{1, 7}, u"keep"}}},
        {u"two tabs empty the cell between", u"a\t\tb", {{{1, 5}, u"a"}, {{2, 5}, u""}, {{3, 5}, u"b"}}},
        {u"LF CR is one break", u"x\n\ry", {{{1, 5}, u"x"}, {{1, 6}, u"y"}, {{1, 7}, u"keep"}}},
        {u"CR CR is two", u"x\r\ry", {{{1, 5}, u"x"}, {{1, 6}, u""}, {{1, 7}, u"y"}}},
        {u"LF alone", u"x\ny", {{{1, 5}, u"x"}, {{1, 6}, u"y"}}},
        {u"a long field is cut to 263", std::u16string(300, u'z'), {{{1, 5}, std::u16string(263, u'z')}}},
    };
    for (const TextCase& c : cases) {
        // A fresh store for each case, so cells filled by a longer text cannot satisfy or spoil a
        // later check.
        FreeWorksheetStore();
        InitWorksheetStoreModule();
        ASSERT_TRUE(InitWorksheetStore());
        LendSheetToCompiler();
        // Filled beforehand, so a cell that was emptied can be told from one that was never
        // reached.
        for (int32_t r = 5; r <= 7; ++r) Text(1, r, u"keep");
        Text(2, 5, u"keep");
        At(1, 5);
        PutText(c.text);
        PasteCells(nullptr, false);
        for (const auto& [cell, entered] : c.cells)
            EXPECT_EQ(Entered(cell[0], cell[1]), entered) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)).c_str();
    }
}

TEST_F(ClipboardFormats, ATextOf30000BytesOrMoreLeavesNothingToUndo)
{
    // One line is 5 units or 10 bytes, so the loop below stops after 3000 lines at exactly 30,000
    // bytes, the smallest size that leaves no undo step.
    std::u16string big;
    while (big.size() * 2 < 30000) big += u"1\t2\r\n";
    PutText(big);
    PasteCells(nullptr, false);
    EXPECT_EQ(LastStep(), 0) << "the journal is reset rather than left with an empty paste step";
    for (const auto& step : Record().steps) EXPECT_NE(step.operation, kUndoPasteCells);
    EXPECT_EQ(Entered(1, 1), u"2");

    // Cleared so that the last step can only come from the small paste.
    Record().steps.clear();
    PutText(u"1\t2\r\n");
    PasteCells(nullptr, false);
    EXPECT_EQ(LastStep(), kUndoPasteCells);
}

TEST_F(ClipboardFormats, FieldsPastTheLastColumnAreReportedAsError36)
{
    // The paste begins in the last column but one: a and b fit into 16382 and 16383, and c has no
    // column left.
    At(16382, 1);
    PutText(u"a\tb\tc");
    std::u16string shown;
    // The answers are queued before the paste, because the message box opens inside PasteCells and
    // would wait there for a button. They are used in order: expect a box, run the callback, press
    // OK.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerCall(
        [](HWND box, void* context) {
            auto& out = *static_cast<std::u16string*>(context);
            // Passing the previous child back makes FindWindowExW go on to the next one, and null
            // ends the walk.
            for (HWND child = FindWindowExW(box, nullptr, nullptr, nullptr); child;
                 child = FindWindowExW(box, child, nullptr, nullptr)) {
                WCHAR text[1024] = {};
                GetWindowTextW(child, text, 1024);
                out += text;
            }
        },
        &shown);
    QvAnswerPress(IDOK);
    PasteCells(nullptr, false);
    EXPECT_EQ(Entered(16382, 1), u"a");
    EXPECT_EQ(Entered(16383, 1), u"b");
    EXPECT_TRUE(DataOutOfRange);
    // No answer left over proves that the box really opened, since only a box uses them up.
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "a message box told of the field left out";

    // Inside the sheet the flag is cleared before the paste.
    At(0, 1);
    PutText(u"x");
    PasteCells(nullptr, false);
    EXPECT_FALSE(DataOutOfRange);
}

TEST_F(ClipboardFormats, CopyAnswersWhetherTheClipboardTookTheData)
{
    Number(0, 1, 3);
    // The armed failure hits one call only, so it is set again for the second copy and the third
    // one succeeds.
    QvFailNextClipboardCall(QV_CLIPBOARD_FAIL_OPEN);
    EXPECT_FALSE(CopyCells(nullptr));
    QvFailNextClipboardCall(QV_CLIPBOARD_FAIL_SET);
    EXPECT_FALSE(CopyCells(nullptr));
    EXPECT_TRUE(CopyCells(nullptr));
    EXPECT_TRUE(CanPasteCells());
    // A block without the document's copy store to hold it is not copied.
    Select(0, 0, 1, 1, 2);
    EXPECT_FALSE(CopyCells(nullptr));
}

// --- HTML from the program's own results pages ---

std::u16string Page(std::u16string_view fragment, bool marker = true)
{
    // Header, then the fragment; positions counted in units of this text.
    std::u16string head = u"Version:0.9\r\nStartFragment:0000000000\r\nEndFragment:0000000000\r\n<html><head>";
    if (marker) head += u"<!--quorvel-->";
    head += u"</head><body>";
    // With the marker the text before the fragment is 102 units long, so for the ten units of
    // <td>1</td> the header says 102 and 112.
    const size_t start = head.size();
    std::u16string page = head + std::u16string(fragment) + u"</body></html>";
    const size_t end = start + fragment.size();
    auto put = [&](std::u16string_view key, size_t value) {
        const size_t at = page.find(key) + key.size();
        std::u16string digits = std::u16string(10, u'0');
        // Digits are written from the right and keep their leading zeros: 102 becomes 0000000102.
        for (int i = 9; i >= 0; --i, value /= 10) digits[i] = static_cast<char16_t>(u'0' + value % 10);
        page.replace(at, 10, digits);
    };
    put(u"StartFragment:", start);
    put(u"EndFragment:", end);
    return page;
}

// The conversion works in the buffer itself and gives the new length back through its argument. If
// it refuses, buffer and length are unchanged and the whole input is returned.
std::u16string Convert(std::u16string text, bool* ok = nullptr)
{
    size_t length = text.size();
    // The closing zero is added after the length was taken, so it is not counted as text.
    text.push_back(0);
    const bool converted = ConvertHtmlClipboardText(text.data(), length);
    if (ok) *ok = converted;
    return text.substr(0, length);
}

TEST_F(ClipboardFormats, TheHtmlOfAResultsTableBecomesTabsAndLines)
{
    // The end of a cell gives a tab, the end of a row a CR and the end of the table one more, so a
    // one-row table ends in two. Line breaks between tags vanish, and a cell with only a no-break
    // space comes out empty. Entities that cannot be converted, &bogus; and &#0;, stay as written,
    // and an unclosed tag swallows the rest.
    struct Case {
        std::u16string fragment;
        std::u16string text;
    } cases[] = {
        {u"<table><tr><td>1</td><td>2</td></tr></table>", u"1\t2\t\r\r"},
        {u"<TR>\r\n<TD>1</TD>\r\n<TD>2</TD></TR>", u"1\t2\t\r"},
        {u"<td>&lt;5</td>", u"<5\t"},
        {u"<td>&lt;b&gt;</td>", u"<b>\t"},
        {u"<td>\u00C2ge</td>", u"\u00C2ge\t"},
        {u"<td>a&amp;b</td>", u"a&b\t"},
        {u"<td>&nbsp;</td><td>x</td>", u"\tx\t"},
        {u"<td>\u00C2\u00A0</td>", u"\t"},
        {u"<td>&#8805;3</td><td>&#x3C7;</td>", u"\u22653\t\u03C7\t"},
        {u"<td>&bogus;</td><td>&#0;</td>", u"&bogus;\t&#0;\t"},
        {u"a<br>b<p>c</p>d", u"a\rbc\rd"},
        {u"<b unclosed", u""},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Convert(Page(c.fragment), &ok), c.text);
        EXPECT_TRUE(ok);
    }

    // Pasted: the one-row fragment fills two cells and empties the third.
    Text(2, 1, u"old");
    const std::u16string page = Page(u"<tr><td>1</td><td>2</td></tr>");
    PutText(page);
    // The page itself is read from the Unicode text. The HTML format only has to be present, so
    // two bytes are enough.
    PutOnClipboard(HtmlClipboardFormatId(), "x", 2, false);
    PasteCells(nullptr, false);
    EXPECT_EQ(Entered(0, 1), u"1");
    EXPECT_EQ(Entered(1, 1), u"2");
    // The converted line is 1, tab, 2, tab, CR. The tab after the last cell opens an empty third
    // field, and that empties this cell.
    EXPECT_TRUE(IsCellEmpty(2, 1));
}

TEST_F(ClipboardFormats, HeaderOffsetsFromAnyProgramAreChecked)
{
    const std::u16string good = Page(u"<td>1</td>");
    // Replaces the ten digits after the key. Eleven digits make the page one unit longer, which is
    // meant.
    auto with = [&](std::u16string_view key, std::u16string_view digits) {
        std::u16string page = good;
        const size_t at = page.find(key) + key.size();
        page.replace(at, 10, digits);
        return page;
    };
    const std::u16string bad[] = {
        with(u"StartFragment:", u"99999999999"),   // eleven digits
        with(u"StartFragment:", u"4294967296"),    // beyond 32 bits
        with(u"EndFragment:", u"0000000001"),      // end before start
        with(u"EndFragment:", u"0000099999"),      // past the text
        with(u"StartFragment:", u"x000000000"),    // no digits
        Page(u"<td>1</td>", false),                // no marker
    };
    for (const std::u16string& page : bad) {
        bool ok = true;
        // A refusal must leave the text whole, because the plain paste uses it next.
        EXPECT_EQ(Convert(page, &ok), page) << "untouched";
        EXPECT_FALSE(ok);
    }
    // The text is exactly 32 units long. The first key matches in spite of its case and its digits
    // end at the x, giving 12; the second stands at the very end with no digit after it, giving
    // -1.
    const WCHAR text[] = u"startselection:12x EndSelection:";
    EXPECT_EQ(ReadHtmlHeaderOffset(text, 32, WideView(u"StartSelection:")), 12);
    EXPECT_EQ(ReadHtmlHeaderOffset(text, 32, WideView(u"EndSelection:")), -1);
    EXPECT_TRUE(MatchTagAt(u"<td>", 4, 0, WideView(u"<TD>")));
    // Three characters cannot hold a tag of four, so the match must fail without reading past the
    // end.
    EXPECT_FALSE(MatchTagAt(u"<td", 3, 0, WideView(u"<TD>")));

    // Selection positions win over the fragment's.
    std::u16string both = good;
    both.insert(0, u"StartSelection:0000000000\r\nEndSelection:0000000000\r\n");
    EXPECT_EQ(Convert(both), u"") << "an empty selection converts to nothing";

    // A page refused falls back to the plain text paste.
    PutText(bad[2]);
    // bad[2] has its end before its start. The conversion refuses it, and the header's first line
    // lands in the current cell as ordinary text.
    PutOnClipboard(HtmlClipboardFormatId(), "x", 2, false);
    PasteCells(nullptr, false);
    EXPECT_EQ(Entered(0, 1), u"Version:0.9");
}

// --- Cells of another document ---

TEST_F(ClipboardFormats, ScriptsCopiedInAnotherProcessAreNoLongerTrusted)
{
    Text(0, 1, u"=SCRIPT{y = 5}+1");
    At(0, 1);
    ASSERT_TRUE(CopyCells(nullptr));
    At(1, 1);
    PasteCells(nullptr, false);
    EXPECT_TRUE(DocumentScriptsTrusted()) << "copied and pasted here";
    EXPECT_EQ(Entered(1, 1), u"=SCRIPT{y = 5}+1");

    // A second process copies such a cell; its record reaches this
    // clipboard as a bridge of the own formats would bring it.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // The child gets its own copy of the sheet, so the cell it enters and copies does not change
    // the parent's sheet.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each process closes the pipe end it does not use. The parent only sees the end of the
        // data when no write end is open any more, so a child that fails early cannot leave it
        // waiting.
        close(pipeEnds[0]);
        Text(0, 1, u"=SCRIPT{y = 6}+1");
        At(0, 1);
        const bool copied = CopyCells(nullptr);
        const std::vector<uint8_t> bytes = ClipboardBytes(CellClipboardFormat());
        const bool sent = write(pipeEnds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        // _exit leaves without running exit handlers or the rest of the tests a second time, and
        // the status carries the child's result, since its own test failures would not be counted
        // here.
        _exit(copied && sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::vector<uint8_t> bytes(kCellClipboardRecordSize);
    size_t got = 0;
    // A read may bring only part of the record, so the loop goes on until all 1062 bytes are there
    // or the pipe ends or fails.
    while (got < bytes.size()) {
        const ssize_t n = read(pipeEnds[0], bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after reading and also collects the finished child.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, bytes.size());

    PutOnClipboard(CellClipboardFormat(), bytes.data(), bytes.size());
    At(2, 1);
    PasteCells(nullptr, false);
    // The flag falls although the cell is pasted unchanged: a script arriving from elsewhere is
    // kept as text, but the document no longer counts as trusted.
    EXPECT_FALSE(DocumentScriptsTrusted());
    EXPECT_EQ(Entered(2, 1), u"=SCRIPT{y = 6}+1") << "pasted unchanged";

    // A plain number from another process leaves the trust alone.
    SetDocumentScriptsTrusted(true);
    CellClipboardRecord number{};
    // The builder writes into the record's code field and returns the number of bytes it used.
    // With 2 decimals the cell reads 4.25.
    number.codeLength = BuildNumberConstant(4.25, 2, number.code);
    uint8_t numberBytes[kCellClipboardRecordSize];
    WriteCellClipboardRecord(number, numberBytes);
    PutOnClipboard(CellClipboardFormat(), numberBytes, sizeof numberBytes);
    PasteCells(nullptr, false);
    EXPECT_TRUE(DocumentScriptsTrusted());
    EXPECT_EQ(Entered(2, 1), u"4.25");
}

TEST_F(ClipboardFormats, TextPastedAsEvaluatedTextRunsNoOtherDocumentsScript)
{
    PutText(u"=1+2\tplain");
    PasteCells(nullptr, true);
    // With evaluation asked for, the formula is entered as its result, 3, not as =1+2.
    EXPECT_EQ(Entered(0, 1), u"3");
    EXPECT_EQ(Entered(1, 1), u"plain");
    // A formula without a script leaves the flag up, so evaluating pasted text does not lower it
    // by itself.
    EXPECT_TRUE(DocumentScriptsTrusted());

    PutText(u"=SCRIPT{y = 5}+1");
    PasteCells(nullptr, true);
    EXPECT_FALSE(DocumentScriptsTrusted()) << "text from any program is not this document's code";
}

// Memory that runs out while a paste stores its cells: at each allocation
// of the store in turn the whole paste is taken back, the sheet is as it
// was, the paste's undo step is gone and the out-of-memory message is
// shown; the run in which memory lasts pastes everything. The same for one
// cell pasted onto a block.
TEST_F(ClipboardFormats, MemoryThatRunsOutTakesThePasteBackWhole)
{
    Text(0, 0, u"Name");
    for (int32_t r = 1; r <= 5; ++r) Number(0, r, r);
    Text(2, 3, u"old");
    // The cell copied for the second paste. It has to be on the clipboard before the snapshot, and
    // it stays there through all runs.
    Number(9, 1, 42, 0);
    At(9, 1);
    ASSERT_TRUE(CopyCells(nullptr));
    const Snapshot before = Snap();
    WCHAR outOfMemory[kNameCapacity] = {};
    LoadUiString(IDS_OUT_OF_MEMORY, WideSpan(outOfMemory));
    std::u16string text;
    // One hundred lines starting at (1, 2) end in row 101. Each has a number, a formula, a word,
    // an empty field and a last field that is empty in every third line, so the paste covers
    // several kinds of cell. The second column runs over the old text at (2, 3), which a failed
    // paste has to bring back.
    for (int32_t r = 0; r < 100; ++r) text += std::u16string(u"10\t=1+1\tword\t\t") + (r % 3 ? u"x" : u"") + u"\r\n";
    const size_t steps = Record().steps.size();
    // The answer is queued first, because a failing paste opens its message box before it returns.
    // A run counts as successful when no message was shown.
    auto pasted = [](void (*paste)()) {
        qvtest::AnswerNextMessageBox();
        paste();
        return qvtest::ShownMessageTexts().empty();
    };
    // Runs after each failed attempt. Taking the messages also empties their list, so the next run
    // is judged by its own messages only.
    auto afterFailure = [&](const qvtest::FaultRun& run) {
        EXPECT_FALSE(run.succeeded);
        EXPECT_EQ(qvtest::TakeShownMessages(), std::vector<std::u16string>{outOfMemory});
        EXPECT_EQ(Snap(), before);
        EXPECT_EQ(Record().steps.size(), steps) << "the paste's undo step was dropped";
        EXPECT_FALSE(CellsNotStored);
    };
    // The pastes are plain function pointers, so their lambdas cannot capture and can reach the
    // text only through a static.
    static std::u16string block;
    block = text;
    struct Paste {
        const char* what;
        void (*paste)();
        int32_t column;
        int32_t row;
        const char16_t* entered;
    };
    // The second paste covers columns 4 to 30 and rows 70000 to 70010, 297 cells far below the
    // used rows. Column, row and text name the last cell expected to be filled.
    const Paste pastes[] = {
        {"a block of text", [] {
             At(1, 2);
             PasteTextBlock(block.data(), block.size(), false, true);
         }, 3, 101, u"word"},
        {"one cell onto a block far down", [] {
             Select(0, 4, 70000, 30, 70010);
             PasteCells(nullptr, false);
         }, 30, 70010, u"42"},
    };
    for (const Paste& p : pastes) {
        for (const qvtest::FaultPoint& point : worksheet_test::kStoreFaults) {
            SCOPED_TRACE(p.what);
            const uint32_t runs = qvtest::FailEachCallInTurn(point, [&] { return pasted(p.paste); }, afterFailure);
            // At least one run has to fail and a last one succeed; a single run would mean that
            // the fault point was never reached.
            EXPECT_GE(runs, 2u) << point.name;
            qvtest::TakeShownMessages();
            EXPECT_EQ(Entered(p.column, p.row), p.entered);
            EXPECT_EQ(Record().steps.size(), steps + 1);
            // The next round starts from the same sheet.
            Record().steps.resize(steps);
            // Columns 1 to 30 cover everything both pastes write, but also the old text and the
            // copied 42, so those two are entered again.
            for (int32_t c = 1; c <= 30; ++c) ClearColumn(false, c);
            Text(2, 3, u"old");
            Number(9, 1, 42, 0);
            // The second paste leaves its block selected, and the next round would start with that
            // selection.
            Sel() = SelectionDouble{};
            UpdateUsedExtent();
            // Every later comparison uses the same snapshot, so the test stops here if the sheet
            // was not fully put back.
            ASSERT_EQ(Snap(), before);
        }
    }
}

} // namespace
