#include "app/procedures/statgraphs/control_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/framework/analysis_types.h"
#include "app/framework/option_dialogs.h"
#include "app/framework/page_files.h"
#include "app/framework/procedure_items.h"
#include "app/framework/procedure_lifecycle.h"
#include "app/framework/recall_registry.h"
#include "app/framework/report_text.h"
#include "app/framework/report_writer.h"
#include "app/framework/script_arguments.h"
#include "app/framework/script_settings.h"
#include "app/framework/short_reports.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/info_box.h"
#include "app/graphs/lines.h"
#include "app/graphs/markers.h"
#include "app/graphs/popup_text.h"
#include "app/graphs/text_drawing.h"
#include "app/graphs/ticks.h"
#include "app/graphs/xy_frame.h"
#include "app/procedures/common/graph_procedure.h"
#include "app/statsupport/grouped_readers.h"
#include "app/statsupport/work_vectors.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/anova_ids.h"
#include "lang/base_ids.h"
#include "lang/descriptive_ids.h"
#include "lang/framework_ids.h"
#include "lang/statgraphs_ids.h"
#include "lang/worksheet_ids.h"

namespace {

using R = ControlChartRecord;
namespace B = ControlChartBlock;

constexpr int32_t kValueVector = 1;
constexpr int32_t kDefaultRunLength = 10;
constexpr int32_t kPopupTextCapacity = 261;
// The empty chart's X range.
constexpr double kEmptyChartCases = 10;
// The lines of types 1 and 2 reach 3.1 SD: the 3 SD lines stay inside.
constexpr double kLineRangeSds = 3.1;

R& Of(void* record) { return *static_cast<R*>(record); }

bool IsGiven(double value) { return value != kMissingReal; }

bool IsChartType(int32_t type) { return type >= 1 && type <= 3; }

// --- settings ---

int32_t RememberedRunLength()
{
    const int32_t n = ControlChartRuleSettings.RunLength;
    return n >= 1 ? n : kDefaultRunLength;
}

void TakeRememberedRules(R& r)
{
    r.applyRules = ReadScriptSetting(ScriptSetting::ControlChartApplyRules) != 0 ? 1 : 0;
    uint8_t* rules[5] = {&r.rule12S, &r.rule13S, &r.rule22S, &r.rule41S, &r.ruleNX};
    for (int32_t i = 0; i < 5; ++i) *rules[i] = ControlChartRuleSettings.RuleFlags[i] != 0 ? 1 : 0;
    r.runLength = RememberedRunLength();
}

// The script's CTRL_ values: the chart type, N, mean and SD, the five
// limits, the six switches and n (a line that gives no n keeps the
// remembered one).
void TakeScriptValues(R& r, const ScriptArguments& a)
{
    r.chartType = a.ControlChartType;
    r.baseline = a.ControlN;
    r.limitMean = a.Numbers[0];
    r.limitSd = a.Numbers[1];
    for (int32_t i = 0; i < 5; ++i) r.limits[i] = a.ControlLimits[i];
    uint8_t* switches[6] = {&r.applyRules, &r.rule12S, &r.rule13S, &r.rule22S, &r.rule41S, &r.ruleNX};
    for (int32_t i = 0; i < 6; ++i) *switches[i] = a.Rules[i] != 0 ? 1 : 0;
    if (a.Rule12N >= 1) r.runLength = a.Rule12N;
}

void StartRecord(R& r, ProcedureRoad road, int32_t)
{
    r.limitMean = kMissingReal;
    r.limitSd = kMissingReal;
    r.popupRow = -1;
    TakeRememberedRules(r);
    if (road != ProcedureRoad::Script) return;
    if (const ScriptArguments* a = CurrentScriptArguments()) TakeScriptValues(r, *a);
}

// A stored block is outside input: a chart type the dialog would not
// give is 1, an n below 1 the remembered one, and a rule byte above 1 on.
void CheckStoredSettings(R& r, SavedAnalysis&)
{
    if (!IsChartType(r.chartType)) r.chartType = 1;
    if (r.runLength < 1) r.runLength = RememberedRunLength();
    if (r.baseline < 0) r.baseline = 0;
    for (uint8_t* flag : {&r.applyRules, &r.rule12S, &r.rule13S, &r.rule22S, &r.rule41S, &r.ruleNX})
        *flag = *flag != 0 ? 1 : 0;
    r.popupRow = -1;
}

bool AskDialog(R& r, bool)
{
    ControlChartEntries e{};
    // The dialog's required field (Name2) is the data; its other one
    // (Name1) the case labels.
    CopyString(WideSpan(e.Subgroups), WideView(r.variable));
    CopyString(WideSpan(e.Variable), WideView(r.labelVariable));
    CopyString(WideSpan(e.Criterion), WideView(r.filter));
    e.ChartType = IsChartType(r.chartType) ? r.chartType : 1;
    e.SubgroupSize = r.baseline;
    e.Values[0] = r.limitMean;
    e.Values[1] = r.limitSd;
    e.ChartFlag = r.applyRules;
    const uint8_t rules[5] = {r.rule12S, r.rule13S, r.rule22S, r.rule41S, r.ruleNX};
    for (int32_t i = 0; i < 5; ++i) e.RuleFlags[i] = rules[i];
    e.RunLength = r.runLength;
    for (int32_t i = 0; i < 5; ++i) e.Limits[i] = r.limits[i];
    if (!RunControlChartDialog(e)) return false;
    CopyString(WideSpan(r.variable), WideView(e.Subgroups));
    CopyString(WideSpan(r.labelVariable), WideView(e.Variable));
    CopyString(WideSpan(r.filter), WideView(e.Criterion));
    r.chartType = IsChartType(e.ChartType) ? e.ChartType : 1;
    r.baseline = e.SubgroupSize;
    if (r.chartType == 2) {
        r.limitMean = e.Values[0];
        r.limitSd = e.Values[1];
    }
    r.applyRules = e.ChartFlag != 0 ? 1 : 0;
    uint8_t* flags[5] = {&r.rule12S, &r.rule13S, &r.rule22S, &r.rule41S, &r.ruleNX};
    for (int32_t i = 0; i < 5; ++i) *flags[i] = e.RuleFlags[i] != 0 ? 1 : 0;
    if (e.RunLength >= 1) r.runLength = e.RunLength;
    for (int32_t i = 0; i < 5; ++i) r.limits[i] = e.Limits[i];
    WriteScriptSetting(ScriptSetting::ControlChartApplyRules, r.applyRules);
    return true;
}

void ComposeControlChartName(const R& r, WideSpan name)
{
    ComposeVariableTitle(name, WideView(r.variable), false, WideView(r.filter));
}

bool ComputeStep(R& r) { return ComputeControlChart(r); }

void FreeLabels(R& r)
{
    for (ControlChartLabel* node = r.labels; node;) {
        ControlChartLabel* next = node->next;
        std::free(node->text);
        std::free(node);
        node = next;
    }
    r.labels = nullptr;
}

void ReleaseArrays(R& r)
{
    FreeLabels(r);
    std::free(r.values);
    std::free(r.rows);
    r.values = nullptr;
    r.rows = nullptr;
    r.popup = nullptr;
}

constexpr ProcedureOptionRow kOptions[] = {
    Option<&R::variable>().Stored(B::Variable).Script(ScriptField::Variable1),
    Option<&R::labelVariable>().Stored(B::LabelVariable).Script(ScriptField::Variable2),
    Option<&R::filter>().Stored(B::Filter).Script(ScriptField::Filter1),
    Option<&R::limitMean>().Stored(B::LimitMean),
    Option<&R::limitSd>().Stored(B::LimitSd),
    OptionAt<&R::limits, 0>().Stored(B::Limits),
    OptionAt<&R::limits, 1>().Stored(B::Limits + 8),
    OptionAt<&R::limits, 2>().Stored(B::Limits + 16),
    OptionAt<&R::limits, 3>().Stored(B::Limits + 24),
    OptionAt<&R::limits, 4>().Stored(B::Limits + 32),
    Option<&R::chartType>().Stored(B::ChartType),
    Option<&R::baseline>().Stored(B::Baseline),
    Option<&R::runLength>().Stored(B::RunLength),
    Option<&R::applyRules>().Stored(B::ApplyRules),
    Option<&R::rule13S>().Stored(B::Rule13S),
    Option<&R::rule22S>().Stored(B::Rule22S),
    Option<&R::rule41S>().Stored(B::Rule41S),
    Option<&R::ruleNX>().Stored(B::RuleNX),
    Option<&R::rule12S>().Stored(B::Rule12S),
};

// --- reading and computing ---

struct Compiled {
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
};

bool IsUsed(WideView text)
{
    for (uint32_t i = 0, n = text.length(); i < n; ++i)
        if (text.at(i) != u' ') return true;
    return false;
}

// Each case's label in row order; a label that cannot be had (memory) is
// left out of the list, the case stays. False on a stop.
bool ReadLabels(R& r)
{
    if (!IsUsed(WideView(r.labelVariable))) return true;
    AddVariableOrFilter(kVariablesList, WideView(r.labelVariable));
    Compiled label;
    if (!CompileFormula(0, -1, -1, WideView(r.labelVariable), label.code, kFormulaCodeCapacity, label.length))
        return true;
    const uint8_t type = static_cast<uint8_t>(GetColumnTypeByName(WideView(r.labelVariable)));
    ControlChartLabel** tail = &r.labels;
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        WCHAR text[kNameCapacity] = {};
        EvaluateToText(type, WorkRowNumbers[i], label.length, label.code, kFormulaCodeCapacity,
                       WideSpan(text, kNameCapacity - 1));
        const uint32_t length = WideView(text).length();
        auto* node = static_cast<ControlChartLabel*>(std::calloc(1, sizeof(ControlChartLabel)));
        if (!node) continue;
        node->text = static_cast<WCHAR*>(std::calloc(length + 1, sizeof(WCHAR)));
        if (node->text) std::memcpy(node->text, text, length * sizeof(WCHAR));
        node->length = node->text ? length : 0;
        *tail = node;
        tail = &node->next;
        if (static_cast<int32_t>(length) + 1 > r.longestLabel) r.longestLabel = static_cast<int32_t>(length) + 1;
    }
    return true;
}

