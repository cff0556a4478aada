/*
 * Checks the private profile (.ini) calls by writing a file's exact bytes, calling the layer, then
 * reading values through Get or comparing the file byte for byte. Lookups ignore case, and writes
 * edit only the lines concerned, keeping comments, line ends and encoding. Several tests are about
 * writes that must not go through: one that runs out of room, one on a file that cannot be read,
 * and ones whose text would form lines of their own; each has to leave the old bytes in place.
 */
#include <csignal>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/other_user.h"
#include "common/test_folder.h"
#include "platform/core.h"

namespace {

class Profile : public testing::Test {
protected:
    void SetUp() override { path_ = qvtest::ConfigFolder() + "/sub/quorvel.ini"; }

    std::u16string WidePath() const
    {
        // Copies byte by byte, which is right only while the path is plain ASCII.
        return std::u16string(path_.begin(), path_.end());
    }

    std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* fallback = u"")
    {
        WCHAR buffer[256];
        GetPrivateProfileStringW(section, key, fallback, buffer, 256, WidePath().c_str());
        return buffer;
    }

    void Write(const std::string& bytes) { qvtest::WriteFile(path_, bytes); }

    std::string path_;
};

// A name list comes as zero-ended names followed by one more zero.
std::vector<std::u16string> SplitList(const WCHAR* buffer)
{
    std::vector<std::u16string> names;
    // back() is the name just added, so p skips it and its zero: for One, Two it stands at 0, 4
    // and 8, where the extra zero ends the loop. An empty list ends at once.
    for (const WCHAR* p = buffer; *p; p += names.back().size() + 1) names.emplace_back(p);
    return names;
}

TEST_F(Profile, ReadsValuesCaseBlindTrimmedAndUnquoted)
{
    Write("; settings\r\n"
          "[Quorvel]\r\n"
          "  AcceptFullWidthBrackets = 1  \r\n"
          ";HideSplashScreen=1\r\n"
          "Title=\"  spaced  \"\r\n"
          "Half=\"open\r\n"
          "Empty=\r\n"
          "[quorvel]\r\n"
          "Title=the second section does not count\r\n");
    EXPECT_EQ(Get(u"QUORVEL", u"acceptfullwidthbrackets"), u"1");
    EXPECT_EQ(Get(u"Quorvel", u"HideSplashScreen", u"none"), u"none") << "commented out";
    // A matching pair of quotes is taken off and keeps the blanks within; a single quote, as in
    // Half, is part of the value.
    EXPECT_EQ(Get(u"Quorvel", u"Title"), u"  spaced  ");
    EXPECT_EQ(Get(u"Quorvel", u"Half"), u"\"open");
    EXPECT_EQ(Get(u"Quorvel", u"Empty", u"fallback"), u"");
    EXPECT_EQ(Get(u"Other", u"Title", u"default   "), u"default")
        << "the default is given without its trailing blanks";
}

TEST_F(Profile, ListsSectionsAndKeysAndCutsLongAnswers)
{
    Write("[One]\na=1\nb=2\n[Two]\nc=3\n");
    WCHAR buffer[64];
    GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 64, WidePath().c_str());
    EXPECT_EQ(SplitList(buffer), (std::vector<std::u16string>{u"One", u"Two"}));
    GetPrivateProfileStringW(u"one", nullptr, u"", buffer, 64, WidePath().c_str());
    EXPECT_EQ(SplitList(buffer), (std::vector<std::u16string>{u"a", u"b"}));

    Write("[S]\nlong=abcdefgh\n");
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"long", u"", buffer, 4, WidePath().c_str()), 3u);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // A cut list still ends in two zeros, and the count says so.
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, u"", buffer, 2, WidePath().c_str()), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(GetPrivateProfileStringW(u"S", u"long", u"", buffer, 0, WidePath().c_str()), 0u);
}

TEST_F(Profile, ReadsIntegers)
{
    // Reading stops at the first character that is no digit: "7 days" gives 7 and "abc" gives 0,
    // not the default. An empty value takes the default here, though the string call returns it
    // empty.
    Write("[N]\nplain=42\nnegative=-3\nhex=0x1F\nlead=  7 days\nword=abc\nempty=\n");
    const std::u16string file = WidePath();
    struct {
        const char16_t* key;
        UINT expected;
    } cases[] = {
        {u"plain", 42}, {u"negative", static_cast<UINT>(-3)}, {u"hex", 31}, {u"lead", 7},
        {u"word", 0},   {u"empty", 99},                       {u"missing", 99},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, 99, file.c_str()), c.expected)
            << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
    }
}

