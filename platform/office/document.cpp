// Word documents made from report pages (HTML) and notes (RTF), pictures
// put into them, and the picture of a presentation replaced by a graph.
//
// A document we make holds the body's content and, last in the body, the
// section properties of its last section; appending inserts before those,
// a section break copies them into the paragraph that ends the section.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <libxml/HTMLparser.h>

#include "platform/core/text.h"
#include "platform/office/office_library.h"
#include "platform/office/package.h"
#include "platform/richedit/rtf_reader.h"

namespace office = qvplatform::office;
using qvplatform::WString;
using qvplatform::WStringView;

namespace {

constexpr const char kWordMain[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char kRelations[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char kImageRelation[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char kDocumentPart[] = "word/document.xml";
constexpr const char kDocumentRelations[] = "word/_rels/document.xml.rels";
// Pixels at 96 per inch to English metric units.
constexpr long long kEmuPerPixel = 9525;
// HTML nested deeper than this is read as text only.
constexpr int kDeepestHtml = 200;

// The picture extensions that PictureKind can return are declared here already, so
// EnsureDefaultType finds them and changes nothing in a document made by docxCreateFromHTML.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
    "<Default Extension=\"gif\" ContentType=\"image/gif\"/>"
    "<Default Extension=\"bmp\" ContentType=\"image/bmp\"/>"
    "<Default Extension=\"emf\" ContentType=\"image/x-emf\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

const char kRootRelations[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// The id "rIdStyles" cannot clash with those of pictures, which are "rIdQv" and a number.
// AddPictures also starts from this text when a package has no relations for its document.
const char kEmptyDocumentRelations[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

std::string StylesPart()
{
    office::XmlPartWriter part;
    part.Start("w:styles");
    part.Attribute("xmlns:w", kWordMain);
    // Writes one style. Sizes are in half points, so 20 is 10 pt. A table style gets borders only,
    // and its size and bold arguments are not used.
    auto style = [&part](const char* id, const char* name, int size, bool bold, bool table) {
        part.Start("w:style");
        part.Attribute("w:type", table ? "table" : "paragraph");
        // Paragraphs without a style of their own take the default one.
        if (std::strcmp(id, "Normal") == 0) part.Attribute("w:default", "1");
        part.Attribute("w:styleId", id);
        part.Start("w:name");
        part.Attribute("w:val", name);
        part.End();
        if (table) {
            part.Start("w:tblPr");
            part.Start("w:tblBorders");
            for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
                part.Start(side);
                part.Attribute("w:val", "single");
                part.Attribute("w:sz", "4");
                part.Attribute("w:space", "0");
                part.Attribute("w:color", "808080");
                part.End();
            }
            part.End();
            part.End();
        } else {
            part.Start("w:pPr");
            part.Start("w:spacing");
            // Spacing is in twentieths of a point: the headings, sizes 24 to 32, are followed by 6
            // pt and the other paragraph styles, size 20, by 3 pt.
            part.Attribute("w:after", size > 22 ? "120" : "60");
            part.End();
            part.End();
            part.Start("w:rPr");
            if (bold) part.Empty("w:b");
            part.Start("w:sz");
            part.Attribute("w:val", std::to_string(size));
            part.End();
            part.End();
        }
        part.End();
    };
    style("Normal", "Normal", 20, false, false);
    style("Heading1", "heading 1", 32, true, false);
    style("Heading2", "heading 2", 28, true, false);
    style("Heading3", "heading 3", 24, true, false);
    style("Caption", "caption", 20, true, false);
    style("TableGrid", "Table Grid", 20, false, true);
    part.End();
    std::string out;
    part.Finish(out);
    return out;
}

// Gives a w:sectPr fragment without a namespace declaration, so it can only stand inside a part
// that declares the w prefix, as DocumentPart does. Measures are in twentieths of a point: 11906
// by 16838 is a page of 210 by 297 mm, and landscape swaps the two besides naming the orientation.
std::string SectionProperties(bool portrait)
{
    office::XmlPartWriter part(true);
    part.Start("w:sectPr");
    part.Start("w:pgSz");
    part.Attribute("w:w", portrait ? "11906" : "16838");
    part.Attribute("w:h", portrait ? "16838" : "11906");
    if (!portrait) part.Attribute("w:orient", "landscape");
    part.End();
    part.Start("w:pgMar");
    for (const char* side : {"w:top", "w:right", "w:bottom", "w:left"}) part.Attribute(side, "1134");
    part.Attribute("w:header", "708");
    part.Attribute("w:footer", "708");
    part.Attribute("w:gutter", "0");
    part.End();
    part.End();
    std::string out;
    part.Finish(out);
    return out;
}

// A picture to be added to the package with its relation.
struct Picture {
    // AddPictures moves the bytes into the package's part list, so they are gone from here
    // afterwards.
    std::string bytes;
    // Set by PictureKind in lower case without a dot; it ends the part name and picks the content
    // type.
    std::string extension;
    std::string relationId; // set when placed
    // The full name from the package root, such as "word/media/qvimage1.png", chosen by
    // AddPictures.
    std::string partName;
};

// Changes only the letters A to Z and keeps the length, so an offset found in the lowered copy
// also holds in the original text. docxInsertPicture relies on this, and UTF-8 bytes pass through
// unchanged.
std::string LowerAscii(std::string text)
{
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

// The caller must have checked that at + 3 lies within the string. Each byte goes through uint8_t
// first, as a negative char would otherwise spread its sign over the higher bits.
uint32_t BigEndian32(const std::string& b, size_t at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
           uint32_t(uint8_t(b[at + 3]));
}

uint32_t LittleEndian32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
           (uint32_t(uint8_t(b[at + 3])) << 24);
}

// The kind of picture and its size in pixels from its own header; false
// for what we do not place.
bool PictureKind(const std::string& bytes, std::string& extension, long& width, long& height)
{
    // Both sizes start at zero, so a header that is recognised but yields no size fails the range
    // check at the end. Each branch checks the length before it reads at fixed offsets.
    width = height = 0;
    if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        extension = "png";
        width = static_cast<long>(BigEndian32(bytes, 16));
        height = static_cast<long>(BigEndian32(bytes, 20));
    } else if (bytes.size() >= 10 && (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0)) {
        extension = "gif";
        width = uint8_t(bytes[6]) | (uint8_t(bytes[7]) << 8);
        height = uint8_t(bytes[8]) | (uint8_t(bytes[9]) << 8);
    } else if (bytes.size() >= 26 && bytes.compare(0, 2, "BM") == 0) {
        extension = "bmp";
        width = static_cast<long>(static_cast<int32_t>(LittleEndian32(bytes, 18)));
        // A bitmap stored from the top row down has a negative height, so only the magnitude
        // counts.
        height = std::labs(static_cast<long>(static_cast<int32_t>(LittleEndian32(bytes, 22))));
    } else if (bytes.size() >= 4 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8) {
        extension = "jpeg";
        // Walks the segments after the two opening bytes until a frame header gives the size. The
        // length field counts its own two bytes but not the two of the marker: a segment at 2 with
        // length 16 is followed by one at 2 + 2 + 16 = 20.
        for (size_t at = 2; at + 9 < bytes.size();) {
            if (uint8_t(bytes[at]) != 0xFF) break;
            const uint8_t marker = uint8_t(bytes[at + 1]);
            const size_t length = (uint8_t(bytes[at + 2]) << 8) | uint8_t(bytes[at + 3]);
            // Markers C0 to CF start a frame, except C4, C8 and CC, which lie in the same range
            // but carry no size. In a frame header the height comes before the width.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = (uint8_t(bytes[at + 5]) << 8) | uint8_t(bytes[at + 6]);
                width = (uint8_t(bytes[at + 7]) << 8) | uint8_t(bytes[at + 8]);
                break;
            }
            // A length below 2 cannot cover the length field itself, so the data is broken.
            // Leaving the loop keeps the sizes at zero and the picture is refused.
            if (length < 2) break;
            at += 2 + length;
        }
    } else if (bytes.size() >= 44 && LittleEndian32(bytes, 0) == 1 && LittleEndian32(bytes, 40) == 0x464D4520) {
        extension = "emf";
        // The bounds in device units.
        width = static_cast<int32_t>(LittleEndian32(bytes, 16)) - static_cast<int32_t>(LittleEndian32(bytes, 8)) + 1;
        // The bounds include both edges, so a top of 0 and a bottom of 99 make a height of 100.
        height = static_cast<int32_t>(LittleEndian32(bytes, 20)) - static_cast<int32_t>(LittleEndian32(bytes, 12)) + 1;
    } else {
        return false;
    }
    // The upper limit also keeps the later conversion to metric units small: 99999 pixels times
    // 9525 is about 952 million.
    return width > 0 && height > 0 && width < 100000 && height < 100000;
}

bool ReadWholeFile(LPCWSTR path, std::string& bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The size is checked before memory is set aside for it, so a huge file fails here rather than
    // in the allocation.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
              static_cast<unsigned long long>(size.QuadPart) <= office::kMostPartBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // An empty file is read successfully as an empty string, which PictureKind then refuses. A
        // read that returns fewer bytes than the file's size counts as a failure.
        ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                               read == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

// Body content of WordprocessingML, built paragraph by paragraph.
class BodyWriter {
public:
    // Writes a fragment that is put into a document later, so its elements use the w prefix
    // without declaring it. Each Start on the part needs its End, and the methods below keep that
    // balance for paragraphs, while tables and rows are closed by the caller.
    BodyWriter() : m_part(true) {}

    struct RunFormat {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int vertical = 0; // 1 superscript, -1 subscript
    };

    // A paragraph is written once something goes into it, so that empty
    // HTML blocks leave no empty paragraphs.
    void Paragraph(const char* style = nullptr)
    {
        // Only closes the paragraph before and remembers the style; the element itself is written
        // by Open when the first run, break or picture arrives.
        EndParagraph();
        m_style = style ? style : "";
    }

    // Does no harm when no paragraph is open. The style is dropped as well, so text that follows a
    // heading directly goes into a plain paragraph.
    void EndParagraph()
    {
        if (m_open) m_part.End();
        m_open = false;
        m_style.clear();
    }

    void Open()
    {
        if (m_open) return;
        m_part.Start("w:p");
        m_open = true;
        // Tells EndCell that the cell has a paragraph and needs no empty one added.
        m_cellHasParagraph = true;
        if (!m_style.empty()) {
            // The paragraph properties must be the first child of w:p, so the style is written at
            // once on opening and cannot be added once runs are in.
            m_part.Start("w:pPr");
            m_part.Start("w:pStyle");
            m_part.Attribute("w:val", m_style);
            m_part.End();
            m_part.End();
        }
    }

    // Empty text returns before Open, so it does not bring an empty paragraph into being. The
    // run's properties must come before its text.
    void Run(std::string_view text, const RunFormat& format)
    {
        if (text.empty()) return;
        Open();
        m_part.Start("w:r");
        if (format.bold || format.italic || format.underline || format.vertical) {
            m_part.Start("w:rPr");
            if (format.bold) m_part.Empty("w:b");
            if (format.italic) m_part.Empty("w:i");
            if (format.underline) {
                m_part.Start("w:u");
                m_part.Attribute("w:val", "single");
                m_part.End();
            }
            if (format.vertical) {
                m_part.Start("w:vertAlign");
                m_part.Attribute("w:val", format.vertical > 0 ? "superscript" : "subscript");
                m_part.End();
            }
            m_part.End();
        }
        m_part.Start("w:t");
        // Without this attribute a space at the start or end of a run may be dropped, and words in
        // neighbouring runs of different format would join.
        m_part.Attribute("xml:space", "preserve");
        m_part.Text(text);
        m_part.End();
        m_part.End();
    }

    void Break()
    {
        // A break counts as content, so it opens the paragraph even when no text has come yet.
        Open();
        m_part.Start("w:r");
        m_part.Empty("w:br");
        m_part.End();
    }

    // A picture at its pixel size, in a paragraph of its own.
    void PictureParagraph(Picture& picture, long width, long height, int id)
    {
        // The pending paragraph is closed first, which puts the picture between the text before it
        // and the text after it. The relation id must already be set, as it is written into the
        // drawing below.
        Paragraph();
        Open();
        m_part.Start("w:r");
        m_part.Start("w:drawing");
        m_part.Start("wp:inline");
        m_part.Attribute("xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
        m_part.Start("wp:extent");
        // The format wants metric units: 100 pixels give 952500. The shape's own extent further
        // down repeats the same numbers, so change both together.
        m_part.Attribute("cx", std::to_string(width * kEmuPerPixel));
        m_part.Attribute("cy", std::to_string(height * kEmuPerPixel));
        m_part.End();
        m_part.Start("wp:docPr");
        // PicturesIn counts these elements when the document is next appended to, and takes the
        // count as the last id used.
        m_part.Attribute("id", std::to_string(id));
        m_part.Attribute("name", "Picture " + std::to_string(id));
        m_part.End();
        m_part.Start("a:graphic");
        m_part.Attribute("xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main");
        m_part.Start("a:graphicData");
        m_part.Attribute("uri", "http://schemas.openxmlformats.org/drawingml/2006/picture");
        m_part.Start("pic:pic");
        m_part.Attribute("xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture");
        m_part.Start("pic:nvPicPr");
        m_part.Start("pic:cNvPr");
        m_part.Attribute("id", std::to_string(id));
        m_part.Attribute("name", "Picture " + std::to_string(id));
        m_part.End();
        m_part.Empty("pic:cNvPicPr");
        m_part.End();
        m_part.Start("pic:blipFill");
        m_part.Start("a:blip");
        m_part.Attribute("xmlns:r", kRelations);
        // Ties the drawing to the picture's part: AddPictures later writes a relation with this
        // same id. Without it the drawing would point at nothing.
        m_part.Attribute("r:embed", picture.relationId);
        m_part.End();
        m_part.Start("a:stretch");
        m_part.Empty("a:fillRect");
        m_part.End();
        m_part.End();
        m_part.Start("pic:spPr");
        m_part.Start("a:xfrm");
        m_part.Start("a:off");
        m_part.Attribute("x", "0");
        m_part.Attribute("y", "0");
        m_part.End();
        m_part.Start("a:ext");
        m_part.Attribute("cx", std::to_string(width * kEmuPerPixel));
        m_part.Attribute("cy", std::to_string(height * kEmuPerPixel));
        m_part.End();
        m_part.End();
        m_part.Start("a:prstGeom");
        m_part.Attribute("prst", "rect");
        m_part.Empty("a:avLst");
        m_part.End();
        m_part.End();
        m_part.End(); // pic:pic
        m_part.End();
        m_part.End();
        m_part.End(); // wp:inline
        m_part.End();
        m_part.End();
        EndParagraph();
    }

    // The grid is required by the format: equal columns over the text width.
    void StartTable(size_t columns)
    {
        // A table stands beside paragraphs, not within one, so an open paragraph is ended first.
        EndParagraph();
        m_part.Start("w:tbl");
        m_part.Start("w:tblPr");
        m_part.Start("w:tblStyle");
        m_part.Attribute("w:val", "TableGrid");
        m_part.End();
        m_part.Start("w:tblW");
        m_part.Attribute("w:w", "0");
        m_part.Attribute("w:type", "auto");
        m_part.End();
        m_part.End();
        m_part.Start("w:tblGrid");
        for (size_t i = 0; i < columns; ++i) {
            m_part.Start("w:gridCol");
            // The width of 9000 twentieths of a point is shared out evenly, so 4 columns get 2250
            // each; the remainder of the division is dropped.
            m_part.Attribute("w:w", std::to_string(9000 / std::max<size_t>(columns, 1)));
            m_part.End();
        }
        m_part.End();
    }
    void StartRow() { m_part.Start("w:tr"); }
    void StartCell(const std::string& fill)
    {
        m_part.Start("w:tc");
        if (!fill.empty()) {
            m_part.Start("w:tcPr");
            m_part.Start("w:shd");
            m_part.Attribute("w:val", "clear");
            m_part.Attribute("w:color", "auto");
            m_part.Attribute("w:fill", fill);
            m_part.End();
            m_part.End();
        }
        m_cellHasParagraph = false;
    }
    // A cell must end with a paragraph, even an empty one.
    void EndCell()
    {
        if (!m_cellHasParagraph) Open();
        EndParagraph();
        m_part.End();
    }
    // Closes the innermost open element, which is the row after its last cell and the table after
    // its last row.
    void End() { m_part.End(); }

    bool Finish(std::string& out)
    {
        // A paragraph still open would leave the fragment unbalanced, so it is closed before the
        // text is taken.
        EndParagraph();
        return m_part.Finish(out);
    }

    bool IsOpen() const { return m_open; }

private:
    office::XmlPartWriter m_part;
    bool m_open = false;
    bool m_cellHasParagraph = false;
    // The style waiting for a paragraph that Open has not written yet; empty means the default
    // style.
    std::string m_style;
};

// The value from libxml2 is a copy that we own, so it is freed here after being turned into a
// string. A missing attribute and an empty one both come back as an empty string.
std::string Attribute(xmlNodePtr node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return {};
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
}

// Blocks hidden on the page stay out of the document.
bool IsHidden(xmlNodePtr node)
{
    // The mere presence of the attribute hides the element, whatever its value.
    if (xmlHasProp(node, reinterpret_cast<const xmlChar*>("hidden"))) return true;
    std::string style = LowerAscii(Attribute(node, "style"));
    // Blanks are removed first, so that "display : none" is found as well as "display:none". Only
    // the element's own style attribute is read, not style sheets.
    style.erase(std::remove_if(style.begin(), style.end(), [](char c) { return c == ' ' || c == '\t'; }), style.end());
    return style.find("display:none") != std::string::npos || style.find("visibility:hidden") != std::string::npos;
}

// The fill of a table cell from bgcolor or a background in its style, as
// six hex digits; empty when none.
std::string CellFill(xmlNodePtr node, bool header)
{
    std::string colour = Attribute(node, "bgcolor");
    if (colour.empty()) {
        const std::string style = LowerAscii(Attribute(node, "style"));
        size_t at = style.find("background");
        if (at != std::string::npos) {
            at = style.find('#', at);
            // Takes the '#' and up to six characters after it: "background-color:#ffcc00" gives
            // "#ffcc00".
            if (at != std::string::npos) colour = style.substr(at, 7);
        }
    }
    if (!colour.empty() && colour[0] == '#') colour.erase(0, 1);
    // The short form doubles each digit, so "fc0" becomes "ffcc00". A name such as "red" also has
    // three letters and becomes "rreedd", which the hex check below turns down.
    if (colour.size() == 3) colour = {colour[0], colour[0], colour[1], colour[1], colour[2], colour[2]};
    const bool hex = colour.size() == 6 && std::all_of(colour.begin(), colour.end(), [](char c) { return std::isxdigit(uint8_t(c)); });
    if (hex) return colour;
    return header ? "D9D9D9" : "";
}

// Walks the libxml2 tree and writes what it finds into a BodyWriter, setting pictures aside for
// AddPictures. It keeps references to the body, the picture list and the id counter, so all three
// must outlive it. The format is handed down by value: what an element sets holds for its own
// content and is gone after it, while the white space state is shared by the whole walk.
class HtmlConverter {
public:
    HtmlConverter(BodyWriter& body, std::vector<Picture>& pictures, int& pictureIds)
        : m_body(body), m_pictures(pictures), m_pictureIds(pictureIds)
    {
    }

    // Handles the given node and the siblings after it, so callers pass an element's first child
    // to convert its content; null converts nothing.
    void Convert(xmlNodePtr node, BodyWriter::RunFormat format, int depth)
    {
        for (xmlNodePtr child = node; child; child = child->next) Node(child, format, depth);
    }

private:
    void Node(xmlNodePtr node, BodyWriter::RunFormat format, int depth)
    {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            Text(reinterpret_cast<const char*>(node->content ? node->content : reinterpret_cast<const xmlChar*>("")), format);
            return;
        }
        // Text was dealt with above, before this check. Beyond the limit the text directly inside
        // an element is therefore kept while elements nested further are dropped with their
        // content, which bounds the recursion.
        if (node->type != XML_ELEMENT_NODE || depth > kDeepestHtml) return;
        const std::string name = LowerAscii(reinterpret_cast<const char*>(node->name));
        if (name == "head" || name == "script" || name == "style" || name == "title" || name == "noscript") return;
        // Returning here leaves out everything inside the element too, since its children are
        // reached only through it.
        if (IsHidden(node)) return;
        if (name == "b" || name == "strong" || name == "th") format.bold = true;
        if (name == "i" || name == "em") format.italic = true;
        if (name == "u") format.underline = true;
        if (name == "sup") format.vertical = 1;
        if (name == "sub") format.vertical = -1;

        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            static const char* kStyles[] = {"Heading1", "Heading2", "Heading3"};
            // There are three heading styles, so h4 to h6 share the last: for h5 the index is
            // min(4, 2) = 2, "Heading3".
            m_body.Paragraph(kStyles[std::min(name[1] - '1', 2)]);
            m_atLineStart = true;
            Convert(node->children, format, depth + 1);
            m_body.EndParagraph();
        } else if (name == "p" || name == "div" || name == "li" || name == "pre" || name == "caption" ||
                   name == "blockquote" || name == "center") {
            // Blocks may nest in HTML but paragraphs may not, so an inner block ends the outer
            // one's paragraph. "<div>a<p>b</p>c</div>" becomes three paragraphs, and "c" opens a
            // new one by itself.
            m_body.Paragraph(name == "caption" ? "Caption" : nullptr);
            m_atLineStart = true;
            Convert(node->children, format, depth + 1);
            m_body.EndParagraph();
        } else if (name == "br") {
            m_body.Break();
            m_atLineStart = true;
        } else if (name == "table") {
            Table(node, format, depth);
        } else if (name == "img") {
            Image(node);
        } else {
            // Elements without a rule of their own, such as html, body, span or a, add nothing but
            // their content.
            Convert(node->children, format, depth + 1);
        }
    }

    void Table(xmlNodePtr table, BodyWriter::RunFormat format, int depth)
    {
        // The caption goes above the table as a paragraph of its own.
        std::vector<xmlNodePtr> rows;
        CollectRows(table, rows, depth);
        // Captions are written before StartTable, because a paragraph cannot stand between the
        // rows of a table.
        for (xmlNodePtr child = table->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && LowerAscii(reinterpret_cast<const char*>(child->name)) == "caption")
                Node(child, format, depth + 1);
        }
        size_t columns = 0;
        for (xmlNodePtr row : rows) columns = std::max(columns, CellsOf(row).size());
        // Nothing is written for a table without any cells; the caption has gone out by then.
        if (rows.empty() || columns == 0) return;
        m_body.StartTable(columns);
        for (xmlNodePtr row : rows) {
            if (IsHidden(row)) continue;
            m_body.StartRow();
            const std::vector<xmlNodePtr> cells = CellsOf(row);
            // Short rows are filled up with empty cells, so each row has as many cells as the grid
            // has columns. With rows of 3 and 1 cells the second gets 2 empty ones.
            for (size_t i = 0; i < columns; ++i) {
                xmlNodePtr cell = i < cells.size() ? cells[i] : nullptr;
                const bool header = cell && LowerAscii(reinterpret_cast<const char*>(cell->name)) == "th";
                m_body.StartCell(cell ? CellFill(cell, header) : std::string());
                if (cell) {
                    BodyWriter::RunFormat cellFormat = format;
                    // Cells are converted from their children and do not pass through Node, so the
                    // bold of a th has to be set here.
                    if (header) cellFormat.bold = true;
                    m_atLineStart = true;
                    // Two levels are added for the row and the cell that were stepped over, so
                    // tables nested in cells still run into the depth limit.
                    Convert(cell->children, cellFormat, depth + 2);
                }
                m_body.EndCell();
            }
            m_body.End();
        }
        m_body.End();
    }

    void CollectRows(xmlNodePtr parent, std::vector<xmlNodePtr>& rows, int depth)
    {
        if (depth > kDeepestHtml) return;
        for (xmlNodePtr child = parent->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            const std::string name = LowerAscii(reinterpret_cast<const char*>(child->name));
            // Only the table's sections are entered, not the cells, so the rows of a nested table
            // are left to that table's own conversion.
            if (name == "tr") rows.push_back(child);
            else if (name == "thead" || name == "tbody" || name == "tfoot") CollectRows(child, rows, depth + 1);
        }
    }

    static std::vector<xmlNodePtr> CellsOf(xmlNodePtr row)
    {
        std::vector<xmlNodePtr> cells;
        for (xmlNodePtr child = row->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) continue;
            const std::string name = LowerAscii(reinterpret_cast<const char*>(child->name));
            if (name == "td" || name == "th") cells.push_back(child);
        }
        return cells;
    }

    void Text(std::string_view text, const BodyWriter::RunFormat& format)
    {
        // White space collapses as a browser shows it.
        std::string out;
        for (char c : text) {
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (space) {
                // A space is written only if the line has text already and no space came just
                // before, in this text node or in an earlier one. "a \n b" becomes "a b", and "
                // x" at the start of a line becomes "x". A non-breaking space is none of the four
                // characters and is kept.
                if (!m_atLineStart && (out.empty() || out.back() != ' ') && !m_lastWasSpace) out += ' ';
                m_lastWasSpace = true;
            } else {
                out += c;
                m_atLineStart = false;
                m_lastWasSpace = false;
            }
        }
        if (!out.empty()) m_body.Run(out, format);
    }

    void Image(xmlNodePtr node)
    {
        std::string source = Attribute(node, "src");
        if (source.rfind("file://", 0) == 0) source.erase(0, 7);
        if (source.empty() || source.find("://") != std::string::npos) return; // nothing is fetched
        Picture picture;
        long width = 0;
        long height = 0;
        const WString path = qvplatform::FromUtf8(source);
        // A picture that cannot be read or is of no known kind is left out, and the rest of the
        // page is still converted. docxInsertPicture needs a failure instead and checks the file
        // itself.
        if (!ReadWholeFile(reinterpret_cast<LPCWSTR>(path.c_str()), picture.bytes) ||
            !PictureKind(picture.bytes, picture.extension, width, height)) {
            return;
        }
        const long givenWidth = std::atol(Attribute(node, "width").c_str());
        const long givenHeight = std::atol(Attribute(node, "height").c_str());
        // Width and height are replaced separately, so giving only one keeps the file's own size
        // for the other. A missing attribute reads as 0 and changes nothing.
        if (givenWidth > 0 && givenWidth < 100000) width = givenWidth;
        if (givenHeight > 0 && givenHeight < 100000) height = givenHeight;
        // Relation ids are given before the body is written, numbered past
        // the pictures the document has already.
        const int id = ++m_pictureIds;
        picture.relationId = "rIdQv" + std::to_string(id);
        m_pictures.push_back(std::move(picture));
        // The picture was moved into the list, so it must be reached through the list from here
        // on.
        m_body.PictureParagraph(m_pictures.back(), width, height, id);
        m_atLineStart = true;
    }

    BodyWriter& m_body;
    std::vector<Picture>& m_pictures;
    int& m_pictureIds;
    // True until the first character other than white space after a block, cell, break or picture
    // begins; spaces are dropped meanwhile.
    bool m_atLineStart = true;
    // Carried from one text node to the next, so that "a <b> b</b>" gets one space and not two.
    bool m_lastWasSpace = false;
};

// Writes up to two plain paragraphs ahead of the page's content; a null or empty text leaves its
// paragraph out.
void HeaderLines(BodyWriter& body, LPCWSTR dataFile, LPCWSTR dateText)
{
    const BodyWriter::RunFormat plain;
    if (dataFile && *dataFile) {
        body.Paragraph();
        body.Run(office::EncodeText(qvplatform::WideView(dataFile)), plain);
        body.EndParagraph();
    }
    if (dateText && *dateText) {
        body.Paragraph();
        body.Run(office::EncodeText(qvplatform::WideView(dateText)), plain);
        body.EndParagraph();
    }
}

// Notes' RTF: paragraphs with bold, italic, underlined, raised and lowered
// runs.
void ConvertRtf(BodyWriter& body, std::string_view rtf)
{
    using namespace qvplatform::richedit;
    const RichText text = ReadRtf(rtf);
    body.Paragraph();
    size_t start = 0;
    // Writes the text from start to end as runs. Each pass takes the longest stretch with one set
    // of attributes and no line break, then moves start behind it. If a line break comes first,
    // the stretch is empty, Run ignores it, and the break itself moves the loop on.
    auto flush = [&](size_t end) {
        while (start < end) {
            // There is one entry for each character of the text, holding a number that the table
            // turns into the format.
            const uint32_t set = text.attributes[start];
            size_t stop = start;
            while (stop < end && text.attributes[stop] == set && text.text[stop] != kLineBreak) ++stop;
            const CharFormat& format = text.table.Char(set);
            BodyWriter::RunFormat run;
            run.bold = (format.effects & CFE_BOLD) != 0;
            run.italic = (format.effects & CFE_ITALIC) != 0;
            run.underline = (format.effects & CFE_UNDERLINE) != 0;
            // Raised text may be marked by an effect or by an offset from the base line. Where
            // both raised and lowered apply, the next line wins.
            if ((format.effects & CFE_SUPERSCRIPT) || format.offset > 0) run.vertical = 1;
            if ((format.effects & CFE_SUBSCRIPT) || format.offset < 0) run.vertical = -1;
            std::u16string piece = text.text.substr(start, stop - start);
            // The character standing for an embedded object has no text to show, so it is taken
            // out.
            std::erase(piece, kObjectCharacter);
            body.Run(office::EncodeText(piece), run);
            if (stop < end && text.text[stop] == kLineBreak) {
                body.Break();
                ++stop;
            }
            start = stop;
        }
    };
    for (size_t i = 0; i < text.text.size(); ++i) {
        if (text.text[i] == u'\r') {
            // A carriage return ends a paragraph and is not written itself. For "a\rb" the first
            // flush writes "a", start moves to 2, and the flush after the loop writes "b". The
            // flush must come before Paragraph, or the text would land in the next paragraph.
            flush(i);
            start = i + 1;
            body.Paragraph();
        }
    }
    flush(text.text.size());
    body.EndParagraph();
}

// The body content (without section properties) of an HTML page or RTF,
// with the pictures it places.
bool ContentOf(const char* html, LPCWSTR dataFile, LPCWSTR dateText, std::string& content,
               std::vector<Picture>& pictures, int& pictureIds)
{
    BodyWriter body;
    HeaderLines(body, dataFile, dateText);
    const std::string_view bytes(html ? html : "");
    // The content itself decides between RTF and HTML, so callers can pass either. When it is null
    // or empty only the header lines are written, which is still a success.
    if (qvplatform::richedit::IsRtf(bytes)) {
        ConvertRtf(body, bytes);
    } else if (!bytes.empty()) {
        // libxml2 takes the size as an int, hence the limit of 2^30 bytes. The bytes are read as
        // UTF-8, and the parser may not use the network.
        htmlDocPtr document = htmlReadMemory(bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1u << 30)),
                                             nullptr, "UTF-8",
                                             HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
        if (!document) return false;
        HtmlConverter converter(body, pictures, pictureIds);
        xmlNodePtr root = xmlDocGetRootElement(document);
        if (root) converter.Convert(root, {}, 0);
        // Frees all the nodes with the document, so no node pointer may be used after this; the
        // pictures hold strings of their own.
        xmlFreeDoc(document);
    }
    return body.Finish(content);
}

