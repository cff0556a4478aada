// Functions written in scripts: definitions, calls from statements and from
// formulas, return values, SCRIPT{ blocks, and the guards that keep nested
// runs from crashing or passing a failure off as a value.
#include "tests/app/script/script_fixture.h"

#include <chrono>
#include <thread>

#include "app/formula/document_trust.h"
#include "app/formula/script_calls.h"
#include "app/script/script_functions.h"
#include "app/script/script_trust.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "lang/base_ids.h"
#include "platform/user.h"

namespace script_test {
namespace {

// Runs scripts that define and call their own functions, then checks the console text, variables
// and cells they leave. The table cases take the editor road through one parameterized test; later
// tests add console runs, asked for by passing true to Run, and formulas in cells. Console
// definitions last beyond their run while an editor run ends with no functions, so the tests that
// call a function from a cell define it on the console first. A formula that fails reads as
// -12345.0 through CellValue. The trust tests repeat this for a document read from a file, whose
// blocks stay refused until a queued dialog answer is used.
struct FunctionCase {
    const char* name;
    std::u16string_view text;
    std::u16string_view output;
};

// In these outputs a failure starts a new line, repeats the script as far as it was read and adds
// the message. Text printed before the failure stays in front: in the first case 9 comes from
// sq(3), a is the bare name, and the echoed script follows.
const FunctionCase kFunctionCases[] = {
    // The parameter's variable is gone after the call: print shows the
    // bare name and fails.
    {"SquareLeavesNoParameter", u"function sq(a) { return a*a; } print sq(3); print a;",
     u"9a\nfunction sq(a) { return a*a; } print sq(3); print a [*ERR*] \n"},
    {"ParameterRemovesTheUsersVariable", u"a = 5; function sq(a) { return a*a; } x = sq(2); print x; print a;",
     u"4a\na = 5; function sq(a) { return a*a; } x = sq(2); print x; print a [*ERR*] \n"},
    {"SecondDefinitionIsCalled", u"function sq(a) { return a*a; } function sq(a) { return a+a; } print sq(5);",
     u"10"},
    {"NoParameters", u"function f() { return 1; } print f();", u"1"},
    {"NoParametersCalledWithOne", u"function f() { return 1; } f(5);",
     u"\nfunction f() { return 1; } f( [Error: Expected ')']\n"},
    {"NestedBracesAndQuotedBrace",
     u"function f(a) { if (a > 1) { return \"}\"; } return \"{\"; } print f(2), f(0);", u"}{"},
    {"DefinitionIsTheLastText", u"function g(a) { return a+1; }", u""},
    {"EmptyArgument", u"function f(a, b) { return a+b; } f(1,);",
     u"\nfunction f(a, b) { return a+b; } f(1, [Error: Missing argument]\n"},
    {"ReturnInsideIfInsideLoop",
     u"function f(n) { i = 0; loop { i++; if (i = n) { return i*10; } } print 99; } print f(4);", u"40"},
    {"TwoParametersInOrder", u"function d(a, b) { return a-b; } print d(10, 3);", u"7"},
    {"TextResult", u"function t(s) { return s + \"!\"; } print t(\"hi\");", u"hi!"},
    {"MatrixArgumentAndResult", u"function tw(m) { return m*2; } y = tw({1|2|3}); print y[3,1];", u"6"},
    {"CallStatementDropsTheResult", u"function f(a) { print a; return 1; } f(7); print 8;", u"78"},
    {"NameMustStartWithALetter", u"function 1f(a) { return a; }",
     u"\nfunction [Error: Function name must start with a letter]\n"},
    {"OpeningParenthesisExpected", u"function f a { return a; }", u"\nfunction f a [Error: Expected '(']\n"},
    {"MissingParameter", u"function f(a,,b) { return a; }",
     u"\nfunction f(a, [Error: Missing function parameter]\n"},
    {"InvalidParameter", u"function f(a, 1b) { return a; }",
     u"\nfunction f(a, [Error: Invalid variable name]\n"},
    {"BodyMissing", u"function f(a)", u"\nfunction f(a [Error: Unexpected end of script]\n"},
    {"DeepRecursionWorks",
     u"function d(n) { if (n <= 0) { return 0; } return 1 + d(n-1); } print d(200);", u"200"},
};

class FunctionCases : public ScriptTest, public ::testing::WithParamInterface<FunctionCase> {};

TEST_P(FunctionCases, WriteWhatTheyShould)
{
    EXPECT_EQ(Run(GetParam().text), GetParam().output);
}

// The case name becomes part of the test's name, so it must be unique in the table and hold just
// letters, digits and underscores, which is what googletest accepts.
INSTANTIATE_TEST_SUITE_P(Script, FunctionCases, ::testing::ValuesIn(kFunctionCases),
                         [](const ::testing::TestParamInfo<FunctionCase>& info) { return info.param.name; });

TEST_F(ScriptTest, RecursionComputesAFactorial)
{
    // An exact comparison is sound here: 20! is a 62-bit number with 18 trailing zero bits, so its
    // 44 significant bits fit a double, and so do the smaller products on the way.
    Run(u"function fact(n) { if (n <= 1) { return 1; } return n*fact(n-1); } x = fact(20);");
    // R: format(factorial(20), digits = 22) gives 2432902008176640000
    EXPECT_EQ(Number(u"x"), 2432902008176640000.0);
    // Twenty nested calls each had a parameter n, and none of them may remain in the workspace.
    EXPECT_EQ(FindScriptVariable(WideView(u"n")), nullptr);
}

TEST_F(ScriptTest, AFailedDefinitionDefinesNothing)
{
    // The texts break off at different stages: the function's name, the opening parenthesis, an
    // empty parameter, an invalid parameter and a body that never comes.
    const std::u16string_view failures[] = {
        u"function 1f(a) { return a; }", u"function f a { return a; }", u"function f(a,,b) { return a; }",
        u"function f(a, 1b) { return a; }", u"function f(a)",
    };
    for (std::u16string_view text : failures) {
        // These run on the console because an editor run ends with no functions, so there the
        // count would be 0 even if a broken definition had been stored.
        Run(text, true);
        EXPECT_EQ(CountUserFunctions(), 0u) << std::string(text.begin(), text.end());
    }
}

// Cutting a name to 31 characters would turn two long names with the same beginning into one, so a
// longer name is an error both for a function and for a parameter.
TEST_F(ScriptTest, LongNamesAreRefusedRatherThanCut)
{
    // 40 characters, the first 31 shared.
    const std::u16string common(31, u'q');
    const std::u16string one = common + u"aaaaaaaaa", two = common + u"bbbbbbbbb";
    EXPECT_NE(Run(u"function " + one + u"(a) { return 1; }").find(u"[Error: Invalid variable name]"),
              std::u16string::npos);
    EXPECT_NE(Run(u"function f(" + two + u") { return 1; }").find(u"[Error: Invalid variable name]"),
              std::u16string::npos);
    EXPECT_EQ(CountUserFunctions(), 0u);
    // 31 characters are kept whole.
    EXPECT_EQ(Run(u"function " + common + u"(a) { return a; } print " + common + u"(4);"), u"4");
}

TEST_F(ScriptTest, ConsoleFunctionsLiveUntilTheNextEditorRun)
{
    Run(u"function sq(a) { return a*a; }", true);
    EXPECT_EQ(Run(u"?sq(3)", true), u"9");
    EXPECT_EQ(FindScriptVariable(WideView(u"a")), nullptr);
    // The editor run can still call sq and the count is 0 afterwards, so console functions are
    // dropped when an editor run ends, not when it begins.
    EXPECT_EQ(Run(u"print sq(4);"), u"16");
    EXPECT_EQ(CountUserFunctions(), 0u);
}

TEST_F(ScriptTest, ACellCallsAFunctionUntilItIsDeleted)
{
    Run(u"function sq(a) { return a*a; }", true);
    PutText(0, 1, u"4");
    PutText(1, 1, u"=sq(A1)");
    EXPECT_EQ(CellValue(1, 1), 16.0);
    // Defined as sq and deleted as SQ: function names ignore case.
    ASSERT_TRUE(DeleteUserFunction(WideView(u"SQ")));
    // The formula's text has not changed, so a kept result of 16 would show here if the deletion
    // did not reach the cell.
    EXPECT_EQ(CellValue(1, 1), -12345.0);
}

TEST_F(ScriptTest, AnErrorInsideTheBodyFailsTheFormulaButNotTheCallStatement)
{
    Run(u"function f(a) { return a/0; }", true);
    PutText(0, 1, u"=f(2)");
    EXPECT_EQ(CellValue(0, 1), -12345.0);
    // The assignment stops at the failed call; the call statement goes on.
    Run(u"x = f(2); print 5;", true);
    EXPECT_EQ(FindScriptVariable(WideView(u"x")), nullptr);
    EXPECT_NE(Console().text.find(u"[Error: Division by 0]"), std::u16string::npos);
    // Neither a printed 5 nor an echo of the last statement may appear, which shows that the run
    // ended at the assignment.
    EXPECT_EQ(Console().text.find(u"5"), std::u16string::npos);
    Run(u"function g(a) { return a/0; } g(2); print 5;");
    // Just the last character is compared, because text from the failed call may stand before it.
    EXPECT_EQ(Console().text.substr(Console().text.size() - 1), u"5");
}

TEST_F(ScriptTest, EndlessRecursionIsAnErrorAndTheProgramGoesOn)
{
    const std::u16string out = Run(u"function f(a) { return f(a); } print f(1); print 2;");
    EXPECT_NE(out.find(u"[Error: Script nested too deeply]"), std::u16string::npos);
    // Reported once, by the run that hit the limit.
    EXPECT_EQ(out.find(u"[Error:"), out.rfind(u"[Error:"));
    EXPECT_EQ(out.find(u"2"), std::u16string::npos);
    // The failed run must give back the nesting depth it used, or later runs would start closer to
    // the limit.
    EXPECT_EQ(Run(u"print 3;"), u"3");
}

TEST_F(ScriptTest, StopDuringTheOuterRunEndsALoopOfCalls)
{
    // With a null window the message goes to this thread's own queue and waits there until the run
    // looks at messages. The loop has no break, so the test ends only if the stop is noticed
    // between or inside the calls.
    PostMessageW(nullptr, WM_COMMAND, ID_STOP, 0);
    EXPECT_EQ(Run(u"function f(a) { return a; } loop { x = f(1); }"), u"\n[Stop] button pressed\n");
}

TEST_F(ScriptTest, ScriptBlocksInCells)
{
    PutText(0, 1, u"=SCRIPT{ return 2*3; }");
    EXPECT_EQ(CellValue(0, 1), 6.0);
    // A block may write another cell.
    PutText(1, 1, u"=SCRIPT{ A2 = 5; return 1; }");
    EXPECT_EQ(CellValue(1, 1), 1.0);
    EXPECT_EQ(CellValue(0, 2), 5.0);
}

TEST_F(ScriptTest, ABlockThatWritesItsOwnCellFailsAndTheCellKeepsItsFormula)
{
    PutText(0, 1, u"=SCRIPT{ A1 = 5; return 1; }");
    EXPECT_EQ(CellValue(0, 1), -12345.0);
    // The refused write must leave the formula in place; storing the 5 would have replaced the
    // text that was being evaluated.
    EXPECT_EQ(Entered(0, 1), u"=SCRIPT{ A1 = 5; return 1; }");
    EXPECT_NE(Console().text.find(u"[Error: Cell is being evaluated]"), std::u16string::npos);
    // The same write from B1 is allowed, since A1 is not being evaluated then, and the 5 takes the
    // place of A1's formula.
    PutText(1, 1, u"=SCRIPT{ A1 = 5; return 1; }");
    EXPECT_EQ(CellValue(1, 1), 1.0);
    EXPECT_EQ(CellValue(0, 1), 5.0);
}

} // namespace
} // namespace script_test

