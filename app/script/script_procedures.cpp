/*
 * Turns a procedure keyword of a script into a call of the routine filed for it. A constant table
 * maps keywords to a run entry and an argument; a second, writable one, shared by the whole
 * program, holds one routine pointer per run entry. The statement reads and tidies its keyword,
 * finds the row and calls the routine, except that multiple graph rows first store a style setting
 * and then choose their routine by graph type. A routine must be filed before a script names it,
 * or the run gets an error.
 */
#include "app/script/script_procedures.h"

#include <string>

#include "app/framework/script_arguments.h"
#include "app/script/script_errors.h"
#include "app/script/script_parameters.h"

namespace {

using E = ScriptRunEntry;

// The family's rows run RunMultipleGraphFamily: their entry is this mark
// and their argument the member (kBarTypeMember: the record's bar type).
int32_t& Pos() { return CurrentScriptRun().position; }

// Count is one past the last slot of g_entries, so this mark must not reach Run, which indexes
// without a check; ExecuteProcStatement tests for it first.
constexpr ScriptRunEntry kFamily = ScriptRunEntry::Count;
constexpr int32_t kBarTypeMember = -1;
constexpr int32_t kPaired = 1;
constexpr int32_t kIndependent = 0;

// Searched in this order; the first row whose keyword equals the
// statement's wins.
constexpr ScriptProcedureRow kRows[] = {
    {u"SUMMARYSTATS", E::SummaryStatistics, 0},
    {u"OUTLIERS", E::OutlierDetection, 0},
    {u"HISTOGRAM", E::Histogram, 0},
    {u"CUMULATIVE", E::CumulativeFrequencyDistribution, 0},
    {u"NORMALPLOT", E::NormalPlot, 0},
    {u"BOXANDWHISKER", E::BoxAndWhiskerPlot, 0},
    {u"CORRELATION", E::Correlation, 0},
    {u"RANKCORRELATION", E::RankCorrelation, 0},
    {u"SCATTERDIAGRAM", E::ScatterDiagram, 0},
    {u"REGRESSIONPLOT", E::RegressionPlot, 0},
    {u"REGRESSION", E::Regression, 0},
    {u"PARTIALCORRELATION", E::PartialCorrelation, 0},
    {u"MULTIREGRESSION", E::MultipleRegression, 0},
    {u"LOGISTICREGRESSION", E::LogisticRegression, 0},
    {u"PROBITREGRESSION", E::ProbitRegression, 0},
    {u"ONESAMPLE-T-TEST", E::OneSampleTTest, 0},
    {u"PAIRED-T-TEST", E::TTest, kPaired},
    {u"T-TEST", E::TTest, kIndependent},
    {u"SIGNEDRANKSUMTEST", E::SignedRankSumTest, 0},
    {u"WILCOXON", E::MannWhitneyWilcoxonTest, kPaired},
    {u"MANN-WHITNEY", E::MannWhitneyWilcoxonTest, kIndependent},
    {u"F-TEST", E::FTest, 0},
    {u"ANOVA", E::OneWayAnova, 0},
    {u"2WAYANOVA", E::TwoWayAnova, 0},
    {u"ANCOVA", E::Ancova, 0},
    {u"REPEATED", E::RepeatedMeasuresAnova, 0},
    {u"KRUSKAL-WALLIS", E::KruskalWallisTest, 0},
    {u"FRIEDMAN", E::FriedmanTest, 0},
    {u"CHI2TEST", E::ChiSquaredTest, 0},
    {u"FISHER", E::FisherExactTest, 0},
    {u"MCNEMAR", E::McNemarTest, 0},
    {u"COCHRANQ", E::CochranQTest, 0},
    {u"CRONBACHALPHA", E::CronbachAlpha, 0},
    {u"INTRACLASSCC", E::IntraclassCorrelation, 0},
    {u"CONCORDANCE", E::ConcordanceCorrelation, 0},
    {u"KAPPA", E::Kappa, 0},
    {u"RELATIVERISK", E::RelativeRiskAndOddsRatio, 0},
    {u"BLAND-ALTMAN", E::BlandAltmanPlot, 0},
    {u"PASSING-BABLOK", E::PassingBablokRegression, 0},
    {u"MOUNTAINPLOT", E::MountainPlot, 0},
    {u"FREQUENCYCHART", E::FrequencyChart, 0},
    {u"ROCC", E::RocCurveAnalysis, 0},
    {u"COMPAREROCC", E::RocCurveComparison, 0},
    {u"FUNCTIONPLOT", E::FunctionPlot, 0},
    {u"KAPLAN-MEIER", E::KaplanMeierSurvival, 0},
    {u"COXREGRESSION", E::CoxRegression, 0},
    {u"REFERENCEINTERVAL", E::ReferenceInterval, 0},
    {u"CONTROLCHART", E::ControlChart, 0},
    {u"METAANALYSIS", E::MetaAnalysis, 0},
    {u"CVFROMDUPLICATES", E::CoefficientOfVariationFromDuplicates, 0},
    {u"RESPONSIVENESS", E::Responsiveness, 0},
    {u"POLARPLOT", E::PolarPlot, 0},
    {u"MULTILINEGRAPH", E::MultipleLineGraph, 0},
    {u"MULTIBOXWHISKER", kFamily, 1},
    {u"MULTIBARGRAPH", kFamily, kBarTypeMember},
    {u"NONLINEARREGRESSION", E::NonlinearRegression, 0},
};
static_assert(sizeof kRows / sizeof kRows[0] == 56, "the language's 56 procedure keywords");

// The members of the family by graph type; the multiple variables graph
// runs in mode 0.
constexpr ScriptRunEntry kFamilyMembers[] = {E::MultipleComparisonGraph, E::ClusteredMultipleComparisonGraph,
                                             E::MultipleVariablesGraph, E::ClusteredMultipleVariablesGraph};

// Static storage starts as null pointers before any constructor runs, so an entry that was not
// filed reads as null, which is what Run tests.
ScriptProcedureEntry g_entries[static_cast<size_t>(ScriptRunEntry::Count)];

// Folds only a to z, and only in text; upper is compared as it stands, so table keywords must be
// written in capitals. For example, t-Test matches T-TEST.
bool EqualsNoCase(std::u16string_view text, std::u16string_view upper)
{
    if (text.size() != upper.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != upper[i]) return false;
    }
    return true;
}

