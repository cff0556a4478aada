// The procedure statement of scripts: "proc=KEYWORD;" and its other forms
// run the run entry of the keyword's row from the script, after the
// parameter assignments and input statements filled the record; a keyword
// of no row, or of a procedure not built yet, stops the script.
#include "tests/app/script/script_fixture.h"

#include <vector>

#include "app/framework/script_arguments.h"
#include "app/script/script_parameters.h"
#include "app/script/script_procedures.h"

namespace script_test {
namespace {

struct Call {
    ScriptRunEntry entry;
    bool fromScript;
    int32_t argument;
};
std::vector<Call>& Calls()
{
    static std::vector<Call> calls;
    return calls;
}

// One spy per run entry, recording its own entry.
template <size_t N>
void Spy(bool fromScript, int32_t argument)
{
    Calls().push_back({static_cast<ScriptRunEntry>(N), fromScript, argument});
}
template <size_t... N>
void FileSpies(std::index_sequence<N...>)
{
    (SetScriptRunEntry(static_cast<ScriptRunEntry>(N), Spy<N>), ...);
}
constexpr size_t kEntryCount = static_cast<size_t>(ScriptRunEntry::Count);

class ProcStatement : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        Calls().clear();
        FreeScriptArguments();
        ResetOwnScriptSettings();
        FileSpies(std::make_index_sequence<kEntryCount>{});
    }
    void TearDown() override
    {
        for (size_t i = 0; i < kEntryCount; ++i) SetScriptRunEntry(static_cast<ScriptRunEntry>(i), nullptr);
        FreeScriptArguments();
        ResetOwnScriptSettings();
        ScriptTest::TearDown();
    }
    static std::u16string Text(const ScriptText* text)
    {
        return text ? std::u16string(text->characters, text->length) : u"<none>";
    }
};

// Each of the 56 keywords calls its row's entry with its further
// argument, from the script.
TEST_F(ProcStatement, EveryKeywordCallsItsRowsEntry)
{
    ASSERT_EQ(CountScriptProcedureRows(), 56u);
    for (uint32_t i = 0; i < CountScriptProcedureRows(); ++i) {
        const ScriptProcedureRow& row = GetScriptProcedureRow(i);
        Calls().clear();
        const std::u16string keyword(row.keyword);
        ASSERT_EQ(Run(u"proc=" + keyword + u";\nprint 7;"), u"7") << std::string(keyword.begin(), keyword.end());
        ASSERT_EQ(Calls().size(), 1u) << std::string(keyword.begin(), keyword.end());
        EXPECT_TRUE(Calls()[0].fromScript);
        if (row.entry != ScriptRunEntry::Count) {
            EXPECT_EQ(Calls()[0].entry, row.entry) << std::string(keyword.begin(), keyword.end());
            EXPECT_EQ(Calls()[0].argument, row.argument);
        } else {
            // The family runs the member of graph type 0.
            EXPECT_EQ(Calls()[0].entry, ScriptRunEntry::MultipleComparisonGraph);
        }
    }
    const struct {
        std::u16string_view keyword;
        ScriptRunEntry entry;
        int32_t argument;
    } shared[] = {{u"T-TEST", ScriptRunEntry::TTest, 0},
                  {u"PAIRED-T-TEST", ScriptRunEntry::TTest, 1},
                  {u"MANN-WHITNEY", ScriptRunEntry::MannWhitneyWilcoxonTest, 0},
                  {u"WILCOXON", ScriptRunEntry::MannWhitneyWilcoxonTest, 1},
                  {u"REGRESSION", ScriptRunEntry::Regression, 0},
                  {u"REGRESSIONPLOT", ScriptRunEntry::RegressionPlot, 0},
                  {u"METAANALYSIS", ScriptRunEntry::MetaAnalysis, 0}};
    for (const auto& s : shared) {
        const ScriptProcedureRow* row = FindScriptProcedureRow(WideView(s.keyword));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->entry, s.entry);
        EXPECT_EQ(row->argument, s.argument);
    }
}