// The root declares the w and r prefixes that the content fragment relies on. The section
// properties come last in the body, where FinalSectionAt looks for them on a later append.
std::string DocumentPart(const std::string& content, bool portrait)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"") +
           kWordMain + "\" xmlns:r=\"" + kRelations + "\"><w:body>" + content + SectionProperties(portrait) +
           "</w:body></w:document>";
}

// The parts of an existing package, read whole (bounded by the reader).
bool ReadAllParts(LPCWSTR path, std::vector<std::pair<std::string, std::string>>& parts)
{
    office::PackageReader reader;
    // The reader lives only as long as this function, so it is gone before a caller writes the
    // package back to the same path.
    if (reader.Open(path) != QV_OFFICE_OK) return false;
    for (const std::string& name : reader.Parts()) {
        std::string bytes;
        if (reader.Read(name, bytes) != QV_OFFICE_OK) return false;
        parts.emplace_back(name, std::move(bytes));
    }
    return true;
}

// Names are compared without regard to case. The pointer leads into the vector, and adding a part
// can move the elements, so it must not be used after that.
std::string* PartOf(std::vector<std::pair<std::string, std::string>>& parts, std::string_view name)
{
    for (auto& [partName, bytes] : parts) {
        if (LowerAscii(partName) == LowerAscii(std::string(name))) return &bytes;
    }
    return nullptr;
}

