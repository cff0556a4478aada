// The "Edit" class: single- and multi-line text entry with a caret, a
// selection, one level of undo and the clipboard.
//
// The text lives in the control's own record, not in the window's, so that
// a password never sits where InternalGetWindowText could read it. Line
// breaks are "\r\n" as the program writes them; a lone "\r" or "\n" breaks a
// line as well. A multi-line control without ES_AUTOHSCROLL wraps its lines
// at spaces to its width.
#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/text.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

namespace {

// The limit before EM_LIMITTEXT, and the largest one it sets.
constexpr int kDefaultLimit = 30000;
// One below the largest int, so that a limit fits the record's int field. SetLimit also uses it
// for a requested limit of 0 and for larger requests.
constexpr int kLargestLimit = 0x7FFFFFFE;
// How far (in pixels, or characters) a control may be scrolled sideways.
constexpr int kFarthest = 1 << 20;

// Scroll codes of WM_VSCROLL, WM_HSCROLL and EM_SCROLL (line and page up
// are left for WM_HSCROLL, down right).
constexpr WORD kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4,
               kThumbTrack = 5, kTop = 6, kBottom = 7;

// One laid-out line, as positions in the text. The next line starts at start + length +
// breakLength, so the lines cover the text without gaps: "ab\r\ncd" gives {0,2,2} and {4,2,0}.
// Spaces at which a line was wrapped count in its length.
struct Line {
    int start = 0;
    int length = 0;      // without the line break
    int breakLength = 0; // 0 for a wrapped line and the last one
};

// What the control keeps for one window. Positions are indexes of UTF-16 units in `text`, and
// anchor and caret must stay between 0 and its size. `lines` is a cache: code that changes the
// text, font, margins, format rectangle or a style that affects layout must set `stale`, or lines
// are read at the wrong positions.
struct EditState {
    std::u16string text;
    int anchor = 0; // the fixed end of the selection
    int caret = 0;  // the end that moves; the caret stands there
    int limit = kDefaultLimit;
    HFONT font = nullptr;
    int lineHeight = 1;
    int averageWidth = 1;
    int leftMargin = 0;
    int rightMargin = 0;
    std::optional<RECT> formatRect; // set by EM_SETRECT
    std::vector<int> tabUnits;      // EM_SETTABSTOPS, in dialog units; none: the default
    // Shown only with ES_PASSWORD on a single-line control. Zero shows the plain text even then;
    // see Shown.
    char16_t passwordChar = u'*';

    // One level of undo: the text and selection before the last change.
    // Undoing swaps them with the present ones, so a second undo redoes.
    bool canUndo = false;
    // Undo swaps this with the text instead of clearing it, which is what makes a second undo a
    // redo.
    std::u16string undoText;
    int undoAnchor = 0;
    int undoCaret = 0;
    bool typingRun = false; // the last change was typing: more typing joins it

    // Set by Replace and Undo; cleared by SetText and set either way by EM_SETMODIFY.
    bool modified = false;
    // Guards calls that move the caret: the system keeps one caret for the thread's windows, so a
    // control without the focus would move another window's.
    bool focused = false;
    // True from the button press until the button goes up, the capture moves away or the focus is
    // lost.
    bool dragging = false;
    int firstLine = 0; // the top visible line of a multi-line control
    int xOffset = 0;   // pixels scrolled off to the left
    int goalX = -1;    // where Up and Down aim, kept across short lines

    std::vector<Line> lines;
    bool stale = true; // `lines` must be laid out again
};

qvplatform::ControlState<EditState> g_edits;

// The reference is good until Forget drops the record. Notifying the parent may destroy the
// window, so after Notify a handler either returns without using its reference or checks IsWindow
// first.
EditState& StateOf(HWND edit)
{
    return g_edits.Of(edit);
}

LONG Style(HWND edit)
{
    return GetWindowLongW(edit, GWL_STYLE);
}

bool IsMultiLine(HWND edit)
{
    return (Style(edit) & ES_MULTILINE) != 0;
}

// A horizontal scroll bar turns wrapping off just as ES_AUTOHSCROLL does.
bool Wraps(HWND edit)
{
    const LONG style = Style(edit);
    return (style & ES_MULTILINE) && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
}

// For multi-line controls this is exactly the opposite of wrapping, so a wrapped control keeps an
// xOffset of 0 (ScrollToCaret resets it).
bool ScrollsSideways(HWND edit)
{
    const LONG style = Style(edit);
    if (style & ES_MULTILINE) return !Wraps(edit);
    return (style & ES_AUTOHSCROLL) != 0;
}

// GetKeyState reports a held key in the high bit of a SHORT, which makes the value negative.
bool KeyIsDown(int key)
{
    return GetKeyState(key) < 0;
}

// The message is sent, not posted: the parent's handler has run by the time this returns, and it
// may have changed or destroyed the control.
void Notify(HWND edit, WORD code)
{
    SendMessageW(GetParent(edit), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(edit), code),
                 reinterpret_cast<LPARAM>(edit));
}

// The text changed: the parent hears EN_UPDATE, then EN_CHANGE (unless the
// first one destroyed the control).
void Changed(HWND edit)
{
    Notify(edit, EN_UPDATE);
    if (IsWindow(edit)) Notify(edit, EN_CHANGE);
}

// No erase is asked for, since Paint fills the whole client area itself and WM_ERASEBKGND answers
// 1.
void Redraw(HWND edit)
{
    InvalidateRect(edit, nullptr, FALSE);
}

HGDIOBJ FontOf(const EditState& s)
{
    return s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(DEFAULT_GUI_FONT);
}

// A device context of the control with its font selected, for measuring.
class MeasuringDc {
public:
    MeasuringDc(HWND edit, const EditState& s) : edit_(edit), dc_(GetDC(edit))
    {
        // Without a device context the object converts to null; Ends then answers zero widths and
        // the destructor has nothing to undo.
        if (dc_) old_ = SelectObject(dc_, FontOf(s));
    }
    ~MeasuringDc()
    {
        if (!dc_) return;
        // The old font goes back before the release, so that the control's font does not stay
        // selected in a context it no longer uses; a selected font cannot be deleted properly.
        SelectObject(dc_, old_);
        ReleaseDC(edit_, dc_);
    }
    // A copy would restore and release the same context twice.
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;
    operator HDC() const { return dc_; }

private:
    HWND edit_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// Where the tabs of a multi-line control stop, in pixels from a line's
// start: at the given stops, then at equal spacing.
struct TabStops {
    std::vector<int> stops; // ascending
    int every = 1;

    // Answers a stop strictly to the right of x, so a tab has at least one pixel. With stops 30
    // and 50 and `every` 40, x = 10 gives 30 and x = 60 gives 50 + (10 / 40 + 1) * 40 = 90. Past
    // the loop x is at or beyond the last stop, so x - base is not negative.
    int Next(int x) const
    {
        for (int stop : stops) {
            if (stop > x) return stop;
        }
        const int base = stops.empty() ? 0 : stops.back();
        return base + ((x - base) / every + 1) * every;
    }
};

// ends[i] is the width of the first i characters; a tab reaches the next
// tab stop when there are stops.
std::vector<int> Ends(HDC dc, const char16_t* text, int count, const TabStops* tabs)
{
    // One entry more than there are characters: ends[0] is 0 and back() is the full width, even
    // for an empty line. If measuring fails the zeros stand, and callers can go on indexing.
    std::vector<int> ends(static_cast<size_t>(count) + 1, 0);
    if (count <= 0 || !dc) return ends;
    std::vector<INT> extents(static_cast<size_t>(count));
    SIZE size{};
    if (!GetTextExtentExPointW(dc, text, count, -1, nullptr, extents.data(), &size)) return ends;
    int x = 0, measured = 0;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        // The extents are running totals, so the difference gives one character's own width.
        // `measured` follows the font's totals while x follows the tabs: for "a\tb" with totals
        // 10, 15, 25 and stops every 40, the ends become 10, 40, 50.
        const int advance = extents[i] - measured;
        measured = extents[i];
        x = (tabs && text[i] == u'\t') ? tabs->Next(x) : x + advance;
        ends[i + 1] = x;
    }
    return ends;
}

// A password control is single-line; a multi-line one ignores the style.
bool IsPassword(HWND edit)
{
    return (Style(edit) & (ES_PASSWORD | ES_MULTILINE)) == ES_PASSWORD;
}

// What the control shows: a password control shows one password character
// for each character of the text.
std::u16string Shown(HWND edit, const EditState& s)
{
    // The replacement has the same length as the text, so positions, lines and selections apply to
    // both unchanged.
    if (IsPassword(edit) && s.passwordChar) return std::u16string(s.text.size(), s.passwordChar);
    return s.text;
}

