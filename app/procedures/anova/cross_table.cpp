/*
 * Writes the counts of the running frequency-table record as an HTML table. WriteCrossTable checks
 * the record, opens the table and hands over to the one- or two-variable writer, which fills the
 * rows and closes it. Categories are numbered from 1; with two variables, index 0 holds the
 * margins, so counts[0][t] is the total of table row t and counts[u][0] that of table column u.
 * The percentage spans, their numbering and the script that shows them have to stay in step.
 */
#include "app/procedures/anova/cross_table.h"

#include <cstdio>

#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "lang/anova_ids.h"

using frequency_tables::CategoryEntry;

namespace {

// Percentages are written with one decimal (more below 0.1).
constexpr int32_t kPercentDigits = 1;

// The hidden lines of the percentages take no room on the page.
constexpr int32_t kHiddenLinesPerColumn = 4;

bool WithPercentSpans(int32_t mode) { return mode == kChiSquaredMode || mode == kFisherMode; }

void OpenCountCell(bool lastRow)
{
    WriteHtml(lastRow ? "<td class='r' style='border-bottom-style:solid'>" : "<td class='r'>");
}

// The leading 100.0 makes the whole expression floating point: 1 of 3 gives 33.33, while part /
// whole in integers would give 0.
double Percent(int32_t part, int32_t whole) { return 100.0 * part / whole; }

void WritePercentPart(double percent, const char16_t* colour, uint32_t textId)
{
    WriteColouredNumberNowrap(percent, kPercentDigits, WideView(colour), true);
    WriteUiStringHtml(textId);
}

// The cell's share of its table row, of its table column and of all cases,
// hidden until the page's check box shows them.
void WriteHiddenPercentages(const FrequencyTableParameters& p, int32_t u, int32_t t, int32_t& spanNumber)
{
    // Raised before use, so the first cell gets perc1 and perc0 is left to the legend. The counter
    // belongs to the caller and runs on across the rows; restarting it for a row would repeat ids.
    ++spanNumber;
    char open[64] = {};
    std::snprintf(open, sizeof open, "<span style='display: none;  ' id='perc%d'>", spanNumber);
    WriteHtml(open);
    const int32_t n = p.counts[u][t];
    // With 10 in the cell, a row total of 40, a column total of 20 and 100 cases in all, the three
    // shares are 25%, 50% and 10%.
    WritePercentPart(Percent(n, p.counts[0][t]), u"red", IDS_FREQ_PERCENT_OF_ROW);
    WriteHtml("<br>");
    WritePercentPart(Percent(n, p.counts[u][0]), u"green", IDS_FREQ_PERCENT_OF_COLUMN);
    WriteHtml("<br>");
    WritePercentPart(100.0 * n / p.total, u"black", IDS_FREQ_PERCENT_OF_TOTAL);
    WriteHtml("</span>");
}

void WritePercentagesSwitch(int32_t tableColumns)
{
    WriteHtml("<script type=\"text/javascript\">");
    WriteHtml("function showpercentages(){ ");
    WriteHtml("var myselect = document.getElementById(\"slpercentages\"); ");
    WriteHtml("var v=\"display:none\"; ");
    WriteHtml("if (myselect.checked) { v=\"display:block\"; }; ");
    // Walks perc0, perc1, ... and stops at the first id that is not on the page. A gap in the
    // numbering would leave the later cells unswitched, and without the legend's perc0 nothing
    // would switch.
    WriteHtml("var i=0;");
    WriteHtml("while (document.getElementById(\"perc\"+i)) {");
    WriteHtml("document.getElementById(\"perc\"+i).style.cssText=v;");
    WriteHtml("i=i+1;");
    WriteHtml("}");
    WriteHtml("}");
    WriteHtml("</script> ");
    WriteHtml("<p class='small indent' style='display: none;  ' id='perc0'>");
    WriteUiStringHtml(IDS_FREQ_PERCENT_LEGEND);
    WriteHtml("</p>");
    WriteHtml("<p style='margin: 3px 0px 12px 4px'><input type='checkbox' id='slpercentages' value='percentages' "
              "onclick='showpercentages()'>");
    WriteUiStringHtml(IDS_FREQ_SHOW_PERCENTAGES);
    WriteHtml("</p>");
    AddReportLineCount(-kHiddenLinesPerColumn * tableColumns);
}

void WriteTwoVariableTable(const FrequencyTableParameters& p, CategoryEntry* const* list, int32_t tableRows,
                           int32_t tableColumns)
{
    // A tag goes to the page in one piece: the writer opens a cell's
    // paragraph after the tag's end.
    char open[96] = {};
    // The heading rows, the count rows and the bottom row all span tableColumns + 2 columns: the
    // row heading, the categories and the total. A column added to one has to be added to the
    // others.
    std::snprintf(open, sizeof open, "<tr><th width=130>&nbsp;</th><th class='thtc' colspan=%d>", tableColumns);
    WriteHtml(open);
    WriteReportText(kNormalText, WideView(p.rowVariable));
    WriteHtml("</th><th>&nbsp;</th></tr>");

    WriteHtml("<tr><th class='thtl' style='border-top-style:none'>");
    WriteReportText(kNormalText, WideView(p.columnVariable));
    WriteHtml("</th>");
    // Ends at the first null category, whereas the count cells run to tableColumns, so the
    // headings line up with the counts when the two agree. The limit is tested before the entry is
    // read.
    for (int32_t u = 1; u <= kFrequencyRowLimit && p.rowCategories[u]; ++u)
        WriteCategoryHeaderCell(p.rowCategories[u], false, true, false);
    WriteHtml("<th class='thtl' style='border-top-style:none'>&nbsp;</th></tr>");

    const bool spans = WithPercentSpans(p.mode);
    int32_t spanNumber = 0;
    for (int32_t t = 1; t <= tableRows; ++t) {
        const bool last = t == tableRows;
        WriteHtml("<tr>");
        WriteCategoryHeaderCell(list[t], last, false, false);
        for (int32_t u = 1; u <= tableColumns; ++u) {
            OpenCountCell(last);
            WriteUiText(p.counts[u][t]);
            WriteHtml("<br>");
            if (spans) WriteHiddenPercentages(p, u, t, spanNumber);
            WriteHtml("</td>");
        }
        OpenCountCell(last);
        WriteFormattedValueNowrap(p.counts[0][t], Percent(p.counts[0][t], p.caseCount), kPercentDigits);
        WriteHtml("</td></tr>");
    }

    WriteHtml("<tr><th class='thtl' style='border-top-style:solid'>&nbsp;</th>");
    for (int32_t u = 1; u <= tableColumns; ++u) {
        WriteHtml("<td class='r'>");
        WriteUiText(p.counts[u][0]);
        // Relative-risk mode shows the column totals as bare counts; the row totals above keep
        // their share of the cases.
        if (p.mode != kRelativeRiskMode) {
            WriteHtml("<br>");
            WriteOptionalNumberNowrap(Percent(p.counts[u][0], p.caseCount), kPercentDigits, true);
        }
        WriteHtml("</td>");
    }
    WriteHtml("<td class='l'>");
    WriteUiText(p.caseCount);
    WriteHtml("</td></tr>");
    EndReportTable();
    if (spans) WritePercentagesSwitch(tableColumns);
}

void WriteOneVariableTable(const FrequencyTableParameters& p, CategoryEntry* const* list, int32_t tableRows)
{
    for (int32_t t = 1; t <= tableRows; ++t) {
        const bool last = t == tableRows;
        WriteHtml("<tr>");
        WriteCategoryHeaderCell(list[t], last, false, false);
        OpenCountCell(last);
        // With one variable the first index is the category and the second stays at 1.
        WriteUiText(p.counts[t][1]);
        WriteHtml("</td>");
        OpenCountCell(last);
        WriteOptionalNumberNowrap(Percent(p.counts[t][1], p.caseCount), kPercentDigits, false);
        WriteHtml("</td></tr>");
    }
    WriteHtml("<tr><th class='thtl' style='border-top-style: solid'>");
    WriteUiLabel(kNormalText, IDS_FREQ_TOTAL);
    WriteHtml("</th><td class='r'>");
    WriteUiText(p.caseCount);
    WriteHtml("</td><td class='r'>");
    // Whatever the rounding of the rows above.
    WriteReportText(kResultText, WideView(u"100.0%"));
    WriteHtml("</td></tr>");
    EndReportTable();
}

} // namespace

