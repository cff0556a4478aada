/*
 * Works out the values at an axis' ticks, turns them into label text, and draws the labels and the
 * tick marks. BuildTickTable supplies values and whole exponents; FormatTickLabel takes one of
 * them, has the text made as a grouped decimal or as a mantissa and power of ten, then draws and
 * measures it by the route that suits the form. SplitMantissaExponent does the scaling for the
 * second form and writes the text itself for zero and for values that are not finite.
 * DrawRichLabel turns X labels by setting the context's rotation and puts it back to 0 afterwards,
 * so text drawn later is upright.
 */
#include "app/graphs/ticks.h"

#include "app/graphs/graph_window.h"

#include <cmath>

#include "app/base/number_format.h"
#include "app/formula/checked_math.h"
#include "app/formula/math_error.h"
#include "app/graphs/axis_scale.h"
#include "app/graphs/element_styles.h"
#include "app/graphs/lines.h"
#include "app/graphs/rich_text.h"
#include "app/graphs/text_drawing.h"

namespace {

constexpr double kPowerOfTenLow = 0.00001;
constexpr double kPowerOfTenHigh = 100000;
// Axis starts at and above the machine epsilon count as tiny; below it a
// start is taken as a rounded zero.
constexpr double kTinyStartLow = 2.2204460494e-16;
constexpr int32_t kDefaultDigits = 15;
// A whole exponent beyond this is past every finite double, so a tick of it
// shows its value (0 or "Infinite") instead.
constexpr double kLargestTickExponent = 400;
// Decimal exponents of finite doubles lie within +-324; a mantissa scaled
// further than this has long become 0 or infinite.
constexpr int32_t kLongestScaling = 800;
constexpr int32_t kMantissaDecimals = 3;
constexpr int32_t kTickWidthEntry = 242;
constexpr int32_t kTickColourCode = -13;

// Half a unit of the last significant digit, for 1 ... 17 digits.
constexpr double kHalfUnits[18] = {
    0,       0.5,     0.0500000000000001, 0.0050000000000001, 0.0005000000000001, 5.00000000001e-05,
    5.0000000001e-06, 5.000000001e-07,    5.00000001e-08,     5.0000001e-09,      5.000001e-10,
    5.00001e-11,      5.0001e-12,         5.001e-13,          5.01e-14,           5.1e-15,
    5e-16,            5e-17,
};

// The decades of the exponent search: 10^(2^k), k = 0 ... 8.
constexpr double kDecadePowers[9] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
// Entry k is the reciprocal of entry k in kDecadePowers; the search compares with one table and
// scales with the other, so the two must stay in step.
constexpr double kDecadeInverses[9] = {1e-1, 1e-2, 1e-4, 1e-8, 1e-16, 1e-32, 1e-64, 1e-128, 1e-256};

int32_t ClampDecimals(int32_t decimals)
{
    return decimals < 0 ? 0 : decimals > kMaximumAxisDecimals ? kMaximumAxisDecimals : decimals;
}

bool IsInsetFrame(const GraphRecord& graph)
{
    return (GetRecordByte(graph, kStyleTableOffset + 1) & kFrameInsetBit) != 0;
}

// The source must be terminated, since its length is found by scanning.
void CopyTemplateText(WideSpan text, const char16_t* source)
{
    CopyString(text, WideView(std::u16string_view(source)));
}

// The rich label "mantissa 10 raised to exponent", centred; the template has
// no closing brace, which the label reader does not need.
void MakePowerOfTenLabel(WideView mantissa, int32_t exponent, WideSpan text)
{
    // The control words centre the paragraph and set the size in half-points, so fs17 is 8.5
    // points.
    CopyTemplateText(text, u"{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 MS Shell "
                           u"Dlg 2;}}\\viewkind4\\uc1\\pard\\qc\\f0\\fs17 ");
    // The mantissa brings its own "x": "2.5x" with exponent 3 reads 2.5x10 with a raised 3. An
    // empty mantissa leaves a bare power of ten.
    AppendString(text, mantissa);
    AppendString(text, WideView(std::u16string_view(u"10\\up10 ")));
    // Sixteen characters hold any 32-bit integer, whose longest form has eleven with the sign.
    FixedString<16> number;
    IntegerToText(exponent, number);
    AppendString(text, number);
    AppendString(text, WideView(std::u16string_view(u"\\up0\\par")));
}

// The label text of one tick; true when it is a power-of-ten label.
bool MakeTickLabelText(int32_t axisKind, const GraphRecord& graph, int32_t decimals, double value, int32_t exponent,
                       WideSpan text)
{
    const bool allowed = GetRecordByte(graph, kPowerOfTenLabelsOffset) != 0;
    const bool isAxis = axisKind == kTickLabelXAxis || axisKind == kTickLabelYAxis;
    bool logarithmic = false;
    bool powerOfTen = false;
    // A free label keeps both ends at this marker, which makes NeedsPowerOfTenLabel go by the
    // value alone.
    double start = kGraphMissingValue;
    double end = kGraphMissingValue;
    if (isAxis) {
        const GraphAxisFields axis = ReadGraphAxis(graph, axisKind == kTickLabelXAxis ? GraphAxis::X : GraphAxis::Y);
        logarithmic = axis.scaleKind == kScaleLogarithmic;
        start = axis.start;
        end = axis.end;
        // Slanted X labels have no room for a raised exponent.
        const bool upright = axisKind == kTickLabelYAxis || GetRecordInt32(graph, kXLabelRotationOffset) == 0;
        powerOfTen = upright && NeedsPowerOfTenLabel(allowed, logarithmic, value, start, end);
    } else {
        powerOfTen = NeedsPowerOfTenLabel(allowed, false, value, start, end);
    }

    if (!powerOfTen) {
        FormatRealGrouped(value, ClampDecimals(decimals), logarithmic, GetRecordByte(graph, kThousandsSeparatorsOffset) != 0,
                          text);
        return false;
    }
    // A tick with a whole exponent needs no mantissa, so its value is not split at all.
    if (exponent != kNoTickExponent) {
        MakePowerOfTenLabel(WideView(), exponent, text);
        return true;
    }
    // A linear axis on one side of zero shows every tick at the exponent of
    // its midpoint, so the labels line up as multiples of one power.
    bool keep = false;
    int32_t wanted = 0;
    // On an axis from 0 to 400000 the midpoint 200000 gives exponent 5, so the tick at 50000 reads
    // 0.5x10 to the 5th. An axis that crosses zero has a midpoint that says little about its size,
    // so there each tick finds its own exponent.
    if (isAxis && !logarithmic && (start >= 0 || end <= 0)) {
        double midpointMantissa = 0;
        // When the midpoint is zero or not finite, the call has already written the label text,
        // and it is reported as plain.
        if (!SplitMantissaExponent((start + end) / 2, kDefaultDigits, midpointMantissa, false, wanted, text))
            return false;
        keep = true;
    }
    double mantissa = 0;
    // Goes in as the exponent to keep and comes back as the one used; without keep the value
    // passed in has no effect.
    int32_t power = wanted;
    // A tick at zero ends here with the plain text "0", so the caller draws it without the
    // rich-text reader.
    if (!SplitMantissaExponent(value, kDefaultDigits, mantissa, keep, power, text)) return false;
    FixedString<64> digits;
    FormatRealGrouped(mantissa, kMantissaDecimals, false, false, digits);
    // Three decimals are formatted first, then cut back: 2.500 becomes 2.5.
    TrimTrailingZeros(digits);
    AppendString(digits, WideView(std::u16string_view(u"x")));
    MakePowerOfTenLabel(digits, power, text);
    return true;
}

} // namespace

