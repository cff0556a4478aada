#include "textlib/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Text = std::u16string;

constexpr INT kEnglish = 1;
constexpr INT kJapanese = 8;

struct Lines {
    std::vector<INT> starts;
    std::vector<INT> white;
};

Lines Wrap(const Text& text, INT width, INT maxLines = 32, INT language = kEnglish) {
    std::vector<INT> starts(64, -1), white(64, -1);
    INT count = UCWrapString(text.data(), static_cast<INT>(text.size()), starts.data(), white.data(),
                             maxLines, width, language);
    EXPECT_GE(count, 0);
    starts.resize(count);
    white.resize(count);
    return {starts, white};
}

// Ten letters of an alphabet outside the basic plane, with no break
// opportunity between them: U+10330..U+10339, each a surrogate pair.
Text TenSupplementaryLetters() {
    Text text;
    for (char32_t c = 0x10330; c < 0x1033A; ++c) {
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
    return text;
}

struct WrapCase {
    const char* name;
    Text text;
    INT width;
    std::vector<INT> starts;
    std::vector<INT> white;
};

TEST(UCWrapString, BreaksAtOpportunitiesAndCountsTrailingWhite) {
    const WrapCase cases[] = {
        {"three words", u"abc def ghi", 4, {0, 4, 8}, {1, 1, 0}},
        {"long word is cut at the width", u"abcdefghij", 4, {0, 4, 8}, {0, 0, 0}},
        {"white after the width stays on the line", u"abc   def", 4, {0, 6}, {3, 0}},
        {"text within the width is one line", u"abc def", 20, {0}, {0}},
        {"width 0 works as width 1", u"abc", 0, {0, 1, 2}, {0, 0, 0}},
        {"negative width works as width 1", u"ab", -7, {0, 1}, {0, 0}},
        {"break after a hyphen", u"well-known", 6, {0, 5}, {0, 0}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = Wrap(c.text, c.width);
        EXPECT_EQ(lines.starts, c.starts);
        EXPECT_EQ(lines.white, c.white);
    }
}

TEST(UCWrapString, CutsLongWordsBetweenWholeCharacters) {
    Text text = TenSupplementaryLetters();
    // Width 5 would fall inside the third pair: the cut moves back to 4.
    Lines lines = Wrap(text, 5);
    EXPECT_EQ(lines.starts, (std::vector<INT>{0, 4, 8, 12, 16}));
    // Width 1 lies inside the first pair: each line still takes a whole one.
    lines = Wrap(text, 1);
    ASSERT_EQ(lines.starts.size(), 10u);
    for (size_t i = 0; i < lines.starts.size(); ++i) {
        EXPECT_EQ(lines.starts[i], static_cast<INT>(2 * i));
    }
}

TEST(UCWrapString, EmptyTextNoLinesAndLineLimit) {
    INT starts[4] = {}, white[4] = {};
    EXPECT_EQ(UCWrapString(u"abc", 0, starts, white, 4, 4, kEnglish), 0);
    EXPECT_EQ(UCWrapString(u"abc", -3, starts, white, 4, 4, kEnglish), 0);
    EXPECT_EQ(UCWrapString(u"abc def", 7, starts, white, 0, 4, kEnglish), 0);
    EXPECT_EQ(UCWrapString(nullptr, 7, starts, white, 4, 4, kEnglish), 0);
    Lines lines = Wrap(u"abc def ghi", 4, 2);
    EXPECT_EQ(lines.starts, (std::vector<INT>{0, 4}));
}

TEST(UCWrapString, JapaneseLinesStayWithinTheWidth) {
    // Hiragana and kanji allow a break between most characters.
    Text text = u"これは日本語の文章です。入力が正しくありません。値を確認してください。";
    Lines lines = Wrap(text, 10, 32, kJapanese);
    ASSERT_GE(lines.starts.size(), 3u);
    EXPECT_EQ(lines.starts.front(), 0);
    for (size_t i = 0; i < lines.starts.size(); ++i) {
        INT next = i + 1 < lines.starts.size() ? lines.starts[i + 1] : static_cast<INT>(text.size());
        EXPECT_GT(next, lines.starts[i]);
        EXPECT_LE(next - lines.starts[i], 10);
    }
}

TEST(UCStringLength, CountsCodePoints) {
    struct Case {
        Text text;
        INT length;
    } const cases[] = {
        // Python: len(s) over code points
        {u"a\U0001F600b", 3},                // 'a😀b'
        {u"\U0001D11E\U0001D11Ex", 3},       // two clefs and a letter
        {u"e\u0301te\u0301", 5},            // combining accents count apart
        {u"A\u030A\U0001F44D\U0001F3FD!", 5},
        {u"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UCStringLength(c.text.data(), static_cast<INT>(c.text.size())), c.length);
    }
    // A letter and one pair, given as 3 units.
    EXPECT_EQ(UCStringLength(u"a\U0001F600zzz", 3), 2);
}

TEST(UCReverseString, ReversesByCodePoints) {
    struct Case {
        Text text;
        Text reversed;
    } const cases[] = {
        // Python: s[::-1] over code points
        {u"a\U0001F600b", u"b\U0001F600a"},
        {u"\U0001D11E\U0001D11Ex", u"x\U0001D11E\U0001D11E"},
        {u"e\u0301te\u0301", u"\u0301et\u0301e"},
        {u"A\u030A\U0001F44D\U0001F3FD!", u"!\U0001F3FD\U0001F44D\u030AA"},
        {u"ab\U00010330", u"\U00010330ba"},  // the pair at the end comes first, intact
    };
    for (const Case& c : cases) {
        WCHAR out[32];
        INT length = UCReverseString(c.text.data(), static_cast<INT>(c.text.size()), out, 32);
        EXPECT_EQ(Text(out, length), c.reversed);
        EXPECT_EQ(out[length], u'\0');
    }
}

TEST(UCTitleString, CapitalisesEachWord) {
    struct Case {
        Text text;
        Text title;
    } const cases[] = {
        // Python: s.title()
        {u"hello world", u"Hello World"},
        {u"the quick brown fox", u"The Quick Brown Fox"},
        {u"ALL CAPS HERE", u"All Caps Here"},
        {u"mixed cASE wOrDS", u"Mixed Case Words"},
        {u"one", u"One"},
        {u"dr. who and co", u"Dr. Who And Co"},
    };
    for (const Case& c : cases) {
        WCHAR out[32];
        INT length = UCTitleString(c.text.data(), static_cast<INT>(c.text.size()), out, 32);
        EXPECT_EQ(Text(out, length), c.title);
    }
}

// Both copying exports share the rule: copied only when the result fits,
// terminated when there is room.
TEST(UnicodeTextOutput, CopiedOnlyWhenItFits) {
    using Export = INT (*)(LPCWSTR, INT, LPWSTR, INT);
    for (Export call : {Export{UCReverseString}, Export{UCTitleString}}) {
        WCHAR out[8];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(call(u"abcde", 5, out, 3), 5);
        EXPECT_EQ(Text(out, 8), Text(8, u'#'));
        EXPECT_EQ(call(u"abcde", 5, out, 0), 5);
        EXPECT_EQ(Text(out, 8), Text(8, u'#'));
        EXPECT_EQ(call(u"abcde", 5, out, 5), 5);
        EXPECT_EQ(out[5], u'#');  // exactly full: no room for the terminator
        EXPECT_EQ(call(u"abcde", 5, out, 6), 5);
        EXPECT_EQ(out[5], u'\0');
    }
}

}  // namespace