bool WriteParts(LPCWSTR path, const std::vector<std::pair<std::string, std::string>>& parts)
{
    office::PackageWriter writer;
    if (writer.Create(path) != QV_OFFICE_OK) return false;
    for (const auto& [name, bytes] : parts) {
        // A part that cannot be added ends the writing before Commit, which is reached only with
        // the package complete.
        if (!writer.Add(name, bytes)) return false;
    }
    return writer.Commit();
}

// Makes sure the package's content types know an extension.
bool EnsureDefaultType(std::string& types, const char* extension, const char* contentType)
{
    // The types are lowered for the search, so the extension must be given in lower case. An entry
    // already there is kept, whatever content type it names.
    if (LowerAscii(types).find(std::string("extension=\"") + extension + "\"") != std::string::npos) return true;
    const size_t open = types.find("<Types");
    const size_t close = open == std::string::npos ? open : types.find('>', open);
    if (close == std::string::npos) return false;
    // New entries go right after the opening tag, as its first children.
    types.insert(close + 1, std::string("<Default Extension=\"") + extension + "\" ContentType=\"" + contentType + "\"/>");
    return true;
}

// Names the pictures' parts, gives them their relations and adds them to
// the package; the relation ids were chosen when the body was written.
bool AddPictures(std::vector<std::pair<std::string, std::string>>& parts, std::vector<Picture>& pictures)
{
    if (pictures.empty()) return true;
    std::string* relations = PartOf(parts, kDocumentRelations);
    if (!relations) {
        parts.emplace_back(kDocumentRelations, kEmptyDocumentRelations);
        // The pointer is taken after the part was added, since adding may move the others.
        relations = &parts.back().second;
    }
    const size_t end = relations->rfind("</Relationships>");
    if (end == std::string::npos) return false;
    std::string added;
    int number = 1;
    for (Picture& picture : pictures) {
        do {
            // The number keeps rising over all the pictures, since the parts are not added until
            // the end and PartOf cannot see them yet. If "qvimage1.png" is in the package, a first
            // png becomes "qvimage2.png" and the next starts at 3.
            picture.partName = "word/media/qvimage" + std::to_string(number++) + "." + picture.extension;
        } while (PartOf(parts, picture.partName));
        // Ids come from counting pictures, which need not match the ids in use in a document from
        // elsewhere. A clash fails here, before anything is written to disk.
        if (relations->find("Id=\"" + picture.relationId + "\"") != std::string::npos) return false;
        // Targets are relative to the folder of the document part, so the first five characters,
        // "word/", are cut off: "word/media/qvimage1.png" becomes "media/qvimage1.png".
        added += "<Relationship Id=\"" + picture.relationId + "\" Type=\"" + kImageRelation + "\" Target=\"" +
                 picture.partName.substr(5) + "\"/>";
    }
    relations->insert(end, added);
    // A document made elsewhere may not know our pictures' kinds yet.
    std::string* types = PartOf(parts, "[Content_Types].xml");
    if (!types) return false;
    for (const Picture& picture : pictures) {
        const std::string type = picture.extension == "emf" ? "image/x-emf" : "image/" + picture.extension;
        if (!EnsureDefaultType(*types, picture.extension.c_str(), type.c_str())) return false;
    }
    // Comes last, because adding parts may move the strings that relations and types point to.
    for (Picture& picture : pictures) parts.emplace_back(picture.partName, std::move(picture.bytes));
    return true;
}

