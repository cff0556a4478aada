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

} // namespace
} // namespace script_test
