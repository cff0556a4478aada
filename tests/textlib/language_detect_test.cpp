/*
 * Checks the form of the language code and the handling of empty input, without fixing which
 * language is found.
 */
#include "textlib/language_detect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(UCDetectLanguage, WritesAShortTerminatedCode) {
    std::u16string text =
        u"The quick brown fox jumps over the lazy dog, and then the dog runs after the fox.";
    WCHAR out[QV_LANGUAGE_CODE_UNITS];
    // Filled with a marker, so zeros already in the buffer cannot pass for a terminator.
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(UCDetectLanguage(text.data(), static_cast<INT>(text.size()), out), 0);
    std::u16string code(out);
    EXPECT_LT(code.size(), static_cast<size_t>(QV_LANGUAGE_CODE_UNITS));
    for (char16_t c : code) {
        EXPECT_TRUE(c >= u'a' && c <= u'z') << static_cast<int>(c);
    }
}

TEST(UCDetectLanguage, EmptyTextGivesAnEmptyCode) {
    WCHAR out[QV_LANGUAGE_CODE_UNITS];
    out[0] = u'#';
    EXPECT_EQ(UCDetectLanguage(u"", 0, out), 0);
    EXPECT_EQ(out[0], u'\0');
    out[0] = u'#';
    // A negative length counts as empty, even with a null text pointer, and still clears the code.
    EXPECT_EQ(UCDetectLanguage(nullptr, -5, out), 0);
    EXPECT_EQ(out[0], u'\0');
}

}  // namespace
