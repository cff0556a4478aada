/*
 * Exercises the Win32 text calls: code page conversion, locale-aware comparison and case mapping.
 * Small helpers wrap the conversion and comparison calls, so a test can state its input and
 * expected result in one line. The ANSI code page and the locale preset are settings that outlive
 * a single call, so two fixtures put them back after each test. Failure cases check the return
 * value first and then, in several places, the last error.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/core.h"
#include "platform/testing.h"
#include "platform/text.h"

namespace {

// Passes the length explicitly, so no terminator is counted or converted. A return of zero becomes
// the marker text, which lets a test compare failure like any other result and then read
// GetLastError.
std::u16string ToWide(UINT codePage, const std::string& bytes, DWORD flags = 0)
{
    WCHAR buffer[64] = {};
    const int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                      buffer, 64);
    return n > 0 ? std::u16string(buffer, static_cast<size_t>(n)) : u"<failed>";
}

// The result is built from the returned count, not up to a terminator, so a zero byte inside the
// output survives.
std::string ToBytes(UINT codePage, const std::u16string& text, const char* defaultChar = nullptr,
                    BOOL* usedDefault = nullptr)
{
    char buffer[64] = {};
    const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                      buffer, 64, defaultChar, usedDefault);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "<failed>";
}

class CodePages : public testing::Test {
protected:
    // Zero selects the default page again, so a test that switched to 1251 cannot affect the next
    // one.
    void TearDown() override { QvSetAnsiCodePage(0); }
};

// Python: [hex(ord(bytes([b]).decode('cp1252'))) for b in range(0x80, 0xA0)];
// 0 marks the five bytes the codec leaves undefined.
const char16_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

TEST_F(CodePages, AnsiIsWindows1252AndEveryDefinedByteRoundTrips)
{
    EXPECT_EQ(GetACP(), 1252u);
    int defined = 0;
    for (int b = 1; b < 256; ++b) {
        // Outside 0x80 to 0x9F the character code equals the byte. Inside, the table decides: byte
        // 0x80 is index 0 and gives 0x20AC.
        char16_t expected = static_cast<char16_t>(b);
        if (b >= 0x80 && b < 0xA0) expected = kWindows1252High[b - 0x80];
        if (expected == 0) continue;
        ++defined;
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(ToWide(CP_ACP, byte), std::u16string(1, expected)) << "byte " << b;
        EXPECT_EQ(ToBytes(CP_ACP, std::u16string(1, expected)), byte) << "byte " << b;
    }
    // The loop covers 255 bytes and skips five, which leaves 250; the zero byte, not looped over,
    // makes 251.
    EXPECT_EQ(defined + 1, 251) << "the zero byte is the 251st";
    // The undefined bytes keep their values as C1 controls, so no byte is lost.
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(ToWide(CP_ACP, byte), std::u16string(1, static_cast<char16_t>(b)));
        EXPECT_EQ(ToBytes(CP_ACP, std::u16string(1, static_cast<char16_t>(b))), byte);
    }
}

TEST_F(CodePages, UnrepresentableCharactersBecomeTheDefaultCharacter)
{
    BOOL used = FALSE;
    EXPECT_EQ(ToBytes(CP_ACP, u"A\u00e9\u6f22", "?", &used), "A\xE9?");
    EXPECT_TRUE(used);
    EXPECT_EQ(ToBytes(CP_ACP, u"A\u00e9", "?", &used), "A\xE9");
    // The flag is still TRUE from the call before, so this also shows that the conversion writes
    // FALSE when nothing was replaced.
    EXPECT_FALSE(used);
    const char zero = 0;
    // A pointer to a zero byte is a real default character, unlike a null pointer, which gives '?'
    // below. The expected string needs its length of 3, or it would end before the zero.
    EXPECT_EQ(ToBytes(CP_ACP, u"A\u00e9\u6f22", &zero), std::string("A\xE9\0", 3));
    EXPECT_EQ(ToBytes(CP_ACP, u"\u0100"), "?") << "no best-fit mapping to A";
}

TEST_F(CodePages, Utf8ReplacesMalformedInputAndUnpairedSurrogates)
{
    EXPECT_EQ(ToWide(CP_UTF8, "\xC3\xA9\xE2\x82\xAC"), u"\u00e9\u20ac");
    EXPECT_EQ(ToWide(CP_UTF8, "a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(ToWide(CP_UTF8, "\xE2\x82" "x"), u"\uFFFDx");
    EXPECT_EQ(ToWide(CP_UTF8, "\xF0\x9F\x98\x80"), u"\U0001F600");
    // With this flag the malformed byte makes the whole call fail; without it, the same kind of
    // byte became U+FFFD above.
    EXPECT_EQ(ToWide(CP_UTF8, "a\xFF", MB_ERR_INVALID_CHARS), u"<failed>");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));

    EXPECT_EQ(ToBytes(CP_UTF8, u"\u00e9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(ToBytes(CP_UTF8, std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(ToBytes(CP_UTF8, std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    EXPECT_EQ(ToBytes(CP_UTF8, u"a" + std::u16string(1, u'\xD83D')), "a\xEF\xBF\xBD")
        << "at the end";
    char out[8];
    const char question = '?';
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, &question, nullptr), 0)
        << "UTF-8 has no default character";
}

TEST_F(CodePages, SizesAndTooSmallBuffers)
{
    // A length of -1 includes the terminator, so the accented letter, z and the zero make 3. A
    // null buffer of size 0 only asks for the size needed.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9z", -1, nullptr, 0), 3) << "with the zero";
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", 1, nullptr, 0, nullptr, nullptr), 2);

    // Both buffers are filled beforehand, so a partial write by a failing call would show. Three
    // units do not fit into two, nor a two-byte sequence into one byte.
    WCHAR wide[2] = {u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(wide[0], u'x') << "nothing written";
    char bytes[1] = {'x'};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9", 1, bytes, 1, nullptr, nullptr), 0);
    EXPECT_EQ(bytes[0], 'x') << "never half a sequence";

    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 2), 0) << "an empty source fails";
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, wide, 2), 0) << "unknown code page";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(IsValidCodePage(12345));
    EXPECT_TRUE(IsValidCodePage(1251));
}

TEST_F(CodePages, TheAnsiCodePageIsASetting)
{
    ASSERT_TRUE(QvSetAnsiCodePage(1251));
    EXPECT_EQ(GetACP(), 1251u);
    // Python: b'\xc0'.decode('cp1251') == '\u0410'
    EXPECT_EQ(ToWide(CP_ACP, "\xC0"), u"\u0410");
    EXPECT_FALSE(QvSetAnsiCodePage(12345));
    // A refused page leaves the earlier choice in force.
    EXPECT_EQ(GetACP(), 1251u);
    ASSERT_TRUE(QvSetAnsiCodePage(0));
    EXPECT_EQ(ToWide(CP_ACP, "\xC0"), u"\u00c0");
    // Python: 'ü'.encode('cp437') == b'\x81'
    EXPECT_EQ(ToBytes(CP_OEMCP, u"\u00fc"), "\x81");
    // Python: b'\x82\xa0'.decode('cp932') == '\u3042'
    EXPECT_EQ(ToWide(932, "\x82\xA0"), u"\u3042");
}

int Compare(DWORD flags, const std::u16string& a, const std::u16string& b)
{
    // The result is 1, 2 or 3 for less, equal or greater, and 0 for failure, so it must not be
    // tested as a strcmp result.
    return CompareStringW(LOCALE_USER_DEFAULT, flags, a.c_str(), static_cast<int>(a.size()),
                          b.c_str(), static_cast<int>(b.size()));
}

class Collation : public testing::Test {
protected:
    // The expected orders depend on the locale, so it is fixed here and not taken from the
    // machine.
    void SetUp() override { QvSetLocalePreset("en-US"); }
    void TearDown() override { QvSetLocalePreset(nullptr); }
};

TEST_F(Collation, CaseCountsLastAndIgnoringItKeepsAccents)
{
    // Orders of the Unicode Collation Algorithm (root collation; English and
    // German add nothing to it for these letters).
    struct {
        const char16_t* a;
        const char16_t* b;
        int tertiary;
        int secondary; // with NORM_IGNORECASE
    } rows[] = {
        {u"a", u"A", CSTR_LESS_THAN, CSTR_EQUAL},     // lower before upper
        {u"A", u"b", CSTR_LESS_THAN, CSTR_LESS_THAN}, // letters before case
        {u"ab", u"Ab", CSTR_LESS_THAN, CSTR_EQUAL},
        {u"resume", u"r\u00e9sum\u00e9", CSTR_LESS_THAN, CSTR_LESS_THAN}, // accents stay
        {u"cot\u00e9", u"c\u00f4te", CSTR_LESS_THAN, CSTR_LESS_THAN},     // accents forward
        {u"\u00c4pfel", u"Bahn", CSTR_LESS_THAN, CSTR_LESS_THAN},
        {u"Stra\u00dfe", u"STRASSE", CSTR_GREATER_THAN,
         CSTR_GREATER_THAN},                                   // ss, then a secondary mark
        {u"item10", u"item9", CSTR_LESS_THAN, CSTR_LESS_THAN}, // no numeric order
        {u"x", u"x", CSTR_EQUAL, CSTR_EQUAL},
        {u"", u"a", CSTR_LESS_THAN, CSTR_LESS_THAN},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Compare(0, r.a, r.b), r.tertiary)
            << "tertiary " << testing::PrintToString(std::u16string(r.a));
        // Swapping the operands mirrors the result around CSTR_EQUAL, which is 2: 4 - 1 is 3, and
        // 4 - 2 stays 2.
        EXPECT_EQ(Compare(0, r.b, r.a), 4 - r.tertiary) << "tertiary, swapped";
        EXPECT_EQ(Compare(NORM_IGNORECASE, r.a, r.b), r.secondary) << "secondary";
    }
}

TEST_F(Collation, LengthsFlagsAndTheAnsiForm)
{
    // Only "ab" of the second string counts, so the longer "abc" is greater; comparing all of
    // "abd" would give less.
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abc", -1, u"abd", 2), CSTR_GREATER_THAN);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, u"a", -1, u"b", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, 0, u"b", -1), 0);
    EXPECT_EQ(CompareStringW(0x0407, NORM_IGNORECASE, u"\u00e4", -1, u"\u00c4", -1), CSTR_EQUAL);
    // The bytes are read through the ANSI code page, where E9 and C9 are the two cases of one
    // accented letter.
    EXPECT_EQ(
        CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, "\xE9t\xE9", -1, "\xC9T\xC9", -1),
        CSTR_EQUAL);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "\xE9t\xE9", -1, "\xC9T\xC9", -1),
              CSTR_LESS_THAN);
}

TEST(CaseMapping, SimpleMappingKeepsTheUnitCount)
{
    // The letter U+10428 takes two units and so does its capital, so pairs have to be mapped as a
    // whole for the count to hold.
    std::u16string text = u"stra\u00dfe \u00e9t\u00e9 \u0131 \U00010428x";
    text.push_back(u'\xD800'); // an unpaired surrogate stays
    std::u16string upper = text;
    EXPECT_EQ(CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size())), upper.size());
    std::u16string expected = u"STRA\u00dfE \u00c9T\u00c9 I \U00010400X";
    expected.push_back(u'\xD800');
    EXPECT_EQ(upper, expected) << "sharp s has no single upper-case unit";
    CharLowerBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    // Lowering is no exact inverse: the dotless i became a plain I, which comes back as a dotted
    // i.
    std::u16string lower = u"stra\u00dfe \u00e9t\u00e9 i \U00010428x";
    lower.push_back(u'\xD800');
    EXPECT_EQ(upper, lower);

    WCHAR buffer[] = u"abc\u00ff";
    EXPECT_EQ(CharUpperW(buffer), buffer);
    EXPECT_EQ(std::u16string(buffer), u"ABC\u0178");
    // A value that fits in the low word is taken as one character, not as a pointer, and the
    // mapped character comes back in the same form.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(
                  CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(u'\u00e9')))),
              static_cast<ULONG_PTR>(u'\u00c9'));
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(
                  CharLowerW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(u'Q')))),
              static_cast<ULONG_PTR>(u'q'));
}

TEST(CaseMapping, AnsiBytesMapThroughTheCodePage)
{
    char text[] = "abc\xE9\xFF\xB5\x9A";
    EXPECT_EQ(CharUpperBuffA(text, 7), 7u);
    // Python: 'ÿ'.upper().encode('cp1252') == b'\x9f'; 'š'.upper() is 'Š' (0x8A);
    // 'µ'.upper() is 'Μ', which cp1252 lacks: the byte stays.
    EXPECT_EQ(std::string(text), "ABC\xC9\x9F\xB5\x8A");
    // Each capital here has its lower-case form in the code page, so all seven bytes return to
    // where they started.
    CharLowerBuffA(text, 7);
    EXPECT_EQ(std::string(text), "abc\xE9\xFF\xB5\x9A");
}

} // namespace
