/*
 * Checks how a path is taken apart into folder, name and extension, shortened for display and
 * given a trailing separator. Windows and Linux forms are mixed on purpose, since both separators
 * count and a colon ends a folder only right after a drive letter. The functions write into
 * buffers of the caller through a WideSpan, so the tests also look at what happens at the end of
 * the buffer. The expected values stand in tables, and folder plus name must give the original
 * path again.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/base/path_names.h"

namespace {

// Reads up to the first zero unit, so it is only for buffers that end with one.
std::u16string Text(const WCHAR* units) { return std::u16string(units); }

struct NameCase {
    const char16_t* path;
    const char16_t* name;
    const char16_t* withoutExtension;
    const char16_t* extension;
    const char16_t* folder;
};

// The last dot of the name starts the extension: a dot in a folder does not count, as in
// "/a.d/file", and ".hidden" is all extension with an empty name before it.
const NameCase kNameCases[] = {
    {u"C:\\data\\my.file.qv1", u"my.file.qv1", u"my.file", u".qv1", u"C:\\data\\"},
    {u"C:name.txt", u"name.txt", u"name", u".txt", u"C:"},
    // A colon past the drive is part of the name.
    {u"/home/u/run 10:30.qv1", u"run 10:30.qv1", u"run 10:30", u".qv1", u"/home/u/"},
    {u"run 10:30.qv1", u"run 10:30.qv1", u"run 10:30", u".qv1", u""},
    {u"/a.d/file", u"file", u"file", u"", u"/a.d/"},
    {u"C:\\dir.x/sub\\", u"", u"", u"", u"C:\\dir.x/sub\\"},
    {u"noext", u"noext", u"noext", u"", u""},
    {u".hidden", u".hidden", u"", u".hidden", u""},
    {u"", u"", u"", u"", u""},
    {u"\\\\server\\share\\a.csv", u"a.csv", u"a", u".csv", u"\\\\server\\share\\"},
};

TEST(PathNames, NameFolderAndExtensionOfAPath)
{
    for (const NameCase& c : kNameCases) {
        const WideView path{std::u16string_view(c.path)};
        WCHAR name[kPathCapacity] = {};
        GetFileNameFromPath(path, false, WideSpan(name));
        EXPECT_EQ(Text(name), c.name);
        // Writes over the longer result of the call before, so a missing terminator would show:
        // "my.file" would still end in ".qv1".
        GetFileNameFromPath(path, true, WideSpan(name));
        EXPECT_EQ(Text(name), c.withoutExtension);
        WCHAR extension[kPathCapacity] = {};
        GetFileExtension(path, WideSpan(extension));
        EXPECT_EQ(Text(extension), c.extension);
        WCHAR folder[kPathCapacity] = {};
        SplitFolderAndName(path, WideSpan(folder), WideSpan(name));
        EXPECT_EQ(Text(folder), c.folder);
        EXPECT_EQ(Text(folder) + Text(name), std::u16string(c.path)) << "the two parts make the path";
    }
    // The comparison ignores case, and only the last extension counts.
    EXPECT_TRUE(HasFileExtension(WideView(u"A.QV1"), WideView(u".qv1")));
    EXPECT_FALSE(HasFileExtension(WideView(u"a.qv1.bak"), WideView(u".qv1")));
}

TEST(PathNames, ALongPathIsCutAt260AndNothingIsWrittenBeyondTheDestination)
{
    const std::u16string path = u"/" + std::u16string(300, u'a') + u".qv1";
    // Eight units, of which the function is told of four; the # signs behind them show any write
    // past the span.
    WCHAR small[8];
    std::fill(std::begin(small), std::end(small), u'#');
    GetFileNameFromPath(WideView(std::u16string_view(path)), false, WideSpan(small, 4));
    // The four units are all used for text and leave no terminator, so the string is built with
    // its length.
    EXPECT_EQ(std::u16string(small, 4), u"aaaa");
    EXPECT_EQ(small[4], u'#');
    WCHAR extension[kPathCapacity] = {};
    // The path has 305 units and its extension starts at index 301, behind the part that is read.
    GetFileExtension(WideView(std::u16string_view(path)), WideSpan(extension));
    EXPECT_EQ(Text(extension), u"") << "the extension lies past the 260 units read";
}

TEST(PathNames, ShortenedForDisplay)
{
    // The path with drive has 22 units. Over a maximum of 10 it shrinks to drive and name; under
    // 40 it stays whole and even keeps its extension although withoutExtension is set. The maximum
    // does not cut the name: with 5, "data.qv1" is still shown in full.
    struct Case {
        uint32_t maximum;
        const char16_t* path;
        bool withoutExtension;
        const char16_t* shown;
    };
    const Case cases[] = {
        {10, u"C:\\folder\\sub\\data.qv1", false, u"C:data.qv1"},
        {10, u"C:\\folder\\sub\\data.qv1", true, u"C:data"},
        {40, u"C:\\folder\\sub\\data.qv1", true, u"C:\\folder\\sub\\data.qv1"},
        {5, u"/home/user/data.qv1", false, u"data.qv1"},
        {5, u"/home/run 10:30.qv1", false, u"run 10:30.qv1"},
    };
    for (const Case& c : cases) {
        WCHAR shown[kPathCapacity] = {};
        ShortenPathForDisplay(c.maximum, WideView(std::u16string_view(c.path)), c.withoutExtension, WideSpan(shown));
        EXPECT_EQ(Text(shown), c.shown);
    }
}

TEST(PathNames, TrailingBackslashAndDriveKinds)
{
    // A forward slash at the end counts as a separator, so nothing is added to "/tmp/"; an empty
    // path becomes a single backslash.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"C:\\data", u"C:\\data\\"}, {u"C:\\data\\", u"C:\\data\\"}, {u"", u"\\"}, {u"/tmp/", u"/tmp/"}};
    for (const auto& [before, after] : cases) {
        WCHAR path[kPathCapacity] = {};
        CopyString(WideSpan(path), WideView(std::u16string_view(before)));
        EnsureTrailingBackslash(WideSpan(path));
        EXPECT_EQ(Text(path), after);
    }
    WCHAR kind[16] = {};
    // A network path is accepted without a drive kind, so the kind stays empty; only a path with a
    // drive letter fills it.
    EXPECT_TRUE(IsFixedOrRemoteDrive(WideView(u"\\\\server\\share\\a.qv1"), WideSpan(kind)));
    EXPECT_EQ(Text(kind), u"");
    EXPECT_TRUE(IsFixedOrRemoteDrive(WideView(u"/home/a.qv1"), WideSpan(kind)));
    EXPECT_TRUE(IsFixedOrRemoteDrive(WideView(u"C:\\a.qv1"), WideSpan(kind)));
    EXPECT_EQ(Text(kind), u"FIXED") << "every drive letter is the one Linux root";
}

} // namespace