double RoundTickValue(double value, int32_t decimals)
{
    // IsMathOk reports on the rounding just made, so no other checked calculation may come between
    // the two.
    const double rounded = RoundToDecimals(value, decimals);
    // An overflowing scale answers 0 from the rounding; the value itself is
    // the better tick.
    return IsMathOk() ? rounded : value;
}

bool BuildTickTable(TickTableEntry* table, bool logarithmic, double start, double step, int32_t count,
                    int32_t decimals)
{
    if (!table || count < kMinimumTickCount || count > kMaximumTickCount) return false;
    // The decimals are clamped before the extra places are added, so a bad count from the record
    // cannot push the rounding further.
    const int32_t places = ClampDecimals(decimals) + (logarithmic ? 4 : 2);
    // Comparing with the truncated value also rejects NaN, and the magnitude limits reject
    // infinities.
    const bool wholeExponents = logarithmic && std::trunc(start) == start && std::trunc(step) == step &&
                                std::fabs(start) <= kLargestTickExponent && std::fabs(step) <= kLargestTickExponent;
    for (int32_t i = 1; i <= count; ++i) {
        // Each value is computed from the start instead of from the previous tick, so rounding
        // errors do not build up along the axis.
        double v = start + (i - 1) * step;
        if (logarithmic) v = std::pow(10.0, v);
        table[i].value = RoundTickValue(v, places);
        table[i].exponent = kNoTickExponent;
        if (wholeExponents) {
            const double power = (i - 1) * std::trunc(step) + std::trunc(start);
            // Start and step may each be in range while their sum is not: start 300 and step 50
            // reach 450 at the fourth tick, which then keeps kNoTickExponent.
            if (std::fabs(power) <= kLargestTickExponent) table[i].exponent = static_cast<int32_t>(power);
        }
    }
    return true;
}

