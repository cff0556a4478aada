// The report page of a meta-analysis, between BeginReport and EndReport: a
// table of the variables used, the study table (one row per study in list
// order, then the pooled fixed-effects and random-effects rows, with each
// study's weights in percent), the test for heterogeneity and the footer.
// The page's width is the kind's (780 for the relative risk and the risk
// difference, 750 for the odds ratio) and goes into ReportWidth for
// EndReport.
//
// The tables of the odds ratio, the relative risk and the risk difference
// are built; the other kinds write theirs with their compute routines, and
// until then their page holds the heterogeneity section and the footer.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/procedures/comparisons/meta_analysis_record.h"

// The width of the kind's page in the report language.
int32_t MetaAnalysisReportWidth(int32_t kind);

// The body of the page for the record's kind; sets ReportWidth.
void WriteMetaAnalysisReport(MetaAnalysisRecord& record);

// One row of a two-group study table: a study's own values, or a pooled
// row's (its counts summed over every study of the list, weights 100).
struct MetaBinaryRow
{
    WideView label;
    int32_t events1, total1, events2, total2;
    // kMissingReal when the kind excluded the study: its row then shows "-"
    // as the effect and nothing after its counts.
    double effect;
    double lower, upper;
    // The z statistic; kMissingReal for a study row (no z and no P).
    double z;
    double fixedWeight, randomWeight;
    bool included;
};

// The variables table and the study table of kinds 1, 5 and 6.
void WriteBinaryMetaTable(const MetaAnalysisRecord& record, int32_t width);
void WriteBinaryStudyRow(const MetaBinaryRow& row);
// The Q test and, when Q is above 0, I-squared and its 95% interval.
void WriteHeterogeneitySection(const MetaAnalysisRecord& record);