// Widens the range to a value that is given.
void Widen(double& low, double& high, double value)
{
    if (!IsGiven(value)) return;
    if (value < low) low = value;
    if (value > high) high = value;
}

// The Y range of the lines: the given limits and the reference of type
// 3, or the 3.1 SD band of types 1 and 2.
void WidenToLines(R& r)
{
    if (r.chartType == 3) {
        for (double limit : r.limits) Widen(r.yMinimum, r.yMaximum, limit);
    } else if (IsGiven(r.limitMean) && IsGiven(r.limitSd)) {
        Widen(r.yMinimum, r.yMaximum, r.limitMean - kLineRangeSds * r.limitSd);
        Widen(r.yMinimum, r.yMaximum, r.limitMean + kLineRangeSds * r.limitSd);
    }
    FixAxisRange(r.yMinimum, r.yMaximum);
}

// No value at all for a chart whose lines are given: the user may have
// the lines over cases 1..10 without points.
bool AskForEmptyChart(R& r)
{
    if (ShowErrorMessage(nullptr, kProgramQuestion256) != IDYES) return false;
    r.dataPresent = 1;
    r.emptyChart = 1;
    r.xMinimum = 1;
    r.xMaximum = kEmptyChartCases;
    r.yMinimum = kMissingReal;
    r.yMaximum = -kMissingReal;
    if (r.chartType == 3) Widen(r.yMinimum, r.yMaximum, r.limits[kReferenceValue]);
    WidenToLines(r);
    return true;
}

