/*
 * Writes pieces of HTML for the rank tests' report pages. Nothing is kept between calls: each
 * function appends to the report in call order, and several leave an element open for the next
 * call to close. The caller opens and closes the table around the rows.
 */
#include "app/procedures/anova/rank_tables.h"

#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "lang/anova_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"

namespace {

constexpr int32_t kMinimumDigits = 4;
constexpr int32_t kValueDigits = 3;

} // namespace

void WriteRankHeading(uint32_t id)
{
    BeginHeading(2);
    WriteUiStringHtml(id);
    EndHeading();
}

void WriteRankWarningTable(int32_t width, uint32_t id)
{
    BeginReportTable(width);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, id);
    WriteHtml("</td></tr>");
    EndReportTable();
}

// The start text must leave a header cell open, because that cell is closed here after the label.
// The value cell stays open until EndRankRow.
void BeginRankLabelRow(uint32_t labelId, const char* start)
{
    WriteHtml(start);
    WriteUiLabel(kNormalText, labelId);
    WriteHtml("</th><td class='r'>");
}

void EndRankRow() { WriteHtml("</td></tr>"); }

void WriteRankSummaryHeader(uint32_t firstLabelId)
{
    WriteHtml("<tr><th class='thtl' width=110>");
    if (firstLabelId != 0)
        WriteUiLabel(kNormalText, firstLabelId);
    else
        WriteHtml("&nbsp;");
    // Each pass closes the header cell before its own, and the last one is closed after the loop.
    // The casts give the list a single element type.
    for (uint32_t id : {static_cast<uint32_t>(IDS_LABEL_N), static_cast<uint32_t>(IDS_RANK_MINIMUM),
                        static_cast<uint32_t>(IDS_RANK_PERCENTILE_25), static_cast<uint32_t>(IDS_SUMMARY_MEDIAN),
                        static_cast<uint32_t>(IDS_RANK_PERCENTILE_75), static_cast<uint32_t>(IDS_RANK_MAXIMUM)}) {
        WriteHtml("</th><th class='thtr'>");
        WriteUiLabel(kNormalText, id);
    }
    WriteHtml("</th></tr>");
}

void WriteRankSummaryRow(WideView label, int32_t n, double minimum, double p25, double median, double p75,
                         double maximum)
{
    WriteHtml("<tr><th class='thll'>");
    WriteReportText(kNormalText, label);
    WriteHtml("</th><td class='r'>");
    WriteUiText(n);
    WriteHtml("</td><td class='r'>");
    WriteNumberNowrap(minimum, kMinimumDigits);
    // The order must match the columns of WriteRankSummaryHeader.
    for (double v : {p25, median, p75, maximum}) {
        WriteHtml("</td><td class='r'>");
        WriteNumberNowrap(v, kValueDigits);
    }
    EndRankRow();
}
