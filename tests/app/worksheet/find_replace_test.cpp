// Find and Replace: the wildcard comparisons and the replacement of
// matches column by column, with one undo step.
#include "worksheet_fixture.h"

#include "app/worksheet/data_window.h"
#include "app/worksheet/find_replace.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"

namespace {

using worksheet_test::Record;

// Whole-cell mode. Patterns are upper case, as the command makes them:
// '*' any run (none included) anywhere, '?' one character, a final '?'
// also the end of the text, the cell's leading blanks skipped.
// The rows of two non-empty texts were checked once against LibreOffice
// Calc 7.4 (COUNTIF with wildcards, whole cells, case ignored): the same
// answers, except AB? / AB and ABC / "   abc", which Calc does not match;
// those two are this program's own rules above.
TEST(MatchWholeCell, WildcardsAgainstTheWholeCell)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        bool match;
    } cases[] = {
        {u"A?C", u"abc", true},     {u"A?C", u"A C", true},    {u"AB?", u"AB", true},
        {u"AB?", u"ABC", true},     {u"AB?", u"ABCD", false},  {u"AB??", u"AB", false},
        {u"AB*", u"ABXYZ", true},   {u"AB*", u"AB", true},     {u"A*C", u"ABD", false},
        {u"A*C", u"ABC", true},     {u"A*C", u"AXYZC", true},  {u"A*C", u"AC", true},
        {u"*AB", u"ABAB", true},    {u"*AB", u"XAB", true},    {u"*AB", u"ABX", false},
        {u"*B*", u"ABC", true},     {u"A*B*C", u"AXBYC", true}, {u"A*B*C", u"AXCYB", false},
        {u"ABC", u"   abc", true},  {u"ABC", u"abc ", false},  {u"12", u"12", true},
        {u"", u"", true},           {u"*", u"", false},        {u"", u"x", false},
        {u"*", u"anything", true},  {u"?", u"", false},        {u"A", u"b", false},
    };
    // *AB on ABAB has to look past the first AB, because the pattern must end where the text ends.
    for (const Case& c : cases)
        EXPECT_EQ(MatchWholeCell(WideView(std::u16string_view(c.pattern)), WideView(std::u16string_view(c.text))),
                  c.match)
            << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)) << " / "
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(FindInCellText, SubstringsAndTheirReplacement)
{
    // pattern after the command took its leading and trailing '*' off.
    struct Case {
        const char16_t* pattern;
        // Whether the match is stretched back to the beginning of the text, or on to its end: with
        // Z for B, AAB becomes Z under fromStart, and ABCD becomes AZ under toEnd.
        bool fromStart, toEnd;
        const char16_t* text;
        bool found;
        const char16_t* replaced; // with Z
    } cases[] = {
        {u"B", true, false, u"AAB", true, u"Z"},      // *B
        {u"B", false, true, u"ABCD", true, u"AZ"},    // B*
        {u"B", false, false, u"ABB", true, u"AZB"},   // the first only
        {u"B?D", false, false, u"abcd", true, u"aZ"}, // case ignored
        {u"A*B", false, false, u"A*B", true, u"Z"},   // an inner '*' is itself
        {u"A*B", false, false, u"AXB", false, u""},
        {u"XYZ", false, false, u"XY", false, u""},
        {u"", false, false, u"", true, u"Z"},
    };
    const std::u16string_view z = u"Z";
    const WideView replacement(z);
    for (const Case& c : cases) {
        WCHAR out[kNameCapacity] = {};
        EXPECT_EQ(FindInCellText(WideView(std::u16string_view(c.pattern)), WideView(std::u16string_view(c.text)),
                                 c.fromStart, c.toEnd, &replacement, WideSpan(out)),
                  c.found);
        if (c.found) {
            EXPECT_EQ(std::u16string_view(out), std::u16string_view(c.replaced));
        }
    }
    WCHAR out[kNameCapacity] = {};
    // One a is replaced by ten b's, so the full result would have 262 + 10 = 272 characters and
    // loses its last nine.
    const std::u16string longText(263, u'a');
    const std::u16string_view many = u"bbbbbbbbbb";
    const WideView longReplacement(many);
    EXPECT_TRUE(FindInCellText(WideView(u"A"), WideView(longText), false, false, &longReplacement, WideSpan(out)));
    EXPECT_EQ(std::u16string_view(out).size(), 263u) << "cut to 263 characters";
}

// What the replaced Find and Replace dialogs fill in. The defaults stand for Replace All with
// whole-cell matching in the current column; opened counts both dialogs together.
struct DialogAnswer {
    std::u16string search;
    std::u16string replacement;
    bool allColumns = false;
    bool replaceAll = true;
    bool wholeCell = true;
    int opened = 0;
};
DialogAnswer& Answer()
{
    static DialogAnswer a;
    return a;
}

