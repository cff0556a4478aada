/*
 * Cuts paths at two indexes: where the name part begins and where its extension begins. The
 * routines for extension, folder and name copy the text on either side of those indexes, so they
 * agree on what a name is. An extension index equal to the path's length stands for a missing
 * extension and gives an empty text. Only the drive test asks the system; the rest works on the
 * text alone.
 */
#include "app/base/path_names.h"

#include "app/base/string_compare.h"
#include "platform/files.h"

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

bool IsLetter(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The path as the routines read it: at most 260 units.
uint32_t PathLength(WideView path)
{
    const uint32_t n = path.length();
    return n < kPathCapacity ? n : kPathCapacity;
}

bool HasDrive(WideView path) { return PathLength(path) >= 2 && IsLetter(path.at(0)) && path.at(1) == u':'; }

// Where the name part begins: after the last separator, else after a drive.
uint32_t NameStart(WideView path)
{
    const uint32_t n = PathLength(path);
    // i is one past the unit tested, so the unsigned count ends at 0 without wrapping: for
    // "C:\a\b.txt" the separator at 4 gives 5.
    for (uint32_t i = n; i > 0; --i) {
        if (IsSeparator(path.at(i - 1))) return i;
    }
    return HasDrive(path) ? 2 : 0;
}

// The last dot of the name part, or the path's length when there is none.
uint32_t ExtensionStart(WideView path)
{
    const uint32_t start = NameStart(path);
    const uint32_t n = PathLength(path);
    // Stopping at the name's start keeps a dot in a folder name from counting; in ".cfg" the dot
    // is the first unit, so the whole name is extension.
    for (uint32_t i = n; i > start; --i) {
        if (path.at(i - 1) == u'.') return i - 1;
    }
    return n;
}

} // namespace

void GetFileExtension(WideView path, WideSpan destination)
{
    const uint32_t dot = ExtensionStart(path);
    ExtractSubstring(destination, path, dot, PathLength(path) - dot);
}

bool HasFileExtension(WideView path, WideView extension)
{
    WCHAR own[kPathCapacity + 1] = {};
    GetFileExtension(path, WideSpan(own));
    return StringsEqualNoCase(WideView(own), extension);
}

void SplitFolderAndName(WideView path, WideSpan folder, WideSpan name)
{
    const uint32_t start = NameStart(path);
    ExtractSubstring(folder, path, 0, start);
    ExtractSubstring(name, path, start, PathLength(path) - start);
}

void GetFileNameFromPath(WideView path, bool withoutExtension, WideSpan destination)
{
    const uint32_t start = NameStart(path);
    const uint32_t end = withoutExtension ? ExtensionStart(path) : PathLength(path);
    ExtractSubstring(destination, path, start, end - start);
}

void ShortenPathForDisplay(uint32_t maximum, WideView path, bool withoutExtension, WideSpan destination)
{
    // The limit only decides whether to shorten; the name itself is not cut to it.
    if (path.length() <= maximum) {
        CopyString(destination, path);
        return;
    }
    WCHAR name[kPathCapacity + 1] = {};
    GetFileNameFromPath(path, withoutExtension, WideSpan(name));
    if (HasDrive(path)) {
        const WCHAR drive[3] = {path.at(0), u':', 0};
        ConcatStrings(destination, WideView(drive), WideView(name));
    } else {
        CopyString(destination, WideView(name));
    }
}

void EnsureTrailingBackslash(WideSpan path)
{
    const uint32_t n = path.length();
    if (n > 0 && IsSeparator(path.at(n - 1))) return;
    AppendString(path, u"\\");
}

bool IsFixedOrRemoteDrive(WideView path, WideSpan kind)
{
    // Emptied before the path is read, so the two must not share storage, and the early answers
    // leave it empty.
    kind.terminate(0);
    if (path.length() < 2 || path.at(1) != u':') return true;
    // GetDriveTypeW wants the root with its backslash, so the rest of the path is dropped.
    const WCHAR root[4] = {path.at(0), u':', u'\\', 0};
    switch (GetDriveTypeW(root)) {
    case DRIVE_NO_ROOT_DIR: return false;
    case DRIVE_REMOVABLE: CopyString(kind, u"REMOVABLE"); return false;
    case DRIVE_FIXED: CopyString(kind, u"FIXED"); return true;
    case DRIVE_REMOTE: CopyString(kind, u"REMOTE"); return true;
    case DRIVE_CDROM: CopyString(kind, u"CDROM"); return false;
    case DRIVE_RAMDISK: CopyString(kind, u"RAMDISK"); return true;
    default: CopyString(kind, u"UNKNOWN"); return false;
    }
}
