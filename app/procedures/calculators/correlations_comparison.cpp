#include "app/procedures/calculators/correlations_comparison.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

// ln(10) / 2 to four decimals, with which the page has always turned a
// coefficient into Fisher's z through the base-10 logarithm.
constexpr double kHalfLn10 = 1.1513;

bool InputsInRange(HWND dialog, const SummaryDataInputs& inputs)
{
    return InputsPassChecks(dialog, {{!(std::fabs(inputs.ValueA) < 1.0), IDC_CALC_FIELD_1, 235},
                                     {inputs.ValueE < 4.0, IDC_CALC_FIELD_3, 248},
                                     {!(std::fabs(inputs.ValueB) < 1.0), IDC_CALC_FIELD_4, 235},
                                     {inputs.ValueF < 4.0, IDC_CALC_FIELD_6, 248}});
}

double FisherZ(double r) { return kHalfLn10 * std::log10((1.0 + r) / (1.0 - r)); }

} // namespace

bool ComputeCorrelationComparison(double r1, int32_t n1, double r2, int32_t n2, CorrelationComparisonResult& r)
{
    r = CorrelationComparisonResult{FisherZ(r1), FisherZ(r2), 0.0, 0.0, kMissingReal};
    r.se = std::sqrt(1.0 / (double(n1) - 3.0) + 1.0 / (double(n2) - 3.0));
    if (!(r.se > 0.0)) return false;
    r.z = (r.z1 - r.z2) / r.se;
    r.p = 2.0 * NormalTailProbability(std::fabs(r.z));
    return true;
}

void CalcCorrelationComparison(HWND dialog, SummaryDataInputs& inputs)
{
    if (!InputsInRange(dialog, inputs)) {
        inputs.Valid = false;
        return;
    }
    CorrelationComparisonResult r{};
    if (!ComputeCorrelationComparison(inputs.ValueA, IntegerPartOfSize(inputs.ValueE), inputs.ValueB,
                                      IntegerPartOfSize(inputs.ValueF), r))
        return;
    inputs.PValue = r.p;
    WriteTwoSampleTestPage(dialog, IDS_FREQ_Z_STATISTIC, r.z, 4, r.p, 4);
}
