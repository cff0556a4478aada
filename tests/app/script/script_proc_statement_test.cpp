// The procedure statement of scripts: "proc=KEYWORD;" and "proc KEYWORD;"
// run the procedure filed under the keyword from the script, and a keyword
// that runs nothing stops the script.
#include "tests/app/script/script_fixture.h"

#include "app/framework/script_arguments.h"
#include "app/script/script_procedures.h"

namespace script_test {
namespace {

int g_runs = 0;
bool g_fromScript = false;
void CountingEntry(bool fromScript)
{
    ++g_runs;
    g_fromScript = fromScript;
}

class ProcStatement : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        g_runs = 0;
        g_fromScript = false;
        ASSERT_TRUE(RegisterScriptProcedure("STATEMENT-CHECK", CountingEntry));
    }
    void TearDown() override
    {
        RegisterScriptProcedure("STATEMENT-CHECK", nullptr);
        FreeScriptArguments();
        ScriptTest::TearDown();
    }
};

TEST_F(ProcStatement, BothFormsRunTheProcedureFromTheScriptAndTheScriptGoesOn)
{
    EXPECT_EQ(Run(u"proc=statement-check;\nproc \"STATEMENT-CHECK\";\nprint 7;"), u"7");
    EXPECT_EQ(g_runs, 2);
    EXPECT_TRUE(g_fromScript);
}

TEST_F(ProcStatement, AKeywordThatRunsNothingStopsTheScript)
{
    // No procedure has the first keyword; the second has no run entry yet.
    EXPECT_EQ(Run(u"proc=NO-SUCH-PROCEDURE;\nprint 7;").find(u"Unknown command") != std::u16string::npos, true);
    EXPECT_EQ(Run(u"proc=CORRELATION;\nprint 7;").find(u"7"), std::u16string::npos);
    EXPECT_EQ(g_runs, 0);
}

TEST_F(ProcStatement, ASkippedStatementRunsNothing)
{
    EXPECT_EQ(Run(u"if (0) { proc=STATEMENT-CHECK; }\nprint 3;"), u"3");
    EXPECT_EQ(g_runs, 0);
}

std::u16string ArgumentText(const ScriptText* text)
{
    if (text == nullptr) return u"(none)";
    return std::u16string(text->characters, text->length);
}

// P.NAME = value sets the parameter of the next procedure line, so a
// script's parameters are what the procedure sees when it runs.
TEST_F(ProcStatement, ParameterAssignmentsFillTheRecordBeforeTheProcedureRuns)
{
    EXPECT_EQ(Run(u"w = \"Weight\";\nP.VARIABLE = w;\np.filter = \"Age > 30\";\nP.LOG = 1;\n"
                  u"P.TESTVALUE = 2.5 * 3;\nproc=STATEMENT-CHECK;\nprint 7;"),
              u"7");
    EXPECT_EQ(g_runs, 1);
    const ScriptArguments* record = CurrentScriptArguments();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ArgumentText(record->firstVariable), u"Weight");
    EXPECT_EQ(ArgumentText(record->firstFilter), u"Age > 30");
    EXPECT_TRUE(record->firstLog);
    EXPECT_EQ(record->testValue, 7.5);
}

TEST_F(ProcStatement, ANumberReachesTheParameterUnrounded)
{
    Run(u"P.TESTVALUE = 1/3; P.CTRL_MEAN = -1e-300;");
    ASSERT_NE(CurrentScriptArguments(), nullptr);
    EXPECT_EQ(CurrentScriptArguments()->testValue, 1.0 / 3.0);
    EXPECT_EQ(CurrentScriptArguments()->controlMean, -1e-300);
}

TEST_F(ProcStatement, ASkippedOrSteppedParameterStoresNothing)
{
    EXPECT_EQ(Run(u"if (0) { P.VARIABLE = \"X\"; }\nP.TESTVALUE++;\nprint 3;"), u"3");
    EXPECT_EQ(CurrentScriptArguments(), nullptr);
    EXPECT_EQ(FindScriptVariable(WideView(u"P.TESTVALUE")), nullptr);
}

// A name after "P." that is no parameter is a workspace variable like any
// other name of letters and stops: the record is not touched.
TEST_F(ProcStatement, ANameThatIsNoParameterIsAnOrdinaryVariable)
{
    EXPECT_EQ(Run(u"P.NOSUCHPARAMETER = 4;\nprint P.NOSUCHPARAMETER;"), u"4");
    EXPECT_EQ(Number(u"P.NOSUCHPARAMETER"), 4.0);
    EXPECT_EQ(CurrentScriptArguments(), nullptr);
}

} // namespace
} // namespace script_test