bool NeedsPowerOfTenLabel(bool allowed, bool logarithmic, double value, double axisStart, double axisEnd)
{
    if (!allowed) return false;
    if (logarithmic) return true;
    // Both limits are inclusive, and a value of 0 passes the lower one; SplitMantissaExponent
    // later turns it into a plain "0".
    if (std::fabs(value) <= kPowerOfTenLow || std::fabs(value) >= kPowerOfTenHigh) return true;
    if (axisStart == kGraphMissingValue) return false;
    const double start = std::fabs(axisStart);
    // The lower bound keeps an axis that starts at 0, or at a rounding remainder of it, from
    // counting as tiny.
    if (start >= kTinyStartLow && start <= kPowerOfTenLow) return true;
    const double end = std::fabs(axisEnd);
    // The ends are judged as well as the value so that an axis reaching 200000 also shows its tick
    // at 50000 as a power of ten.
    return end >= kPowerOfTenHigh || end <= kPowerOfTenLow;
}

bool SplitMantissaExponent(double value, int32_t digits, double& mantissa, bool keepExponent, int32_t& exponent,
                           WideSpan text)
{
    // The exponent is both input and output, so the wanted one is saved before the count starts
    // from 0.
    const int32_t wanted = exponent;
    exponent = 0;
    // On both early exits the exponent stays 0 and the mantissa is not written, so callers must
    // check the result first.
    if (value == 0) {
        CopyTemplateText(text, u"0");
        return false;
    }
    if (!std::isfinite(value)) {
        CopyTemplateText(text, u"Infinite");
        return false;
    }
    const bool negative = value < 0;
    double x = std::fabs(value);
    if (x >= 10) {
        // Halving steps find the exponent in at most nine divisions: 2500000 is divided by 1e4 and
        // then by 1e2, giving 2.5 and exponent 6.
        for (int32_t k = 8; k >= 0; --k) {
            if (keepExponent && exponent == wanted) break;
            // The comparison is strict, so an exact power stops at 10: 10000 ends as 10 with
            // exponent 3, and the check for 10 further down makes it 1 with exponent 4.
            if (x > kDecadePowers[k]) {
                x /= kDecadePowers[k];
                exponent += 1 << k;
            }
        }
    } else if (x < 1) {
        for (int32_t k = 8; k >= 0; --k) {
            if (keepExponent && exponent == wanted) break;
            // 0.00025 is multiplied by 100 and then by 10, giving 0.25 with exponent -3.
            if (x <= kDecadeInverses[k]) {
                x *= kDecadePowers[k];
                exponent -= 1 << k;
            }
        }
        // The search leaves x above 0.1 and at most 1, so one more decade may be needed: 0.25
        // becomes 2.5 with exponent -4.
        if (x < 1 && !(keepExponent && exponent == wanted)) {
            x *= 10;
            --exponent;
        }
    }
    if (keepExponent) {
        // Bounded: past kLongestScaling the mantissa is 0 or infinite and
        // stays so, and the exponent is the wanted one all the same.
        for (int32_t turn = 0; exponent != wanted && turn < kLongestScaling; ++turn) {
            // The search moves in jumps and can stop short of the wanted exponent or pass it, so
            // the rest goes one decade at a time in either direction.
            if (exponent < wanted) {
                x /= 10;
                ++exponent;
            } else {
                x *= 10;
                --exponent;
            }
        }
        exponent = wanted;
    }
    if (digits == 0) digits = kDefaultDigits;
    // Half a unit is added but no digits are cut off here. It lifts a mantissa such as
    // 9.999999999999996 to 10, which the next step carries into the exponent.
    if (digits >= 1 && digits <= 17) x += kHalfUnits[digits];
    // A kept exponent must not move, so in that case the mantissa may stay at 10 or above, or
    // below 1.
    if (!keepExponent && x >= 10) {
        x /= 10;
        ++exponent;
    }
    mantissa = negative ? -x : x;
    return true;
}