void WriteTooFewValues(const R& r)
{
    ShortReportRow rows[8] = {};
    rows[0] = {WideView(r.variable), IDS_LABEL_VARIABLE};
    WriteNoDataReport(kControlChartReportId, IDS_CONTROL_CHART_TITLE, r.n, false, 0, rows,
                      ShortReportRow{WideView(r.filter), IDS_LABEL_FILTER}, ShortReportRow{});
}

// Mean and SD of values 1..m, the SD from the squared deviations about the
// mean (a sum of squares less the squared sum cancels when the values are
// large beside their spread). False on a stop.
bool MeanAndSd(const double* x, int32_t m, double& mean, double& sd)
{
    double sum = 0;
    for (int32_t i = 1; i <= m; ++i) {
        if (PollThrottleStep()) return false;
        sum += x[i];
    }
    mean = sum / m;
    double squares = 0;
    for (int32_t i = 1; i <= m; ++i) {
        if (PollThrottleStep()) return false;
        const double d = x[i] - mean;
        squares += d * d;
    }
    sd = m > 1 ? std::sqrt(squares / (m - 1)) : 0.0;
    return true;
}

// --- the rules ---

struct RuleOutcome {
    uint32_t labelId; // 0: in control
};

// All of cases from .. to at or beyond the level on the side: above, each
// >= level, else each <= level.
bool AllBeyond(const double* v, int32_t from, int32_t to, bool above, double level)
{
    for (int32_t k = from; k <= to; ++k)
        if (above ? !(v[k] >= level) : !(v[k] <= level)) return false;
    return true;
}

// All of cases from .. to strictly on the side of the centre.
bool AllOnSide(const double* v, int32_t from, int32_t to, bool above, double centre)
{
    for (int32_t k = from; k <= to; ++k)
        if (above ? !(v[k] > centre) : !(v[k] < centre)) return false;
    return true;
}

uint32_t FiringRule(const R& r, const ControlLevels& L, int32_t j)
{
    if (!r.applyRules || !IsChartType(r.chartType) || !r.values || j < 1 || j > r.n) return 0;
    if (r.chartType == 1 && j <= r.baseline) return 0;
    const double* x = r.values;
    const double v = x[j];
    const double c = L.centre;
    if (!IsGiven(c)) return 0;
    // A pair with either end not given is not given: its rules are not
    // applied, and without the warning pair the gate lets every case on.
    const bool warning = IsGiven(L.plus[2]) && IsGiven(L.minus[2]);
    const bool control = IsGiven(L.plus[3]) && IsGiven(L.minus[3]);
    const bool oneSd = IsGiven(L.plus[1]) && IsGiven(L.minus[1]);
    if (r.rule12S && warning && L.minus[2] <= v && v <= L.plus[2]) return 0;
    const bool above = v > c;
    if (r.rule13S && control && (v < L.minus[3] || v > L.plus[3])) return IDS_CONTROL_RULE_13S;
    if (r.rule22S && warning && j > 1 && AllBeyond(x, j - 1, j, above, above ? L.plus[2] : L.minus[2]))
        return IDS_CONTROL_RULE_22S;
    if (r.rule41S && r.chartType != 3 && oneSd && j > 3 &&
        AllBeyond(x, j - 3, j, above, above ? L.plus[1] : L.minus[1]))
        return IDS_CONTROL_RULE_41S;
    if (r.ruleNX && r.runLength >= 1 && j >= r.runLength && AllOnSide(x, j - r.runLength + 1, j, above, c))
        return IDS_CONTROL_RULE_NX;
    return 0;
}