// Must run before FontMargin and before layout, which use the sizes it stores. Both are kept at 1
// or more, because line height is a divisor in VisibleLines and PosAtPoint; a failed measurement
// leaves the metrics at zero and ends up as 1.
void MeasureFont(HWND edit, EditState& s)
{
    MeasuringDc dc(edit, s);
    TEXTMETRICW metrics{};
    if (dc) GetTextMetricsW(dc, &metrics);
    s.lineHeight = std::max<int>(1, metrics.tmHeight);
    s.averageWidth = std::max<int>(1, metrics.tmAveCharWidth);
    s.stale = true;
}

// A multi-line control's tab stops: every 32 dialog units unless set.
std::optional<TabStops> TabsOf(HWND edit, const EditState& s)
{
    if (!IsMultiLine(edit)) return std::nullopt;
    constexpr int kDefaultTab = 32;
    // A horizontal dialog unit is a quarter of the average character width: 32 units at an average
    // of 6 pixels are 48 pixels.
    auto pixels = [&](int units) { return std::max(1, units * s.averageWidth / 4); };
    TabStops tabs;
    tabs.every = pixels(kDefaultTab);
    // One value sets the spacing itself. With several, the spacing stays at the default and
    // applies after the last stop.
    if (s.tabUnits.size() == 1) {
        tabs.every = pixels(s.tabUnits[0]);
    } else {
        for (int units : s.tabUnits) {
            const int at = pixels(units);
            // A stop that is not past the one before it is dropped, which keeps the list ascending
            // as Next needs. Two different unit values may round to the same pixel.
            if (tabs.stops.empty() || at > tabs.stops.back()) tabs.stops.push_back(at);
        }
    }
    return tabs;
}

// A third of the average character width, at least one pixel: 6 gives 2.
int FontMargin(const EditState& s)
{
    return std::max(1, s.averageWidth / 3);
}

// Where the text is laid out: the client area within the margins.
RECT FormatRect(HWND edit, const EditState& s)
{
    // A rectangle set by the program is used as it is: margins are not taken from it, and it does
    // not follow the window's size.
    if (s.formatRect) return *s.formatRect;
    RECT r{};
    GetClientRect(edit, &r);
    r.left += s.leftMargin;
    r.right -= s.rightMargin;
    // Margins wider than the control give an empty rectangle rather than one turned inside out.
    if (r.right < r.left) r.right = r.left;
    // A single-line control with height to spare starts its text one pixel lower.
    if (!IsMultiLine(edit) && r.bottom - r.top > s.lineHeight) r.top += 1;
    return r;
}

int Width(const RECT& r)
{
    return std::max<int>(0, r.right - r.left);
}

// Counts whole lines: a height of 50 with lines of 16 shows 3. The minimum of 1 keeps paging and
// scrolling moving in a control lower than one line.
int VisibleLines(HWND edit, const EditState& s)
{
    const RECT r = FormatRect(edit, s);
    return std::max(1, static_cast<int>(r.bottom - r.top) / s.lineHeight);
}

// Splits one paragraph (text[from, to), no line break inside) into lines
// no wider than `width`, breaking after spaces; spaces may hang past the
// edge, and a word wider than the line is broken where it reaches it.
void WrapParagraph(HDC dc, const std::u16string& text, int from, int to, int width,
                   const TabStops* tabs, std::vector<Line>& lines)
{
    // An empty paragraph still yields a line, so that the caret has a place on it.
    if (from == to) {
        lines.push_back({from, 0, 0});
        return;
    }
    const std::vector<int> ends = Ends(dc, text.data() + from, to - from, tabs);
    auto end = [&](int i) { return ends[static_cast<size_t>(i - from)]; };
    int start = from;
    while (start < to) {
        // k stops at the first character that would pass the edge. With 10-pixel characters and a
        // width of 60, "aaa bbb ccc" stops at k = 6; going back to the space before it cuts at 4,
        // and the lines become "aaa ", "bbb " and "ccc".
        int k = start;
        while (k < to && end(k + 1) - end(start) <= width) ++k;
        if (k == to) break;
        int cut = k;
        // If the character that does not fit is a space, the whole run of spaces stays on this
        // line, so the next one starts with a word.
        if (text[static_cast<size_t>(k)] == u' ') {
            while (cut < to && text[static_cast<size_t>(cut)] == u' ') ++cut;
        } else {
            int j = k;
            while (j > start && text[static_cast<size_t>(j) - 1] != u' ') --j;
            // With no space to break at, the word is cut at the edge. start + 1 makes each round
            // take at least one character, without which a width below one character would loop
            // forever.
            cut = j > start ? j : std::max(k, start + 1);
        }
        // Hanging spaces can reach the paragraph's end; the rest is then one line, added after the
        // loop, and no empty line follows it.
        if (cut >= to) break;
        lines.push_back({start, cut - start, 0});
        start = cut;
    }
    lines.push_back({start, to - start, 0});
}

// Rebuilds the line table if something marked it stale. It leaves at least one line, even for
// empty text, and the other functions rely on that when they index a line or call back().
void Layout(HWND edit, EditState& s)
{
    if (!s.stale) return;
    s.stale = false;
    s.lines.clear();
    const int n = static_cast<int>(s.text.size());
    // A single-line control has one line over the whole text, even if the program put line breaks
    // in it.
    if (!IsMultiLine(edit)) {
        s.lines.push_back({0, n, 0});
        return;
    }
    const bool wrap = Wraps(edit);
    const std::optional<TabStops> tabs = TabsOf(edit, s);
    MeasuringDc dc(edit, s);
    const int width = Width(FormatRect(edit, s));
    const std::u16string& t = s.text;
    int p = 0;
    for (;;) {
        int e = p;
        while (e < n && t[static_cast<size_t>(e)] != u'\r' && t[static_cast<size_t>(e)] != u'\n') ++e;
        int breakLength = 0;
        if (e < n) {
            breakLength = (t[static_cast<size_t>(e)] == u'\r' && e + 1 < n && t[static_cast<size_t>(e) + 1] == u'\n') ? 2 : 1;
        }
        if (wrap) WrapParagraph(dc, t, p, e, width, tabs ? &*tabs : nullptr, s.lines);
        else s.lines.push_back({p, e - p, 0});
        // A wrapped paragraph may have given several lines; the break belongs to the last of them,
        // and the earlier ones keep 0.
        s.lines.back().breakLength = breakLength;
        // The test comes after the line was added, so text that ends in a break gets an empty last
        // line: "ab\r\n" gives {0,2,2} and {4,0,0}.
        if (e >= n) break;
        p = e + breakLength;
    }
}

// The way to read the lines: it lays them out first when needed. The reference shows new contents
// after the next layout, so don't keep positions from it across a change of the text.
const std::vector<Line>& LinesOf(HWND edit, EditState& s)
{
    Layout(edit, s);
    return s.lines;
}

int LineOfPos(HWND edit, EditState& s, int pos)
{
    const std::vector<Line>& lines = LinesOf(edit, s);
    auto after = std::upper_bound(lines.begin(), lines.end(), pos,
                                  [](int p, const Line& l) { return p < l.start; });
    return std::max(0, static_cast<int>(after - lines.begin()) - 1);
}

// The anchor may lie on either side of the caret, so ranges are taken through this and
// SelectionEnd.
int SelectionStart(const EditState& s)
{
    return std::min(s.anchor, s.caret);
}

int SelectionEnd(const EditState& s)
{
    return std::max(s.anchor, s.caret);
}

// The widths of a line's characters as shown.
std::vector<int> LineEnds(HWND edit, EditState& s, int line)
{
    // Answers length + 1 widths measured from the line's start, so back() is the line's width.
    // Every call measures anew and builds the shown text of the whole control.
    const Line& l = LinesOf(edit, s)[static_cast<size_t>(line)];
    const std::u16string shown = Shown(edit, s);
    const std::optional<TabStops> tabs = TabsOf(edit, s);
    MeasuringDc dc(edit, s);
    return Ends(dc, shown.data() + l.start, l.length, tabs ? &*tabs : nullptr);
}

// How far an aligned line starts from the left of the format rectangle.
int Indent(HWND edit, EditState& s, int lineWidth)
{
    const int room = Width(FormatRect(edit, s)) - lineWidth;
    // A line wider than the room starts at the left whatever its alignment, so that scrolling can
    // reach all of it. With 100 pixels of room for a line of 60, centring gives 20 and right
    // alignment 40.
    if (room <= 0) return 0;
    const LONG align = Style(edit) & (ES_CENTER | ES_RIGHT);
    if (align == ES_CENTER) return room / 2;
    if (align == ES_RIGHT) return room;
    return 0;
}

