// Reading and writing Office Open XML packages.
#include "platform/office/package.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include "platform/core/text.h"
#include "platform/errors.h"

namespace qvplatform::office {

// minizip's I/O table over a handle of the layer (or bytes in memory). The
// "file name" minizip hands to the open call is the PackageIo itself.
struct PackageIo {
    HANDLE file = INVALID_HANDLE_VALUE;
    // When set, reads and seeks work on these bytes through position, and writes are refused. When
    // null, the handle's own file pointer is the position and the field below stays unused.
    const std::string* memory = nullptr;
    size_t position = 0;
    // Stays set once a read or write has failed, so Close and Error still report a failure that
    // happened many calls earlier.
    bool failed = false;
    DWORD error = 0; // the system error of the first failed write

    // Hands the PackageIo back as the stream, which is how the other callbacks receive it.
    static voidpf Open(voidpf, const void* name, int) { return const_cast<void*>(name); }

    static uLong Read(voidpf, voidpf stream, void* buffer, uLong size)
    {
        auto* io = static_cast<PackageIo*>(stream);
        if (io->memory) {
            // The min keeps the subtraction from wrapping; at the end of the bytes the count is 0,
            // which minizip takes as end of file.
            const size_t left = io->memory->size() - std::min(io->position, io->memory->size());
            const size_t n = std::min<size_t>(left, size);
            std::memcpy(buffer, io->memory->data() + io->position, n);
            io->position += n;
            return static_cast<uLong>(n);
        }
        DWORD read = 0;
        // A short read is passed on as its byte count; only a failed call marks the stream.
        if (!ReadFile(io->file, buffer, static_cast<DWORD>(size), &read, nullptr)) io->failed = true;
        return read;
    }

    static uLong Write(voidpf, voidpf stream, const void* buffer, uLong size)
    {
        auto* io = static_cast<PackageIo*>(stream);
        // After one failure nothing more is written, so no later piece can land behind a gap.
        if (io->memory || io->failed || !WriteAll(io->file, buffer, size)) {
            // The error is fetched right after WriteAll, before another call can overwrite it, and
            // only for the first failure on a file. A refused write to memory leaves it 0.
            if (!io->failed && !io->memory) io->error = GetLastError();
            io->failed = true;
            return 0;
        }
        return size;
    }

    static ZPOS64_T Tell(voidpf, voidpf stream)
    {
        auto* io = static_cast<PackageIo*>(stream);
        if (io->memory) return io->position;
        LARGE_INTEGER none{};
        LARGE_INTEGER position{};
        // Moving by 0 from the current place only asks for the position. All bits set is the
        // failure value.
        if (!SetFilePointerEx(io->file, none, &position, FILE_CURRENT)) return static_cast<ZPOS64_T>(-1);
        return static_cast<ZPOS64_T>(position.QuadPart);
    }

    static long Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
    {
        auto* io = static_cast<PackageIo*>(stream);
        if (io->memory) {
            const size_t size = io->memory->size();
            ZPOS64_T base = 0;
            if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = io->position;
            if (origin == ZLIB_FILEFUNC_SEEK_END) base = size;
            // The offset is unsigned and tested alone first, so the sum can't wrap. With 100 bytes
            // and position 40, a move of 70 from the current place gives 110 and is refused with
            // the position unchanged, while a move of 60 lands on the end, where reads return 0.
            if (offset > size || base + offset > size) return -1;
            io->position = static_cast<size_t>(base + offset);
            return 0;
        }
        DWORD method = FILE_BEGIN;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR) method = FILE_CURRENT;
        if (origin == ZLIB_FILEFUNC_SEEK_END) method = FILE_END;
        LARGE_INTEGER move{};
        move.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(io->file, move, nullptr, method) ? 0 : -1;
    }