void RuleLabel(const R& r, uint32_t id, WideSpan text)
{
    NameString format;
    LoadUiString(id, format);
    if (id != IDS_CONTROL_RULE_NX) {
        CopyString(text, WideView(format));
        return;
    }
    // "%i" takes n.
    NameString number;
    IntegerToText(r.runLength, number);
    const WideView f(format);
    for (uint32_t i = 0; i < f.length(); ++i) {
        if (f.at(i) == u'%' && i + 1 < f.length() && f.at(i + 1) == u'i') {
            AppendString(text, WideView(number));
            ++i;
            continue;
        }
        const WCHAR one[2] = {f.at(i), 0};
        AppendString(text, WideView(one));
    }
}

// --- drawing ---

RECT PlotOf(const DrawContext* context)
{
    return RECT{context->clipLeft, context->clipTop, context->clipRight, context->clipBottom};
}

int32_t DeviceY(const GraphRecord& graph, const RECT& plot, double yScale, double value)
{
    const double yStart = GetRecordDouble(graph, kYStartOffset);
    return ClampDeviceUnits(plot.bottom - static_cast<int64_t>(DeviceUnits((value - yStart) * yScale + 0.5)));
}

void DrawCaseLabels(DrawContext* context, const R& r, const GraphRecord& graph, GraphViewState* view)
{
    if (!r.labels || r.n < 1) return;
    const int32_t lineHeight = GetTextLineHeight(context) > 0 ? GetTextLineHeight(context) : 1;
    int32_t fit = DeviceUnits(r.n * context->xScale + 0.5) / lineHeight;
    if (fit < 1) fit = 1;
    const int32_t step = r.n / fit + 1;
    const RECT plot = PlotOf(context);
    const ControlChartLabel* node = r.labels;
    for (int32_t j = 1; j <= r.n && node; j += step) {
        if (node->text) {
            const POINT at = ControlChartDevicePoint(graph, plot, context->xScale, context->yScale, j, 0);
            DrawRichLabel(context, graph, view, at.x, context->tickLabelLine, WideView(node->text));
        }
        for (int32_t k = 0; k < step && node; ++k) node = node->next;
    }
}

// The X axis made integral: from case 1 in whole steps.
void CountWholeCases(GraphRecord& graph)
{
    GraphAxisFields axis = ReadGraphAxis(graph, GraphAxis::X);
    axis.start = 1;
    axis.step = std::floor(axis.step + 0.99);
    if (axis.step < 1) axis.step = 1;
    axis.end = 1 + (axis.tickCount - 1) * axis.step;
    WriteGraphAxis(graph, GraphAxis::X, axis);
}

// --- the info page ---

void WriteGivenLimitRows(const R& r)
{
    static constexpr uint32_t kLabels[5] = {IDS_CONTROL_UPPER_CONTROL_LIMIT, IDS_CONTROL_UPPER_WARNING_LIMIT,
                                            IDS_CONTROL_REFERENCE_VALUE, IDS_CONTROL_LOWER_WARNING_LIMIT,
                                            IDS_CONTROL_LOWER_CONTROL_LIMIT};
    for (int32_t i = 0; i < 5; ++i) WriteLabelNumberRow(kLabels[i], r.limits[i]);
}

void WriteGivenMeanRows(const R& r)
{
    WriteSpanningLabelRow(IDS_CONTROL_GIVEN_MEAN_SD);
    WriteLabelNumberRow(IDS_SUMMARY_ARITHMETIC_MEAN, r.limitMean);
    WriteLabelNumberRow(IDS_SUMMARY_STANDARD_DEVIATION, r.limitSd);
}

void WriteLimitRows(const R& r)
{
    switch (r.chartType) {
    case 1:
        if (r.baseline > 1) {
            WriteHtml("<tr><td colspan=2>");
            BeginEmphasis();
            WriteUiLabel(kNormalText, IDS_CONTROL_LIMITS_FROM_DATA);
            WriteHtml("<br>");
            WriteUiStringWithInteger(kNormalText, IDS_CONTROL_BASELINE_CASES, r.baselineUsed);
            EndEmphasis();
            WriteHtml("</td></tr>");
        } else {
            WriteSpanningLabelRow(IDS_CONTROL_LIMITS_FROM_ALL);
        }
        if (r.n > 0) WriteLabelNumberRow(IDS_SUMMARY_ARITHMETIC_MEAN, r.limitMean);
        if (r.n > 1) WriteLabelNumberRow(IDS_SUMMARY_STANDARD_DEVIATION, r.limitSd);
        break;
    case 2: WriteGivenMeanRows(r); break;
    case 3:
        WriteSpanningLabelRow(IDS_CONTROL_GIVEN_LIMITS);
        WriteGivenLimitRows(r);
        break;
    default: break;
    }
}

} // namespace

