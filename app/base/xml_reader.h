// A small event-driven reader for XML files of the program's own making.
//
// Method: one pass over the file's bytes through a window of at most 1,023
// characters, refilled with up to 511 bytes whenever it holds fewer than
// 512 (a zero byte ends what that read contributes). Delimiters "<" and ">"
// alternate; the text between them is gathered as pending text. A stack of
// open elements checks that closing tags match (ignoring case). Texts stay
// 8-bit, the file's bytes as they are; only "&lt;", "&gt;" and "&amp;" are
// decoded, one level; there is no document type, namespace or character
// reference. Single quotes are not quotes, and "<" or ">" end a tag
// wherever they stand.
//
// Contract: ParseXml ends every input with a status code; a malformed one
// stops the reading with its code and appends an English text to the
// reader's message. The reading never looks past the window nor stores an
// attribute past the array counted for its tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/base/bounded_strings.h"

struct FileRecord;

struct XmlAttribute {
    std::string Name;
    std::string Value;
};

// One open element (or the comment or processing instruction being
// reported), made when its start tag ends and freed when it is closed.
struct XmlNode {
    // The element name; for a comment the comment's text.
    std::string Name;
    // Character data collected so far: each piece trimmed and decoded,
    // joined without a separator.
    std::string Data;
    // The attributes found in the tag, all of them stored in Attributes.
    uint32_t AttributeCount;
    std::vector<XmlAttribute> Attributes;
    // The element that was open when this one started; null at the top.
    XmlNode* Enclosing;
};

enum XmlEvent : uint32_t {
    kXmlElementStart = 0,
    kXmlElementEnd = 1,
    kXmlEmptyElement = 2,
    kXmlProcessingInstruction = 3,
    kXmlComment = 4,
    // Only with SetXmlTextEvents: a piece of character data of the current
    // element, in document order between its children's events.
    kXmlText = 5,
};

enum XmlStatus : int32_t {
    kXmlNoReader = -1,
    kXmlOk = 0,
    kXmlSecondOpen = 1,         // "Found '<' but expected '>'."
    kXmlStrayClose = 2,         // "Found '>' but expected '<'."
    kXmlMismatchedClose = 3,    // "Found </b> but expected </a>"
    kXmlUnclosed = 4,           // "The following tags were not closed:" a b ...
    kXmlTrailing = 5,           // "File contains trailing information."
    kXmlBadInstruction = 6,     // "Found '>' but expected '?>'"
    kXmlBadDeclaration = 7,     // "Found '<!' but expected '<!--'."
    kXmlBadComment = 8,         // "Found '>' but expected '-->'"
    kXmlOpenQuote = 9,          // "Expected closing \""
    kXmlExpectedEquals = 10,    // "Expected ="
    kXmlCloseWithoutOpen = 11,  // "Found </a> but no element is open."
    kXmlEndsInsideTag = 12,     // "The file ends inside a tag."
    kXmlOutOfMemory = 15,       // "Out of memory"
};

// Called for every event with the reader's user value and the current
// node; false ends the reading at once.
using XmlCallback = bool (*)(uint32_t userValue, uint32_t event, XmlNode* node);

struct XmlReader;

// Opens the file to read, others may read, 8-bit; null when it cannot be
// opened.
XmlReader* OpenXmlFile(WideView name);
// A reader over an open file, which it owns from now on (CloseXmlFile
// closes it); no callback, no open element and an empty message.
XmlReader* CreateXmlReader(FileRecord* file);
// False when there is no reader. Without a callback the reading only checks
// the file.
bool SetXmlCallback(XmlReader* reader, uint32_t userValue, XmlCallback callback);
// With on, character data is reported as it stands, in document order:
// each piece between two tags of an open element comes as a kXmlText event
// whose node's Data holds that piece alone, untrimmed, with the entities
// "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" and the character references
// decoded (a reference to a character XML cannot hold is dropped). Data is
// then not collected on the nodes. Off by default.
bool SetXmlTextEvents(XmlReader* reader, bool on);
// Reads the file from its current position to its end: an XmlStatus. A
// callback that answers false ends the reading with kXmlOk when no element
// is open, otherwise with kXmlUnclosed (the node just reported included).
int32_t ParseXml(XmlReader* reader);
// The texts of every fault so far, appended without a separator (empty at
// first); "Invalid file handle." without a reader. Valid until the reader
// parses again or is closed.
const char* GetXmlError(XmlReader* reader);
FileRecord* GetXmlReaderFile(XmlReader* reader);
// Closes the file, frees every node still open and the reader, and clears
// the reference; nothing happens for null.
void CloseXmlFile(XmlReader*& reader);

// Decodes the entities and character references of XML character data
// into out (see SetXmlTextEvents); anything that is no reference stays.
void DecodeXmlText(std::string_view text, std::string& out);

// The fixed text for a missing reader, freed at exit.
void InitXmlModule();
