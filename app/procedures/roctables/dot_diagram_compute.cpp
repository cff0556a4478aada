/*
 * Turns two groups of worksheet values into what the diagram draws: sorted arrays, ranges, group
 * labels and a starting cut-off. The values pass through two work vectors, are sorted there, and
 * the ROC builder looks for the Youden criterion in them. Only then are they copied into arrays
 * the record owns, since work vectors are shared scratch space and the window goes on reading the
 * values. A failure on the way leaves the record marked as not computed.
 */
#include "app/procedures/roctables/dot_diagram_compute.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/document/variables_list.h"
#include "app/framework/short_reports.h"
#include "app/procedures/roctables/classified_values.h"
#include "app/statsupport/roc_curve.h"
#include "app/statsupport/work_vectors.h"
#include "lang/anova_ids.h"
#include "lang/framework_ids.h"
#include "lang/roctables_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using P = DotDiagramParams;

// Elements 0..n of the work vector into a new array; none without memory.
double* CopyOut(int32_t vector, int32_t n)
{
    // One element more than the count keeps the 1-based numbering: 50 values take 51 doubles. The
    // count is widened before the addition, so that cannot overflow an int32_t.
    double* values = static_cast<double*>(std::malloc((static_cast<size_t>(n) + 1) * sizeof(double)));
    if (values) std::memcpy(values, GetWorkVector(vector), (static_cast<size_t>(n) + 1) * sizeof(double));
    return values;
}

void LabelOf(const ListEntry* entry, double value, const char16_t* fallback, WideSpan label)
{
    int32_t position = 0;
    CopyString(label, WideView());
    // The null test comes first because FindValueLabel needs an entry. A label that is found but
    // empty also gives way to the fallback, so a column is not left without a name.
    if (!entry || !FindValueLabel(entry, value, WideView(), label, position) || label.at(0) == 0)
        CopyString(label, WideView(fallback));
}

} // namespace

void FreeInteractiveDotDiagramArrays(P& p)
{
    std::free(p.positiveValues);
    std::free(p.negativeValues);
    p.positiveValues = nullptr;
    p.negativeValues = nullptr;
}

bool ReadInteractiveDotDiagramData(P& p)
{
    ClassifiedValues read;
    const bool done = ReadClassifiedValuesOrReport(
        WideView(p.variableName), WideView(p.classificationName), WideView(p.filterText), p.classificationCoding,
        p.logTransform != 0, kDotDiagramPositiveVector, kDotDiagramNegativeVector, kDotDiagramGraphType,
        IDS_DOT_DIAGRAM_TITLE, read);
    p.positiveCount = read.positiveCount;
    p.negativeCount = read.negativeCount;
    return done;
}

bool ComputeInteractiveDotDiagram(P& p)
{
    BeginLongOperation(-1, true);
    // A record computed before may still own arrays, which would leak when replaced. With computed
    // at 0 an early return leaves a record that CreateInteractiveDotDiagramWindow refuses.
    FreeInteractiveDotDiagramArrays(p);
    p.computed = 0;
    if (!ReadInteractiveDotDiagramData(p)) return false;
    if (ReportShortClassifiedGroup(WideView(p.variableName), WideView(p.classificationName), WideView(p.filterText),
                                   p.positiveCount, p.negativeCount, kDotDiagramGraphType, IDS_DOT_DIAGRAM_TITLE))
        return false;
    // The ascending order is relied on three times: for the minimum and maximum taken from the
    // first and last elements, and for the binary search in CountClassifiedAtCutoff.
    if (!SortWorkVectorValuesOnly(kDotDiagramPositiveVector, p.positiveCount) ||
        !SortWorkVectorValuesOnly(kDotDiagramNegativeVector, p.negativeCount))
        return false;
    const double* positives = GetWorkVector(kDotDiagramPositiveVector);
    const double* negatives = GetWorkVector(kDotDiagramNegativeVector);
    p.positiveMinimum = positives[1];
    p.positiveMaximum = positives[p.positiveCount];
    p.negativeMinimum = negatives[1];
    p.negativeMaximum = negatives[p.negativeCount];
    // Negatives from 2 to 9 and positives from 5 to 14 give an overall range of 2 to 14.
    p.overallMinimum = p.negativeMinimum < p.positiveMinimum ? p.negativeMinimum : p.positiveMinimum;
    p.overallMaximum = p.negativeMaximum > p.positiveMaximum ? p.negativeMaximum : p.positiveMaximum;

    // Without a Youden point (every point has J = 0) the line starts at
    // the lowest value, every case called positive, rather than at 0.
    p.optimalCriterion = p.overallMinimum;
    p.optimalPointIndex = kNoDotDiagramPoint;
    double youdenCriterion = p.overallMinimum;
    double accuracyCriterion = 0.0, area = 0.0, standardError = 0.0, youdenIndex = 0.0, weighted = 0.0;
    if (!BuildRocPoints(p.positiveCount, p.negativeCount, kDotDiagramPositiveVector, kDotDiagramNegativeVector,
                        p.pointCount, p.optimalPointIndex, youdenCriterion, accuracyCriterion, area, standardError,
                        youdenIndex, kMissingReal, weighted, WideSpan(p.directionText, 4))) {
        if (RocPointsOverflowed())
            WriteMessageReport(kDotDiagramGraphType, IDS_DOT_DIAGRAM_TITLE, IDS_ROC_POINT_LIMIT,
                               WideView(p.variableName), kRocPointLimit - 1);
        return false;
    }
    // A criterion equal to kBelowAllCriterion is passed over as well, which leaves the line at the
    // overall minimum set above.
    if (p.optimalPointIndex != kNoDotDiagramPoint && youdenCriterion != kBelowAllCriterion)
        p.optimalCriterion = youdenCriterion;

    p.positiveValues = CopyOut(kDotDiagramPositiveVector, p.positiveCount);
    p.negativeValues = CopyOut(kDotDiagramNegativeVector, p.negativeCount);
    // If one copy fails the other is freed too, so the record holds both groups or neither.
    if (!p.positiveValues || !p.negativeValues) {
        FreeInteractiveDotDiagramArrays(p);
        ShowOutOfMemoryError(LongOperationWindow);
        return false;
    }
    p.computed = 1;
    ReadInteractiveDotDiagramGroupLabels(p);
    return true;
}

void ReadInteractiveDotDiagramGroupLabels(P& p)
{
    const ListEntry* entry = FindVariable(WideView(p.classificationName));
    LabelOf(entry, 0.0, u"0", WideSpan(p.negativeLabel));
    LabelOf(entry, 1.0, u"1", WideSpan(p.positiveLabel));
}
