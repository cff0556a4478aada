// Lines of a rich text on a device: paragraphs broken at a width, each
// character placed with the metrics of its run's font, and the drawing of
// laid-out lines. Fonts map and measure through the layer's text code
// (CreateFontIndirectW, GetTextExtentExPointW, ExtTextOutW over pango), so
// the control measures as every other window of the layer does.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "platform/richedit/rich_text.h"

namespace qvplatform::richedit {

struct Line {
    int start = 0;       // first character
    int end = 0;         // after the last shown character (a CR is not shown)
    int next = 0;        // the first character of the next line
    int top = 0;         // from the top of the layout, in device pixels
    int height = 0;
    int baseline = 0;    // from the line's top
    int x = 0;           // where the first character stands
    int width = 0;       // the right edge of the last shown character, from x
    // ends[i]: right edge of character start + i - 1, from x; ends[0] = 0.
    // Empty for a line laid out without them (see LayOut).
    std::vector<int> ends;
};

// The fonts of the character formats at one resolution, made once each.
class FontCache {
public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache();

    struct Entry {
        HFONT font = nullptr;
        int ascent = 0;
        int descent = 0;
        int raise = 0; // baseline offset of the format, in pixels (up is positive)
    };
    const Entry& Of(HDC dc, const CharFormat& format, uint32_t key, int dpiY);
    void Clear();

private:
    std::map<std::pair<uint32_t, int>, Entry> entries_;
};

struct Device {
    HDC dc = nullptr;
    int dpiX = 96;
    int dpiY = 96;
};

// Lays out [from, to) of the text; width 0 or less breaks only at
// paragraph ends. With maxHeight > 0 it stops before the first line that
// would end below it (one line at least). `defaultTabTwips` spaces the tabs
// a paragraph does not set. Without keepEnds the lines keep no ends: a long
// text keeps its lines' places and sizes only, and lays a paragraph out
// again for the ends of the lines it shows (a paragraph's lines depend on
// nothing outside it).
std::vector<Line> LayOut(RichText& text, FontCache& fonts, const Device& device, int from, int to, int width,
                         int maxHeight, int defaultTabTwips, bool keepEnds = true);

struct Highlight {
    int from = 0;
    int to = 0;
};

// Draws lines with their top-left at (left, top) on the device, the
// selection marked.
void DrawLines(RichText& text, FontCache& fonts, const Device& device, const std::vector<Line>& lines, size_t first,
               int left, int top, int bottomLimit, Highlight selection);

} // namespace qvplatform::richedit