constexpr ProcedureSpec kControlChartSpec = ProcedureSpecOf<ControlChartRecord>()
                                                .Type(kControlChartType)
                                                .Dialog(ProcedureDialog::Own)
                                                .Report(kControlChartReportId, IDS_CONTROL_CHART_TITLE,
                                                        kControlChartHelpId)
                                                .Block(kGraphBlobSize)
                                                .Options(kOptions)
                                                .Prepares<StartRecord>()
                                                .AfterLoad<CheckStoredSettings>()
                                                .Asks<AskDialog>()
                                                .Computes<ComputeStep>()
                                                .Names<ComposeControlChartName>()
                                                .Releases<ReleaseArrays>();

namespace {

// A re-run without edit keeps each stored axis while the data fit it; a
// new X axis counts whole cases from 1.
void RestoreControlChartScales(void* record, GraphRecord& graph)
{
    R& r = Of(record);
    const GraphAxisFields stored = ReadGraphAxis(graph, GraphAxis::X);
    double low = r.xMinimum, high = r.xMaximum;
    RestoreAxisScales(kAxisArgumentX, false, false, -1, low, high, graph);
    const GraphAxisFields now = ReadGraphAxis(graph, GraphAxis::X);
    if (now.start != stored.start || now.step != stored.step || now.end != stored.end) CountWholeCases(graph);
    low = r.yMinimum;
    high = r.yMaximum;
    RestoreAxisScales(kAxisArgumentY, false, false, -1, low, high, graph);
}

} // namespace

constexpr GraphProcedureSpec kControlChartGraphSpec = [] {
    GraphProcedureSpec g;
    g.procedure = &kControlChartSpec;
    g.graphType = kControlChartGraph;
    g.helpId = kControlChartHelpId;
    g.titleId = IDS_CONTROL_CHART_TITLE;
    g.paint = DrawControlChart;
    g.freeRecords = FreeControlChartRecords;
    g.clickGraph = ShowControlChartPopup;
    g.writeGraphInfo = WriteControlChartInfo;
    g.resetScales = InInterfaceLanguage<ApplyControlChartDefaults>;
    g.restoreScales = RestoreControlChartScales;
    // The line's values fill the dialog, which the user confirms.
    g.dialogOnScript = true;
    return g;
}();

void RunControlChart(bool fromScript) { RunGraphProcedure(kControlChartGraphSpec, fromScript, nullptr); }

void RunControlChartEntry(bool fromScript, int32_t) { RunControlChart(fromScript); }

HWND RerunControlChart(SavedAnalysis*& item, bool withDialog)
{
    return RerunGraphProcedure(kControlChartGraphSpec, item, withDialog);
}

void RegisterControlChart() { RegisterRecallProc(kControlChartType, RerunControlChart); }

bool AskControlChartVariables(ControlChartRecord& r) { return AskProcedureSettings(kControlChartSpec, &r, false); }

bool ReadControlChartData(ControlChartRecord& r)
{
    r.n = 0;
    r.longestLabel = 0;
    FreeLabels(r);
    if (!IsUsed(WideView(r.variable))) return false;
    int32_t firstNonPositive = -1, passCount = 0;
    if (!ReadVariableByGroups(WideView(r.variable), WideView(r.filter), WideView(), kNoGroupLimit, kValueVector, r.n,
                              firstNonPositive, passCount, false))
        return false;
    return ReadLabels(r);
}

bool ComputeControlChart(ControlChartRecord& r)
{
    BeginLongOperation(-1, true);
    if (!ReadControlChartData(r)) return false;
    r.dataPresent = 1;
    r.emptyChart = 0;
    r.dataStamp = TakeDataStamp();
    if (!IsChartType(r.chartType)) r.chartType = 1;
    // A given SD of 0 or below would fold or reverse the limits.
    if (r.chartType == 2 && !(r.limitSd > 0 && IsGiven(r.limitSd) && IsGiven(r.limitMean))) {
        WriteLimitMessageReport(kControlChartReportId, IDS_CONTROL_CHART_TITLE, IDS_CONTROL_SD_NOT_POSITIVE, 0);
        return false;
    }
    if (r.n == 0 && r.chartType != 1) return AskForEmptyChart(r);
    r.dataPresent = r.n > 1 ? 1 : 0;
    if (r.n <= 1) {
        WriteTooFewValues(r);
        return false;
    }
    r.values = static_cast<double*>(std::calloc(static_cast<size_t>(r.n) + 1, sizeof(double)));
    if (!r.values) {
        ShowOutOfMemoryError(nullptr);
        return false;
    }
    const double* x = GetWorkVector(kValueVector);
    if (!MeanAndSd(x, r.n, r.mean, r.sd)) return false;
    r.xMinimum = 1;
    r.xMaximum = r.n;
    r.yMinimum = x[1];
    r.yMaximum = x[1];
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        if (x[i] < r.yMinimum)
            r.yMinimum = x[i];
        else if (x[i] > r.yMaximum)
            r.yMaximum = x[i];
    }
    r.baselineUsed = r.baseline < r.n ? r.baseline : r.n;
    if (r.chartType == 1) {
        const int32_t m = r.baseline > 1 ? r.baselineUsed : r.n;
        if (!MeanAndSd(x, m, r.limitMean, r.limitSd)) return false;
    }
    WidenToLines(r);
    for (int32_t i = 1; i <= r.n; ++i) {
        if (PollThrottleStep()) return false;
        r.values[i] = x[i];
    }
    // Without row numbers the pop-up finds no rows; the chart is drawn.
    r.rows = static_cast<int32_t*>(std::calloc(static_cast<size_t>(r.n) + 1, sizeof(int32_t)));
    if (r.rows) std::memcpy(r.rows + 1, WorkRowNumbers + 1, static_cast<size_t>(r.n) * sizeof(int32_t));
    return true;
}

