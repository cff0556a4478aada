// Workbooks: the one current workbook of the Office library, read by
// streaming a sheet's cells out of the package, or collected cell by cell
// and written as a whole package when it is closed.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "platform/core/text.h"
#include "platform/office/office_library.h"
#include "platform/office/package.h"
#include "platform/testing.h"

namespace office = qvplatform::office;
using qvplatform::WString;
using qvplatform::WStringView;
using qvplatform::WideView;
using qvplatform::office::EncodeText;

namespace {

constexpr INT kLibraryVersion = 1;
// The format's sheet size, whose last cell is XFD1048576. Indexes count from 0 here, so they run
// to 1048575 and 16383. The reader treats a cell beyond them as damage, and ValidCell refuses to
// write one.
constexpr INT kMostRows = 1048576;
constexpr INT kMostColumns = 16384;
// Shared strings are kept in memory for the whole read: bounded apart from
// the package's own limit, so that a hostile string table cannot take more.
constexpr size_t kMostSharedStringUnits = size_t{128} << 20;
// Decimals beyond this are not shown by any spreadsheet.
constexpr INT kMostDecimals = 30;
// The cells of one sheet handed out at most; the tests lower it.
std::atomic<UINT> g_mostCells{QV_OFFICE_MOST_CELLS};

constexpr const char kSheetMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: bound to the prefix r in the parts written, and as the stem of relationship types,
// to which RelationsPart appends "/worksheet" and the like.
constexpr const char kRelationsNamespace[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char kPackageRelations[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// The part stays empty when the sheet's id matches no internal relation. Both functions that read
// cells check for that and answer QV_OFFICE_DAMAGED.
struct SheetEntry {
    WString name;
    std::string part;
};

// A workbook opened for reading.
struct ReadWorkbook {
    office::PackageReader package;
    std::vector<SheetEntry> sheets;
    std::string sharedStringsPart;
    std::string stylesPart;
    bool date1904 = false;
    // Both flags are set when a read begins, not when it succeeds. With the codes below they make
    // sure each part is read once per workbook; a second read would append another copy to the
    // vectors.
    bool stylesRead = false;
    bool stringsRead = false;
    INT stylesCode = QV_OFFICE_OK;  // a damaged part stays damaged for
    INT stringsCode = QV_OFFICE_OK; // every later sheet
    // A cell of type "s" holds a position in this list, so an empty string must take its place
    // too, or every later index would be off by one.
    std::vector<WString> sharedStrings;
    std::vector<INT> styleKinds; // cell style index -> QV_CELL_ kind
};

// A written cell, kept small: a workbook of millions of cells is written
// from memory at its close. Its text (label or formula, UTF-8) stands in
// the workbook's list of texts.
struct WrittenCell {
    // The kind decides which fields count: a label uses the text, a number the value, and a
    // formula both, the text being the formula and the value its stored result.
    enum class Kind : uint8_t { Label, Number, Formula };
    INT row = 0;
    INT column = 0;
    Kind kind = Kind::Number;
    INT style = 0;     // index into the written cell styles
    uint32_t text = 0; // index into the texts
    double value = 0;
    // The row compares before the column, so (2, 5) comes before (10, 0). This is the order in
    // which SheetAndStringsXml needs the cells, since it opens a row element whenever the row
    // changes.
    auto Position() const { return std::pair(row, column); }
};

// A cell style of the written workbook.
struct WrittenStyle {
    INT font = 0;      // 0 plain, 1 bold, 2 italic
    INT numberFormat = 0;
    bool right = false;
    // Every field has to be part of the key. Styles with equal keys share one index, so a field
    // left out would give cells of different looks the same style.
    auto Key() const { return std::tie(font, numberFormat, right); }
    bool operator<(const WrittenStyle& other) const { return Key() < other.Key(); }
};

// A workbook being written.
struct WriteWorkbook {
    WString path;
    office::PackageWriter writer;
    std::map<INT, INT> widths;                           // column from 0 -> characters
    // In the order written; a cell written again replaces the earlier one
    // (the later stands after it once the list is put in row order).
    std::vector<WrittenCell> cells;
    // One entry for each label or formula written, repeats included; equal labels are merged when
    // the string table is made. The text of a replaced cell stays here but is not written, because
    // no remaining cell points to it.
    std::vector<std::string> texts;
    bool inOrder = true; // every cell after the one before it
    // A style's position is the number its cells carry, so entries are appended and not moved or
    // removed. The map below finds the position of a style already there.
    std::vector<WrittenStyle> styles{WrittenStyle{}};    // style 0 is the default
    std::map<WrittenStyle, INT> styleIndex{{WrittenStyle{}, 0}};
    std::map<INT, std::string> customFormats;             // id -> format code
};

// At most one of the two is set. Opening drops both before it sets one, and closing empties the
// one in use, so the calls below tell the mode from which pointer is there.
std::unique_ptr<ReadWorkbook> g_read;
std::unique_ptr<WriteWorkbook> g_write;

// --- reading -----------------------------------------------------------

// Whether a format code shows a date (1), a time of day only (2) or a number
// (0). Texts in quotes, escaped characters and bracketed parts (colours,
// locales; elapsed [h] counts as time) do not count.
INT KindOfFormatCode(std::string_view code)
{
    // The letters are gathered first and judged at the end, because the meaning of m depends on
    // its neighbours. "yyyy-mm-dd hh:mm" gives a date, "hh:mm" a time, "mmm" alone a date, and
    // "0.00" a number.
    bool date = false;
    bool time = false;
    bool month = false;
    for (size_t i = 0; i < code.size(); ++i) {
        // Sets the bit that turns an ASCII capital into its small letter. Quotes, backslashes and
        // the other marks are compared through code[i] itself, since the bit changes some of them:
        // '[' becomes '{'.
        const char c = static_cast<char>(code[i] | 0x20);
        if (code[i] == '"') {
            const size_t close = code.find('"', i + 1);
            // A quote without its partner ends the scan, and the letters seen before it decide.
            if (close == std::string_view::npos) break;
            i = close;
        } else if (code[i] == '\\' || code[i] == '_' || code[i] == '*') {
            // The character after a backslash, underscore or star is literal, a width or a fill,
            // so it is skipped: in "0\d" the d makes no date.
            ++i;
        } else if (code[i] == '[') {
            const size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && (inside[0] | 0x20) == 'h') time = true;
            // The length test separates elapsed minutes or seconds, "[m]" or "[ss]", from colour
            // names such as "[Magenta]" that begin with the same letter.
            if (!inside.empty() && ((inside[0] | 0x20) == 's' || (inside[0] | 0x20) == 'm') && inside.size() <= 2) time = true;
            i = close;
        } else if (code[i] == ';') {
            break; // the first section decides
        } else if (c == 'y' || c == 'd') {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        } else if (c == 'm') {
            month = true;
        }
    }
    // The date is tested first, so a format with both a date and a time counts as a date.
    if (date) return QV_CELL_DATE;
    if (time) return QV_CELL_TIME; // m next to h or s is minutes
    if (month) return QV_CELL_DATE;
    return QV_CELL_NUMBER;
}

// These ids have a meaning fixed by the format and usually no numFmt element in the styles part.
// 22 is a date with a time and counts as a date, as in KindOfFormatCode; 45 to 47 are minutes and
// seconds or elapsed time.
INT KindOfBuiltInFormat(INT id)
{
    if ((id >= 14 && id <= 17) || id == 22) return QV_CELL_DATE;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return QV_CELL_TIME;
    return QV_CELL_NUMBER;
}

std::optional<INT> ParseInt(std::string_view text)
{
    INT value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12a", an empty text and a value too large for INT all
    // give nothing. from_chars takes no leading blank or plus sign either.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseDouble(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // from_chars takes a minus sign but no plus, so a plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which the finite test refuses. A value out of range
    // such as 1e999 comes back as an error. from_chars does not depend on the locale, so the
    // decimal sign is a point everywhere.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "BC12" -> row 11, column 54; false for anything else.
bool ParseCellReference(std::string_view reference, INT& row, INT& column)
{
    size_t i = 0;
    INT col = 0;
    while (i < reference.size() && ((reference[i] | 0x20) >= 'a' && (reference[i] | 0x20) <= 'z')) {
        // Letters are digits of base 26 that run from 1 to 26, without a zero. For "BC", B gives
        // 2, then C gives 2 * 26 + 3 = 55, which is column 54 counted from 0.
        col = col * 26 + ((reference[i] | 0x20) - 'a' + 1);
        // Tested after each letter, so a long run of letters is refused before the multiplication
        // can overflow.
        if (col > kMostColumns) return false;
        ++i;
    }
    // Needs at least one letter and something after the letters: "12" and "BC" are both refused.
    if (i == 0 || i == reference.size()) return false;
    const std::optional<INT> r = ParseInt(reference.substr(i));
    if (!r || *r < 1 || *r > kMostRows) return false;
    row = *r - 1;
    column = col - 1;
    return true;
}

// Follows the relations from the package root to the workbook part, then from there to the
// strings, the styles and the sheets. Only names and places are gathered; ReadStyles,
// ReadSharedStrings and CellStream read the parts later. The caller must discard the book when
// this fails, since it may be half filled.
INT ReadWorkbookPart(ReadWorkbook& book)
{
    std::vector<office::Relationship> root;
    if (INT code = office::ReadRelationships(book.package, "", root)) return code;
    // The main part is found by its relation and not by a fixed path, as a package may name it
    // freely. The type is matched by its ending, so a different namespace before it does not
    // matter.
    const office::Relationship* document = office::FindRelationship(root, "/officeDocument");
    if (!document || book.package.Find(document->target).empty()) return QV_OFFICE_DAMAGED;
    const std::string workbookPart = document->target;

    std::vector<office::Relationship> relations;
    if (INT code = office::ReadRelationships(book.package, workbookPart, relations)) return code;
    if (const office::Relationship* strings = office::FindRelationship(relations, "/sharedStrings"))
        book.sharedStringsPart = strings->target;
    if (const office::Relationship* styles = office::FindRelationship(relations, "/styles"))
        book.stylesPart = styles->target;

    xmlTextReaderPtr reader = book.package.OpenXml(workbookPart);
    if (!reader) return QV_OFFICE_DAMAGED;
    INT result = 0;
    while ((result = office::XmlNext(reader)) == 1) {
        if (!office::XmlIsStart(reader)) continue;
        const std::string_view name = office::XmlName(reader);
        if (name == "workbookPr") {
            const std::string value = office::XmlAttribute(reader, "date1904");
            book.date1904 = value == "1" || value == "true";
        } else if (name == "sheet") {
            // The prefixed attribute (r:id) names the relation. The sheetId attribute beside it is
            // a different number and leads to no part.
            const std::string id = office::XmlAttribute(reader, "id", true);
            SheetEntry sheet{office::DecodeEscapes(office::XmlAttribute(reader, "name")), {}};
            for (const office::Relationship& relation : relations) {
                if (relation.id == id && !relation.external) sheet.part = relation.target;
            }
            // A sheet whose part is the workbook or the string table would
            // be read as a sheet: refused like any other cycle.
            if (sheet.part == workbookPart || sheet.part == book.sharedStringsPart || sheet.part == book.stylesPart) {
                result = QV_OFFICE_DAMAGED;
                break;
            }
            // Bounds the list, since a workbook part could name any number of sheets that share
            // the same few parts.
            if (book.sheets.size() >= office::kMostParts) {
                result = QV_OFFICE_DAMAGED;
                break;
            }
            book.sheets.push_back(std::move(sheet));
        }
    }
    book.package.CloseXml(reader);
    // XmlNext gives 0 at a clean end of the part. The breaks above leave QV_OFFICE_DAMAGED here,
    // so one test covers both ways out of the loop.
    return result == 0 ? QV_OFFICE_OK : QV_OFFICE_DAMAGED;
}

INT ReadStyles(ReadWorkbook& book)
{
    book.stylesRead = true;
    // A workbook without styles is valid. The list of kinds then stays empty, and Deliver hands
    // out its numeric cells as plain numbers.
    if (book.stylesPart.empty() || book.package.Find(book.stylesPart).empty()) return QV_OFFICE_OK;
    xmlTextReaderPtr reader = book.package.OpenXml(book.stylesPart);
    if (!reader) return QV_OFFICE_DAMAGED;
    std::map<INT, INT> customKinds;
    bool inCellXfs = false;
    INT result = 0;
    while ((result = office::XmlNext(reader)) == 1) {
        const std::string_view name = office::XmlName(reader);
        if (office::XmlIsEnd(reader)) {
            if (name == "cellXfs") inCellXfs = false;
            continue;
        }
        if (!office::XmlIsStart(reader)) continue;
        if (name == "numFmt") {
            const std::optional<INT> id = ParseInt(office::XmlAttribute(reader, "numFmtId"));
            // The custom formats stand before cellXfs in a styles part, so one pass is enough: the
            // kinds are known by the time the xf elements ask for them.
            if (id) customKinds[*id] = KindOfFormatCode(office::XmlAttribute(reader, "formatCode"));
        } else if (name == "cellXfs") {
            // An empty element has no end node, so the flag must not be set for it; nothing would
            // clear it again. The flag is needed because cellStyleXfs holds xf elements too, and
            // counting those would shift the style indexes of the cells.
            inCellXfs = !office::XmlIsEmpty(reader);
        } else if (name == "xf" && inCellXfs) {
            const std::optional<INT> id = ParseInt(office::XmlAttribute(reader, "numFmtId"));
            INT kind = QV_CELL_NUMBER;
            if (id) {
                const auto custom = customKinds.find(*id);
                // A format defined in the part wins over the built-in meaning of the same id.
                kind = custom != customKinds.end() ? custom->second : KindOfBuiltInFormat(*id);
            }
            if (book.styleKinds.size() >= office::kMostParts * 10) {
                result = QV_OFFICE_DAMAGED;
                break;
            }
            // Every xf adds an entry, even one without a usable numFmtId, because cells refer to
            // styles by position.
            book.styleKinds.push_back(kind);
        }
    }
    book.package.CloseXml(reader);
    return result == 0 ? QV_OFFICE_OK : QV_OFFICE_DAMAGED;
}

// Collects the text of <t> elements below the current element (rich text
// runs flattened, phonetic runs left out) up to its end.
INT ReadInlineText(xmlTextReaderPtr reader, std::string_view endName, std::string& text, size_t most)
{
    INT result = 0;
    bool inText = false;
    // Phonetic runs hold t elements of their own, giving the reading of the text. Their text is
    // skipped while this is above 0, so that it does not mix with the text itself.
    int inPhonetic = 0;
    while ((result = office::XmlNext(reader)) == 1) {
        const std::string_view name = office::XmlName(reader);
        if (office::XmlIsStart(reader)) {
            if (name == "t" && !office::XmlIsEmpty(reader)) inText = true;
            if (name == "rPh" && !office::XmlIsEmpty(reader)) ++inPhonetic;
        } else if (office::XmlIsEnd(reader)) {
            if (name == "t") inText = false;
            if (name == "rPh") --inPhonetic;
            // The reader is left on the end node of endName, and the caller's next XmlNext goes on
            // behind it. The caller must not call this for an empty element: it has no end node,
            // so the search would run on into what follows.
            if (name == endName) return QV_OFFICE_OK;
        } else if (inText && inPhonetic == 0 && office::XmlIsText(reader)) {
            text += office::XmlValue(reader);
            if (text.size() > most) return QV_OFFICE_DAMAGED;
        }
    }
    // The part ended, or was damaged, before the end node came.
    return QV_OFFICE_DAMAGED;
}

INT ReadSharedStrings(ReadWorkbook& book)
{
    book.stringsRead = true;
    if (book.sharedStringsPart.empty() || book.package.Find(book.sharedStringsPart).empty()) return QV_OFFICE_OK;
    xmlTextReaderPtr reader = book.package.OpenXml(book.sharedStringsPart);
    if (!reader) return QV_OFFICE_DAMAGED;
    size_t units = 0;
    INT result = 0;
    while ((result = office::XmlNext(reader)) == 1) {
        if (!office::XmlIsStart(reader) || office::XmlName(reader) != "si") continue;
        std::string text;
        // An empty si skips the read, leaves the text empty and is still added below. A good read
        // sets result to 0, which the loop condition overwrites at once.
        if (!office::XmlIsEmpty(reader) && (result = ReadInlineText(reader, "si", text, kMostSharedStringUnits)) != 0)
            break;
        // The extra 1 makes empty strings count as well. Without it, a table of countless empty
        // entries would grow the list and stay under the limit.
        units += text.size() + 1;
        if (units > kMostSharedStringUnits) {
            result = QV_OFFICE_DAMAGED;
            break;
        }
        // The escapes are decoded after the runs are joined, so a "_xHHHH_" split across two runs
        // is still recognized.
        book.sharedStrings.push_back(office::DecodeEscapes(text));
    }
    book.package.CloseXml(reader);
    return result == 0 ? QV_OFFICE_OK : QV_OFFICE_DAMAGED;
}

// The cells of one sheet, handed out as they are read.
class CellStream {
public:
    // Either callback may be null; its cells are then counted but not handed out. The styles and
    // shared strings of the book must have been read before Run, since Deliver looks them up.
    CellStream(ReadWorkbook& book, QvTextCellProc text, QvValueCellProc value)
        : m_book(book), m_text(text), m_value(value)
    {
    }

    INT Run(const std::string& part)
    {
        xmlTextReaderPtr reader = m_book.package.OpenXml(part);
        if (!reader) return QV_OFFICE_DAMAGED;
        INT result = 0;
        // A callback's stop ends the loop without an error: one more node is read, then the loop
        // is left with result at 1, which the end of Run turns into QV_OFFICE_OK.
        while ((result = office::XmlNext(reader)) == 1 && !m_stopped) {
            if (!office::XmlIsStart(reader)) continue;
            const std::string_view name = office::XmlName(reader);
            if (name == "row") {
                if ((result = StartRow(reader)) != 0) break;
            } else if (name == "c") {
                if ((result = ReadCell(reader)) != 0) break;
            }
        }
        m_book.package.CloseXml(reader);
        // Only these two codes are failures here. The end of the part (0) and a stop by the
        // callback (1) both mean that the read went well.
        if (result == QV_OFFICE_DAMAGED || result == QV_OFFICE_TOO_LARGE) return result;
        return QV_OFFICE_OK;
    }

    INT Cells() const { return m_cells; }

private:
    INT StartRow(xmlTextReaderPtr reader)
    {
        const std::string r = office::XmlAttribute(reader, "r");
        if (r.empty()) {
            // A row may leave out its number and then follows the one before it. m_row starts at
            // -1, so a first row without a number becomes row 0.
            ++m_row;
        } else {
            const std::optional<INT> row = ParseInt(r);
            if (!row || *row < 1 || *row > kMostRows) return QV_OFFICE_DAMAGED;
            m_row = *row - 1;
        }
        // Catches the increment above: an unnumbered row after row 1048576 would leave the sheet.
        if (m_row >= kMostRows) return QV_OFFICE_DAMAGED;
        m_nextColumn = 0;
        return QV_OFFICE_OK;
    }

    INT ReadCell(xmlTextReaderPtr reader)
    {
        // A cell's own reference wins over the running position. Without one it takes the column
        // after the last cell: after "C5" a cell with no reference lands in D, index 3. The row
        // falls back to 0 when no row element came first.
        INT row = m_row < 0 ? 0 : m_row;
        INT column = m_nextColumn;
        const std::string reference = office::XmlAttribute(reader, "r");
        if (!reference.empty() && !ParseCellReference(reference, row, column)) return QV_OFFICE_DAMAGED;
        if (column >= kMostColumns) return QV_OFFICE_DAMAGED;
        m_nextColumn = column + 1;
        const std::string type = office::XmlAttribute(reader, "t");
        const std::string styleText = office::XmlAttribute(reader, "s");
        // A cell with formatting but no content is passed over and does not count toward the
        // limit. The next column was set before this return, so the cells behind it keep their
        // places.
        if (office::XmlIsEmpty(reader)) return QV_OFFICE_OK;

        std::string value;
        std::string inlineText;
        bool hasValue = false;
        bool hasInline = false;
        bool inValue = false;
        INT result = 0;
        while ((result = office::XmlNext(reader)) == 1) {
            const std::string_view name = office::XmlName(reader);
            if (office::XmlIsStart(reader)) {
                if (name == "v") {
                    // An empty v still counts as a value. Deliver then hands out an empty text for
                    // type "str" but nothing for a number.
                    hasValue = true;
                    inValue = !office::XmlIsEmpty(reader);
                } else if (name == "is" && !office::XmlIsEmpty(reader)) {
                    hasInline = true;
                    // Reads up to the end of the is element, so the loop goes on with the nodes of
                    // the cell itself.
                    if ((result = ReadInlineText(reader, "is", inlineText, kMostSharedStringUnits)) != 0) return result;
                }
            } else if (office::XmlIsEnd(reader)) {
                if (name == "v") inValue = false;
                if (name == "c") break;
            } else if (inValue && office::XmlIsText(reader)) {
                // The value is appended, as its text can arrive in several nodes.
                value += office::XmlValue(reader);
                if (value.size() > kMostSharedStringUnits) return QV_OFFICE_DAMAGED;
            }
        }
        // The loop stops with 1 only at the cell's end node. Any other result means that the part
        // ended or broke inside the cell.
        if (result != 1) return QV_OFFICE_DAMAGED;
        return Deliver(row, column, type, styleText, hasValue ? &value : nullptr, hasInline ? &inlineText : nullptr);
    }

    INT Deliver(INT row, INT column, const std::string& type, const std::string& styleText, const std::string* value,
                const std::string* inlineText)
    {
        // Tested before the content is looked at, so once the limit is reached even a cell that
        // holds only a formula ends the read.
        if (Full()) return QV_OFFICE_TOO_LARGE;
        if (type == "inlineStr") return inlineText ? Text(row, column, office::DecodeEscapes(*inlineText)) : 0;
        if (!value) return QV_OFFICE_OK;
        if (type == "s") {
            // Such a cell holds an index into the shared strings. With three strings 0 to 2 are
            // valid; "3", "-1" and an empty value are damage.
            const std::optional<INT> index = ParseInt(*value);
            if (!index || *index < 0 || static_cast<size_t>(*index) >= m_book.sharedStrings.size())
                return QV_OFFICE_DAMAGED;
            return Text(row, column, m_book.sharedStrings[static_cast<size_t>(*index)]);
        }
        // A formula's text result, an error such as "#N/A" and an ISO date are all handed out as
        // the text that was stored.
        if (type == "str" || type == "e" || type == "d") return Text(row, column, office::DecodeEscapes(*value));
        if (type == "b") return Text(row, column, *value == "1" || *value == "true" ? u"TRUE" : u"FALSE");
        if (!type.empty() && type != "n") return QV_OFFICE_DAMAGED;
        if (value->empty()) return QV_OFFICE_OK;
        const std::optional<double> number = ParseDouble(*value);
        if (!number) return QV_OFFICE_DAMAGED;
        INT kind = QV_CELL_NUMBER;
        if (!styleText.empty()) {
            const std::optional<INT> style = ParseInt(styleText);
            // A style index that is malformed or out of range is not treated as damage: the value
            // is still good and goes out as a plain number.
            if (style && *style >= 0 && static_cast<size_t>(*style) < m_book.styleKinds.size())
                kind = m_book.styleKinds[static_cast<size_t>(*style)];
        }
        double delivered = *number;
        // Day 0 of the 1904 system is day 1462 of the 1900 system.
        if (kind == QV_CELL_DATE && m_book.date1904) delivered += 1462;
        return Count(m_value ? m_value(row, column, delivered, kind) : 1);
    }

    INT Text(INT row, INT column, const WString& text)
    {
        return Count(m_text ? m_text(row, column, reinterpret_cast<LPCWSTR>(text.c_str())) : 1);
    }

    INT Count(INT answer)
    {
        ++m_cells;
        // Any answer but 1 asks to stop. The cell just handed out is counted all the same.
        if (answer != 1) m_stopped = true;
        return QV_OFFICE_OK;
    }
    // A sheet that would pass the limit with this cell is refused before
    // the cell is handed out.
    bool Full() const { return static_cast<UINT>(m_cells) >= g_mostCells.load(); }

    ReadWorkbook& m_book;
    QvTextCellProc m_text;
    QvValueCellProc m_value;
    INT m_row = -1;
    INT m_nextColumn = 0;
    INT m_cells = 0;
    bool m_stopped = false;
};

// --- writing -----------------------------------------------------------

INT StyleOf(WriteWorkbook& book, const WrittenStyle& style)
{
    const auto found = book.styleIndex.find(style);
    if (found != book.styleIndex.end()) return found->second;
    const INT index = static_cast<INT>(book.styles.size());
    book.styles.push_back(style);
    book.styleIndex.emplace(style, index);
    return index;
}

// The number format of a count of decimals (see Excel2007WriteDouble).
INT NumberFormatOf(WriteWorkbook& book, INT decimals)
{
    // The special values are matched before the range tests below, which would otherwise take them
    // for counts. 0 and 2 decimals have built-in formats and need no custom entry; another
    // negative count gives format 0, the general one.
    switch (decimals) {
    case QV_DECIMALS_DATE: return 14;
    case QV_DECIMALS_TIME: return 21;
    case QV_DECIMALS_DATE_TIME: return 22;
    case 0: return 1;
    case 2: return 2;
    default: break;
    }
    if (decimals < 0) return 0;
    if (decimals > kMostDecimals) decimals = kMostDecimals;
    // Custom formats begin at 164; one per count of decimals.
    const INT id = 164 + decimals;
    // One decimal gives id 165 with "0.0", three give 167 with "0.000", and 40 is cut to 30 and
    // gives 194. Emplace leaves an entry that is already there, so repeated calls add nothing.
    book.customFormats.emplace(id, "0." + std::string(static_cast<size_t>(decimals), '0'));
    return id;
}

// The shortest text that reads back to the same double.
std::string ShortestText(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string ColumnName(INT column)
{
    std::string name;
    // The reverse of ParseCellReference. Column 54 starts as n = 55: 54 % 26 = 2 gives C, then n =
    // 54 / 26 = 2 gives B, then n = 0 ends it with "BC". Taking 1 off in each step is needed
    // because the letters have no zero.
    for (INT n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

bool ValidCell(INT row, INT column) { return row >= 0 && row < kMostRows && column >= 0 && column < kMostColumns; }

const char kContentTypesHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ";
// The main part's type: readers refuse a macro-enabled workbook (.xlsm)
// that announces the plain one, and the other way round.
const char kPlainWorkbookType[] =
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
const char kMacroWorkbookType[] = "ContentType=\"application/vnd.ms-excel.sheet.macroEnabled.main+xml\"/>";
const char kContentTypesTail[] =
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Override PartName=\"/xl/sharedStrings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
    "</Types>";

// The ids follow the order of the list, starting at rId1. WorkbookXml refers to its sheet as rId1,
// so the worksheet must stay first in the list that WriteWholeWorkbook passes for the workbook.
std::string RelationsPart(const std::vector<std::pair<std::string, std::string>>& relations)
{
    office::XmlPartWriter part;
    part.Start("Relationships");
    part.Attribute("xmlns", kPackageRelations);
    int id = 1;
    for (const auto& [type, target] : relations) {
        part.Start("Relationship");
        part.Attribute("Id", "rId" + std::to_string(id++));
        part.Attribute("Type", std::string(kRelationsNamespace) + "/" + type);
        part.Attribute("Target", target);
        part.End();
    }
    part.End();
    std::string out;
    part.Finish(out);
    return out;
}

bool WorkbookXml(std::string& out)
{
    office::XmlPartWriter part;
    part.Start("workbook");
    part.Attribute("xmlns", kSheetMain);
    part.Attribute("xmlns:r", kRelationsNamespace);
    part.Start("sheets");
    part.Start("sheet");
    part.Attribute("name", "Sheet1");
    part.Attribute("sheetId", "1");
    part.Attribute("r:id", "rId1");
    part.End();
    part.End();
    part.End();
    return part.Finish(out);
}

// The format fixes the order of these groups: formats, fonts, fills, borders, cellStyleXfs,
// cellXfs, cellStyles. Each count attribute must match the elements written after it.
bool StylesXml(const WriteWorkbook& book, std::string& out)
{
    office::XmlPartWriter part;
    part.Start("styleSheet");
    part.Attribute("xmlns", kSheetMain);
    // The group is left out when there is nothing to put in it.
    if (!book.customFormats.empty()) {
        part.Start("numFmts");
        part.Attribute("count", std::to_string(book.customFormats.size()));
        for (const auto& [id, code] : book.customFormats) {
            part.Start("numFmt");
            part.Attribute("numFmtId", std::to_string(id));
            part.Attribute("formatCode", code);
            part.End();
        }
        part.End();
    }
    part.Start("fonts");
    part.Attribute("count", "3");
    // A font's position is the number held in WrittenStyle: 0 plain, 1 bold, 2 italic. A new font
    // needs its place here, in the count and in Excel2007WriteLabel together.
    for (int font = 0; font < 3; ++font) {
        part.Start("font");
        if (font == 1) part.Start("b"), part.End();
        if (font == 2) part.Start("i"), part.End();
        part.Start("sz");
        part.Attribute("val", "11");
        part.End();
        part.Start("name");
        part.Attribute("val", "Calibri");
        part.End();
        part.End();
    }
    part.End();
    part.Start("fills");
    part.Attribute("count", "2");
    // Spreadsheets reserve the first two fills for these patterns, so both are written although
    // every style uses fill 0.
    for (const char* pattern : {"none", "gray125"}) {
        part.Start("fill");
        part.Start("patternFill");
        part.Attribute("patternType", pattern);
        part.End();
        part.End();
    }
    part.End();
    part.Start("borders");
    part.Attribute("count", "1");
    part.Start("border");
    for (const char* side : {"left", "right", "top", "bottom", "diagonal"}) part.Start(side), part.End();
    part.End();
    part.End();
    part.Start("cellStyleXfs");
    part.Attribute("count", "1");
    part.Start("xf");
    part.Attribute("numFmtId", "0");
    part.Attribute("fontId", "0");
    part.Attribute("fillId", "0");
    part.Attribute("borderId", "0");
    part.End();
    part.End();
    part.Start("cellXfs");
    part.Attribute("count", std::to_string(book.styles.size()));
    // Written in index order, because the s attribute of a cell is a position in this list. Entry
    // 0 is the default style, which cells carry by having no s attribute.
    for (const WrittenStyle& style : book.styles) {
        part.Start("xf");
        part.Attribute("numFmtId", std::to_string(style.numberFormat));
        part.Attribute("fontId", std::to_string(style.font));
        part.Attribute("fillId", "0");
        part.Attribute("borderId", "0");
        part.Attribute("xfId", "0");
        if (style.numberFormat != 0) part.Attribute("applyNumberFormat", "1");
        if (style.font != 0) part.Attribute("applyFont", "1");
        if (style.right) {
            // Attributes must be written before the alignment child starts, as the writer cannot
            // go back to an opening tag that is already closed.
            part.Attribute("applyAlignment", "1");
            part.Start("alignment");
            part.Attribute("horizontal", "right");
            part.End();
        }
        part.End();
    }
    part.End();
    part.Start("cellStyles");
    part.Attribute("count", "1");
    part.Start("cellStyle");
    part.Attribute("name", "Normal");
    part.Attribute("xfId", "0");
    part.Attribute("builtinId", "0");
    part.End();
    part.End();
    part.End();
    return part.Finish(out);
}

// Puts the cells in row order, each position once (the last written).
void OrderCells(WriteWorkbook& book)
{
    std::vector<WrittenCell>& cells = book.cells;
    if (!book.inOrder) {
        // The sort must be stable: equal positions keep the order in which they were written, so
        // the last of a run is the newest. Writing A1, B1, A1 again gives A1 old, A1 new, B1, and
        // the loop keeps the last two.
        std::stable_sort(cells.begin(), cells.end(),
                         [](const WrittenCell& a, const WrittenCell& b) { return a.Position() < b.Position(); });
        size_t kept = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i + 1 < cells.size() && cells[i + 1].Position() == cells[i].Position()) continue;
            // Kept never runs ahead of i, so the copy overwrites cells that were already looked
            // at.
            cells[kept++] = cells[i];
        }
        cells.resize(kept);
        book.inOrder = true;
    }
}

bool SheetAndStringsXml(WriteWorkbook& book, std::string& sheet, std::string& strings)
{
    // Must come first: the loop below opens a new row element at each change of row, so unsorted
    // cells would write the same row more than once.
    OrderCells(book);
    std::unordered_map<std::string, size_t> stringIndex;
    // Points at the keys of stringIndex. The nodes of an unordered_map stay where they are when it
    // grows, so the pointers hold as long as nothing is erased.
    std::vector<const std::string*> stringList;
    size_t stringUses = 0;

    office::XmlPartWriter part;
    part.Start("worksheet");
    part.Attribute("xmlns", kSheetMain);
    part.Attribute("xmlns:r", kRelationsNamespace);
    // The format wants the columns before sheetData, and an empty cols element is not allowed. The
    // map keeps the columns in rising order and counts from 0, while min and max count from 1.
    if (!book.widths.empty()) {
        part.Start("cols");
        for (const auto& [column, width] : book.widths) {
            part.Start("col");
            part.Attribute("min", std::to_string(column + 1));
            part.Attribute("max", std::to_string(column + 1));
            part.Attribute("width", std::to_string(width));
            part.Attribute("customWidth", "1");
            part.End();
        }
        part.End();
    }
    part.Start("sheetData");
    INT openRow = -1;
    for (const WrittenCell& cell : book.cells) {
        const INT row = cell.row;
        const INT column = cell.column;
        if (row != openRow) {
            if (openRow >= 0) part.End();
            part.Start("row");
            part.Attribute("r", std::to_string(row + 1));
            openRow = row;
        }
        part.Start("c");
        part.Attribute("r", ColumnName(column) + std::to_string(row + 1));
        if (cell.style != 0) part.Attribute("s", std::to_string(cell.style));
        if (cell.kind == WrittenCell::Kind::Label) {
            part.Attribute("t", "s");
            // The index is the number of distinct texts so far, and emplace leaves a text already
            // there with its first index. "a", "b", "a" give 0, 1, 0 with 3 uses and 2 distinct
            // texts.
            const auto [found, added] = stringIndex.emplace(book.texts[cell.text], stringList.size());
            if (added) stringList.push_back(&found->first);
            ++stringUses;
            part.Start("v");
            part.Text(std::to_string(found->second));
            part.End();
        } else if (!std::isfinite(cell.value)) {
            // No number text stands for these: the spreadsheet's own error.
            part.Attribute("t", "e");
            if (cell.kind == WrittenCell::Kind::Formula) part.Start("f"), part.Text(book.texts[cell.text]), part.End();
            part.Start("v");
            part.Text("#NUM!");
            part.End();
        } else {
            // The formula stands before its value, as the format asks. The value is the result a
            // reader can show without calculating.
            if (cell.kind == WrittenCell::Kind::Formula) part.Start("f"), part.Text(book.texts[cell.text]), part.End();
            part.Start("v");
            part.Text(ShortestText(cell.value));
            part.End();
        }
        part.End();
    }
    // Closes the last row. A workbook without cells opened none, and an extra End would close
    // sheetData too early.
    if (openRow >= 0) part.End();
    part.End();
    part.End();
    if (!part.Finish(sheet)) return false;

    office::XmlPartWriter table;
    table.Start("sst");
    table.Attribute("xmlns", kSheetMain);
    table.Attribute("count", std::to_string(stringUses));
    table.Attribute("uniqueCount", std::to_string(stringList.size()));
    for (const std::string* text : stringList) {
        table.Start("si");
        table.Start("t");
        // Spreadsheets may trim or fold blanks in a t element unless it asks to keep them, so
        // texts with outer blanks, double blanks, tabs or line breaks carry the attribute.
        if (!text->empty() && (text->front() == ' ' || text->back() == ' ' || text->find_first_of("\n\t") != std::string::npos ||
                                 text->find("  ") != std::string::npos))
            table.Attribute("xml:space", "preserve");
        table.Text(*text);
        table.End();
        table.End();
    }
    table.End();
    return table.Finish(strings);
}

// Compares the last five characters and folds only ASCII capitals, so ".XLSM" matches too whatever
// the locale.
bool IsMacroWorkbookPath(const WString& path)
{
    if (path.size() < 5) return false;
    const WString tail = path.substr(path.size() - 5);
    static const char16_t kExtension[] = u".xlsm";
    for (size_t i = 0; i < 5; ++i) {
        const char16_t c = tail[i] >= u'A' && tail[i] <= u'Z' ? static_cast<char16_t>(tail[i] - u'A' + u'a') : tail[i];
        if (c != kExtension[i]) return false;
    }
    return true;
}

std::string ContentTypesFor(const WString& path)
{
    return std::string(kContentTypesHead) + (IsMacroWorkbookPath(path) ? kMacroWorkbookType : kPlainWorkbookType) +
           kContentTypesTail;
}

bool WriteWholeWorkbook(WriteWorkbook& book)
{
    std::string workbook;
    std::string styles;
    std::string sheet;
    std::string strings;
    // The larger parts are made in memory before the first Add, so a failure here reaches the
    // archive with nothing. StylesXml can run before the cells are written out, because every
    // style was registered when its cell was added.
    if (!WorkbookXml(workbook) || !StylesXml(book, styles) || !SheetAndStringsXml(book, sheet, strings)) return false;
    const std::string rootRelations = RelationsPart({{"officeDocument", "xl/workbook.xml"}});
    const std::string workbookRelations = RelationsPart(
        {{"worksheet", "worksheets/sheet1.xml"}, {"styles", "styles.xml"}, {"sharedStrings", "sharedStrings.xml"}});
    // The chain stops at the first failure, so Commit, which replaces the target, runs only after
    // every part was added. On false the book's writer still holds the cause for
    // CloseExcel2007File.
    return book.writer.Add("[Content_Types].xml", ContentTypesFor(book.path)) && book.writer.Add("_rels/.rels", rootRelations) &&
           book.writer.Add("xl/workbook.xml", workbook) && book.writer.Add("xl/_rels/workbook.xml.rels", workbookRelations) &&
           book.writer.Add("xl/styles.xml", styles) && book.writer.Add("xl/sharedStrings.xml", strings) &&
           book.writer.Add("xl/worksheets/sheet1.xml", sheet) && book.writer.Commit();
}

} // namespace

INT office::GetLibVersion() { return kLibraryVersion; }

// 0 restores the usual limit.
QV_EXTERN_C void QvSetOfficeCellLimit(UINT most) { g_mostCells = most == 0 ? QV_OFFICE_MOST_CELLS : most; }

INT office::OpenExcel2007File(LPCWSTR path, INT mode)
{
    // A workbook left open by its caller is given up, never written.
    g_read.reset();
    // Dropping the book destroys its PackageWriter, which abandons the temporary file. Both books
    // are dropped before the arguments are checked, so even a refused call ends the current
    // workbook.
    g_write.reset();
    if (!path || !*path || (mode != 0 && mode != 1)) return QV_OFFICE_FAILED;
    if (mode == 0) {
        auto book = std::make_unique<ReadWorkbook>();
        if (INT code = book->package.Open(path)) return code;
        if (INT code = ReadWorkbookPart(*book)) return code;
        // Set only after the workbook part was read, so a failed open leaves no current workbook
        // and the calls below answer with a failure.
        g_read = std::move(book);
        return QV_OFFICE_OK;
    }
    auto book = std::make_unique<WriteWorkbook>();
    book->path = qvplatform::WideView(path);
    // The temporary file is made now, so that a folder that is missing or
    // may not be written is reported at the open.
    if (INT code = book->writer.Create(path)) return code;
    g_write = std::move(book);
    return QV_OFFICE_OK;
}

INT office::CloseExcel2007File()
{
    if (g_read) {
        g_read.reset();
        return QV_OFFICE_OK;
    }
    if (!g_write) return QV_OFFICE_FAILED;
    // Taken out of the global first, so the workbook is gone after this call whether or not the
    // write succeeds. A failed close cannot be tried again; the caller has to open and write anew.
    std::unique_ptr<WriteWorkbook> book = std::move(g_write);
    if (WriteWholeWorkbook(*book)) return QV_OFFICE_OK;
    // The file's own failure (a full disk, a file that became read-only)
    // by its cause; any other (memory for the parts) as a failure.
    return office::CodeOfWriteFailure(book->writer.FailureError());
}

namespace {

// Appends the cell; false (memory ran out) leaves the workbook as it was.
INT AddCell(WriteWorkbook& book, INT row, INT column, WrittenCell::Kind kind, INT style, double value,
            std::string text)
{
    try {
        WrittenCell cell;
        cell.row = row;
        cell.column = column;
        cell.kind = kind;
        cell.style = style;
        cell.value = value;
        if (kind != WrittenCell::Kind::Number) {
            if (book.texts.size() >= UINT32_MAX) return QV_OFFICE_FAILED;
            // The index is taken before the append, so it points at the entry about to be added. A
            // number has no entry and its text argument is ignored.
            cell.text = static_cast<uint32_t>(book.texts.size());
            book.texts.push_back(std::move(text));
        }
        // An equal position clears the flag as well, since a cell written twice needs the pass in
        // OrderCells to drop the older one. Cells written row by row from left to right keep it
        // set and save the sort.
        if (!book.cells.empty() && !(book.cells.back().Position() < cell.Position())) book.inOrder = false;
        book.cells.push_back(cell);
    } catch (const std::bad_alloc&) {
        return QV_OFFICE_FAILED;
    }
    return QV_OFFICE_OK;
}

} // namespace

INT office::Excel2007WriteColumnWidth(INT column, INT width)
{
    // Columns count from 1 here but from 0 in the cell calls: column 1 is stored as 0, the same
    // column that WriteLabel calls 0. Setting a width again replaces it.
    if (!g_write || column < 1 || column > kMostColumns || width < 0 || width > 255) return QV_OFFICE_FAILED;
    g_write->widths[column - 1] = width;
    return QV_OFFICE_OK;
}

INT office::Excel2007WriteLabel(INT row, INT column, LPCWSTR text, INT style)
{
    if (!g_write || !ValidCell(row, column)) return QV_OFFICE_FAILED;
    // A style value not named below gives a plain label. A null text is written as an empty label,
    // not refused.
    WrittenStyle written;
    if (style == QV_LABEL_BOLD || style == QV_LABEL_BOLD_TOO || style == QV_LABEL_HEADER) written.font = 1;
    if (style == QV_LABEL_ITALIC) written.font = 2;
    if (style == QV_LABEL_RIGHT) written.right = true;
    return AddCell(*g_write, row, column, WrittenCell::Kind::Label, StyleOf(*g_write, written), 0,
                   EncodeText(text ? WideView(text) : WStringView()));
}

INT office::Excel2007WriteDouble(INT row, INT column, double value, INT decimals)
{
    if (!g_write || !ValidCell(row, column)) return QV_OFFICE_FAILED;
    WrittenStyle written;
    written.numberFormat = NumberFormatOf(*g_write, decimals);
    return AddCell(*g_write, row, column, WrittenCell::Kind::Number, StyleOf(*g_write, written), value, {});
}

INT office::Excel2007WriteFormulaDouble(INT row, INT column, LPCWSTR formula, double value, INT decimals)
{
    if (!g_write || !ValidCell(row, column) || !formula) return QV_OFFICE_FAILED;
    WStringView text = WideView(formula);
    // The file format stores formulas without the leading equals sign: "=A1+B1" becomes "A1+B1".
    // One sign is removed, and a text without it is taken as it is.
    if (!text.empty() && text.front() == u'=') text.remove_prefix(1);
    WrittenStyle written;
    written.numberFormat = NumberFormatOf(*g_write, decimals);
    return AddCell(*g_write, row, column, WrittenCell::Kind::Formula, StyleOf(*g_write, written), value,
                   EncodeText(text));
}

INT office::EnumWorksheets(QvWorksheetNameProc callback)
{
    if (!g_read || !callback) return QV_OFFICE_FAILED;
    for (const SheetEntry& sheet : g_read->sheets) {
        // Any answer but 1 ends the listing early, and that is still a success.
        if (callback(reinterpret_cast<LPCWSTR>(sheet.name.c_str())) != 1) break;
    }
    return QV_OFFICE_OK;
}

INT office::EnumCells(LPCWSTR sheet, QvTextCellProc text, QvValueCellProc value, INT* cells)
{
    // Set before any check, so the caller reads 0 after a refused call.
    if (cells) *cells = 0;
    if (!g_read || !sheet) return QV_OFFICE_FAILED;
    const SheetEntry* found = nullptr;
    for (const SheetEntry& entry : g_read->sheets) {
        // The name must match exactly, case included.
        if (entry.name == WideView(sheet)) found = &entry;
    }
    if (!found) return QV_OFFICE_BAD_SHEET;
    if (found->part.empty() || g_read->package.Find(found->part).empty()) return QV_OFFICE_DAMAGED;
    // Styles and strings are read at the first sheet and kept for the later ones. They must be
    // finished before the stream starts, both because Deliver needs them and because the package
    // allows one open XML reader at a time.
    if (!g_read->stylesRead) g_read->stylesCode = ReadStyles(*g_read);
    if (g_read->stylesCode) return g_read->stylesCode;
    if (!g_read->stringsRead) g_read->stringsCode = ReadSharedStrings(*g_read);
    if (g_read->stringsCode) return g_read->stringsCode;
    CellStream stream(*g_read, text, value);
    const INT code = stream.Run(found->part);
    // Given on failure too: cells handed out before the damage or the limit was met have already
    // reached the callbacks.
    if (cells) *cells = stream.Cells();
    return code;
}

INT office::ReadWorkbookBytes(std::string_view bytes, QvTextCellProc text, QvValueCellProc value)
{
    // A book of its own, so the current workbook is not touched.
    ReadWorkbook book;
    if (INT code = book.package.OpenBytes(bytes)) return code;
    if (INT code = ReadWorkbookPart(book)) return code;
    if (INT code = ReadStyles(book)) return code;
    if (INT code = ReadSharedStrings(book)) return code;
    for (const SheetEntry& sheet : book.sheets) {
        if (sheet.part.empty() || book.package.Find(sheet.part).empty()) return QV_OFFICE_DAMAGED;
        // A new stream for each sheet, so the cell limit and a callback's stop apply to one sheet;
        // the next one is read all the same.
        CellStream stream(book, text, value);
        if (INT code = stream.Run(sheet.part)) return code;
    }
    return QV_OFFICE_OK;
}
