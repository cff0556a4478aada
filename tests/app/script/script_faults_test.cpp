// What no script text may do: nest until the stack runs out, split an
// argument inside parentheses, reach the worksheet outside the sheet, or
// run on after the user stopped it.
#include "tests/app/script/script_fixture.h"

#include <vector>

#include "lang/base_ids.h"

#include "app/script/script_errors.h"
#include "app/script/script_names.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/user.h"

namespace script_test {
namespace {

// Scripts go in as text and are judged by what they leave on the captured console, usually through
// Run, which clears that console first and returns its new text. Errors are mostly searched for as
// a part of the output, and variables or the used range of the sheet are then read to show that
// nothing ran or was written past the error. The two tests at the end use no fixture: they call
// the message lookup and the name rule directly, so none of the fixture's setup happens for them.
TEST_F(ScriptTest, DeepNestingEndsTheRunWithAnErrorAndTheNextRunWorks)
{
    const std::u16string braces(100000, u'{');
    EXPECT_NE(Run(braces).find(u"[Error: Script nested too deeply]"), std::u16string::npos);
    // Ten thousand ifs nest without a single brace, so a limit that counted only blocks would miss
    // this shape.
    std::u16string ifs;
    for (int i = 0; i < 10000; ++i) ifs += u"if (1) ";
    ifs += u"x = 1;";
    EXPECT_NE(Run(ifs).find(u"[Error: Script nested too deeply]"), std::u16string::npos);
    // The innermost assignment must not have run: x is still unknown, so the error ended the run
    // and was not just printed on the way.
    EXPECT_EQ(FindScriptVariable(WideView(u"x")), nullptr);
    // Three levels are well within the limit; a depth count left over from the two failed runs
    // would make this one fail.
    EXPECT_EQ(Run(u"{{{ print 1; }}}"), u"1");
}

struct LocaleCase {
    std::u16string_view text;
    std::u16string_view output;
};

// The list separator of the locale inside parentheses, and groups nested
// deeper than one level, stay whole in an argument.
void RunLocaleCases(WCHAR list, const std::vector<LocaleCase>& cases)
{
    for (const LocaleCase& c : cases) {
        Console().text.clear();
        // The interpreter takes a writable pointer and a length, so the literal behind the view is
        // copied first. Run does the same, but it is a protected member of the fixture and out of
        // reach of this free function.
        std::u16string copy(c.text);
        RunEditorScript(copy.data(), static_cast<int32_t>(copy.size()));
        EXPECT_EQ(Console().text, c.output) << std::string(c.text.begin(), c.text.end()) << " with "
                                            << char(list);
    }
}

TEST_F(ScriptTest, ArgumentsKeepParenthesisedGroupsWholeInBothLocales)
{
    UseLocale(u'.', u',');
    // In the third case a+b is 2, below 3, so a becomes 2; then 3<3 is false and 2 is printed. In
    // the last, MIN(1,2) is 1, so m[2,1] picks the second row, first column: 3.
    RunLocaleCases(u',', {
                             {u"x = MAX(1,2); print x;", u"2"},
                             {u"for (i=1; i<=MAX(2,3); i++) print i;", u"123"},
                             {u"a = 1; b = 1; c = 3; while ((a+b)<c) a = a + 1; print a;", u"2"},
                             {u"i = 0; while ((i+(1))<3) i++; print i;", u"2"},
                             {u"m = {1,2|3,4}; print m[2,MIN(1,2)];", u"3"},
                         });
    UseLocale(u',', u';');
    // Here the semicolon both separates arguments and ends statements. Inside MAX(1;2) it must
    // separate, in the for header it must still divide the three parts, and outside parentheses it
    // ends the statement, so "2" is reported as an unknown command after 1 is printed.
    RunLocaleCases(u';', {
                             {u"x = MAX(1;2); print x;", u"2"},
                             {u"for (i=1; i<=MAX(2;3); i++) print i;", u"123"},
                             {u"i = 0; while ((i+(1))<3) i++; print i;", u"2"},
                             {u"print 1; 2;", u"1\nprint 1; 2 [Error: Unknown command]\n"},
                             {u"x = 2,5; print x;", u"2,5"},
                         });
}

TEST_F(ScriptTest, IndexesOutsideTheSheetOrTheMatrixNeverReachIt)
{
    struct Case {
        std::u16string_view text;
        std::u16string_view message;
    };
    // CELL counts columns from 0 and rows from 1: XFD is column 16383, so 16384 and XFE are the
    // first ones outside, as 1048577 is for rows. 1e300 fits no integer type and 1e10 no 32-bit
    // one, so a range check made after a narrowing conversion could let them through.
    const Case cases[] = {
        {u"CELL(16384, 1) = 1;", u"[Error: Column index out of range]"},
        {u"XFE1 = 1;", u"[Error: Column index out of range]"},
        {u"CELL(0, 1e300) = 1;", u"[Error: Row index out of range]"},
        {u"CELL(0, -1) = 1;", u"[Error: Row index out of range]"},
        {u"CELL(-1, 1) = 1;", u"[Error: Column index out of range]"},
        {u"A1048577 = 1;", u"[Error: Row index out of range]"},
        {u"m = {1,2}; m[1e10] = 0;", u"[Error: Row index out of range]"},
        {u"m = {1,2}; m[1,3] = 0;", u"[Error: Column index out of range]"},
        {u"m = {1,2}; m[-1] = 0;", u"[Error: Index cannot be negative]"},
        {u"nothing[1] = 0;", u"[Error: Unknown variable; not a matrix]"},
    };
    for (const Case& c : cases)
        EXPECT_NE(Run(c.text).find(c.message), std::u16string::npos) << std::string(c.text.begin(), c.text.end());
    // The store starts empty for each test, so both still being 0 shows that no refused assignment
    // enlarged the used area.
    EXPECT_EQ(LastUsedColumn, 0);
    EXPECT_EQ(LastUsedRow, 0);
    // The last column itself is accepted. This comes after the checks above because it does write
    // to the sheet.
    EXPECT_EQ(Run(u"XFD1 = 1; print CELL(16383, 1);"), u"1");
}

TEST_F(ScriptTest, RunawayLoopsStopAtEscAndAtTheStopCommand)
{
    const std::u16string_view loops[] = {
        u"while (1) {}", u"for (;1;) ;", u"do {} while (1)", u"loop { x++; }",
        u"for (i = 0; i < 100000000; i++) { x = i; }",
    };
    for (std::u16string_view text : loops) {
        // The message is queued before the run starts, as Run does not return until the script
        // ends; the loop has to look at the queue while it runs to find it.
        PostMessageW(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_EQ(Run(text), u"\n[Esc] pressed\n") << std::string(text.begin(), text.end());
        PostMessageW(nullptr, WM_COMMAND, ID_STOP, 0);
        EXPECT_EQ(Run(text), u"\n[Stop] button pressed\n") << std::string(text.begin(), text.end());
    }
    // Number gives -12345 for an unknown variable, so the lower bound also proves that x was set.
    // The upper bound shows the counting loop ended far short of its 100000000 rounds.
    EXPECT_GT(Number(u"x"), 0.0);
    EXPECT_LT(Number(u"x"), 10000.0);
}

TEST_F(ScriptTest, AnAlertGivesTheButtonPressed)
{
    // The answer is arranged before Run because alert waits for its button inside the run. The
    // script receives the button's identifier: IDYES is 6 and IDNO is 7.
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDYES);
    Run(u"a = alert(\"Go on?\", \"yesno\");");
    EXPECT_EQ(Number(u"a"), 6.0);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDNO);
    Run(u"a = alert(\"Go on?\", \"yesno\");");
    EXPECT_EQ(Number(u"a"), 7.0);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    Run(u"alert(\"Done\"); b = 1;");
    EXPECT_EQ(Number(u"b"), 1.0);
}

struct MessageCase {
    int32_t code;
    WCHAR list;
    std::u16string_view message;
};

TEST(ScriptErrors, MessagesOfTheTableAndTheFormulaRanges)
{
    // Code 15 puts the current list separator into its text, hence its two rows. Each message that
    // isn't empty begins with a space, so that it can follow the script text echoed before it.
    const MessageCase cases[] = {
        {15, u',', u" [Error: Expected ',]']]"},
        {15, u';', u" [Error: Expected ';]']]"},
        {21, u',', u" [Error: Row index out of range]"},
        {41, u',', u" [Error: Script nested too deeply]"},
        {999, u',', u" [Error: Unknown command]"},
        {2002, u',', u" [Error: Division by 0]"},
        // A failed evaluation with no maths code is the plain maths error.
        {2000, u',', u" [Error: Error]"},
        {17, u',', u""},
        {2, u',', u""},
        {1000, u',', u""},
        {0, u',', u""},
    };
    // The separator is global and no fixture resets it here, so it is put back after the loop; the
    // EXPECT checks don't leave the function early.
    const WCHAR saved = NumberFormat.ListSeparator;
    for (const MessageCase& c : cases) {
        NumberFormat.ListSeparator = c.list;
        NameString text;
        GetScriptErrorMessage(c.code, text);
        EXPECT_EQ(std::u16string(text.view()), c.message) << c.code;
    }
    NumberFormat.ListSeparator = saved;
}

TEST(ScriptNames, TheNameRule)
{
    struct Case {
        std::u16string_view name;
        bool valid;
    };
    // A name that reads as a cell of the sheet is refused, up to the last cell XFD1048576. XFE1
    // and ABCD1 lie past the last column and P2Q ends in a letter, so they are free to use. The
    // print words are refused, print in any case, while set, function and return are allowed.
    const Case cases[] = {
        {u"x", true},      {u"Weight", true}, {u"_a", true},     {u"P2Q", true},  {u"ABCD1", true},
        {u"set", true},    {u"function", true}, {u"return", true}, {u"XFE1", true}, {u"2x", false},
        {u"a b", false},   {u"a-b", false},   {u"", false},      {u"B12", false}, {u"A1", false},
        {u"XFD1048576", false}, {u"print", false}, {u"Print", false}, {u"PRINT", false},
        {u"println", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidVariableName(WideView(c.name)), c.valid) << std::string(c.name.begin(), c.name.end());
}

} // namespace
} // namespace script_test