void WriteCrossTable(CategoryEntry* const* list, int32_t capacity, int32_t tableRows, int32_t tableColumns)
{
    const FrequencyTableParameters* p = RunningFrequencyTable();
    if (!p || !list) return;
    // Rows beyond the capacity are dropped, and the reduced count also decides which row gets the
    // solid bottom border. Entries are read from 1 to tableRows, so capacity is the highest index
    // that can be read.
    if (tableRows > capacity) tableRows = capacity;
    BeginReportTable(p->reportWidth);
    if (p->twoVariables)
        WriteTwoVariableTable(*p, list, tableRows, tableColumns);
    else
        WriteOneVariableTable(*p, list, tableRows);
}

void WriteCategoryHeaderCell(const CategoryEntry* category, bool lastRow, bool columnHeading, bool spanThree)
{
    char open[80] = {};
    // columnHeading is tested first, so lastRow has no effect on a column heading.
    std::snprintf(open, sizeof open, "%s%s>",
                  columnHeading ? "<th class='thtr'"
                  : lastRow     ? "<th class='thll' style='border-bottom-style:solid'"
                                : "<th class='thll'",
                  spanThree ? " colspan=3" : "");
    WriteHtml(open);
    WCHAR text[kNameCapacity] = {};
    GetCategoryText(category, WideSpan(text));
    WriteReportText(kResultText, WideView(text));
    WriteHtml("</th>");
}