// Relation ids must be unique in the document: those of earlier appends
// are counted.
int PicturesIn(const std::string& document)
{
    int count = 0;
    for (size_t at = document.find("<wp:docPr"); at != std::string::npos; at = document.find("<wp:docPr", at + 1)) ++count;
    return count;
}

// Where the final section properties of the body begin (or the body ends).
size_t FinalSectionAt(const std::string& document)
{
    const size_t bodyEnd = document.rfind("</w:body>");
    if (bodyEnd == std::string::npos) return std::string::npos;
    // Searches backwards from the end of the body, so it finds the last section properties, which
    // may also be those inside a paragraph that closes an earlier section.
    const size_t section = document.rfind("<w:sectPr", bodyEnd);
    // Only a sectPr after the last paragraph or table is the body's own.
    size_t lastBlock = 0;
    for (const char* end : {"</w:p>", "</w:tbl>"}) {
        const size_t at = document.rfind(end, bodyEnd);
        if (at != std::string::npos) lastBlock = std::max(lastBlock, at);
    }
    // Properties that close an earlier section sit inside a paragraph, so that paragraph's end tag
    // comes after them and they are passed over. The end of the body is returned instead, and a
    // caller that cuts from there to the end of the body gets an empty text.
    if (section != std::string::npos && section > lastBlock) return section;
    return bodyEnd;
}

