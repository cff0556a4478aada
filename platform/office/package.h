// Office Open XML packages: zip archives (minizip) of XML parts (libxml2),
// read and written through the layer's own file calls, so that paths are
// converted as everywhere else and the file fault control reaches them.
//
// Reading trusts nothing in the archive: part names with "..", a leading
// slash or a drive are refused, as are more than kMostParts entries, a
// declared expanded size past kMostExpandedBytes in all, and parts that are
// not well-formed XML or carry a document type (no DTD is read, no entity
// defined there is expanded, nothing is fetched). Each refusal is the code
// QV_OFFICE_DAMAGED. Memory stays bounded by the limits below, whatever the
// archive claims.
//
// Writing goes to a temporary file beside the target, which replaces the
// target only when the whole package was written and flushed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>

#include "platform/core/text.h"
#include "platform/files.h"
#include "platform/office.h"

namespace qvplatform::office {

inline constexpr uint64_t kMostExpandedBytes = uint64_t{1} << 30;
inline constexpr size_t kMostParts = 10000;
// A part read whole into memory (relations, document parts, pictures).
inline constexpr size_t kMostPartBytes = size_t{256} << 20;

struct PackageIo;

// The code of a file that cannot be opened, from the layer's last error.
INT CodeOfOpenFailure(DWORD error);
// The code of a system error that kept a package from being written: a
// read-only file or folder, a full disk, a file in use.
INT CodeOfWriteFailure(DWORD error);

class PackageReader {
public:
    PackageReader();
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;
    ~PackageReader();

    // QV_OFFICE_OK or the code of the failure; the bytes variant reads an
    // archive held in memory (the fuzz target).
    INT Open(LPCWSTR path);
    INT OpenBytes(std::string_view bytes);

    // Part names as stored (without a leading slash), in archive order.
    const std::vector<std::string>& Parts() const { return m_parts; }
    // The stored name of a part, found without regard to case; empty when
    // there is none.
    std::string Find(std::string_view part) const;

    // The whole part, at most `limit` bytes. QV_OFFICE_DAMAGED when it is
    // larger, damaged or missing.
    INT Read(std::string_view part, std::string& bytes, size_t limit = kMostPartBytes);

    // A streaming reader over one XML part (one at a time), or null when
    // the part is missing. Its nodes come from XmlNext.
    xmlTextReaderPtr OpenXml(std::string_view part);
    void CloseXml(xmlTextReaderPtr reader);

private:
    INT Index();
    bool OpenEntry(std::string_view part);

    std::unique_ptr<PackageIo> m_io;
    void* m_zip = nullptr;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_memory;
    std::vector<std::string> m_parts;
    std::map<std::string, std::string> m_lowerNames; // lower case -> stored
    uint64_t m_expanded = 0;                           // bytes inflated so far
    bool m_entryOpen = false;
    bool m_entryFailed = false;
};

// The next node of a part: 1 a node, 0 the end, QV_OFFICE_DAMAGED for
// damaged XML or a document type.
INT XmlNext(xmlTextReaderPtr reader);
// The local name of the current node ("" for text).
std::string_view XmlName(xmlTextReaderPtr reader);
bool XmlIsStart(xmlTextReaderPtr reader);
bool XmlIsEnd(xmlTextReaderPtr reader);
bool XmlIsText(xmlTextReaderPtr reader);
bool XmlIsEmpty(xmlTextReaderPtr reader);
// An attribute of the current element by local name; `prefixed` asks for
// one with a namespace prefix ("r:id"). Empty when missing.
std::string XmlAttribute(xmlTextReaderPtr reader, std::string_view localName, bool prefixed = false);
std::string XmlValue(xmlTextReaderPtr reader);

// Relationships of a part.
struct Relationship {
    std::string id;
    std::string type;   // the type URI
    std::string target; // resolved to a part name; the URI itself when external
    std::string rawTarget; // as written
    bool external = false;
};
// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" -> "_rels/.rels".
std::string RelationshipsPartOf(std::string_view part);
// A target relative to the part's folder (or absolute in the package) as a
// part name. False when it leaves the package.
bool ResolveTarget(std::string_view sourcePart, std::string_view target, std::string& part);
// The relationships of the part; a missing relationships part gives none.
// A relation of a part to itself or to a relationships part is damage.
INT ReadRelationships(PackageReader& package, std::string_view sourcePart, std::vector<Relationship>& out);
// The first internal relation whose type ends with `typeEnding`.
const Relationship* FindRelationship(const std::vector<Relationship>& relations, std::string_view typeEnding);

// The part names a package may hold: false for "..", absolute names, drives
// and empty segments.
bool IsSafePartName(std::string_view name);

class PackageWriter {
public:
    PackageWriter();
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;
    ~PackageWriter(); // abandons an uncommitted package

    // Begins the temporary file beside the target. QV_OFFICE_OK or a code.
    INT Create(LPCWSTR target);
    bool Add(std::string_view name, std::string_view bytes);
    // Finishes the archive and puts it in place of the target; on failure
    // the target is as it was and no temporary file stays behind.
    bool Commit();
    void Abandon();
    // Why the last Add or Commit failed (a system error code; 0 when the
    // cause was not the file's).
    DWORD FailureError() const { return m_error; }

private:
    std::unique_ptr<PackageIo> m_io;
    void* m_zip = nullptr;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    WString m_target;
    WCHAR m_tempName[MAX_PATH + 1] = {};
    bool m_failed = false;
    DWORD m_error = 0;
};

// An XML part made with libxml2's text writer into memory.
class XmlPartWriter {
public:
    // A fragment has no XML declaration: elements to put into another part.
    explicit XmlPartWriter(bool fragment = false);
    ~XmlPartWriter();
    XmlPartWriter(const XmlPartWriter&) = delete;
    XmlPartWriter& operator=(const XmlPartWriter&) = delete;

    void Start(const char* name);
    void Attribute(const char* name, std::string_view value);
    void Text(std::string_view text);
    void End();
    void Empty(const char* name) { Start(name), End(); }
    // The finished part; false when the writer failed (out of memory).
    bool Finish(std::string& out);

private:
    xmlBufferPtr m_buffer;
    xmlTextWriterPtr m_writer;
    bool m_failed = false;
    bool m_fragment = false;
};

// Text the XML writer may hold: characters XML cannot carry become the
// "_xHHHH_" escapes of the formats (and a literal escape is guarded), so
// that every part stays well formed. DecodeEscapes reads them back.
std::string EncodeText(WStringView text);
WString DecodeEscapes(std::string_view utf8);

} // namespace qvplatform::office