void ApplyControlChartDefaults(void* record, GraphRecord* graph)
{
    R& r = Of(record);
    if (!r.dataPresent) return;
    GraphRecord& g = *graph;
    double low = r.xMinimum, high = r.xMaximum;
    ChooseNiceAxisScale(0, kAxisArgumentX, false, false, -1, low, high, g);
    CountWholeCases(g);
    low = r.yMinimum;
    high = r.yMaximum;
    ChooseNiceAxisScale(0, kAxisArgumentY, false, false, -1, low, high, g);
    SetRecordText(g, kLabelText1Offset, kLabelTextCapacity, WideView());
    WCHAR title[kLabelTextCapacity] = {};
    GetVariableOrFilterLabel(kVariablesList, true, WideView(r.variable), WideSpan(title, kLabelTextCapacity - 1));
    SetRecordText(g, kLabelText3Offset, kLabelTextCapacity, WideView(title));
    std::memset(title, 0, sizeof title);
    LoadUiString(IDS_CONTROL_CHART_X_TITLE, WideSpan(title, kLabelTextCapacity - 1));
    AppendFilterLabel(WideSpan(title, kLabelTextCapacity - 1), WideView(r.filter));
    SetRecordText(g, kLabelText2Offset, kLabelTextCapacity, WideView(title));
}

void StoreControlChartSettings(WideSpan name, uint8_t* block, const ControlChartRecord& r)
{
    StoreProcedureSettings(kControlChartSpec, name, block, kParameterAreaSize, &r);
}

void MakeControlChartItem(const ControlChartRecord& r, SavedAnalysis*& item)
{
    item = NewProcedureItem(kControlChartSpec, &r);
}

HWND CreateControlChartWindow(ControlChartRecord*& record, GraphRecord*& graph)
{
    return CreateGraphProcedureWindow(kControlChartGraphSpec, record, graph);
}

void FreeControlChartRecords(void* record) { FreeGraphProcedureRecord(kControlChartGraphSpec, record); }

ControlLevels ControlChartLevels(const ControlChartRecord& r)
{
    ControlLevels L{};
    L.centre = kMissingReal;
    for (int32_t k = 0; k < 4; ++k) {
        L.plus[k] = kMissingReal;
        L.minus[k] = kMissingReal;
    }
    if (r.chartType == 3) {
        L.centre = r.limits[kReferenceValue];
        L.plus[2] = r.limits[kUpperWarningLimit];
        L.minus[2] = r.limits[kLowerWarningLimit];
        L.plus[3] = r.limits[kUpperControlLimit];
        L.minus[3] = r.limits[kLowerControlLimit];
        return L;
    }
    if (!IsGiven(r.limitMean) || !IsGiven(r.limitSd)) return L;
    L.centre = r.limitMean;
    for (int32_t k = 1; k <= 3; ++k) {
        L.plus[k] = r.limitMean + k * r.limitSd;
        L.minus[k] = r.limitMean - k * r.limitSd;
    }
    return L;
}

bool CheckControlRules(const ControlChartRecord& r, int32_t j, bool wantText, WideSpan text)
{
    if (wantText) CopyString(text, WideView());
    const uint32_t id = FiringRule(r, ControlChartLevels(r), j);
    if (id == 0) return false;
    if (wantText) RuleLabel(r, id, text);
    return true;
}

int32_t ControlChartLines(const ControlChartRecord& r, ControlLine (&lines)[7])
{
    const ControlLevels L = ControlChartLevels(r);
    int32_t count = 0;
    auto add = [&](double value, int32_t style, int32_t width, int32_t colour, bool withValue) {
        if (IsGiven(value)) lines[count++] = ControlLine{value, style, width, colour, withValue};
    };
    add(L.centre, 102, 108, 96, true);
    add(L.minus[2], 104, 111, 98, true);
    add(L.plus[2], 104, 111, 98, true);
    add(L.minus[3], 103, 109, 97, true);
    add(L.plus[3], 103, 109, 97, true);
    if (r.chartType != 3) {
        add(L.minus[1], 105, 112, 99, false);
        add(L.plus[1], 105, 112, 99, false);
    }
    return count;
}