bool InsertIntoDocument(LPCWSTR path, const char* html, LPCWSTR dataFile, LPCWSTR dateText)
{
    std::vector<std::pair<std::string, std::string>> parts;
    if (!ReadAllParts(path, parts)) return false;
    std::string* document = PartOf(parts, kDocumentPart);
    if (!document) return false;
    const size_t at = FinalSectionAt(*document);
    if (at == std::string::npos) return false;
    std::string content;
    std::vector<Picture> pictures;
    int pictureIds = PicturesIn(*document);
    if (!ContentOf(html, dataFile, dateText, content, pictures, pictureIds)) return false;
    // Must be done before AddPictures, which may add parts and so move the string that document
    // points to. The position stays valid until here, as nothing has changed the document since it
    // was found.
    document->insert(at, content);
    return AddPictures(parts, pictures) && WriteParts(path, parts);
}

// The orientation of the final section changed in place, or a copy of it
// closing the section that ends here.
bool ChangeSections(LPCWSTR path, bool portrait, bool breakHere)
{
    std::vector<std::pair<std::string, std::string>> parts;
    if (!ReadAllParts(path, parts)) return false;
    std::string* document = PartOf(parts, kDocumentPart);
    if (!document) return false;
    const size_t at = FinalSectionAt(*document);
    if (at == std::string::npos) return false;
    const size_t bodyEnd = document->rfind("</w:body>");
    const std::string finalSection = document->substr(at, bodyEnd - at);
    std::string replacement;
    // The old properties go into an otherwise empty paragraph, which ends the section so far with
    // its old orientation. A body without properties of its own has that section closed as
    // portrait.
    if (breakHere) replacement = "<w:p><w:pPr>" + (finalSection.empty() ? SectionProperties(true) : finalSection) + "</w:pPr></w:p>";
    // Stands for the content that follows. Without a break it simply takes the place of the old
    // properties, with the page size and margins of SectionProperties.
    replacement += SectionProperties(portrait);
    document->replace(at, bodyEnd - at, replacement);
    return WriteParts(path, parts);
}

} // namespace

