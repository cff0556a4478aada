#include "app/graphs/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "app/base/file_layer.h"
#include "app/graphs/gdiplus_output.h"
#include "app/io/excel_common.h"

namespace {

// Bytes gathered before they go to the file layer in one write.
constexpr size_t kFlushSize = 64 * 1024;
// The escaped text of one text element is cut at this many characters.
constexpr uint32_t kEscapedTextLimit = 1023;

struct SvgWriterState {
    FileRecord* file = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool suspended = false;
    std::string buffer;
};
SvgWriterState Svg;

bool Writing() { return Svg.file != nullptr && !Svg.suspended; }

void Flush()
{
    if (Svg.buffer.empty()) return;
    // A write that fails leaves the record's sticky flag set; the close
    // then reports it.
    WriteFileBytes(Svg.file, reinterpret_cast<const uint8_t*>(Svg.buffer.data()),
                   static_cast<uint32_t>(Svg.buffer.size()));
    Svg.buffer.clear();
}

void EndLine()
{
    Svg.buffer += "\r\n";
    if (Svg.buffer.size() >= kFlushSize) Flush();
}

void Put(const char* text) { Svg.buffer += text; }

void PutInt(int32_t value)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    Svg.buffer.append(digits, result.ptr);
}

void PutColour(COLORREF colour)
{
    char text[kSvgColourCapacity];
    FormatSvgColor(colour, AnsiSpan(text, kSvgColourCapacity));
    Svg.buffer += text;
}

// The characters XML 1.0 allows, surrogates aside (a pair is checked by
// the caller).
bool IsXmlCharacter(char16_t c)
{
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text without the characters XML cannot hold, at most capacity - 1
// units, terminated; a surrogate pair is kept whole or not at all.
void KeepXmlCharacters(WideView text, WCHAR* out, uint32_t capacity)
{
    const std::u16string_view source = text.view();
    uint32_t n = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const char16_t c = source[i];
        if (IsHighSurrogate(c)) {
            if (i + 1 < source.size() && IsLowSurrogate(source[i + 1])) {
                if (n + 2 > capacity - 1) break;
                out[n++] = c;
                out[n++] = source[++i];
            }
            continue;
        }
        if (IsLowSurrogate(c) || !IsXmlCharacter(c)) continue;
        if (n + 1 > capacity - 1) break;
        out[n++] = c;
    }
    out[n] = 0;
}

void PutUtf8(uint32_t code)
{
    if (code < 0x80) {
        Svg.buffer += static_cast<char>(code);
    } else if (code < 0x800) {
        Svg.buffer += static_cast<char>(0xC0 | (code >> 6));
        Svg.buffer += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        Svg.buffer += static_cast<char>(0xE0 | (code >> 12));
        Svg.buffer += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        Svg.buffer += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        Svg.buffer += static_cast<char>(0xF0 | (code >> 18));
        Svg.buffer += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        Svg.buffer += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        Svg.buffer += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The text as XML content or as an attribute value between apostrophes:
// invalid characters dropped, "&", "<" and ">" escaped by the shared
// routine, then both quotes escaped here; cut at 1,023 characters of
// escaped text, never inside an escape or a surrogate pair.
void PutEscaped(WideView text)
{
    WCHAR work[kEscapedTextLimit + 1];
    KeepXmlCharacters(text, work, kEscapedTextLimit + 1);
    WriteXmlEscapedText(WideSpan(work, kEscapedTextLimit + 1));
    const uint32_t length = WideView(work, kEscapedTextLimit + 1).length();
    uint32_t written = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = work[i];
        if (c == u'\'' || c == u'"') {
            if (written + 6 > kEscapedTextLimit) break;
            Put(c == u'\'' ? "&apos;" : "&quot;");
            written += 6;
            continue;
        }
        if (c == u'&') {
            // An escape the shared routine made: kept whole or not at all.
            uint32_t end = i;
            while (end < length && work[end] != u';') ++end;
            const uint32_t n = end - i + 1;
            if (end >= length || written + n > kEscapedTextLimit) break;
            for (uint32_t k = i; k <= end; ++k) Svg.buffer += static_cast<char>(work[k]);
            written += n;
            i = end;
            continue;
        }
        if (IsHighSurrogate(c)) {
            // The shared routine may cut between the two halves.
            if (i + 1 >= length || !IsLowSurrogate(work[i + 1]) || written + 2 > kEscapedTextLimit) break;
            const uint32_t code = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(work[i + 1]) - 0xDC00);
            PutUtf8(code);
            ++i;
            written += 2;
            continue;
        }
        if (written + 1 > kEscapedTextLimit) break;
        PutUtf8(c);
        ++written;
    }
}