    // The handle belongs to the reader or writer, which closes or commits it.
    static int Close(voidpf, voidpf stream) { return static_cast<PackageIo*>(stream)->failed ? -1 : 0; }
    // Lets minizip ask for the sticky flag between calls.
    static int Error(voidpf, voidpf stream) { return static_cast<PackageIo*>(stream)->failed ? 1 : 0; }

    // Builds the table both the reader and the writer give to minizip. The opaque pointer stays
    // null because each callback finds its state in the stream argument.
    static zlib_filefunc64_def Calls()
    {
        zlib_filefunc64_def calls{};
        calls.zopen64_file = Open;
        calls.zread_file = Read;
        calls.zwrite_file = Write;
        calls.ztell64_file = Tell;
        calls.zseek64_file = Seek;
        calls.zclose_file = Close;
        calls.zerror_file = Error;
        return calls;
    }
};

namespace {

// Folds ASCII letters only and independently of the locale, so the bytes of multi-byte UTF-8
// characters pass unchanged. Part names are compared in this form.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// What libxml2's read callback needs of a PackageReader. The two pointers lead into that reader's
// members, so the reader must outlive the XML reader made from it.
struct XmlSource {
    unzFile zip;
    uint64_t* expanded;
    bool* failed;
};

int ReadXmlSource(void* context, char* buffer, int size)
{
    auto* source = static_cast<XmlSource*>(context);
    // Inflates straight from the archive's current entry, so the XML is parsed as a stream and the
    // part isn't held whole in memory. A count of 0 tells libxml2 that the input has ended.
    const int n = unzReadCurrentFile(source->zip, buffer, static_cast<unsigned>(size));
    if (n < 0) {
        *source->failed = true;
        return -1;
    }
    *source->expanded += static_cast<uint64_t>(n);
    // Counts the bytes that really come out, whatever size the archive declares, and adds them to
    // the same total that Read uses.
    if (*source->expanded > kMostExpandedBytes) {
        *source->failed = true;
        return -1;
    }
    return n;
}

// libxml2 calls this when the XML reader is freed. It releases only the context; the archive entry
// is closed by PackageReader::CloseXml.
int CloseXmlSource(void* context)
{
    delete static_cast<XmlSource*>(context);
    return 0;
}

void IgnoreXmlError(void*, xmlErrorPtr) {}

// No network, no DTD loaded, no entity of one expanded; messages are ours
// to give, not libxml2's to print.
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

} // namespace

// Differs from CodeOfOpenFailure in denied access, which means read-only here and locked there. An
// error of 0, left when a failure had no system error behind it, falls to the default.
INT CodeOfWriteFailure(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return QV_OFFICE_READ_ONLY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return QV_OFFICE_NO_SPACE;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return QV_OFFICE_LOCKED;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return QV_OFFICE_NO_FILE;
    default: return QV_OFFICE_FAILED;
    }
}

INT CodeOfOpenFailure(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return QV_OFFICE_NO_FILE;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
        return QV_OFFICE_LOCKED;
    default:
        return QV_OFFICE_FAILED;
    }
}

// Accepts relative names only. "/xl/a", "c:a", "xl//a" and "xl/../a" are refused, while "xl/"
// passes because just its last segment is empty. Both slashes separate segments, so a backslash
// can't hide a "..".
bool IsSafePartName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // The test is <= so that the piece behind a trailing separator is looked at too; start then
    // passes the size and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view segment = name.substr(start, end - start);
        // A folder entry ends in "/": its last segment is empty.
        if (segment.empty() && end != name.size()) return false;
        if (segment == "." || segment == "..") return false;
        start = end + 1;
    }
    // Names are handed to minizip as C strings, which a NUL inside would cut short.
    return name.find('\0') == std::string_view::npos;
}

PackageReader::PackageReader() = default;

// The archive goes first, because closing it still calls back into m_io. The handle is closed
// separately since PackageIo::Close leaves it open.
PackageReader::~PackageReader()
{
    if (m_zip) unzClose(m_zip);
    if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
}