TEST_F(ProcStatement, TheFormsOfTheStatement)
{
    EXPECT_EQ(Run(u"proc=anova;\nproc \"ANOVA\";\nproc2=Anova;\np.proc2=ANOVA;\nprint 7;"), u"7");
    ASSERT_EQ(Calls().size(), 4u);
    for (const Call& call : Calls()) EXPECT_EQ(call.entry, ScriptRunEntry::OneWayAnova);
    Calls().clear();
    // A blank before "=" makes "=" part of the keyword.
    const std::u16string out = Run(u"proc = ANOVA;\nprint 7;");
    EXPECT_NE(out.find(u"[Error: Unknown command]"), std::u16string::npos) << std::string(out.begin(), out.end());
    EXPECT_EQ(out.find(u"7"), std::u16string::npos);
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(Run(u"proc=DEMING;").find(u"[Error: Unknown command]"), std::u16string::npos);
}

TEST_F(ProcStatement, AKeywordWhoseProcedureIsNotBuiltStopsTheScript)
{
    SetScriptRunEntry(ScriptRunEntry::Kappa, nullptr);
    const std::u16string out = Run(u"proc=KAPPA;\nprint 7;");
    EXPECT_NE(out.find(u"proc=KAPPA [Error: Procedure not available yet]"), std::u16string::npos)
        << std::string(out.begin(), out.end());
    EXPECT_EQ(out.find(u"7"), std::u16string::npos);
}

TEST_F(ProcStatement, ASkippedStatementRunsNothing)
{
    EXPECT_EQ(Run(u"if (0) { proc=ANOVA; proc=NOSUCHPROCEDURE; }\nprint 3;"), u"3");
    EXPECT_TRUE(Calls().empty());
}

// P.NAME = value sets the parameter of the next procedure line.
TEST_F(ProcStatement, AssignmentsFillTheRecordBeforeTheProcedureRuns)
{
    EXPECT_EQ(Run(u"w = \"Weight\";\nP.VARIABLE = w;\np.filter = \"Age > 30\";\nP.LOG = 1;\n"
                  u"P.TESTVALUE = 2.5 * 3;\nP.COVARIATE12 = \"C\";\nproc=ONESAMPLE-T-TEST;\nprint 7;"),
              u"7");
    ASSERT_EQ(Calls().size(), 1u);
    const ScriptArguments* record = CurrentScriptArguments();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Text(record->Variable1), u"Weight");
    EXPECT_EQ(Text(record->Filter1), u"Age > 30");
    EXPECT_EQ(record->LogX, 1);
    EXPECT_EQ(record->TestValue, 7.5);
    EXPECT_EQ(Text(record->VariableList[11]), u"C");
    // A quoted number is a text, whose number is 0; through the input
    // statement the same text is read as a number.
    Console().input.push_back(u"1000");
    Run(u"P.LEGEND = \"1000\"; P.CTRL_N = 12; input P.GRAPHTYPE;");
    EXPECT_EQ(record->Legend, 0);
    EXPECT_EQ(record->ControlN, 12);
    EXPECT_EQ(record->GraphType, 1000);
    // PARAMVAL keeps the expression as written.
    Run(u"P.PARAMVAL0 = 3 + 4;");
    EXPECT_EQ(Text(record->ParameterValues[0]), u"3+4");
}

TEST_F(ProcStatement, TheRecordHoldsForLaterProcedures)
{
    Run(u"P.FILTER = \"Age > 30\"; proc=SUMMARYSTATS; proc=OUTLIERS;");
    ASSERT_EQ(Calls().size(), 2u);
    Run(u"proc=CORRELATION;");
    EXPECT_EQ(Text(CurrentScriptArguments()->Filter1), u"Age > 30");
}

