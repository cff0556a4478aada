#include "app/procedures/calculators/calculator_page.h"

#include <cmath>

#include "app/base/dialog_layout.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/framework/dialog_report_view.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/probability/p_value_text.h"
#include "app/procedures/calculators/calculator_inputs.h"
#include "lang/resource_ids.h"
#include "platform/controls.h"
#include "platform/dialog.h"

namespace {

const char* HeadingWord(CalculatorSection kind)
{
    switch (kind) {
    case CalculatorSection::Data: return "Data";
    case CalculatorSection::Results: return "Results";
    case CalculatorSection::Options: return "Options";
    case CalculatorSection::Comment: return "Comment";
    case CalculatorSection::Table: return "Table";
    case CalculatorSection::Result: return "Result";
    }
    return "";
}

// Results and Table show their table on screen; only the heading hides.
bool TableShows(CalculatorSection kind)
{
    return kind == CalculatorSection::Results || kind == CalculatorSection::Table;
}

void ItemText(HWND dialog, int32_t itemId, WideSpan text)
{
    text.terminate(0);
    if (text.capacity() == 0) return;
    GetDlgItemTextW(dialog, itemId, text.data(), static_cast<int>(text.capacity()));
    text.terminate(text.capacity() - 1);
}

void LabelCell(WideView label)
{
    WriteHtml("<tr><th scope='row' class='l'>");
    WriteReportText(kNormalText, label);
    WriteHtml("</th><td class='r'>");
}

void LabelIdCell(uint32_t labelId)
{
    FixedString<kCalculatorTextCapacity> label;
    LoadResultLabel(labelId, label);
    LabelCell(label.view());
}

void NumberText(double value, int32_t decimals, bool trim, WideSpan text)
{
    FormatSignificant(value, decimals, text);
    if (trim && value != kMissingReal && std::isfinite(value)) TrimTrailingZeros(text);
}

void WriteItemCell(HWND dialog, const char* open, int32_t itemId, int32_t textClass)
{
    FixedString<kCalculatorTextCapacity> text;
    GetDialogItemLabel(dialog, itemId, text);
    WriteHtml(open);
    WriteReportText(textClass, text.view());
}

} // namespace

void BeginCalculatorSection(CalculatorSection kind)
{
    WriteHtml("<div class='screenhidden'><h2>");
    WriteHtml(HeadingWord(kind));
    WriteHtml("</h2>");
    if (TableShows(kind)) WriteHtml("</div>");
    WriteHtml(kind == CalculatorSection::Table ? "<table class='bordered' style='margin-bottom:12px'>"
                                               : "<table class='ftests' style='margin-bottom:12px'>");
}

void EndCalculatorSection(CalculatorSection kind)
{
    WriteHtml("</table>");
    if (!TableShows(kind)) WriteHtml("</div>");
}

void GetDialogItemLabel(HWND dialog, int32_t itemId, WideSpan text)
{
    ItemText(dialog, itemId, text);
    uint32_t kept = 0;
    const uint32_t length = text.length();
    for (uint32_t i = 0; i < length; ++i)
        if (text.at(i) != u'&') text.put(kept++, text.at(i));
    if (kept > 0 && text.at(kept - 1) == u':') --kept;
    text.terminate(kept);
}

void WriteDialogItemRow(HWND dialog, int32_t labelItem, int32_t valueItem)
{
    WriteItemCell(dialog, "<tr><th scope='row' class='l'>", labelItem, kNormalText);
    WriteItemCell(dialog, "</th><td class='r'>", valueItem, kResultText);
    WriteHtml("</td></tr>");
}

void WriteCalculatorComment(HWND dialog)
{
    // The comment is the user's own text: it is written as typed, not read
    // as a caption whose '&' and final ':' would go.
    FixedString<kCalculatorTextCapacity> comment;
    ItemText(dialog, IDC_CALC_COMMENT, comment);
    const std::u16string_view text = comment.view();
    if (text.empty()) return;
    BeginCalculatorSection(CalculatorSection::Comment);
    WriteHtml("<tr><td>");
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\r', start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view line = text.substr(start, end - start);
        if (!line.empty() && line.front() == u'\n') line.remove_prefix(1);
        if (!(end == text.size() && line.empty() && start > 0)) {
            WriteReportText(kResultText, WideView(line));
            WriteHtml("<br>");
        }
        start = end + 1;
    }
    WriteHtml("</td></tr>");
    EndCalculatorSection(CalculatorSection::Comment);
}

int32_t DecimalsForSignificantDigits(double value, int32_t digits)
{
    if (value == 0.0 || !std::isfinite(value)) return digits;
    const double shift = std::trunc(-std::log10(std::fabs(value)));
    const double decimals = shift + digits;
    if (decimals < 0.0) return 0;
    return decimals > 300.0 ? 300 : static_cast<int32_t>(decimals);
}

void LoadResultLabel(uint32_t id, WideSpan text)
{
    LoadUiString(id, text);
    const uint32_t length = text.length();
    if (length >= 2 && text.at(length - 2) == u'=') text.terminate(length - 2);
}