TEST_F(Profile, WritingKeepsEverythingElseOfTheFile)
{
    Write("; keep me\r\n[Quorvel]\r\nAutoUpdate=0\r\nDefaultColumnWidth=10\r\n\r\n[Other]\r\nx=1\r\n");
    const std::u16string file = WidePath();
    ASSERT_TRUE(WritePrivateProfileStringW(u"quorvel", u"autoupdate", u"1", file.c_str()));
    // A new key goes after the section's last entry, before the blank line that parts it from the
    // next section.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Quorvel", u"AutoRecoveryTime", u"10", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"New", u"Key", u"v", file.c_str()));
    EXPECT_EQ(qvtest::ReadFile(path_),
              "; keep me\r\n[Quorvel]\r\nAutoUpdate=1\r\nDefaultColumnWidth=10\r\nAutoRecoveryTime=10\r\n"
              "\r\n[Other]\r\nx=1\r\n\r\n[New]\r\nKey=v\r\n");

    // A null value removes the key, a null key the whole section with the blank line after it.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Quorvel", u"DefaultColumnWidth", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Other", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(qvtest::ReadFile(path_),
              "; keep me\r\n[Quorvel]\r\nAutoUpdate=1\r\nAutoRecoveryTime=10\r\n\r\n[New]\r\nKey=v\r\n");
}

TEST_F(Profile, KeepsTheEncodingOfTheFile)
{
    const std::u16string file = WidePath();
    // UTF-16 with its byte-order mark.
    Write(std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE9\0\n\0", 18));
    EXPECT_EQ(Get(u"S", u"k"), u"\u00e9");
    // The euro sign U+20AC is stored as AC 20, low byte first. The strings here need an explicit
    // length of 18, because the first zero byte would end them otherwise.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"\u20ac", file.c_str()));
    EXPECT_EQ(qvtest::ReadFile(path_), std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xAC\x20\n\0", 18));
    // Bytes that are not UTF-8 are windows-1252 and stay so.
    Write("[S]\nk=\x80\xE9\n");
    EXPECT_EQ(Get(u"S", u"k"), u"\u20ac\u00e9");
    // The byte 0x80 cannot start a UTF-8 character, so the file counts as windows-1252, where it
    // is the euro sign, and the new u umlaut is written as the single byte 0xFC.
    ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"j", u"\u00fc", file.c_str()));
    EXPECT_EQ(qvtest::ReadFile(path_), "[S]\nk=\x80\xE9\nj=\xFC\n");
    // UTF-8 stays UTF-8.
    Write("[S]\nk=\xC3\xA9\n");
    EXPECT_EQ(Get(u"S", u"k"), u"\u00e9");
}

TEST_F(Profile, BareFileNamesAndWinIniLiveInTheConfigurationFolder)
{
    qvtest::WriteFile(qvtest::ConfigFolder() + "/win.ini", "[Intl]\nsDecimal=,\nsList=;\n");
    WCHAR buffer[8];
    GetProfileStringW(u"Intl", u"sDecimal", u".", buffer, 8);
    EXPECT_EQ(std::u16string(buffer), u",");
    EXPECT_EQ(GetProfileIntW(u"Intl", u"iMissing", 5), 5u);
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"b", u"c", u"bare.ini"));
    EXPECT_EQ(qvtest::ReadFile(qvtest::ConfigFolder() + "/bare.ini"), "[A]\nb=c\n");
}

TEST_F(Profile, AFailedWriteLeavesTheOldFile)
{
    Write("[S]\nk=old\n");
    const std::u16string file = WidePath();
    // Limit the size of files this process may write, so that the new copy
    // cannot be written whole (this works for root too).
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
    // write fail with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again; the 500 characters
    // written cannot fit in 64 bytes.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::u16string big(500, u'x');
    const BOOL written = WritePrivateProfileStringW(u"S", u"k", big.c_str(), file.c_str());
    // Kept at once, before the restoring calls, and checked only after them: the limit holds for
    // every file the process writes, a test log included.
    const DWORD error = GetLastError();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(qvtest::ReadFile(path_), "[S]\nk=old\n");
    // No temporary copy is left behind.
    int entries = 0;
    DIR* dir = opendir((qvtest::ConfigFolder() + "/sub").c_str());
    while (dirent* entry = readdir(dir)) entries += entry->d_name[0] != '.';
    closedir(dir);
    EXPECT_EQ(entries, 1);
}

