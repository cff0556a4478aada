// Profile files and the calls that read and write them.
#include "platform/core/profile.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "platform/core.h"
#include "platform/core/last_error.h"
#include "platform/core/paths.h"
#include "platform/gdi/print.h"

namespace qvplatform {

namespace {

// The "no such section" answer of FindSection. It is the largest size_t, so it cannot be a line's
// index, and it must be tested before SectionEnd adds 1 to it.
constexpr size_t npos = static_cast<size_t>(-1);

// Works by a round trip: FromUtf8 turns a broken sequence into U+FFFD, which encodes as EF BF BD
// and so differs from the input. A lone byte E9 fails this way, while a genuine EF BF BD passes.
bool IsValidUtf8(std::string_view bytes)
{
    return ToUtf8(FromUtf8(bytes)) == bytes;
}

// Returns a view into the argument's storage, so the result lives no longer than that text. A
// carriage return is dropped only at the end.
WStringView Trim(WStringView text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

IniDocument::Line IniDocument::ParseLine(WString text)
{
    // The text moves into the line first because body is a view of it. It is kept whole for every
    // kind, as Serialize writes the text and not the parsed parts.
    Line line{Kind::Other, std::move(text), {}, {}};
    const WStringView body = Trim(line.text);
    if (body.empty() || body.front() == u';') return line;
    // A carriage return or a zero inside a line is no part of any entry: a
    // reader that split lines there would see a different file.
    if (body.find_first_of(WStringView(u"\r\0", 2)) != WStringView::npos) return line;
    if (body.front() == u'[') {
        // Whatever follows the first `]` is ignored: `[ main ] x` names the section "main".
        // Without a `]` the line stays Other and ends no section.
        const size_t close = body.find(u']');
        if (close != WStringView::npos) {
            line.kind = Kind::Section;
            line.name = WString(Trim(body.substr(1, close - 1)));
        }
        return line;
    }
    // The first `=` divides the line, so `a=b=c` gives the name "a" and the value "b=c".
    const size_t equals = body.find(u'=');
    if (equals == WStringView::npos) return line;
    line.kind = Kind::Entry;
    line.name = WString(Trim(body.substr(0, equals)));
    line.value = WString(Trim(body.substr(equals + 1)));
    return line;
}

// The marks are tested first, then UTF-8 validity, and windows-1252 comes last because FromAnsi
// accepts any byte. Plain ASCII counts as UTF-8. Empty input gives a document without lines, which
// is how a write starts a new file.
IniDocument IniDocument::Parse(std::string_view bytes)
{
    IniDocument doc;
    WString text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        doc.encoding_ = Encoding::Utf16;
        // Starts behind the two mark bytes and joins low byte and high byte: 41 00 becomes 0x0041.
        // An odd byte at the end has no partner and is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        doc.encoding_ = Encoding::Utf8WithMark;
        text = FromUtf8(bytes.substr(3));
    } else if (IsValidUtf8(bytes)) {
        text = FromUtf8(bytes);
    } else {
        doc.encoding_ = Encoding::Ansi;
        text = FromAnsi(bytes);
    }
    // One such pair anywhere sets the line end that Serialize gives every line.
    doc.crlf_ = text.find(u"\r\n") != WString::npos;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        // Last text without a line end still makes a line. After "a\n" the next start equals the
        // size, so no empty extra line is added.
        if (end == WString::npos) end = text.size();
        WString line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        doc.lines_.push_back(ParseLine(std::move(line)));
        start = end + 1;
    }
    return doc;
}

// Joins the stored lines and encodes them as Parse found them. Each line gets an end, so a last
// line that had none gains one.
std::string IniDocument::Serialize() const
{
    WString text;
    for (const Line& line : lines_) {
        text += line.text;
        text += crlf_ ? u"\r\n" : u"\n";
    }
    switch (encoding_) {
    case Encoding::Utf16: {
        std::string out = "\xFF\xFE";
        for (char16_t c : text) {
            // Low byte first, to agree with the FF FE mark written in front.
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
        return out;
    }
    case Encoding::Utf8WithMark: return "\xEF\xBB\xBF" + ToUtf8(text);
    case Encoding::Ansi: return ToAnsi(text);
    case Encoding::Utf8: break;
    }
    return ToUtf8(text);
}

// Returns the first match, so the methods built on it do not reach a later section of the same
// name.
size_t IniDocument::FindSection(WStringView section) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && EqualsIgnoreCase(lines_[i].name, section)) return i;
    }
    return npos;
}

