// The text, number and row writers of report pages: how report text is
// escaped and wrapped in the span of its class, how statistical terms get an
// explanatory tooltip, how numbers become text in significant digits, and
// the exact markup of the standard value, interval, cell and row writers.
//
// Everything here writes into the page being written, through the fragment
// writer and its line model (WriteHtml, which counts toward the page's width
// estimate) or straight to the page file (WritePageText, WritePageChar,
// which do not). With no page begun nothing reaches a file.
//
// Names, labels, categories and filters come from documents that anyone may
// have made, so every text these writers take is escaped: "&", "<" and ">"
// always, and quotes as well inside attribute values. A text that is
// exactly one character reference ("&nbsp;", "&#177;", "&#xB1;") is the
// one thing that passes unchanged; it is what the program's own callers
// pass when they mean one symbol. Code units that no page may carry (C0
// controls other than tab, line feed and carriage return, U+FFFE, U+FFFF)
// reach the page as U+FFFD.
//
// Numbers: the largest double (kMissingReal) is a missing value and shows
// as a blank; a non-finite one shows as "?". 2147483647 is a missing count.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

struct ValueCodingTable;

// Text classes: the span classes 'normal', 'result' and 'warning' of the
// style sheet; a negative class is raw text (no span, no escaping).
constexpr int32_t kNormalText = 0;
constexpr int32_t kResultText = 1;
constexpr int32_t kWarningText = 2;
constexpr int32_t kRawText = -1;

// The threshold below which P values are significant, and the light green
// that shades their cells (a colour value 0x00BBGGRR).
constexpr double kSignificanceLevel = 0.05;
constexpr COLORREF kSignificantShade = 0xCCFFCC;

// What the writers take from the frame above them. Unset: the report
// language is taken as neither Chinese, Japanese nor Korean, per-language
// values give their default, the report's texts come from the active
// string library and no tooltip gets a second language, and the system is
// asked for its interface language at each call.
struct ReportTextServices {
    bool (*IsNonCjkReportLanguage)();
    // GetValueForLanguage for the report language: a list such as
    // "ru:160;de:150".
    int32_t (*ValueForReportLanguage)(int32_t defaultValue, WideView list);
    HMODULE (*ReportLanguageLibrary)();
    // Null when the interface has no library of its own.
    HMODULE (*InterfaceLanguageLibrary)();
    // The primary language id of the system's interface language (9 is
    // English).
    uint8_t (*SystemUiLanguage)();
};
void SetReportTextServices(const ReportTextServices& services);
// GetValueForLanguage for the report language: the value the list gives
// for it, else the default.
int32_t ReportValueForLanguage(int32_t defaultValue, WideView list);
bool IsReportTextServicesFilled();

// --- The span flag -------------------------------------------------------
// On at every begin of a page (ReportTextState of the report writer holds
// it with the pending tooltip); a procedure may write a stretch of text
// without class spans.
void DisableReportSpans();
void EnableReportSpans();

// --- Text ----------------------------------------------------------------
// The central text writer. Class 0..2: the class span (when spans are on),
// the pending tooltip as an abbreviation around the text, the text escaped
// ("&lt;", "&gt;", "&amp;", "&plusmn;"; a blank is "&nbsp;" in class 0) or a
// single character reference unchanged; the column's count grows by the
// text's length (1 for a reference). Negative class: the text unescaped,
// the tooltip as a plain abbreviation, the count grows by 1.
void WriteReportText(int32_t textClass, WideView text);
// A UI string as report text: the tooltip of a known statistical term, the
// final colon dropped for ids 2764..2773, every "$" replaced by the dash
// (GetLabelDashChar).
void WriteUiLabel(int32_t textClass, uint32_t id);
// U+2014 (em dash) when the system's interface language is English, else
// "-".
WCHAR GetLabelDashChar();
// The tooltip string id of a label id; 0 when the label has none.
uint32_t GetLabelTooltipId(uint32_t labelId);
// n as class 'result'; 2147483647 writes the empty text.
void WriteUiText(int32_t n);
// The UI string as a format with one "%i" / one "%s", as report text of the
// class (the filled-in text is escaped like any other).
void WriteUiStringWithInteger(int32_t textClass, uint32_t id, int32_t n);
void WriteUiStringWithText(int32_t textClass, uint32_t id, WideView text);
// The UI string as a format with one "%s" per number (FormatSignificant with
// the digits), and for the last one a "%s" for the text, written as a raw
// fragment; the text is escaped before it goes in.
void WriteUiStringWithNumber(uint32_t id, double x, int32_t digits);
void WriteUiStringWithTwoNumbers(uint32_t id, double x1, double x2, int32_t digits);
void WriteUiStringWithNumberAndCount(uint32_t id, double x, int32_t digits, WideView text);
// "<b>" / "</b>", or "<span>" / "</span>" for a Chinese, Japanese or Korean
// report language (bold does not suit those scripts); to the page file.
void BeginEmphasis();
void EndEmphasis();
// The next WriteReportText wraps its text in an abbreviation titled with
// the tooltip of the string id.
void SetNextTooltip(uint32_t id);
// The tooltip text of the report language; when the interface language is
// another library and its text differs (ignoring case), a carriage return
// and that text follow, all within the destination.
void LoadTooltipText(uint32_t id, WideSpan text);
// "#" and RRGGBB (upper case) of a colour value 0x00BBGGRR, to the page
// file.
void WriteHtmlColour(COLORREF colour);