INT office::docxCreateFromHTML(LPCWSTR document, const char* html, LPCWSTR dataFile, LPCWSTR dateText, BYTE portrait)
{
    if (!document || !*document) return 0;
    std::string content;
    std::vector<Picture> pictures;
    int pictureIds = 0;
    // The content is made first, so a page that cannot be parsed fails before the package is
    // written.
    if (!ContentOf(html, dataFile, dateText, content, pictures, pictureIds)) return 0;
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml", kContentTypes},
        {"_rels/.rels", kRootRelations},
        {kDocumentPart, DocumentPart(content, portrait != 0)},
        {"word/styles.xml", StylesPart()},
        {kDocumentRelations, kEmptyDocumentRelations},
    };
    return AddPictures(parts, pictures) && WriteParts(document, parts) ? 1 : 0;
}

INT office::docxAppendHTML(LPCWSTR document, const char* html, LPCWSTR dataFile, LPCWSTR dateText)
{
    if (!document || !*document) return 0;
    // The document must exist already, since its parts are read first; nothing is created here.
    return InsertIntoDocument(document, html, dataFile, dateText) ? 1 : 0;
}

INT office::docxInsertPicture(LPCWSTR document, LPCWSTR picture, const char* captionHtml, INT width, INT height,
                              LPCWSTR dataFile, LPCWSTR dateText)
{
    if (!document || !picture || width <= 0 || height <= 0) return 0;
    // The picture goes in as an image of the caption page, at the size
    // given, under its caption.
    std::string html = captionHtml ? captionHtml : "";
    const std::string path = qvplatform::ToUtf8(qvplatform::WideView(picture));
    std::string image = "<p><img src=\"";
    // The path goes into a quoted attribute, so these characters are escaped and the parser turns
    // them back: "a&b.png" is written as "a&amp;b.png" and read as "a&b.png".
    for (char c : path) image += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    image += "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"></p>";
    // The image goes before the last closing body tag, which puts it under the caption; a caption
    // without that tag simply gets it at the end.
    const size_t bodyEnd = LowerAscii(html).rfind("</body>");
    if (bodyEnd != std::string::npos) html.insert(bodyEnd, image);
    else html += image;
    // A picture that cannot be read is a failure, not an empty page.
    std::string bytes;
    std::string extension;
    long w = 0;
    long h = 0;
    // The kind and size found here are only a check; the size used is the one given by the caller.
    if (!ReadWholeFile(picture, bytes) || !PictureKind(bytes, extension, w, h)) return 0;
    const DWORD attributes = GetFileAttributesW(document);
    // A document that does not exist yet is created in portrait with the picture as its first
    // content.
    if (attributes == INVALID_FILE_ATTRIBUTES) return docxCreateFromHTML(document, html.c_str(), dataFile, dateText, 1);
    return InsertIntoDocument(document, html.c_str(), dataFile, dateText) ? 1 : 0;
}