POINT ControlChartDevicePoint(const GraphRecord& graph, const RECT& plot, double xScale, double yScale, int32_t j,
                              double value)
{
    const double xStart = GetRecordDouble(graph, kXStartOffset);
    return POINT{ClampDeviceUnits(plot.left + static_cast<int64_t>(DeviceUnits((j - xStart) * xScale + 0.5))),
                 DeviceY(graph, plot, yScale, value)};
}

void DrawControlLine(DrawContext* context, const GraphRecord& graph, double value, int32_t colour, bool withValue)
{
    if (!IsGiven(value)) return;
    const RECT plot = PlotOf(context);
    const int32_t y = DeviceY(graph, plot, context->yScale, value);
    DrawLine(context, plot.left + 1, y, plot.right - 1, y, -colour);
    if (!withValue) return;
    const int32_t decimals = GetRecordInt32(graph, kYDecimalsOffset) + 1;
    const int32_t w = GetAverageCharWidth(context);
    const int32_t baseline = y + GetTextLineHeight(context) / 2;
    if (ReportIsRightToLeft())
        DrawTickLabel(true, kTickLabelFree, context, graph, kTextAlignRight, plot.left - 2 * w, baseline, decimals,
                      value, colour);
    else
        DrawTickLabel(true, kTickLabelFree, context, graph, kTextAlignLeft, plot.right + 2 * w, baseline, decimals,
                      value, colour);
}

// Keeps the first of the points that fall on one device point of the plot
// (a second marker of the same kind there changes nothing): many cases to
// a pixel draw each pixel's marker once. Points off the plot are kept; so
// is every point when the map cannot be had. The count kept.
int32_t DropRepeatedPoints(POINT* points, int32_t count, const RECT& plot)
{
    const int64_t width = int64_t{plot.right} - plot.left + 1, height = int64_t{plot.bottom} - plot.top + 1;
    if (count < 2 || width < 1 || height < 1 || width * height > (int64_t{1} << 30)) return count;
    const size_t words = static_cast<size_t>((width * height + 63) / 64);
    auto* seen = static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t)));
    if (!seen) return count;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const POINT p = points[i];
        if (p.x >= plot.left && p.x <= plot.right && p.y >= plot.top && p.y <= plot.bottom) {
            const int64_t bit = (int64_t{p.y} - plot.top) * width + (p.x - plot.left);
            uint64_t& word = seen[bit / 64];
            const uint64_t mask = uint64_t{1} << (bit % 64);
            if (word & mask) continue;
            word |= mask;
        }
        points[kept++] = p;
    }
    std::free(seen);
    return kept;
}

void DrawControlChartPoints(DrawContext* context, const ControlChartRecord& r, const GraphRecord& graph)
{
    if (!r.values || r.n < 1) return;
    const ControlLevels L = ControlChartLevels(r);
    const RECT plot = PlotOf(context);
    // The cases in control and those out of it, each kind drawn at once.
    auto* points = static_cast<POINT*>(std::malloc(static_cast<size_t>(r.n) * sizeof(POINT)));
    if (!points) {
        for (int32_t j = 1; j <= r.n; ++j) {
            const POINT at = ControlChartDevicePoint(graph, plot, context->xScale, context->yScale, j, r.values[j]);
            const bool out = FiringRule(r, L, j) != 0;
            DrawMarker(context, at.x, at.y, out ? 1300 : 500, out ? 1200 : 600);
        }
        return;
    }
    int32_t in = 0, out = r.n;
    for (int32_t j = 1; j <= r.n; ++j) {
        const POINT at = ControlChartDevicePoint(graph, plot, context->xScale, context->yScale, j, r.values[j]);
        if (FiringRule(r, L, j) != 0)
            points[--out] = at;
        else
            points[in++] = at;
    }
    // The marks in case order, the later over the earlier.
    std::reverse(points + out, points + r.n);
    DrawMarkers(context, points, DropRepeatedPoints(points, in, plot), 500, 600);
    DrawMarkers(context, points + out, DropRepeatedPoints(points + out, r.n - out, plot), 1300, 1200);
    std::free(points);
}