namespace script_test {
namespace {

// A document read from a file: its blocks are refused until the user says
// yes to the one question about it.
class TrustTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        InitScriptTrustModule();
        QvClearDialogAnswers();
        previous = SheetDocument();
        opened = OpenDocumentRecord(DocumentOrigin::ReadFromFile);
        // The opened document must be current before the block is entered, so that the block falls
        // under that document's trust.
        SetSheetDocument(opened);
        PutText(0, 1, u"=SCRIPT{ return 2*3; }");
    }
    void TearDown() override
    {
        // The earlier document is made current again before the record is closed, so the sheet
        // does not go on naming a closed record.
        SetSheetDocument(previous);
        CloseDocumentRecord(opened);
        InitScriptTrustModule();
        QvClearDialogAnswers();
        ScriptTest::TearDown();
    }
    // Queues one answer for a message box that has not opened yet, so it must be called before the
    // question. An answer nobody used still counts in QvPendingDialogAnswers.
    static void Answer(int button)
    {
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(button);
    }
    DocumentId previous = kNoDocument;
    DocumentId opened = kNoDocument;
};

TEST_F(TrustTest, YesRunsTheDocumentsScripts)
{
    // Evaluating the refused block is what leaves a question pending for AskPendingScriptTrust.
    EXPECT_EQ(CellValue(0, 1), -12345.0);
    Answer(IDYES);
    EXPECT_TRUE(AskPendingScriptTrust());
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_TRUE(DocumentScriptsTrusted());
    EXPECT_EQ(CellValue(0, 1), 6.0);
}

