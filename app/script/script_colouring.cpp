#include "app/script/script_colouring.h"

#include <string>
#include <vector>

#include "app/base/edit_messages.h"
#include "platform/core.h"
#include "platform/richedit.h"
#include "platform/user.h"

namespace {

enum class Format { Reset, Keyword, Comment, String };

CHARFORMAT2W MakeFormat(Format kind)
{
    CHARFORMAT2W f{};
    f.cbSize = sizeof(f);
    switch (kind) {
    case Format::Reset:
        f.dwMask = CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK;
        f.crTextColor = kPlainScriptColour;
        break;
    case Format::Keyword:
        // Colour only: a keyword keeps its boldness and the rest.
        f.dwMask = CFM_COLOR;
        f.crTextColor = kKeywordScriptColour;
        break;
    case Format::Comment:
        f.dwMask = CFM_COLOR | CFM_BOLD;
        f.crTextColor = kCommentScriptColour;
        break;
    case Format::String:
        f.dwMask = CFM_COLOR | CFM_BOLD;
        f.crTextColor = kStringScriptColour;
        break;
    }
    return f;
}

bool IsSeparator(WCHAR c)
{
    if (c < 33) return true;
    switch (c) {
    case u'(': case u')': case u',': case u':': case u';': case u'=': case u'?': case u'[': case u']':
    case u'{': case u'}':
        return true;
    default:
        return false;
    }
}

// The letters of the keywords, and "v".
bool IsWordCharacter(WCHAR c)
{
    switch (c) {
    case u'a': case u'b': case u'c': case u'd': case u'e': case u'f': case u'h': case u'i': case u'k': case u'l':
    case u'n': case u'o': case u'p': case u'r': case u's': case u't': case u'u': case u'v': case u'w':
        return true;
    default:
        return false;
    }
}

class Painter {
public:
    explicit Painter(HWND control) : control_(control) {}
    // Characters [from, to) take the format.
    void Apply(int from, int to, Format kind)
    {
        if (to <= from) return;
        const CHARRANGE range{from, to};
        SendMessageW(control_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2W f = MakeFormat(kind);
        SendMessageW(control_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    }

private:
    HWND control_;
};

// Where the string or comment that starts at i ends (the index after it),
// and where a word resumes after it; i itself when none starts there. The
// text holds a zero at n.
struct Passage {
    Format kind;
    int end;
    int wordStart; // -1: unchanged
};
bool PassageAt(const std::vector<WCHAR>& text, int n, int i, Passage& passage)
{
    const WCHAR c = text[static_cast<size_t>(i)];
    if (c == u'"' || c == u'\'') {
        int j = i + 1;
        while (j < n && text[static_cast<size_t>(j)] != c) ++j;
        passage = {Format::String, j < n ? j + 1 : n, -1};
        return true;
    }
    if (c != u'/' || i + 1 >= n) return false;
    const WCHAR next = text[static_cast<size_t>(i) + 1];
    if (next == u'/') {
        int j = i + 2;
        while (j < n && text[static_cast<size_t>(j)] != u'\r') ++j;
        // The walk goes on at the paragraph end, which ends the word there.
        passage = {Format::Comment, j, j};
        return true;
    }
    if (next == u'*') {
        int j = i + 2;
        while (j + 1 < n && !(text[static_cast<size_t>(j)] == u'*' && text[static_cast<size_t>(j) + 1] == u'/')) ++j;
        // The next word starts after the comment, so a keyword that follows
        // it does not take the closing "/" into its colour.
        if (j + 1 < n) passage = {Format::Comment, j + 2, j + 2};
        else passage = {Format::Comment, n, n};
        return true;
    }
    return false;
}

// The first position, passing strings and comments whole, beyond `after`.
int StartOutsidePassages(const std::vector<WCHAR>& text, int n, int after)
{
    int i = 0;
    while (i <= after && i < n) {
        Passage p{};
        i = PassageAt(text, n, i, p) ? p.end : i + 1;
    }
    return i;
}

bool IsKeyword(const WCHAR* letters, int count)
{
    std::u16string framed;
    framed.reserve(static_cast<size_t>(count) + 2);
    framed.push_back(u' ');
    framed.append(letters, static_cast<size_t>(count));
    framed.push_back(u' ');
    return kScriptKeywords.find(framed) != std::u16string_view::npos;
}

void ColourRange(HWND control, const std::vector<WCHAR>& text, int n, int start, bool wholeText)
{
    Painter paint(control);
    paint.Apply(start, n, Format::Reset);
    const DWORD begun = GetTickCount();
    WCHAR letters[kMaxColouredWordLetters];
    int count = 0;
    int wordStart = start;
    int i = start;
    while (i <= n) {
        const WCHAR c = text[static_cast<size_t>(i)];
        Passage p{};
        if (i < n && PassageAt(text, n, i, p)) {
            paint.Apply(i, p.end, p.kind);
            if (p.wordStart >= 0) wordStart = p.wordStart;
            i = p.end;
            continue;
        }
        if (IsSeparator(c)) {
            if (c == u'{' || c == u'}' || c == u'?') paint.Apply(i, i + 1, Format::Keyword);
            if (count > 0) {
                if (IsKeyword(letters, count)) paint.Apply(wordStart, i, Format::Keyword);
                if (!wholeText && GetTickCount() - begun > kColouringTimeCapMs) break;
            }
            count = 0;
            wordStart = i + 1;
        } else if (IsWordCharacter(c)) {
            if (count < kMaxColouredWordLetters) letters[count++] = c;
        } else {
            count = 0;
            wordStart = i + 1;
        }
        ++i;
    }
}

int FirstVisibleLine(HWND control) { return static_cast<int>(SendMessageW(control, EM_GETFIRSTVISIBLELINE, 0, 0)); }

} // namespace

void HighlightScriptSyntax(HWND control, bool wholeText)
{
    if (control == nullptr || !IsWindow(control)) return;
    SendMessageW(control, kSuspendSnapshotsMessage, 1, 0);
    const LRESULT mask = SendMessageW(control, EM_GETEVENTMASK, 0, 0);
    SendMessageW(control, EM_SETEVENTMASK, 0, ENM_NONE);
    HideCaret(control);
    SendMessageW(control, WM_SETREDRAW, FALSE, 0);
    CHARRANGE saved{};
    SendMessageW(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    const POINTL corner{5, 5};
    const int firstChar = static_cast<int>(SendMessageW(control, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&corner)));
    const int firstLine = FirstVisibleLine(control);

    // Paragraph ends arrive as single CRs; the zero after the text is
    // visited by the walk, so a keyword at the very end is still looked up.
    GETTEXTLENGTHEX lengthOf{GTL_NUMCHARS, 1200};
    const int room = static_cast<int>(SendMessageW(control, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthOf), 0));
    std::vector<WCHAR> text(static_cast<size_t>(room > 0 ? room : 0) + 1, 0);
    GETTEXTEX how{static_cast<DWORD>(text.size() * sizeof(WCHAR)), GT_DEFAULT, 1200, nullptr, nullptr};
    const int n = static_cast<int>(
        SendMessageW(control, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<size_t>(n) + 1);
    text[static_cast<size_t>(n)] = 0;

    int start = 0;
    if (!wholeText && firstChar > kWholeTextBelow) start = StartOutsidePassages(text, n, firstChar - kColouringLeadIn);
    ColourRange(control, text, n, start, wholeText);

    // The selection moves to the top and back so the first visible line is
    // the one from before, however the control scrolled while it was set.
    const CHARRANGE top{0, 0};
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&top));
    SendMessageW(control, EM_LINESCROLL, 0, firstLine - FirstVisibleLine(control));
    const CHARRANGE visible{firstChar, firstChar};
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&visible));
    SendMessageW(control, WM_SETREDRAW, TRUE, 0);
    ShowCaret(control);
    SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
    InvalidateRect(control, nullptr, FALSE);
    SendMessageW(control, EM_SETEVENTMASK, 0, mask);
    SendMessageW(control, kSuspendSnapshotsMessage, 0, 0);
}