// --- Numbers -------------------------------------------------------------
// Missing: " ", non-finite: "?", each followed by digits blanks. Digits 0 or
// more: general format with that many decimals, one more for each leading
// zero after the decimal separator when 1E-9 < |x| < 0.1. Negative digits:
// automatic decimals, trailing zeros trimmed.
void FormatSignificant(double x, int32_t digits, WideSpan text);
// Missing gives " "; with antilog x is replaced by 10^x first.
void FormatReportNumber(bool antilog, double x, int32_t digits, WideSpan text);
// x with digits decimals as class 'result'; a text longer than the width
// allows (width when above digits + 1, else digits + 10) becomes an
// exponent form with digits - 1 digits.
void WriteReportNumber(double x, int32_t width, int32_t digits);

// --- Value writers (a no-wrap span around class 'result' text) ----------
void WriteNumberNowrap(double x, int32_t digits);
// The number in a span coloured with the CSS colour text, "%" after it when
// percent is set. The colour text is escaped as an attribute value.
void WriteColouredNumberNowrap(double x, int32_t digits, WideView colour, bool percent);
void WriteFormattedNumberNowrap(bool antilog, double x, int32_t digits);
// "(n)".
void WriteIntegerNowrap(int32_t n);
// "n (x%)", only "(x%)" when n is missing (either extreme).
void WriteFormattedValueNowrap(int32_t n, double x, int32_t digits);
// Nothing for a missing x; else "x%" or "(x%)".
void WriteOptionalNumberNowrap(double x, int32_t digits, bool parenthesised);
// "&nbsp;" for a missing p; else the P-value text (FormatPValue), in
// parentheses when asked, as class 'result'.
void WriteValueText(bool withLetterP, bool keepSpaces, double p, int32_t digits,
                    bool parenthesised);

// --- Interval writers (UI string 20571 in a no-wrap span) ---------------
void WriteIntervalText(WideView lower, WideView upper);
// Each bound "-" when missing.
void WriteIntervalValues(bool antilog, double low, double high, int32_t digits);
// "&nbsp;" when a bound is missing; else the bounds in ascending order.
void WriteConfidenceInterval(bool antilog, double low, double high, int32_t digits);
void WriteUnorderedInterval(bool antilog, double low, double high, int32_t digits);
// As WriteConfidenceInterval, the ordered bounds held within the limits.
void WriteConfidenceIntervalWithText(bool antilog, double low, double high, int32_t digits,
                                     double lowerLimit, double upperLimit);

// --- Cells ---------------------------------------------------------------
// "<td class='c' style='background-color:#RRGGBB'" [" colspan=n"] "><p>".
void BeginColouredCell(WideView cssClass, COLORREF colour, int32_t span);
void BeginColouredSingleCell(WideView cssClass, COLORREF colour);
// Opens a right-aligned cell, shaded when x is below the threshold.
void WriteRightCell(double threshold, double x);
// A whole cell holding the P-value text of p, shaded when p is below the
// threshold; "&nbsp;" for a missing p.
void WriteNumberCell(double threshold, bool withLetterP, bool keepSpaces, double p,
                     int32_t digits, bool parenthesised, int32_t span);
void WriteLeftNumberCell(double threshold, bool withLetterP, bool keepSpaces, double p,
                         int32_t digits, bool parenthesised);

// --- Rows ----------------------------------------------------------------
void WriteSpanningTextRow(WideView text);
void WriteSpanningLabelRow(uint32_t id);
// Nothing for an empty text. For the variable and filter labels (341, 342,
// ...) the variable's or filter's own label follows under the name.
void WriteLabelValueRow(bool emphasis, uint32_t labelId, WideView text);
void WriteLabelValueRowWithSuffix(uint32_t labelId, WideView text, bool suffix);
void WriteLabelTextRow(uint32_t labelId, int32_t n);
void WriteLabelNumberRow(uint32_t labelId, double x);
void WriteTextNumberRow(WideView text, double x);
void WritePValueRow(double p);
// Nothing when a bound is missing.
void WriteConfidenceIntervalRow(double low, double high);
// The rows naming the analysed variables and the filter, in a table the
// caller opened. A label id of 0 or less leaves its row out; a width below 0
// is 120; the last row written gets a solid bottom border, none when
// filterLabelId is -1.
void WriteVariableRows(int32_t width, int32_t labelId1, WideView name1, bool suffix1,
                       int32_t labelId2, WideView name2, bool suffix2, int32_t filterLabelId,
                       WideView filter);
// The table of case counts and, with a filter, the note naming it.
void WriteSignificanceLegend(int32_t width, WideView filter, int32_t total, int32_t selected,
                             int32_t excluded);
// Footnotes a and b: the values of a dichotomous variable taken as positive
// (code 1) and as negative (code 0).
void WriteFootnotes(WideView name, const ValueCodingTable& coding);
// The table of a dichotomous outcome: total, counts a and b with their
// percentages (none when the total is 0), the note, and the footnotes when a
// name is given.
void WriteFootnotedResultRows(int32_t width, int32_t total, int32_t countA, int32_t countB,
                              uint32_t labelIdA, uint32_t labelIdB, int32_t noteId,
                              WideView name, const ValueCodingTable& coding, bool alternative);
// A small paragraph: the superscript mark and UI string 20610 (second form)
// or 20611 filled with a and b.
void WriteFootnoteParagraph(WCHAR mark, bool secondForm, int32_t a, int32_t b);
// A minimum or maximum, linked (when link is set) to its worksheet row:
// cmd:SHOWXMINMAX for axis 1, cmd:SHOWYMINMAX otherwise.
void WriteMinMaxLink(int32_t axis, double x, int32_t digits, bool link, int32_t row);
