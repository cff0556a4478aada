/*
 * Finds the folder the program runs from, makes folders, works out where recovery copies go and
 * copies folder contents, with or without subfolders. The program and recovery folders are handed
 * out ending with a separator, so a name can be appended directly. Copying goes level by level: a
 * level makes its target folder, copies its files, then calls itself for its subfolders. No state
 * is kept between calls; failures show as an empty text or false, or are passed over while
 * copying.
 */
#include "app/base/program_folders.h"

#include "app/base/code_page.h"
#include "app/base/file_layer.h"
#include "app/base/shell_folders.h"
#include "platform/core.h"
#include "platform/files.h"
#include "platform/shell.h"

void GetProgramFolder(WideSpan destination)
{
    if (destination.capacity() == 0) return;
    WCHAR name[kPathCapacity * 4] = {};
    const DWORD n = GetModuleFileNameW(nullptr, name, kPathCapacity * 4);
    // A result equal to the buffer size means the name was cut, so it counts as a failure just
    // like 0.
    if (n == 0 || n >= kPathCapacity * 4) {
        destination.put(0, 0);
        return;
    }
    // The layer answers forward slashes; names given by the program use
    // backslashes.
    DWORD end = n;
    while (end > 0 && name[end - 1] != u'\\' && name[end - 1] != u'/') --end;
    name[end] = 0;
    CopyString(destination, WideView(name));
    if (end >= destination.capacity()) destination.put(0, 0); // a cut folder would name another
}

void GetProgramFolderAnsi(AnsiSpan destination)
{
    WCHAR folder[kPathCapacity] = {};
    GetProgramFolder(WideSpan(folder));
    WideToAnsi(WideView(folder), destination, '?');
}

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// An empty path stays empty. CopyFolderLevel relies on this: below the top level's empty sub, a
// folder b becomes the relative path b and not \b.
void EnsureSeparator(WideSpan path)
{
    const uint32_t n = path.length();
    if (n == 0) return;
    const WCHAR last = path.at(n - 1);
    if (last != u'\\' && last != u'/') AppendString(path, u"\\");
}

void CopyFolderLevel(WideView source, WideView target, WideView sub, WideView pattern,
                     bool subfolders, bool overwrite)
{
    WCHAR from[kPathCapacity] = {};
    WCHAR to[kPathCapacity] = {};
    CopyString(WideSpan(from), source);
    EnsureSeparator(WideSpan(from));
    AppendString(WideSpan(from), sub);
    EnsureSeparator(WideSpan(from));
    CopyString(WideSpan(to), target);
    EnsureSeparator(WideSpan(to));
    AppendString(WideSpan(to), sub);
    EnsureSeparator(WideSpan(to));
    // The separator at the end makes CreateFolderPath create the last level too. This happens even
    // when no file matches the pattern.
    CreateFolderPath(WideView(to));

    constexpr DWORD kSkipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    WCHAR search[kPathCapacity] = {};
    ConcatStrings(WideSpan(search), WideView(from), pattern);
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(search, &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & kSkipped) continue;
            WCHAR a[kPathCapacity] = {};
            WCHAR b[kPathCapacity] = {};
            ConcatStrings(WideSpan(a), WideView(from), WideView(found.cFileName));
            ConcatStrings(WideSpan(b), WideView(to), WideView(found.cFileName));
            if (!overwrite && DiskFileExists(WideView(b))) continue;
            // FALSE lets the copy replace an existing file, so the check above is what keeps such
            // a file when overwrite is off.
            CopyFileW(a, b, FALSE);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    if (!subfolders) return;
    // Subfolders need a search of their own: a pattern such as *.txt would miss folders whose
    // names do not match it.
    ConcatStrings(WideSpan(search), WideView(from), u"*");
    find = FindFirstFileW(search, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        // Drops . and .., through which the recursion would enter this folder again or climb to
        // its parent. Other folders whose names begin with a dot are left out as well.
        if (found.cFileName[0] == u'.') continue;
        WCHAR entry[kPathCapacity] = {};
        ConcatStrings(WideSpan(entry), WideView(from), WideView(found.cFileName));
        if (QvIsLink(entry)) continue;
        WCHAR deeper[kPathCapacity] = {};
        CopyString(WideSpan(deeper), sub);
        EnsureSeparator(WideSpan(deeper));
        AppendString(WideSpan(deeper), WideView(found.cFileName));
        CopyFolderLevel(source, target, WideView(deeper), pattern, subfolders, overwrite);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

} // namespace

bool CreateFolderPath(WideView path)
{
    WCHAR part[kPathCapacity] = {};
    const uint32_t n = path.length() < kPathCapacity ? path.length() : kPathCapacity;
    // For C:\a\b\f.txt the separator at 2 is the root, the one at 4 gives C:\a and the one at 6
    // gives C:\a\b; f.txt has none after it.
    for (uint32_t i = 1; i < n; ++i) {
        if (!IsSeparator(path.at(i))) continue;
        if (i == 2 && path.at(1) == u':') continue; // the drive's root
        ExtractSubstring(WideSpan(part), path, 0, i);
        if (FolderExists(WideView(part))) continue;
        // The second look covers a folder that someone else made between the check and the call,
        // which makes the call fail.
        if (!CreateDirectoryW(part, nullptr) && !FolderExists(WideView(part))) return false;
    }
    return true;
}

bool CreateSingleFolder(WideView path)
{
    WCHAR folder[kPathCapacity] = {};
    CopyString(WideSpan(folder), path);
    const uint32_t n = StringLength(WideView(folder));
    if (n > 0 && IsSeparator(folder[n - 1])) folder[n - 1] = 0;
    if (folder[0] == 0) return false;
    return CreateDirectoryW(folder, nullptr) != 0;
}

bool FolderExists(WideView path)
{
    WCHAR folder[kPathCapacity] = {};
    CopyString(WideSpan(folder), path);
    folder[kPathCapacity - 1] = 0;
    if (folder[0] == 0) return false;
    const DWORD attributes = GetFileAttributesW(folder);
    // The failure value has every bit set, so without the first test a missing path would pass for
    // a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void GetRecoveryFolder(WideSpan destination)
{
    WCHAR folder[kPathCapacity] = {};
    GetSpecialFolderPath(CSIDL_APPDATA, WideSpan(folder));
    if (folder[0] != 0) {
        EnsureSeparator(WideSpan(folder));
        AppendString(WideSpan(folder), u"Quorvel Software\\Quorvel\\");
    } else {
        GetProgramFolder(WideSpan(folder));
    }
    AppendString(WideSpan(folder), u"recover\\");
    CopyString(destination, WideView(folder));
}

void CopyFolderFiles(WideView source, WideView target, WideView pattern, bool subfolders,
                     bool overwrite)
{
    // An empty source would turn the search into the bare pattern, which runs in the current
    // directory.
    if (source.length() == 0 || target.length() == 0) return;
    CopyFolderLevel(source, target, WideView(u""), pattern, subfolders, overwrite);
}