INT PackageReader::Open(LPCWSTR path)
{
    // Shares the file with other readers but not with writers, as the directory indexed now must
    // still fit the bytes read later. On failure the handle and archive are left to the
    // destructor.
    m_file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) return CodeOfOpenFailure(GetLastError());
    m_io = std::make_unique<PackageIo>();
    m_io->file = m_file;
    return Index();
}

INT PackageReader::OpenBytes(std::string_view bytes)
{
    // Copies the bytes, so the caller's buffer may go away after this call. m_io points at the
    // copy, which must stay unchanged while the archive is open.
    m_memory.assign(bytes);
    m_io = std::make_unique<PackageIo>();
    m_io->memory = &m_memory;
    return Index();
}

// Lists the entries once, refusing the archive before any part is read
// when a name or the sizes are hostile.
INT PackageReader::Index()
{
    zlib_filefunc64_def calls = PackageIo::Calls();
    m_zip = unzOpen2_64(m_io.get(), &calls);
    if (!m_zip) return QV_OFFICE_DAMAGED;
    unz_global_info64 global{};
    // The count in the archive's own directory is checked first, so an inflated one is refused
    // before the walk begins.
    if (unzGetGlobalInfo64(m_zip, &global) != UNZ_OK || global.number_entry > kMostParts) return QV_OFFICE_DAMAGED;
    uint64_t declared = 0;
    int result = unzGoToFirstFile(m_zip);
    while (result == UNZ_OK) {
        unz_file_info64 info{};
        char name[1024];
        // A name that fills the buffer would arrive cut off, so 1023 bytes is the longest one
        // accepted.
        if (unzGetCurrentFileInfo64(m_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name) {
            return QV_OFFICE_DAMAGED;
        }
        const std::string_view entry(name, info.size_filename);
        if (!IsSafePartName(entry)) {
            // A folder entry ("xl/") carries nothing; any other bad name is hostile.
            if (!(entry.size() > 1 && entry.back() == '/' && IsSafePartName(entry.substr(0, entry.size() - 1)))) {
                return QV_OFFICE_DAMAGED;
            }
        } else {
            declared += info.uncompressed_size;
            // The single size is tested before the sum: a huge value could wrap the 64-bit total
            // back below the limit.
            if (info.uncompressed_size > kMostExpandedBytes || declared > kMostExpandedBytes) return QV_OFFICE_DAMAGED;
            if (m_parts.size() >= kMostParts) return QV_OFFICE_DAMAGED;
            // Two entries for one part name make the package ambiguous.
            if (!m_lowerNames.emplace(Lower(entry), std::string(entry)).second) return QV_OFFICE_DAMAGED;
            m_parts.emplace_back(entry);
        }
        result = unzGoToNextFile(m_zip);
    }
    // Only reaching the end of the list counts as success; another code means the directory broke
    // off midway.
    return result == UNZ_END_OF_LIST_OF_FILE ? QV_OFFICE_OK : QV_OFFICE_DAMAGED;
}

// Returns the name as the archive spells it, or an empty string. One leading "/" is dropped and
// case is ignored, so "/XL/Workbook.xml" finds "xl/workbook.xml".
std::string PackageReader::Find(std::string_view part) const
{
    if (!part.empty() && part.front() == '/') part.remove_prefix(1);
    const auto found = m_lowerNames.find(Lower(part));
    return found == m_lowerNames.end() ? std::string() : found->second;
}

bool PackageReader::OpenEntry(std::string_view part)
{
    // A minizip archive has one current entry, so a second part can't be opened until Read has
    // finished or CloseXml has been called. Read and OpenXml both come through here.
    if (!m_zip || m_entryOpen) return false;
    const std::string stored = Find(part);
    if (stored.empty()) return false;
    // The 1 asks for an exact match, which works because Find has already turned the caller's
    // spelling into the stored one.
    if (unzLocateFile(m_zip, stored.c_str(), 1) != UNZ_OK) return false;
    if (unzOpenCurrentFile(m_zip) != UNZ_OK) return false;
    m_entryOpen = true;
    m_entryFailed = false;
    return true;
}

// Returns the whole part or an error with bytes empty, so a caller can't mistake a partial read
// for content. A part that isn't in the package counts as damage too.
INT PackageReader::Read(std::string_view part, std::string& bytes, size_t limit)
{
    bytes.clear();
    if (!OpenEntry(part)) return QV_OFFICE_DAMAGED;
    bool ok = true;
    char piece[16384];
    for (;;) {
        const int n = unzReadCurrentFile(m_zip, piece, sizeof piece);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        // m_expanded is not reset between parts: reading one part twice counts it twice. The limit
        // argument holds for this part alone, the constant for everything this reader inflates.
        m_expanded += static_cast<uint64_t>(n);
        if (bytes.size() + static_cast<size_t>(n) > limit || m_expanded > kMostExpandedBytes) {
            ok = false;
            break;
        }
        bytes.append(piece, static_cast<size_t>(n));
    }
    // The CRC is checked here, once the whole entry was read.
    if (unzCloseCurrentFile(m_zip) != UNZ_OK) ok = false;
    m_entryOpen = false;
    if (!ok) bytes.clear();
    return ok ? QV_OFFICE_OK : QV_OFFICE_DAMAGED;
}

// A reader returned here keeps the entry open, so it must be given back to CloseXml before another
// part is read. Each failure after OpenEntry closes the entry itself, and the caller has nothing
// to release.
xmlTextReaderPtr PackageReader::OpenXml(std::string_view part)
{
    if (!OpenEntry(part)) return nullptr;
    auto* source = new (std::nothrow) XmlSource{m_zip, &m_expanded, &m_entryFailed};
    if (!source) {
        unzCloseCurrentFile(m_zip);
        m_entryOpen = false;
        return nullptr;
    }
    // The reader owns the source from here on, also when it fails.
    xmlTextReaderPtr reader = xmlReaderForIO(ReadXmlSource, CloseXmlSource, source, nullptr, nullptr, kXmlOptions);
    if (!reader) {
        unzCloseCurrentFile(m_zip);
        m_entryOpen = false;
        return nullptr;
    }
    xmlTextReaderSetStructuredErrorHandler(reader, IgnoreXmlError, nullptr);
    return reader;
}

void PackageReader::CloseXml(xmlTextReaderPtr reader)
{
    // The XML reader goes before the entry it draws its input from. Null is accepted.
    if (reader) xmlFreeTextReader(reader);
    if (m_entryOpen) {
        unzCloseCurrentFile(m_zip);
        m_entryOpen = false;
    }
}

// Moves to the next node and returns 1, or 0 at the end of the document. Callers loop while the
// result is 1 and then tell the end from damage by the value left.
INT XmlNext(xmlTextReaderPtr reader)
{
    const int result = xmlTextReaderRead(reader);
    if (result == 0) return 0;
    if (result < 0) return QV_OFFICE_DAMAGED;
    const int type = xmlTextReaderNodeType(reader);
    // Parts never carry a document type; one that does is refused before
    // anything it declares can be used.
    if (type == XML_READER_TYPE_DOCUMENT_TYPE || type == XML_READER_TYPE_ENTITY_REFERENCE) return QV_OFFICE_DAMAGED;
    return 1;
}

// Leaves out the namespace prefix, so "x:row" and "row" both give "row". The view belongs to
// libxml2 and must not outlive the reader.
std::string_view XmlName(xmlTextReaderPtr reader)
{
    const xmlChar* name = xmlTextReaderConstLocalName(reader);
    return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view();
}

bool XmlIsStart(xmlTextReaderPtr reader) { return xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT; }
bool XmlIsEnd(xmlTextReaderPtr reader) { return xmlTextReaderNodeType(reader) == XML_READER_TYPE_END_ELEMENT; }
// An element written as <c/> produces no end node. Code that waits for XmlIsEnd has to ask this at
// the start node, or it runs on into what follows.
bool XmlIsEmpty(xmlTextReaderPtr reader) { return xmlTextReaderIsEmptyElement(reader) == 1; }

bool XmlIsText(xmlTextReaderPtr reader)
{
    const int type = xmlTextReaderNodeType(reader);
    // Both whitespace kinds count as text, so a value made only of spaces is not lost.
    return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
           type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE;
}

// Gives the first attribute with this local name whose having a prefix matches the flag. With
// id="256" r:id="rId2" on one element, false picks 256 and true picks rId2. An absent attribute
// and an empty one both give an empty string.
std::string XmlAttribute(xmlTextReaderPtr reader, std::string_view localName, bool prefixed)
{
    std::string value;
    if (xmlTextReaderMoveToFirstAttribute(reader) != 1) return value;
    do {
        const xmlChar* name = xmlTextReaderConstLocalName(reader);
        const xmlChar* prefix = xmlTextReaderConstPrefix(reader);
        if (name && std::string_view(reinterpret_cast<const char*>(name)) == localName &&
            (prefix != nullptr) == prefixed) {
            const xmlChar* text = xmlTextReaderConstValue(reader);
            if (text) value = reinterpret_cast<const char*>(text);
            break;
        }
    } while (xmlTextReaderMoveToNextAttribute(reader) == 1);
    // Steps back from the attribute to its element; otherwise XmlName and XmlIsEmpty would next be
    // answered for the attribute.
    xmlTextReaderMoveToElement(reader);
    return value;
}

std::string XmlValue(xmlTextReaderPtr reader)
{
    // The text is libxml2's and lasts only until the reader moves, hence the copy.
    const xmlChar* text = xmlTextReaderConstValue(reader);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty part gives "_rels/.rels", which
// holds the relationships of the package itself.
std::string RelationshipsPartOf(std::string_view part)
{
    const size_t slash = part.rfind('/');
    if (slash == std::string_view::npos) return "_rels/" + std::string(part) + ".rels";
    return std::string(part.substr(0, slash + 1)) + "_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

// Resolves a target against the folder of its source part. From "ppt/slides/slide1.xml",
// "../media/image1.png" becomes "ppt/media/image1.png"; a target with a leading "/" starts at the
// root instead. It fails when ".." climbs above the root or nothing is left.
bool ResolveTarget(std::string_view sourcePart, std::string_view target, std::string& part)
{
    // The segments are views into both arguments, so part must not be the string behind either
    // one: it is cleared before they are joined.
    std::vector<std::string_view> segments;
    auto push = [&segments](std::string_view path) {
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string_view::npos) end = path.size();
            const std::string_view segment = path.substr(start, end - start);
            if (segment == "..") {
                // Nothing left to remove means the path would leave the package.
                if (segments.empty()) return false;
                segments.pop_back();
            } else if (!segment.empty() && segment != ".") {
                segments.push_back(segment);
            }
            start = end + 1;
        }
        return true;
    };
    if (target.empty()) return false;
    if (target.front() != '/') {
        const size_t slash = sourcePart.rfind('/');
        if (slash != std::string_view::npos && !push(sourcePart.substr(0, slash))) return false;
    }
    if (!push(target)) return false;
    part.clear();
    for (const std::string_view segment : segments) {
        if (!part.empty()) part += '/';
        part += segment;
    }
    return !part.empty();
}

INT ReadRelationships(PackageReader& package, std::string_view sourcePart, std::vector<Relationship>& out)
{
    out.clear();
    const std::string relsPart = RelationshipsPartOf(sourcePart);
    // Having no relationships part is normal and gives an empty list, not an error.
    if (package.Find(relsPart).empty()) return QV_OFFICE_OK;
    xmlTextReaderPtr reader = package.OpenXml(relsPart);
    if (!reader) return QV_OFFICE_DAMAGED;
    INT result = 0;
    while ((result = XmlNext(reader)) == 1) {
        if (!XmlIsStart(reader) || XmlName(reader) != "Relationship") continue;
        Relationship relation;
        relation.id = XmlAttribute(reader, "Id");
        relation.type = XmlAttribute(reader, "Type");
        const std::string target = XmlAttribute(reader, "Target");
        // An external target is a link and not a part name, so it is kept as written and skips the
        // checks below.
        relation.external = XmlAttribute(reader, "TargetMode") == "External";
        relation.rawTarget = target;
        if (relation.external) {
            relation.target = target;
        } else {
            if (!ResolveTarget(sourcePart, target, relation.target) || !IsSafePartName(relation.target)) {
                result = QV_OFFICE_DAMAGED;
                break;
            }
            // A part related to itself, or to relations, would lead a reader
            // that follows relations in a circle.
            const std::string lower = Lower(relation.target);
            // Compared in lower case because Find ignores case as well.
            if (lower == Lower(sourcePart) || lower.ends_with(".rels")) {
                result = QV_OFFICE_DAMAGED;
                break;
            }
        }
        if (out.size() >= kMostParts) {
            result = QV_OFFICE_DAMAGED;
            break;
        }
        out.push_back(std::move(relation));
    }
    package.CloseXml(reader);
    // Only a loop that ran to the end of the document leaves 0 here. After an error, out may still
    // hold the relationships read before it.
    return result == 0 ? QV_OFFICE_OK : QV_OFFICE_DAMAGED;
}

// Compares only the end of the type, so URIs that differ in their leading part still match.
// External relationships are passed over, and the first match wins. The pointer leads into the
// vector and is lost when that changes.
const Relationship* FindRelationship(const std::vector<Relationship>& relations, std::string_view typeEnding)
{
    for (const Relationship& relation : relations) {
        if (!relation.external && std::string_view(relation.type).ends_with(typeEnding)) return &relation;
    }
    return nullptr;
}

PackageWriter::PackageWriter() = default;

// A writer destroyed without a successful Commit drops its temporary file. After one, Abandon
// finds nothing to do.
PackageWriter::~PackageWriter() { Abandon(); }

INT PackageWriter::Create(LPCWSTR target)
{
    m_target = WideView(target);
    // A target that is in use or may not be written is reported now, not
    // replaced behind its holder's back at the commit.
    if (GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES) {
        // OPEN_EXISTING leaves the content alone; the handle serves only as a test and is closed
        // before the replacement is made.
        HANDLE existing = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (existing == INVALID_HANDLE_VALUE) return CodeOfWriteFailure(GetLastError());
        CloseHandle(existing);
    }
    // From here on everything is written to a temporary file, and the target keeps its old content
    // until Commit.
    m_file = QvCreateDocumentReplacement(target, 0, m_tempName, MAX_PATH + 1);
    if (m_file == INVALID_HANDLE_VALUE) return CodeOfWriteFailure(GetLastError());
    m_io = std::make_unique<PackageIo>();
    m_io->file = m_file;
    zlib_filefunc64_def calls = PackageIo::Calls();
    m_zip = zipOpen2_64(m_io.get(), APPEND_STATUS_CREATE, nullptr, &calls);
    if (!m_zip) {
        Abandon();
        return QV_OFFICE_FAILED;
    }
    return QV_OFFICE_OK;
}

bool PackageWriter::Add(std::string_view name, std::string_view bytes)
{
    // One failed entry spoils the package: later calls do nothing, and Commit refuses it.
    if (!m_zip || m_failed) return false;
    // A fixed time stamp: the same content makes the same package.
    zip_fileinfo info{};
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    const std::string entry(name);
    bool ok = zipOpenNewFileInZip64(m_zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, bytes.size() >= 0xFFFFFFFFu) == ZIP_OK;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        // minizip takes an unsigned length, so the bytes go in pieces of at most 1 MiB; 2.5 MiB is
        // written as 1, 1 and 0.5. Empty content skips the loop and makes an empty entry.
        const unsigned piece = static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 20));
        ok = zipWriteInFileInZip(m_zip, bytes.data() + done, piece) == ZIP_OK;
        done += piece;
    }
    // Called after a failed write too, so that the entry doesn't stay open in the archive. It also
    // writes out what the compressor still holds, so it can fail on its own.
    if (zipCloseFileInZip(m_zip) != ZIP_OK) ok = false;
    if (!ok || m_io->failed) m_failed = true;
    // Keeps the first system error, as later ones may only follow from it.
    if (m_failed && m_error == 0) m_error = m_io->error;
    return !m_failed;
}