// Drives FindReplaceCommand without real dialogs: the services copy the search and replacement
// texts and the options from Answer() and report the dialog as accepted. Message boxes are
// answered from a queue, which is emptied before and after each test so no answer carries over.
class FindReplace : public worksheet_test::WorksheetTest {
protected:
    void SetUp() override
    {
        WorksheetTest::SetUp();
        Answer() = DialogAnswer{};
        DataWindowServices services{};
        services.RunReplaceDialog = [](WideSpan search, WideSpan replacement, bool& allColumns, bool& replaceAll,
                                       bool& wholeCell) {
            Answer().opened++;
            CopyString(search, WideView(std::u16string_view(Answer().search)));
            CopyString(replacement, WideView(std::u16string_view(Answer().replacement)));
            allColumns = Answer().allColumns;
            replaceAll = Answer().replaceAll;
            wholeCell = Answer().wholeCell;
            return true;
        };
        services.RunFindDialog = [](WideSpan search, bool& wholeCell) {
            Answer().opened++;
            CopyString(search, WideView(std::u16string_view(Answer().search)));
            wholeCell = Answer().wholeCell;
            return true;
        };
        SetDataWindowServices(services);
        // The command starts from the current cell, so the view is put at a known place for each
        // test.
        DataWin.view = ViewOrigin{1, 0, {0, 0}, {0, 0}};
        QvClearDialogAnswers();
    }
    void TearDown() override
    {
        // The lambdas read a shared object that these tests change, so the services are taken out
        // again for the tests that follow.
        SetDataWindowServices(DataWindowServices{});
        QvClearDialogAnswers();
        WorksheetTest::TearDown();
    }
};

TEST_F(FindReplace, ReplaceAllInTheCurrentColumnIsOneUndoStep)
{
    Text(0, 1, u"abc");
    Text(0, 2, u"ABD");
    // Two decimals make the cell's text 12.00, which differs from the search text 12 used further
    // down.
    Number(0, 3, 12, 2);
    Text(0, 4, u"12");
    Text(1, 1, u"abc");
    const int modifiedBefore = Record().modifiedTrue;
    Answer().search = u"A*C";
    Answer().replacement = u"X";
    FindReplaceCommand(nullptr, true);
    EXPECT_EQ(Entered(0, 1), u"X");
    EXPECT_EQ(Entered(0, 2), u"ABD") << "A*C does not match ABD";
    EXPECT_EQ(Entered(1, 1), u"abc") << "all columns off: only the column it started in";
    ASSERT_FALSE(Record().steps.empty());
    EXPECT_EQ(Record().steps.back().operation, kUndoReplaceCells);
    EXPECT_GT(Record().modifiedTrue, modifiedBefore);

    // A number searched in whole-cell mode: number cells by value whatever
    // their decimals, and text cells holding it.
    Answer().search = u"12";
    Answer().replacement = u"twelve";
    FindReplaceCommand(nullptr, true);
    EXPECT_EQ(Entered(0, 3), u"twelve");
    EXPECT_EQ(Entered(0, 4), u"twelve");
}

TEST_F(FindReplace, SubstringReplacementKeepsTheRestOfTheCell)
{
    Text(0, 1, u"AAB");
    Text(0, 2, u"ABCD");
    Text(0, 3, u"ABB");
    Answer().wholeCell = false;
    Answer().replacement = u"Z";
    // The leading * stretches the match from the first B back to the start of the cell; with
    // whole-cell mode off the text after that B stays.
    Answer().search = u"*B";
    DataWin.view = ViewOrigin{1, 0, {0, 0}, {0, 0}};
    FindReplaceCommand(nullptr, true);
    EXPECT_EQ(Entered(0, 1), u"Z");
    EXPECT_EQ(Entered(0, 2), u"ZCD") << "from the start of ABCD to its B";
    EXPECT_EQ(Entered(0, 3), u"ZB") << "to the first B only";
}

TEST_F(FindReplace, NothingFoundTellsTheUserAndChangesNothing)
{
    Text(0, 1, u"abc");
    const int modifiedBefore = Record().modifiedTrue;
    Answer().search = u"zzz";
    Answer().allColumns = true;
    // Queues the answer for the not-found message before the command opens it; the count of 0
    // afterwards shows that it was used up.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    FindReplaceCommand(nullptr, true);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the not-found message was shown";
    EXPECT_EQ(Entered(0, 1), u"abc");
    EXPECT_EQ(Record().modifiedTrue, modifiedBefore);

    // Find skips the current cell and searches below it.
    Text(0, 2, u"abc");
    // Cell (0, 1) is the current one and also holds abc; the match wanted is in row 2.
    Answer().search = u"abc";
    FindReplaceCommand(nullptr, false);
    EXPECT_EQ(Answer().opened, 2);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    // No answer is queued for this Find, so a message box would be listed as a failed dialog.
    UINT failed[4] = {};
    EXPECT_EQ(QvTakeFailedDialogs(failed, 4), 0u) << "found below: no message box";
}

TEST_F(FindReplace, EachMatchIsAskedAboutAndCancelKeepsWhatWasReplaced)
{
    for (int32_t r = 1; r <= 4; ++r) Text(0, r, u"abc");
    Answer().search = u"abc";
    Answer().replacement = u"new";
    // With Replace All off, each match opens a message box of its own.
    Answer().replaceAll = false;
    // Answers are used in the order queued: Yes for row 1, No for row 2, Cancel for row 3. Row 4
    // also matches but is never asked about, which the empty queue and its unchanged text show.
    for (int answer : {IDYES, IDNO, IDCANCEL}) {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(answer);
    }
    FindReplaceCommand(nullptr, true);
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(Entered(0, 1), u"new") << "Yes";
    EXPECT_EQ(Entered(0, 2), u"abc") << "No";
    EXPECT_EQ(Entered(0, 3), u"abc") << "Cancel ends the command";
    EXPECT_EQ(Entered(0, 4), u"abc");
}

} // namespace