TEST_F(TrustTest, NoKeepsThemRefusedAndIsNotAskedAgain)
{
    EXPECT_EQ(CellValue(0, 1), -12345.0);
    Answer(IDNO);
    EXPECT_FALSE(AskPendingScriptTrust());
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    BumpChangeCounter();
    EXPECT_EQ(CellValue(0, 1), -12345.0);
    // This yes is bait: had a second box opened, it would have taken the answer and trusted the
    // document.
    Answer(IDYES);
    EXPECT_FALSE(AskPendingScriptTrust());
    // The answer waits: no second question came.
    EXPECT_EQ(QvPendingDialogAnswers(), 1u);
    EXPECT_FALSE(DocumentScriptsTrusted());
}

TEST_F(TrustTest, TheQuestionComesFromTheMessageLoopAfterTheRun)
{
    EXPECT_EQ(CellValue(0, 1), -12345.0);
    Answer(IDYES);
    // Waits at most 200 times 5 ms, about one second, and stops as soon as the document is
    // trusted. The test does not ask by itself; dispatching messages has to bring up the question.
    for (int i = 0; i < 200 && !DocumentScriptsTrusted(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_TRUE(DocumentScriptsTrusted());
    EXPECT_EQ(CellValue(0, 1), 6.0);
}

} // namespace
} // namespace script_test

