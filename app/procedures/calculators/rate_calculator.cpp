/*
 * Computes an exact interval for a number of events and, when an exposure is typed, the rate with
 * its interval. The exposure is optional: kMissingReal runs from the input through the result to
 * the page and switches off the rate rows. The check of the event count is shared with the
 * comparison of two rates.
 */
#include "app/procedures/calculators/rate_calculator.h"

#include <cmath>

#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/probability/incomplete_gamma.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "app/procedures/calculators/calculator_page.h"
#include "app/procedures/calculators/summary_data_dialog.h"
#include "lang/resource_ids.h"

namespace {

// The decimals of the count's interval fall as the count grows.
int32_t CountDecimals(double k)
{
    if (k < 15.0) return 4;
    if (k < 120.0) return 3;
    if (k < 1000.0) return 2;
    if (k < 10000.0) return 1;
    return 0;
}

// Returns false after the alert, so a check can report and fail in one expression.
bool Refuse(HWND dialog, int32_t item, int32_t alert)
{
    AlertDialogItem(dialog, item, alert, item);
    return false;
}

} // namespace

bool EventCountAccepted(HWND dialog, int32_t item, double events)
{
    // The order decides the alert: -1.5 is reported as negative, 2.5 as not whole. The largest
    // 32-bit integer itself is still accepted.
    if (events < 0.0) return Refuse(dialog, item, 236);
    if (events != std::floor(events)) return Refuse(dialog, item, 237);
    if (events > 2147483647.0) return Refuse(dialog, item, IDS_CALC_COUNT_TOO_LARGE);
    return true;
}

RateResult ComputeRate(double events, double exposure)
{
    // The rate fields start as missing, so the early return below needs no further work.
    RateResult r{0.0, 0.0, CountDecimals(events), kMissingReal, kMissingReal, kMissingReal, 0};
    PoissonExactConfidenceInterval(95.0, IntegerPartOfSize(events), r.countLower, r.countUpper);
    if (exposure == kMissingReal) return r;
    r.rate = events / exposure;
    r.rateDecimals = DecimalsForSignificantDigits(r.rate, 4);
    // The exposure is taken as a fixed number, so the limits of the count are simply divided by
    // it: 10 events give about 4.80 to 18.39, and an exposure of 50 turns this into 0.096 to 0.368
    // around the rate 0.2.
    r.rateLower = r.countLower / exposure;
    r.rateUpper = r.countUpper / exposure;
    return r;
}

void CalcRate(HWND dialog, SummaryDataInputs& inputs)
{
    // Evaluation stops at the first fault, so only one alert appears. Refuse returns false, and
    // its negation makes the condition true after the alert. A missing exposure skips this part.
    if (!EventCountAccepted(dialog, IDC_CALC_FIELD_1, inputs.ValueA) ||
        (inputs.ValueC != kMissingReal && !(inputs.ValueC > 0.0) && !Refuse(dialog, IDC_CALC_FIELD_3, 236))) {
        inputs.Valid = false;
        return;
    }
    const RateResult r = ComputeRate(inputs.ValueA, inputs.ValueC);
    // Replaces the decimals in the inputs by those of the main result: the rate when there is an
    // exposure, otherwise the count.
    inputs.ResultDecimals = inputs.ValueC == kMissingReal ? r.countDecimals : r.rateDecimals;

    BeginCalculatorSection(CalculatorSection::Data);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_1, IDC_CALC_FIELD_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_2, IDC_CALC_FIELD_3);
    EndCalculatorSection(CalculatorSection::Data);
    WriteCalculatorOptionSection(dialog, IDC_CALC_OPTION, 0, 0);

    BeginCalculatorSection(CalculatorSection::Results);
    WriteCalculatorIntervalRow(IDS_CALC_COUNT_CI, r.countLower, r.countUpper, r.countDecimals, WideView());
    if (r.rate != kMissingReal) {
        WriteCalculatorRatioRow(IDS_CALC_INCIDENCE_RATE, r.rate, r.rateDecimals);
        WriteCalculatorRatioIntervalRow(IDS_LABEL_CONFIDENCE_INTERVAL_95, r.rateLower, r.rateUpper, r.rateDecimals);
    }
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}
