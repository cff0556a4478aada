// A long text is laid out without the place of every character, which the
// control measures again for the lines it shows or is asked about: those
// places, the scroll ranges and the undo of format changes over a long text
// must come out as for a short one.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/richedit.h"
#include "platform/user.h"

namespace {

constexpr DWORD kNoWrap = ES_MULTILINE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL;
constexpr int kParagraphs = 6000;

class LongText : public testing::Test {
protected:
    void SetUp() override
    {
        parent = CreateWindowExW(0, u"STATIC", u"", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override { DestroyWindow(parent); }

    HWND Make(DWORD style, const std::u16string& text)
    {
        HWND made = CreateWindowExW(0, MSFTEDIT_CLASS, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200, parent,
                                    nullptr, nullptr, nullptr);
        EXPECT_NE(made, nullptr);
        SendMessageW(made, EM_EXLIMITTEXT, 0, 1 << 30);
        SendMessageW(made, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return made;
    }

    static POINTL At(HWND w, LONG position)
    {
        POINTL p{};
        SendMessageW(w, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), position);
        return p;
    }

    static SCROLLINFO Bar(HWND w, int bar)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(w, bar, &info);
        return info;
    }

    // Paragraph k: words, a tab, and every hundredth a line break inside;
    // the last is the longest of all and is never shown.
    static std::u16string Paragraph(int k)
    {
        const std::string digits = std::to_string(k);
        std::u16string p = u"line " + std::u16string(digits.begin(), digits.end()) + u"\twith a tab, some words";
        if (k % 100 == 7) p += u"\x000B and a second line";
        if (k == kParagraphs - 1) p += std::u16string(200, u'w');
        return p;
    }

    static std::u16string Text(std::vector<LONG>& starts)
    {
        std::u16string text;
        for (int k = 0; k < kParagraphs; ++k) {
            starts.push_back(static_cast<LONG>(text.size()));
            text += Paragraph(k);
            if (k + 1 < kParagraphs) text += u'\r';
        }
        return text;
    }

    HWND parent = nullptr;
};

// Where each character of a line stands, from the line's start, worked out
// from the font itself: the control's default font (Arial at 10 points, on
// 96 dots per inch), each character as wide as it is alone, a tab to the
// next default stop (half an inch, 48 pixels), a line break as nothing.
std::vector<LONG> ExpectedEnds(std::u16string_view line)
{
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_NORMAL;
    std::u16string_view(u"Arial").copy(lf.lfFaceName, 5);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<LONG> ends{0};
    LONG x = 0;
    for (char16_t c : line) {
        if (c == u'\t') {
            x = (x / 48 + 1) * 48;
        } else if (c != u'\x000B') {
            SIZE size{};
            GetTextExtentPoint32W(dc, &c, 1, &size);
            x += size.cx;
        }
        ends.push_back(x);
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return ends;
}

// Each character stands where the font puts it on its line, and a point on
// it finds it again, before and after a walk through every line has had the
// control measure them all (it lets the places of lines measured long ago
// go, and measures them again when asked).
TEST_F(LongText, CharactersStandWhereTheFontPutsThem)
{
    std::vector<LONG> starts;
    HWND all = Make(kNoWrap, Text(starts));
    for (int pass = 0; pass < 2; ++pass) {
        for (int k : {0, 1, 107, 2999, 5907, kParagraphs - 2}) {
            SCOPED_TRACE("paragraph " + std::to_string(k) + ", pass " + std::to_string(pass));
            const std::u16string p = Paragraph(k);
            // The paragraph's lines: a line break ends the first.
            const size_t split = p.find(u'\x000B');
            const size_t lineStarts[] = {0, split == std::u16string::npos ? p.size() + 1 : split + 1};
            for (size_t li = 0; li < 2 && lineStarts[li] <= p.size(); ++li) {
                const size_t lineEnd = li == 0 && split != std::u16string::npos ? split + 1 : p.size();
                const std::vector<LONG> ends = ExpectedEnds(std::u16string_view(p).substr(lineStarts[li], lineEnd - lineStarts[li]));
                const LONG at = starts[static_cast<size_t>(k)] + static_cast<LONG>(lineStarts[li]);
                const POINTL origin = At(all, at);
                for (size_t j = 0; j < ends.size(); ++j) {
                    const POINTL a = At(all, at + static_cast<LONG>(j));
                    if (j + 1 == ends.size() && li == 0 && split != std::u16string::npos) break; // the next line's start
                    ASSERT_EQ(a.x - origin.x, ends[j]) << j;
                    ASSERT_EQ(a.y, origin.y) << j;
                    if (j + 1 < ends.size() && ends[j + 1] > ends[j]) {
                        POINTL inside{a.x + 1, a.y + 2};
                        ASSERT_EQ(SendMessageW(all, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&inside)),
                                  at + static_cast<LONG>(j))
                            << j;
                    }
                }
            }
        }
        for (LONG start : starts) {
            CHARRANGE r{start, start};
            SendMessageW(all, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
            At(all, start + 3);
        }
    }
    EXPECT_EQ(SendMessageW(all, EM_GETLINECOUNT, 0, 0), kParagraphs + kParagraphs / 100);
}

// The ranges of the scroll bars hold the whole text: its height, and the
// width of its widest line, laid out but never shown.
TEST_F(LongText, ScrollRangesHoldTheWholeText)
{
    std::vector<LONG> starts;
    HWND all = Make(kNoWrap, Text(starts));
    const std::u16string last = Paragraph(kParagraphs - 1);
    HWND widest = Make(kNoWrap, last);
    const POINTL top = At(all, 0), bottom = At(all, starts.back());
    const LONG width = At(widest, static_cast<LONG>(last.size())).x - At(widest, 0).x;
    EXPECT_GT(width, 300);
    EXPECT_EQ(Bar(all, SB_HORZ).nMax, width);
    const int lineHeight = At(all, starts[1]).y - top.y;
    EXPECT_EQ(Bar(all, SB_VERT).nMax, bottom.y - top.y + lineHeight - 1);
    // At the bottom the last line is shown and placed where it was.
    SendMessageW(all, WM_VSCROLL, 7 /* bottom */, 0);
    const SCROLLINFO v = Bar(all, SB_VERT);
    EXPECT_EQ(v.nPos, v.nMax + 1 - static_cast<int>(v.nPage));
    EXPECT_EQ(At(all, starts.back()).y, bottom.y - v.nPos);
}

// A format change over text of mixed formats is undone to each character's
// own format and done again, over a long text as over a short one.
TEST_F(LongText, FormatChangesUndoToEachCharactersFormat)
{
    std::vector<LONG> starts;
    HWND all = Make(kNoWrap, Text(starts));
    SendMessageW(all, EM_SETUNDOLIMIT, 16, 0);
    auto format = [&](LONG from, LONG to, DWORD mask, DWORD effects, COLORREF colour, LONG height) {
        CHARRANGE r{from, to};
        SendMessageW(all, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMAT2W f{};
        f.cbSize = sizeof f;
        f.dwMask = mask;
        f.dwEffects = effects;
        f.crTextColor = colour;
        f.yHeight = height;
        SendMessageW(all, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
    };
    auto formatAt = [&](LONG at) {
        CHARRANGE r{at, at + 1};
        SendMessageW(all, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
        CHARFORMAT2W f{};
        f.cbSize = sizeof f;
        SendMessageW(all, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
        return f;
    };
    // Bold here and there, then one colour over all of it.
    for (size_t k = 0; k < starts.size(); k += 500) format(starts[k], starts[k] + 4, CFM_BOLD, CFE_BOLD, 0, 0);
    const LONG end = static_cast<LONG>(SendMessageW(all, WM_GETTEXTLENGTH, 0, 0));
    format(0, end, CFM_COLOR, 0, RGB(0, 0, 255), 0);
    EXPECT_EQ(formatAt(starts[500] + 1).crTextColor, RGB(0, 0, 255));
    EXPECT_TRUE(formatAt(starts[500] + 1).dwEffects & CFE_BOLD);
    ASSERT_TRUE(SendMessageW(all, EM_UNDO, 0, 0));
    struct Expected {
        LONG at;
        bool bold;
    };
    for (const Expected& e : {Expected{starts[0], true}, Expected{starts[500] + 1, true},
                              Expected{starts[500] + 5, false}, Expected{starts[5500] + 3, true},
                              Expected{end - 1, false}}) {
        const CHARFORMAT2W f = formatAt(e.at);
        EXPECT_TRUE(f.dwEffects & CFE_AUTOCOLOR) << e.at;
        EXPECT_EQ((f.dwEffects & CFE_BOLD) != 0, e.bold) << e.at;
    }
    ASSERT_TRUE(SendMessageW(all, EM_REDO, 0, 0));
    EXPECT_EQ(formatAt(end - 1).crTextColor, RGB(0, 0, 255));
    // A change that measures differently moves the text, and its undo puts
    // it back (places taken from the paragraph's start, whatever the
    // scrolling).
    const LONG p = starts[3000];
    auto offset = [&] { return At(all, p + 8).x - At(all, p).x; };
    const LONG before = offset();
    format(p, p + 4, CFM_SIZE, 0, 0, 480);
    EXPECT_GT(offset(), before);
    ASSERT_TRUE(SendMessageW(all, EM_UNDO, 0, 0));
    EXPECT_EQ(offset(), before);
}

} // namespace