void PutPoints(const POINT* points, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        PutInt(points[i].x);
        Put(",");
        PutInt(points[i].y);
        Put(" ");
        if (Svg.buffer.size() >= kFlushSize) Flush();
    }
}

void Order(int32_t& low, int32_t& high)
{
    if (low > high) std::swap(low, high);
}

// The differences of ordered corners, held within 32 bits.
int32_t Span(int32_t low, int32_t high)
{
    const int64_t d = int64_t(high) - int64_t(low);
    return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
}

void PutShapeStyle(int32_t strokeWidth, COLORREF fillColour, COLORREF strokeColour)
{
    Put(" style='stroke-width:");
    PutInt(strokeWidth);
    Put("; stroke:");
    PutColour(strokeColour);
    if (fillColour == kNoColour) {
        Put("; fill:none; ' />");
    } else {
        Put("; fill:");
        PutColour(fillColour);
        Put(";' />");
    }
}

}  // namespace

bool BeginSvgFile(WideView fileName, int32_t width, int32_t height)
{
    if (Svg.file) AbandonDiskFile(Svg.file);
    Svg.buffer.clear();
    Svg.suspended = false;
    Svg.file = CreateDiskFile(fileName, false);
    if (!Svg.file) return false;
    Svg.width = width;
    Svg.height = height;
    Put("<svg xmlns=\"");
    Put(kSvgNamespace);
    Put("\" viewBox=\"0 0 ");
    PutInt(width);
    Put(" ");
    PutInt(height);
    Put("\">");
    EndLine();
    return true;
}

bool EndSvgFile()
{
    if (!Svg.file) return false;
    Put("</svg>");
    EndLine();
    Flush();
    Svg.buffer.shrink_to_fit();
    return CloseDiskFile(Svg.file);
}

bool IsSvgFileOpen() { return Svg.file != nullptr; }

bool SuspendSvgOutput(bool suspended)
{
    const bool previous = Svg.suspended;
    Svg.suspended = suspended;
    return previous;
}

void FormatSvgColor(COLORREF colour, AnsiSpan text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const uint8_t parts[3] = {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF)};
    char out[kSvgColourCapacity] = {'#'};
    for (int i = 0; i < 3; ++i) {
        out[1 + 2 * i] = kDigits[parts[i] >> 4];
        out[2 + 2 * i] = kDigits[parts[i] & 0xF];
    }
    out[7] = 0;
    for (uint32_t i = 0; i < kSvgColourCapacity; ++i) text.put(i, out[i]);
    // A short buffer still ends its text.
    if (text.capacity() > 0 && text.capacity() < kSvgColourCapacity) text.put(text.capacity() - 1, 0);
}

void WriteSvgLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t, int32_t strokeWidth, COLORREF colour)
{
    if (!Writing()) return;
    Put("<line x1='");
    PutInt(x1);
    Put("' y1='");
    PutInt(y1);
    Put("' x2='");
    PutInt(x2);
    Put("' y2='");
    PutInt(y2);
    Put("' style='stroke-width:");
    PutInt(strokeWidth);
    Put("; stroke:");
    PutColour(colour);
    Put(";' />");
    EndLine();
}

void WriteSvgPolyline(const POINT* points, int32_t count, int32_t, int32_t strokeWidth, COLORREF colour)
{
    if (!Writing() || !points || count < 1) return;
    Put("<polyline points='");
    PutPoints(points, count);
    Put("' style='fill:none; stroke-width:");
    PutInt(strokeWidth);
    Put("; stroke:");
    PutColour(colour);
    Put(";' />");
    EndLine();
}

