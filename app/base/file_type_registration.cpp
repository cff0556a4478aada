/*
 * Ties the .qv1 data file to the program twice over: as a document class in the registry, and for
 * the desktop as an application entry, a MIME package and an icon in the user's data folder.
 * RegisterDataFileType writes the registry table first, then builds each file's bytes in memory,
 * puts them in place through ReplaceFile and runs the desktop's tools, which read those files.
 * UnregisterDataFileType deletes the same files, edits the default-handler list and runs the
 * database tools again, so both directions depend on the same path constants. A failed write or
 * tool does not stop the steps after it.
 */
#include "app/base/file_type_registration.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "app/base/code_page.h"
#include "app/base/program_folders.h"
#include "app/base/shell_folders.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "support/registry_access.h"

namespace {

constexpr uint32_t kProgramNameString = 1;
// Size in units of the registry text buffers, terminator included. The longest fixed text,
// kFullDetails, takes about 355 units and has to keep fitting.
constexpr uint32_t kJoinedCapacity = 512;
constexpr const WCHAR* kDataFileClass = u"QuorvelDataFile";
// WriteRegistryTable also spells this id out inside its CLSID key paths, so a change has to be
// made in all of them.
constexpr const WCHAR* kDataFileClassId = u"{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}";
// The file of the program on this system.
constexpr const WCHAR* kProgramFileName = u"quorvel";

const WCHAR kFullDetails[] =
    u"prop:System.PropGroup.Description;System.Title;System.Subject;System.Keywords;System.Comment;"
    u"System.PropGroup.Origin;System.Author;"
    u"System.Document.DateCreated;System.ApplicationName;System.ItemNameDisplay;System.ItemType;"
    u"System.ItemFolderPathDisplay;System.DateCreated;System.DateModified;System.Size;System.SharedWith;"
    u"System.FileOwner;System.ComputerName";
const WCHAR kInfoTip[] =
    u"prop:System.ItemType;System.Author;System.Title;System.Subject;System.Comment;System.DateModified;System.Size";

// WriteRegString takes no key of its own and depends on the InitRegistry call before it, so the
// two must stay together in this order.
void WriteKeyValue(const WCHAR* key, const WCHAR* name, WideView value)
{
    InitRegistry(HKEY_LOCAL_MACHINE, key, 1);
    WCHAR text[kJoinedCapacity] = {};
    CopyString(WideSpan(text), value);
    // The copy is given the whole buffer, so the last unit is set here to make sure the text ends
    // inside it.
    text[kJoinedCapacity - 1] = 0;
    WriteRegString(name, text);
}

void WriteRegistryTable(WideView folder)
{
    WCHAR icon[kJoinedCapacity] = {};
    ConcatStrings(WideSpan(icon), folder, u"QUORVEL.EXE,-6108");
    WCHAR server[kJoinedCapacity] = {};
    ConcatStrings(WideSpan(server), folder, u"QUORVEL.EXE");
    // The open command is cut at a path's length, as the shell reads it.
    WCHAR command[kPathCapacity + 1] = {};
    // The first append needs the zeroed buffer, which counts as empty text. The quotes keep a path
    // with spaces in one argument, and the shell puts the opened file's path in place of %1.
    AppendString(WideSpan(command, kPathCapacity), u"\"");
    AppendString(WideSpan(command, kPathCapacity), folder);
    AppendString(WideSpan(command, kPathCapacity), u"quorvel.exe\" \"%1\"");

    // The extension's key leads to the class, whose keys hold the description, the icon and the
    // open command. The class's CLSID key then leads to the COM entry, where LocalServer32 names
    // the program itself.
    WriteKeyValue(u"Software\\Classes\\.qv1", u"", WideView(kDataFileClass));
    WriteKeyValue(u"Software\\Classes\\QuorvelDataFile", u"", WideView(u"Quorvel data"));
    WriteKeyValue(u"Software\\Classes\\QuorvelDataFile", u"FullDetails", WideView(kFullDetails));
    WriteKeyValue(u"Software\\Classes\\QuorvelDataFile", u"InfoTip", WideView(kInfoTip));
    WriteKeyValue(u"Software\\Classes\\QuorvelDataFile\\CLSID", u"", WideView(kDataFileClassId));
    WriteKeyValue(u"Software\\Classes\\QuorvelDataFile\\DefaultIcon", u"", WideView(icon));
    WriteKeyValue(u"Software\\Classes\\QuorvelDataFile\\shell\\Open\\command", u"", WideView(command));
    WriteKeyValue(u"Software\\Classes\\CLSID\\{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}", u"", WideView(u"Quorvel"));
    WriteKeyValue(u"Software\\Classes\\CLSID\\{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}\\DefaultIcon", u"",
                  WideView(icon));
    WriteKeyValue(u"Software\\Classes\\CLSID\\{6864BCDB-D0AF-46BC-AEB1-2168B8C10ED9}\\LocalServer32", u"",
                  WideView(server));
    // This handler's id differs from kDataFileClassId and gets no CLSID key in this table, so a
    // change of the program's own id does not touch it.
    WriteKeyValue(u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\.qv1", u"",
                  WideView(u"{97e467b4-98c6-4f19-9588-161b7773d6f6}"));
}

// A value of the string type, as the layer's launchers write theirs.
std::string EntryString(std::u16string_view text)
{
    // A view need not end in a zero, so the copy supplies the terminated string that the call
    // takes.
    const std::u16string value(text);
    // The first call measures and the second fills. The length is taken as not counting the
    // terminator: 5 gives a buffer of 6, and the last byte is dropped afterwards so that no zero
    // byte gets into the entry file.
    std::string out(QvDesktopEntryString(value.c_str(), nullptr, 0) + 1, '\0');
    QvDesktopEntryString(value.c_str(), out.data(), static_cast<DWORD>(out.size()));
    out.resize(out.size() - 1);
    return out;
}

// Builds a new string in one pass, so the ampersands it adds are not escaped again. Bytes of
// multi-byte UTF-8 characters go through the default case unchanged.
std::string EscapeXml(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// A folder of the layer as a path the desktop's tools read.
std::u16string LayerFolder(int csidl)
{
    WCHAR folder[kPathCapacity] = {};
    // The result is not tested: if the call leaves the zeroed buffer alone, the string comes out
    // empty, and both callers take that as a reason to stop.
    GetSpecialFolderPath(csidl, WideSpan(folder));
    return std::u16string(WideView(folder).view());
}

// Writes the bytes in place of the file (made with its folders): a broken
// write leaves the old file.
bool ReplaceFile(const std::u16string& path, const std::string& bytes)
{
    if (!CreateFolderPath(WideView(std::u16string_view(path)))) return false;
    WCHAR temporary[kPathCapacity * 2] = {};
    HANDLE file = QvCreateReplacement(path.c_str(), 0, temporary, kPathCapacity * 2);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Up to the commit only the temporary file has been written, so giving up here leaves the
    // target as it was.
    if (!WriteAll(file, bytes.data(), bytes.size())) {
        QvAbandonReplacement(file, temporary);
        return false;
    }
    if (!QvCommitReplacement(file, temporary, path.c_str())) return false;
    CloseHandle(file);
    return true;
}

// The data file's icon of the shared resources, as the PNG file the
// desktop's icon theme takes; empty when the resources are not loaded.
std::string DataFileIconPng()
{
    if (!SharedResourceLibrary) return {};
    HRSRC found = FindResourceW(SharedResourceLibrary, MAKEINTRESOURCEW(IDI_DATA_FILE), u"PNG");
    if (!found) return {};
    HGLOBAL loaded = LoadResource(SharedResourceLibrary, found);
    // Resource memory belongs to the loaded library and is not freed here. The bytes are copied
    // into the returned string, which therefore does not depend on the library staying loaded.
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = SizeofResource(SharedResourceLibrary, found);
    if (!bytes || size == 0) return {};
    return std::string(static_cast<const char*>(bytes), size);
}

std::string DesktopEntry(WideView programPath)
{
    NameString name;
    LoadUiString(kProgramNameString, name);
    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + EntryString(name.view()) + "\n";
    // The Exec value arrives already quoted, escaped and with its %f, so it must not go through
    // EntryString as well, which would escape it a second time.
    entry += "Exec=" + DesktopEntryExec(programPath) + "\n";
    entry += std::string("MimeType=") + kDataFileMimeType + ";\n";
    // An icon name, not a path: it must equal the file name in kMimeIconFile without .png, and the
    // icon name in MimePackage.
    entry += "Icon=application-x-quorvel-data\n";
    entry += "Terminal=false\n";
    // Keeps the entry out of the menus while it can still serve as a handler for the type.
    entry += "NoDisplay=true\n";
    return entry;
}

std::string MimePackage()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    xml += std::string("  <mime-type type=\"") + kDataFileMimeType + "\">\n";
    xml += "    <comment>" + EscapeXml("Quorvel data") + "</comment>\n";
    // Declares the type a kind of OLE compound file, so a desktop that recognises the container by
    // its content can still settle on the narrower type from the .qv1 name.
    xml += "    <sub-class-of type=\"application/x-ole-storage\"/>\n";
    xml += "    <glob pattern=\"*.qv1\"/>\n";
    xml += "    <icon name=\"application-x-quorvel-data\"/>\n";
    xml += "  </mime-type>\n";
    xml += "</mime-info>\n";
    return xml;
}

// Runs one of the desktop's tools on our own folders (the layer's, which
// tests move away from the real ones), so that it can change no others; a tool that is not
// installed is skipped.
void RunDesktopTool(std::initializer_list<std::u16string> arguments, const std::u16string& dataHome,
                    const std::u16string& configHome, const std::u16string& home)
{
    // The pointers borrow from the argument strings, and those of the environment from the three
    // strings below, so all of them must outlive the QvRunProgram call. Both arrays end with a
    // null pointer.
    std::vector<LPCWSTR> argv;
    for (const std::u16string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    // The XDG tools find the user's folders through these variables. They must hold the same
    // folders the files were written to, or the tools would update another place.
    const std::u16string data = u"XDG_DATA_HOME=" + dataHome;
    const std::u16string config = u"XDG_CONFIG_HOME=" + configHome;
    const std::u16string profile = u"HOME=" + home;
    const LPCWSTR environment[] = {data.c_str(), config.c_str(), profile.c_str(), nullptr};
    DWORD exitCode = 0;
    QvRunProgram(argv.data(), environment, &exitCode);
}

// Paths relative to the data folder, each with its leading slash. The entry's file name is
// repeated in kEntryName and in the xdg-mime arguments, and the three must agree.
constexpr const char16_t* kEntryFile = u"/applications/quorvel.desktop";
constexpr const char16_t* kMimePackageFile = u"/mime/packages/quorvel.xml";
constexpr const char16_t* kMimeIconFile = u"/icons/hicolor/48x48/mimetypes/application-x-quorvel-data.png";
constexpr const char* kEntryName = "quorvel.desktop";

// The whole file, or nothing when it cannot be read.
bool ReadWholeFile(const std::u16string& path, std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // Files of 16,777,216 bytes (1 << 24) or more are refused, which also keeps the size within
    // the DWORD that one ReadFile call takes.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (1 << 24);
    if (ok) {
        bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        // An empty file succeeds without a read, and a short read counts as failure. The string
        // has been resized by then, so its content means something only when the result is true.
        ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                               read == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

// The desktop's default-handler list without our entry in the data file
// type's default line; a line that names another program first (the user's
// choice since) stays as it is. False when nothing changes.
bool DropOurDefaultHandler(std::string& list)
{
    // The equals sign belongs to the key, so a longer type name with the same beginning does not
    // match.
    const std::string key = std::string(kDataFileMimeType) + "=";
    std::string out;
    bool inDefaults = false;
    bool changed = false;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\n', at);
        const bool lastLine = end == std::string::npos;
        if (lastLine) end = list.size();
        std::string line = list.substr(at, end - at);
        at = lastLine ? end : end + 1;
        // Every section header sets the flag anew, so the same key under another section, such as
        // added associations, is copied untouched.
        if (!line.empty() && line[0] == '[') inDefaults = line.rfind("[Default Applications]", 0) == 0;
        if (inDefaults && line.rfind(key, 0) == 0) {
            // The handlers in the order the desktop tries them.
            std::string kept;
            const std::string value = line.substr(key.size());
            bool oursFirst = false;
            bool first = true;
            size_t from = 0;
            // The bound includes value.size() so that an empty last piece is still visited;
            // stepping past it ends the loop. "quorvel.desktop;other.desktop;" yields the two
            // names and one empty piece, which is skipped, and leaves kept as "other.desktop;".
            while (from <= value.size()) {
                size_t stop = value.find(';', from);
                if (stop == std::string::npos) stop = value.size();
                const std::string handler = value.substr(from, stop - from);
                from = stop + 1;
                if (handler.empty()) continue;
                // Only the first non-empty handler decides. In "other.desktop;quorvel.desktop"
                // ours comes second, so the whole line stays, our entry included.
                if (first) oursFirst = handler == kEntryName;
                first = false;
                if (handler != kEntryName) kept += handler + ";";
            }
            if (oursFirst) {
                changed = true;
                // With no handler left the line goes entirely, its line break too, because this
                // skips the appends below.
                if (kept.empty()) continue;
                line = key + kept;
            }
        }
        out += line;
        if (!lastLine) out += '\n';
    }
    if (changed) list = out;
    return changed;
}

} // namespace

std::string DesktopEntryExec(WideView programPath)
{
    // The layer's launchers quote the same way: one rule for every entry.
    const std::u16string path(programPath.view());
    // Measured, filled and shortened by the closing zero in the same way as in EntryString.
    std::string value(QvDesktopEntryExec(path.c_str(), nullptr, 0) + 1, '\0');
    QvDesktopEntryExec(path.c_str(), value.data(), static_cast<DWORD>(value.size()));
    value.resize(value.size() - 1);
    return value;
}

void RegisterDataFileType(bool /*allowIntranetHelp*/, WideView programFolder)
{
    // The registry does not need the desktop's folders, so it is written before the check that may
    // end the registration early.
    WriteRegistryTable(programFolder);

    const std::u16string dataHome = LayerFolder(CSIDL_LOCAL_APPDATA);
    const std::u16string configHome = LayerFolder(CSIDL_APPDATA);
    const std::u16string home = LayerFolder(CSIDL_PROFILE);
    if (dataHome.empty() || configHome.empty() || home.empty()) return;
    // The program's own path as the system spells it (the layer's full
    // name), never cut: a cut path would name another program.
    std::u16string program(programFolder.view());
    program += kProgramFileName;
    WCHAR full[kPathCapacity * 4] = {};
    // Zero means failure, and a number at or above the capacity means the buffer was too small. In
    // both cases the joined path is kept uncut.
    const DWORD n = GetFullPathNameW(program.c_str(), kPathCapacity * 4, full, nullptr);
    if (n > 0 && n < kPathCapacity * 4) program = full;

    ReplaceFile(dataHome + kEntryFile, DesktopEntry(WideView(std::u16string_view(program))));
    ReplaceFile(dataHome + kMimePackageFile, MimePackage());
    const std::string icon = DataFileIconPng();
    // Without an icon in the resources nothing is written, and an icon file from an earlier run
    // stays.
    if (!icon.empty()) ReplaceFile(dataHome + kMimeIconFile, icon);
    // The tools run after the files are in place: xdg-mime refers to the entry by its file name,
    // and the database tools scan the folders just filled. The type is spelled out here and must
    // match kDataFileMimeType.
    RunDesktopTool({u"xdg-mime", u"default", u"quorvel.desktop", u"application/x-quorvel-data"}, dataHome,
                   configHome, home);
    RunDesktopTool({u"update-mime-database", dataHome + u"/mime"}, dataHome, configHome, home);
    RunDesktopTool({u"update-desktop-database", dataHome + u"/applications"}, dataHome, configHome, home);
    // Comes last, so that whoever reacts to the changed associations finds the new registration
    // complete.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

void UnregisterDataFileType()
{
    const std::u16string dataHome = LayerFolder(CSIDL_LOCAL_APPDATA);
    const std::u16string configHome = LayerFolder(CSIDL_APPDATA);
    const std::u16string home = LayerFolder(CSIDL_PROFILE);
    if (dataHome.empty() || configHome.empty() || home.empty()) return;
    for (const char16_t* file : {kEntryFile, kMimePackageFile, kMimeIconFile}) {
        DeleteFileW((dataHome + file).c_str());
    }
    const std::u16string defaults = configHome + u"/mimeapps.list";
    std::string list;
    // The list is written back only when it could be read and our entry was taken out, so in the
    // other cases the user's file is not touched.
    if (ReadWholeFile(defaults, list) && DropOurDefaultHandler(list)) ReplaceFile(defaults, list);
    // Runs after the deletions, so that the rebuilt databases no longer contain the type and the
    // entry.
    RunDesktopTool({u"update-mime-database", dataHome + u"/mime"}, dataHome, configHome, home);
    RunDesktopTool({u"update-desktop-database", dataHome + u"/applications"}, dataHome, configHome, home);
}
