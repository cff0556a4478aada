/*
 * Breaks a rich text into lines for a device and draws those lines. LayOut goes paragraph by
 * paragraph: it measures runs of equal attributes with their fonts, fills lines from those widths
 * and records each line's place, size and character edges. DrawLines places selection bands,
 * backgrounds and text by the recorded edges, so it needs lines laid out with their ends, from the
 * same text and at the same resolution. Both take fonts and their heights from a FontCache, which
 * owns the font handles.
 */
#include "platform/richedit/rich_layout.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/gdi.h"
#include "platform/gdi/text.h"
#include "platform/user.h"

namespace qvplatform::richedit {

namespace {

// An inch is 1440 twips, and MulDiv rounds to the nearest pixel: 160 twips at 96 dpi give 11,
// where plain integer division would give 10.
int TwipsToPixels(LONG twips, int dpi)
{
    return MulDiv(static_cast<int>(twips), dpi, 1440);
}

// Hebrew, Arabic and the scripts near them are joined and ordered by
// pango's shaping, which placing each character on its own would undo.
bool NeedsShaping(std::u16string_view text)
{
    for (char16_t c : text) {
        if ((c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFEFF)) return true;
    }
    return false;
}

bool IsScript(const CharFormat& f)
{
    return (f.effects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)) != 0;
}

} // namespace

FontCache::~FontCache()
{
    Clear();
}

void FontCache::Clear()
{
    // The cache owns its fonts, so they go with the entries, and references got from Of must not
    // be used afterwards.
    for (auto& [key, entry] : entries_) DeleteObject(entry.font);
    entries_.clear();
}

