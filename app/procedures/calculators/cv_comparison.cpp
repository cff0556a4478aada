#include "app/procedures/calculators/cv_comparison.h"

#include "app/base/number_format.h"
#include "app/probability/probability.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

bool InputsInRange(HWND dialog, const SummaryDataInputs& inputs)
{
    return InputsPassChecks(dialog, {{!(inputs.ValueA > 0.0), IDC_CALC_FIELD_1, 942},
                                     {inputs.ValueE < 2.0, IDC_CALC_FIELD_3, 858},
                                     {!(inputs.ValueB > 0.0), IDC_CALC_FIELD_4, 942},
                                     {inputs.ValueF < 2.0, IDC_CALC_FIELD_6, 858}});
}

double ModifiedSquare(double cv, double n)
{
    const double c2 = (cv / 100.0) * (cv / 100.0);
    return c2 / (1.0 + c2 * (n - 1.0) / n);
}

} // namespace

CvComparisonResult ComputeCvComparison(double cv1, double n1, double cv2, double n2)
{
    CvComparisonResult r{ModifiedSquare(cv1, n1), ModifiedSquare(cv2, n2), 0.0, 0.0, 0.0, kMissingReal};
    const double df1 = n1 - 1.0;
    const double df2 = n2 - 1.0;
    if (df2 < df1) {
        r.f = r.v1 / r.v2;
        r.numeratorDf = df1;
        r.denominatorDf = df2;
    } else {
        r.f = r.v2 / r.v1;
        r.numeratorDf = df2;
        r.denominatorDf = df1;
    }
    double p = 0.0;
    if (FProbability(true, IntegerPartOfSize(r.numeratorDf), IntegerPartOfSize(r.denominatorDf), r.f, p)) r.p = p;
    return r;
}

void CalcCvComparison(HWND dialog, SummaryDataInputs& inputs)
{
    if (!InputsInRange(dialog, inputs)) {
        inputs.Valid = false;
        return;
    }
    const CvComparisonResult r = ComputeCvComparison(inputs.ValueA, inputs.ValueE, inputs.ValueB, inputs.ValueF);
    inputs.PValue = r.p;
    WriteTwoSampleTestPage(dialog, IDS_CALC_F_STATISTIC, r.f, 4, r.p, 4);
}