// The data line from case 1 to case n.
void DrawControlDataLine(DrawContext* context, const ControlChartRecord& r, const GraphRecord& graph)
{
    if (!r.values || r.n < 2) return;
    SetElementPen(context, 101, 107);
    const RECT plot = PlotOf(context);
    auto* points = static_cast<POINT*>(std::malloc(static_cast<size_t>(r.n) * sizeof(POINT)));
    if (points) {
        for (int32_t j = 1; j <= r.n; ++j)
            points[j - 1] = ControlChartDevicePoint(graph, plot, context->xScale, context->yScale, j, r.values[j]);
        DrawPolyline(context, points, r.n, -95);
        std::free(points);
        return;
    }
    POINT last = ControlChartDevicePoint(graph, plot, context->xScale, context->yScale, 1, r.values[1]);
    for (int32_t j = 2; j <= r.n; ++j) {
        const POINT at = ControlChartDevicePoint(graph, plot, context->xScale, context->yScale, j, r.values[j]);
        DrawLine(context, last.x, last.y, at.x, at.y, -95);
        last = at;
    }
}

void DrawControlChart(DrawContext* context, void* record, GraphRecord* graph, GraphViewState* view)
{
    R& r = Of(record);
    GraphRecord& g = *graph;
    r.grid = 1;
    // Slanted case labels need room under the axis.
    const bool slanted = GetRecordInt32(g, kXLabelRotationOffset) != 0;
    context->clipBottom = slanted ? GetAverageCharWidth(context) * r.longestLabel : 0;
    const FrameLayoutArguments layout{0, 0, 0, 0, 0, nullptr, r.longestLabel};
    PaintGraphFrame(kControlChartGraph, context, g, view, {true, r.grid != 0, false}, {true, r.grid != 0, false},
                    layout);
    ControlLine lines[7];
    const int32_t count = ControlChartLines(r, lines);
    for (int32_t i = 0; i < count; ++i) {
        SetElementPen(context, lines[i].penStyle, lines[i].penWidth);
        DrawControlLine(context, g, lines[i].value, lines[i].colour, lines[i].withValue);
    }
    if (!r.emptyChart) {
        DrawControlDataLine(context, r, g);
        DrawControlChartPoints(context, r, g);
    }
    DrawCaseLabels(context, r, g, view);
    DrawGraphInfoBox(context, g, view);
}

bool ShowControlChartPopup(HWND window, void* record, GraphRecord* graph, GraphViewState* view, int32_t x, int32_t y)
{
    R& r = Of(record);
    if (x == -1 && y == -1) return ShowPointedCase(r.dataStamp, r.popupRow, WideView(r.variable));
    r.popupRow = 0;
    CloseGraphPopup(r.popup);
    if (!r.values || !r.rows || r.emptyChart || !IsNewerThanDataChange(r.dataStamp) || !view) return false;
    if (!IsNearPlot(*view, x, y)) return false;
    const int32_t tolerance = GraphHitTolerance(*view);
    for (int32_t j = 1; j <= r.n; ++j) {
        const POINT at = ControlChartDevicePoint(*graph, view->plot, view->xScale, view->yScale, j, r.values[j]);
        if (!IsNearClick(x, y, at.x, at.y, tolerance)) continue;
        r.popupRow = r.rows[j];
        WCHAR text[kPopupTextCapacity] = {};
        GetCaseLabel(r.popupRow, WideSpan(text, kPopupTextCapacity - 1));
        WCHAR rule[kNameCapacity] = {};
        if (CheckControlRules(r, j, true, WideSpan(rule))) {
            NameString prefix;
            LoadUiString(IDS_CONTROL_OUT_OF_CONTROL, prefix);
            AppendString(WideSpan(text, kPopupTextCapacity - 1), WideView(u"\r"));
            AppendString(WideSpan(text, kPopupTextCapacity - 1), WideView(prefix));
            AppendString(WideSpan(text, kPopupTextCapacity - 1), WideView(rule));
        }
        r.popup = CreatePopupTextWindow(window, x, y + 1, WideView(text));
        return true;
    }
    return false;
}

HWND WriteControlChartInfo(HWND window, void* record)
{
    const R& r = Of(record);
    if (!BeginGraphReport(IDS_CONTROL_CHART_TITLE)) return nullptr;
    WriteLabelValueRow(false, IDS_LABEL_VARIABLE, WideView(r.variable));
    WriteLabelValueRow(false, IDS_LABEL_FILTER, WideView(r.filter));
    EndGraphInfoTable();
    if (r.emptyChart) {
        // The chart's lines only: what they were drawn from.
        if (r.chartType == 3) {
            WriteSpanningLabelRow(IDS_CONTROL_GIVEN_LIMITS_HEADING);
            WriteGivenLimitRows(r);
        } else {
            WriteGivenMeanRows(r);
        }
        return EndGraphReport(window);
    }
    WriteLabelTextRow(IDS_LABEL_SAMPLE_SIZE, r.n);
    WriteLabelNumberRow(IDS_BA_MULTIPLE_MEAN_LINE, r.mean);
    if (r.n > 1) {
        WriteLabelNumberRow(IDS_SUMMARY_STANDARD_DEVIATION, r.sd);
        // No coefficient of variation about a mean of 0.
        WriteLabelNumberRow(IDS_CONTROL_CV, r.mean != 0 ? 100 * r.sd / r.mean : kMissingReal);
    }
    EndGraphInfoTable();
    WriteLimitRows(r);
    return EndGraphReport(window);
}