INT office::docxInsertSectionBreak(LPCWSTR document, BYTE portrait)
{
    if (!document) return 0;
    // The orientation is that of the section after the break; the one before it keeps its own.
    return ChangeSections(document, portrait != 0, true) ? 1 : 0;
}

INT office::docxSetPageOrientation(LPCWSTR document, BYTE portrait)
{
    if (!document) return 0;
    return ChangeSections(document, portrait != 0, false) ? 1 : 0;
}

namespace {

// A part name beside `near` with the extension, not yet in the package.
std::string FreePartName(std::vector<std::pair<std::string, std::string>>& parts, const std::string& near,
                         const char* extension)
{
    const size_t dot = near.rfind('.');
    // A dot before the last slash belongs to a folder and not to an extension, so the name is then
    // kept whole as the stem.
    const std::string stem = dot == std::string::npos || dot < near.rfind('/') + 1 ? near : near.substr(0, dot);
    std::string name = stem + "." + extension;
    // "ppt/media/image1.wmf" with "emf" gives "ppt/media/image1.emf", or "image1_2.emf" in that
    // folder if the first is taken. The name of near itself is accepted although it exists, so a
    // picture of the same kind is replaced in place.
    for (int n = 2; PartOf(parts, name) && LowerAscii(name) != LowerAscii(near); ++n)
        name = stem + "_" + std::to_string(n) + "." + extension;
    return name;
}

// Points the relation with `id` in a relationships part at a new target.
bool Retarget(std::string& relations, const office::Relationship& relation, const std::string& target)
{
    const size_t id = relations.find("Id=\"" + relation.id + "\"");
    if (id == std::string::npos) return false;
    // Finds the tag around the id, since the same target may stand in another relation that must
    // not change. A target found only after the end of this tag is refused below.
    const size_t start = relations.rfind("<", id);
    const size_t end = relations.find(">", id);
    // The target is searched for as it is written in the part, not in its resolved form.
    const std::string old = "Target=\"" + relation.rawTarget + "\"";
    const size_t at = relations.find(old, start);
    if (start == std::string::npos || end == std::string::npos || at == std::string::npos || at > end) return false;
    relations.replace(at, old.size(), "Target=\"" + target + "\"");
    return true;
}

} // namespace