namespace script_test {
namespace {

// Scripts that change the sheet while the sheet is being walked.
TEST_F(ScriptTest, ABlockDeletingAColumnDuringARecalculation)
{
    for (int32_t row = 1; row <= 20; ++row) {
        PutText(0, row, u"=ROW()");
        PutText(2, row, u"=ROW()*2");
        PutText(3, row, u"=ROW()*3");
    }
    // Columns count from 0, so COLUMN 2 is C and the block's own cell in B stays. C2 gave 2*2 = 4
    // before; afterwards it shows D2's 2*3 = 6.
    PutText(1, 1, u"=SCRIPT{ delete COLUMN 2; return 1; }");
    RecalculateSpreadsheet();
    EXPECT_EQ(CellValue(1, 1), 1.0);
    // Column D moved into C.
    EXPECT_EQ(CellValue(2, 2), 6.0);
}

TEST_F(ScriptTest, ABlockClearingTheSheetDuringARead)
{
    PutText(0, 0, u"Age");
    for (int32_t row = 1; row <= 10; ++row) PutText(0, row, std::u16string(1, char16_t(u'0' + row % 10)));
    // Reading the column for trimvar evaluates this cell, and its block then tries to clear the
    // data that is being read. The clear is refused, so A1 still has its content.
    PutText(0, 5, u"=SCRIPT{ clear DATA; return 1; }");
    Run(u"trimvar(Age, 20);");
    EXPECT_NE(Console().text.find(u"[Error: Cell is being evaluated]"), std::u16string::npos);
    EXPECT_FALSE(IsCellEmpty(0, 1));
}

} // namespace
} // namespace script_test