void WriteSvgPolygon(const POINT* points, int32_t count, int32_t, COLORREF colour)
{
    if (!Writing() || !points || count < 1) return;
    Put("<polyline points='");
    PutPoints(points, count);
    Put("' style='fill:");
    PutColour(colour);
    Put("; stroke-width:0; stroke:");
    PutColour(colour);
    Put(";' />");
    EndLine();
}

void WriteSvgRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strokeWidth, COLORREF fillColour,
                       COLORREF strokeColour)
{
    if (!Writing()) return;
    Order(x1, x2);
    Order(y1, y2);
    Put("<rect x='");
    PutInt(x1);
    Put("' y='");
    PutInt(y1);
    Put("' width='");
    PutInt(Span(x1, x2));
    Put("' height='");
    PutInt(Span(y1, y2));
    Put("'");
    PutShapeStyle(strokeWidth, fillColour, strokeColour);
    EndLine();
}

namespace {

void PutEllipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t strokeWidth, COLORREF fillColour,
                COLORREF strokeColour)
{
    Put("<ellipse cx='");
    PutInt(cx);
    Put("' cy='");
    PutInt(cy);
    Put("' rx='");
    PutInt(rx);
    Put("' ry='");
    PutInt(ry);
    Put("'");
    PutShapeStyle(strokeWidth, fillColour, strokeColour);
    EndLine();
}

}  // namespace

void WriteSvgCircle(int32_t cx, int32_t cy, int32_t radius, int32_t strokeWidth, COLORREF fillColour,
                    COLORREF strokeColour)
{
    if (!Writing()) return;
    PutEllipse(cx, cy, radius, radius, strokeWidth, fillColour, strokeColour);
}

void WriteSvgEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t strokeWidth, COLORREF fillColour,
                     COLORREF strokeColour)
{
    if (!Writing()) return;
    Order(x1, x2);
    Order(y1, y2);
    const int32_t rx = Span(x1, x2) / 2;
    const int32_t ry = Span(y1, y2) / 2;
    PutEllipse(x1 + rx, y1 + ry, rx, ry, strokeWidth, fillColour, strokeColour);
}

void WriteSvgText(int32_t x, int32_t y, WideView text, WideView fontFamily, int32_t fontSize, int32_t alignment,
                  int32_t angle, COLORREF colour)
{
    WriteSvgText(x, y, text, fontFamily, fontSize, alignment, angle, colour, SvgTextFace{});
}

void WriteSvgText(int32_t x, int32_t y, WideView text, WideView fontFamily, int32_t fontSize, int32_t alignment,
                  int32_t angle, COLORREF colour, const SvgTextFace& face)
{
    if (!Writing()) return;
    const int32_t s = static_cast<int32_t>(int64_t(fontSize) * 10 / 12);
    const char* anchor = alignment == 1 ? "start" : alignment == 3 ? "end" : "middle";
    // Upright text turned a quarter is moved a quarter of its size left,
    // onto the place the other outputs draw it. A diagonal label is left
    // where it is: moving it up by its size put it a line above its
    // place on every other output.
    if (angle == 900) x -= s / 4;
    Put("<text x='");
    PutInt(x);
    Put("' y='");
    PutInt(y);
    Put("' ");
    if (angle != 0) {
        // The system turns text counter-clockwise, SVG clockwise.
        Put(" transform='rotate(");
        PutInt(360 - angle / 10);
        Put(",");
        PutInt(x);
        Put(",");
        PutInt(y);
        Put(")' ");
    }
    Put(" fill='");
    PutColour(colour);
    Put("' text-anchor='");
    Put(anchor);
    Put("' style='font-size:");
    PutInt(s);
    Put("px;font-family:");
    PutEscaped(fontFamily);
    Put(";");
    // The normal face writes nothing, so plain labels stay as they were.
    if (face.weight != 400) {
        Put("font-weight:");
        PutInt(std::clamp(face.weight, 100, 900));
        Put(";");
    }
    if (face.italic) Put("font-style:italic;");
    if (face.underline) Put("text-decoration:underline;");
    Put("'>");
    PutEscaped(text);
    Put("</text>");
    EndLine();
}
