#include "app/procedures/calculators/standard_deviations_comparison.h"

#include <utility>

#include "app/base/number_format.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

// The degrees of freedom are the whole part of a size less 1, so a size is
// refused on its whole part: 1.5 would give 0 degrees of freedom.
// The degrees of freedom are the whole part of a size less 1, so a size is
// refused on its whole part: 1.5 would give 0 degrees of freedom.
bool InputsInRange(HWND dialog, const SummaryDataInputs& inputs)
{
    return InputsPassChecks(dialog, {{inputs.ValueA <= 0.0, IDC_CALC_FIELD_1, 226},
                                     {IntegerPartOfSize(inputs.ValueE) < 2, IDC_CALC_FIELD_3, 233},
                                     {inputs.ValueB <= 0.0, IDC_CALC_FIELD_4, 226},
                                     {IntegerPartOfSize(inputs.ValueF) < 2, IDC_CALC_FIELD_6, 233}});
}

} // namespace

VarianceComparisonResult ComputeVarianceComparison(double sd1, int32_t n1, double sd2, int32_t n2)
{
    // The first of the two is the one with the smaller SD.
    if (sd1 > sd2) {
        std::swap(sd1, sd2);
        std::swap(n1, n2);
    }
    const double ratio = sd2 / sd1;
    VarianceComparisonResult r{ratio * ratio, n2 - 1, n1 - 1, kMissingReal};
    double p = 0.0;
    if (FProbability(true, r.numeratorDf, r.denominatorDf, r.f, p)) r.p = p;
    return r;
}

void CalcVarianceComparison(HWND dialog, SummaryDataInputs& inputs)
{
    if (!InputsInRange(dialog, inputs)) {
        inputs.Valid = false;
        return;
    }
    const VarianceComparisonResult r = ComputeVarianceComparison(
        inputs.ValueA, IntegerPartOfSize(inputs.ValueE), inputs.ValueB, IntegerPartOfSize(inputs.ValueF));
    inputs.PValue = r.p;
    WriteTwoSampleTestPage(dialog, IDS_CALC_F_STATISTIC, r.f, 4, r.p, 3);
}
