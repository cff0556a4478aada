/*
 * Computes and writes the independent-samples and the paired t-test. The Read functions fill work
 * vectors 1 and 2, and for the paired test also put the differences into vector 5; the Write
 * functions then build the page from those vectors and the shared record. Each page registers its
 * link context, writes the common summary section and goes on to the test, the normality check and
 * the footer links. The summary section fills the two file-level statistics records, which the
 * independent test's result tables and residuals depend on, so it must run before them. A stop
 * leaves the page at the point it had reached.
 */
#include "app/procedures/descriptive/two_sample_t_tests.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/base/long_operation.h"
#include "app/base/number_format.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/framework/report_links.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/short_reports.h"
#include "app/procedures/common/normality_table.h"
#include "app/probability/probability.h"
#include "app/procedures/common/summary_statistics.h"
#include "app/procedures/descriptive/two_sample_summary_section.h"
#include "app/probability/two_sample_summary_tests.h"
#include "app/procedures/descriptive/two_sample_tests.h"
#include "app/procedures/common/vector_means.h"
#include "app/statsupport/work_vectors.h"
#include "lang/worksheet_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/descriptive_ids.h"

namespace {

constexpr int32_t kSample1Vector = 1;
constexpr int32_t kSample2Vector = 2;
constexpr int32_t kValuesFileVector = 5;
constexpr int32_t kResidualVector = 29;
constexpr int32_t kDigits = 4;

// Zero or a negative number means no override, and the limit is then kLinkMaxCases.
int32_t g_capacityForTests = 0;
// Filled by the summary section of the report being written. Until that has run, both records
// still describe an earlier report.
SummaryStatisticsRecord g_stats1{};
SummaryStatisticsRecord g_stats2{};

TwoSampleTestRecord& Record() { return *TwoSampleRecord(); }
bool Stopped() { return LongOperation.CancelRequested; }

// Folds only the letters A to Z; other characters must match exactly. The last comparison catches
// unequal lengths: for "AB" and "abc" the loop ends with one text at its terminator and the other
// at "c", so the result is false.
bool SameIgnoringCase(const WCHAR* a, const WCHAR* b)
{
    auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

void BeginLabelRow(uint32_t labelId, bool first = false)
{
    WriteHtml(first ? "<tr><th class='thll' width=180>" : "<tr><th class='thll'>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void EndRow() { WriteHtml("</td></tr>"); }

void WriteNumberRow(uint32_t labelId, double x, int32_t digits, bool first = false)
{
    BeginLabelRow(labelId, first);
    WriteNumberNowrap(x, digits);
    EndRow();
}

void WriteNoteRow(uint32_t labelId)
{
    WriteHtml("<tr><td class='thtl' colspan=2>");
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</td></tr>");
}

// Does not use BeginLabelRow, because that opens a value cell and WriteNumberCell brings a cell of
// its own.
void WritePRow(double p)
{
    WriteHtml("<tr><th class='thll'>");
    WriteUiLabel(kNormalText, IDS_TWO_TAILED_P);
    WriteHtml("</th>");
    WriteNumberCell(kSignificanceLevel, true, true, p, 4, false, 1);
    WriteHtml("</tr>");
}

// The interval label: UI string 2983 with the level in place of "%i".
void WriteLevelLabelRow(int32_t level)
{
    WCHAR format[kNameCapacity] = {}, label[kNameCapacity] = {};
    LoadUiString(IDS_TTEST_CI_OF_LEVEL, format);
    // The row stays open after the label, so the caller adds the interval and then calls EndRow.
    FormatWithInt(label, WideView(format), level);
    WriteHtml("<tr><th class='thll'>");
    WriteReportText(kNormalText, WideView(label));
    WriteHtml("</th><td class='r'>");
}

// The back-transformed interval's label: UI string 2882 with its first
// "95" as the level.
void WriteRatioLevelLabelRow(int32_t level)
{
    WCHAR label[kNameCapacity] = {};
    LoadUiString(IDS_LABEL_CI_MEAN_RATIO, label);
    std::u16string text(label);
    // Replaces just the two characters of the first "95", so level 90 gives the same label with
    // "90" there. A text without "95" is shown unchanged.
    if (const size_t at = text.find(u"95"); at != std::u16string::npos) {
        WCHAR number[16] = {};
        FormatWithInt(number, WideView(u"%i"), level);
        text.replace(at, 2, number);
    }
    WriteHtml("<tr><th class='thll'>");
    WriteReportText(kNormalText, WideView(text.c_str()));
    WriteHtml("</th><td class='r'>");
}

// Writes the footer as well, so a caller must return afterwards and add nothing more to the page.
void WriteWarningTable(int32_t width)
{
    BeginReportTable(width);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, IDS_TWOSAMPLE_TOO_FEW_VALUES);
    WriteHtml("</td></tr>");
    EndReportTable();
    BeginReportFooter(width);
    EndReportFooter(-1);
}

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

// Turns a confidence level into the two-sided error probability: level 95 gives (100 - 95) / 100 =
// 0.05. A failed lookup becomes kMissingReal, which callers must test before they use it in
// arithmetic.
double CriticalValue(int32_t level, int32_t df)
{
    bool ok = false;
    const double c = TTwoSidedCriticalValue((100.0 - level) / 100.0, df, ok);
    return ok ? c : kMissingReal;
}

// The residuals of both samples into vector 5 with their rows (sample 2
// first, rows as read; then sample 1 with its kept rows) and the values
// file. Nothing when a mean cannot be formed or the file fails.
void SaveResidualsFile(TwoSampleTestRecord& r)
{
    // An empty path is what the footer takes as "no file", so each early return below also removes
    // the save link.
    r.valuesFilePath[0] = 0;
    const bool logs = r.logTransform;
    double mean2 = kMissingReal, mean1 = kMissingReal;
    // The means are formed here because this runs ahead of the summary section, when the
    // statistics records do not yet belong to this report. Under the log option the mean is that
    // of the logarithms, the same scale as the values it is subtracted from.
    if (!ComputeVectorMean(kSample2Vector, r.count2, logs, mean2) || mean2 == kMissingReal) return;
    if (!ComputeVectorMean(kSample1Vector, r.count1, logs, mean1) || mean1 == kMissingReal) return;
    const int32_t n = r.count1 + r.count2;
    std::vector<int32_t> rows;
    try {
        // Work vectors and row lists count from 1, so one extra element is needed and element 0
        // stays unused.
        rows.assign(static_cast<size_t>(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    const double* v1 = GetWorkVector(kSample1Vector);
    const double* v2 = GetWorkVector(kSample2Vector);
    double* out = GetWorkVector(kValuesFileVector);
    for (int32_t i = 1; i <= r.count2; ++i) {
        out[i] = (logs ? std::log10(v2[i]) : v2[i]) - mean2;
        // Sample 2 was read last, so its rows are still the current ones. This holds only until
        // the summary section restores sample 1's row numbers.
        rows[i] = WorkRowNumbers[i];
    }
    for (int32_t i = 1; i <= r.count1; ++i) {
        // Sample 1 follows directly after sample 2: with three values in sample 2, its first
        // residual lands in element 4.
        out[r.count2 + i] = (logs ? std::log10(v1[i]) : v1[i]) - mean1;
        rows[r.count2 + i] = SavedRowNumbers[i];
    }
    SaveLinkValuesFile(r.valuesFilePath, IDS_TITLE_TTEST, WideView(u"TTEST"), n, rows.data(), kValuesFileVector, -1,
                       false, false, 0.0);
}

void WriteResidualNormality(const TwoSampleTestRecord& r)
{
    const int32_t n = r.count1 + r.count2;
    const double* v1 = GetWorkVector(kSample1Vector);
    const double* v2 = GetWorkVector(kSample2Vector);
    double* out = GetWorkVector(kResidualVector);
    const bool logs = r.logTransform;
    // Takes each value's distance from its own sample's mean, so a difference between the two
    // means does not look like non-normality. The summary section must have run, and under the log
    // option its means are on the log scale like the logarithms here.
    for (int32_t i = 1; i <= r.count1; ++i) out[i] = (logs ? std::log10(v1[i]) : v1[i]) - g_stats1.mean;
    for (int32_t i = 1; i <= r.count2; ++i) out[r.count1 + i] = (logs ? std::log10(v2[i]) : v2[i]) - g_stats2.mean;
    if (r.normalityTest != 0)
        WriteNormalityTestTable(kTTestReportId, r.normalityTest, kResidualVector, n, r.tableWidth);
}

// The independent-samples page after its samples were read.
void WriteTTestBody(TwoSampleTestRecord& r)
{
    // Two full columns hold more residuals than a file or the row numbers
    // can: then the tests alone, and a note where the residuals would be.
    const bool keepResiduals = static_cast<int64_t>(r.count1) + r.count2 <= TTestResidualCapacity();
    // The file is made when both samples come from one variable, told apart by their filters.
    // Otherwise the path keeps the empty text set by ReadTTestSamples and the footer shows no save
    // link. The call has to precede the summary section, which replaces the current row numbers.
    if (keepResiduals && SameIgnoringCase(r.variable1, r.variable2)) SaveResidualsFile(r);
    // Registered first because the summary section and the footer both read the resulting
    // linkContextWritten flag.
    RegisterTwoSampleLinkContext(8, 1, 1, -1);
    if (!WriteTwoSampleSummarySection(true, IDS_TITLE_TTEST, g_stats1, g_stats2)) return;
    // A sample needs two values to have a variance, and a zero variance leaves no usable variance
    // ratio. A sample of 5, 5, 5 therefore ends in the warning table, after its summary has been
    // shown.
    if (r.count1 < 2 || r.count2 < 2 || g_stats1.variance == 0.0 || g_stats2.variance == 0.0) {
        WriteHeading(IDS_TITLE_TTEST);
        WriteWarningTable(r.tableWidth);
        return;
    }
    WCHAR pText[kNameCapacity] = {};
    const double pF = ComputeVarianceRatioTest(g_stats1.variance, g_stats2.variance, r.count1, r.count2, pText);
    // Matters only for the automatic choice below: a p of 0.03 leads to the Welch table, while
    // 0.05 or 0.20 leads to the pooled one.
    const bool varianceDiffers = pF < 0.05;
    BeginReportTable(r.tableWidth);
    WriteHtml("<tr><th class='thll' width=180>");
    WriteUiLabel(kNormalText, IDS_TTEST_VARIANCE_RATIO);
    WriteHtml("</th>");
    WriteNumberCell(kSignificanceLevel, true, true, pF, 3, false, 1);
    WriteHtml("</tr>");
    EndReportTable();
    // Any variant other than pooled, Welch or both falls into the automatic choice.
    switch (r.tTestVariant) {
    case kPooledVariant: WriteTTestResultTable(kPooledVariant); break;
    case kWelchVariant: WriteTTestResultTable(kWelchVariant); break;
    case kBothVariants:
        WriteTTestResultTable(kPooledVariant);
        WriteTTestResultTable(kWelchVariant);
        break;
    default: WriteTTestResultTable(varianceDiffers ? kWelchVariant : kPooledVariant); break;
    }
    if (Stopped()) return;
    if (keepResiduals) {
        WriteResidualNormality(r);
    } else {
        BeginReportTable(r.tableWidth);
        // A sentence, not a label: it wraps within the table.
        WriteHtml("<tr><td class='l'><p>");
        WriteUiStringHtml(IDS_TTEST_RESIDUALS_TOO_MANY);
        WriteHtml("</p></td></tr>");
        EndReportTable();
    }
    BeginReportFooter(r.tableWidth);
    if (r.valuesFilePath[0] != 0) {
        WriteHtml("<p><a href='cmd:SAVERESIDUALS'>");
        WriteUiStringHtml(IDS_TTEST_SAVE_RESIDUALS);
        WriteHtml("</a></p>");
        AddReportLineCount(1);
    }
    if (r.linkContextWritten) {
        WriteHtml("<p><a href='cmd:DATACOMPPLOT'>");
        WriteUiStringHtml(IDS_TTEST_DATA_COMPARISON_LINK);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

// The paired page after the differences were formed.
void WritePairedTTestBody(TwoSampleTestRecord& r)
{
    const int32_t n = r.count1;
    // These are the differences ReadPairedTTestSamples left in vector 5. The summary section sorts
    // its copies in vector 3, so the differences are still in reading order when they are used
    // below.
    const double* d = GetWorkVector(kValuesFileVector);
    SaveLinkValuesFile(r.valuesFilePath, IDS_TITLE_PAIRED_TTEST, WideView(u"PAIREDT"), n, SavedRowNumbers,
                       kValuesFileVector, -1, false, false, 0.0);
    RegisterTwoSampleLinkContext(128, -1, -1, 1);
    if (!WriteTwoSampleSummarySection(true, kPairedTTestHeaderStyle, g_stats1, g_stats2)) return;
    WriteHeading(IDS_TITLE_PAIRED_TTEST);
    // One pair gives a mean but no spread, and the division by n - 1 further down would be by
    // zero.
    if (n < 2) {
        WriteWarningTable(r.tableWidth);
        return;
    }
    // The sum and the squares are gathered in extended precision to keep rounding small over long
    // columns.
    long double sum = 0.0L;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return;
        sum += d[i];
    }
    const double mean = static_cast<double>(sum / n);
    long double squares = 0.0L;
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) return;
        const long double e = d[i] - mean;
        squares += e * e;
    }
    // Differences 1, 2 and 3 have mean 2 and squared deviations summing to 2, so sd = sqrt(2 / 2)
    // = 1, se = 0.577 and t = 3.46 with 2 degrees of freedom.
    double sd = CheckedSqrt(static_cast<double>(squares / (n - 1)));
    // Equal differences come out of the subtraction (and of the logarithms
    // of equal ratios) a few units in the last place apart; a spread that
    // small is no spread, and a t of 10^15 built on it would be a plainly
    // wrong result.
    if (sd <= 64.0 * std::numeric_limits<double>::epsilon() * std::fabs(mean)) sd = 0.0;
    const double se = sd / std::sqrt(static_cast<double>(n));
    // Without spread the interval shrinks to the mean itself, and t and p stay missing; their rows
    // are then left out of the table.
    double low = mean, high = mean;
    double t = kMissingReal, p = kMissingReal;
    if (sd != 0.0) {
        const double c = CriticalValue(r.confidenceLevel, n - 1);
        // A missing critical value affects only the interval; t and p do not depend on it.
        low = c == kMissingReal ? kMissingReal : mean - c * se;
        high = c == kMissingReal ? kMissingReal : mean + c * se;
        t = mean / se;
        TTwoSidedProbability(n - 1, t, p);
    }
    BeginReportTable(r.tableWidth);
    if (r.logTransform) WriteNoteRow(IDS_TTEST_LOG_NOTE);
    WriteNumberRow(IDS_MATCHING_MEAN_DIFFERENCE, mean, kDigits, true);
    WriteNumberRow(IDS_PAIRED_SD_DIFFERENCES, sd, kDigits);
    WriteNumberRow(IDS_PAIRED_SE_DIFFERENCES, se, kDigits);
    WriteLevelLabelRow(r.confidenceLevel);
    WriteConfidenceInterval(false, low, high, kDigits);
    EndRow();
    if (sd != 0.0) {
        WriteNumberRow(IDS_TTEST_T_STATISTIC, t, 3);
        BeginLabelRow(IDS_TTEST_DF);
        WriteUiText(n - 1);
        EndRow();
        WritePRow(p);
    }
    // A mean difference of logarithms is the logarithm of a ratio of geometric means: 0.3010 is
    // shown as about 2, sample 2 being twice sample 1. The interval limits are converted the same
    // way.
    if (r.logTransform) {
        WriteNoteRow(IDS_TTEST_BACK_TRANSFORMED);
        BeginLabelRow(IDS_PAIRED_GEOMETRIC_RATIO);
        WriteFormattedNumberNowrap(true, mean, kDigits);
        EndRow();
        WriteRatioLevelLabelRow(r.confidenceLevel);
        WriteConfidenceInterval(true, low, high, kDigits);
        EndRow();
    }
    EndReportTable();
    if (r.normalityTest != 0) {
        double np = kMissingReal;
        WCHAR text1[kNameCapacity] = {}, text2[kNameCapacity] = {};
        if (TestVectorNormality(r.normalityTest, kValuesFileVector, n, np, text1, text2)) {
            WriteHeading(IDS_PAIRED_NORMALITY_HEADING);
            BeginReportTable(r.tableWidth);
            WriteNormalityTestRow(kPairedTTestReportId, false, r.normalityTest, np, WideView(text1), WideView(text2));
            EndReportTable();
            // Explains the "a" mark, and is needed only when the Kolmogorov-Smirnov test produced
            // a p-value.
            if (r.normalityTest == kNormalityKolmogorovSmirnov && np != kMissingReal) {
                WriteHtml("<p class='small'>&nbsp;<sup>a</sup> ");
                WriteUiStringHtml(IDS_LILLIEFORS_NOTE);
                WriteHtml("</p>");
            }
        }
    }
    BeginReportFooter(r.tableWidth);
    if (r.valuesFilePath[0] != 0) {
        WriteHtml("<p><a href='cmd:SAVEDIFFERENCES'>");
        WriteUiStringHtml(IDS_LINK_DIFFERENCES_TITLE);
        WriteHtml("</a></p>");
    }
    if (r.linkContextWritten) {
        WriteHtml("<p><a href='cmd:MULTVARPLOT'>");
        WriteUiStringHtml(IDS_PAIRED_MULTIPLE_VARIABLES_LINK);
        WriteHtml("</a></p>");
    }
    EndReportFooter(-1);
}

} // namespace

int32_t TTestResidualCapacity() { return g_capacityForTests > 0 ? g_capacityForTests : kLinkMaxCases; }
void SetTTestResidualCapacityForTests(int32_t capacity) { g_capacityForTests = capacity; }

// Works from the statistics records rather than the samples, so the summary section of the same
// report must come first.
void WriteTTestResultTable(int32_t variant)
{
    // The automatic and both settings are resolved by the caller; passed in here they write
    // nothing.
    if (variant != kPooledVariant && variant != kWelchVariant) return;
    const TwoSampleTestRecord& r = Record();
    TwoSampleTTestResult t{};
    // The zero from the initialisation would read as a real SD, so the field starts as missing.
    t.pooledSd = kMissingReal;
    WCHAR pText[kNameCapacity] = {};
    if (variant == kPooledVariant)
        ComputeTTestEqualVariances(g_stats1.mean, g_stats2.mean, g_stats1.variance, g_stats2.variance, r.count1,
                                   r.count2, t, pText);
    else
        ComputeTTestUnequalVariances(g_stats1.mean, g_stats2.mean, g_stats1.variance, g_stats2.variance, r.count1,
                                     r.count2, t, pText);
    WriteHeading(variant == kPooledVariant ? IDS_TTEST_POOLED_HEADING : IDS_TTEST_WELCH_HEADING);
    int32_t dfInt = 0;
    // The finite check comes first because converting NaN or infinity to an integer is undefined.
    // Pooled degrees of freedom are whole already; Welch's are fractional and are rounded to the
    // nearest integer for the critical value, 17.6 becoming 18.
    if (t.df != kMissingReal && std::isfinite(t.df))
        dfInt = variant == kPooledVariant ? static_cast<int32_t>(t.df) : static_cast<int32_t>(t.df + 0.5);
    double low = kMissingReal, high = kMissingReal;
    // With no positive degrees of freedom there is no critical value, and both limits stay
    // missing.
    const double c = dfInt > 0 ? CriticalValue(r.confidenceLevel, dfInt) : kMissingReal;
    if (c != kMissingReal && t.se != kMissingReal && t.difference != kMissingReal) {
        low = t.difference - c * t.se;
        high = t.difference + c * t.se;
    }
    BeginReportTable(r.tableWidth);
    if (r.logTransform) WriteNoteRow(IDS_TTEST_LOG_NOTE);
    WriteNumberRow(IDS_TTEST_DIFFERENCE, t.difference, kDigits, true);
    if (variant == kPooledVariant) WriteNumberRow(IDS_TTEST_POOLED_SD, t.pooledSd, kDigits);
    WriteNumberRow(IDS_TTEST_SE_DIFFERENCE, t.se, kDigits);
    WriteLevelLabelRow(r.confidenceLevel);
    WriteConfidenceInterval(false, low, high, kDigits);
    EndRow();
    WriteNumberRow(variant == kPooledVariant ? IDS_TTEST_T_STATISTIC : IDS_TTEST_WELCH_T, t.t, 3);
    BeginLabelRow(IDS_TTEST_DF);
    // The Welch row shows the fractional degrees of freedom to one decimal, not the rounded number
    // used for the interval.
    if (variant == kPooledVariant)
        WriteUiText(r.count1 + r.count2 - 2);
    else
        WriteNumberNowrap(t.df, 1);
    EndRow();
    WritePRow(t.p);
    if (r.logTransform) {
        WriteNoteRow(IDS_TTEST_BACK_TRANSFORMED);
        BeginLabelRow(IDS_TTEST_RATIO);
        // The antilog turns a difference of mean logarithms into a ratio, so 0 is shown as 1,
        // meaning no difference.
        WriteFormattedNumberNowrap(true, t.difference, kDigits);
        EndRow();
        BeginLabelRow(IDS_LABEL_CI_RATIO);
        WriteConfidenceInterval(true, low, high, kDigits);
        EndRow();
    }
    EndReportTable();
}

bool ReadTTestSamples(TwoSampleTestRecord& r)
{
    // Clears both paths before reading, so files of an earlier run cannot bring links into this
    // report.
    r.valuesFilePath[0] = r.linkContextPath[0] = 0;
    return ReadIndependentSamples(kTTestReportId, IDS_TITLE_TTEST, true, true);
}

void WriteTTestReport(TwoSampleTestRecord& r)
{
    WriteTTestBody(r);
    AddReportLineCount(1);
}

// Forms each difference as sample 2 minus sample 1, which fixes the sign of the mean and of t.
// Returns false when the reading fails, the user stops, or a value has no logarithm.
bool ReadPairedTTestSamples(TwoSampleTestRecord& r)
{
    r.valuesFilePath[0] = r.linkContextPath[0] = 0;
    if (!ReadPairedSamples(kPairedTTestReportId, IDS_TITLE_PAIRED_TTEST)) return false;
    const int32_t n = r.count1;
    const double* v1 = GetWorkVector(kSample1Vector);
    const double* v2 = GetWorkVector(kSample2Vector);
    double* d = GetWorkVector(kValuesFileVector);
    for (int32_t i = 1; i <= n; ++i) {
        if (PollThrottleStep()) {
            return false;
        }
        if (!r.logTransform) {
            d[i] = v2[i] - v1[i];
            continue;
        }
        double logs[2] = {};
        const double values[2] = {v1[i], v2[i]};
        const WCHAR* names[2] = {r.variable1, r.variable2};
        for (int k = 0; k < 2; ++k) {
            // Starts with a clean error state, so the check below concerns this one value.
            ClearMathError();
            logs[k] = CheckedLog10(values[k]);
            // The negated comparison also catches NaN, which a plain test for zero or less would
            // let through. The error is cleared again before the short report is written.
            if (!IsMathOk() || !(values[k] > 0.0)) {
                ClearMathError();
                // Names the variable at fault and the worksheet row of the pair. The first such
                // value ends the run.
                WriteInvalidRowReportFor(1, kPairedTTestReportId, IDS_TITLE_PAIRED_TTEST, WideView(names[k]),
                                         WideView(), SavedRowNumbers[i]);
                return false;
            }
        }
        // Values 100 and 1000 give 3 - 2 = 1, the logarithm of their ratio of 10.
        d[i] = logs[1] - logs[0];
    }
    return true;
}

void WritePairedTTestReport(TwoSampleTestRecord& r)
{
    WritePairedTTestBody(r);
    AddReportLineCount(2);
}