int32_t FormatTickLabel(bool draw, int32_t axisKind, DrawContext* context, const GraphRecord& graph,
                        int32_t alignment, int32_t x, int32_t y, int32_t decimals, double value, int32_t code,
                        WideSpan text, int32_t exponent)
{
    FixedString<kTickLabelLength + 1> label;
    const bool powerOfTen = MakeTickLabelText(axisKind, graph, decimals, value, exponent, label);
    // The text is handed over before the context is checked, so a caller without a context still
    // gets the label.
    CopyString(text, label);
    if (!context) return 0;
    const int32_t textSize = GetRecordInt32(graph, kTextSizeOffset);
    if (draw) {
        // X tick labels take this route in either form because DrawRichLabel applies the graph's
        // label rotation. The cast is needed because a bare nullptr would fit both overloads.
        if (code == kXTickLabelElement)
            DrawRichLabel(context, graph, static_cast<RECT*>(nullptr), x, y, label);
        else if (powerOfTen)
            DrawLabelText(context, alignment, textSize, x, y, label, code);
        else
            DrawTextAt(context, alignment, x, y, label, code);
    }
    int32_t width = 0;
    int32_t height = 0;
    // A power-of-ten label contains markup, which MeasureText would count as visible characters.
    if (powerOfTen)
        MeasureLabelText(context, textSize, label, width, height);
    else
        MeasureText(context, label, width, height);
    return width;
}

int32_t DrawTickLabel(bool draw, int32_t axisKind, DrawContext* context, const GraphRecord& graph,
                      int32_t alignment, int32_t x, int32_t y, int32_t decimals, double value, int32_t code)
{
    // The text is thrown away; the caller receives only the width.
    FixedString<kTickLabelBuffer> text;
    return FormatTickLabel(draw, axisKind, context, graph, alignment, x, y, decimals, value, code, text,
                           kNoTickExponent);
}

int32_t DecimalsForMagnitude(double magnitude, int32_t defaultDecimals)
{
    // The comparisons are strict, so an exact power of ten falls into the band below: 1000 gives 0
    // while 1001 gives -1. NaN fails them all and takes the default.
    if (magnitude > 10000) return -2;
    if (magnitude > 1000) return -1;
    if (magnitude > 100) return 0;
    if (magnitude > 10) return 1;
    if (magnitude > 1) return 2;
    if (magnitude > 0.1) return 3;
    if (magnitude > 0.01) return 4;
    return defaultDecimals;
}

int32_t DecimalsForStep(double step)
{
    // Written as a negation so that NaN is caught as well; the logarithm below needs a positive
    // finite step.
    if (!(step > 0) || !std::isfinite(step)) return 0;
    // A step of 50 gives 1 - 1 = 0 decimals, 2000 gives -2 and 0.25 gives 1 - 0 + 1 = 2. The
    // factor 0.9 puts an exact power into the decade below, so a step of 10 keeps one decimal.
    double decimals = 1 - std::trunc(std::log10(0.9 * step));
    if (step < 1) decimals += 1;
    return decimals < -kMaximumAxisDecimals  ? -kMaximumAxisDecimals
           : decimals > kMaximumAxisDecimals ? kMaximumAxisDecimals
                                             : static_cast<int32_t>(decimals);
}

void FormatAxisNumber(double value, bool logarithmic, bool thousandsSeparators, double step,
                      int32_t defaultDecimals, WideSpan text)
{
    double shown = value;
    int32_t decimals = 0;
    if (logarithmic) {
        shown = std::pow(10.0, value);
        decimals = DecimalsForMagnitude(shown, defaultDecimals);
    } else {
        decimals = DecimalsForStep(step);
    }
    // DecimalsForStep is bounded already, but the caller's default can come through
    // DecimalsForMagnitude unchecked.
    if (decimals > kMaximumAxisDecimals) decimals = kMaximumAxisDecimals;
    if (decimals < -kMaximumAxisDecimals) decimals = -kMaximumAxisDecimals;
    // A logarithmic value of 4.1 is about 12589; with -2 decimals it is rounded to 12600 and then
    // formatted with none.
    shown = RoundTickValue(shown, decimals);
    FormatRealGrouped(shown, decimals < 0 ? 0 : decimals, logarithmic, thousandsSeparators, text);
}