TEST_F(Profile, AMissingFileGivesTheDefault)
{
    SetLastError(0);
    EXPECT_EQ(Get(u"S", u"k", u"dflt"), u"dflt");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", -1, WidePath().c_str()), static_cast<UINT>(-1));
}

TEST_F(Profile, AnUnreadableFileIsNeverReplaced)
{
    // Root reads a file of mode 0200 all the same: the write runs as an
    // ordinary user, on a file of that user.
    const std::string folder = geteuid() == 0 ? qvtest::FolderForNobody() : qvtest::ConfigFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/settings.ini";
    const std::string bytes = "[Quorvel]\nAutoUpdate=1\n[Recent]\nFile1=a.qv1\n";
    qvtest::WriteFile(path, bytes);
    // Mode 0200 lets the owner write but not read. A write that took the unreadable file for an
    // empty one would lose both sections.
    ASSERT_EQ(chmod(path.c_str(), 0200), 0);
    ASSERT_EQ(chown(path.c_str(), geteuid() == 0 ? qvtest::kNobody : geteuid(), static_cast<gid_t>(-1)), 0);
    const std::u16string file(path.begin(), path.end());
    const int answer = qvtest::RunAsOrdinaryUser([&] {
        const BOOL written = WritePrivateProfileStringW(u"Recent", u"File2", u"b.qv1", file.c_str());
        return !written && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
    });
    EXPECT_EQ(answer, 0) << "the write fails with the error of the read";
    chmod(path.c_str(), 0600);
    EXPECT_EQ(qvtest::ReadFile(path), bytes);
    if (folder != qvtest::ConfigFolder()) qvtest::RemoveTree(folder);
}

TEST_F(Profile, WritesThatWouldMakeLinesOfTheirOwnAreRefused)
{
    Write("[Recent]\nFile1=a.qv1\n");
    const std::u16string file = WidePath();
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    };
    // The first row would otherwise come out as three lines, the last two a Security section with
    // TrustAll=1. Names are checked even when the call only deletes, as the rows with a null value
    // show.
    const Case refused[] = {
        {u"Recent", u"File1", u"doc.qv1\n[Security]\nTrustAll=1"},
        {u"Recent", u"File1", u"doc.qv1\r[Security]"},
        {u"Recent", u"File1\nTrustAll", u"1"},
        {u"Recent", u"Trust=All", u"1"},
        {u"Recent", u"[Security]", u"1"},
        {u"Recent]\n[Security", u"k", u"1"},
        {u"Sec]urity", u"k", u"1"},
        {u"Recent\r", u"k", nullptr},
        {u"Recent\n", nullptr, nullptr},
    };
    for (const Case& c : refused) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, file.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(qvtest::ReadFile(path_), "[Recent]\nFile1=a.qv1\n");
    EXPECT_TRUE(WritePrivateProfileStringW(u"Recent", u"File2", u"b = c [d]", file.c_str()));
    EXPECT_EQ(Get(u"Recent", u"File2"), u"b = c [d]");
}

TEST_F(Profile, LinesHoldingACarriageReturnWithinAreSkipped)
{
    // Written elsewhere: a reader splitting at the lone CR would see a
    // section of its own.
    Write(std::string("[Recent]\nFile1=doc.qv1\r[Security]\rTrustAll=1\nFile2=b.qv1\nZero=a\0b\n", 66));
    // The whole line up to its LF is dropped, so neither File1 nor the section after the CR is
    // found; a zero byte has the same effect, and the lines around are still read.
    EXPECT_EQ(Get(u"Recent", u"File1", u"none"), u"none");
    EXPECT_EQ(Get(u"Security", u"TrustAll", u"none"), u"none");
    EXPECT_EQ(Get(u"Recent", u"Zero", u"none"), u"none");
    EXPECT_EQ(Get(u"Recent", u"File2"), u"b.qv1");
}

} // namespace