// Stops at the next section line, whatever its name. Comments and blank lines before that line
// belong to this section, and RemoveSection takes them along.
size_t IniDocument::SectionEnd(size_t header) const
{
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
    return i;
}

// An entry with an empty value gives an empty string, while a missing one gives nullopt; callers
// use the difference to decide on their default.
std::optional<WString> IniDocument::Get(WStringView section, WStringView key) const
{
    const size_t header = FindSection(section);
    if (header == npos) return std::nullopt;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        const Line& line = lines_[i];
        if (line.kind != Kind::Entry || !EqualsIgnoreCase(line.name, key)) continue;
        WStringView value = line.value;
        // A value in matching quotation marks is given without them.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front()) {
            // One pair is removed, so `"a b"` gives `a b` and inner marks stay. The length test
            // above keeps a single mark from counting as both ends.
            value = value.substr(1, value.size() - 2);
        }
        return WString(value);
    }
    return std::nullopt;
}

// Names come in file order and are repeated where the file repeats them.
std::vector<WString> IniDocument::Sections() const
{
    std::vector<WString> names;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section) names.push_back(line.name);
    }
    return names;
}

std::vector<WString> IniDocument::Keys(WStringView section) const
{
    std::vector<WString> names;
    const size_t header = FindSection(section);
    if (header == npos) return names;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (lines_[i].kind == Kind::Entry) names.push_back(lines_[i].name);
    }
    return names;
}

void IniDocument::Set(WStringView section, WStringView key, WStringView value)
{
    size_t header = FindSection(section);
    if (header == npos) {
        // Puts a blank line before the new section, unless the document is empty or already ends
        // with one.
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(ParseLine({}));
        lines_.push_back(ParseLine(u"[" + WString(section) + u"]"));
        header = lines_.size() - 1;
    }
    const size_t end = SectionEnd(header);
    // Follows the last entry seen, so a new key goes before trailing blanks and comments. With the
    // header at 0, an entry at 1, a blank at 2 and the next header at 3, it ends as 2.
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < end; ++i) {
        Line& line = lines_[i];
        if (line.kind != Kind::Entry) continue;
        if (EqualsIgnoreCase(line.name, key)) {
            // Keeps the key's spelling from the file, but the line is made anew: setting `Name =
            // 1` to 2 gives `Name=2`.
            line = ParseLine(line.name + u"=" + WString(value));
            return;
        }
        insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  ParseLine(WString(key) + u"=" + WString(value)));
}

void IniDocument::RemoveKey(WStringView section, WStringView key)
{
    const size_t header = FindSection(section);
    if (header == npos) return;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (lines_[i].kind == Kind::Entry && EqualsIgnoreCase(lines_[i].name, key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            // Leaving at once matters because the erase shifts the lines and makes end out of
            // date. A later duplicate key stays and becomes the one Get finds.
            return;
        }
    }
}

void IniDocument::RemoveSection(WStringView section)
{
    const size_t header = FindSection(section);
    if (header == npos) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
}

} // namespace qvplatform

using qvplatform::IniDocument;
using qvplatform::WString;
using qvplatform::WStringView;

namespace {

// One lock serves all profile files. A write holds it from reading until the file is replaced, so
// two threads cannot undo each other's changes. It is not recursive: a function that calls another
// profile function here must not hold it. It does not bind other processes.
std::mutex g_profileMutex;

// A null name means win.ini. A bare file name belongs in the configuration directory; anything
// else is converted as a path.
std::string ProfilePath(LPCWSTR fileName)
{
    const WStringView name = fileName ? qvplatform::WideView(fileName) : WStringView(u"win.ini");
    if (qvplatform::IsBareFileName(name)) return qvplatform::ConfigHome() + "/" + qvplatform::ToUtf8(name);
    return qvplatform::ToLinuxPath(name);
}

// Reads the whole file: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a file that
// is not there, or the error that kept an existing file from being read.
DWORD ReadBytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR means that part of the path is not a directory, so the file cannot exist there and
    // counts as missing too.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : qvplatform::ErrorFromErrno(errno);
    char buffer[65536];
    ssize_t n;
    // A read broken off by a signal is tried again; zero bytes mean the end of the file.
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
    }
    // Saved before close, which may change errno.
    const int reason = errno;
    close(fd);
    return n < 0 ? qvplatform::ErrorFromErrno(reason) : ERROR_SUCCESS;
}

