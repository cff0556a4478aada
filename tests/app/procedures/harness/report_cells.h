// The texts a procedure test expects in the cells of a captured report
// page, made as the report writes them: numbers in the report's digit rule,
// intervals, P values, with the blanks as the page parser leaves them; the
// rows of a label, the fields of a saved item's blob, the polls at which
// the tests of Esc stop a run, and a page file read again.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/number_format.h"
#include "app/framework/report_text.h"
#include "app/probability/p_value_text.h"
#include "tests/app/procedures/harness/procedure_harness.h"

namespace procedure_harness {

// The text without the blanks at either end.
inline std::u16string Trim(std::u16string s)
{
    while (!s.empty() && s.back() == u' ')
        s.pop_back();
    while (!s.empty() && s.front() == u' ')
        s.erase(s.begin());
    return s;
}

// Each run of blanks made one and the ends trimmed, as the parsed page
// holds a cell's text.
inline std::u16string AsCell(const std::u16string& text)
{
    std::u16string s;
    for (char16_t c : text)
        if (c != u' ' || s.empty() || s.back() != u' ') s.push_back(c);
    return Trim(s);
}

// A number with the significant digits the report gives it.
inline std::u16string Fmt(double x, int32_t digits = 4)
{
    WCHAR text[64] = {};
    FormatSignificant(x, digits, text);
    return Trim(text);
}

// A confidence interval: "low to high".
inline std::u16string Interval(double low, double high, int32_t digits = 4)
{
    return Fmt(low, digits) + u" to " + Fmt(high, digits);
}

// A P value as FormatPValue writes it.
inline std::u16string PValueText(bool withLetterP, bool keepSpaces, double p, int32_t digits = 4)
{
    WCHAR text[64] = {};
    FormatPValue(withLetterP, keepSpaces, p, digits, text);
    return std::u16string(text);
}

// A P value written with its blanks kept, as its cell holds it.
inline std::u16string PValueCell(bool withLetterP, double p, int32_t digits = 4)
{
    return AsCell(PValueText(withLetterP, true, p, digits));
}

// Whether the page's HTML holds the text.
inline bool Has(const CapturedPage& page, const char* text)
{
    return page.html.find(text) != std::string::npos;
}

// Every row of the page whose first cell is the label, in page order.
inline std::vector<std::vector<std::u16string>> RowsOf(const ParsedPage& page,
                                                       const std::u16string& label)
{
    std::vector<std::vector<std::u16string>> rows;
    for (const PageTable& table : page.tables)
        for (const auto& row : table.rows)
            if (!row.empty() && row[0] == label) rows.push_back(row);
    return rows;
}

// The fields of a blob at a byte offset.
inline int32_t BlobInt32(const std::vector<uint8_t>& blob, size_t offset)
{
    int32_t v = 0;
    std::memcpy(&v, blob.data() + offset, 4);
    return v;
}
inline double BlobReal(const std::vector<uint8_t>& blob, size_t offset)
{
    double v = 0;
    std::memcpy(&v, blob.data() + offset, 8);
    return v;
}

// The polls a test of Esc stops a run at: every one of a short run; of a
// long one twenty spread over it and the last ten.
inline std::vector<int32_t> PollsToStopAt(int32_t polls)
{
    std::vector<int32_t> at;
    if (polls <= 60) {
        for (int32_t k = 1; k <= polls; ++k)
            at.push_back(k);
        return at;
    }
    for (int32_t k = 0; k < 20; ++k)
        at.push_back(1 + static_cast<int32_t>(int64_t(k) * (polls - 10) / 20));
    for (int32_t k = polls - 9; k <= polls; ++k)
        at.push_back(k);
    return at;
}

inline std::string ReadPageFile(const std::u16string& path) { return ReadPageFile(Utf8(path)); }

// Reads again each captured page whose file the capture could not open.
inline void ReadMissedPages(RunCapture& capture)
{
    for (CapturedPage& page : capture.pages) {
        if (!page.html.empty() || page.pagePath.empty()) continue;
        std::u16string path;
        for (unsigned char c : page.pagePath)
            path.push_back(c);
        page.html = ReadPageFile(path);
        page.parsed = ParsePage(page.html);
    }
}

} // namespace procedure_harness
