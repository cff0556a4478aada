/*
 * Checks the MD5, Base64, text conversion, hash and e-mail helpers against published vectors,
 * output of command-line tools and values worked out by hand. Md5Of and Base64 wrap the functions
 * that fill a caller's buffer, check their success result and return a string to compare. The long
 * Base64 test rebuilds its inputs from a formula and takes the expected lines from a data file.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "support/encodings.h"

namespace {

std::string Md5Of(const std::u16string& text)
{
    // Room for 32 hex digits and the terminator; only the digits are copied out.
    WCHAR out[33];
    EXPECT_EQ(md5(text.c_str(), out), 1);
    return std::string(out, out + 32);
}

TEST(Md5, TestSuiteOfItsDefinition)
{
    // RFC 1321, appendix A.5.
    const struct {
        const char16_t* text;
        const char* digest;
    } cases[] = {
        {u"", "d41d8cd98f00b204e9800998ecf8427e"},
        {u"a", "0cc175b9c0f1b6a831c399e269772661"},
        {u"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {u"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {u"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {u"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The lengths matter: MD5 works in blocks of 64 bytes and appends at least 9, so the text of
    // 62 characters already needs a second block, as does the one of 80.
    for (const auto& c : cases) EXPECT_EQ(Md5Of(c.text), c.digest);
}

TEST(Md5, DigestOfTheUtf8Form)
{
    // md5sum of the UTF-8 bytes: printf 'é' | md5sum; printf '漢字' | md5sum
    EXPECT_EQ(Md5Of(u"\u00e9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
    EXPECT_EQ(Md5Of(u"\u6f22\u5b57"), "3817a0e701ec589ed75b4b1a01398747");
    // head -c 1000000 /dev/zero | tr '\0' a | md5sum
    EXPECT_EQ(Md5Of(std::u16string(1000000, u'a')), "7707d6ae4e027c70eea2a935c2296f21");
    // python3: ('aé漢' * 333334)[:1000000], UTF-8, | md5sum
    std::u16string mixed;
    while (mixed.size() < 1000000) mixed += u"a\u00e9\u6f22";
    // The loop stops at 1000002 units, and the cut leaves a last lone "a". In UTF-8 that makes
    // 333333 * 6 + 1 = 1999999 bytes.
    mixed.resize(1000000);
    EXPECT_EQ(Md5Of(mixed), "61e478e130400246e3e2c0c5ce3b354e");
}

std::string Base64(const std::string& bytes)
{
    // A line turns 57 bytes into 76 characters and a 2-character break. The division by 19 allows
    // 3 per line, and the 16 covers padding, rounding and the terminator.
    std::vector<char> out(bytes.size() * 4 / 3 + bytes.size() / 19 + 16);
    EXPECT_EQ(base64_encode(out.data(), reinterpret_cast<const BYTE*>(bytes.data()), static_cast<INT>(bytes.size())), 1);
    return out.data();
}

TEST(Base64, VectorsOfItsDefinition)
{
    // RFC 4648, section 10.
    EXPECT_EQ(Base64(""), "");
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
    EXPECT_EQ(Base64("foob"), "Zm9vYg==");
    EXPECT_EQ(Base64("fooba"), "Zm9vYmE=");
    EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
}

// The coreutils lines with CR LF, and no line break after a last line
// shorter than 76 characters.
std::string Expected(const std::string& coreutils)
{
    std::string out;
    std::istringstream lines(coreutils);
    std::string line;
    while (std::getline(lines, line)) {
        out += line;
        // Only a full line gets a break, even when it is the last one.
        if (line.size() == 76) out += "\r\n";
    }
    return out;
}

TEST(Base64, LinesAgreeWithCoreutils)
{
    std::ifstream file(QV_TEST_DATA_DIR "/base64_coreutils.txt");
    ASSERT_TRUE(file.good());
    std::string line;
    std::getline(file, line); // the heading that names the command
    // Negative until the first length heading is read, which makes the first call of check do
    // nothing.
    int length = -1;
    std::string block;
    int checked = 0;
    auto check = [&] {
        if (length < 0) return;
        std::string input;
        // Must match the formula behind the data file: byte 0 is 11 and byte 7 is 270 & 255 = 14.
        // As 37 is odd, 256 bytes in a row take every value once.
        for (int i = 0; i < length; ++i) input += static_cast<char>((i * 37 + 11) & 255);
        EXPECT_EQ(Base64(input), Expected(block)) << "length " << length;
        ++checked;
    };
    while (std::getline(file, line)) {
        // Base64 text contains no spaces, so "= " can only be a heading. It closes the previous
        // block and gives the next length.
        if (line.rfind("= ", 0) == 0) {
            check();
            length = std::stoi(line.substr(2));
            block.clear();
        } else {
            block += line + "\n";
        }
    }
    // The last block has no heading after it to trigger its check.
    check();
    // Keeps a cut or unreadable data file from passing with few or no comparisons.
    EXPECT_GT(checked, 150);
}

TEST(Base64, LastLineOfExactly76CharactersEndsWithABreak)
{
    const std::string out = Base64(std::string(57, 'x'));
    ASSERT_EQ(out.size(), 78u);
    EXPECT_EQ(out.substr(76), "\r\n");
    // Byte 58 starts a second line, but the break stays at the same place.
    EXPECT_EQ(Base64(std::string(58, 'x')).substr(76, 2), "\r\n");
}

TEST(Conversions, CodePageAndUtf8)
{
    WCHAR wide[8];
    char narrow[8];
    EXPECT_EQ(ConvertToOleStr("caf\xe9", wide, 8), 4);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    EXPECT_EQ(ConvertFromOleStr(u"caf\u00e9", narrow, 8), 4);
    EXPECT_EQ(std::string(narrow), "caf\xe9");
    // Three bytes become one UTF-16 unit, and the "x" is the second; the count leaves out the
    // terminator.
    EXPECT_EQ(UTF8ToUnicode("\xe6\xbc\xa2x", wide, 8), 2);
    EXPECT_EQ(std::u16string(wide), u"\u6f22x");
    EXPECT_EQ(UnicodeToUTF8(u"\u6f22x", narrow, 8), 4);
    EXPECT_EQ(std::string(narrow), "\xe6\xbc\xa2x");
    // Empty texts and results without room for their terminator give 0
    // and an empty buffer.
    EXPECT_EQ(ConvertToOleStr("", wide, 8), 0);
    // The text needs 4 bytes and a terminator, one more than the given 4.
    EXPECT_EQ(UnicodeToUTF8(u"\u6f22x", narrow, 4), 0);
    EXPECT_EQ(std::string(narrow), "");
    EXPECT_EQ(UTF8ToUnicode("abcd", wide, 4), 0);
    EXPECT_EQ(wide[0], 0);
    // The exact fit: three units and the terminator fill all 4.
    EXPECT_EQ(UTF8ToUnicode("abc", wide, 4), 3);
}

TEST(Hashes, RSHash)
{
    EXPECT_EQ(RSHash(u"", 0), 0u);
    // h = 0 * 63689 + 97 = 97; then 97 * (63689 * 378551 mod 2^32) + 98.
    const uint32_t a2 = static_cast<uint32_t>(63689u * 378551u);
    EXPECT_EQ(RSHash(u"ab", 2), static_cast<uint32_t>(97u * a2 + 98u));
    // The first multiplier meets a hash of 0, so a single unit hashes to its own code.
    EXPECT_EQ(RSHash(u"a", 1), 97u);
    // Only the given count of units is hashed.
    EXPECT_EQ(RSHash(u"abc", 1), 97u);
}

TEST(Email, Syntax)
{
    const struct {
        const char16_t* text;
        INT valid;
    } cases[] = {
        {u"", 0},
        {u"name@domain", 0},
        {u"name@domain.org", 1},
        {u"first.last@sub.domain.org", 1},
        {u"@domain.org", 0},
        {u"name.@domain.org", 0},
        {u"name@.domain.org", 0},
        {u"name@domain..org", 0},
        {u"name@", 0},
        {u"na me@domain.org", 0},
        {u"na(me@domain.org", 0},
        {u"name@dom,ain.org", 0},
        {u"\"quoted name\"@domain.org", 0}, // a space inside quotes is still outside 33..126
        {u"\"quoted\\ name\"@domain.org", 1},
        {u"\"quoted\".name@domain.org", 1},
        {u"a\"quoted\"@domain.org", 0},
        {u"\"open@domain.org", 0},
        {u"\"q\"x@domain.org", 0},
        {u"n\u00e4me@domain.org", 0},
        {u"a@b@c.org", 0},
    };
    // A failure names the row by its index in the table, counted from 0.
    for (const auto& c : cases) EXPECT_EQ(EmailIsValid(c.text), c.valid) << "case " << (&c - cases);
}

} // namespace
