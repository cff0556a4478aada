/*
 * Gathers the descriptive procedures in one constant table and offers it to the rest of the
 * program as a single family. A full row ties a menu command and a script keyword to the entry
 * that runs the procedure, the registrar that files its re-run handler and the descriptor the
 * shared road works from. The table holds addresses and constants only, so nothing runs or
 * registers here; a caller takes the family through the accessor at the end and acts on its rows.
 * A new procedure needs its header above and a row of its own.
 */
#include "app/procedures/descriptive/descriptive_registry.h"

#include "app/procedures/descriptive/concordance_correlation_procedure.h"
#include "app/procedures/descriptive/correlation_procedure.h"
#include "app/procedures/descriptive/cv_duplicates_procedure.h"
#include "app/procedures/descriptive/one_sample_t_test.h"
#include "app/procedures/descriptive/outlier_detection_procedure.h"
#include "app/procedures/descriptive/rank_correlation_procedure.h"
#include "app/procedures/descriptive/responsiveness_procedure.h"
#include "app/procedures/descriptive/signed_rank_sum_test.h"
#include "app/procedures/descriptive/summary_statistics_procedure.h"
#include "app/procedures/descriptive/two_sample_tests.h"
#include "lang/framework_ids.h"

namespace {

// entry name, menu command and variant, script keyword, registrar, run
// entry, follow-up link and its entry, descriptor.
constexpr ProcedureRegistryRow kRows[] = {
    {"RunSummaryStatistics", ID_STATISTICS_SUMMARY_STATISTICS, 0, u"SUMMARYSTATS", "RegisterSummaryStatistics",
     RegisterSummaryStatistics, FromScriptEntry<RunSummaryStatistics>, 0, nullptr, &kSummaryStatisticsSpec},
    // The block of cells the data window's command summarises: its re-run
    // is filed with the summary statistics'.
    {"RunSelectionSummaryStatistics", 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &kSelectionSummarySpec},
    {"RunOutlierDetection", ID_STATISTICS_OUTLIER_DETECTION, 0, u"OUTLIERS", "RegisterOutlierDetection",
     RegisterOutlierDetection, FromScriptEntry<RunOutlierDetection>, 0, nullptr, &kOutlierDetectionSpec},
    {"RunCorrelation", ID_STATISTICS_CORRELATION, 0, u"CORRELATION", "RegisterCorrelation", RegisterCorrelation,
     FromScriptEntry<RunCorrelation>, 0, nullptr, &kCorrelationSpec},
    {"RunRankCorrelation", ID_STATISTICS_RANK_CORRELATION, 0, u"RANKCORRELATION", "RegisterRankCorrelation",
     RegisterRankCorrelation, FromScriptEntry<RunRankCorrelation>, 0, nullptr, &kRankCorrelationSpec},
    {"RunConcordanceCorrelation", ID_STATISTICS_CONCORDANCE_CORRELATION_COEFFICIENT, 0, u"CONCORDANCE",
     "RegisterConcordanceCorrelation", RegisterConcordanceCorrelation, FromScriptEntry<RunConcordanceCorrelation>, 0,
     nullptr, &kConcordanceCorrelationSpec},
    {"RunCoefficientOfVariationFromDuplicates", ID_STATISTICS_COEFFICIENT_OF_VARIATION_FROM_DUPLICATES, 0,
     u"CVFROMDUPLICATES", "RegisterCoefficientOfVariationFromDuplicates",
     RegisterCoefficientOfVariationFromDuplicates, FromScriptEntry<RunCoefficientOfVariationFromDuplicates>, 0,
     nullptr, &kCvDuplicatesSpec},
    {"RunOneSampleTTest", ID_STATISTICS_ONE_SAMPLE_T_TEST, 0, u"ONESAMPLE-T-TEST", "RegisterOneSampleTTest",
     RegisterOneSampleTTest, FromScriptEntry<RunOneSampleTTest>, 0, nullptr, &kOneSampleTTestSpec},
    {"RunSignedRankSumTest", ID_STATISTICS_SIGNED_RANK_SUM_TEST, 0, u"SIGNEDRANKSUMTEST", "RegisterSignedRankSumTest",
     RegisterSignedRankSumTest, FromScriptEntry<RunSignedRankSumTest>, 0, nullptr, &kSignedRankSumTestSpec},
    {"RunTTest", ID_STATISTICS_INDEPENDENT_SAMPLES_T_TEST, 0, u"T-TEST", "RegisterTwoSampleTests",
     RegisterTwoSampleTests, PairedEntry<RunTTest>, 0, nullptr, &kTwoSampleTestSpecs[0]},
    {"RunTTest (paired)", ID_STATISTICS_PAIRED_SAMPLES_T_TEST, 1, u"PAIRED-T-TEST", "RegisterTwoSampleTests",
     RegisterTwoSampleTests, PairedEntry<RunTTest>, 0, nullptr, &kTwoSampleTestSpecs[1]},
    {"RunMannWhitneyWilcoxonTest", ID_STATISTICS_MANN_WHITNEY_TEST_INDEPENDENT_SAMPLES, 0, u"MANN-WHITNEY",
     "RegisterTwoSampleTests", RegisterTwoSampleTests, PairedEntry<RunMannWhitneyWilcoxonTest>, 0, nullptr,
     &kTwoSampleTestSpecs[2]},
    {"RunMannWhitneyWilcoxonTest (paired)", ID_STATISTICS_WILCOXON_TEST_PAIRED_SAMPLES, 1, u"WILCOXON",
     "RegisterTwoSampleTests", RegisterTwoSampleTests, PairedEntry<RunMannWhitneyWilcoxonTest>, 0, nullptr,
     &kTwoSampleTestSpecs[3]},
    {"RunFTest", ID_STATISTICS_F_TEST, 0, u"F-TEST", "RegisterTwoSampleTests", RegisterTwoSampleTests,
     FromScriptEntry<RunFTest>, 0, nullptr, &kTwoSampleTestSpecs[4]},
    {"RunResponsiveness", ID_STATISTICS_RESPONSIVENESS, 0, u"RESPONSIVENESS", "RegisterResponsiveness",
     RegisterResponsiveness, FromScriptEntry<RunResponsiveness>, 0, nullptr, &kResponsivenessSpec},
};

// Built at compile time from the whole table. RunTTest and RunMannWhitneyWilcoxonTest each stand
// in two rows, so the variant column (0 independent, 1 paired) must agree with the descriptor: the
// paired t-test is variant 1 with kTwoSampleTestSpecs[1], the Wilcoxon test variant 1 with
// kTwoSampleTestSpecs[3]. Five rows name the same registrar, RegisterTwoSampleTests, so the
// registrar does not identify a row. The selection summary has no command, keyword, registrar or
// run entry, and code that walks the rows has to allow for those nulls.
constexpr ProcedureFamily kFamily = MakeProcedureFamily("descriptive statistics and basic tests", kRows);

} // namespace

// Returns a reference to the constant above, which lives as long as the program; callers neither
// copy nor free it.
const ProcedureFamily& DescriptiveProcedures() { return kFamily; }