bool Holds(WStringView text, WStringView units)
{
    return text.find_first_of(units) != WStringView::npos;
}

// What a write may store: no line break anywhere (it would start a line of
// its own, a section or an entry the caller never wrote), no `=` in a key,
// no `]` in a section name, and no key that reads back as a section line.
bool IsStorable(WStringView section, const WStringView* key, const WStringView* value)
{
    // The length is given because the literal contains a zero, where a view built from the pointer
    // alone would end.
    const WStringView breaks(u"\r\n\0", 3);
    if (Holds(section, breaks) || Holds(section, u"]")) return false;
    if (key) {
        if (Holds(*key, breaks) || Holds(*key, u"=")) return false;
        // ParseLine trims before it looks for `[`, so the same must happen here; otherwise a key
        // such as ` [x` would slip through.
        const WStringView trimmed = qvplatform::Trim(*key);
        if (!trimmed.empty() && trimmed.front() == u'[') return false;
    }
    return !value || !Holds(*value, breaks);
}

// Copies a list of names, each ended by a zero, with a second zero at the
// end; a list that does not fit is cut and still ends with two zeros.
DWORD CopyNameList(const std::vector<WString>& names, LPWSTR buffer, DWORD size)
{
    if (size == 0) return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    DWORD used = 0;
    for (const WString& name : names) {
        for (char16_t c : name) {
            // Keeps two units free for the closing zeros before anything is stored. The names "ab"
            // and "c" return 5 with a size of 7; with a size of 5 the "c" is cut and the result is
            // 3.
            if (used + 2 >= size) {
                buffer[used] = 0;
                buffer[used + 1] = 0;
                return size - 2;
            }
            buffer[used++] = c;
        }
        if (used + 2 >= size) {
            buffer[used] = 0;
            buffer[used + 1] = 0;
            return size - 2;
        }
        buffer[used++] = 0;
    }
    buffer[used] = 0;
    return used;
}

DWORD CopyValue(WStringView value, LPWSTR buffer, DWORD size)
{
    if (size == 0) return 0;
    // One unit is kept for the zero: "hello" with a size of 4 gives "hel" and returns 3. The test
    // for size 0 must come first, or size - 1 would wrap.
    const size_t n = std::min<size_t>(value.size(), size - 1);
    value.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

} // namespace

QV_EXTERN_C DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key,
                                                  LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                                                  LPCWSTR fileName)
{
    if (!buffer) return 0;
    std::lock_guard lock(g_profileMutex);
    std::string bytes;
    const DWORD read = ReadBytes(ProfilePath(fileName), bytes);
    // A missing file leaves no bytes and so an empty document, which leads to an empty list or the
    // default below.
    const IniDocument doc = IniDocument::Parse(bytes);
    // The returned length cannot show a failed read, so the last error does. Any failure is
    // reported as a missing file.
    SetLastError(read == ERROR_SUCCESS ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    // A null section asks for the section names, and a null key for the key names of one section.
    if (!section) return CopyNameList(doc.Sections(), buffer, size);
    if (!key) return CopyNameList(doc.Keys(qvplatform::WideView(section)), buffer, size);
    // An entry that is present but empty answers with empty text and does not fall back to the
    // default.
    if (auto value = doc.Get(qvplatform::WideView(section), qvplatform::WideView(key))) {
        return CopyValue(*value, buffer, size);
    }
    // The default is given without its trailing blanks.
    WStringView fallback = qvplatform::WideView(defaultValue);
    while (!fallback.empty() && fallback.back() == u' ') fallback.remove_suffix(1);
    return CopyValue(fallback, buffer, size);
}

QV_EXTERN_C UINT WINAPI GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue,
                                              LPCWSTR fileName)
{
    if (!section || !key) return static_cast<UINT>(defaultValue);
    WCHAR text[64];
    // With an empty default, a missing entry and an empty one both return 0 and so yield the
    // number the caller gave.
    const DWORD n = GetPrivateProfileStringW(section, key, u"", text, 64, fileName);
    if (n == 0) return static_cast<UINT>(defaultValue);
    // Leading blanks, a sign, then decimal digits or "0x" and hex digits; the
    // number ends at the first other character.
    const WCHAR* p = text;
    while (*p == u' ' || *p == u'\t') ++p;
    bool negative = false;
    if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
    int base = 10;
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        base = 16;
        p += 2;
    }
    uint32_t value = 0;
    for (;; ++p) {
        int digit;
        if (*p >= u'0' && *p <= u'9') digit = *p - u'0';
        else if (base == 16 && *p >= u'a' && *p <= u'f') digit = *p - u'a' + 10;
        else if (base == 16 && *p >= u'A' && *p <= u'F') digit = *p - u'A' + 10;
        else break;
        // For "0x1F" the value goes from 1 to 1 * 16 + 15 = 31; "12ab" stops at 12. A value
        // without leading digits gives 0, not the default.
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit); // wraps as a UINT
    }
    // Negation wraps too: "-5" gives 4294967291, which is -5 when read as an INT.
    return negative ? 0u - value : value;
}