void WriteCalculatorTextNumberRow(WideView label, double value, int32_t decimals, bool trim)
{
    LabelCell(label);
    FixedString<kCalculatorTextCapacity> number;
    NumberText(value, decimals, trim, number);
    WriteReportText(kResultText, number.view());
    WriteHtml("</td></tr>");
}

void WriteCalculatorNumberRow(uint32_t labelId, double value, int32_t decimals, bool trim)
{
    WriteCalculatorNumberUnitRow(labelId, value, decimals, trim, WideView());
}

void WriteCalculatorNumberUnitRow(uint32_t labelId, double value, int32_t decimals, bool trim, WideView unit)
{
    LabelIdCell(labelId);
    FixedString<kCalculatorTextCapacity> number;
    NumberText(value, decimals, trim, number);
    WriteReportText(kResultText, number.view());
    if (!unit.view().empty()) WriteReportText(kResultText, unit);
    WriteHtml("</td></tr>");
}

void WriteCalculatorTextRow(uint32_t labelId, WideView text)
{
    LabelIdCell(labelId);
    WriteReportText(kResultText, text);
    WriteHtml("</td></tr>");
}

namespace {

void IntervalCell(WideView lower, WideView upper, WideView unit)
{
    const bool withUnit = !unit.view().empty();
    WriteReportText(kResultText, lower);
    if (withUnit) WriteReportText(kResultText, unit);
    WriteUiLabel(kResultText, IDS_INTERVAL_TO);
    WriteReportText(kResultText, upper);
    if (withUnit) WriteReportText(kResultText, unit);
}

} // namespace

void WriteCalculatorIntervalRow(uint32_t labelId, double lower, double upper, int32_t decimals, WideView unit)
{
    LabelIdCell(labelId);
    FixedString<kCalculatorTextCapacity> low;
    FixedString<kCalculatorTextCapacity> high;
    NumberText(lower, decimals, true, low);
    NumberText(upper, decimals, true, high);
    IntervalCell(low.view(), high.view(), unit);
    WriteHtml("</td></tr>");
}

void FormatRatioValue(double value, int32_t decimals, bool oneToN, WideSpan text)
{
    if (!oneToN || value == 0.0 || value == kMissingReal || !std::isfinite(value)) {
        FormatReal(2, value, decimals, text);
        if (value != kMissingReal && std::isfinite(value)) TrimTrailingZeros(text);
        return;
    }
    // From 1 up the reciprocal is a whole "1 in N"; below 1 (a rate above 1)
    // it keeps two significant digits, where 0 decimals would print "1:0".
    const double reciprocal = 1.0 / std::fabs(value);
    const int32_t shown = reciprocal < 1.0 ? DecimalsForSignificantDigits(reciprocal, 2) : 0;
    FixedString<kCalculatorTextCapacity> number;
    FormatReal(2, reciprocal, shown, number);
    TrimTrailingZeros(number);
    CopyString(text, WideView(std::u16string_view(value < 0.0 ? u"-1:" : u"1:")));
    AppendString(text, number.view());
}

void WriteCalculatorRatioRow(uint32_t labelId, double value, int32_t decimals)
{
    LabelIdCell(labelId);
    FixedString<kCalculatorTextCapacity> number;
    FormatRatioValue(value, decimals, CalcOneToNOption(), number);
    WriteReportText(kResultText, number.view());
    WriteHtml("</td></tr>");
}

void WriteCalculatorRatioIntervalRow(uint32_t labelId, double lower, double upper, int32_t decimals)
{
    LabelIdCell(labelId);
    FixedString<kCalculatorTextCapacity> low;
    FixedString<kCalculatorTextCapacity> high;
    FormatRatioValue(lower, decimals, CalcOneToNOption(), low);
    FormatRatioValue(upper, decimals, CalcOneToNOption(), high);
    IntervalCell(low.view(), high.view(), WideView());
    WriteHtml("</td></tr>");
}

void WriteDialogItemHeadingRow(HWND dialog, int32_t itemId)
{
    FixedString<kCalculatorTextCapacity> text;
    GetDialogItemLabel(dialog, itemId, text);
    WriteHtml("<tr><th scope='row' class='l' colspan=2>");
    BeginEmphasis();
    WriteReportText(kNormalText, text.view());
    EndEmphasis();
    WriteHtml("</th></tr>");
}