TEST_F(ProcStatement, ANumberReachesTheParameterUnrounded)
{
    Run(u"P.TESTVALUE = 1/3; P.CTRL_MEAN = -1e-300;");
    ASSERT_NE(CurrentScriptArguments(), nullptr);
    EXPECT_EQ(CurrentScriptArguments()->TestValue, 1.0 / 3.0);
    EXPECT_EQ(CurrentScriptArguments()->Numbers[0], -1e-300);
}

TEST_F(ProcStatement, ASkippedOrSteppedParameterStoresNothing)
{
    EXPECT_EQ(Run(u"if (0) { P.VARIABLE = \"X\"; }\nP.TESTVALUE++;\nprint 3;"), u"3");
    EXPECT_EQ(CurrentScriptArguments(), nullptr);
    EXPECT_EQ(FindScriptVariable(WideView(u"P.TESTVALUE")), nullptr);
}

// A name after "P." that is no parameter is a workspace variable like any
// other name: the record is not touched; P.TIMEZONE is none either.
TEST_F(ProcStatement, ANameThatIsNoParameterIsAnOrdinaryVariable)
{
    EXPECT_EQ(Run(u"P.NOSUCHPARAMETER = 4;\nprint P.NOSUCHPARAMETER;"), u"4");
    EXPECT_EQ(Number(u"P.NOSUCHPARAMETER"), 4.0);
    EXPECT_EQ(Run(u"P.TIMEZONE = 2;\nprint P.TIMEZONE;"), u"2");
    EXPECT_EQ(CurrentScriptArguments(), nullptr);
}

// MULTIBARGRAPH builds the style word from the bar type, the markers and
// the notches and runs the member of P.GRAPHTYPE.
TEST_F(ProcStatement, TheMultipleGraphFamily)
{
    EXPECT_EQ(Run(u"P.GRAPHTYPE = 2; P.MGRAPH_BARTYPE = 3; P.MGRAPH_MARKERS = 1; P.MGRAPH_NOTCHED = 1;"
                  u"proc=MULTIBARGRAPH; print 7;"),
              u"7");
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].entry, ScriptRunEntry::MultipleVariablesGraph);
    EXPECT_EQ(Calls()[0].argument, 0) << "mode 0";
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::MultipleGraphStyle), 8 + 64 + 4);
    Calls().clear();
    Run(u"P.GRAPHTYPE = 3; P.MGRAPH_MARKERS = 0; P.MGRAPH_NOTCHED = 0; proc=MULTIBOXWHISKER;");
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].entry, ScriptRunEntry::ClusteredMultipleVariablesGraph);
    EXPECT_EQ(ReadScriptSetting(ScriptSetting::MultipleGraphStyle), 2);
    Calls().clear();
    Run(u"P.GRAPHTYPE = 5; proc=MULTIBOXWHISKER; print 1;");
    EXPECT_TRUE(Calls().empty()) << "another graph type runs nothing";
    // A bar type outside 0..15 would be a shift past the word: refused.
    // (-2 is stored as -1: integers are rounded as value + 0.4999 toward
    // zero, so -1 itself is 0.)
    for (std::u16string_view type : {u"40", u"-2", u"16"}) {
        WriteScriptSetting(ScriptSetting::MultipleGraphStyle, 3);
        const std::u16string out =
            Run(u"P.GRAPHTYPE = 0; P.MGRAPH_BARTYPE = " + std::u16string(type) + u"; proc=MULTIBARGRAPH; print 7;");
        EXPECT_NE(out.find(u"[Error: Invalid argument]"), std::u16string::npos) << std::string(out.begin(), out.end());
        EXPECT_EQ(out.find(u"7"), std::u16string::npos);
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(ReadScriptSetting(ScriptSetting::MultipleGraphStyle), 3) << "nothing stored";
    }
    SetScriptRunEntry(ScriptRunEntry::MultipleComparisonGraph, nullptr);
    EXPECT_NE(Run(u"P.MGRAPH_BARTYPE = 0; proc=MULTIBARGRAPH;").find(u"[Error: Procedure not available yet]"),
              std::u16string::npos);
}

} // namespace
} // namespace script_test
