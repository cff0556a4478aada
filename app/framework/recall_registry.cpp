/*
 * Pairs the constant table of registrar names with a parallel array of function pointers, and
 * calls those functions at start-up. SetRecallRegistrar looks a name up in the table and stores
 * the function under the same index in g_registrars; RegisterAllRecallProcs then walks the array
 * by index. A slot must be filled before that walk, because a function stored later is not called
 * until the walk runs again. The type ids in the table are not read by either function.
 */
#include "app/framework/recall_registry.h"

#include <cstring>

// The registrars in the order they are called, each with the type ids its
// module files, in the order it files them. The order has no effect on the
// result: every id is filed by one registrar only.
const RecallRegistrarEntry RecallRegistrars[kRecallRegistrarCount] = {
    {"RegisterGeneralLinearModel", 2, {400, 395}},
    {"RegisterOneWayAnova", 1, {380}},
    {"RegisterRepeatedMeasuresAnova", 1, {390}},
    {"RegisterBlandAltmanPlot", 1, {480}},
    {"RegisterBlandAltmanMultipleMeasurements", 1, {484}},
    {"RegisterMultipleMethodComparison", 1, {486}},
    {"RegisterBoxAndWhiskerPlot", 1, {120}},
    {"RegisterClusteredMultipleComparisonGraph", 1, {630}},
    {"RegisterClusteredMultipleVariablesGraph", 1, {650}},
    {"RegisterCochranQTest", 1, {447}},
    {"RegisterDataComparisonGraph", 1, {600}},
    {"RegisterConcordanceCorrelation", 1, {510}},
    {"RegisterPartialCorrelation", 1, {170}},
    {"RegisterCorrelation", 1, {160}},
    {"RegisterCronbachAlpha", 1, {530}},
    {"RegisterCumulativeFrequencyDistribution", 1, {80}},
    {"RegisterCoefficientOfVariationFromDuplicates", 1, {1100}},
    {"RegisterDemingRegression", 1, {495}},
    {"RegisterForestPlot", 1, {695}},
    {"RegisterFrequencyChart", 1, {450}},
    {"RegisterFrequencyTableTests", 5, {440, 443, 446, 520, 1110}},
    {"RegisterFriedmanTest", 1, {425}},
    {"RegisterFunctionPlot", 1, {730}},
    {"RegisterHistogram", 1, {60}},
    {"RegisterIntervalLikelihoodRatios", 1, {585}},
    {"RegisterIntraclassCorrelation", 1, {505}},
    {"RegisterKruskalWallisTest", 1, {420}},
    {"RegisterLogisticRegression", 2, {285, 1140}},
    {"RegisterSummaryStatistics", 2, {20, 25}},
    {"RegisterMetaAnalysis", 8, {1000, 1020, 1010, 1012, 1014, 1016, 1018, 1022}},
    {"RegisterMountainPlot", 1, {490}},
    {"RegisterMultipleComparisonGraph", 1, {620}},
    {"RegisterMultipleRegression", 1, {280}},
    {"RegisterMultipleVariablesGraph", 2, {640, 115}},
    {"RegisterMultipleLineGraph", 1, {655}},
    {"RegisterNonlinearRegression", 1, {290}},
    {"RegisterNormalPlot", 1, {100}},
    {"RegisterOneSampleTTest", 1, {302}},
    {"RegisterOutlierDetection", 1, {30}},
    {"RegisterPassingBablokRegression", 1, {500}},
    {"RegisterPolarPlot", 1, {900}},
    {"RegisterControlChart", 1, {680}},
    {"RegisterRankCorrelation", 1, {180}},
    {"RegisterReferenceInterval", 1, {459}},
    {"RegisterCovariateReferenceInterval", 1, {1120}},
    {"RegisterRegression", 2, {240, 260}},
    {"RegisterResponsiveness", 1, {535}},
    {"RegisterIndependentRocCurveComparison", 1, {584}},
    {"RegisterInteractiveDotDiagram", 1, {568}},
    {"RegisterRocCurveComparison", 1, {581}},
    {"RegisterRocCurveAnalysis", 1, {561}},
    {"RegisterCriterionValuesPlot", 1, {574}},
    {"RegisterPredictiveValuesPlot", 1, {576}},
    {"RegisterScatterDiagram", 1, {200}},
    {"RegisterSerialMeasurements", 1, {720}},
    {"RegisterSignedRankSumTest", 1, {322}},
    {"RegisterMultiVariableTables", 3, {820, 830, 860}},
    {"RegisterSamplesComparisonTables", 2, {840, 850}},
    {"RegisterTwoSampleTests", 5, {305, 310, 325, 330, 340}},
    {"RegisterCoxRegression", 1, {1030}},
    {"RegisterKaplanMeierSurvival", 1, {453}},
    {"RegisterYoudenPlot", 1, {690}},
};

namespace {

// Slot i belongs to row i of RecallRegistrars. The array is zeroed before any code runs, so a
// registrar set from another file's static initialiser is not wiped afterwards.
RecallRegistrar g_registrars[kRecallRegistrarCount] = {};

} // namespace

bool SetRecallRegistrar(const char* name, RecallRegistrar registrar)
{
    // std::strcmp may not be given a null pointer, so a null name is answered here as an unknown
    // one.
    if (!name) return false;
    for (uint32_t i = 0; i < kRecallRegistrarCount; ++i) {
        // The match is exact and case-sensitive. Every row needs a name: raising
        // kRecallRegistrarCount without adding a row would leave a zeroed entry whose null name
        // reaches std::strcmp.
        if (std::strcmp(RecallRegistrars[i].name, name) == 0) {
            // A second call for the same name replaces the earlier function.
            g_registrars[i] = registrar;
            return true;
        }
    }
    // No slot has changed at this point, so the false result is the only sign of a misspelt name.
    return false;
}

void RegisterAllRecallProcs()
{
    // The slots stay filled after the walk, so a second call would run every registrar again.
    for (uint32_t i = 0; i < kRecallRegistrarCount; ++i)
        if (g_registrars[i]) g_registrars[i]();
}