bool PackageWriter::Commit()
{
    if (!m_zip) return false;
    // Closing writes the archive's directory, so a full disk may show up only here. The pointer is
    // cleared next to keep Abandon from closing the archive a second time.
    const bool closed = zipClose(m_zip, nullptr) == ZIP_OK;
    m_zip = nullptr;
    if (!closed || m_failed || m_io->failed) {
        if (m_error == 0) m_error = m_io->error;
        Abandon();
        return false;
    }
    const WString target = m_target;
    const bool committed = QvCommitReplacement(m_file, m_tempName, reinterpret_cast<LPCWSTR>(target.c_str()));
    if (!committed) m_error = GetLastError();
    if (committed) CloseHandle(m_file);
    // A failed commit has closed the handle and removed the temporary file.
    m_file = INVALID_HANDLE_VALUE;
    return committed;
}

// May be called repeatedly, since each resource is marked as gone once released. The archive is
// closed before the file is dropped, because closing still writes through the handle.
void PackageWriter::Abandon()
{
    if (m_zip) {
        zipClose(m_zip, nullptr);
        m_zip = nullptr;
    }
    if (m_file != INVALID_HANDLE_VALUE) {
        QvAbandonReplacement(m_file, m_tempName);
        m_file = INVALID_HANDLE_VALUE;
    }
}