// The x of a position within its line, from the line's unscrolled start.
int LineX(HWND edit, EditState& s, int pos)
{
    const int line = LineOfPos(edit, s, pos);
    const Line l = s.lines[static_cast<size_t>(line)];
    const std::vector<int> ends = LineEnds(edit, s, line);
    // A position in the line break is taken as the end of the line.
    const int at = std::clamp(pos - l.start, 0, l.length);
    return Indent(edit, s, ends.back()) + ends[static_cast<size_t>(at)];
}

// The place in client coordinates, with scrolling taken off. It can lie outside the client area,
// and be negative, when the position is scrolled out of view.
POINT PointOfPos(HWND edit, EditState& s, int pos)
{
    const RECT r = FormatRect(edit, s);
    const int line = LineOfPos(edit, s, pos);
    const int x = r.left - s.xOffset + LineX(edit, s, pos);
    const int y = r.top + (line - (IsMultiLine(edit) ? s.firstLine : 0)) * s.lineHeight;
    return POINT{x, y};
}

// The position in a line nearest to `x` (from the line's unscrolled start).
int PosInLine(HWND edit, EditState& s, int line, int x)
{
    const Line l = LinesOf(edit, s)[static_cast<size_t>(line)];
    const std::vector<int> ends = LineEnds(edit, s, line);
    const int local = x - Indent(edit, s, ends.back());
    for (int i = 0; i < l.length; ++i) {
        // The middle of the character decides: with ends 0, 10 and 20, x = 4 goes before the first
        // character and x = 5 after it. Points left of the line give its start, points right of it
        // its end.
        if (local < (ends[static_cast<size_t>(i)] + ends[static_cast<size_t>(i) + 1]) / 2) return l.start + i;
    }
    return l.start + l.length;
}

int PosAtPoint(HWND edit, EditState& s, int x, int y)
{
    const RECT r = FormatRect(edit, s);
    const int count = static_cast<int>(LinesOf(edit, s).size());
    int line = 0;
    if (IsMultiLine(edit)) {
        const int dy = y - static_cast<int>(r.top);
        // Division in C++ rounds towards zero, which would count a point just above the text as
        // row 0. This rounds down: with 16-pixel lines dy = -1 is row -1 and dy = -17 is row -2,
        // so dragging above the top reaches earlier lines.
        const int rows = dy >= 0 ? dy / s.lineHeight : -((-dy + s.lineHeight - 1) / s.lineHeight);
        line = std::clamp(s.firstLine + rows, 0, count - 1);
    }
    return PosInLine(edit, s, line, x - r.left + s.xOffset);
}

void PlaceCaret(HWND edit, EditState& s)
{
    if (!s.focused) return;
    const POINT at = PointOfPos(edit, s, s.caret);
    SetCaretPos(at.x, at.y);
}

// Scrolls so that the caret shows; a line that got shorter does not stay
// scrolled past its end.
void ScrollToCaret(HWND edit, EditState& s)
{
    // The old offsets are kept so that the control is redrawn only if it really scrolled.
    const int oldFirst = s.firstLine, oldX = s.xOffset;
    const int caretLine = LineOfPos(edit, s, s.caret);
    if (IsMultiLine(edit)) {
        const int visible = VisibleLines(edit, s);
        if (caretLine < s.firstLine) s.firstLine = caretLine;
        else if (caretLine >= s.firstLine + visible) s.firstLine = caretLine - visible + 1;
    }
    if (!ScrollsSideways(edit)) {
        s.xOffset = 0;
    } else {
        const int width = Width(FormatRect(edit, s));
        const int x = LineX(edit, s, s.caret);
        // Going left, a quarter of the width is left in front of the caret, so that the text
        // before it shows: x = 40 in a width of 100 gives an offset of 15. Going right, the caret
        // just comes in at the edge.
        if (x < s.xOffset) s.xOffset = std::max(0, x - width / 4);
        else if (x >= s.xOffset + width) s.xOffset = x - width + 1;
        if (!IsMultiLine(edit)) {
            const int lineWidth = LineEnds(edit, s, 0).back();
            // Pulls a shortened line back into view. The extra pixel is for a caret at the end: a
            // line of 120 in a width of 100 may be scrolled by 21.
            s.xOffset = std::min(s.xOffset, std::max(0, lineWidth - width + 1));
        }
    }
    if (s.firstLine != oldFirst || s.xOffset != oldX) Redraw(edit);
    PlaceCaret(edit, s);
}

// A position inside a "\r\n" pair moves before it.
int Snap(const EditState& s, int pos)
{
    pos = std::clamp(pos, 0, static_cast<int>(s.text.size()));
    // For "a\r\nb", position 2 becomes 1, so an edit cannot split the pair. A lone "\r" or "\n" is
    // left as it is.
    if (pos > 0 && pos < static_cast<int>(s.text.size()) && s.text[static_cast<size_t>(pos) - 1] == u'\r' &&
        s.text[static_cast<size_t>(pos)] == u'\n')
        --pos;
    return pos;
}

int PrevPos(const EditState& s, int pos)
{
    // A "\r\n" pair counts as one step, for the arrow keys and for Backspace. NextPos does the
    // same forwards for Delete.
    if (pos >= 2 && s.text.compare(static_cast<size_t>(pos) - 2, 2, u"\r\n") == 0) return pos - 2;
    return std::max(0, pos - 1);
}

int NextPos(const EditState& s, int pos)
{
    const int n = static_cast<int>(s.text.size());
    if (pos + 2 <= n && s.text.compare(static_cast<size_t>(pos), 2, u"\r\n") == 0) return pos + 2;
    return std::min(n, pos + 1);
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Skips the spaces before pos, then the word: from the end of "one two " it goes to 4. Line breaks
// count as spaces, so it does not stop within a "\r\n".
int WordLeft(const EditState& s, int pos)
{
    while (pos > 0 && IsSpace(s.text[static_cast<size_t>(pos) - 1])) --pos;
    while (pos > 0 && !IsSpace(s.text[static_cast<size_t>(pos) - 1])) --pos;
    return pos;
}

// Skips the rest of the word, then the spaces after it: from 0 in "one two" it goes to 4, the
// start of the next word.
int WordRight(const EditState& s, int pos)
{
    const int n = static_cast<int>(s.text.size());
    while (pos < n && !IsSpace(s.text[static_cast<size_t>(pos)])) ++pos;
    while (pos < n && IsSpace(s.text[static_cast<size_t>(pos)])) ++pos;
    return pos;
}

void Select(HWND edit, EditState& s, int anchor, int caret)
{
    // Cleared even if the selection stays the same, so that text typed after a caret movement is
    // undone separately from what was typed before.
    s.typingRun = false;
    if (s.anchor == anchor && s.caret == caret) return;
    s.anchor = anchor;
    s.caret = caret;
    Redraw(edit);
    PlaceCaret(edit, s);
}

// Replaces text[from, to) and puts the caret after what came in; the
// parent is told by the caller (Changed), once the record is consistent.
void Replace(HWND edit, EditState& s, int from, int to, std::u16string_view with, bool undoable,
             bool typed)
{
    if (undoable) {
        // Plain typing at the caret keeps the earlier snapshot: after typing "abc" in a row, one
        // undo takes all three characters away. A selection, a move of the caret or a paste in
        // between starts a new snapshot.
        const bool joins = typed && s.typingRun && from == to && from == s.caret && s.anchor == s.caret;
        if (!joins) {
            s.undoText = s.text;
            s.undoAnchor = s.anchor;
            s.undoCaret = s.caret;
        }
        s.canUndo = true;
    } else {
        // A change that cannot be undone also drops the older snapshot, since undoing to it would
        // silently take this change back as well.
        s.canUndo = false;
        s.undoText.clear();
    }
    s.typingRun = typed;
    s.text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), with);
    s.anchor = s.caret = from + static_cast<int>(with.size());
    s.modified = true;
    // Must be set before ScrollToCaret, which looks the caret up in the line table and would
    // otherwise use lines of the old text.
    s.stale = true;
    s.goalX = -1;
    Redraw(edit);
    ScrollToCaret(edit, s);
}

// Whether the text fits a control that does not scroll to take more.
bool Fits(HWND edit, EditState& s)
{
    const LONG style = Style(edit);
    if (style & ES_MULTILINE) {
        if (style & (ES_AUTOVSCROLL | WS_VSCROLL)) return true;
        // This lays the lines out again, so Insert calls it after the new text is in place and
        // takes the change back if the answer is no.
        return static_cast<int>(LinesOf(edit, s).size()) <= VisibleLines(edit, s);
    }
    if (style & ES_AUTOHSCROLL) return true;
    return LineEnds(edit, s, 0).back() <= Width(FormatRect(edit, s));
}

