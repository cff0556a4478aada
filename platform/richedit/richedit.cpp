// The rich-edit classes "RICHEDIT50W", "RichEdit20W" and "RichEdit20A":
// formatted text with a selection, undo and redo, notifications, RTF in and
// out, and printing in twips on a target device.
//
// The content is a RichText (rich_text.h); lines are laid out on the screen
// when something needs them and kept until the next change. Without
// ES_AUTOHSCROLL a multi-line control wraps at its width; a target device's
// line width (EM_SETTARGETDEVICE) wraps any multi-line control there.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/core/com_object.h"
#include "platform/memory.h"
#include "platform/richedit.h"
#include "platform/richedit/rich_layout.h"
#include "platform/richedit/rich_text.h"
#include "platform/richedit/rtf_reader.h"
#include "platform/richedit/rtf_writer.h"
#include "platform/text.h"
#include "platform/user/control_state.h"
#include "platform/user/window_store.h"

using namespace qvplatform::richedit;

namespace {

// The text limit before EM_EXLIMITTEXT.
constexpr int kDefaultLimit = 32767;
// Counts actions, not characters: a run of typing joined by Remember takes one place. Once more
// than this many are held, the oldest drop off the front of the undo list.
constexpr int kDefaultUndoLimit = 100;
// Half an inch, at 1440 twips to the inch. Each layout in this code, on the screen or for
// printing, is given the same distance.
constexpr int kDefaultTabTwips = 720;
// The most lines that keep their character ends at once: what a window
// shows many times over, so that walking a long text (a colouring moving
// the selection through it) keeps a bounded number.
constexpr size_t kMostMeasuredLines = 4096;
// The end of the text in selection messages.
constexpr LONG kEnd = 2147483647;
// Stream pieces asked of a stream-in callback.
constexpr LONG kStreamPiece = 4096;

// These match the numbers of the Windows SB_ scroll codes. Left and right share the numbers of up
// and down, so VerticalScroll and HorizontalScroll read the same names.
constexpr WORD kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5, kTop = 6,
               kBottom = 7;

// Attribute sets as runs: `count` characters of `set` each.
struct SetRun {
    // A number in the control's own format table (doc.table). It means nothing in the table of
    // another RichText, which is why foreign content goes through Import first.
    uint32_t set;
    int count;
};

// One undoable change: [at, at + before.size) held `before` and holds
// `after` now. A change of formats alone keeps no text: [at, at + length)
// held the sets `setsBefore` and holds `setsAfter`, as runs, which a
// colouring over a long text keeps small.
struct Action {
    // Positions are those of the text at the moment of the change. They fit again only when later
    // actions have been undone in order, so an edit that is not recorded has to empty both
    // histories.
    int at = 0;
    Piece before;
    Piece after;
    bool formats = false;
    // Used only when `formats` is set. Adding up the counts of either run list gives this number,
    // and PutSets relies on that.
    int length = 0;
    std::vector<SetRun> setsBefore;
    std::vector<SetRun> setsAfter;
    // The end mark carries the format of the last paragraph, which has no CR of its own. It is no
    // character of the text, so the pieces cannot hold it and it is kept beside them.
    uint32_t endBefore = 0;
    uint32_t endAfter = 0;
    // The selection before the change, which undo brings back. Redo does not use it: it puts the
    // caret behind the changed range.
    int anchorBefore = 0;
    int caretBefore = 0;
    // True while the next typed character may still join this action. StopTyping clears it when
    // the caret is moved or another kind of change comes in.
    bool typing = false;
};

class OleInterface;

struct RichEditState {
    RichText doc;
    bool ansi = false; // RichEdit20A: the text messages carry 8-bit text
    // The fixed end of the selection; `caret` is the end that moves. Either may be the larger, so
    // code that needs a range asks SelectionStart and SelectionEnd. Both stay within 0 and the
    // length of the text.
    int anchor = 0;
    int caret = 0;
    std::optional<uint32_t> insertion; // the format set for typing at an empty selection
    CharFormat defaultFormat;
    DWORD eventMask = 0;
    int limit = kDefaultLimit;
    // Tells a limit set by a message from the starting one. Until it is set, loading whole content
    // ignores the limit: a text of 100000 characters loads in full, though typing is still held to
    // 32767.
    bool limitSet = false;
    bool modified = false;
    // False between WM_SETREDRAW off and on. State still changes meanwhile; only the invalidating
    // and the drawing of the scroll bars are held back.
    bool redraw = true;
    bool overtype = false;
    bool focused = false;
    bool dragging = false;
    bool hideSelection = false;
    COLORREF background = 0xFFFFFFFF; // none: the window colour

    std::deque<Action> undo;
    std::deque<Action> redo;
    int undoLimit = kDefaultUndoLimit;

    // Only whether this is null has an effect on the screen layout. Lines are measured on the
    // window's own device, and `targetWidth` is turned into that device's pixels.
    HDC targetDc = nullptr;
    LONG targetWidth = 0;       // twips; 0 wraps at the window
    bool targetNoWrap = false;  // EM_SETTARGETDEVICE (null, 1)
    // Set by EM_SETRECT in client coordinates. While it is present it replaces the client area
    // less the margins, so the margins have no effect.
    std::optional<RECT> formatRect;
    int leftMargin = 1;
    int rightMargin = 1;
    std::vector<int> tabUnits;

    // How far the layout is scrolled, in pixels, not lines. A line shows at its `top` less this
    // value, counted from the top of the format rectangle.
    int yScroll = 0;
    int xScroll = 0;
    FontCache fonts;
    // Read these through LinesOf, which brings them up to date first. They are sorted by `start`
    // and by `top`, and the binary searches in LineOf and LineAtHeight depend on that order.
    std::vector<Line> lines;
    // The lines given their ends since the ends were last let go (indices
    // of `lines` when they were measured; see Measured).
    std::vector<size_t> measured;
    // The whole layout has to be done again. Anything that alters the wrap width, such as a new
    // size, margin, style or target device, sets this, because then no old line can be trusted to
    // stand.
    bool stale = true;
    // What changed since `lines` were laid out, when they are not stale:
    // lines wholly before `changedFrom` stand as they are; lines that
    // started after `changedTo` (a position of the text as laid out) stand
    // too, moved by `shift` characters.
    bool changed = false;
    int changedFrom = 0;
    int changedTo = 0;
    int shift = 0;

    // The page last formatted by EM_FORMATRANGE, for EM_DISPLAYBAND.
    std::vector<Line> printLines;
    // The device `printFonts` were made for. A different rendering device in EM_FORMATRANGE starts
    // a fresh font cache.
    HDC printDc = nullptr;
    RECT printRect{};
    std::unique_ptr<FontCache> printFonts;

    // The control owns one reference. It is released when another callback replaces it or when the
    // window goes.
    IRichEditOleCallback* callback = nullptr;
    // Made on the first EM_GETOLEINTERFACE and then kept, with one reference of the control's own,
    // so that later calls hand out the same object.
    OleInterface* ole = nullptr;
};

qvplatform::ControlState<RichEditState> g_richEdits;

RichEditState& StateOf(HWND w)
{
    return g_richEdits.Of(w);
}

// The OLE interface of a control: it counts the embedded items. It outlives
// the control when a caller still holds it, and then counts nothing.
class OleInterface final : public qvplatform::ComObject<IRichEditOle, IID_IRichEditOle> {
public:
    explicit OleInterface(HWND control) : control_(control) {}
    HRESULT STDMETHODCALLTYPE GetClientSite(IUnknown** site) override
    {
        if (site) *site = nullptr;
        return E_NOTIMPL;
    }
    LONG STDMETHODCALLTYPE GetObjectCount() override
    {
        // The state is looked up on each call instead of being kept as a pointer. A caller may
        // hold this object longer than the window lives, and a kept pointer would then dangle.
        RichEditState* s = control_ ? g_richEdits.Find(control_) : nullptr;
        return s ? s->doc.ObjectCount() : 0;
    }
    LONG STDMETHODCALLTYPE GetLinkCount() override { return 0; }
    void Detach() { control_ = nullptr; }

private:
    // Private, so that outside code can neither delete the object nor put one on the stack.
    // Holders give it up through Release.
    ~OleInterface() override = default;
    HWND control_;
};

LONG Style(HWND w)
{
    return GetWindowLongW(w, GWL_STYLE);
}

bool IsMultiLine(HWND w)
{
    return (Style(w) & ES_MULTILINE) != 0;
}

bool KeyIsDown(int key)
{
    // GetKeyState reports a pressed key in the top bit of a SHORT, which makes the value negative.
    return GetKeyState(key) < 0;
}

int SelectionStart(const RichEditState& s)
{
    return std::min(s.anchor, s.caret);
}

int SelectionEnd(const RichEditState& s)
{
    return std::max(s.anchor, s.caret);
}

// ---- Notifications ----

void Command(HWND w, WORD code)
{
    SendMessageW(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
}

WORD SelectionType(const RichEditState& s)
{
    // An embedded object is one character of the text, so the two kinds are told apart by
    // counting. With a letter, an object and a letter selected, objects is 1 and 3 - 1 = 2
    // characters remain, which gives SEL_TEXT, SEL_MULTICHAR and SEL_OBJECT. The cost grows with
    // the length of the selection.
    const int from = SelectionStart(s), to = SelectionEnd(s);
    if (from == to) return SEL_EMPTY;
    int objects = 0;
    for (int i = from; i < to; ++i) objects += s.doc.text[static_cast<size_t>(i)] == kObjectCharacter;
    WORD type = 0;
    if (objects < to - from) type |= to - from - objects > 1 ? SEL_TEXT | SEL_MULTICHAR : SEL_TEXT;
    if (objects > 0) type |= objects > 1 ? SEL_OBJECT | SEL_MULTIOBJECT : SEL_OBJECT;
    return type;
}

void NotifySelection(HWND w, RichEditState& s)
{
    // The message is sent, not posted, so the parent's handler runs before this returns and may
    // even destroy the control. Callers therefore do this last or ask Alive afterwards.
    if (!(s.eventMask & ENM_SELCHANGE)) return;
    SELCHANGE change{};
    change.nmhdr.hwndFrom = w;
    change.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(w));
    change.nmhdr.code = EN_SELCHANGE;
    change.chrg = {SelectionStart(s), SelectionEnd(s)};
    change.seltyp = SelectionType(s);
    SendMessageW(GetParent(w), WM_NOTIFY, change.nmhdr.idFrom, reinterpret_cast<LPARAM>(&change));
}

// The content changed: EN_UPDATE and EN_CHANGE, each only with its bit.
void NotifyChange(HWND w)
{
    // The parent may destroy the window while it handles EN_UPDATE. Holding the state keeps the
    // mask readable after that, and Alive stops EN_CHANGE from going out for a window that is
    // gone.
    auto held = g_richEdits.Hold(w);
    if (!held) return;
    if (held->eventMask & ENM_UPDATE) Command(w, EN_UPDATE);
    if (g_richEdits.Alive(w) && (held->eventMask & ENM_CHANGE)) Command(w, EN_CHANGE);
}

void Redraw(HWND w, RichEditState& s)
{
    // No erase is asked for, because Paint fills the whole client area itself and WM_ERASEBKGND
    // does nothing.
    if (s.redraw) InvalidateRect(w, nullptr, FALSE);
}

// ---- Layout on the screen ----

struct ScreenDc {
    explicit ScreenDc(HWND w) : window(w), dc(GetDC(w)) {}
    ~ScreenDc()
    {
        if (dc) ReleaseDC(window, dc);
    }
    // A copy would release the same device context a second time when it is destroyed.
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HWND window;
    HDC dc;
};

RECT FormatRect(HWND w, const RichEditState& s)
{
    if (s.formatRect) return *s.formatRect;
    RECT r{};
    GetClientRect(w, &r);
    r.left += s.leftMargin;
    // Margins wider than the window would turn the rectangle inside out. The right edge stops at
    // the left one, so the width is never negative.
    r.right = std::max(r.left, r.right - s.rightMargin);
    return r;
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int WrapWidth(HWND w, const RichEditState& s, int dpiX)
{
    // 0 is the layout's sign for no wrapping. That is why the widths given further down are held
    // to at least 1: a window squeezed to nothing must still wrap, not suddenly run its lines on.
    if (!IsMultiLine(w) || s.targetNoWrap) return 0;
    // The target width is looked at before the scrolling styles, so it wraps even a control with
    // ES_AUTOHSCROLL. For example, 9360 twips on a screen of 96 dots per inch is 9360 * 96 / 1440
    // = 624 pixels.
    if (s.targetWidth > 0) return std::max(1, MulDiv(s.targetWidth, dpiX, 1440));
    if (Style(w) & (ES_AUTOHSCROLL | WS_HSCROLL)) return 0;
    return std::max(1, Width(FormatRect(w, s)));
}

void UpdateScrollBars(HWND w, RichEditState& s);

// Notes that [from, to) of the text became `length` characters.
void Touched(RichEditState& s, int from, int to, int length)
{
    // A full layout is due anyway, so there is nothing to keep track of.
    if (s.stale) return;
    if (!s.changed) {
        s.changed = true;
        s.changedFrom = from;
        s.changedTo = to;
        // The growth of the text: 2 characters put in place of 5 give -3.
        s.shift = length - (to - from);
        return;
    }
    s.changedFrom = std::min(s.changedFrom, from);
    // `to` counts in the text as it is now, `changedTo` in the text as laid out, and the shift so
    // far is the difference. After one character typed at 10 the shift is 1; the next is typed at
    // 11, and 11 - 1 = 10 is where it falls in the old text. The shift must be added to only after
    // this line.
    s.changedTo = std::max(s.changedTo, to - s.shift);
    s.shift += length - (to - from);
}

// Lays out again only the paragraphs that changed: typing in a long text
// costs one paragraph's measuring, not the whole text's.
void LayOutChanged(RichEditState& s, const Device& device, int width)
{
    std::vector<Line>& lines = s.lines;
    // The text before the change is the same in both versions, so this start is valid for the old
    // lines too. The clamp covers a change at the end of a text that has since become shorter.
    const int start = s.doc.ParagraphStart(std::min(s.changedFrom, s.doc.Length()));
    size_t first = 0;
    while (first < lines.size() && lines[first].start < start) ++first;
    // The first paragraph that began after the change stands. A line ends
    // its paragraph when the next one starts after its CR.
    auto startsParagraph = [&](size_t i) { return i == 0 || lines[i - 1].next == lines[i - 1].end + 1; };
    // [first, kept) will be the old lines that are thrown away. Wrapping inside a paragraph
    // depends on everything before it there, so the range always covers whole paragraphs and never
    // stops at a mere wrap.
    size_t kept = first;
    while (kept < lines.size() && !(lines[kept].start > s.changedTo && startsParagraph(kept))) ++kept;
    // This is the CR just before the paragraph that stands, in the new text. Take "ab", "cd" and
    // "ef" as paragraphs starting at 0, 3 and 6, with a letter typed at 4: the third one stands,
    // and 6 + 1 - 1 = 6 is where the CR of the second now lies.
    const int end = kept < lines.size() ? lines[kept].start + s.shift - 1 : s.doc.Length();
    // The last argument leaves out the character ends, which Measured adds later for the lines
    // that need them.
    std::vector<Line> fresh =
        LayOut(s.doc, s.fonts, device, start, std::max(start, end), width, 0, kDefaultTabTwips, false);
    // The fresh lines are laid out from height 0, so they are moved down to sit below the last
    // line that stands.
    const int top = first > 0 ? lines[first - 1].top + lines[first - 1].height : 0;
    int bottom = top;
    for (Line& l : fresh) {
        l.top += top;
        bottom = l.top + l.height;
    }
    // A paragraph that gained or lost a line pushes everything under it up or down by the same
    // distance. The standing lines need only that and the character shift; their `ends` count from
    // the line's own start and stay right.
    const int move = kept < lines.size() ? bottom - lines[kept].top : 0;
    for (size_t i = kept; i < lines.size(); ++i) {
        lines[i].start += s.shift;
        lines[i].end += s.shift;
        lines[i].next += s.shift;
        lines[i].top += move;
    }
    // The measured lines keep their marks as they move.
    const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(fresh.size()) - static_cast<std::ptrdiff_t>(kept - first);
    // Marks of the lines thrown away go first, while the indices still mean the old list. Those
    // behind are then moved by the change in the number of lines: one line replaced by three moves
    // them by 2.
    std::erase_if(s.measured, [&](size_t i) { return i >= first && i < kept; });
    for (size_t& i : s.measured) {
        if (i >= kept) i = static_cast<size_t>(static_cast<std::ptrdiff_t>(i) + moved);
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.begin() + static_cast<std::ptrdiff_t>(kept));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
}

// Lines measured earlier give their ends back once many are measured: here
// only, where no caller holds a line. An index that moved since (an edit
// before it) lets another line's ends go, which are measured again when
// they are needed.
void ForgetEnds(RichEditState& s)
{
    if (s.measured.size() <= kMostMeasuredLines) return;
    for (size_t i : s.measured) {
        // Swapping with an empty vector gives the memory back; clear() would empty the vector but
        // keep its storage.
        if (i < s.lines.size()) std::vector<int>().swap(s.lines[i].ends);
    }
    s.measured.clear();
}

const std::vector<Line>& LinesOf(HWND w, RichEditState& s)
{
    // This may empty the `ends` of lines, so a line got from Measured must not be used across
    // another call of LinesOf that might do so. Ask for the list first and measure afterwards.
    ForgetEnds(s);
    if (!s.stale && !s.changed) return s.lines;
    ScreenDc screen(w);
    Device device{screen.dc, GetDeviceCaps(screen.dc, LOGPIXELSX), GetDeviceCaps(screen.dc, LOGPIXELSY)};
    // With no usable device context the resolution would be 0 and sizes would collapse, so the
    // usual 96 dots per inch stands in.
    if (device.dpiX <= 0) device.dpiX = 96;
    if (device.dpiY <= 0) device.dpiY = 96;
    const int width = WrapWidth(w, s, device.dpiX);
    if (s.stale || s.lines.empty()) {
        // The indices belong to the list that is about to be replaced.
        s.measured.clear();
        s.lines = LayOut(s.doc, s.fonts, device, 0, s.doc.Length(), width, 0, kDefaultTabTwips, false);
    } else {
        LayOutChanged(s, device, width);
    }
    // Both flags are cleared before the scroll bars are set. Setting them can make a bar appear,
    // and a WM_SIZE that comes of it marks the layout stale again; clearing afterwards would lose
    // that mark.
    s.stale = false;
    s.changed = false;
    UpdateScrollBars(w, s);
    return s.lines;
}

int TotalHeight(const std::vector<Line>& lines)
{
    return lines.empty() ? 0 : lines.back().top + lines.back().height;
}

// A laid-out line with its character ends, which the lines keep only once
// something asks where a character stands: a long text is laid out without
// them, and a paragraph is measured again for the lines that are shown or
// pointed at. `lines` are the current ones (LinesOf).
const Line& Measured(HWND w, RichEditState& s, size_t index)
{
    Line& line = s.lines[index];
    if (!line.ends.empty()) return line;
    // The whole paragraph is measured even for one line, because where a line begins depends on
    // how the ones before it wrapped.
    const int from = s.doc.ParagraphStart(line.start), to = s.doc.ParagraphEnd(line.start);
    ScreenDc screen(w);
    Device device{screen.dc, GetDeviceCaps(screen.dc, LOGPIXELSX), GetDeviceCaps(screen.dc, LOGPIXELSY)};
    if (device.dpiX <= 0) device.dpiX = 96;
    if (device.dpiY <= 0) device.dpiY = 96;
    std::vector<Line> measured =
        LayOut(s.doc, s.fonts, device, from, to, WrapWidth(w, s, device.dpiX), 0, kDefaultTabTwips);
    // Goes back to the paragraph's first line, so that the measured lines and the kept ones can be
    // paired off by counting from there.
    size_t first = index;
    while (first > 0 && s.lines[first].start > from) --first;
    for (size_t i = 0; i < measured.size() && first + i < s.lines.size(); ++i) {
        Line& kept = s.lines[first + i];
        // The starts must agree, or the ends would describe other characters. Lines that already
        // have their ends are passed over, which also keeps them from being noted twice in
        // `measured`.
        if (kept.start == measured[i].start && kept.ends.empty()) {
            kept.ends = std::move(measured[i].ends);
            s.measured.push_back(first + i);
        }
    }
    // A line the paragraph's layout does not give again keeps ends that
    // place each character after the one before, never none.
    if (line.ends.empty()) line.ends.assign(static_cast<size_t>(line.end - line.start) + 1, 0);
    return line;
}

// The line at a height of the layout: the last that starts at or above it.
size_t LineAtHeight(const std::vector<Line>& lines, int y)
{
    auto it = std::upper_bound(lines.begin(), lines.end(), y, [](int v, const Line& l) { return v < l.top; });
    return it == lines.begin() ? 0 : static_cast<size_t>(it - lines.begin()) - 1;
}

int LineOf(HWND w, RichEditState& s, int position)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    // The line whose range holds the position; a position at a wrap belongs
    // to the line it starts.
    auto it = std::upper_bound(lines.begin(), lines.end(), position,
                               [](int p, const Line& l) { return p < l.start; });
    if (it == lines.begin()) return 0;
    return static_cast<int>(it - lines.begin()) - 1;
}

POINT PointOf(HWND w, RichEditState& s, int position)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    const RECT fr = FormatRect(w, s);
    if (lines.empty()) return POINT{fr.left, fr.top};
    const Line& l = Measured(w, s, static_cast<size_t>(LineOf(w, s, position)));
    // `ends[i]` is the left edge of the line's character i, with one more entry for the right edge
    // of the last. A position on the line's CR or beyond takes that last entry.
    const int i = std::clamp(position - l.start, 0, static_cast<int>(l.ends.size()) - 1);
    return POINT{fr.left + l.x + l.ends[static_cast<size_t>(i)] - s.xScroll, fr.top + l.top - s.yScroll};
}