void DrawRichLabel(DrawContext* context, const GraphRecord& graph, RECT* tickLabelBand, int32_t x, int32_t y,
                   WideView text)
{
    if (!context) return;
    const int32_t lineHeight = GetTextLineHeight(context);
    const int32_t textSize = GetRecordInt32(graph, kTextSizeOffset);
    const int32_t rotation = GetRecordInt32(graph, kXLabelRotationOffset);
    const bool rich = IsRichText(text);
    int32_t width = 0;
    int32_t height = 0;
    // Measured before the rotation is set below, because MeasureText passes the context's rotation
    // on to GDI+.
    MeasureLabelText(context, textSize, text, width, height);
    const int32_t lines = CountLabelTextLines(text);
    int32_t alignment = kTextAlignCentre;
    if (rotation == kRotationSlant) {
        SetTextRotation(context, kRotationSlant);
        if (rich) {
            // Each further line moves the label left by half a line height: with a line height of
            // 12, one line shifts x by 3 and three lines by -9.
            x += lineHeight / 4 - lineHeight * (lines - 1) / 2;
            y += -width + lineHeight / 3;
        } else {
            y += lineHeight / 12;
        }
        alignment = kTextAlignRight;
    } else if (rotation == kRotationUp) {
        SetTextRotation(context, kRotationUp);
        y -= lineHeight;
        // With lines of 12, a single line of height 12 moves x by 6, and three lines of height 36
        // move it by 18 - 24 = -6.
        x += height / 2 - lineHeight * (lines - 1);
        if (rich) y += lineHeight / 3;
        alignment = kTextAlignRight;
    }
    DrawLabelText(context, alignment, textSize, x, y, text, kXTickLabelElement);
    // The rotation goes to 0, not to the value it had on entry, so a caller that had set one must
    // set it again.
    if (context->rotation != 0) SetTextRotation(context, 0);

    if (tickLabelBand && context->outputKind == kOutputScreen) {
        tickLabelBand->left = context->clipLeft;
        tickLabelBand->right = context->clipRight;
        tickLabelBand->top = context->clipBottom + lineHeight;
        // Without an inset frame the band starts higher: a line height of 15 and a tick unit of 4
        // raise its top by 7.
        if (!IsInsetFrame(graph)) tickLabelBand->top -= lineHeight / 5 + context->tickUnit;
        tickLabelBand->bottom = context->tickLabelLine;
    }
}

void DrawXAxisTick(DrawContext* context, const GraphRecord& graph, int32_t x)
{
    if (!context) return;
    const int32_t u = context->tickUnit;
    const int32_t offset = context->axisInset;
    const int32_t bottom = context->clipBottom;
    // The outer end of the mark. With u 6, the plot bottom at 300 and no offset, it lies at 311
    // and the inner end at 302, or at 299 for an inset frame.
    const int32_t y1 = bottom + 2 * u - 1 + offset;
    const int32_t y2 = (IsInsetFrame(graph) ? bottom - 1 : bottom + 1 + u / 6) + offset;
    SetElementPen(context, 0, kTickWidthEntry);
    DrawLine(context, x, y1, x, y2, kTickColourCode);
}

void DrawYAxisTick(DrawContext* context, const GraphRecord& graph, int32_t y)
{
    if (!context) return;
    const int32_t u = context->tickUnit;
    const int32_t offset = context->axisInset;
    const bool inset = IsInsetFrame(graph);
    int32_t x1 = 0;
    int32_t x2 = 0;
    // The offset moves the mark away from the plot, so it is added on the right side and
    // subtracted on the left.
    if (IsAxisRightToLeft()) {
        x1 = (inset ? context->clipRight - 1 : context->clipRight) + offset;
        x2 = context->clipRight + 2 * u + offset;
    } else {
        // With the plot's left edge at 50, u 6 and no offset, the mark runs from 39 to 49, or to
        // 50 for an inset frame.
        x1 = context->clipLeft - 2 * u + 1 - offset;
        x2 = (inset ? context->clipLeft : context->clipLeft - 1) - offset;
    }
    // The pen is set before the line that is to be drawn with it.
    SetElementPen(context, 0, kTickWidthEntry);
    DrawLine(context, x1, y, x2, y, kTickColourCode);
}

void DrawRichLabel(DrawContext* context, const GraphRecord& graph, GraphViewState* view, int32_t x, int32_t y,
                   WideView text)
{
    // The band is passed by address, so drawing on the screen updates the view's own rectangle.
    // The typed null selects the RECT overload, which then leaves the band alone.
    DrawRichLabel(context, graph, view ? &view->hitRectangles[kHitXTickBand] : static_cast<RECT*>(nullptr), x, y,
                  text);
}