void WriteDialogItemTable(HWND dialog, const DialogItemTable& items)
{
    const bool totals = items.colTotal1 > 0;
    WriteHtml("<tr><td class='l'>&nbsp</td>");
    WriteItemCell(dialog, "<th scope='col' class='c'>", items.colHead1, kNormalText);
    WriteItemCell(dialog, "</th><th scope='col' class='c'>", items.colHead2, kNormalText);
    WriteHtml("</th>");
    if (totals) WriteHtml("<td class='l'>&nbsp</td>");
    WriteHtml("</tr>");
    const int32_t rows[2][4] = {{items.rowHead1, items.cell11, items.cell12, items.rowTotal1},
                                {items.rowHead2, items.cell21, items.cell22, items.rowTotal2}};
    for (const auto& row : rows) {
        WriteItemCell(dialog, "<tr><th scope='row' class='l'>", row[0], kNormalText);
        WriteItemCell(dialog, "</th><td class='c'>", row[1], kResultText);
        WriteItemCell(dialog, "</td><td class='c'>", row[2], kResultText);
        WriteHtml("</td>");
        if (totals) {
            WriteItemCell(dialog, "<td class='l'>", row[3], kNormalText);
            WriteHtml("</td>");
        }
        WriteHtml("</tr>");
    }
    if (!totals) return;
    WriteHtml("<tr><td class='l'>&nbsp</td>");
    WriteItemCell(dialog, "<td class='c'>", items.colTotal1, kNormalText);
    WriteItemCell(dialog, "</td><td class='c'>", items.colTotal2, kNormalText);
    WriteHtml("</td><td class='l'>&nbsp</td></tr>");
}

void WriteTwoSampleDataSection(HWND dialog)
{
    BeginCalculatorSection(CalculatorSection::Data);
    WriteDialogItemHeadingRow(dialog, IDC_CALC_GROUP_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_1, IDC_CALC_FIELD_1);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_2, IDC_CALC_FIELD_3);
    WriteDialogItemHeadingRow(dialog, IDC_CALC_GROUP_2);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_2B, IDC_CALC_FIELD_4);
    WriteDialogItemRow(dialog, IDC_CALC_LABEL_4, IDC_CALC_FIELD_6);
    EndCalculatorSection(CalculatorSection::Data);
}

void WriteTwoSampleTestPage(HWND dialog, uint32_t statisticLabel, double statistic, int32_t decimals, double p,
                            int32_t pDigits)
{
    WriteTwoSampleDataSection(dialog);

    WCHAR pText[kCalculatorTextCapacity] = {};
    FormatPValue(true, true, p, pDigits, WideSpan(pText));
    BeginCalculatorSection(CalculatorSection::Results);
    WriteCalculatorNumberRow(statisticLabel, statistic, decimals, false);
    WriteCalculatorTextRow(IDS_LABEL_SIGNIFICANCE_LEVEL, WideView(pText));
    EndCalculatorSection(CalculatorSection::Results);

    WriteCalculatorComment(dialog);
}

void WriteDialogItemGrid(HWND dialog, const int32_t* columnHeadings, int32_t columns, const int32_t* rowHeadings,
                         int32_t rows, const int32_t* cells)
{
    WriteHtml("<tr><td class='l'>&nbsp</td>");
    for (int32_t c = 0; c < columns; ++c) {
        WriteItemCell(dialog, "<th scope='col' class='c'>", columnHeadings[c], kNormalText);
        WriteHtml("</th>");
    }
    WriteHtml("</tr>");
    for (int32_t r = 0; r < rows; ++r) {
        WriteItemCell(dialog, "<tr><th scope='row' class='l'>", rowHeadings[r], kNormalText);
        WriteHtml("</th>");
        for (int32_t c = 0; c < columns; ++c) {
            WriteItemCell(dialog, "<td class='c'>", cells[r * columns + c], kResultText);
            WriteHtml("</td>");
        }
        WriteHtml("</tr>");
    }
}

void WriteCalculatorOptionSection(HWND dialog, int32_t checkItem, int32_t optionA, int32_t optionB)
{
    BeginCalculatorSection(CalculatorSection::Options);
    WriteItemCell(dialog, "<tr><th scope='row' class='l'>", checkItem, kNormalText);
    WriteHtml("</th><td class='r'>");
    if (IsDlgButtonChecked(dialog, checkItem) != BST_CHECKED) {
        WriteUiLabel(kResultText, IDS_CALC_OPTION_NO);
    } else if (optionA == 0) {
        WriteUiLabel(kResultText, IDS_CALC_OPTION_YES);
    } else {
        FixedString<kCalculatorTextCapacity> text;
        GetDialogItemLabel(dialog, IsDlgButtonChecked(dialog, optionA) == BST_CHECKED ? optionA : optionB, text);
        WriteReportText(kResultText, text.view());
    }
    WriteHtml("</td></tr>");
    EndCalculatorSection(CalculatorSection::Options);
}

void WriteCalculatorWarningSection(uint32_t warningId)
{
    BeginCalculatorSection(CalculatorSection::Results);
    WriteHtml("<tr><td class='l'>");
    WriteUiLabel(kWarningText, warningId);
    WriteHtml("</td></tr>");
    EndCalculatorSection(CalculatorSection::Results);
}

bool FollowCalculatorDialogSize(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, HWND view)
{
    if (message == WM_SIZE) {
        HandleDialogResize(dialog);
    } else if (message == WM_SIZING) {
        if (lParam) LayoutDialogControls(dialog, static_cast<int32_t>(wParam), *reinterpret_cast<RECT*>(lParam));
    } else {
        return false;
    }
    if (view) ResizeDialogReportView(view, DialogReportViewOf(view));
    return true;
}