// Makes and measures the font on first use and returns the stored entry later. Only key and dpiY
// are looked up, not f, so key must be the index of f in one format table; the cache has to be
// cleared before it serves another. The reference outlives later insertions, as a map does not
// move its elements.
const FontCache::Entry& FontCache::Of(HDC dc, const CharFormat& f, uint32_t key, int dpiY)
{
    auto found = entries_.find({key, dpiY});
    if (found != entries_.end()) return found->second;
    LOGFONTW lf{};
    LONG height = f.height;
    if (IsScript(f)) height = height * 2 / 3; // sub- and superscript are set smaller
    // A negative lfHeight asks for the character height, not the cell height, and zero would mean
    // a default size, hence the floor of 1. A 240-twip format at 96 dpi gives -16; as a
    // superscript it is cut to 160 twips and gives -11.
    lf.lfHeight = -std::max(1, TwipsToPixels(height, dpiY));
    lf.lfWeight = f.weight ? f.weight : (f.effects & CFE_BOLD ? FW_BOLD : FW_NORMAL);
    lf.lfItalic = (f.effects & CFE_ITALIC) ? TRUE : FALSE;
    lf.lfUnderline = (f.effects & (CFE_UNDERLINE | CFE_LINK)) ? TRUE : FALSE;
    lf.lfStrikeOut = (f.effects & CFE_STRIKEOUT) ? TRUE : FALSE;
    lf.lfCharSet = f.charset;
    lf.lfPitchAndFamily = f.pitchAndFamily;
    const size_t n = std::min<size_t>(f.face.size(), LF_FACESIZE - 1);
    std::copy_n(f.face.data(), n, lf.lfFaceName);
    Entry entry;
    entry.font = CreateFontIndirectW(&lf);
    TEXTMETRICW tm{};
    HGDIOBJ old = SelectObject(dc, entry.font ? static_cast<HGDIOBJ>(entry.font) : GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    entry.ascent = std::max<LONG>(1, tm.tmAscent);
    entry.descent = std::max<LONG>(0, tm.tmDescent);
    entry.raise = TwipsToPixels(f.offset, dpiY);
    // The shift comes from the full height, not the reduced one, and adds to the format's own
    // offset: at 16 pixels a superscript rises by 5 and a subscript sinks by 2.
    if (f.effects & CFE_SUPERSCRIPT) entry.raise += TwipsToPixels(f.height, dpiY) / 3;
    if (f.effects & CFE_SUBSCRIPT) entry.raise -= TwipsToPixels(f.height, dpiY) / 6;
    return entries_.emplace(std::make_pair(key, dpiY), entry).first->second;
}

// Each paragraph takes two passes: the advance of every character, then the filling of lines from
// those advances. An empty paragraph still gives one line, and a range that ends just after a CR
// gives a last empty line for the paragraph beginning there.
std::vector<Line> LayOut(RichText& text, FontCache& fonts, const Device& device, int from, int to, int width,
                         int maxHeight, int defaultTabTwips, bool keepEnds)
{
    std::vector<Line> lines;
    from = std::clamp(from, 0, text.Length());
    to = std::clamp(to, from, text.Length());
    const int defaultTab = std::max(1, TwipsToPixels(defaultTabTwips, device.dpiX));
    int y = 0;
    int paragraph = from;
    std::vector<int> advance;
    std::vector<INT> extents;
    std::vector<int> ends; // of the line being filled
    for (;;) {
        const int paragraphEnd = std::min(text.ParagraphEnd(paragraph), to);
        // A paragraph's format sits on its closing mark: the CR, or the text's end mark for the
        // last paragraph. The mark is looked up beyond `to` if need be, so a range cut inside a
        // paragraph still gets the right format.
        const ParaFormat& pf = text.table.Para(text.At(text.ParagraphEnd(paragraph)));
        const int bulletWidth = pf.numbering ? TwipsToPixels(std::max<LONG>(240, -pf.offset), device.dpiX) : 0;
        const int firstIndent = TwipsToPixels(pf.startIndent, device.dpiX) + bulletWidth;
        const int otherIndent = TwipsToPixels(pf.startIndent + pf.offset, device.dpiX) + bulletWidth;
        const int rightIndent = TwipsToPixels(pf.rightIndent, device.dpiX);

        // The advance of every character of the paragraph, run by run; a
        // tab is -1 until its line places it.
        const int n = paragraphEnd - paragraph;
        // Hidden characters are skipped below and keep this zero, so they take no room but still
        // have an edge in ends.
        advance.assign(static_cast<size_t>(n), 0);
        for (int i = 0; i < n;) {
            const uint32_t set = text.attributes[static_cast<size_t>(paragraph + i)];
            int j = i;
            while (j < n && text.attributes[static_cast<size_t>(paragraph + j)] == set) ++j;
            const CharFormat& f = text.table.Char(set);
            const FontCache::Entry& font = fonts.Of(device.dc, f, text.table.Set(set).charFormat, device.dpiY);
            if (!(f.effects & CFE_HIDDEN)) {
                HGDIOBJ old = SelectObject(device.dc, font.font);
                extents.resize(static_cast<size_t>(j - i));
                const char16_t* chars = text.text.data() + paragraph + i;
                qvplatform::gdi::CharacterExtents(device.dc, chars, j - i, extents.data());
                int measured = 0;
                for (int k = i; k < j; ++k) {
                    const char16_t c = chars[k - i];
                    // The extents are running totals from the start of the run, so a width is the
                    // difference from the total before: 7, 15, 20 give 7, 8, 5.
                    const int w = extents[static_cast<size_t>(k - i)] - measured;
                    measured = extents[static_cast<size_t>(k - i)];
                    if (c == u'\t') advance[static_cast<size_t>(k)] = -1;
                    else if (c == kObjectCharacter) advance[static_cast<size_t>(k)] = font.ascent + font.descent;
                    else if (c == kLineBreak) advance[static_cast<size_t>(k)] = 0;
                    else advance[static_cast<size_t>(k)] = std::max(0, w);
                }
                SelectObject(device.dc, old);
            }
            i = j;
        }

        // Lines: filled greedily, broken after the last space that fits, or
        // inside a word longer than the line.
        int start = 0;
        bool firstLine = true;
        do {
            Line line;
            line.start = paragraph + start;
            const int indent = firstLine ? firstIndent : otherIndent;
            // Zero room means no limit in the tests below, so a width eaten up by the indents is
            // raised to 1 instead of reaching zero.
            const int room = width > 0 ? std::max(1, width - indent - rightIndent) : 0;
            int x = 0;
            int lastSpace = -1;
            int k = start;
            ends.clear();
            ends.push_back(0);
            for (; k < n; ++k) {
                const char16_t c = text.text[static_cast<size_t>(paragraph + k)];
                int a = advance[static_cast<size_t>(k)];
                if (a < 0) {
                    int stop = 0;
                    for (LONG tab : pf.tabs) {
                        // Tab stops count from the margin but x from the indent, so the indent is
                        // subtracted. The first stop past x is taken, which is the nearest only
                        // while pf.tabs is in ascending order.
                        const int at = TwipsToPixels(tab, device.dpiX) - indent;
                        if (at > x) {
                            stop = at;
                            break;
                        }
                    }
                    // Otherwise the next multiple of the default spacing serves: with spacing 48,
                    // indent 10 and x 50, the place from the margin is 60 and the next multiple
                    // 96, so the stop is 86 and the tab 36 wide.
                    if (stop == 0) stop = ((x + indent) / defaultTab + 1) * defaultTab - indent;
                    a = stop - x;
                }
                // A space never causes a break, however far it overhangs. The first character of a
                // line is taken even when wider than the room; otherwise k would stay at start and
                // the loop would not advance.
                if (room > 0 && x + a > room && k > start && c != u' ') {
                    if (lastSpace >= start) k = lastSpace + 1;
                    break;
                }
                x += a;
                ends.push_back(x);
                if (c == u' ') lastSpace = k;
                if (c == kLineBreak) {
                    ++k;
                    break;
                }
            }
            // Breaking at a space moves k back over characters already placed, so their edges are
            // dropped. With 10-pixel characters and room for 40, "ab cd" overflows at the d, k
            // goes from 4 to 3, and the edges left are 0, 10, 20, 30.
            ends.resize(static_cast<size_t>(k - start) + 1);
            line.end = paragraph + k;
            // Only the last line of a paragraph gets a next beyond its end, stepping over the CR;
            // DrawLines relies on that gap to show a selected paragraph end.
            line.next = k >= n ? paragraphEnd + 1 : paragraph + k;
            // Height and baseline from the fonts on the line (the end
            // mark's or the CR's for an empty line).
            int ascent = 0, descent = 0;
            // A raised run adds to the ascent and a lowered one to the descent; neither takes
            // anything from the other side.
            auto take = [&](uint32_t set) {
                const CharFormat& f = text.table.Char(set);
                const FontCache::Entry& font = fonts.Of(device.dc, f, text.table.Set(set).charFormat, device.dpiY);
                ascent = std::max(ascent, font.ascent + std::max(0, font.raise));
                descent = std::max(descent, font.descent + std::max(0, -font.raise));
            };
            if (line.end == line.start) {
                take(text.At(line.start));
            } else {
                uint32_t last = 0xFFFFFFFF;
                for (int i = line.start; i < line.end; ++i) {
                    const uint32_t set = text.attributes[static_cast<size_t>(i)];
                    if (set != last) take(set);
                    last = set;
                }
            }
            line.height = ascent + descent;
            line.baseline = ascent;
            line.top = y;
            // Trailing spaces hang past the right edge, as on paper.
            int shown = ends.back();
            for (int i = line.end - 1; i >= line.start && text.text[static_cast<size_t>(i)] == u' '; --i) {
                shown = ends[static_cast<size_t>(i - line.start)];
            }
            // Free room is measured without trailing spaces: "ab " with 10-pixel characters counts
            // as 20, so room for 40 leaves 20, and centring moves the line by 10. The line's width
            // still includes the space.
            int free = room > 0 ? room - shown : 0;
            if (pf.rightToLeft && room <= 0) free = 0;
            switch (pf.alignment) {
            case PFA_CENTER: line.x = indent + std::max(0, free / 2); break;
            case PFA_RIGHT: line.x = indent + std::max(0, free); break;
            default: line.x = indent + (pf.rightToLeft ? std::max(0, free) : 0); break;
            }
            // Tested before the line is added, so the caller gets only lines that fit, except that
            // the first is kept whatever its height.
            if (maxHeight > 0 && !lines.empty() && y + line.height > maxHeight) return lines;
            y += line.height;
            start = k;
            firstLine = false;
            line.width = ends.back();
            if (keepEnds) line.ends = ends;
            lines.push_back(std::move(line));
        } while (start < n);
        if (paragraphEnd >= to) break;
        paragraph = paragraphEnd + 1;
        if (paragraph > to) break;
    }
    return lines;
}

// Moves the lines so that the one at `first` starts at `top`. The device's alignment, mode, colour
// and font are saved here and put back at the end, so an early return in between would leave them
// changed for the caller.
void DrawLines(RichText& text, FontCache& fonts, const Device& device, const std::vector<Line>& lines, size_t first,
               int left, int top, int bottomLimit, Highlight selection)
{
    HDC dc = device.dc;
    const UINT oldAlign = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(dc);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int topOfFirst = first < lines.size() ? lines[first].top : 0;
    std::vector<INT> advances;
    for (size_t li = first; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const int y = top + line.top - topOfFirst;
        if (bottomLimit > 0 && y >= bottomLimit) break;
        const int x0 = left + line.x;
        const ParaFormat& pf = text.table.Para(text.At(text.ParagraphEnd(line.start)));
        if (pf.numbering && (line.start == 0 || text.text[static_cast<size_t>(line.start - 1)] == u'\r')) {
            const uint32_t set = text.At(line.start);
            const FontCache::Entry& font = fonts.Of(dc, text.table.Char(set), text.table.Set(set).charFormat,
                                                    device.dpiY);
            SelectObject(dc, font.font);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            const char16_t bullet = 0x2022;
            TextOutW(dc, x0 - MulDiv(240, device.dpiX, 1440), y + line.baseline, &bullet, 1);
        }
        // The selection's band first, so that the text is drawn over it.
        const int selFrom = std::clamp(selection.from, line.start, line.end);
        const int selTo = std::clamp(selection.to, line.start, line.end);
        const bool lineSelected = selection.to > selection.from && selection.from <= line.end && selection.to > line.end &&
                                  line.next > line.end;
        if (selTo > selFrom || lineSelected) {
            RECT band{x0 + line.ends[static_cast<size_t>(selFrom - line.start)], y,
                      x0 + line.ends[static_cast<size_t>(selTo - line.start)], y + line.height};
            if (lineSelected) band.right += std::max(1, line.height / 3); // the paragraph end shows as selected
            FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        for (int i = line.start; i < line.end;) {
            const uint32_t set = text.attributes[static_cast<size_t>(i)];
            const bool selected = i >= selection.from && i < selection.to;
            int j = i;
            // A run also ends where the selection starts or stops, since one ExtTextOutW call
            // draws in a single colour.
            while (j < line.end && text.attributes[static_cast<size_t>(j)] == set &&
                   (j >= selection.from && j < selection.to) == selected) {
                ++j;
            }
            const CharFormat& f = text.table.Char(set);
            const FontCache::Entry& font = fonts.Of(dc, f, text.table.Set(set).charFormat, device.dpiY);
            if (!(f.effects & CFE_HIDDEN)) {
                SelectObject(dc, font.font);
                SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                          : (f.effects & CFE_AUTOCOLOR ? GetSysColor(COLOR_WINDOWTEXT) : f.colour));
                const int baseline = y + line.baseline - font.raise;
                // A selected run leaves out its own background, which would cover the band drawn
                // before it.
                if (!(f.effects & CFE_AUTOBACKCOLOR) && !selected) {
                    RECT back{x0 + line.ends[static_cast<size_t>(i - line.start)], y,
                              x0 + line.ends[static_cast<size_t>(j - line.start)], y + line.height};
                    HBRUSH brush = CreateSolidBrush(f.backColour);
                    FillRect(dc, &back, brush);
                    DeleteObject(brush);
                }
                // Tabs, line breaks and objects are drawn as nothing (a
                // space) on their own room; an object gets a framed box.
                std::u16string shown(text.text, static_cast<size_t>(i), static_cast<size_t>(j - i));
                advances.clear();
                for (int k = i; k < j; ++k) {
                    char16_t& c = shown[static_cast<size_t>(k - i)];
                    if (c == u'\t' || c == kLineBreak || c == kObjectCharacter) c = u' ';
                    advances.push_back(line.ends[static_cast<size_t>(k - line.start) + 1] -
                                       line.ends[static_cast<size_t>(k - line.start)]);
                }
                // The advances put each character on the edges LayOut computed, tabs included. A
                // run that needs shaping goes without them and takes the spacing the text code
                // gives it.
                ExtTextOutW(dc, x0 + line.ends[static_cast<size_t>(i - line.start)], baseline, 0, nullptr,
                            shown.data(), static_cast<UINT>(shown.size()),
                            NeedsShaping(shown) ? nullptr : advances.data());
                for (int k = i; k < j; ++k) {
                    if (text.text[static_cast<size_t>(k)] != kObjectCharacter) continue;
                    RECT box{x0 + line.ends[static_cast<size_t>(k - line.start)] + 1, baseline - font.ascent + 1,
                             x0 + line.ends[static_cast<size_t>(k - line.start) + 1] - 1, baseline + font.descent - 1};
                    FrameRect(dc, &box, GetSysColorBrush(COLOR_WINDOWTEXT));
                }
            }
            i = j;
        }
    }
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SetTextAlign(dc, oldAlign);
}

} // namespace qvplatform::richedit