// Calls the entry, or raises 43 at the position when it is not filed.
void Run(ScriptRunEntry entry, int32_t argument, int32_t position)
{
    const ScriptProcedureEntry routine = g_entries[static_cast<size_t>(entry)];
    if (!routine) {
        RaiseScriptError(kScriptErrorProcedureNotAvailable, position);
        return;
    }
    routine(true, argument);
}

} // namespace

void SetScriptRunEntry(ScriptRunEntry entry, ScriptProcedureEntry routine)
{
    if (entry < ScriptRunEntry::Count) g_entries[static_cast<size_t>(entry)] = routine;
}

ScriptProcedureEntry GetScriptRunEntry(ScriptRunEntry entry)
{
    return entry < ScriptRunEntry::Count ? g_entries[static_cast<size_t>(entry)] : nullptr;
}

uint32_t CountScriptProcedureRows() { return static_cast<uint32_t>(sizeof kRows / sizeof kRows[0]); }

// An index past the end gives row 0, SUMMARYSTATS, so loop only up to the row count.
const ScriptProcedureRow& GetScriptProcedureRow(uint32_t index)
{
    return kRows[index < CountScriptProcedureRows() ? index : 0];
}

const ScriptProcedureRow* FindScriptProcedureRow(WideView keyword)
{
    for (const ScriptProcedureRow& row : kRows)
        if (EqualsNoCase(keyword.view(), row.keyword)) return &row;
    return nullptr;
}

void RunMultipleGraphFamily(int32_t member, int32_t position)
{
    // This must come before the shift below: shifting by a negative count is undefined in C++.
    if (member < 0 || member > 15) {
        RaiseScriptError(6, position);
        return;
    }
    const ScriptArguments* record = CurrentScriptArguments();
    // Member 1 with markers and notches gives 2 + 64 + 4 = 70.
    uint32_t style = 1u << member;
    if (record && record->Markers) style += 64;
    if (record && record->Notched) style += 4;
    // Stored before the graph type is checked, so a type such as 4 runs no graph but still leaves
    // the new style behind.
    WriteScriptSetting(ScriptSetting::MultipleGraphStyle, style);
    const int32_t graphType = record ? record->GraphType : 0;
    if (graphType < 0 || graphType > 3) return;
    Run(kFamilyMembers[graphType], 0, position);
}

void ExecuteProcStatement(ScriptBlock& block)
{
    NameString read;
    ReadArgument(u";", read);
    if (IsScriptRunDone()) return;
    // Its blanks made one and a pair of quotes around it dropped.
    std::u16string keyword;
    bool blank = false;
    // A blank is only noted here and written when another character follows, so leading and
    // trailing blanks vanish and a run of blanks or tabs inside becomes one space.
    for (char16_t c : WideView(read).view()) {
        if (c == u' ' || c == u'\t') {
            blank = !keyword.empty();
            continue;
        }
        if (blank) keyword += u' ';
        blank = false;
        keyword += c;
    }
    // The length test keeps a lone quote from counting as both ends of a pair. Blanks just inside
    // the quotes survive, so " T-TEST" in quotes keeps its leading space and matches no row.
    if (keyword.size() >= 2 && (keyword.front() == u'"' || keyword.front() == u'\'') && keyword.back() == keyword.front())
        keyword = keyword.substr(1, keyword.size() - 2);
    // In a skipped block the keyword is read but not looked up, so an unknown one raises no error
    // there.
    if (!block.skip) {
        const ScriptProcedureRow* row = FindScriptProcedureRow(WideView(std::u16string_view(keyword)));
        if (!row) {
            RaiseScriptError(kScriptErrorUnknownCommand, Pos());
            return;
        }
        // Errors of the statement stand after its keyword.
        const int32_t at = Pos();
        if (row->entry == kFamily) {
            const ScriptArguments* record = CurrentScriptArguments();
            RunMultipleGraphFamily(row->argument == kBarTypeMember ? (record ? record->BarType : 0) : row->argument,
                                   at);
        } else {
            Run(row->entry, row->argument, at);
        }
        // An error raised by the lookup of the routine, or a run ended by the procedure itself,
        // leaves the position where it is.
        if (IsScriptRunDone()) return;
    }
    SkipBlanks(0);
}