// The second initializer reads m_buffer, so the class must declare m_buffer before m_writer. A
// fragment gets no XML declaration, which lets its text be placed inside another part.
XmlPartWriter::XmlPartWriter(bool fragment)
    : m_buffer(xmlBufferCreate()), m_writer(m_buffer ? xmlNewTextWriterMemory(m_buffer, 0) : nullptr)
{
    if (!m_writer) m_failed = true;
    if (!m_failed && !fragment && xmlTextWriterStartDocument(m_writer, "1.0", "UTF-8", "yes") < 0) m_failed = true;
    m_fragment = fragment;
}

XmlPartWriter::~XmlPartWriter()
{
    // The writer is freed first because it may still flush into the buffer.
    if (m_writer) xmlFreeTextWriter(m_writer);
    if (m_buffer) xmlBufferFree(m_buffer);
}

// Failures are only noted here and in the calls below, so a caller can write a whole part and
// check once, at Finish. Testing m_failed first also keeps a null writer away from libxml2.
void XmlPartWriter::Start(const char* name)
{
    if (m_failed || xmlTextWriterStartElement(m_writer, reinterpret_cast<const xmlChar*>(name)) < 0) m_failed = true;
}

// Must come after Start and before the element gets text or a child. The copy supplies the
// terminating NUL that a view needn't have; libxml2 escapes the markup characters.
void XmlPartWriter::Attribute(const char* name, std::string_view value)
{
    const std::string text(value);
    if (m_failed || xmlTextWriterWriteAttribute(m_writer, reinterpret_cast<const xmlChar*>(name),
                                                reinterpret_cast<const xmlChar*>(text.c_str())) < 0) {
        m_failed = true;
    }
}