// The position nearest the point (for the mouse), or of the character
// whose cell holds it (EM_CHARFROMPOS).
int PositionAt(HWND w, RichEditState& s, int x, int y, bool nearest = true)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    if (lines.empty()) return 0;
    const RECT fr = FormatRect(w, s);
    // From window to layout coordinates: the reverse of what PointOf does, so a point from PointOf
    // leads back to the same line.
    const int ly = y - fr.top + s.yScroll;
    const Line& l = Measured(w, s, LineAtHeight(lines, ly));
    const int lx = x - fr.left + s.xScroll - l.x;
    for (size_t i = 0; i + 1 < l.ends.size(); ++i) {
        // For a character drawn from 10 to 18 the middle is 14: a click at 13 lands before it and
        // one at 15 after it. Without `nearest` the edge is 18, and both points give the character
        // itself.
        const int edge = nearest ? (l.ends[i] + l.ends[i + 1]) / 2 : l.ends[i + 1];
        if (lx < edge) return l.start + static_cast<int>(i);
    }
    // Right of the last character. This is the line's end, before its CR, so a click in the empty
    // space never jumps to the next line.
    return l.end;
}

void UpdateScrollBars(HWND w, RichEditState& s)
{
    const LONG style = Style(w);
    if (!(style & (WS_VSCROLL | WS_HSCROLL))) return;
    // `s.lines` is read directly in this function, not through LinesOf: LinesOf calls it after
    // each layout, and asking back would start over if the layout had become stale.
    const RECT fr = FormatRect(w, s);
    if (style & WS_VSCROLL) {
        SCROLLINFO v{};
        v.cbSize = sizeof v;
        v.fMask = SIF_ALL | ((style & ES_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
        // The range includes its last value, hence the - 1. With 300 pixels of text and a page of
        // 100 the bar stops at 299 - 100 + 1 = 200, the same greatest offset that ScrollTo allows.
        v.nMax = std::max(0, TotalHeight(s.lines) - 1);
        v.nPage = static_cast<UINT>(std::max<LONG>(1, fr.bottom - fr.top));
        v.nPos = s.yScroll;
        SetScrollInfo(w, SB_VERT, &v, s.redraw);
    }
    if (style & WS_HSCROLL) {
        int widest = 0;
        for (const Line& l : s.lines) widest = std::max(widest, l.x + l.width);
        SCROLLINFO h{};
        h.cbSize = sizeof h;
        h.fMask = SIF_ALL | ((style & ES_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
        h.nMax = std::max(0, widest);
        h.nPage = static_cast<UINT>(std::max(1, Width(fr)));
        h.nPos = s.xScroll;
        SetScrollInfo(w, SB_HORZ, &h, s.redraw);
    }
}

void PlaceCaret(HWND w, RichEditState& s)
{
    // The caret is shared by the thread's windows, so a control without the focus must leave it
    // alone.
    if (!s.focused) return;
    const POINT p = PointOf(w, s, s.caret);
    const std::vector<Line>& lines = LinesOf(w, s);
    const int height = lines.empty() ? 16 : lines[static_cast<size_t>(LineOf(w, s, s.caret))].height;
    DestroyCaret();
    // The caret is made anew each time because its height is that of the line it stands on, which
    // changes with the font. Overtype mode shows as a caret of 2 pixels instead of 1.
    CreateCaret(w, nullptr, s.overtype ? 2 : 1, height);
    SetCaretPos(p.x, p.y);
    ShowCaret(w);
}

void ScrollToCaret(HWND w, RichEditState& s)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    if (lines.empty()) return;
    const RECT fr = FormatRect(w, s);
    const Line& l = Measured(w, s, static_cast<size_t>(LineOf(w, s, s.caret)));
    const int height = fr.bottom - fr.top;
    const int oldY = s.yScroll, oldX = s.xScroll;
    // Scrolls just as far as needed: a line above the view comes to its top edge, one below it to
    // its bottom edge, and a line already in view moves nothing.
    if (l.top < s.yScroll) s.yScroll = l.top;
    else if (l.top + l.height > s.yScroll + height) s.yScroll = std::max(0, l.top + l.height - height);
    const int i = std::clamp(s.caret - l.start, 0, static_cast<int>(l.ends.size()) - 1);
    const int x = l.x + l.ends[static_cast<size_t>(i)];
    // Sideways it jumps by a part of the width, so that typing at the edge does not scroll on each
    // character. With a width of 300, no scroll yet and the caret at 600, the offset becomes 600 -
    // 200 = 400 and the caret shows at 200.
    if (x < s.xScroll) s.xScroll = std::max(0, x - Width(fr) / 3);
    else if (x >= s.xScroll + Width(fr)) s.xScroll = x - Width(fr) * 2 / 3;
    if (oldY != s.yScroll || oldX != s.xScroll) {
        UpdateScrollBars(w, s);
        Redraw(w, s);
    }
    PlaceCaret(w, s);
}

// ---- Selection and changes ----

void Select(HWND w, RichEditState& s, int anchor, int caret)
{
    const int n = s.doc.Length();
    anchor = std::clamp(anchor, 0, n);
    caret = std::clamp(caret, 0, n);
    // Setting the selection it already has does nothing at all. The parent is not told, and a
    // format waiting in `insertion` survives.
    if (anchor == s.anchor && caret == s.caret) return;
    s.anchor = anchor;
    s.caret = caret;
    // A format chosen for typing belongs to the place where it was chosen, and moving away drops
    // it.
    s.insertion.reset();
    Redraw(w, s);
    PlaceCaret(w, s);
    NotifySelection(w, s);
}

// The attribute set a character typed at a position takes: the one set for
// typing, else the character before it in its paragraph, else the one
// after; the paragraph's format always.
uint32_t TypingSet(RichEditState& s, int at)
{
    RichText& d = s.doc;
    uint32_t set;
    if (s.insertion) set = *s.insertion;
    else if (at > 0 && d.text[static_cast<size_t>(at - 1)] != u'\r') set = d.attributes[static_cast<size_t>(at - 1)];
    else set = d.At(at);
    // Text typed behind an embedded object takes the object's formatting but must not refer to the
    // object itself.
    set = d.table.WithoutObject(set);
    // The paragraph's format is read at its end, from the CR or, in the last paragraph, the end
    // mark. Characters typed into a paragraph thus always agree with it, even when the character
    // format came from elsewhere.
    const uint32_t paragraph = d.At(d.ParagraphEnd(at));
    return d.table.WithPara(set, d.table.Para(paragraph));
}

void Remember(RichEditState& s, Action action)
{
    // A new change starts a new branch of history, and the positions in the redo list no longer
    // fit. This happens even when undo is switched off by a limit of 0.
    s.redo.clear();
    if (s.undoLimit <= 0) return;
    if (action.typing && !s.undo.empty()) {
        Action& last = s.undo.back();
        // The new text has to begin just where the last one stopped. "a" typed at 5 and "b" at 6
        // join, since 5 + 1 = 6, and are undone together as "ab"; a key typed elsewhere becomes an
        // action of its own.
        if (last.typing && last.at + static_cast<int>(last.after.text.size()) == action.at) {
            // In overtype mode each key also removes a character. Those lie next to each other, so
            // joining them in order rebuilds the stretch that was there before.
            last.before.text += action.before.text;
            last.before.attributes.insert(last.before.attributes.end(), action.before.attributes.begin(),
                                          action.before.attributes.end());
            last.after.text += action.after.text;
            last.after.attributes.insert(last.after.attributes.end(), action.after.attributes.begin(),
                                         action.after.attributes.end());
            // Only the state after the change is taken from the new action. The selection and end
            // mark from before stay those of the first key, so that undo goes back to where the
            // typing began.
            last.endAfter = action.endAfter;
            return;
        }
    }
    s.undo.push_back(std::move(action));
    while (static_cast<int>(s.undo.size()) > s.undoLimit) s.undo.pop_front();
}

void StopTyping(RichEditState& s)
{
    // The action itself stays in the list; it merely takes no more characters.
    if (!s.undo.empty()) s.undo.back().typing = false;
}

// NotUndoable also empties the undo and redo lists. Typing is undoable like the first, but may be
// joined with the key before it.
enum class Record { Undoable, NotUndoable, Typing };

// Puts `with` in place of [from, to): the change is remembered for undo,
// the selection follows, the parent hears of it.
// keepsLayout: the change alters no character's measures (only colours or
// lines drawn over the text), so the lines laid out stand.
void Change(HWND w, RichEditState& s, int from, int to, Piece with, Record record,
            std::optional<uint32_t> endMark = std::nullopt, bool keepsLayout = false)
{
    // Only a change that undo will see is copied for it.
    const bool keep = record != Record::NotUndoable && s.undoLimit > 0;
    // The anchor and caret are only recorded here, and the parent is not told. Callers set the
    // selection afterwards, since the old one may lie beyond the new text, and then send the
    // notices.
    Action action;
    action.at = from;
    if (keep) {
        // The old content has to be taken before Put replaces it.
        action.before = s.doc.Take(from, to);
        action.after = with;
    }
    action.endBefore = s.doc.endMark;
    action.anchorBefore = s.anchor;
    action.caretBefore = s.caret;
    action.typing = record == Record::Typing;
    // Read before `with` is moved away in the next step.
    const int length = static_cast<int>(with.text.size());
    s.doc.Put(from, to, std::move(with));
    if (!keepsLayout) Touched(s, from, to, length);
    if (endMark && *endMark != s.doc.endMark) {
        s.doc.endMark = *endMark;
        if (!keepsLayout) Touched(s, s.doc.Length(), s.doc.Length(), 0);
    }
    action.endAfter = s.doc.endMark;
    if (record == Record::NotUndoable) {
        // The recorded positions belong to a text that has just changed behind their back. Undoing
        // by them would put pieces in the wrong places.
        s.undo.clear();
        s.redo.clear();
    } else {
        if (record != Record::Typing) StopTyping(s);
        if (keep) Remember(s, std::move(action));
        else s.redo.clear();
    }
    // Set for any change, a load included. InsertRich clears it again once whole content has been
    // put in.
    s.modified = true;
    Redraw(w, s);
}

// The room left for `adding` characters in place of `removing`.
int Room(const RichEditState& s, int removing, bool whole)
{
    if (whole && !s.limitSet) return kEnd;
    // What is being replaced makes room. With a limit of 100, a text of 95 and 10 characters
    // selected, 100 - 85 = 15 may come in. A text already over its limit leaves 0, never a
    // negative number.
    return std::max(0, s.limit - (s.doc.Length() - removing));
}

// Puts plain text in place of the selection, cut to the limit.
bool InsertPlain(HWND w, RichEditState& s, std::u16string text, Record record)
{
    // Paragraph ends are brought to the stored form first, so that the search for a CR below and
    // the limit both work on the characters that will really be kept.
    text = WithParagraphEnds(text);
    if (!IsMultiLine(w)) {
        const size_t cr = text.find(u'\r');
        // A single-line control keeps just the text before the first paragraph end; the rest is
        // dropped without a notice.
        if (cr != std::u16string::npos) text.resize(cr);
    }
    const int from = SelectionStart(s), to = SelectionEnd(s);
    const int room = Room(s, to - from, false);
    bool cut = false;
    if (static_cast<int>(text.size()) > room) {
        text.resize(static_cast<size_t>(room));
        cut = true;
    }
    // Nothing to remove and nothing to add, so no undo step is made and the text does not count as
    // modified. If the limit is what left the text empty, the parent still hears EN_MAXTEXT.
    if (from == to && text.empty()) {
        if (cut) Command(w, EN_MAXTEXT);
        return !cut;
    }
    // Asked before the change, while the neighbouring characters it depends on are still in place.
    const uint32_t set = TypingSet(s, from);
    Piece piece{text, std::vector<uint32_t>(text.size(), set)};
    const int n = static_cast<int>(text.size());
    Change(w, s, from, to, piece, record);
    s.insertion.reset();
    s.anchor = from + n;
    s.caret = from + n;
    if (cut) Command(w, EN_MAXTEXT);
    // EN_MAXTEXT has just run the parent's code. If that destroyed the window, `s` refers to
    // nothing any more, so it must not be touched before this test.
    if (!g_richEdits.Alive(w)) return false;
    ScrollToCaret(w, s);
    NotifyChange(w);
    if (g_richEdits.Alive(w)) NotifySelection(w, s);
    return !cut;
}

// Puts a rich text in place of [from, to) (the whole content when `whole`).
// `ours`: the rich text's sets are already the control's.
void InsertRich(HWND w, RichEditState& s, RichText&& rich, int from, int to, Record record, bool whole,
                bool ours = false)
{
    const int room = Room(s, to - from, whole);
    bool cut = false;
    if (rich.Length() > room) {
        // Text and attributes are cut together: there is exactly one attribute set for each
        // character.
        rich.text.resize(static_cast<size_t>(room));
        rich.attributes.resize(static_cast<size_t>(room));
        cut = true;
    }
    // The pieces are brought into the control's table, then changed as one.
    std::optional<uint32_t> endMark;
    // Only whole content brings its own last paragraph; inserted text leaves the control's end
    // mark alone. This import has to come before the next line, which moves the rich text away
    // along with its table.
    if (whole) endMark = ours ? rich.endMark : s.doc.table.Import(rich.table, rich.endMark);
    Piece piece = ours ? Piece{std::move(rich.text), std::move(rich.attributes)} : s.doc.Import(std::move(rich));
    const int n = static_cast<int>(piece.text.size());
    Change(w, s, from, to, std::move(piece), record, endMark);
    s.insertion.reset();
    // Loaded content is shown from the start, while pasted content leaves the caret behind it,
    // ready for more typing.
    s.anchor = s.caret = whole ? 0 : from + n;
    if (whole) {
        s.yScroll = s.xScroll = 0;
        // Freshly loaded content counts as unmodified, although Change has just set the flag.
        s.modified = false;
    }
    if (cut) Command(w, EN_MAXTEXT);
    if (!g_richEdits.Alive(w)) return;
    PlaceCaret(w, s);
    NotifyChange(w);
    if (g_richEdits.Alive(w)) NotifySelection(w, s);
}

// Plain or RTF text for the whole content or the selection.
void SetContent(HWND w, RichEditState& s, std::u16string&& text, bool selection, Record record)
{
    if (selection) {
        InsertPlain(w, s, std::move(text), record);
        return;
    }
    RichText plain;
    // Converted in place, so that a long text is not copied once more. The whole-content path owns
    // its string for that reason.
    MakeParagraphEnds(text);
    plain.text = std::move(text);
    // Plain text takes the default format and the paragraph format of the
    // first paragraph.
    const uint32_t set = plain.table.Import(s.doc.table, s.doc.table.WithoutObject(s.doc.At(0)));
    plain.attributes.assign(plain.text.size(), set);
    // The end mark gets the same set, so an empty text still keeps the format for what is typed
    // next.
    plain.endMark = set;
    InsertRich(w, s, std::move(plain), 0, s.doc.Length(), record, true);
}

void SetContent(HWND w, RichEditState& s, std::u16string_view text, bool selection, Record record)
{
    SetContent(w, s, std::u16string(text), selection, record);
}

void SetRtf(HWND w, RichEditState& s, std::string_view rtf, bool selection, Record record)
{
    // The reader is given the control's own table, so the sets it hands back are already numbered
    // there. That is what the final `true` tells InsertRich, which then skips the import.
    RichText rich = ReadRtf(rtf, s.doc.table);
    if (selection) InsertRich(w, s, std::move(rich), SelectionStart(s), SelectionEnd(s), record, false, true);
    else InsertRich(w, s, std::move(rich), 0, s.doc.Length(), record, true, true);
}

// 8-bit text to UTF-16 in a code page.
std::u16string Widen(std::string_view bytes, UINT codePage)
{
    if (bytes.empty()) return {};
    // Asks for the length first and then converts. The byte count is passed explicitly, so zeros
    // inside the text are carried over and no terminator is counted. A conversion that fails gives
    // an empty text.
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

std::string Narrow(std::u16string_view text, UINT codePage, LPCSTR defaultChar = nullptr, LPBOOL used = nullptr)
{
    if (text.empty()) return {};
    // Sized first and converted second, as in Widen. A UTF-16 unit may become several bytes, so
    // the length of the text says nothing sure about the length of the result.
    const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      defaultChar, used);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, defaultChar, used);
    return out;
}

// The plain text of a range; CR LF for each paragraph end with crlf.
std::u16string PlainText(const RichEditState& s, int from, int to, bool crlf)
{
    from = std::clamp(from, 0, s.doc.Length());
    to = std::clamp(to, from, s.doc.Length());
    std::u16string_view part(s.doc.text.data() + from, static_cast<size_t>(to - from));
    if (!crlf) return std::u16string(part);
    std::u16string out;
    // Leaves room for one paragraph end in 16 characters; a text with more of them merely makes
    // the string grow again.
    out.reserve(part.size() + part.size() / 16);
    for (char16_t c : part) {
        out.push_back(c);
        // The result is longer than the range: "a", CR, "b" becomes four characters. Offsets into
        // a text made with `crlf` are therefore not positions in the document.
        if (c == u'\r') out.push_back(u'\n');
    }
    return out;
}

// ---- Undo ----

void PutSets(RichEditState& s, int at, const std::vector<SetRun>& runs)
{
    size_t i = static_cast<size_t>(at);
    for (const SetRun& run : runs) {
        // Writes over the sets in place and changes no length, so the runs must cover exactly the
        // characters they were taken from.
        std::fill_n(s.doc.attributes.begin() + static_cast<std::ptrdiff_t>(i), run.count, run.set);
        i += static_cast<size_t>(run.count);
    }
}

LRESULT Undo(HWND w, RichEditState& s, bool redo)
{
    // One function goes both ways. An action holds the state before and after, so it is taken from
    // one list, applied, and pushed whole onto the other.
    std::deque<Action>& from = redo ? s.redo : s.undo;
    std::deque<Action>& to = redo ? s.undo : s.redo;
    if (from.empty()) return FALSE;
    Action a = std::move(from.back());
    from.pop_back();
    // A key typed after an undo or redo must not be joined to the action that was just moved.
    a.typing = false;
    // Layout follows the change; a change of the end mark is the last
    // paragraph's.
    Touched(s, s.doc.Length(), s.doc.Length(), 0);
    // The text itself is the same before and after, so the range keeps its length and only the
    // sets are written back.
    if (a.formats) {
        Touched(s, a.at, a.at + a.length, a.length);
        PutSets(s, a.at, redo ? a.setsAfter : a.setsBefore);
        s.doc.endMark = redo ? a.endAfter : a.endBefore;
        if (redo) {
            s.anchor = s.caret = a.at + a.length;
        } else {
            // Restores the selection the user had before the change.
            s.anchor = std::clamp(a.anchorBefore, 0, s.doc.Length());
            s.caret = std::clamp(a.caretBefore, 0, s.doc.Length());
        }
    } else if (redo) {
        // At this moment the text holds `before`, so its length gives the range to replace. The
        // undo branch is the mirror image and measures by `after`.
        Touched(s, a.at, a.at + static_cast<int>(a.before.text.size()), static_cast<int>(a.after.text.size()));
        s.doc.Put(a.at, a.at + static_cast<int>(a.before.text.size()), a.after);
        s.doc.endMark = a.endAfter;
        s.anchor = s.caret = a.at + static_cast<int>(a.after.text.size());
    } else {
        Touched(s, a.at, a.at + static_cast<int>(a.after.text.size()), static_cast<int>(a.before.text.size()));
        s.doc.Put(a.at, a.at + static_cast<int>(a.after.text.size()), a.before);
        s.doc.endMark = a.endBefore;
        s.anchor = std::clamp(a.anchorBefore, 0, s.doc.Length());
        s.caret = std::clamp(a.caretBefore, 0, s.doc.Length());
    }
    // The end of the text may have moved, so its new place is noted as well as the old one above.
    Touched(s, s.doc.Length(), s.doc.Length(), 0);
    // Moved to the other list before the parent is told, so a handler that asks EM_CANREDO or
    // EM_CANUNDO gets the right answer.
    to.push_back(std::move(a));
    s.insertion.reset();
    s.modified = true;
    Redraw(w, s);
    ScrollToCaret(w, s);
    NotifyChange(w);
    if (g_richEdits.Alive(w)) NotifySelection(w, s);
    return TRUE;
}

LRESULT SetUndoLimit(RichEditState& s, WPARAM limit)
{
    // Capped at 1048576, so that a huge value cannot turn negative as an int. The answer is the
    // limit now in force, which may be smaller than the one asked for.
    s.undoLimit = static_cast<int>(std::min<WPARAM>(limit, 1u << 20));
    while (static_cast<int>(s.undo.size()) > s.undoLimit) s.undo.pop_front();
    if (s.undoLimit == 0) s.redo.clear();
    return s.undoLimit;
}

// ---- Character and paragraph formats ----

bool RecordSizeIs(UINT size, std::initializer_list<size_t> sizes)
{
    // The size field tells which form of the structure the caller has. Any other value is refused,
    // because it decides how many bytes are read or written.
    for (size_t allowed : sizes) {
        if (size == allowed) return true;
    }
    return false;
}

// Applies the members of `in` that its mask names to a format.
CharFormat Merged(CharFormat f, const CHARFORMAT2W& in, bool extended)
{
    const DWORD m = in.dwMask;
    const DWORD effectBits = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK |
                             CFM_HIDDEN | CFM_SUBSCRIPT;
    // Bits outside the mask keep their value; those inside it come from the caller. For bold
    // italic text, a mask of CFM_BOLD with no effects set turns bold off and leaves italic on.
    f.effects = (f.effects & ~(m & effectBits)) | (in.dwEffects & m & effectBits);
    // The two cannot hold together, so superscript wins when both are asked for.
    if ((m & CFM_SUBSCRIPT) && (in.dwEffects & CFE_SUPERSCRIPT) && (in.dwEffects & CFE_SUBSCRIPT)) {
        f.effects &= ~CFE_SUBSCRIPT;
    }
    if (m & CFM_SIZE) f.height = std::clamp<LONG>(in.yHeight, 1, 32760);
    if (m & CFM_OFFSET) f.offset = std::clamp<LONG>(in.yOffset, -32760, 32760);
    if (m & CFM_COLOR) {
        if (in.dwEffects & CFE_AUTOCOLOR) {
            // The stored colour is left as it is. It has no effect while the automatic colour is
            // on, and comparisons ignore it too.
            f.effects |= CFE_AUTOCOLOR;
        } else {
            f.effects &= ~CFE_AUTOCOLOR;
            f.colour = in.crTextColor & 0xFFFFFF;
        }
    }
    if (m & CFM_CHARSET) f.charset = in.bCharSet;
    if (m & CFM_FACE) {
        // The caller's name need not end in a zero, so the search stops after LF_FACESIZE - 1
        // characters.
        size_t n = 0;
        while (n < LF_FACESIZE - 1 && in.szFaceName[n]) ++n;
        f.face.assign(in.szFaceName, n);
        f.pitchAndFamily = in.bPitchAndFamily;
    }
    // These members exist only in the longer structure. For a short one they are merely the zeros
    // of the copy and must not be taken for values.
    if (extended) {
        if (m & CFM_BACKCOLOR) {
            if (in.dwEffects & CFE_AUTOBACKCOLOR) {
                f.effects |= CFE_AUTOBACKCOLOR;
            } else {
                f.effects &= ~CFE_AUTOBACKCOLOR;
                f.backColour = in.crBackColor & 0xFFFFFF;
            }
        }
        if (m & CFM_WEIGHT) {
            f.weight = in.wWeight;
            // A weight also sets or clears the bold bit, with FW_BOLD as the border. A weight of 0
            // names none and leaves the bit alone.
            if (in.wWeight) f.effects = in.wWeight >= FW_BOLD ? f.effects | CFE_BOLD : f.effects & ~CFE_BOLD;
        }
        if (m & CFM_LCID) f.lcid = in.lcid;
    }
    return f;
}

void Describe(const CharFormat& f, CHARFORMAT2W& out, bool extended)
{
    // A caller with the short structure knows no background colour, so the bit about it is not
    // reported.
    out.dwEffects = f.effects & ~(extended ? 0u : static_cast<DWORD>(CFE_AUTOBACKCOLOR));
    out.yHeight = f.height;
    out.yOffset = f.offset;
    out.crTextColor = f.colour;
    out.bCharSet = f.charset;
    out.bPitchAndFamily = f.pitchAndFamily;
    std::fill(std::begin(out.szFaceName), std::end(out.szFaceName), u'\0');
    // At most LF_FACESIZE - 1 characters are copied over an array just filled with zeros, so the
    // name always ends in one.
    std::copy_n(f.face.data(), std::min<size_t>(f.face.size(), LF_FACESIZE - 1), out.szFaceName);
    if (!extended) return;
    // A stored weight of 0 means none was named, and the bold bit then decides between the two
    // usual weights.
    out.wWeight = f.weight ? f.weight : (f.effects & CFE_BOLD ? FW_BOLD : FW_NORMAL);
    out.crBackColor = f.backColour;
    out.lcid = f.lcid;
}

// The mask bits of the members that are the same in both formats.
DWORD SameMembers(const CharFormat& a, const CharFormat& b)
{
    DWORD same = 0;
    const DWORD bits[] = {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED, CFM_LINK, CFM_HIDDEN};
    for (DWORD bit : bits) {
        if ((a.effects & bit) == (b.effects & bit)) same |= bit;
    }
    if ((a.effects & CFM_SUBSCRIPT) == (b.effects & CFM_SUBSCRIPT)) same |= CFM_SUBSCRIPT;
    if (a.height == b.height) same |= CFM_SIZE;
    if (a.offset == b.offset) same |= CFM_OFFSET;
    // Two automatic colours are the same whatever colour values lie beneath them. An automatic and
    // an explicit colour always differ.
    if ((a.effects & CFE_AUTOCOLOR) == (b.effects & CFE_AUTOCOLOR) &&
        ((a.effects & CFE_AUTOCOLOR) || a.colour == b.colour)) {
        same |= CFM_COLOR;
    }
    if ((a.effects & CFE_AUTOBACKCOLOR) == (b.effects & CFE_AUTOBACKCOLOR) &&
        ((a.effects & CFE_AUTOBACKCOLOR) || a.backColour == b.backColour)) {
        same |= CFM_BACKCOLOR;
    }
    if (a.charset == b.charset) same |= CFM_CHARSET;
    if (a.face == b.face) same |= CFM_FACE;
    if (a.weight == b.weight) same |= CFM_WEIGHT;
    if (a.lcid == b.lcid) same |= CFM_LCID;
    return same;
}

constexpr DWORD kAllCharMembers = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK |
                                  CFM_HIDDEN | CFM_SUBSCRIPT | CFM_SIZE | CFM_OFFSET | CFM_COLOR | CFM_CHARSET |
                                  CFM_FACE;
// What the longer structure can describe. The short one is answered with the smaller set, so that
// it never reports a member it has no room for.
constexpr DWORD kAllChar2Members = kAllCharMembers | CFM_BACKCOLOR | CFM_WEIGHT | CFM_LCID;

// Changes the character format of [from, to) (and the end mark when asked)
// as one undoable change.
// Two formats that measure alike: a change between them needs no new
// layout (colours, underlines, strike-outs, links and protection are drawn
// over the same glyphs).
bool MeasuresAlike(const CharFormat& a, const CharFormat& b)
{
    constexpr DWORD kMeasuredEffects = CFE_BOLD | CFE_ITALIC | CFE_HIDDEN | CFE_SUBSCRIPT | CFE_SUPERSCRIPT;
    return (a.effects & kMeasuredEffects) == (b.effects & kMeasuredEffects) && a.height == b.height &&
           a.offset == b.offset && a.charset == b.charset && a.pitchAndFamily == b.pitchAndFamily &&
           a.face == b.face && a.weight == b.weight && a.lcid == b.lcid;
}

void AddRun(std::vector<SetRun>& runs, uint32_t set)
{
    // The sets 3, 3, 3, 5 become two runs, three of 3 and one of 5. Long stretches in one format
    // thus cost one entry instead of one per character.
    if (!runs.empty() && runs.back().set == set) ++runs.back().count;
    else runs.push_back({set, 1});
}

void FormatRange(HWND w, RichEditState& s, int from, int to, const CHARFORMAT2W& in, bool extended, bool endMark,
                 Record record)
{
    // The sets change in place; the text is not copied, for undo or
    // otherwise.
    from = std::clamp(from, 0, s.doc.Length());
    to = std::clamp(to, from, s.doc.Length());
    const bool keep = record != Record::NotUndoable && s.undoLimit > 0;
    Action action;
    action.at = from;
    action.formats = true;
    action.length = to - from;
    action.endBefore = s.doc.endMark;
    action.anchorBefore = s.anchor;
    action.caretBefore = s.caret;
    // Starts as a number that no set is expected to have, so the first character is always worked
    // out. After that the merge runs once per stretch of equal sets, not once per character.
    uint32_t last = 0xFFFFFFFF, mapped = 0;
    bool keepsLayout = true;
    for (int i = from; i < to; ++i) {
        uint32_t& set = s.doc.attributes[static_cast<size_t>(i)];
        if (set != last) {
            last = set;
            const CharFormat& before = s.doc.table.Char(set);
            const CharFormat after = Merged(before, in, extended);
            // One character that measures differently is enough to need a new layout. This last
            // use of `before` comes ahead of WithChar, which could add to the table that the
            // reference points into.
            keepsLayout = keepsLayout && MeasuresAlike(before, after);
            mapped = s.doc.table.WithChar(set, after);
        }
        // Both runs are noted before the character is overwritten below; afterwards its old set
        // would be lost.
        if (keep) {
            AddRun(action.setsBefore, set);
            AddRun(action.setsAfter, mapped);
        }
        set = mapped;
    }
    uint32_t end = s.doc.endMark;
    if (endMark) {
        const CharFormat& before = s.doc.table.Char(s.doc.endMark);
        const CharFormat after = Merged(before, in, extended);
        keepsLayout = keepsLayout && MeasuresAlike(before, after);
        end = s.doc.table.WithChar(s.doc.endMark, after);
    }
    // After a change of colour alone, for instance, the lines stand as they are and a redraw is
    // enough. This keeps colouring a long text cheap.
    if (!keepsLayout) Touched(s, from, to, to - from);
    if (end != s.doc.endMark) {
        s.doc.endMark = end;
        if (!keepsLayout) Touched(s, s.doc.Length(), s.doc.Length(), 0);
    }
    action.endAfter = s.doc.endMark;
    if (record == Record::NotUndoable) {
        s.undo.clear();
        s.redo.clear();
    } else {
        StopTyping(s);
        if (keep) Remember(s, std::move(action));
        else s.redo.clear();
    }
    s.modified = true;
    Redraw(w, s);
    // Comes last, because the parent's handler may destroy the window and `s` with it.
    NotifyChange(w);
}

LRESULT SetCharFormat(HWND w, RichEditState& s, WPARAM scope, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const CHARFORMAT2W*>(lParam);
    if (!in || !RecordSizeIs(in->cbSize, {sizeof(CHARFORMATW), sizeof(CHARFORMAT2W)})) return 0;
    // Zeroed and then filled with as many bytes as the caller's structure has. The short form is
    // the beginning of the long one, so the rest of the code handles one type, with `extended`
    // telling whether the tail counts.
    CHARFORMAT2W format{};
    std::memcpy(&format, in, in->cbSize);
    const bool extended = in->cbSize == sizeof(CHARFORMAT2W);
    // Tested first, so it wins when other scope bits are set as well. It includes the end mark,
    // and with it text typed later at the end.
    if (scope & SCF_ALL) {
        FormatRange(w, s, 0, s.doc.Length(), format, extended, true, Record::Undoable);
        return 1;
    }
    if (scope & (SCF_SELECTION | SCF_WORD)) {
        int from = SelectionStart(s), to = SelectionEnd(s);
        if (from == to && (scope & SCF_WORD)) {
            while (from > 0 && !std::u16string_view(u" \t\r").find(s.doc.text[static_cast<size_t>(from - 1)])) --from;
            while (to < s.doc.Length() && std::u16string_view(u" \t\r").find(s.doc.text[static_cast<size_t>(to)]) ==
                                              std::u16string_view::npos) {
                ++to;
            }
        }
        if (from == to) {
            // An empty selection: the format waits for the next character typed.
            const uint32_t base = TypingSet(s, from);
            // The text is not changed, so there is nothing to undo and no notice is sent. The
            // format is used by the next character typed and dropped as soon as the selection
            // moves.
            s.insertion = s.doc.table.WithChar(base, Merged(s.doc.table.Char(base), format, extended));
            if (from == s.doc.Length()) {
                // At the end of the text the end mark takes the format too, since it shapes the
                // last line. Its height may change with it, hence the new layout.
                s.doc.endMark = s.doc.table.WithChar(s.doc.endMark, s.doc.table.Char(*s.insertion));
                s.stale = true;
            }
            return 1;
        }
        // A selection that reaches the end of the text takes the end mark with it, so an appended
        // character looks like the ones before it.
        FormatRange(w, s, from, to, format, extended, to == s.doc.Length(), Record::Undoable);
        return 1;
    }
    // SCF_DEFAULT: the default format changes, and with it the text that
    // has the default format now.
    const CharFormat old = s.defaultFormat;
    // `old` is a copy, because the comparison below still needs the former default after this
    // line. No undo step, modified flag or notice to the parent goes with a change of the default
    // format.
    s.defaultFormat = Merged(old, format, extended);
    Piece piece = s.doc.Take(0, s.doc.Length());
    for (uint32_t& set : piece.attributes) {
        // The whole character format has to be equal. A character that differs from the old
        // default in a single member keeps everything it has.
        if (s.doc.table.Char(set) == old) set = s.doc.table.WithChar(set, s.defaultFormat);
    }
    uint32_t end = s.doc.endMark;
    if (s.doc.table.Char(end) == old) end = s.doc.table.WithChar(end, s.defaultFormat);
    s.doc.Put(0, s.doc.Length(), piece);
    s.doc.endMark = end;
    s.stale = true;
    Redraw(w, s);
    return 1;
}

LRESULT GetCharFormat(HWND w, RichEditState& s, WPARAM scope, LPARAM lParam)
{
    auto* out = reinterpret_cast<CHARFORMAT2W*>(lParam);
    if (!out || !RecordSizeIs(out->cbSize, {sizeof(CHARFORMATW), sizeof(CHARFORMAT2W)})) return 0;
    const bool extended = out->cbSize == sizeof(CHARFORMAT2W);
    const DWORD all = extended ? kAllChar2Members : kAllCharMembers;
    CHARFORMAT2W result{};
    result.cbSize = out->cbSize;
    // SCF_DEFAULT is 0, so it can be recognised only by comparing the whole value, not by testing
    // a bit.
    if (scope == SCF_DEFAULT) {
        Describe(s.defaultFormat, result, extended);
        result.dwMask = all;
    } else {
        const int from = SelectionStart(s), to = SelectionEnd(s);
        if (from == to) {
            Describe(s.doc.table.Char(TypingSet(s, from)), result, extended);
            result.dwMask = all;
        } else {
            const CharFormat& first = s.doc.table.Char(s.doc.attributes[static_cast<size_t>(from)]);
            // Starts with all members and loses those that differ from the first character. For
            // bold text followed by plain text of one size, CFM_BOLD drops out and CFM_SIZE stays.
            // The loop ends early when nothing is left in common.
            DWORD same = all;
            uint32_t last = s.doc.attributes[static_cast<size_t>(from)];
            for (int i = from + 1; i < to && same; ++i) {
                const uint32_t set = s.doc.attributes[static_cast<size_t>(i)];
                if (set == last) continue;
                last = set;
                same &= SameMembers(first, s.doc.table.Char(set));
            }
            // The values are those of the first character; a member whose mask bit is missing
            // varies within the selection.
            Describe(first, result, extended);
            result.dwMask = same;
        }
    }
    (void)w;
    // Copies only as much as the caller's structure holds, which for the short form leaves out the
    // tail.
    std::memcpy(out, &result, result.cbSize);
    return static_cast<LRESULT>(result.dwMask);
}

ParaFormat MergedPara(ParaFormat p, const PARAFORMAT2& in)
{
    const DWORD m = in.dwMask;
    // A bullet is the one kind of numbering that is kept; any other value turns it off.
    if (m & PFM_NUMBERING) p.numbering = in.wNumbering == PFN_BULLET ? PFN_BULLET : 0;
    if (m & PFM_OFFSETINDENT) {
        // A relative move takes precedence over an absolute indent. The sum is made in 64 bits so
        // that it cannot overflow before it is clamped: 720 moved by -1000 ends at 0.
        const long long moved = static_cast<long long>(p.startIndent) + in.dxStartIndent;
        p.startIndent = static_cast<LONG>(std::clamp<long long>(moved, 0, 1 << 24));
    } else if (m & PFM_STARTINDENT) {
        p.startIndent = std::clamp<LONG>(in.dxStartIndent, 0, 1 << 24);
    }
    if (m & PFM_RIGHTINDENT) p.rightIndent = std::clamp<LONG>(in.dxRightIndent, 0, 1 << 24);
    if (m & PFM_OFFSET) p.offset = std::clamp<LONG>(in.dxOffset, -(1 << 24), 1 << 24);
    if (m & PFM_ALIGNMENT) {
        // An alignment outside the known range is passed over and the paragraph keeps its own.
        if (in.wAlignment >= PFA_LEFT && in.wAlignment <= PFA_JUSTIFY) p.alignment = in.wAlignment;
    }
    if (m & PFM_TABSTOPS) {
        // The count comes from the caller, while the array has MAX_TAB_STOPS entries. Without the
        // clamp, the copy could read past its end.
        const int n = std::clamp<int>(in.cTabCount, 0, MAX_TAB_STOPS);
        p.tabs.assign(in.rgxTabs, in.rgxTabs + n);
        for (LONG& t : p.tabs) t &= 0x00FFFFFF; // the top byte holds a tab's kind
    }
    if (m & PFM_RTLPARA) p.rightToLeft = (in.wEffects & PFE_RTLPARA) != 0;
    return p;
}

LRESULT SetParaFormat(HWND w, RichEditState& s, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const PARAFORMAT2*>(lParam);
    if (!in || !RecordSizeIs(in->cbSize, {sizeof(PARAFORMAT), sizeof(PARAFORMAT2)})) return 0;
    PARAFORMAT2 format{};
    std::memcpy(&format, in, in->cbSize);
    // The range grows to whole paragraphs, since a paragraph has one format. An empty selection
    // still covers the paragraph that the caret is in.
    const int from = s.doc.ParagraphStart(SelectionStart(s));
    const int lastEnd = s.doc.ParagraphEnd(SelectionEnd(s));
    const int to = std::min(s.doc.Length(), lastEnd + 1); // the CR included
    Piece piece = s.doc.Take(from, to);
    // Written to each character, not just to the CR, so that all sets of a paragraph agree. The
    // character part of each set is untouched.
    for (uint32_t& set : piece.attributes) set = s.doc.table.WithPara(set, MergedPara(s.doc.table.Para(set), format));
    std::optional<uint32_t> end;
    // The last paragraph has no CR to carry its format, so the end mark has to be changed as well.
    if (lastEnd == s.doc.Length()) {
        end = s.doc.table.WithPara(s.doc.endMark, MergedPara(s.doc.table.Para(s.doc.endMark), format));
    }
    Change(w, s, from, to, piece, Record::Undoable, end);
    NotifyChange(w);
    return 1;
}

void DescribePara(const ParaFormat& p, PARAFORMAT2& out)
{
    out.wNumbering = p.numbering;
    out.wEffects = p.rightToLeft ? PFE_RTLPARA : 0;
    out.dxStartIndent = p.startIndent;
    out.dxRightIndent = p.rightIndent;
    out.dxOffset = p.offset;
    out.wAlignment = p.alignment;
    out.cTabCount = static_cast<SHORT>(p.tabs.size());
    std::fill(std::begin(out.rgxTabs), std::end(out.rgxTabs), 0);
    std::copy(p.tabs.begin(), p.tabs.end(), out.rgxTabs);
}

LRESULT GetParaFormat(HWND, RichEditState& s, LPARAM lParam)
{
    auto* out = reinterpret_cast<PARAFORMAT2*>(lParam);
    if (!out || !RecordSizeIs(out->cbSize, {sizeof(PARAFORMAT), sizeof(PARAFORMAT2)})) return 0;
    PARAFORMAT2 result{};
    result.cbSize = out->cbSize;
    const DWORD all = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_TABSTOPS | PFM_NUMBERING |
                      PFM_RTLPARA;
    int at = SelectionStart(s);
    // Each paragraph is judged by the set at its end, the place where TypingSet reads it too.
    const ParaFormat first = s.doc.table.Para(s.doc.At(s.doc.ParagraphEnd(at)));
    DWORD same = all;
    for (;;) {
        const int end = s.doc.ParagraphEnd(at);
        const ParaFormat& p = s.doc.table.Para(s.doc.At(end));
        if (p.startIndent != first.startIndent) same &= ~PFM_STARTINDENT;
        if (p.rightIndent != first.rightIndent) same &= ~PFM_RIGHTINDENT;
        if (p.offset != first.offset) same &= ~PFM_OFFSET;
        if (p.alignment != first.alignment) same &= ~PFM_ALIGNMENT;
        if (p.tabs != first.tabs) same &= ~PFM_TABSTOPS;
        if (p.numbering != first.numbering) same &= ~PFM_NUMBERING;
        if (p.rightToLeft != first.rightToLeft) same &= ~PFM_RTLPARA;
        // A selection that ends right after a CR counts the next paragraph too. In "ab", CR, "cd"
        // with [0, 3) selected, the first end is 2, so the walk goes on to 3. SetParaFormat covers
        // the same paragraphs.
        if (end >= SelectionEnd(s) || end >= s.doc.Length()) break;
        at = end + 1;
    }
    DescribePara(first, result);
    result.dwMask = same;
    std::memcpy(out, &result, result.cbSize);
    return static_cast<LRESULT>(same);
}

// ---- Clipboard ----

UINT RtfFormat()
{
    // Registered once, on first use. Programs that register the same name get the same number,
    // which lets them exchange RTF.
    static const UINT format = RegisterClipboardFormatW(u"Rich Text Format");
    return format;
}

HGLOBAL Block(const void* data, size_t bytes)
{
    // The clipboard takes only movable blocks. The caller owns the result until the clipboard has
    // accepted it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block) return nullptr;
    void* to = GlobalLock(block);
    if (!to) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(to, data, bytes);
    GlobalUnlock(block);
    return block;
}

LRESULT Copy(HWND w, RichEditState& s)
{
    const int from = SelectionStart(s), to = SelectionEnd(s);
    if (from == to) return 0;
    // Both forms are made before the clipboard is opened. They can run out of memory and throw,
    // and the clipboard would then stay open and shut out other programs.
    std::u16string text = PlainText(s, from, to, true);
    const std::string rtf = WriteRtf(s.doc, from, to);
    if (!OpenClipboard(w)) return 0;
    EmptyClipboard();
    if (HGLOBAL block = Block(text.c_str(), (text.size() + 1) * sizeof(char16_t))) {
        // On success the system owns the block and it must not be freed here; only a refused one
        // is still ours.
        if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
    }
    if (HGLOBAL block = Block(rtf.c_str(), rtf.size() + 1)) {
        if (!SetClipboardData(RtfFormat(), block)) GlobalFree(block);
    }
    CloseClipboard();
    return 0;
}

bool ReadOnly(HWND w)
{
    return (Style(w) & ES_READONLY) != 0;
}

// The clipboard's content in one format, read no further than its block.
std::optional<std::string> ClipboardBytes(HWND w, UINT format)
{
    if (!OpenClipboard(w)) return std::nullopt;
    std::optional<std::string> bytes;
    if (HANDLE block = GetClipboardData(format)) {
        if (const auto* from = static_cast<const char*>(GlobalLock(block))) {
            // The block may be larger than what was put in it, so callers that expect text cut the
            // result at its first zero. The handle belongs to the clipboard and is not freed.
            bytes.emplace(from, GlobalSize(block));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return bytes;
}

LRESULT Paste(HWND w, RichEditState& s, UINT format)
{
    if (ReadOnly(w)) return 0;
    // Format 0 asks for the best there is: RTF when it is offered, otherwise Unicode text. Naming
    // RTF when none is available ends in the test below and pastes nothing.
    const bool rich = (format == 0 || format == RtfFormat()) && IsClipboardFormatAvailable(RtfFormat());
    if (rich) {
        std::optional<std::string> rtf = ClipboardBytes(w, RtfFormat());
        if (!rtf) return 0;
        const size_t zero = rtf->find('\0');
        if (zero != std::string::npos) rtf->resize(zero);
        SetRtf(w, s, *rtf, true, Record::Undoable);
        return 0;
    }
    if (format != 0 && format != CF_UNICODETEXT && format != CF_TEXT) return 0;
    if (format == CF_TEXT && IsClipboardFormatAvailable(CF_TEXT)) {
        std::optional<std::string> bytes = ClipboardBytes(w, CF_TEXT);
        if (!bytes) return 0;
        const size_t zero = bytes->find('\0');
        if (zero != std::string::npos) bytes->resize(zero);
        InsertPlain(w, s, Widen(*bytes, CP_ACP), Record::Undoable);
        return 0;
    }
    std::optional<std::string> bytes = ClipboardBytes(w, CF_UNICODETEXT);
    if (!bytes) return 0;
    // An odd byte at the end is dropped by the division, so the text never reads past the block.
    std::u16string text(reinterpret_cast<const char16_t*>(bytes->data()), bytes->size() / sizeof(char16_t));
    const size_t zero = text.find(u'\0');
    if (zero != std::u16string::npos) text.resize(zero);
    InsertPlain(w, s, std::move(text), Record::Undoable);
    return 0;
}

LRESULT CanPaste(HWND w, WPARAM format)
{
    if (ReadOnly(w)) return FALSE;
    if (format == 0) {
        return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT) ||
               IsClipboardFormatAvailable(RtfFormat());
    }
    if (format == CF_UNICODETEXT || format == CF_TEXT || format == RtfFormat()) {
        return IsClipboardFormatAvailable(static_cast<UINT>(format));
    }
    return FALSE;
}

// ---- Keys and mouse ----

bool IsWordCharacter(char16_t c)
{
    // Punctuation counts as part of a word. The same rule serves word movement, double clicks and
    // the whole-word search, so a change here reaches all three.
    return !(c == u' ' || c == u'\t' || c == u'\r' || c == kLineBreak || c == kObjectCharacter);
}

int WordLeft(const RichEditState& s, int pos)
{
    // First over the gap, then over the word. In "one two", position 4 goes back over the space to
    // 3 and on to 0, while 7 goes to 4.
    const std::u16string& t = s.doc.text;
    while (pos > 0 && !IsWordCharacter(t[static_cast<size_t>(pos - 1)])) --pos;
    while (pos > 0 && IsWordCharacter(t[static_cast<size_t>(pos - 1)])) --pos;
    return pos;
}

int WordRight(const RichEditState& s, int pos)
{
    // The word comes first here and the gap after it, so from 0 in "one two" it stops at 4, the
    // start of the next word, not at the end of this one.
    const std::u16string& t = s.doc.text;
    const int n = s.doc.Length();
    while (pos < n && IsWordCharacter(t[static_cast<size_t>(pos)])) ++pos;
    while (pos < n && !IsWordCharacter(t[static_cast<size_t>(pos)])) ++pos;
    return pos;
}

// Steps over a surrogate pair as one character.
int Prev(const RichEditState& s, int pos)
{
    if (pos <= 0) return 0;
    --pos;
    // Both halves must be there and in order. A lone half counts as a character by itself, so that
    // the caret can always move past it.
    if (pos > 0 && (s.doc.text[static_cast<size_t>(pos)] & 0xFC00) == 0xDC00 &&
        (s.doc.text[static_cast<size_t>(pos - 1)] & 0xFC00) == 0xD800) {
        --pos;
    }
    return pos;
}

int Next(const RichEditState& s, int pos)
{
    const int n = s.doc.Length();
    if (pos >= n) return n;
    ++pos;
    if (pos < n && (s.doc.text[static_cast<size_t>(pos)] & 0xFC00) == 0xDC00 &&
        (s.doc.text[static_cast<size_t>(pos - 1)] & 0xFC00) == 0xD800) {
        ++pos;
    }
    return pos;
}

void MoveTo(HWND w, RichEditState& s, int pos, bool extend)
{
    // Ends the run of typing even if the caret does not really move, so the next key starts a new
    // undo step.
    StopTyping(s);
    Select(w, s, extend ? s.anchor : pos, pos);
    ScrollToCaret(w, s);
}

void Erase(HWND w, RichEditState& s, int from, int to)
{
    if (from >= to || ReadOnly(w)) return;
    // The range is set directly, without Select, so the parent hears no notice for a selection
    // that exists just for this step. The change records it, and undo therefore brings the text
    // back selected.
    s.anchor = from;
    s.caret = to;
    InsertPlain(w, s, u"", Record::Undoable);
}

int LineStep(HWND w, RichEditState& s, int by)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    if (lines.empty()) return 0;
    // Up and down keep the caret's height in pixels, not its column: the position nearest to its
    // present x is taken on the target line. That x is read afresh for each step, so a short line
    // on the way pulls the caret in.
    const POINT p = PointOf(w, s, s.caret);
    const int target = std::clamp(LineOf(w, s, s.caret) + by, 0, static_cast<int>(lines.size()) - 1);
    const RECT fr = FormatRect(w, s);
    return PositionAt(w, s, p.x, fr.top + lines[static_cast<size_t>(target)].top - s.yScroll);
}

LRESULT KeyDown(HWND w, RichEditState& s, WPARAM key)
{
    const bool shift = KeyIsDown(VK_SHIFT), ctrl = KeyIsDown(VK_CONTROL);
    const std::vector<Line>& lines = LinesOf(w, s);
    switch (key) {
    // Left and Right collapse a selection to its end on that side.
    case VK_LEFT: {
        const bool collapse = !shift && s.anchor != s.caret;
        // Ctrl wins over collapsing. With a selection, plain Left goes to its start without a
        // further step; with Shift the anchor stays and the caret end moves.
        MoveTo(w, s, ctrl ? WordLeft(s, s.caret) : collapse ? SelectionStart(s) : Prev(s, s.caret), shift);
        break;
    }
    case VK_RIGHT: {
        const bool collapse = !shift && s.anchor != s.caret;
        MoveTo(w, s, ctrl ? WordRight(s, s.caret) : collapse ? SelectionEnd(s) : Next(s, s.caret), shift);
        break;
    }
    case VK_UP: MoveTo(w, s, LineStep(w, s, -1), shift); break;
    case VK_DOWN: MoveTo(w, s, LineStep(w, s, 1), shift); break;
    case VK_PRIOR:
    case VK_NEXT: {
        const RECT fr = FormatRect(w, s);
        const int lineHeight = std::max(1, lines.empty() ? 16 : lines[0].height);
        // A page is counted in lines of the first line's height, an estimate where lines differ.
        // It is at least one line, so the key still does something in a very low window.
        const int page = std::max(1, static_cast<int>(fr.bottom - fr.top) / lineHeight);
        MoveTo(w, s, LineStep(w, s, key == VK_PRIOR ? -page : page), shift);
        break;
    }
    case VK_HOME:
        MoveTo(w, s, ctrl || lines.empty() ? 0 : lines[static_cast<size_t>(LineOf(w, s, s.caret))].start, shift);
        break;
    case VK_END:
        MoveTo(w, s, ctrl || lines.empty() ? s.doc.Length() : lines[static_cast<size_t>(LineOf(w, s, s.caret))].end,
               shift);
        break;
    case VK_DELETE:
        if (shift) {
            // Shift+Delete cuts. In a read-only control the copy is still made, and Erase then
            // declines to remove anything.
            Copy(w, s);
            Erase(w, s, SelectionStart(s), SelectionEnd(s));
        } else if (s.anchor != s.caret) {
            Erase(w, s, SelectionStart(s), SelectionEnd(s));
        } else {
            Erase(w, s, s.caret, ctrl ? WordRight(s, s.caret) : Next(s, s.caret));
        }
        break;
    case VK_INSERT:
        if (shift) Paste(w, s, 0);
        else if (ctrl) Copy(w, s);
        else {
            s.overtype = !s.overtype;
            PlaceCaret(w, s);
        }
        break;
    default: return DefWindowProcW(w, WM_KEYDOWN, key, 0);
    }
    return 0;
}

LRESULT Character(HWND w, RichEditState& s, WPARAM wParam)
{
    const auto c = static_cast<char16_t>(wParam);
    switch (c) {
    case 0x01: Select(w, s, 0, s.doc.Length()); return 0;  // Ctrl+A
    case 0x03: return Copy(w, s);                          // Ctrl+C
    case 0x16: return Paste(w, s, 0);                      // Ctrl+V
    case 0x18:                                             // Ctrl+X
        if (ReadOnly(w)) return 0;
        Copy(w, s);
        Erase(w, s, SelectionStart(s), SelectionEnd(s));
        return 0;
    // The comma drops Undo's answer, since a key message is answered with 0 whether or not there
    // was something to undo.
    case 0x1A: return Undo(w, s, false), 0;  // Ctrl+Z
    case 0x19: return Undo(w, s, true), 0;   // Ctrl+Y
    case 0x08:                               // Backspace
        if (s.anchor != s.caret) Erase(w, s, SelectionStart(s), SelectionEnd(s));
        else Erase(w, s, KeyIsDown(VK_CONTROL) ? WordLeft(s, s.caret) : Prev(s, s.caret), s.caret);
        return 0;
    // Ctrl+Backspace arrives as this character and removes the word before the caret.
    case 0x7F: Erase(w, s, WordLeft(s, s.caret), s.caret); return 0;
    case u'\r':
    case u'\n':
        if (!IsMultiLine(w)) return 0;
        break;
    default:
        // Other control characters come from Ctrl with a letter and are no text. Tab is the one
        // that is let through.
        if (c < 0x20 && c != u'\t') return 0;
        break;
    }
    if (ReadOnly(w)) return 0;
    // Overtype replaces the character under the caret, never a paragraph end.
    if (s.overtype && s.anchor == s.caret && c != u'\r' && s.caret < s.doc.Length() &&
        s.doc.text[static_cast<size_t>(s.caret)] != u'\r') {
        // Overtype works by selecting the next character, which InsertPlain then replaces. Next
        // takes a surrogate pair whole, so half of one is never left behind.
        s.caret = Next(s, s.caret);
    }
    InsertPlain(w, s, std::u16string(1, c == u'\n' ? u'\r' : c), Record::Typing);
    return 0;
}

LRESULT MouseDown(HWND w, RichEditState& s, WPARAM keys, LPARAM lParam)
{
    // The focus comes first because the caret is placed by the move below, and PlaceCaret does
    // nothing without it.
    if (GetFocus() != w) SetFocus(w);
    const int pos = PositionAt(w, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    MoveTo(w, s, pos, (keys & MK_SHIFT) != 0);
    s.dragging = true;
    // With the mouse captured, moves keep coming when it leaves the window, and so does the
    // release of the button, which ends the dragging.
    SetCapture(w);
    return 0;
}

LRESULT MouseMove(HWND w, RichEditState& s, LPARAM lParam)
{
    if (!s.dragging) return 0;
    const int pos = PositionAt(w, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    Select(w, s, s.anchor, pos);
    ScrollToCaret(w, s);
    return 0;
}

LRESULT MouseUp(HWND w, RichEditState& s)
{
    if (s.dragging) {
        // Cleared before the capture is let go, since letting go sends WM_CAPTURECHANGED back into
        // this control.
        s.dragging = false;
        if (GetCapture() == w) ReleaseCapture();
    }
    return 0;
}

LRESULT DoubleClick(HWND w, RichEditState& s, LPARAM lParam)
{
    const int pos = PositionAt(w, s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // Grows both ways from the position clicked. Between two separators neither side can grow, and
    // the result is an empty selection. The space after a word is not taken in.
    int from = pos, to = pos;
    while (from > 0 && IsWordCharacter(s.doc.text[static_cast<size_t>(from - 1)])) --from;
    while (to < s.doc.Length() && IsWordCharacter(s.doc.text[static_cast<size_t>(to)])) ++to;
    Select(w, s, from, to);
    return 0;
}

LRESULT FocusChanged(HWND w, RichEditState& s, bool focused)
{
    // Set before anything else, because PlaceCaret checks it.
    s.focused = focused;
    if (focused) {
        PlaceCaret(w, s);
    } else {
        s.dragging = false;
        if (GetCapture() == w) ReleaseCapture();
        DestroyCaret();
    }
    Redraw(w, s);
    Command(w, focused ? EN_SETFOCUS : EN_KILLFOCUS);
    return 0;
}

LRESULT DlgCode(HWND w, LPARAM lParam)
{
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (!IsMultiLine(w)) return code;
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    // A dialog passes the message it is asking about. Tab without Ctrl, Escape, and Enter without
    // ES_WANTRETURN are left to the dialog, so they still change the focus or press its buttons;
    // the other keys go to the control.
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR)) {
        const bool isKey = msg->message == WM_KEYDOWN;
        const WPARAM k = msg->wParam;
        if ((k == (isKey ? VK_TAB : u'\t')) && !KeyIsDown(VK_CONTROL)) return code;
        if (k == (isKey ? VK_ESCAPE : 0x1B)) return code;
        if (k == (isKey ? VK_RETURN : u'\r') && !(Style(w) & ES_WANTRETURN)) return code;
    }
    return code | DLGC_WANTALLKEYS;
}

// ---- Scrolling ----

void ScrollTo(HWND w, RichEditState& s, int y, int x)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    const RECT fr = FormatRect(w, s);
    // The furthest offset shows the last line at the bottom edge: 300 pixels of text in a view of
    // 100 gives 200. Text shorter than the view gives 0. Sideways there is only the lower bound.
    const int maxY = std::max(0, TotalHeight(lines) - static_cast<int>(fr.bottom - fr.top));
    y = std::clamp(y, 0, std::max(maxY, 0));
    x = std::max(0, x);
    if (y == s.yScroll && x == s.xScroll) return;
    s.yScroll = y;
    s.xScroll = x;
    UpdateScrollBars(w, s);
    Redraw(w, s);
    PlaceCaret(w, s);
}

int FirstVisibleLine(HWND w, RichEditState& s)
{
    return static_cast<int>(LineAtHeight(LinesOf(w, s), s.yScroll));
}

LRESULT ScrollLines(HWND w, RichEditState& s, int by)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    if (lines.empty()) return 0;
    // Works from the top line in view, even when just a part of it shows, and brings the target
    // line's top to the edge of the view. ScrollTo may stop earlier at the end of the text.
    const int target = std::clamp(FirstVisibleLine(w, s) + by, 0, static_cast<int>(lines.size()) - 1);
    ScrollTo(w, s, lines[static_cast<size_t>(target)].top, s.xScroll);
    return TRUE;
}

LRESULT VerticalScroll(HWND w, RichEditState& s, WPARAM wParam)
{
    const RECT fr = FormatRect(w, s);
    const int page = std::max(1, static_cast<int>(fr.bottom - fr.top));
    switch (LOWORD(wParam)) {
    case kLineUp: ScrollLines(w, s, -1); break;
    case kLineDown: ScrollLines(w, s, 1); break;
    case kPageUp: ScrollTo(w, s, s.yScroll - page, s.xScroll); break;
    case kPageDown: ScrollTo(w, s, s.yScroll + page, s.xScroll); break;
    case kThumbPosition:
    // The thumb position comes in 16 bits, so it can name offsets up to 65535 pixels. Longer
    // layouts are reached by line, by page or with the bottom code.
    case kThumbTrack: ScrollTo(w, s, HIWORD(wParam), s.xScroll); break;
    case kTop: ScrollTo(w, s, 0, s.xScroll); break;
    case kBottom: ScrollTo(w, s, TotalHeight(LinesOf(w, s)), s.xScroll); break;
    default: break;
    }
    return 0;
}

LRESULT HorizontalScroll(HWND w, RichEditState& s, WPARAM wParam)
{
    const RECT fr = FormatRect(w, s);
    const int page = std::max(1, Width(fr));
    int x = s.xScroll;
    switch (LOWORD(wParam)) {
    // A step sideways is a fixed 8 pixels, whatever the font; EM_LINESCROLL uses the same measure
    // for its columns.
    case kLineUp: x -= 8; break;
    case kLineDown: x += 8; break;
    case kPageUp: x -= page; break;
    case kPageDown: x += page; break;
    case kThumbPosition:
    case kThumbTrack: x = HIWORD(wParam); break;
    case kTop: x = 0; break;
    default: break;
    }
    ScrollTo(w, s, s.yScroll, x);
    return 0;
}

// ---- Text messages ----

LRESULT GetText(HWND w, RichEditState& s, WPARAM size, LPARAM lParam)
{
    if (!lParam || size == 0) return 0;
    const std::u16string text = PlainText(s, 0, s.doc.Length(), false);
    if (s.ansi) {
        const std::string bytes = Narrow(text, CP_ACP);
        // The size given includes the terminating zero, so one less is copied. In the 8-bit
        // control both count bytes, and a character of several bytes may be cut at the end.
        const size_t n = std::min(bytes.size(), static_cast<size_t>(size) - 1);
        auto* to = reinterpret_cast<char*>(lParam);
        std::copy_n(bytes.data(), n, to);
        to[n] = 0;
        return static_cast<LRESULT>(n);
    }
    (void)w;
    const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    auto* to = reinterpret_cast<char16_t*>(lParam);
    std::copy_n(text.data(), n, to);
    to[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT SetText(HWND w, RichEditState& s, LPARAM lParam)
{
    if (s.ansi) {
        const char* bytes = reinterpret_cast<const char*>(lParam);
        const std::string_view text = bytes ? std::string_view(bytes) : std::string_view();
        if (IsRtf(text)) SetRtf(w, s, text, false, Record::NotUndoable);
        else SetContent(w, s, Widen(text, CP_ACP), false, Record::NotUndoable);
        return TRUE;
    }
    const auto* chars = reinterpret_cast<const char16_t*>(lParam);
    const std::u16string_view text = chars ? std::u16string_view(chars) : std::u16string_view();
    // Compares the first five characters with "{\rtf" and takes the letters in either case, as
    // setting bit 0x20 makes capitals small. RTF is 8-bit text, so it is narrowed before it is
    // read.
    if (text.size() >= 5 && text.substr(0, 2) == u"{\\" && (text[2] | 0x20) == u'r' && (text[3] | 0x20) == u't' &&
        (text[4] | 0x20) == u'f') {
        SetRtf(w, s, Narrow(text, CP_ACP), false, Record::NotUndoable);
    } else {
        SetContent(w, s, text, false, Record::NotUndoable);
    }
    return TRUE;
}

LRESULT SetTextEx(HWND w, RichEditState& s, WPARAM wParam, LPARAM lParam)
{
    const auto* how = reinterpret_cast<const SETTEXTEX*>(wParam);
    if (!how) return 0;
    const bool selection = (how->flags & ST_SELECTION) != 0;
    // Whole content normally empties the undo history. Replacing the selection can always be
    // undone, whether or not ST_KEEPUNDO is given.
    const Record record = (how->flags & ST_KEEPUNDO) || selection ? Record::Undoable : Record::NotUndoable;
    if (how->codepage == 1200) {
        const auto* chars = reinterpret_cast<const char16_t*>(lParam);
        const std::u16string_view text = chars ? std::u16string_view(chars) : std::u16string_view();
        // Just the first five characters are narrowed for the test, which spares a long plain text
        // a full conversion.
        const std::string narrow = text.substr(0, 5).size() == 5 ? Narrow(text.substr(0, 5), 1252) : std::string();
        if (IsRtf(narrow)) SetRtf(w, s, Narrow(text, 1252), selection, record);
        else SetContent(w, s, text, selection, record);
        return 1;
    }
    const char* bytes = reinterpret_cast<const char*>(lParam);
    const std::string_view text = bytes ? std::string_view(bytes) : std::string_view();
    if (IsRtf(text)) SetRtf(w, s, text, selection, record);
    else SetContent(w, s, Widen(text, how->codepage), selection, record);
    return 1;
}

LRESULT GetTextEx(HWND, RichEditState& s, WPARAM wParam, LPARAM lParam)
{
    const auto* how = reinterpret_cast<const GETTEXTEX*>(wParam);
    if (!how || !lParam || how->cb == 0) return 0;
    const bool selection = (how->flags & GT_SELECTION) != 0;
    const int first = selection ? SelectionStart(s) : 0, last = selection ? SelectionEnd(s) : s.doc.Length();
    const bool crlf = (how->flags & GT_USECRLF) != 0;
    if (how->codepage == 1200 && !crlf) {
        // Straight from the text, which a long text is spared a copy of.
        const size_t room = how->cb / sizeof(char16_t);
        if (room == 0) return 0;
        const size_t n = std::min(static_cast<size_t>(last - first), room - 1);
        auto* out = reinterpret_cast<char16_t*>(lParam);
        std::copy_n(s.doc.text.data() + first, n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    const std::u16string text = PlainText(s, first, last, crlf);
    if (how->codepage == 1200) {
        const size_t room = how->cb / sizeof(char16_t);
        if (room == 0) return 0;
        const size_t n = std::min(text.size(), room - 1);
        auto* to = reinterpret_cast<char16_t*>(lParam);
        std::copy_n(text.data(), n, to);
        to[n] = 0;
        return static_cast<LRESULT>(n);
    }
    const std::string bytes = Narrow(text, how->codepage, how->lpDefaultChar, how->lpUsedDefChar);
    // One byte is kept for the zero, and the zero counts as one byte whatever the code page.
    const size_t n = std::min(bytes.size(), static_cast<size_t>(how->cb) - 1);
    auto* to = reinterpret_cast<char*>(lParam);
    std::copy_n(bytes.data(), n, to);
    to[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT GetTextLengthEx(RichEditState& s, WPARAM wParam)
{
    const auto* how = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
    if (!how) return E_INVALIDARG;
    const bool crlf = (how->flags & GTL_USECRLF) != 0;
    const std::u16string text = PlainText(s, 0, s.doc.Length(), crlf);
    // Bytes in another code page can be counted only by converting. For "a", CR, "b" with
    // GTL_USECRLF, the answer is 4 characters, or 8 bytes in code page 1200.
    if ((how->flags & GTL_NUMBYTES) && how->codepage != 1200) {
        return static_cast<LRESULT>(Narrow(text, how->codepage).size());
    }
    if (how->flags & GTL_NUMBYTES) return static_cast<LRESULT>(text.size() * 2);
    return static_cast<LRESULT>(text.size());
}

LRESULT GetTextRange(RichEditState& s, LPARAM lParam)
{
    auto* range = reinterpret_cast<TEXTRANGEW*>(lParam);
    if (!range || !range->lpstrText) return 0;
    const int n = s.doc.Length();
    int from = std::clamp<LONG>(range->chrg.cpMin, 0, n);
    // A negative end means the end of the text. The caller's buffer must have room for the whole
    // range and a zero, because the structure carries no size to check against.
    int to = range->chrg.cpMax < 0 ? n : std::clamp<LONG>(range->chrg.cpMax, from, n);
    const std::u16string text = PlainText(s, from, to, false);
    std::copy(text.begin(), text.end(), range->lpstrText);
    range->lpstrText[text.size()] = 0;
    return static_cast<LRESULT>(text.size());
}

LRESULT GetSelText(RichEditState& s, LPARAM lParam)
{
    auto* to = reinterpret_cast<char16_t*>(lParam);
    if (!to) return 0;
    const std::u16string text = PlainText(s, SelectionStart(s), SelectionEnd(s), false);
    // Nothing here tells how large the buffer is. The caller has to ask for the selection first
    // and allow one character more than its length.
    std::copy(text.begin(), text.end(), to);
    to[text.size()] = 0;
    return static_cast<LRESULT>(text.size());
}

char16_t Folded(char16_t c)
{
    char16_t folded = c;
    // Works on one UTF-16 unit at a time, so a comparison never changes the length of the text,
    // and characters made of a surrogate pair are not folded.
    CharLowerBuffW(reinterpret_cast<LPWSTR>(&folded), 1);
    return folded;
}

LRESULT FindText(RichEditState& s, WPARAM flags, LPARAM lParam, bool extended)
{
    auto* find = reinterpret_cast<FINDTEXTEXW*>(lParam);
    if (!find || !find->lpstrText) return -1;
    const std::u16string_view what(find->lpstrText);
    const int n = s.doc.Length();
    const bool down = (flags & FR_DOWN) != 0;
    const bool matchCase = (flags & FR_MATCHCASE) != 0;
    const bool wholeWord = (flags & FR_WHOLEWORD) != 0;
    int from = std::clamp<LONG>(find->chrg.cpMin, 0, n);
    // An open end depends on the direction: searching down it is the end of the text, searching up
    // it is the start.
    int to = find->chrg.cpMax < 0 ? (down ? n : 0) : std::clamp<LONG>(find->chrg.cpMax, 0, n);
    const int length = static_cast<int>(what.size());
    auto matches = [&](int at) {
        if (at < 0 || at + length > n) return false;
        for (int i = 0; i < length; ++i) {
            const char16_t a = s.doc.text[static_cast<size_t>(at + i)], b = what[static_cast<size_t>(i)];
            if (a != b && (matchCase || Folded(a) != Folded(b))) return false;
        }
        if (wholeWord) {
            // Beyond either end of the text a space is assumed, so a word at the very start or end
            // still counts as whole. The neighbour matters only where the searched text itself has
            // a word character at that edge.
            const auto before = at > 0 ? s.doc.text[static_cast<size_t>(at - 1)] : u' ';
            const auto after = at + length < n ? s.doc.text[static_cast<size_t>(at + length)] : u' ';
            if (IsWordCharacter(before) && IsWordCharacter(what.front())) return false;
            if (IsWordCharacter(after) && IsWordCharacter(what.back())) return false;
        }
        return true;
    };
    int found = -1;
    if (length > 0) {
        if (down) {
            // The whole match must lie before `to`, not merely its first character.
            for (int at = from; at + length <= to; ++at) {
                if (matches(at)) {
                    found = at;
                    break;
                }
            }
        } else {
            // Upwards a match has to end at or before the starting point. From 10 with 3
            // characters the first place tried is 7, so repeating the search from the start of a
            // match finds the one before it.
            for (int at = std::min(from, n) - length; at >= to; --at) {
                if (matches(at)) {
                    found = at;
                    break;
                }
            }
        }
    }
    // The field exists only in the extended structure. For the plain one this write would go past
    // the caller's memory.
    if (extended) find->chrgText = found < 0 ? CHARRANGE{-1, -1} : CHARRANGE{found, found + length};
    return found;
}

// ---- Streams ----

LRESULT StreamIn(HWND w, RichEditState& s, WPARAM format, LPARAM lParam)
{
    auto* stream = reinterpret_cast<EDITSTREAM*>(lParam);
    if (!stream || !stream->pfnCallback) return 0;
    stream->dwError = 0;
    std::string bytes;
    std::vector<BYTE> buffer(kStreamPiece);
    for (;;) {
        LONG done = 0;
        const DWORD error = stream->pfnCallback(stream->dwCookie, buffer.data(), kStreamPiece, &done);
        if (error != 0) {
            stream->dwError = error;
            break;
        }
        if (done <= 0) break;
        // The count is the callback's word. It is held to the size of the buffer, so a wrong
        // number cannot make this read past it.
        bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(std::min(done, kStreamPiece)));
    }
    // The content changes only when the whole stream was read: a stream
    // that fails midway leaves the text as it was.
    if (stream->dwError != 0) return 0;
    const bool selection = (format & SFF_SELECTION) != 0;
    const Record record = selection ? Record::Undoable : Record::NotUndoable;
    // The low byte names the kind of data, and the Unicode flag sits in it as well, so it is taken
    // out before comparing. SFF_SELECTION is tested separately.
    const UINT kind = format & 0xFF & ~SF_UNICODE;
    // Asked for as RTF but not beginning like it, the stream is taken as plain text instead of
    // being refused.
    if ((kind == SF_RTF || kind == SF_RTFNOOBJS) && IsRtf(bytes)) {
        SetRtf(w, s, bytes, selection, record);
    } else if (format & SF_UNICODE) {
        std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
        std::string().swap(bytes); // a long text is held once at a time
        SetContent(w, s, std::move(text), selection, record);
    } else {
        SetContent(w, s, Widen(bytes, CP_ACP), selection, record);
    }
    return static_cast<LRESULT>(s.doc.Length());
}

LRESULT StreamOut(HWND, RichEditState& s, WPARAM format, LPARAM lParam)
{
    auto* stream = reinterpret_cast<EDITSTREAM*>(lParam);
    if (!stream || !stream->pfnCallback) return 0;
    stream->dwError = 0;
    const bool selection = (format & SFF_SELECTION) != 0;
    const int from = selection ? SelectionStart(s) : 0, to = selection ? SelectionEnd(s) : s.doc.Length();
    const UINT kind = format & 0xFF & ~SF_UNICODE;
    std::string bytes;
    if (kind == SF_RTF || kind == SF_RTFNOOBJS) {
        bytes = WriteRtf(s.doc, from, to);
    } else if (format & SF_UNICODE) {
        // Plain text leaves with CR LF, as files and other programs expect, while RTF writes its
        // own marks for paragraphs.
        const std::u16string text = PlainText(s, from, to, true);
        bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    } else {
        bytes = Narrow(PlainText(s, from, to, true), CP_ACP);
    }
    size_t at = 0;
    while (at < bytes.size()) {
        const LONG piece = static_cast<LONG>(std::min<size_t>(kStreamPiece, bytes.size() - at));
        LONG done = 0;
        const DWORD error = stream->pfnCallback(stream->dwCookie, reinterpret_cast<LPBYTE>(bytes.data() + at), piece,
                                                &done);
        if (error != 0) {
            stream->dwError = error;
            break;
        }
        if (done <= 0) {
            stream->dwError = static_cast<DWORD>(-1); // a callback that takes nothing would never end
            break;
        }
        // Goes on by what the callback took, so a part it left is offered again. 10000 bytes taken
        // in full go out as 4096, 4096 and 1808.
        at += static_cast<size_t>(std::min(done, piece));
    }
    // The bytes really delivered, which is less than the whole when the callback stopped with an
    // error.
    return static_cast<LRESULT>(at);
}

// ---- Printing ----

LRESULT FormatRange(HWND, RichEditState& s, WPARAM render, LPARAM lParam)
{
    auto* range = reinterpret_cast<FORMATRANGE*>(lParam);
    // A null range is how a caller says that printing is over, and the page and fonts kept for it
    // are let go.
    if (!range) {
        s.printLines.clear();
        s.printFonts.reset();
        s.printDc = nullptr;
        return 0;
    }
    // Lines break as they do on the target device, measured there; they
    // are drawn on the rendering device at the same places in twips.
    HDC measure = range->hdcTarget ? range->hdcTarget : range->hdc;
    if (!measure || !range->hdc) return 0;
    Device target{measure, GetDeviceCaps(measure, LOGPIXELSX), GetDeviceCaps(measure, LOGPIXELSY)};
    Device device{range->hdc, GetDeviceCaps(range->hdc, LOGPIXELSX), GetDeviceCaps(range->hdc, LOGPIXELSY)};
    if (target.dpiX <= 0 || target.dpiY <= 0 || device.dpiX <= 0 || device.dpiY <= 0) return 0;
    const int n = s.doc.Length();
    const int from = std::clamp<LONG>(range->chrg.cpMin, 0, n);
    const int to = range->chrg.cpMax < 0 ? n : std::clamp<LONG>(range->chrg.cpMax, from, n);
    // The rectangle is in twips. A line of 9360 twips on a printer of 600 dots per inch is 3900
    // pixels wide, and that width decides where lines break.
    const int width = MulDiv(range->rc.right - range->rc.left, target.dpiX, 1440);
    const int height = MulDiv(range->rc.bottom - range->rc.top, target.dpiY, 1440);
    if (!s.printFonts || s.printDc != range->hdc) s.printFonts = std::make_unique<FontCache>();
    s.printDc = range->hdc;
    // Unlike the layouts for the screen, this one has a height, so it stops when the page is full,
    // and the character ends are measured at once.
    s.printLines = LayOut(s.doc, *s.printFonts, target, from, to, std::max(1, width), std::max(1, height),
                          kDefaultTabTwips);
    // The page's used height goes back in rc.
    if (!s.printLines.empty()) {
        range->rc.bottom = range->rc.top + MulDiv(TotalHeight(s.printLines), 1440, target.dpiY);
    }
    // Measured at 600 dots and shown at 96, an offset of 3900 becomes 624. The breaks stay those
    // of the printer, so a preview shows the same lines as the paper.
    if (target.dpiX != device.dpiX || target.dpiY != device.dpiY) {
        for (Line& l : s.printLines) {
            l.x = MulDiv(l.x, device.dpiX, target.dpiX);
            for (int& end : l.ends) end = MulDiv(end, device.dpiX, target.dpiX);
            l.top = MulDiv(l.top, device.dpiY, target.dpiY);
            l.height = MulDiv(l.height, device.dpiY, target.dpiY);
            l.baseline = MulDiv(l.baseline, device.dpiY, target.dpiY);
        }
    }
    s.printRect = RECT{MulDiv(range->rc.left, device.dpiX, 1440), MulDiv(range->rc.top, device.dpiY, 1440),
                       MulDiv(range->rc.right, device.dpiX, 1440), MulDiv(range->rc.bottom, device.dpiY, 1440)};
    if (render) DrawLines(s.doc, *s.printFonts, device, s.printLines, 0, s.printRect.left, s.printRect.top, 0, {});
    if (s.printLines.empty()) return to;
    // The first position not on this page. The caller passes it back as the new cpMin and goes on
    // until the end of its range is reached.
    return std::min(to, s.printLines.back().next);
}

LRESULT DisplayBand(RichEditState& s, LPARAM lParam)
{
    // Needs a page from EM_FORMATRANGE, and the device context given there must still exist, as
    // the control keeps just its handle.
    if (!s.printDc || !s.printFonts) return FALSE;
    Device device{s.printDc, GetDeviceCaps(s.printDc, LOGPIXELSX), GetDeviceCaps(s.printDc, LOGPIXELSY)};
    (void)lParam; // the band is the page formatted last; it is drawn whole
    DrawLines(s.doc, *s.printFonts, device, s.printLines, 0, s.printRect.left, s.printRect.top, 0, {});
    return TRUE;
}

LRESULT SetTargetDevice(HWND w, RichEditState& s, WPARAM dc, LPARAM width)
{
    s.targetDc = reinterpret_cast<HDC>(dc);
    // Without a device, a width of 1 turns wrapping off and any other width goes back to wrapping
    // at the window. The width counts only when a device is given.
    s.targetNoWrap = !s.targetDc && width == 1;
    s.targetWidth = s.targetDc ? static_cast<LONG>(std::max<LPARAM>(0, width)) : 0;
    s.stale = true;
    Redraw(w, s);
    return TRUE;
}

// ---- Lines and positions ----

LRESULT LineIndex(HWND w, RichEditState& s, WPARAM wParam)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    // A negative number asks about the caret's line.
    const int line = static_cast<INT_PTR>(wParam) < 0 ? LineOf(w, s, s.caret) : static_cast<int>(wParam);
    if (line >= static_cast<int>(lines.size())) return -1;
    return lines[static_cast<size_t>(line)].start;
}

LRESULT LineLength(HWND w, RichEditState& s, WPARAM wParam)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    if (lines.empty()) return 0;
    // The argument is a position in the text, not a line number. The length leaves out the line's
    // CR.
    const int pos = std::clamp(static_cast<int>(static_cast<INT_PTR>(wParam)), 0, s.doc.Length());
    const Line& l = lines[static_cast<size_t>(LineOf(w, s, pos))];
    return l.end - l.start;
}

LRESULT GetLine(HWND w, RichEditState& s, WPARAM wParam, LPARAM lParam)
{
    const std::vector<Line>& lines = LinesOf(w, s);
    auto* buffer = reinterpret_cast<char16_t*>(lParam);
    if (!buffer || wParam >= lines.size()) return 0;
    // The caller puts the buffer's size in its first WORD. It has to be read before the copy,
    // which writes over the same place.
    const WORD room = *reinterpret_cast<WORD*>(buffer);
    const Line& l = lines[wParam];
    // `next` is used, not `end`, so a line that ends a paragraph comes with its CR. No terminating
    // zero is added; the answer tells how many characters were written.
    const int end = std::min(l.next, s.doc.Length());
    const int n = std::min<int>(room, end - l.start);
    std::copy_n(s.doc.text.data() + l.start, n, buffer);
    return n;
}

LRESULT PosFromChar(HWND w, RichEditState& s, WPARAM wParam, LPARAM lParam)
{
    // The rich-edit form: a POINTL to fill and the position; the edit form:
    // the position, the point packed in the answer.
    if (wParam > 0xFFFF) {
        auto* point = reinterpret_cast<POINTL*>(wParam);
        const POINT p = PointOf(w, s, std::clamp(static_cast<int>(lParam), 0, s.doc.Length()));
        point->x = p.x;
        point->y = p.y;
        return 0;
    }
    const int pos = static_cast<int>(wParam);
    if (pos > s.doc.Length()) return -1;
    const POINT p = PointOf(w, s, pos);
    return MAKELRESULT(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

LRESULT CharFromPos(HWND w, RichEditState& s, LPARAM lParam)
{
    const auto* point = reinterpret_cast<const POINTL*>(lParam);
    if (!point) return 0;
    return PositionAt(w, s, point->x, point->y, false);
}

LRESULT SetFormatRect(HWND w, RichEditState& s, LPARAM lParam, bool redraw)
{
    const auto* r = reinterpret_cast<const RECT*>(lParam);
    // A null rectangle brings back the client area less the margins.
    if (r) s.formatRect = *r;
    else s.formatRect.reset();
    s.stale = true;
    if (redraw) Redraw(w, s);
    return 0;
}

LRESULT GetFormatRect(HWND w, RichEditState& s, LPARAM lParam)
{
    if (auto* r = reinterpret_cast<RECT*>(lParam)) *r = FormatRect(w, s);
    return 0;
}

LRESULT SetMargins(HWND w, RichEditState& s, WPARAM which, LPARAM lParam)
{
    if (which & EC_LEFTMARGIN) s.leftMargin = LOWORD(lParam) == EC_USEFONTINFO ? 1 : LOWORD(lParam);
    if (which & EC_RIGHTMARGIN) s.rightMargin = HIWORD(lParam) == EC_USEFONTINFO ? 1 : HIWORD(lParam);
    s.stale = true;
    Redraw(w, s);
    return 0;
}

// EM_SETTABSTOPS sets the tab stops of every paragraph, in dialog units
// (a quarter of the dialog font's average character width, taken as
// 15 twips, four to the average width of 60 twips).
LRESULT SetTabStops(HWND w, RichEditState& s, WPARAM count, LPARAM lParam)
{
    const auto* stops = reinterpret_cast<const INT*>(lParam);
    if (count > 0 && !stops) return FALSE;
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    format.dwMask = PFM_TABSTOPS;
    const int n = static_cast<int>(std::min<WPARAM>(count, MAX_TAB_STOPS));
    // A single value is a distance to be repeated, so it fills all the stops: 32 units give 480,
    // 960, 1440 twips and so on. No value at all clears the stops.
    format.cTabCount = static_cast<SHORT>(n == 1 ? MAX_TAB_STOPS : n);
    for (int i = 0; i < format.cTabCount; ++i) {
        format.rgxTabs[i] = n == 1 ? stops[0] * 15 * (i + 1) : stops[i] * 15;
    }
    // SetParaFormat works on the selection, so the whole text is selected for the call and the old
    // one put back. The text keeps its length, so the saved positions still fit. The change can be
    // undone like one made by the user.
    const int anchor = s.anchor, caret = s.caret;
    s.anchor = 0;
    s.caret = s.doc.Length();
    SetParaFormat(w, s, reinterpret_cast<LPARAM>(&format));
    s.anchor = anchor;
    s.caret = caret;
    return TRUE;
}

LRESULT SetFont(HWND w, RichEditState& s, WPARAM font, LPARAM redraw)
{
    LOGFONTW lf{};
    if (!font || GetObjectW(reinterpret_cast<HGDIOBJ>(font), sizeof lf, &lf) == 0) return 0;
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_CHARSET;
    ScreenDc screen(w);
    const int dpiY = screen.dc ? std::max(1, GetDeviceCaps(screen.dc, LOGPIXELSY)) : 96;
    // A negative height and a positive one are treated alike, and 0 stands for 13 pixels. At 96
    // dots per inch that is 13 * 1440 / 96 = 195 twips.
    format.yHeight = MulDiv(std::abs(lf.lfHeight ? lf.lfHeight : -13), 1440, dpiY);
    format.dwEffects = (lf.lfWeight >= FW_BOLD ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0) |
                       (lf.lfUnderline ? CFE_UNDERLINE : 0) | (lf.lfStrikeOut ? CFE_STRIKEOUT : 0);
    format.bCharSet = lf.lfCharSet;
    format.bPitchAndFamily = lf.lfPitchAndFamily;
    std::copy(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), format.szFaceName);
    // A font is no edit: the modify flag stays and the undo history too.
    const bool modified = s.modified;
    s.defaultFormat = Merged(s.defaultFormat, format, true);
    // FormatRange is told not to record and empties both lists, so they are set aside first. The
    // recorded positions still fit afterwards, since formatting moves no character.
    std::deque<Action> undo = std::move(s.undo), redo = std::move(s.redo);
    FormatRange(w, s, 0, s.doc.Length(), format, true, true, Record::NotUndoable);
    // FormatRange has told the parent of the change. If the window went with that, the state is
    // gone too and must not be written to.
    if (!g_richEdits.Alive(w)) return 0;
    s.undo = std::move(undo);
    s.redo = std::move(redo);
    s.modified = modified;
    if (redraw) Redraw(w, s);
    return 0;
}

// ---- Painting ----

LRESULT Paint(HWND w, RichEditState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (!dc) return 0;
    RECT client;
    GetClientRect(w, &client);
    HBRUSH background = s.background == 0xFFFFFFFF ? GetSysColorBrush(COLOR_WINDOW) : CreateSolidBrush(s.background);
    FillRect(dc, &client, background);
    // Only the brush made here is deleted; the one for the system colour belongs to the system.
    if (s.background != 0xFFFFFFFF) DeleteObject(background);
    const std::vector<Line>& lines = LinesOf(w, s);
    const RECT fr = FormatRect(w, s);
    // Saved so that the clipping set below is undone before the paint ends.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, fr.left, fr.top, fr.right, fr.bottom);
    Device device{dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY)};
    if (device.dpiX <= 0) device.dpiX = 96;
    if (device.dpiY <= 0) device.dpiY = 96;
    const size_t first = static_cast<size_t>(FirstVisibleLine(w, s));
    const bool showSelection = !s.hideSelection && (s.focused || (Style(w) & ES_NOHIDESEL));
    // An equal start and end highlights nothing. That is how a selection is hidden while the
    // control lacks the focus, unless ES_NOHIDESEL asks to keep it visible.
    Highlight selection{showSelection ? SelectionStart(s) : 0, showSelection ? SelectionEnd(s) : 0};
    const int top = first < lines.size() ? fr.top + lines[first].top - s.yScroll : fr.top;
    // The lines drawn are measured first (as DrawLines goes: to the bottom).
    for (size_t i = first; i < lines.size(); ++i) {
        if (fr.bottom > 0 && top + lines[i].top - lines[first].top >= fr.bottom) break;
        // Called for its effect on `s.lines`, which `lines` refers to: the ends are filled in just
        // for what the window shows. DrawLines gets the lines as const, so it relies on this
        // having been done.
        Measured(w, s, i);
    }
    DrawLines(s.doc, s.fonts, device, lines, first, fr.left - s.xScroll, top, fr.bottom, selection);
    RestoreDC(dc, saved);
    EndPaint(w, &ps);
    return 0;
}

// ---- Creation and the procedure ----

LRESULT NcCreate(HWND w, LPARAM lParam)
{
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    RichEditState& s = StateOf(w);
    WCHAR className[32] = {};
    GetClassNameW(w, className, 32);
    // The three classes share one procedure, and the name is what makes a control exchange 8-bit
    // text. It is settled here, before any text message arrives.
    s.ansi = std::u16string_view(className) == u"RichEdit20A";
    if (!cs) return DefWindowProcW(w, WM_NCCREATE, 0, lParam);
    const std::u16string name = cs->lpszName && !IS_INTRESOURCE(cs->lpszName) ? cs->lpszName : u"";
    // The default procedure sees an empty name, because the caption is the control's content and
    // is kept in the document. It is put there directly, so a control starts unmodified and
    // without an undo step.
    CREATESTRUCTW nameless = *cs;
    nameless.lpszName = u"";
    const LRESULT made = DefWindowProcW(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&nameless));
    if (!name.empty()) {
        s.doc.text = WithParagraphEnds(name);
        // One set for each character, so that text and attributes have the same length from the
        // start.
        s.doc.attributes.assign(s.doc.text.size(), 0);
    }
    return made;
}

LRESULT Forget(HWND w, WPARAM wParam, LPARAM lParam)
{
    if (RichEditState* s = g_richEdits.Find(w)) {
        if (s->ole) {
            // Detached before the control's reference is given up, since a caller may still hold
            // the object. From then on it no longer looks for a control and counts no objects.
            s->ole->Detach();
            s->ole->Release();
        }
        if (s->callback) s->callback->Release();
    }
    g_richEdits.Forget(w);
    return DefWindowProcW(w, WM_NCDESTROY, wParam, lParam);
}

LRESULT Dispatch(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) return NcCreate(w, lParam);
    if (message == WM_NCDESTROY) return Forget(w, wParam, lParam);
    // Handlers work on this reference. A message they send to the parent may end the window, so
    // after each one they ask Alive before they use it again.
    RichEditState& s = StateOf(w);
    switch (message) {
    case WM_GETDLGCODE: return DlgCode(w, lParam);
    case WM_SETTEXT: return SetText(w, s, lParam);
    case WM_GETTEXT: return GetText(w, s, wParam, lParam);
    case WM_GETTEXTLENGTH:
        // The 8-bit control answers in bytes, to match what GetText will copy for it. In code
        // pages with characters of several bytes that differs from the number of characters.
        return s.ansi ? static_cast<LRESULT>(Narrow(s.doc.text, CP_ACP).size()) : static_cast<LRESULT>(s.doc.Length());
    case WM_SETFONT: return SetFont(w, s, wParam, lParam);
    case WM_CUT:
        if (ReadOnly(w)) return 0;
        Copy(w, s);
        Erase(w, s, SelectionStart(s), SelectionEnd(s));
        return 0;
    case WM_COPY: return Copy(w, s);
    case WM_PASTE: return Paste(w, s, 0);
    case WM_CLEAR: Erase(w, s, SelectionStart(s), SelectionEnd(s)); return 0;
    case WM_UNDO:
    case EM_UNDO: return Undo(w, s, false);
    case EM_REDO: return Undo(w, s, true);
    case EM_CANUNDO: return !s.undo.empty();
    case EM_CANREDO: return !s.redo.empty();
    case EM_EMPTYUNDOBUFFER: s.undo.clear(); s.redo.clear(); return 0;
    case EM_SETUNDOLIMIT: return SetUndoLimit(s, wParam);
    case WM_SETREDRAW:
        s.redraw = wParam != 0;
        if (s.redraw) {
            UpdateScrollBars(w, s);
            InvalidateRect(w, nullptr, TRUE);
        }
        return 0;
    case EM_GETSEL: {
        const auto from = static_cast<DWORD>(SelectionStart(s)), to = static_cast<DWORD>(SelectionEnd(s));
        if (auto* p = reinterpret_cast<DWORD*>(wParam)) *p = from;
        if (auto* p = reinterpret_cast<DWORD*>(lParam)) *p = to;
        // The packed answer has 16 bits for each end. When either does not fit, -1 says so, and
        // the caller has to use the pointers or EM_EXGETSEL.
        return (from > 0xFFFF || to > 0xFFFF) ? -1 : MAKELRESULT(from, to);
    }
    case EM_SETSEL: {
        const auto start = static_cast<INT_PTR>(wParam), end = static_cast<INT_PTR>(lParam);
        const int n = s.doc.Length();
        StopTyping(s);
        // 0 and -1 select everything, a negative start drops the selection at the caret, and a
        // negative end means the end of the text. Start may be larger than end: it becomes the
        // anchor, and the caret goes before it.
        if (start == 0 && end == -1) Select(w, s, 0, n);
        else if (start < 0) Select(w, s, s.caret, s.caret);
        else Select(w, s, static_cast<int>(std::min<INT_PTR>(start, n)), static_cast<int>(end < 0 ? n : std::min<INT_PTR>(end, n)));
        return SelectionEnd(s);
    }
    case EM_EXGETSEL:
        if (auto* r = reinterpret_cast<CHARRANGE*>(lParam)) *r = {SelectionStart(s), SelectionEnd(s)};
        return 0;
    case EM_EXSETSEL: {
        const auto* r = reinterpret_cast<const CHARRANGE*>(lParam);
        if (!r) return SelectionEnd(s);
        const int n = s.doc.Length();
        StopTyping(s);
        if (r->cpMin == 0 && r->cpMax == -1) Select(w, s, 0, n);
        else if (r->cpMin < 0) Select(w, s, s.caret, s.caret);
        else Select(w, s, std::min<LONG>(r->cpMin, n), r->cpMax < 0 ? n : std::min<LONG>(r->cpMax, n));
        return SelectionEnd(s);
    }
    case EM_REPLACESEL: {
        std::u16string text;
        if (s.ansi) text = Widen(lParam ? reinterpret_cast<const char*>(lParam) : "", CP_ACP);
        else if (lParam) text = reinterpret_cast<const char16_t*>(lParam);
        InsertPlain(w, s, std::move(text), wParam ? Record::Undoable : Record::NotUndoable);
        return 0;
    }
    case EM_SETTEXTEX: return SetTextEx(w, s, wParam, lParam);
    case EM_GETTEXTEX: return GetTextEx(w, s, wParam, lParam);
    case EM_GETTEXTLENGTHEX: return GetTextLengthEx(s, wParam);
    case EM_GETTEXTRANGE: return GetTextRange(s, lParam);
    case EM_GETSELTEXT: return GetSelText(s, lParam);
    case EM_FINDTEXTW: return FindText(s, wParam, lParam, false);
    case EM_FINDTEXTEXW: return FindText(s, wParam, lParam, true);
    case EM_EXLIMITTEXT:
    case EM_LIMITTEXT: {
        // 0 asks for the limit of 64K characters.
        const LPARAM limit = message == EM_LIMITTEXT ? static_cast<LPARAM>(wParam) : lParam;
        // Kept below kEnd, the value that Room uses for no limit.
        s.limit = limit <= 0 ? 65536 : static_cast<int>(std::min<LPARAM>(limit, kEnd - 1));
        s.limitSet = true;
        return 0;
    }
    case EM_GETLIMITTEXT: return s.limit;
    case EM_PASTESPECIAL: return Paste(w, s, static_cast<UINT>(wParam));
    case EM_CANPASTE: return CanPaste(w, wParam);
    case EM_SETCHARFORMAT: return SetCharFormat(w, s, wParam, lParam);
    case EM_GETCHARFORMAT: return GetCharFormat(w, s, wParam, lParam);
    case EM_SETPARAFORMAT: return SetParaFormat(w, s, lParam);
    case EM_GETPARAFORMAT: return GetParaFormat(w, s, lParam);
    case EM_GETMODIFY: return s.modified ? -1 : 0;
    case EM_SETMODIFY: s.modified = wParam != 0; return 0;
    case EM_SETREADONLY:
        SetWindowLongW(w, GWL_STYLE, wParam ? Style(w) | ES_READONLY : Style(w) & ~ES_READONLY);
        return TRUE;
    case EM_SETEVENTMASK: {
        const DWORD old = s.eventMask;
        s.eventMask = static_cast<DWORD>(lParam);
        return old;
    }
    case EM_GETEVENTMASK: return s.eventMask;
    case EM_HIDESELECTION: s.hideSelection = wParam != 0; Redraw(w, s); return 0;
    case EM_SELECTIONTYPE: return SelectionType(s);
    case EM_SETBKGNDCOLOR: {
        const COLORREF old = s.background == 0xFFFFFFFF ? GetSysColor(COLOR_WINDOW) : s.background;
        // A non-zero wParam goes back to the window colour, whatever lParam holds.
        s.background = wParam ? 0xFFFFFFFF : static_cast<COLORREF>(lParam);
        Redraw(w, s);
        return old;
    }
    // An empty control still reports one line.
    case EM_GETLINECOUNT: return static_cast<LRESULT>(std::max<size_t>(1, LinesOf(w, s).size()));
    case EM_LINEINDEX: return LineIndex(w, s, wParam);
    case EM_LINELENGTH: return LineLength(w, s, wParam);
    case EM_GETLINE: return GetLine(w, s, wParam, lParam);
    case EM_LINEFROMCHAR:
        return LineOf(w, s, static_cast<INT_PTR>(wParam) < 0 ? s.caret : std::min(static_cast<int>(wParam), s.doc.Length()));
    case EM_EXLINEFROMCHAR:
        return LineOf(w, s, lParam < 0 ? s.caret : std::min<int>(static_cast<int>(lParam), s.doc.Length()));
    case EM_POSFROMCHAR: return PosFromChar(w, s, wParam, lParam);
    case EM_CHARFROMPOS: return CharFromPos(w, s, lParam);
    case EM_SCROLLCARET: ScrollToCaret(w, s); return 0;
    case EM_GETFIRSTVISIBLELINE: return FirstVisibleLine(w, s);
    case EM_LINESCROLL:
        ScrollLines(w, s, static_cast<int>(lParam));
        if (wParam) ScrollTo(w, s, s.yScroll, s.xScroll + static_cast<int>(static_cast<INT_PTR>(wParam)) * 8);
        return TRUE;
    case EM_SCROLL: {
        const int before = FirstVisibleLine(w, s);
        VerticalScroll(w, s, wParam);
        // The low word tells how many lines the view really moved, which near either end of the
        // text is fewer than were asked for.
        return MAKELRESULT(FirstVisibleLine(w, s) - before, TRUE);
    }
    case WM_VSCROLL: return VerticalScroll(w, s, wParam);
    case WM_HSCROLL: return HorizontalScroll(w, s, wParam);
    // Three lines for each message; only the direction of the turn is used, not its size.
    case WM_MOUSEWHEEL: ScrollLines(w, s, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3); return 0;
    case EM_SETRECT: return SetFormatRect(w, s, lParam, true);
    case EM_SETRECTNP: return SetFormatRect(w, s, lParam, false);
    case EM_GETRECT: return GetFormatRect(w, s, lParam);
    case EM_SETMARGINS: return SetMargins(w, s, wParam, lParam);
    case EM_GETMARGINS: return MAKELRESULT(s.leftMargin, s.rightMargin);
    case EM_SETTABSTOPS: return SetTabStops(w, s, wParam, lParam);
    case EM_SETTARGETDEVICE: return SetTargetDevice(w, s, wParam, lParam);
    case EM_FORMATRANGE: return FormatRange(w, s, wParam, lParam);
    case EM_DISPLAYBAND: return DisplayBand(s, lParam);
    case EM_STREAMIN: return StreamIn(w, s, wParam, lParam);
    case EM_STREAMOUT: return StreamOut(w, s, wParam, lParam);
    case EM_SETOLECALLBACK: {
        auto* callback = reinterpret_cast<IRichEditOleCallback*>(lParam);
        // The new callback is referenced before the old one is released. If both are the same
        // object, the other order could destroy it in between.
        if (callback) callback->AddRef();
        if (s.callback) s.callback->Release();
        s.callback = callback;
        return TRUE;
    }
    case EM_GETOLEINTERFACE: {
        auto** out = reinterpret_cast<IRichEditOle**>(lParam);
        if (!out) return FALSE;
        if (!s.ole) s.ole = new OleInterface(w);
        // This reference is the caller's own, to be released by the caller. The control keeps a
        // separate one until the window goes.
        s.ole->AddRef();
        *out = s.ole;
        return TRUE;
    }
    case WM_KEYDOWN: return KeyDown(w, s, wParam);
    case WM_CHAR: return Character(w, s, wParam);
    case WM_LBUTTONDOWN: return MouseDown(w, s, wParam, lParam);
    case WM_LBUTTONDBLCLK: return DoubleClick(w, s, lParam);
    case WM_MOUSEMOVE: return MouseMove(w, s, lParam);
    case WM_LBUTTONUP: return MouseUp(w, s);
    // Another window took the mouse, so no button release will come and the dragging has to end
    // here.
    case WM_CAPTURECHANGED: s.dragging = false; return 0;
    case WM_SETFOCUS: return FocusChanged(w, s, true);
    case WM_KILLFOCUS: return FocusChanged(w, s, false);
    case WM_SIZE:
        // The width to wrap at may have changed. The work waits until something asks for the
        // lines, so a series of size messages costs one layout.
        s.stale = true;
        Redraw(w, s);
        return DefWindowProcW(w, message, wParam, lParam);
    case WM_STYLECHANGED: s.stale = true; Redraw(w, s); return 0;
    // Claims the background as done. Paint fills it, and erasing before that would make the
    // control flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return Paint(w, s);
    default: return DefWindowProcW(w, message, wParam, lParam);
    }
}

// When memory runs out, the parent hears EN_ERRSPACE and the message
// answers 0; nothing is thrown back into the caller.
LRESULT CALLBACK RichEditProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return Dispatch(w, message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        Command(w, EN_ERRSPACE);
        return 0;
    } catch (const std::length_error&) {
        // A string or vector asked for an impossible length throws this instead of bad_alloc. To
        // the caller it is the same lack of room, so it is answered the same way.
        Command(w, EN_ERRSPACE);
        return 0;
    }
}

void RegisterRichEditClasses()
{
    for (const char16_t* name : {u"RICHEDIT50W", u"RichEdit20W", u"RichEdit20A"}) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // Without CS_DBLCLKS the second click would come as an ordinary press, and DoubleClick
        // would never run.
        wc.style = CS_DBLCLKS | CS_PARENTDC;
        wc.lpfnWndProc = RichEditProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
        wc.lpszClassName = name;
        qvplatform::RegisterSystemClass(wc, 0);
    }
}

// The initialiser runs as the program starts and hands over the function that registers the
// classes, so no other code has to call it. The value itself is not read, hence the attribute.
[[maybe_unused]] const bool g_registered = qvplatform::AddSystemClassProvider(&RegisterRichEditClasses);

} // namespace
