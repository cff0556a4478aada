// Script texts run through the editor and console roads with the capture
// console: what they write, the variables and cells they leave, and the
// error line and message of a failed run.
#include "tests/app/script/script_fixture.h"

#include "app/script/script_code_cache.h"

namespace script_test {
namespace {

// Runs complete script texts and checks what they write and which variables and cells they leave.
// The table is used twice: as separate parameterized tests, and in one loop with kept compiled
// code switched off, so both ways must give the same text. The flag in a case picks the road,
// which matters because a bare expression is evaluated on the console and is an unknown command in
// the editor. The other tests call Run several times and build on the variables and cells of the
// earlier runs.
struct RunCase {
    const char* name;
    bool console;
    std::u16string_view text;
    std::u16string_view output;
};

// Output written before a failure stays in front of the echoed script, as the 1 in
// OnlyFirstErrorCounts. In For the passes print 1, 2 and 3, and i is 4 after the loop, hence 1234.
// BreakInsideIfInsideLoop adds 1 + 2 + 3 and leaves at 4, hence 6. In ConditionIsExactlyOne the
// value 2 does not pass and 1.5 does, so just the second print writes.
const RunCase kRuns[] = {
    {"ConsoleExpression", true, u"2+3", u"5\n"},
    {"EditorBareExpressionIsUnknown", false, u"2+3;", u"\n2 [Error: Unknown command]\n"},
    {"MarkedExpression", false, u"<*kq71m-w3rb9*>2+3;", u"5\n"},
    {"PrintKeywordNeedsDelimiter", false, u"printx;", u"\nprintx [Error: Expected '=' or ':=']\n"},
    {"QuestionMarkPrints", false, u"x = 4; ?x;", u"4"},
    {"LeadingEquals", false, u"= 3;", u"\n [Error: Undefined variable]\n"},
    {"EmptyAndSemicolons", false, u"  ; ;\r\n ;", u""},
    {"UnclosedTopLevelBlockRuns", false, u"{ print 1;", u"1"},
    {"LastPrintWithoutSemicolon", false, u"print 1", u"\nprint [Error: Unexpected end of script]\n"},
    {"PrintList", false, u"print 1, 2;", u"12"},
    {"PrintParenthesised", false, u"print(1, 2);", u"12"},
    {"ConditionIsExactlyOne", false, u"if (2) print 1; if (1.5) print 2;", u"2"},
    {"IfElse", false, u"if (0) print 1; else print 2; if (1) { print 3; } else { print 4; }", u"23"},
    {"While", false, u"i = 0; while (i<3) { i=i+1; } print i;", u"3"},
    {"For", false, u"for (i=1; i<=3; i++) print i; print i;", u"1234"},
    {"BreakInsideIfInsideLoop", false,
     u"s = 0; for (i = 1; i <= 10; i++) { if (i = 4) { break; } s = s + i; } print s;", u"6"},
    {"BreakSkipsNestedBlocks", false, u"i = 0; while (1) { i++; break; { i = 100; } i = 50; } print i;",
     u"1"},
    {"ExitInSkippedBranch", false, u"if (0) { exit; } print 1;", u"1"},
    {"ExitEndsQuietly", false, u"print 1; exit; print 2;", u"1"},
    {"DoWhile", false, u"i = 0; do { i++; } while (i < 5) print i;", u"5"},
    {"LoopWithBreak", false, u"i = 0; loop { i++; if (i = 7) break; } print i;", u"7"},
    {"UnclosedLoopBody", false, u"loop { x = 1;", u"\nloop { x = 1 [Error: Unexpected end of script]\n"},
    {"WrongOperator", false, u"x := 5;", u"\nx [Error: Expected '=' or ':=']\n"},
    {"PrintlnThenText", false, u"println x;", u"\n\nprintln x [Error: Expected '=' or ':=']\n"},
    {"OnlyFirstErrorCounts", false, u"print 1; x := 5; = 3;", u"1\nprint 1; x [Error: Expected '=' or ':=']\n"},
    {"MatrixFrame", false, u"m = {1,2|3,4}; print m;", u"\u2502  1   2 \u2502\n\u2502  3   4 \u2502\n"},
    {"TinyElementPrintsAsZero", false, u"print {1e-17,10};", u"\u2502  0  10 \u2502\n"},
    {"CommentsAreSkipped", false, u"/* a \"b\" */ print 1; // print 2;\nprint 3; /* c */", u"13"},
    // A quote in a comment opens a string that the comment skipper passes.
    {"QuoteInComment", false, u"/* it's */ print 1; /* ' */ print 2;", u"2"},
    {"ParameterTargetIsStored", false, u"P.FILTER = 1; print 2;", u"2"},
    {"Proc2IsAProcedureStatement", false, u"proc2=X;", u"\nproc2=X [Error: Unknown command]\n"},
};

class RunCases : public ScriptTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunCases, WriteWhatTheyShould)
{
    EXPECT_EQ(Run(GetParam().text, GetParam().console), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Script, RunCases, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// Kept compiled code changes nothing a script can see.
TEST_F(ScriptTest, TheCasesWriteTheSameWithoutKeptCode)
{
    SetScriptCodeCache(false);
    for (const RunCase& c : kRuns) {
        // The cases share one test here, so the workspace is emptied first; a variable left by one
        // case could change how the next one reads the same name.
        InitScriptVariables();
        EXPECT_EQ(Run(c.text, c.console), c.output) << c.name;
    }
    // Kept code is on for the other tests. The checks above are EXPECT, which continue after a
    // mismatch, so this line is still reached.
    SetScriptCodeCache(true);
}

TEST_F(ScriptTest, KeptCodeFollowsNewVariablesAndHeadings)
{
    // A renamed heading no longer names its column on the second pass.
    const std::u16string_view text = u"for (i = 1; i <= 2; i++) { print Age; A0 = \"Other\"; }";
    PutText(0, 0, u"Age");
    SetCellNumber(0, 1, 7, -1);
    const std::u16string kept = Run(text);
    SetScriptCodeCache(false);
    // The first run left Other as the heading, so Age is put back to give the second run the same
    // start.
    PutText(0, 0, u"Age");
    const std::u16string fresh = Run(text);
    SetScriptCodeCache(true);
    EXPECT_EQ(kept, fresh);
    // Two equal outputs could both be wrong, so the beginning is fixed too: 7 comes from the
    // column on the first pass, and the second pass finds no such column and prints the bare name.
    EXPECT_EQ(kept.substr(0, 4), u"7Age");
}

TEST_F(ScriptTest, AKeptAssignmentAsksAgainWhatItsNameStandsFor)
{
    // The first pass writes the heading, so the name no longer names the
    // column and the second pass makes a variable of it.
    PutText(0, 0, u"Age");
    // Pass 1 writes 1 over the heading in A0. Pass 2 finds no column called Age and stores 2 in a
    // new variable.
    Run(u"for (i = 1; i <= 2; i++) { Age = i; }");
    EXPECT_EQ(Entered(0, 0), u"1");
    EXPECT_EQ(Number(u"Age"), 2.0);
    // A variable made in the loop takes the target from the column.
    PutText(1, 0, u"Wt");
    // Pass 1 writes 10 into the heading cell B0, and then EIG leaves its vectors in a variable Wt.
    // Passes 2 and 3 store 20 and 30 in that variable, so B0 keeps 10.
    Run(u"for (i = 1; i <= 3; i++) { Wt = i * 10; if (i = 1) { a = {2,0|0,3}; v = EIG(a, Wt); } }");
    EXPECT_EQ(Entered(1, 0), u"10");
    EXPECT_EQ(Number(u"Wt"), 30.0);
}

TEST_F(ScriptTest, TheConsoleKeepsABareExpressionsValueInX)
{
    Run(u"2+3", true);
    EXPECT_EQ(Number(u"x"), 5.0);
    Run(u"x = 5; x++; s = \"abc\";");
    EXPECT_EQ(Number(u"x"), 6.0);
    const ScriptVariable* s = FindScriptVariable(WideView(u"s"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::u16string(WideView(s->text).view()), u"abc");
    // A text variable holds the missing value as its number, so a reader of the number does not
    // meet a leftover.
    EXPECT_EQ(s->number, kMissingReal);
}

TEST_F(ScriptTest, AConsoleLineNamingAVariableIsAnExpressionThere)
{
    Run(u"y = 3;");
    EXPECT_EQ(Run(u"y*2", true), u"6\n");
    EXPECT_EQ(Number(u"x"), 6.0);
    // The editor does not take the line as an expression even though y exists; a known variable
    // changes the reading on the console road.
    EXPECT_EQ(Run(u"y*2;"), u"\ny [Error: Unknown command]\n");
}

TEST_F(ScriptTest, NamesDifferingInCaseAreOneVariable)
{
    Run(u"Abc = 1; ABC = 2;");
    EXPECT_EQ(Number(u"abc"), 2.0);
    int count = 0;
    // Walks the whole list, because a lookup by name would find a match even if both spellings had
    // been stored separately.
    for (ScriptVariable* v = FirstScriptVariable(); v != nullptr; v = NextScriptVariable(v)) ++count;
    EXPECT_EQ(count, 1);
}

TEST_F(ScriptTest, MatrixElementsRowsAndColumns)
{
    // With one index the whole row is addressed: m[1] = 0 clears the 1 and the 2 and leaves 3 and
    // 4. The elements lie row by row.
    Run(u"m = {1,2|3,4}; m[1] = 0;");
    ScriptVariable* m = FindScriptVariable(WideView(u"m"));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->kind, kScriptMatrix);
    EXPECT_EQ(RealElements(m->matrix)[0], 0.0);
    EXPECT_EQ(RealElements(m->matrix)[1], 0.0);
    EXPECT_EQ(RealElements(m->matrix)[2], 3.0);
    // Index 0 stands for all rows here and the empty matrix removes what is addressed, so column 2
    // goes and the 2 by 2 matrix becomes 2 by 1.
    EXPECT_EQ(Run(u"m[0,2] = [];"), u"");
    // Looked up again rather than reusing the pointer from before the run, since the script has
    // assigned to m in between.
    m = FindScriptVariable(WideView(u"m"));
    EXPECT_EQ(m->matrix->rows, 2);
    EXPECT_EQ(m->matrix->cols, 1);
    EXPECT_EQ(Run(u"m[3] = 1;"), u"\nm[3] = 1 [Error: Row index out of range]\n");
    EXPECT_EQ(Run(u"m[2,1] = 9; print m[2,1];"), u"9");
    EXPECT_EQ(Run(u"q = 1; q[1] = 2;"), u"\nq = 1; q[1] = 2 [Error: Variable is not a matrix]\n");
}

TEST_F(ScriptTest, CellTargetsByNameAndByCellFunctionHitOneCell)
{
    Run(u"B12 = 3;");
    EXPECT_EQ(CellValue(1, 12), 3.0);
    // CELL takes the column, counted from 0, and then the row, so CELL(1, 12) is B12. The
    // statements run in order, and D2 gets 4 + 1 = 5.
    Run(u"CELL(1, 12) = 4; C1 = \"text\"; D2 = B12 + 1;");
    EXPECT_EQ(CellValue(1, 12), 4.0);
    EXPECT_EQ(Entered(2, 1), u"text");
    EXPECT_EQ(CellValue(3, 2), 5.0);
    Run(u"B12++;");
    EXPECT_EQ(CellValue(1, 12), 5.0);
    EXPECT_EQ(Run(u"?A1;"), u"");
    EXPECT_EQ(Run(u"?B12;"), u"5");
}

TEST_F(ScriptTest, ColumnTargetsByHeading)
{
    PutText(0, 0, u"Age");
    for (int32_t row = 1; row <= 3; ++row) SetCellNumber(0, row, row, -1);
    // Empty brackets address the data rows, an index addresses one row, and the bare name further
    // down writes the heading cell itself.
    Run(u"Age[] = 0;");
    for (int32_t row = 1; row <= 3; ++row) EXPECT_EQ(CellValue(0, row), 0.0) << row;
    Run(u"Age[2] = 5;");
    EXPECT_EQ(CellValue(0, 2), 5.0);
    Run(u"Age = 5;");
    EXPECT_EQ(Entered(0, 0), u"5");
    // A variable of that name hides the column.
    PutText(1, 0, u"Weight");
    // The variable is made in lower case and still hides the column headed Weight, so the
    // assignment goes to it and the heading stays.
    SetScriptVariableNumber(FindOrAddScriptVariable(WideView(u"weight")), 1.0);
    Run(u"Weight = 70;");
    EXPECT_EQ(Number(u"Weight"), 70.0);
    EXPECT_EQ(Entered(1, 0), u"Weight");
}

TEST_F(ScriptTest, NoConsoleMeansOutputFailsAndNothingIsShown)
{
    Console().exists = false;
    EXPECT_EQ(Run(u"x = 1; print 2; x = 3;"), u"");
    // The print fails without a console and ends the run there, so x = 3 is not reached.
    EXPECT_EQ(Number(u"x"), 1.0);
}

TEST_F(ScriptTest, InputStopsTheRunWhenNoLineComes)
{
    EXPECT_EQ(Run(u"input v; w = 1;"), u"\n[Esc] pressed\n");
    EXPECT_EQ(FindScriptVariable(WideView(u"w")), nullptr);
    // The same statement makes a number of the first line and a text of the second.
    Console().input = {u"42", u"hello"};
    Run(u"input v; input t;");
    EXPECT_EQ(Number(u"v"), 42.0);
    EXPECT_EQ(std::u16string(WideView(FindScriptVariable(WideView(u"t"))->text).view()), u"hello");
}

TEST_F(ScriptTest, VarsListsNewestFirstAndHidesHelperNames)
{
    // BC.x is assigned last, so it would head the list if it were not hidden.
    Run(u"a = 1; b = \"t\"; BC.x = 3;");
    EXPECT_EQ(Run(u"vars;"), u"b = t\na = 1\n");
}

// R: sum(as.numeric(1:1e5)) = 5000050000
TEST_F(ScriptTest, ALongLoopSumsExactly)
{
    // The sum is 100000 * 100001 / 2. It and the partial sums are whole numbers far below 2^53, so
    // a double holds them exactly.
    Run(u"s = 0; for (i = 1; i <= 100000; i++) s = s + i;");
    EXPECT_EQ(Number(u"s"), 5000050000.0);
}

// R: a <- matrix(c(4, 2, 7, 6), 2, byrow = TRUE); solve(a) = [0.6, -0.2; -0.7, 0.4];
// a %*% solve(a) = diag(2); sum(diag(a)) = 10
TEST_F(ScriptTest, MatrixResultsAgreeWithR)
{
    Run(u"a = {4,2|7,6}; b = INV(a); c = a*b; t = TRACE(a);");
    const ScriptVariable* b = FindScriptVariable(WideView(u"b"));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->kind, kScriptMatrix);
    // The determinant is 4*6 - 2*7 = 10, so the inverse is {6,-2|-7,4} divided by 10.
    const double expected[] = {0.6, -0.2, -0.7, 0.4};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(RealElements(b->matrix)[k], expected[k], 1e-14);
    const ScriptVariable* c = FindScriptVariable(WideView(u"c"));
    ASSERT_EQ(c->kind, kScriptMatrix);
    const double identity[] = {1, 0, 0, 1};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(RealElements(c->matrix)[k], identity[k], 1e-14);
    EXPECT_EQ(Number(u"t"), 10.0);
}

TEST_F(ScriptTest, AFormulaReadsAWorkspaceVariableAndEigLeavesItsVectors)
{
    Run(u"rate = 2;");
    PutText(0, 1, u"=rate*3");
    EXPECT_EQ(CellValue(0, 1), 6.0);
    Run(u"rate = 5;");
    // The cell's text is unchanged; the new value of rate alone must lead to 5*3 = 15.
    EXPECT_EQ(CellValue(0, 1), 15.0);
    Run(u"a = {2,0|0,3}; v = EIG(a, V);");
    const ScriptVariable* vectors = FindScriptVariable(WideView(u"V"));
    ASSERT_NE(vectors, nullptr);
    EXPECT_EQ(vectors->kind, kScriptMatrix);
}

} // namespace
} // namespace script_test