void XmlPartWriter::Text(std::string_view value)
{
    // Copied for its terminating NUL, so a NUL inside the value would end the text there.
    // EncodeText turns that character into "_x0000_".
    const std::string text(value);
    if (m_failed || xmlTextWriterWriteString(m_writer, reinterpret_cast<const xmlChar*>(text.c_str())) < 0) {
        m_failed = true;
    }
}

// Closes the innermost open element, so calls must balance those to Start.
void XmlPartWriter::End()
{
    if (m_failed || xmlTextWriterEndElement(m_writer) < 0) m_failed = true;
}

bool XmlPartWriter::Finish(std::string& out)
{
    if (m_failed) return false;
    // Ending a document closes elements still open, while a fragment is only flushed and needs its
    // own End calls. This has to be the last use of the object, as the writer is released below.
    if (m_fragment ? xmlTextWriterFlush(m_writer) < 0 : xmlTextWriterEndDocument(m_writer) < 0) return false;
    xmlFreeTextWriter(m_writer); // flushes into the buffer
    m_writer = nullptr;
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(m_buffer)), static_cast<size_t>(xmlBufferLength(m_buffer)));
    return true;
}

namespace {

// The characters XML 1.0 permits. Tab, line feed and carriage return are the only ones below 0x20,
// and the surrogates, 0xFFFE and 0xFFFF fall outside the ranges.
bool IsXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "_xHHHH_" at i.
bool IsEscapeAt(std::u16string_view text, size_t i)
{
    // The seven units are the underscore, the x, four digits and the closing underscore. The
    // length is tested first so that the indexing stays within the text.
    if (i + 7 > text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_') return false;
    for (size_t k = 2; k < 6; ++k) {
        // Units above ASCII are ruled out before the narrowing cast, which would turn U+0141 into
        // 0x41, the letter A.
        if (text[i + k] > 0x7F || !IsHex(static_cast<char>(text[i + k]))) return false;
    }
    return true;
}

void AppendEscape(std::u16string& out, unsigned unit)
{
    static const char kDigits[] = "0123456789ABCDEF";
    out += u"_x";
    // Writes four digits from the highest down: 0x1F goes out as 0, 0, 1, F and gives "_x001F_".
    for (int shift = 12; shift >= 0; shift -= 4) out += static_cast<char16_t>(kDigits[(unit >> shift) & 0xF]);
    out += u'_';
}

} // namespace

std::string EncodeText(WStringView text)
{
    std::u16string safe;
    safe.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A full surrogate pair is one character beyond 0xFFFF and is copied whole. It must be
        // caught before the next test, which would escape each half.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            safe += unit;
            // Lone surrogates and most control characters can't stand in XML, so they are spelled
            // out: a single 0xD83D becomes "_xD83D_".
            safe += text[++i];
        } else if ((unit >= 0xD800 && unit <= 0xDFFF) || !IsXmlCharacter(unit)) {
            AppendEscape(safe, unit);
        } else {
            // A text that itself reads like an escape gets its underscore
            // escaped, so that it reads back as written.
            if (IsEscapeAt(text, i)) {
                AppendEscape(safe, u'_');
                safe += text.substr(i + 1, 6);
                i += 6;
            } else {
                safe += unit;
            }
        }
    }
    return ToUtf8(safe);
}

WString DecodeEscapes(std::string_view utf8)
{
    const WString text = FromUtf8(utf8);
    // Spares the usual text without escapes the walk below.
    if (text.find(u"_x") == WString::npos) return text;
    WString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsEscapeAt(text, i)) {
            unsigned unit = 0;
            for (size_t k = 2; k < 6; ++k) {
                const char c = static_cast<char>(text[i + k]);
                // Setting bit 0x20 makes a letter lower case, so both cases of hex digit work.
                // "_x000A_" gives 10, a line feed.
                unit = unit * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            }
            out += static_cast<char16_t>(unit);
            // With the loop's own step this passes all seven units, and the decoded unit is not
            // examined again: "_x005F_x0041_" gives "_x0041_" and not "A".
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace qvplatform::office