QV_EXTERN_C BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value,
                                                   LPCWSTR fileName)
{
    if (!section) {
        // All null only asks to flush, which every write already did.
        return (!key && !value) ? TRUE : qvplatform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    const WStringView sectionName = qvplatform::WideView(section);
    const WStringView keyName = qvplatform::WideView(key);
    const WStringView valueText = qvplatform::WideView(value);
    // The value is checked only if it will be stored; a null key or a null value asks for a
    // removal.
    if (!IsStorable(sectionName, key ? &keyName : nullptr, key && value ? &valueText : nullptr)) {
        return qvplatform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    std::lock_guard lock(g_profileMutex);
    const std::string path = ProfilePath(fileName);
    std::string bytes;
    // A file that is there but cannot be read is never replaced by one that
    // holds only this write.
    if (const DWORD read = ReadBytes(path, bytes); read != ERROR_SUCCESS && read != ERROR_FILE_NOT_FOUND) {
        return qvplatform::FailWith(read, FALSE);
    }
    IniDocument doc = IniDocument::Parse(bytes);
    // A null key removes the whole section and a null value just the key. The file is written
    // afterwards even if nothing matched.
    if (!key) doc.RemoveSection(sectionName);
    else if (!value) doc.RemoveKey(sectionName, qvplatform::WideView(key));
    else doc.Set(sectionName, qvplatform::WideView(key), qvplatform::WideView(value));
    if (!qvplatform::WriteFileAtomically(path, doc.Serialize())) return qvplatform::FailWithErrno(FALSE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

QV_EXTERN_C DWORD WINAPI GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                                           LPWSTR buffer, DWORD size)
{
    // The default printer ("windows", "device") is the print system's,
    // unless the user's own win.ini names one.
    if (buffer && section && key && qvplatform::EqualsIgnoreCase(qvplatform::WideView(section), u"windows") &&
        qvplatform::EqualsIgnoreCase(qvplatform::WideView(key), u"device")) {
        WCHAR probe[2] = {};
        // A default that stands for "no entry". An entry that is present but empty leaves probe[0]
        // at 0, so it still counts as the user's choice and the print system is not asked.
        constexpr WCHAR kAbsent[] = {1, 0};
        GetPrivateProfileStringW(section, key, kAbsent, probe, 2, u"win.ini");
        if (probe[0] == 1) {
            const std::u16string entry = qvplatform::gdi::DefaultPrinterEntry();
            if (!entry.empty()) {
                SetLastError(ERROR_SUCCESS);
                return CopyValue(entry, buffer, size);
            }
        }
    }
    return GetPrivateProfileStringW(section, key, defaultValue, buffer, size, u"win.ini");
}

QV_EXTERN_C UINT WINAPI GetProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue)
{
    return GetPrivateProfileIntW(section, key, defaultValue, u"win.ini");
}

QV_EXTERN_C BOOL WINAPI WriteProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value)
{
    return WritePrivateProfileStringW(section, key, value, u"win.ini");
}