bool AllDigits(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Puts text in place of the selection, within the limit: what does not fit
// under it is cut off and the parent hears EN_MAXTEXT. What the user enters
// (`fromUser`) is also refused in a read-only control, must be digits in a
// number-only one, changes case where the style says and must fit a control
// that does not scroll.
bool Insert(HWND edit, std::u16string text, bool fromUser, bool typed, bool undoable)
{
    EditState& s = StateOf(edit);
    const LONG style = Style(edit);
    if (fromUser) {
        if (style & ES_READONLY) return false;
        if (!(style & ES_MULTILINE)) {
            const size_t lineEnd = text.find_first_of(u"\r\n");
            // A single-line control takes user text only up to the first line break.
            if (lineEnd != std::u16string::npos) text.resize(lineEnd);
        }
        // One character that is not a digit refuses the whole text, not just that character. This
        // comes after the cut at the line break, so only what would go in is checked.
        if ((style & ES_NUMBER) && !AllDigits(text)) return false;
        if (style & ES_UPPERCASE) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
        else if (style & ES_LOWERCASE) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    const int from = SelectionStart(s), to = SelectionEnd(s);
    // The selection is about to go, so its length counts as free: with a limit of 10, 8 characters
    // of text and 3 selected, 5 more fit. Text the program set may exceed the limit already, which
    // gives 0 rather than a negative room.
    const int room = std::max(0, s.limit - (static_cast<int>(s.text.size()) - (to - from)));
    bool full = false;
    if (static_cast<int>(text.size()) > room) {
        text.resize(static_cast<size_t>(room));
        if (text.size() >= 1 && text.back() == u'\r') text.pop_back(); // never half a line break
        full = true;
    }
    // Empty text over a selection is not turned away here: it deletes the selection, as
    // EM_REPLACESEL with an empty string does.
    if (text.empty() && from == to) {
        if (full) Notify(edit, EN_MAXTEXT);
        return false;
    }
    // A copy of the whole record, made only for user input into a control that does not scroll, as
    // this is the one case that may have to be taken back.
    std::optional<EditState> before;
    if (fromUser && !((style & ES_MULTILINE) ? (style & (ES_AUTOVSCROLL | WS_VSCROLL)) : (style & ES_AUTOHSCROLL)))
        before = s;
    Replace(edit, s, from, to, text, undoable, typed);
    if (before && !Fits(edit, s)) {
        // Putting the whole record back restores the undo snapshot, selection and scroll position
        // along with the text, so a refused key leaves no trace. The layout is done again because
        // the lines were rebuilt in between.
        s = *before;
        s.stale = true;
        Redraw(edit);
        ScrollToCaret(edit, s);
        Notify(edit, EN_MAXTEXT);
        return false;
    }
    if (full) Notify(edit, EN_MAXTEXT);
    // The parent may have destroyed the control while handling EN_MAXTEXT. The record is not
    // touched after this point.
    if (IsWindow(edit)) Changed(edit);
    return true;
}

bool Erase(HWND edit, int from, int to)
{
    EditState& s = StateOf(edit);
    // An empty range is no change and tells the parent nothing: this is how Backspace at the start
    // and Delete at the end of the text do nothing.
    if ((Style(edit) & ES_READONLY) || from >= to) return false;
    Replace(edit, s, from, to, u"", true, false);
    Changed(edit);
    return true;
}

bool EraseSelection(HWND edit)
{
    const EditState& s = StateOf(edit);
    return Erase(edit, SelectionStart(s), SelectionEnd(s));
}

LRESULT Undo(HWND edit)
{
    EditState& s = StateOf(edit);
    if (!s.canUndo) return FALSE;
    // Text and selection change places with the snapshot and canUndo stays true, so the next undo
    // brings back what this one removed.
    std::swap(s.text, s.undoText);
    std::swap(s.anchor, s.undoAnchor);
    std::swap(s.caret, s.undoCaret);
    const int n = static_cast<int>(s.text.size());
    // Keeps both ends within the text that was swapped in.
    s.anchor = std::min(s.anchor, n);
    s.caret = std::min(s.caret, n);
    s.typingRun = false;
    s.modified = true;
    s.stale = true;
    s.goalX = -1;
    Redraw(edit);
    ScrollToCaret(edit, s);
    Changed(edit);
    return TRUE;
}

// ---- Clipboard ----

bool PutOnClipboard(HWND edit, std::u16string_view text)
{
    // Room for the text and its terminator, in movable memory as the clipboard requires.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (!block) return false;
    auto* to = static_cast<char16_t*>(GlobalLock(block));
    if (!to) {
        GlobalFree(block);
        return false;
    }
    std::copy(text.begin(), text.end(), to);
    to[text.size()] = 0;
    GlobalUnlock(block);
    // The block is ours until SetClipboardData succeeds and passes it to the system. Each way out
    // before that must free it, and after it the block must not be freed.
    if (!OpenClipboard(edit)) {
        GlobalFree(block);
        return false;
    }
    // Removes what other programs left in other formats and makes this window the owner; it must
    // come between opening and setting the data.
    EmptyClipboard();
    const bool taken = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    if (!taken) GlobalFree(block);
    return taken;
}

// The clipboard's text, read no further than its block reaches.
std::optional<std::u16string> ClipboardText(HWND edit)
{
    if (!OpenClipboard(edit)) return std::nullopt;
    std::optional<std::u16string> text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* from = static_cast<const char16_t*>(GlobalLock(block))) {
            // The block may lack a terminator, so its size bounds the search. The text is copied
            // before the block is unlocked, since the pointer is not valid afterwards. No result
            // means the clipboard could not be opened or gave no readable text.
            const size_t capacity = GlobalSize(block) / sizeof(char16_t);
            size_t n = 0;
            while (n < capacity && from[n]) ++n;
            text.emplace(from, n);
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return text;
}

// A password control gives nothing away.
LRESULT Copy(HWND edit)
{
    const EditState& s = StateOf(edit);
    if (IsPassword(edit) || s.anchor == s.caret) return 0;
    const int from = SelectionStart(s);
    PutOnClipboard(edit, std::u16string_view(s.text).substr(static_cast<size_t>(from),
                                                            static_cast<size_t>(SelectionEnd(s) - from)));
    return 0;
}

LRESULT Cut(HWND edit)
{
    // Refusing a password control here matters: Copy would put nothing on the clipboard, and the
    // text would still be erased.
    if (IsPassword(edit) || (Style(edit) & ES_READONLY)) return 0;
    Copy(edit);
    EraseSelection(edit);
    return 0;
}

LRESULT Paste(HWND edit)
{
    if (Style(edit) & ES_READONLY) return 0;
    std::optional<std::u16string> text = ClipboardText(edit);
    // Pasted text counts as user input, so Insert applies the style's rules to it; as it is not
    // typing, it gets an undo step of its own.
    if (text) Insert(edit, std::move(*text), true, false, true);
    return 0;
}

LRESULT Clear(HWND edit)
{
    EraseSelection(edit);
    return 0;
}

// ---- Keyboard and mouse ----

void MoveCaret(HWND edit, EditState& s, int to, bool extend, bool keepGoal)
{
    // Vertical moves keep the goal; other moves drop it, so the next Up or Down aims from the new
    // place.
    if (!keepGoal) s.goalX = -1;
    to = Snap(s, to);
    // Extending leaves the anchor where it is; otherwise both ends go to the new position and the
    // selection is gone.
    Select(edit, s, extend ? s.anchor : to, to);
    ScrollToCaret(edit, s);
}

int LineDown(HWND edit, EditState& s, int by)
{
    const int count = static_cast<int>(LinesOf(edit, s).size());
    const int line = std::clamp(LineOfPos(edit, s, s.caret) + by, 0, count - 1);
    if (s.goalX < 0) s.goalX = LineX(edit, s, s.caret);
    return PosInLine(edit, s, line, s.goalX);
}

LRESULT KeyDown(HWND edit, WPARAM key, LPARAM lParam)
{
    EditState& s = StateOf(edit);
    const bool shift = KeyIsDown(VK_SHIFT), ctrl = KeyIsDown(VK_CONTROL);
    const bool multi = IsMultiLine(edit);
    const bool selected = s.anchor != s.caret;
    int to = s.caret;
    bool vertical = false;
    switch (key) {
    case VK_LEFT:
        // With a selection and no Shift, Left goes to the selection's start instead of moving by a
        // character; Right goes to its end in the same way.
        to = (selected && !shift) ? SelectionStart(s) : ctrl ? WordLeft(s, s.caret) : PrevPos(s, s.caret);
        break;
    case VK_RIGHT:
        to = (selected && !shift) ? SelectionEnd(s) : ctrl ? WordRight(s, s.caret) : NextPos(s, s.caret);
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
        const bool down = key == VK_DOWN || key == VK_NEXT;
        // In a single-line control Up and Down act as Left and Right, and the page keys do
        // nothing.
        if (!multi) {
            if (key == VK_PRIOR || key == VK_NEXT) return 0;
            to = down ? NextPos(s, s.caret) : PrevPos(s, s.caret);
            break;
        }
        const int page = (key == VK_PRIOR || key == VK_NEXT) ? VisibleLines(edit, s) : 1;
        to = LineDown(edit, s, down ? page : -page);
        vertical = true;
        break;
    }
    case VK_HOME:
        if (ctrl || !multi) to = 0;
        else to = LinesOf(edit, s)[static_cast<size_t>(LineOfPos(edit, s, s.caret))].start;
        break;
    case VK_END:
        if (ctrl || !multi) {
            to = static_cast<int>(s.text.size());
        } else {
            const Line& l = LinesOf(edit, s)[static_cast<size_t>(LineOfPos(edit, s, s.caret))];
            to = l.start + l.length;
        }
        break;
    case VK_DELETE:
        // Shift+Delete, Ctrl+Insert and Shift+Insert are the second set of keys for cut, copy and
        // paste. The control characters of the first set arrive in Character.
        if (shift) return Cut(edit);
        if (selected) EraseSelection(edit);
        else Erase(edit, s.caret, NextPos(s, s.caret));
        return 0;
    case VK_INSERT:
        if (ctrl) return Copy(edit);
        if (shift) return Paste(edit);
        return 0;
    default: return DefWindowProcW(edit, WM_KEYDOWN, key, lParam);
    }
    MoveCaret(edit, s, to, shift, vertical);
    return 0;
}

// A selection is deleted as a whole. Otherwise the range runs back from the caret by a character,
// by a "\r\n" pair or by a word.
LRESULT Backspace(HWND edit, bool word)
{
    EditState& s = StateOf(edit);
    if (s.anchor != s.caret) EraseSelection(edit);
    else Erase(edit, word ? WordLeft(s, s.caret) : PrevPos(s, s.caret), s.caret);
    return 0;
}

LRESULT SelectAll(HWND edit)
{
    EditState& s = StateOf(edit);
    Select(edit, s, 0, static_cast<int>(s.text.size()));
    ScrollToCaret(edit, s);
    return 0;
}

LRESULT Character(HWND edit, WPARAM wParam)
{
    const auto c = static_cast<char16_t>(wParam);
    switch (c) {
    case 0x01: return SelectAll(edit);                  // Ctrl+A
    case 0x03: return Copy(edit);                       // Ctrl+C
    case 0x16: return Paste(edit);                      // Ctrl+V
    case 0x18: return Cut(edit);                        // Ctrl+X
    case 0x1A: Undo(edit); return 0;                    // Ctrl+Z
    case 0x08: return Backspace(edit, false);           // Backspace
    case 0x7F: return Backspace(edit, true);            // Ctrl+Backspace
    case u'\r':
    case u'\n':
        // Enter goes in as the two-character break and as typing, so it joins the current undo
        // run. A single-line control takes the key and does nothing.
        if (IsMultiLine(edit)) Insert(edit, u"\r\n", true, true, true);
        return 0;
    case u'\t':
        if (IsMultiLine(edit)) Insert(edit, u"\t", true, true, true);
        return 0;
    default: break;
    }
    // The remaining control characters do not go into the text.
    if (c < 0x20) return 0;
    Insert(edit, std::u16string(1, c), true, true, true);
    return 0;
}

LRESULT MouseDown(HWND edit, WPARAM keys, LPARAM lParam)
{
    // Setting the focus sends messages to this window and its parent, which may destroy the
    // control; hence the check before the record is fetched.
    if (GetFocus() != edit) SetFocus(edit);
    if (!IsWindow(edit)) return 0;
    EditState& s = StateOf(edit);
    const int at = PosAtPoint(edit, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    MoveCaret(edit, s, at, (keys & MK_SHIFT) != 0, false);
    s.dragging = true;
    // With the capture, moves outside the window still arrive, so a drag can select and scroll
    // beyond the edges.
    SetCapture(edit);
    return 0;
}

LRESULT MouseMove(HWND edit, LPARAM lParam)
{
    EditState& s = StateOf(edit);
    if (!s.dragging || GetCapture() != edit) return 0;
    // Extends from the anchor that MouseDown set; MoveCaret scrolls when the mouse is beyond the
    // visible text.
    MoveCaret(edit, s, PosAtPoint(edit, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true, false);
    return 0;
}

LRESULT MouseUp(HWND edit)
{
    EditState& s = StateOf(edit);
    s.dragging = false;
    if (GetCapture() == edit) ReleaseCapture();
    return 0;
}

// A double click selects the word under the mouse (or the run of spaces).
LRESULT DoubleClick(HWND edit, LPARAM lParam)
{
    EditState& s = StateOf(edit);
    const int at = PosAtPoint(edit, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const int n = static_cast<int>(s.text.size());
    // Past the last character this is false, so a double click at the end selects the word before
    // it. In "one two", position 5 selects 4 to 7.
    const bool space = at < n && IsSpace(s.text[static_cast<size_t>(at)]);
    int from = at, to = at;
    while (from > 0 && IsSpace(s.text[static_cast<size_t>(from) - 1]) == space) --from;
    while (to < n && IsSpace(s.text[static_cast<size_t>(to)]) == space) ++to;
    s.goalX = -1;
    Select(edit, s, from, to);
    ScrollToCaret(edit, s);
    return 0;
}

LRESULT FocusChanged(HWND edit, bool focused)
{
    EditState& s = StateOf(edit);
    s.focused = focused;
    if (focused) {
        // A new caret is hidden until ShowCaret, so it is put in its place first. Its height is
        // fixed on creation, which is why SetFont creates it again.
        CreateCaret(edit, nullptr, 1, s.lineHeight);
        PlaceCaret(edit, s);
        ShowCaret(edit);
    } else {
        s.dragging = false;
        if (GetCapture() == edit) ReleaseCapture();
        DestroyCaret();
    }
    // The selection is painted only with the focus, unless ES_NOHIDESEL is set, so gaining or
    // losing the focus changes the picture.
    Redraw(edit);
    Notify(edit, focused ? EN_SETFOCUS : EN_KILLFOCUS);
    return 0;
}

// A multi-line control wants every key but those the dialog needs: Tab
// (without Ctrl), Esc, and Enter unless ES_WANTRETURN or Ctrl is held.
LRESULT DlgCode(HWND edit, LPARAM lParam)
{
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (!IsMultiLine(edit)) return code;
    // Null when the dialog asks in general and not about a certain key; the control then answers
    // that it wants all keys.
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)) {
        const bool isKey = msg->message == WM_KEYDOWN;
        const WPARAM k = msg->wParam;
        const bool ctrl = KeyIsDown(VK_CONTROL);
        // The key press and its character are asked about separately, and both must get the same
        // answer, or half of the key would reach the text.
        if ((k == (isKey ? VK_TAB : u'\t')) && !ctrl) return code;
        if (k == (isKey ? VK_ESCAPE : 0x1B)) return code;
        if (k == (isKey ? VK_RETURN : u'\r') && !ctrl && !(Style(edit) & ES_WANTRETURN)) return code;
    }
    return code | DLGC_WANTALLKEYS;
}

// ---- Messages ----

LRESULT GetSelection(HWND edit, WPARAM wParam, LPARAM lParam)
{
    const EditState& s = StateOf(edit);
    const auto from = static_cast<DWORD>(SelectionStart(s)), to = static_cast<DWORD>(SelectionEnd(s));
    if (auto* p = reinterpret_cast<DWORD*>(wParam)) *p = from;
    if (auto* p = reinterpret_cast<DWORD*>(lParam)) *p = to;
    // The packed answer has 16 bits for each end. When an end needs more, -1 is answered, but the
    // two pointers have already received the full values.
    if (from > 0xFFFF || to > 0xFFFF) return -1;
    return MAKELRESULT(from, to);
}

// The start -1 drops the selection; the end -1 is the end of the text.
LRESULT SetSelection(HWND edit, WPARAM wParam, LPARAM lParam)
{
    EditState& s = StateOf(edit);
    // The arguments arrive unsigned; as signed values, -1 can be told from a position.
    const auto start = static_cast<INT_PTR>(wParam);
    const auto end = static_cast<INT_PTR>(lParam);
    const INT_PTR n = static_cast<INT_PTR>(s.text.size());
    s.goalX = -1;
    if (start < 0) {
        Select(edit, s, s.caret, s.caret);
        return 0;
    }
    // Start 0 and end -1 select the whole text. The start becomes the anchor and the end the
    // caret, so a start beyond the end is allowed and puts the caret in front.
    const int to = Snap(s, static_cast<int>(end < 0 ? n : std::min(end, n)));
    Select(edit, s, Snap(s, static_cast<int>(std::min(start, n))), to);
    // A single-line control shows where its caret went; a multi-line one
    // waits for EM_SCROLLCARET.
    if (!IsMultiLine(edit)) ScrollToCaret(edit, s);
    return 0;
}

LRESULT ReplaceSelection(HWND edit, WPARAM canUndo, LPARAM lParam)
{
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    // This is the program's text, not the user's: it also goes into a read-only control and skips
    // the digit, case and fitting rules, but the limit holds. A null pointer deletes the
    // selection.
    Insert(edit, text ? std::u16string(text) : std::u16string(), false, false, canUndo != 0);
    return 0;
}

LRESULT SetText(HWND edit, LPARAM lParam)
{
    EditState& s = StateOf(edit);
    const auto* text = reinterpret_cast<LPCWSTR>(lParam);
    // Text set by the program is not cut to the limit; Insert then finds no room until the text is
    // shorter. The undo snapshot goes too, since it belonged to the old text.
    s.text = text ? text : u"";
    s.anchor = s.caret = 0;
    s.firstLine = s.xOffset = 0;
    s.goalX = -1;
    s.canUndo = s.typingRun = s.modified = false;
    s.undoText.clear();
    s.stale = true;
    Redraw(edit);
    PlaceCaret(edit, s);
    // A multi-line control keeps quiet about text the program sets.
    if (!IsMultiLine(edit)) Changed(edit);
    return TRUE;
}

LRESULT GetText(HWND edit, WPARAM size, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<LPWSTR>(lParam);
    if (!buffer || size == 0) return 0;
    const std::u16string& text = StateOf(edit).text;
    // The size counts the terminator: 5 for "abcdefg" copies 4 characters and a zero, and the
    // answer is 4.
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT SetLimit(HWND edit, WPARAM limit)
{
    // The limit holds for later insertions; text already in the control is not shortened.
    StateOf(edit).limit = (limit == 0 || limit > kLargestLimit) ? kLargestLimit : static_cast<int>(limit);
    return 0;
}

LRESULT SetReadOnly(HWND edit, WPARAM readOnly)
{
    const LONG style = Style(edit);
    // The window style is the one place this flag is kept. Insert, Erase and Paint read it there,
    // so nothing has to be copied into the record.
    SetWindowLongW(edit, GWL_STYLE, readOnly ? (style | ES_READONLY) : (style & ~ES_READONLY));
    Redraw(edit);
    return TRUE;
}

int LineArgument(HWND edit, EditState& s, WPARAM wParam)
{
    const auto line = static_cast<INT_PTR>(wParam);
    if (line < 0) return LineOfPos(edit, s, s.caret);
    // Large values are capped before narrowing; cut to 32 bits, they could come out as the number
    // of a real line. The caller checks the upper bound.
    return line > INT32_MAX ? INT32_MAX : static_cast<int>(line);
}

LRESULT LineIndex(HWND edit, WPARAM wParam)
{
    EditState& s = StateOf(edit);
    const int line = LineArgument(edit, s, wParam);
    const std::vector<Line>& lines = LinesOf(edit, s);
    if (line >= static_cast<int>(lines.size())) return -1;
    return lines[static_cast<size_t>(line)].start;
}

// The length of the line that holds a position; -1 answers how many
// characters of the selection's lines lie outside the selection.
LRESULT LineLength(HWND edit, WPARAM wParam)
{
    EditState& s = StateOf(edit);
    const std::vector<Line>& lines = LinesOf(edit, s);
    const auto pos = static_cast<INT_PTR>(wParam);
    if (pos < 0) {
        const Line first = lines[static_cast<size_t>(LineOfPos(edit, s, SelectionStart(s)))];
        const Line last = lines[static_cast<size_t>(LineOfPos(edit, s, SelectionEnd(s)))];
        // For "hello world" with 2 to 7 selected this is 2 in front and 4 behind, so 6. The second
        // part is held at 0 because the selection may end within the line break.
        return (SelectionStart(s) - first.start) +
               std::max(0, last.start + last.length - SelectionEnd(s));
    }
    if (pos > static_cast<INT_PTR>(s.text.size())) return 0;
    return lines[static_cast<size_t>(LineOfPos(edit, s, static_cast<int>(pos)))].length;
}

// Copies a line into the buffer, whose first word holds its capacity in
// characters; no terminating zero is added.
LRESULT GetLine(HWND edit, WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<LPWSTR>(lParam);
    if (!buffer) return 0;
    EditState& s = StateOf(edit);
    const std::vector<Line>& lines = LinesOf(edit, s);
    // A single-line control has one line and ignores the number.
    const auto line = IsMultiLine(edit) ? static_cast<INT_PTR>(wParam) : 0;
    if (line < 0 || line >= static_cast<INT_PTR>(lines.size())) return 0;
    // Must be read before the copy, which overwrites this word.
    const WORD capacity = static_cast<WORD>(buffer[0]);
    const Line& l = lines[static_cast<size_t>(line)];
    const int n = std::min<int>(l.length, capacity);
    std::copy_n(s.text.data() + l.start, n, buffer);
    return n;
}

LRESULT LineFromChar(HWND edit, WPARAM wParam)
{
    EditState& s = StateOf(edit);
    const auto pos = static_cast<INT_PTR>(wParam);
    if (pos < 0) return LineOfPos(edit, s, s.anchor != s.caret ? SelectionStart(s) : s.caret);
    return LineOfPos(edit, s, static_cast<int>(std::min<INT_PTR>(pos, static_cast<INT_PTR>(s.text.size()))));
}

LRESULT PosFromChar(HWND edit, WPARAM wParam)
{
    EditState& s = StateOf(edit);
    // The position after the last character also answers -1, although the caret can stand there.
    if (wParam >= s.text.size()) return -1;
    const POINT at = PointOfPos(edit, s, static_cast<int>(wParam));
    // A position scrolled out of view has negative coordinates; the 16-bit halves keep their sign
    // for a caller that reads them as shorts.
    return MAKELRESULT(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
}

LRESULT CharFromPos(HWND edit, LPARAM lParam)
{
    EditState& s = StateOf(edit);
    const int pos = PosAtPoint(edit, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return MAKELRESULT(static_cast<WORD>(pos), static_cast<WORD>(LineOfPos(edit, s, pos)));
}

LRESULT SetMargins(HWND edit, WPARAM which, LPARAM lParam)
{
    EditState& s = StateOf(edit);
    const WORD left = LOWORD(lParam), right = HIWORD(lParam);
    // EC_USEFONTINFO takes the margin from the font's width instead of a pixel count. A side that
    // `which` does not name keeps its margin.
    if (which & EC_LEFTMARGIN) s.leftMargin = left == EC_USEFONTINFO ? FontMargin(s) : left;
    if (which & EC_RIGHTMARGIN) s.rightMargin = right == EC_USEFONTINFO ? FontMargin(s) : right;
    s.stale = true;
    Redraw(edit);
    ScrollToCaret(edit, s);
    return 0;
}

LRESULT SetFormatRect(HWND edit, LPARAM lParam, bool redraw)
{
    EditState& s = StateOf(edit);
    // Null returns to the client area within the margins.
    if (const auto* r = reinterpret_cast<const RECT*>(lParam)) s.formatRect = *r;
    else s.formatRect.reset();
    s.stale = true;
    if (redraw) Redraw(edit);
    return 0;
}

LRESULT GetFormatRect(HWND edit, LPARAM lParam)
{
    if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = FormatRect(edit, StateOf(edit));
    return 0;
}

LRESULT SetPasswordChar(HWND edit, WPARAM c)
{
    EditState& s = StateOf(edit);
    s.passwordChar = static_cast<char16_t>(c);
    const LONG style = Style(edit);
    // Character 0 also removes the style and shows the text. The style and the character must
    // change together, since Shown looks at both.
    SetWindowLongW(edit, GWL_STYLE, c ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD));
    s.stale = true;
    Redraw(edit);
    return 0;
}

// Tab stops in dialog units: none for the default, one for equal spacing,
// more for the stops themselves. Only multi-line controls have them.
LRESULT SetTabStops(HWND edit, WPARAM count, LPARAM lParam)
{
    if (!IsMultiLine(edit)) return FALSE;
    const auto* units = reinterpret_cast<const int*>(lParam);
    if (count > 0 && !units) return FALSE;
    constexpr WPARAM kMostStops = 1024;
    EditState& s = StateOf(edit);
    // The number of stops is capped, and the values are then held between 1 and 65536, which keeps
    // the conversion to pixels in TabsOf within range.
    s.tabUnits.assign(units, units + std::min(count, kMostStops));
    for (int& u : s.tabUnits) u = std::clamp(u, 1, 1 << 16);
    s.stale = true;
    return TRUE;
}

LRESULT GetPasswordChar(HWND edit)
{
    return (Style(edit) & ES_PASSWORD) ? StateOf(edit).passwordChar : 0;
}

// Scrolls a multi-line control by whole lines; answers how far it went.
int ScrollLines(HWND edit, EditState& s, int by)
{
    const int count = static_cast<int>(LinesOf(edit, s).size());
    const int last = std::max(0, count - VisibleLines(edit, s));
    const int old = s.firstLine;
    // `by` is bounded by the line count first, so that an extreme value from LineScroll cannot
    // overflow the addition. With 10 lines and 4 visible the first line stays between 0 and 6. The
    // caret's position in the text does not change and may go out of view.
    s.firstLine = std::clamp(s.firstLine + std::clamp(by, -count, count), 0, last);
    if (s.firstLine != old) {
        Redraw(edit);
        PlaceCaret(edit, s);
    }
    return s.firstLine - old;
}

LRESULT ScrollMessage(HWND edit, WPARAM code)
{
    if (!IsMultiLine(edit)) return FALSE;
    EditState& s = StateOf(edit);
    const int page = VisibleLines(edit, s);
    int by = 0;
    switch (LOWORD(code)) {
    case kLineUp: by = -1; break;
    case kLineDown: by = 1; break;
    case kPageUp: by = -page; break;
    case kPageDown: by = page; break;
    default: return FALSE;
    }
    // The low word holds the lines really scrolled, negative for up; the high word says that the
    // code was understood.
    return MAKELRESULT(static_cast<WORD>(ScrollLines(edit, s, by)), TRUE);
}

// The user scrolled with the scroll bar: the parent hears it first.
LRESULT VerticalScroll(HWND edit, WPARAM wParam)
{
    Notify(edit, EN_VSCROLL);
    if (!IsWindow(edit)) return 0;
    EditState& s = StateOf(edit);
    switch (LOWORD(wParam)) {
    case kThumbPosition:
    // The thumb position is a line number, turned here into a distance from the present first
    // line.
    case kThumbTrack: ScrollLines(edit, s, HIWORD(wParam) - s.firstLine); break;
    case kTop: ScrollLines(edit, s, -s.firstLine); break;
    // More than needed on purpose: ScrollLines stops at the last full page.
    case kBottom: ScrollLines(edit, s, static_cast<int>(LinesOf(edit, s).size())); break;
    default: ScrollMessage(edit, wParam); break;
    }
    return 0;
}

// Sideways by characters or pages; the thumb position is in pixels.
LRESULT HorizontalScroll(HWND edit, WPARAM wParam)
{
    if (!ScrollsSideways(edit)) return 0;
    Notify(edit, EN_HSCROLL);
    if (!IsWindow(edit)) return 0;
    EditState& s = StateOf(edit);
    // A page is three quarters of the width, so that some text stays in view: 200 pixels scroll by
    // 150.
    const int page = std::max(1, Width(FormatRect(edit, s)) * 3 / 4);
    int x = s.xOffset;
    switch (LOWORD(wParam)) {
    case kLineUp: x -= s.averageWidth; break;
    case kLineDown: x += s.averageWidth; break;
    case kPageUp: x -= page; break;
    case kPageDown: x += page; break;
    case kThumbPosition:
    case kThumbTrack: x = HIWORD(wParam); break;
    case kTop: x = 0; break;
    default: return 0;
    }
    x = std::clamp(x, 0, kFarthest);
    if (x != s.xOffset) {
        s.xOffset = x;
        Redraw(edit);
        PlaceCaret(edit, s);
    }
    return 0;
}

// The wheel scrolls a multi-line control three lines a notch.
LRESULT Wheel(HWND edit, WPARAM wParam, LPARAM lParam)
{
    if (!IsMultiLine(edit)) return DefWindowProcW(edit, WM_MOUSEWHEEL, wParam, lParam);
    Notify(edit, EN_VSCROLL);
    if (!IsWindow(edit)) return 0;
    EditState& s = StateOf(edit);
    // Wheel movement away from the user is positive and must lower the first line, hence the sign.
    // One notch of 120 gives -3 lines; multiplying first lets a third of a notch, 40, still give
    // -1.
    ScrollLines(edit, s, -GET_WHEEL_DELTA_WPARAM(wParam) * 3 / WHEEL_DELTA);
    return 0;
}

LRESULT LineScroll(HWND edit, WPARAM characters, LPARAM lines)
{
    if (!IsMultiLine(edit)) return FALSE;
    EditState& s = StateOf(edit);
    if (ScrollsSideways(edit)) {
        const int old = s.xOffset;
        const auto by = std::clamp<INT_PTR>(static_cast<INT_PTR>(characters), -kFarthest, kFarthest);
        s.xOffset = std::clamp(s.xOffset + static_cast<int>(by) * s.averageWidth, 0, kFarthest);
        if (s.xOffset != old) Redraw(edit);
    }
    // The argument may be 64 bits wide, so it is bounded before narrowing; ScrollLines bounds it
    // again by the number of lines.
    ScrollLines(edit, s, static_cast<int>(std::clamp<LPARAM>(lines, INT32_MIN, INT32_MAX)));
    PlaceCaret(edit, s);
    return TRUE;
}

LRESULT FirstVisibleLine(HWND edit)
{
    EditState& s = StateOf(edit);
    if (IsMultiLine(edit)) return s.firstLine;
    // For a single-line control the answer is the first visible character instead of a line.
    return PosInLine(edit, s, 0, s.xOffset);
}

LRESULT SetFont(HWND edit, WPARAM font, LPARAM redraw)
{
    EditState& s = StateOf(edit);
    s.font = reinterpret_cast<HFONT>(font);
    MeasureFont(edit, s);
    // Comes after MeasureFont, whose average width it uses. A new font replaces margins set
    // earlier with EM_SETMARGINS.
    s.leftMargin = s.rightMargin = FontMargin(s);
    if (s.focused) {
        CreateCaret(edit, nullptr, 1, s.lineHeight);
        ShowCaret(edit);
    }
    ScrollToCaret(edit, s);
    if (redraw) Redraw(edit);
    return 0;
}

// The text comes from the creation record into the control's own; the
// window record keeps none.
LRESULT NcCreate(HWND edit, LPARAM lParam)
{
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    EditState& s = StateOf(edit);
    // A name that is a resource number is no pointer and must not be read as text.
    if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s.text = cs->lpszName;
    if (!cs) return DefWindowProcW(edit, WM_NCCREATE, 0, lParam);
    // The default handler gets a copy with an empty name, which leaves the caller's record as it
    // was.
    CREATESTRUCTW nameless = *cs;
    nameless.lpszName = u"";
    return DefWindowProcW(edit, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&nameless));
}

LRESULT Create(HWND edit)
{
    EditState& s = StateOf(edit);
    MeasureFont(edit, s);
    s.leftMargin = s.rightMargin = FontMargin(s);
    return 0;
}

LRESULT Resized(HWND edit, WPARAM wParam, LPARAM lParam)
{
    EditState& s = StateOf(edit);
    // A new width moves the places where lines wrap, so the layout must be marked stale before
    // ScrollToCaret uses it.
    s.stale = true;
    Redraw(edit);
    ScrollToCaret(edit, s);
    return DefWindowProcW(edit, WM_SIZE, wParam, lParam);
}

LRESULT StyleChanged(HWND edit)
{
    StateOf(edit).stale = true;
    Redraw(edit);
    return 0;
}

// ---- Painting ----

// Draws text[from, to) of a line whose characters end at `ends`, placing
// each character where it was measured.
void DrawRun(HDC dc, const std::u16string& shown, const Line& l, const std::vector<int>& ends,
             int from, int to, int x, int y)
{
    if (from >= to) return;
    std::vector<INT> advances;
    advances.reserve(static_cast<size_t>(to - from));
    for (int i = from; i < to; ++i) {
        // The measured advances are passed on, so selected text drawn over the line falls on the
        // same pixels. Ends 0, 10, 40 and 50 give advances 10, 30 and 10, and the tab's space
        // takes the full 30.
        advances.push_back(ends[static_cast<size_t>(i - l.start) + 1] - ends[static_cast<size_t>(i - l.start)]);
    }
    ExtTextOutW(dc, x + ends[static_cast<size_t>(from - l.start)], y, 0, nullptr, shown.data() + from,
                static_cast<UINT>(to - from), advances.data());
}

LRESULT Paint(HWND edit)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(edit, &ps);
    if (!dc) return 0;
    EditState& s = StateOf(edit);
    const LONG style = Style(edit);
    const bool enabled = IsWindowEnabled(edit) != FALSE;
    const bool grey = (style & ES_READONLY) || !enabled;
    HGDIOBJ oldFont = SelectObject(dc, FontOf(s));
    // The colours are set before the parent is asked, so that its handler can replace them in the
    // context.
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(grey ? COLOR_3DFACE : COLOR_WINDOW));
    auto background = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(edit), grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
        reinterpret_cast<LPARAM>(edit)));
    if (!background) background = GetSysColorBrush(grey ? COLOR_3DFACE : COLOR_WINDOW);
    // Set again after the parent's answer: a disabled control stays grey whatever text colour the
    // parent chose.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT client;
    GetClientRect(edit, &client);
    FillRect(dc, &client, background);

    const RECT format = FormatRect(edit, s);
    // Keeps sideways scrolled text out of the margins; up and down, the whole client area may be
    // drawn in.
    IntersectClipRect(dc, format.left, client.top, format.right, client.bottom);
    SetBkMode(dc, TRANSPARENT);
    // Read after the parent had its turn, to go back to its colour after each selected run.
    const COLORREF textColour = GetTextColor(dc);
    const bool showSelection = s.anchor != s.caret && (s.focused || (style & ES_NOHIDESEL));
    const std::vector<Line>& lines = LinesOf(edit, s);
    // Tabs take their room from the tab stops; they are drawn as spaces.
    const std::u16string measured = Shown(edit, s);
    // Two copies of the same length: `measured` keeps the tabs, so their widths come from the
    // stops, and `shown` is what is drawn.
    std::u16string shown = measured;
    const std::optional<TabStops> tabs = TabsOf(edit, s);
    if (tabs) std::replace(shown.begin(), shown.end(), u'\t', u' ');
    const int first = IsMultiLine(edit) ? s.firstLine : 0;
    for (int i = first; i < static_cast<int>(lines.size()); ++i) {
        const int y = format.top + (i - first) * s.lineHeight;
        if (y >= client.bottom) break;
        const Line& l = lines[static_cast<size_t>(i)];
        const std::vector<int> ends = Ends(dc, measured.data() + l.start, l.length, tabs ? &*tabs : nullptr);
        const int x = format.left - s.xOffset + Indent(edit, s, ends.back());
        // The whole line is drawn first; the selected part is then filled and drawn again on top
        // in the highlight colours.
        DrawRun(dc, shown, l, ends, l.start, l.start + l.length, x, y);
        if (!showSelection) continue;
        const int from = std::clamp(SelectionStart(s), l.start, l.start + l.length);
        const int to = std::clamp(SelectionEnd(s), l.start, l.start + l.length);
        if (from >= to) continue;
        const RECT marked{x + ends[static_cast<size_t>(from - l.start)], y,
                          x + ends[static_cast<size_t>(to - l.start)], y + s.lineHeight};
        FillRect(dc, &marked, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawRun(dc, shown, l, ends, from, to, x, y);
        SetTextColor(dc, textColour);
    }
    // The context must not be given back with the control's font selected, and EndPaint must
    // follow each successful BeginPaint, or the window goes on asking to be painted.
    SelectObject(dc, oldFont);
    EndPaint(edit, &ps);
    return 0;
}

