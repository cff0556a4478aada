/*
 * Turns the covariance matrix of the variables into two sphericity epsilons and writes the HTML
 * tables that use them. The epsilons must be computed after the covariances and the counts of
 * subjects and variables are set, and before either table is written, because the writers only
 * read them from the shared record. For each table of effects, the kind of design selects the
 * error term and its degrees of freedom, and a common row writer then fills the cells. Within a
 * row, a helper repeats each cell's content for the uncorrected and the two corrected lines, so
 * the lines stay level across the columns.
 */
#include "app/procedures/anova/repeated_measures_effects.h"

#include <cstdint>

#include "app/base/ui_strings.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/p_value_text.h"
#include "app/probability/probability.h"
#include "app/procedures/anova/repeated_measures_anova.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/procedures_common_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = RepeatedMeasuresAnovaParameters;

// Also used for the epsilons, the mean squares and the corrected degrees of freedom, which are
// fractional.
constexpr int32_t kSumsDecimals = 3;
constexpr int32_t kFDecimals = 2;
constexpr int32_t kPDigits = 3;

void WriteHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

// The start markup must end with an open th, since the closing tag is written here; it may also
// open the row.
void WriteUiCell(const char* start, uint32_t id)
{
    WriteHtml(start);
    WriteUiLabel(kNormalText, id);
    WriteHtml("</th>");
}

// The uncorrected line (epsilon 1), then the Greenhouse-Geisser one and the
// Huynh-Feldt one (a blank line unless that epsilon is above 0).
template <typename Line>
void WriteLines(const P& p, bool corrections, Line line)
{
    // The flag tells the callback whether the line is a corrected one, so that uncorrected degrees
    // of freedom can be printed as a whole number.
    line(false, 1.0);
    if (!corrections) return;
    WriteHtml("<br>");
    line(true, p.epsilonGG);
    WriteHtml("<br>");
    // The epsilon is used as a divisor for the mean square, so zero or less gives no line. The
    // placeholder keeps the third line in place beside its label.
    if (p.epsilonHF > 0.0)
        line(true, p.epsilonHF);
    else
        WriteHtml("&nbsp;");
}

void WritePLine(double f, double df, double errorDf)
{
    // The corrected degrees of freedom are fractional, hence the real-valued distribution. When no
    // probability can be computed the line stays blank but still takes up its place.
    double probability = 0.0;
    if (!FProbabilityRealDf(false, df, errorDf, f, probability)) {
        WriteHtml("&nbsp;");
        return;
    }
    WCHAR text[64] = {};
    FormatPValue(false, true, probability, kPDigits, WideSpan(text));
    // Compares the unrounded probability, so shading can differ from what the printed digits
    // suggest; a value equal to the level is not shaded.
    const bool significant = probability < kSignificanceLevel;
    if (significant) {
        WriteHtml("<div style='display: inline-block; width:100%; background-color:");
        WriteHtmlColour(kSignificantShade);
        WriteHtml("'>");
    }
    WriteReportText(kResultText, WideView(text));
    if (significant) WriteHtml("</div>");
}

void WriteLabelRow(const P& p, uint32_t labelId, double ss, double errorMs, int32_t df, int32_t errorDf,
                   bool corrections, bool showF)
{
    WCHAR label[kNameCapacity] = {};
    LoadUiString(labelId, WideSpan(label));
    WriteRepeatedMeasuresAnovaEffectRow(p, WideView(label), ss, errorMs, df, errorDf, corrections, showF);
}

} // namespace

// Works on the matrix after centring its rows and columns: gg is the squared trace of that matrix
// over (k - 1) times the sum of its squared elements. A common scale factor cancels. The row means
// serve as column means too, which requires a symmetric matrix.
void RepeatedMeasuresEpsilons(const double* s, int32_t stride, int32_t k, int32_t n, int32_t g, double& gg,
                              double& hf)
{
    double a = 0.0, q = 0.0, trace = 0.0, r = 0.0;
    for (int32_t i = 0; i < k; ++i) {
        double row = 0.0;
        for (int32_t j = 0; j < k; ++j) {
            const double x = s[i * stride + j];
            row += x;
            q += x * x;
        }
        a += row;
        trace += s[i * stride + i];
        r += (row / k) * (row / k);
    }
    const double d = trace / k;
    const double mean = a / (static_cast<double>(k) * k);
    const double k2 = static_cast<double>(k) * k;
    // With k = 3, variances 1, 2, 3 and zero covariances: d = 2, mean = 0.667, q = 14, r = 1.556,
    // so gg = 16 / 17.33 = 0.923.
    gg = k2 * (d - mean) * (d - mean) / ((k - 1) * (q - 2.0 * k * r + k2 * mean * mean));
    // Uses gg before any bounding. Continuing that example with n = 10 and g = 1, hf = 16.46 /
    // 14.31 = 1.15, which the caller reduces to 1.
    hf = ((n - g + 1.0) * (k - 1) * gg - 2.0) / ((k - 1) * (n - g - (k - 1) * gg));
}