INT office::pptxReplaceImage(LPCWSTR presentation, LPCWSTR picture, LPCWSTR thumbnail)
{
    if (!presentation || !picture) return 0;
    std::string metafile;
    std::string extension;
    long width = 0;
    long height = 0;
    // The graph must be a metafile, because its part name and content type are fixed to that kind
    // below.
    if (!ReadWholeFile(picture, metafile) || !PictureKind(metafile, extension, width, height) || extension != "emf") return 0;
    std::string jpeg;
    // The thumbnail may be null or empty and is then left as it is. One that is given but is not a
    // readable JPEG fails the whole call before the presentation is touched.
    if (thumbnail && *thumbnail &&
        (!ReadWholeFile(thumbnail, jpeg) || !PictureKind(jpeg, extension, width, height) || extension != "jpeg")) {
        return 0;
    }

    std::vector<Relationship> root;
    std::vector<Relationship> presentationRelations;
    std::vector<Relationship> slideRelations;
    std::string slidePart;
    {
        // Follows the relations from the package root to the presentation, from there to a slide,
        // and then reads that slide's own. The block ends the reader before the package is read
        // whole and written back.
        PackageReader reader;
        if (reader.Open(presentation) != QV_OFFICE_OK || ReadRelationships(reader, "", root) != QV_OFFICE_OK) return 0;
        const Relationship* main = FindRelationship(root, "/officeDocument");
        if (!main || ReadRelationships(reader, main->target, presentationRelations) != QV_OFFICE_OK) return 0;
        const Relationship* slide = FindRelationship(presentationRelations, "/slide");
        if (!slide) return 0;
        slidePart = slide->target;
        if (ReadRelationships(reader, slidePart, slideRelations) != QV_OFFICE_OK) return 0;
    }
    // Points into slideRelations, so that vector must stay unchanged while the pointer is used.
    const Relationship* image = FindRelationship(slideRelations, "/image");
    if (!image) return 0;

    std::vector<std::pair<std::string, std::string>> parts;
    if (!ReadAllParts(presentation, parts)) return 0;
    std::string* types = PartOf(parts, "[Content_Types].xml");
    std::string* slideRels = PartOf(parts, RelationshipsPartOf(slidePart));
    std::string* rootRels = PartOf(parts, "_rels/.rels");
    if (!types || !slideRels || !rootRels) return 0;

    // The graph gets a part of its own kind; the template's picture part
    // stays for any other slide that shows it. Existing parts are changed
    // before new ones are added, which moves them.
    std::vector<std::pair<std::string, std::string>> added;
    const std::string graphPart = FreePartName(parts, image->target, "emf");
    // The leading slash makes the target count from the package root; without it the full part
    // name would be looked up from the slide's folder.
    if (!EnsureDefaultType(*types, "emf", "image/x-emf") || !Retarget(*slideRels, *image, "/" + graphPart)) return 0;
    // The part exists already when the slide showed a metafile before; its bytes are then replaced
    // under the same name.
    if (std::string* existing = PartOf(parts, graphPart)) *existing = std::move(metafile);
    else added.emplace_back(graphPart, std::move(metafile));

    if (!jpeg.empty()) {
        if (!EnsureDefaultType(*types, "jpeg", "image/jpeg")) return 0;
        const Relationship* old = FindRelationship(root, "/metadata/thumbnail");
        if (old) {
            const std::string thumbPart = FreePartName(parts, old->target, "jpeg");
            // Root relations are resolved from the package root already, so this target needs no
            // slash in front.
            if (!Retarget(*rootRels, *old, thumbPart)) return 0;
            if (std::string* existing = PartOf(parts, thumbPart)) *existing = std::move(jpeg);
            else added.emplace_back(thumbPart, std::move(jpeg));
        } else {
            // A package without a thumbnail gets a new relation and a part for it; otherwise the
            // old relation is pointed at the new picture.
            const size_t end = rootRels->rfind("</Relationships>");
            if (end == std::string::npos) return 0;
            rootRels->insert(end, "<Relationship Id=\"rIdQvThumbnail\" Type=\"http://schemas.openxmlformats.org/package/"
                                  "2006/relationships/metadata/thumbnail\" Target=\"docProps/qvthumbnail.jpeg\"/>");
            added.emplace_back("docProps/qvthumbnail.jpeg", std::move(jpeg));
        }
    }
    // From here on the pointers into parts may no longer be valid, so all changes to existing
    // parts are finished above.
    for (auto& part : added) parts.push_back(std::move(part));
    return WriteParts(presentation, parts) ? 1 : 0;
}