LRESULT Forget(HWND edit, WPARAM wParam, LPARAM lParam)
{
    // WM_NCDESTROY is the last message a window gets, so no handler needs the record afterwards.
    g_edits.Forget(edit);
    return DefWindowProcW(edit, WM_NCDESTROY, wParam, lParam);
}

LRESULT Dispatch(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: return NcCreate(edit, lParam);
    case WM_CREATE: return Create(edit);
    case WM_GETDLGCODE: return DlgCode(edit, lParam);
    case WM_SETTEXT: return SetText(edit, lParam);
    case WM_GETTEXT: return GetText(edit, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(StateOf(edit).text.size());
    case WM_SETFONT: return SetFont(edit, wParam, lParam);
    // Null while the default font is in use.
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(edit).font);
    case WM_CUT: return Cut(edit);
    case WM_COPY: return Copy(edit);
    case WM_PASTE: return Paste(edit);
    case WM_CLEAR: return Clear(edit);
    case WM_UNDO:
    case EM_UNDO: return Undo(edit);
    case EM_GETSEL: return GetSelection(edit, wParam, lParam);
    case EM_SETSEL: return SetSelection(edit, wParam, lParam);
    case EM_REPLACESEL: return ReplaceSelection(edit, wParam, lParam);
    case EM_CANUNDO: return StateOf(edit).canUndo;
    case EM_EMPTYUNDOBUFFER: StateOf(edit).canUndo = false; return 0;
    case EM_GETMODIFY: return StateOf(edit).modified;
    case EM_SETMODIFY: StateOf(edit).modified = wParam != 0; return 0;
    case EM_LIMITTEXT: return SetLimit(edit, wParam);
    case EM_GETLIMITTEXT: return StateOf(edit).limit;
    case EM_SETREADONLY: return SetReadOnly(edit, wParam);
    case EM_GETLINECOUNT: return static_cast<LRESULT>(LinesOf(edit, StateOf(edit)).size());
    case EM_LINEINDEX: return LineIndex(edit, wParam);
    case EM_LINELENGTH: return LineLength(edit, wParam);
    case EM_GETLINE: return GetLine(edit, wParam, lParam);
    case EM_LINEFROMCHAR: return LineFromChar(edit, wParam);
    case EM_POSFROMCHAR: return PosFromChar(edit, wParam);
    case EM_CHARFROMPOS: return CharFromPos(edit, lParam);
    case EM_SCROLLCARET: ScrollToCaret(edit, StateOf(edit)); return TRUE;
    case EM_SCROLL: return ScrollMessage(edit, wParam);
    case EM_LINESCROLL: return LineScroll(edit, wParam, lParam);
    case EM_GETFIRSTVISIBLELINE: return FirstVisibleLine(edit);
    case EM_SETMARGINS: return SetMargins(edit, wParam, lParam);
    case EM_GETMARGINS: return MAKELRESULT(StateOf(edit).leftMargin, StateOf(edit).rightMargin);
    case EM_GETRECT: return GetFormatRect(edit, lParam);
    case EM_SETRECT: return SetFormatRect(edit, lParam, true);
    case EM_SETRECTNP: return SetFormatRect(edit, lParam, false);
    case EM_SETPASSWORDCHAR: return SetPasswordChar(edit, wParam);
    case EM_GETPASSWORDCHAR: return GetPasswordChar(edit);
    case EM_SETTABSTOPS: return SetTabStops(edit, wParam, lParam);
    case WM_VSCROLL: return VerticalScroll(edit, wParam);
    case WM_HSCROLL: return HorizontalScroll(edit, wParam);
    case WM_MOUSEWHEEL: return Wheel(edit, wParam, lParam);
    case WM_KEYDOWN: return KeyDown(edit, wParam, lParam);
    case WM_CHAR: return Character(edit, wParam);
    case WM_LBUTTONDOWN: return MouseDown(edit, wParam, lParam);
    case WM_LBUTTONDBLCLK: return DoubleClick(edit, lParam);
    case WM_MOUSEMOVE: return MouseMove(edit, lParam);
    case WM_LBUTTONUP: return MouseUp(edit);
    // Another window took the mouse, so the button's release may not arrive here; ending the drag
    // keeps later moves from selecting.
    case WM_CAPTURECHANGED: StateOf(edit).dragging = false; return 0;
    case WM_SETFOCUS: return FocusChanged(edit, true);
    case WM_KILLFOCUS: return FocusChanged(edit, false);
    case WM_SIZE: return Resized(edit, wParam, lParam);
    case WM_STYLECHANGED: return StyleChanged(edit);
    case WM_ENABLE: Redraw(edit); return 0;
    // Says the background is done, which avoids a flicker before Paint fills it.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(edit);
    case WM_NCDESTROY: return Forget(edit, wParam, lParam);
    default: return DefWindowProcW(edit, message, wParam, lParam);
    }
}

// When memory for the text runs out, the parent hears EN_ERRSPACE and the
// message answers 0; nothing is thrown back into the caller.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return Dispatch(edit, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        Notify(edit, EN_ERRSPACE);
        return 0;
    }
}

void RegisterEditClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS a second click would arrive as another plain press, and DoubleClick would
    // not be called.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = EditProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = WC_EDITW;
    qvplatform::RegisterSystemClass(wc, 0);
}

// The initialiser is there for its effect: it hands RegisterEditClass over during static
// initialisation, and nothing reads the value.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterEditClass);

} // namespace