void ComputeRepeatedMeasuresEpsilons(RepeatedMeasuresAnovaParameters& p)
{
    // The stride is the full declared row width, not m, because only the top left m x m part of
    // the array is filled.
    RepeatedMeasuresEpsilons(&p.covariance[0][0], kRepeatedMeasuresMaxVariables + 1, p.m, p.subjects,
                             p.grouped ? p.g : 1, p.epsilonGG, p.epsilonHF);
    // A correction may only reduce the degrees of freedom, so neither epsilon may exceed 1.
    if (p.epsilonGG > 1.0) p.epsilonGG = 1.0;
    if (p.epsilonHF > 1.0) p.epsilonHF = 1.0;
}

void WriteRepeatedMeasuresAnovaSphericity(const RepeatedMeasuresAnovaParameters& p)
{
    WriteHeading(IDS_RM_SPHERICITY_HEADING);
    BeginReportTable(p.reportWidth);
    WriteUiCell("<tr><th class='thtl' width=140>", IDS_RM_CORRECTION);
    WriteUiCell("<th class='thtr'>", IDS_RM_EPSILON);
    WriteHtml("</tr><tr><td class='l'>");
    WriteUiLabel(kResultText, IDS_RM_GREENHOUSE_GEISSER);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(p.epsilonGG, kSumsDecimals);
    WriteHtml("</td></tr><tr><td class='l'>");
    WriteUiLabel(kResultText, IDS_RM_HUYNH_FELDT);
    WriteHtml("</td><td class='r'>");
    // Zero is still shown here, while the tables of effects leave the Huynh-Feldt line blank for
    // it.
    if (p.epsilonHF >= 0.0)
        WriteNumberNowrap(p.epsilonHF, kSumsDecimals);
    else
        WriteHtml("&nbsp;");
    WriteHtml("</td></tr>");
    EndReportTable();
}

void WriteRepeatedMeasuresAnovaEffects(const RepeatedMeasuresAnovaParameters& p, int32_t kind)
{
    if (p.logTransformation) {
        BeginHeading(2);
        WriteUiStringHtml(IDS_TITLE_REPEATED_MEASURES_ANOVA);
        WriteUiStringHtml(IDS_RM_LOG_HEADING);
        EndHeading();
    }
    WriteHeading(kind == kBetweenSubjectsEffects ? IDS_RM_BETWEEN_HEADING : IDS_RM_WITHIN_HEADING);
    BeginReportTable(p.reportWidth);
    WriteUiCell("<tr><th class='thtl' colspan=2 width=110>", IDS_ONE_WAY_SOURCE);
    for (uint32_t id : {uint32_t{IDS_ANOVA_SUM_OF_SQUARES}, uint32_t{IDS_LABEL_DF}, uint32_t{IDS_ANOVA_MEAN_SQUARE},
                        uint32_t{IDS_LABEL_F}, uint32_t{IDS_LABEL_P}})
        WriteUiCell("<th class='thtr'>", id);
    WriteHtml("</tr>");
    const int32_t n = p.subjects;
    const int32_t m = p.m;
    const int32_t g = p.g;
    // Example with n = 12, m = 4: three groups give 2 and 9 degrees of freedom between subjects,
    // then 3 for the factor, 6 for the interaction and 27 for their error; without grouping the
    // factor has 3 and the error 33.
    switch (kind) {
    case kBetweenSubjectsEffects: {
        const int32_t errorDf = n - g;
        // With no error degrees of freedom the mean square becomes 0, which the row writer takes
        // as a sign to leave F and P blank.
        const double errorMs = errorDf != 0 ? p.ssSubjectsWithinGroups / errorDf : 0.0;
        WCHAR format[kNameCapacity] = {};
        // Twice the name capacity, to hold the format text with the grouping variable's name
        // inserted.
        WCHAR label[2 * kNameCapacity] = {};
        LoadUiString(IDS_RM_GROUPS_SOURCE, WideSpan(format));
        FormatWithText(WideSpan(label), WideView(format), WideView(p.grouping));
        // No corrections here: sphericity concerns only the effects within subjects.
        WriteRepeatedMeasuresAnovaEffectRow(p, WideView(label), p.ssSubjects, errorMs, g - 1, errorDf, false, true);
        WriteLabelRow(p, IDS_RM_RESIDUAL, p.ssSubjectsWithinGroups, 0.0, errorDf, 0, false, false);
        break;
    }
    case kWithinSubjectsEffectsGrouped: {
        const int32_t errorDf = (m - 1) * (n - g);
        // The factor and the interaction are both tested against this one error term.
        const double errorMs = errorDf != 0 ? p.ssWithinError / errorDf : 0.0;
        WriteLabelRow(p, IDS_RM_FACTOR_SOURCE, p.ssFactor, errorMs, m - 1, errorDf, true, true);
        WriteLabelRow(p, IDS_RM_INTERACTION, p.ssInteraction, errorMs, (g - 1) * (m - 1), errorDf, true, true);
        WriteLabelRow(p, IDS_RM_RESIDUAL, p.ssWithinError, 0.0, errorDf, 0, true, false);
        break;
    }
    default: {
        const int32_t errorDf = (n - 1) * (m - 1);
        const double errorMs = errorDf != 0 ? p.ssResidual / errorDf : 0.0;
        WriteLabelRow(p, IDS_RM_FACTOR_SOURCE, p.ssFactor, errorMs, m - 1, errorDf, true, true);
        WriteLabelRow(p, IDS_RM_RESIDUAL, p.ssResidual, 0.0, errorDf, 0, true, false);
        break;
    }
    }
    EndReportTable();
}

void WriteRepeatedMeasuresAnovaEffectRow(const RepeatedMeasuresAnovaParameters& p, WideView label, double ss,
                                         double errorMs, int32_t df, int32_t errorDf, bool corrections, bool showF)
{
    WriteHtml("<tr><th class='thll' style='border-right: none'>");
    WriteReportText(kNormalText, label);
    WriteHtml("</th><th class='thll'>");
    if (corrections) {
        WriteUiLabel(kNormalText, IDS_RM_UNCORRECTED);
        WriteHtml("<br/>");
        WriteUiLabel(kNormalText, IDS_RM_GREENHOUSE);
        WriteHtml("&#x2011;");
        WriteUiLabel(kNormalText, IDS_RM_GEISSER);
        WriteHtml("<br/>");
        WriteUiLabel(kNormalText, IDS_RM_HUYNH_FELDT);
    } else {
        WriteHtml("&nbsp;");
    }
    WriteHtml("</th><td class='r'>");
    WriteLines(p, corrections, [&](bool, double) { WriteNumberNowrap(ss, kSumsDecimals); });
    WriteHtml("</td><td class='r'>");
    // The residual row is scaled by epsilon as well, so its lines match the error degrees of
    // freedom used for P.
    WriteLines(p, corrections, [&](bool corrected, double eps) {
        if (corrected)
            WriteNumberNowrap(df * eps, kSumsDecimals);
        else
            WriteUiText(df);
    });
    WriteHtml("</td><td class='r'>");
    if (df != 0)
        WriteLines(p, corrections, [&](bool, double eps) { WriteNumberNowrap(ss / df / eps, kSumsDecimals); });
    else
        WriteHtml("&nbsp;");
    WriteHtml("</td><td class='r'>");
    // Residual rows pass showF as false and so have no F or P; neither does an effect whose error
    // mean square is 0.
    const bool tested = showF && errorMs != 0.0 && errorDf != 0;
    // Epsilon divides both mean squares and cancels, so F is the same on each line and only P
    // changes. With ss = 30, df = 2, errorMs = 5, errorDf = 18 and epsilon 0.6, the mean square
    // goes from 15 to 25, F stays 3, and P is taken at 1.2 and 10.8 degrees of freedom instead of
    // 2 and 18.
    const double f = tested && df != 0 ? ss / df / errorMs : 0.0;
    if (tested)
        WriteLines(p, corrections, [&](bool, double) { WriteNumberNowrap(f, kFDecimals); });
    else
        WriteHtml("&nbsp;");
    WriteHtml("</td><td class='r'>");
    if (tested)
        WriteLines(p, corrections, [&](bool, double eps) { WritePLine(f, eps * df, eps * errorDf); });
    else
        WriteHtml("&nbsp;");
    WriteHtml("</td></tr>");
}
