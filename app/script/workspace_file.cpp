/*
 * Writes the script variables as a stream of tagged records and rebuilds them from such a stream.
 * On the way out each variable is gathered in a byte buffer, with matrix elements flushed in
 * pieces. On the way in a loop reads one header at a time and collects what belongs to the current
 * variable in a Reading, which Settle turns into a consistent variable when the next name, an end
 * record or the end of reading comes. A matrix needs its rows and columns read before its
 * elements.
 */
#include "app/script/workspace_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/base/number_format.h"
#include "app/matrix/matrix_value.h"
#include "app/script/script_variables.h"

namespace {

// These values are the file format itself: changing one makes files already written unreadable.
enum Tag : uint32_t {
    kFileHeader = 1000,
    kName = 1010,
    kNumber = 1014,
    kText = 1018,
    kComplex = 1022,
    kListItem = 1026,
    kLinkedColumn = 1030,
    kLinkedRow = 1034,
    kKind = 1038,
    kRows = 1050,
    kColumns = 1052,
    kComplexElements = 1056,
    kRealElements = 1059,
    kVariableEnd = 1099,
    kFileEnd = 1999,
};
constexpr uint32_t kFirstTag = 1000;
constexpr uint32_t kLastTag = 1999;
// Names and texts hold at most this many code units, like the variables.
constexpr uint32_t kTextUnits = kNameLength;

// --- writing -------------------------------------------------------------------

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies the bit pattern, not a converted number, so every double comes back exactly; the shifts
// fix the byte order whatever the machine's own.
void PutF64(std::vector<uint8_t>& out, double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void Header(std::vector<uint8_t>& out, uint32_t length, uint32_t tag)
{
    PutU32(out, length);
    PutU32(out, tag);
}

void PutU32Record(std::vector<uint8_t>& out, uint32_t tag, uint32_t v)
{
    Header(out, 4, tag);
    PutU32(out, v);
}

void PutUnitsRecord(std::vector<uint8_t>& out, uint32_t tag, WideView text)
{
    const uint32_t n = text.length();
    Header(out, 2 * n, tag);
    for (uint32_t i = 0; i < n; ++i) {
        const WCHAR c = text.at(i);
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
}

// Translates the in-memory mark for no link into the file's -1, which the cast to unsigned stores
// as FFFFFFFF.
int32_t StoredLink(int32_t value) { return value == kScriptVariableUnlinked ? -1 : value; }

void WriteVariable(FileRecord* file, const ScriptVariable* v)
{
    const WideView name = ScriptVariableName(v);
    // The reader starts a variable at its name record, so one without a name has no place in the
    // file.
    if (name.length() == 0) return;
    std::vector<uint8_t> out;
    PutUnitsRecord(out, kName, name);
    Header(out, 8, kNumber);
    PutF64(out, v->number);
    const WideView text(v->text);
    if (text.length() > 0) PutUnitsRecord(out, kText, text);
    Header(out, 16, kComplex);
    PutF64(out, v->complex.re);
    PutF64(out, v->complex.im);
    PutU32Record(out, kListItem, ScriptVariableListItem(v));
    PutU32Record(out, kLinkedColumn, static_cast<uint32_t>(StoredLink(v->linkedColumn)));
    PutU32Record(out, kLinkedRow, static_cast<uint32_t>(StoredLink(v->linkedRow)));
    Header(out, 1, kKind);
    out.push_back(v->kind);
    // The matrix is taken only when the kind says so; otherwise no rows, columns or elements are
    // written.
    const MatrixValue* m = v->kind == kScriptMatrix ? v->matrix : nullptr;
    if (m != nullptr) {
        PutU32Record(out, kRows, static_cast<uint32_t>(m->rows));
        PutU32Record(out, kColumns, static_cast<uint32_t>(m->cols));
        const uint64_t count = ElementCount(m);
        const bool complex = m->kind == kComplexMatrixKind;
        // The length counts bytes: a complex matrix of 2 by 3 has 6 elements and a length of 96, a
        // real one 48.
        Header(out, static_cast<uint32_t>(count * (complex ? 16 : 8)), complex ? kComplexElements : kRealElements);
        // What has been gathered so far, the element header last, must go out before the first
        // element to keep the records in order.
        WriteFileBytes(file, out.data(), static_cast<uint32_t>(out.size()));
        out.clear();
        // Element by element in bounded pieces: a large matrix is not
        // copied whole.
        for (uint64_t k = 0; k < count; ++k) {
            if (complex) {
                PutF64(out, ComplexElements(m)[k].re);
                PutF64(out, ComplexElements(m)[k].im);
            } else {
                PutF64(out, RealElements(m)[k]);
            }
            // Real elements reach this limit after 8192, complex ones after 4096; a smaller
            // remainder goes out together with the end record below.
            if (out.size() >= 65536) {
                WriteFileBytes(file, out.data(), static_cast<uint32_t>(out.size()));
                out.clear();
            }
        }
    }
    PutU32Record(out, kVariableEnd, 0);
    WriteFileBytes(file, out.data(), static_cast<uint32_t>(out.size()));
}

// --- reading -------------------------------------------------------------------

uint32_t U32At(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

double F64At(const uint8_t* p)
{
    uint64_t bits = 0;
    // Starts with the highest byte, so that p[0], the first in the file, ends up lowest.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double x = 0.0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Passes n bytes; false when the file ends first.
bool Skip(FileRecord* file, uint64_t n)
{
    // Passes the bytes by reading them, so a length that runs beyond the end of the file shows as
    // a short read. 10000 bytes go as 4096, 4096 and 1808.
    uint8_t scratch[4096];
    while (n > 0) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(n, sizeof scratch));
        if (ReadFileBytes(file, scratch, piece) != piece) return false;
        n -= piece;
    }
    return true;
}

// Reads up to capacity bytes of a record of length bytes and passes the
// rest; the count read, or -1 when the file ends inside the record.
int64_t ReadField(FileRecord* file, uint32_t length, uint8_t* field, uint32_t capacity)
{
    // A record shorter than the field gives a count below capacity, which callers compare with the
    // size they need.
    const uint32_t take = std::min(length, capacity);
    if (ReadFileBytes(file, field, take) != take) return -1;
    if (!Skip(file, length - take)) return -1;
    return take;
}

// Reads a text of at most kTextUnits units and passes the rest; the target needs room for one
// more, the terminator. An odd last byte is dropped, so 7 bytes give 3 units. On failure the
// target is left untouched.
bool ReadUnits(FileRecord* file, uint32_t length, WCHAR* text)
{
    std::vector<uint8_t> bytes(std::min<uint32_t>(length, 2 * kTextUnits));
    const int64_t got = ReadField(file, length, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (got < 0) return false;
    const uint32_t n = static_cast<uint32_t>(got) / 2;
    for (uint32_t i = 0; i < n; ++i) text[i] = static_cast<WCHAR>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    text[n] = 0;
    return true;
}

// What one variable brought, so that its kind claims nothing it lacks.
struct Reading {
    ScriptVariable* variable = nullptr;
    uint8_t storedKind = 0;
    bool complexRead = false;
    uint32_t rows = 0;
    uint32_t columns = 0;
};

// Closes the current variable: checks the stored kind against the values that arrived, then clears
// the Reading. With no current variable it returns at once, so calling it after both the end
// record and the loop does no harm.
void Settle(Reading& r)
{
    ScriptVariable* v = r.variable;
    if (v == nullptr) return;
    uint8_t kind = r.storedKind;
    // A kind whose value is missing is set to 0 and ends as kScriptNumber: a matrix kind whose
    // elements were refused becomes a number.
    if (kind == kScriptMatrix && v->matrix == nullptr) kind = 0;
    if (kind == kScriptText && v->text[0] == 0) kind = 0;
    if (kind == kScriptComplex && !r.complexRead) kind = 0;
    if (kind < kScriptNumber || kind > kScriptComplex) kind = kScriptNumber;
    // Elements may have arrived under another kind; they are freed so that only a matrix variable
    // keeps a matrix.
    if (kind != kScriptMatrix) FreeMatrixValue(&v->matrix);
    if (kind == kScriptNumber) v->text[0] = 0;
    v->kind = kind;
    v->linkedColumn = kScriptVariableUnlinked;
    v->linkedRow = kScriptVariableUnlinked;
    v->state = 0;
    // Without this the next variable would inherit the kind, rows and columns of this one.
    r = Reading{};
}

// false: the record ends the reading.
bool ReadElements(FileRecord* file, uint32_t length, bool complex, Reading& r)
{
    // Widened before multiplying: 70000 rows by 70000 columns make 4900000000 elements, more than
    // 32 bits hold.
    const uint64_t count = static_cast<uint64_t>(r.rows) * r.columns;
    const uint64_t size = complex ? 16 : 8;
    // The record must hold every element before anything is allocated.
    const bool fits = r.variable != nullptr && count > 0 && count * size <= length &&
                      r.rows <= INT32_MAX && r.columns <= INT32_MAX &&
                      IsMatrixValueSizeAllowed(r.rows, r.columns, complex ? kComplexMatrixKind : 0);
    MatrixValue* m = nullptr;
    if (fits) {
        m = complex ? NewZeroComplexMatrix(static_cast<int32_t>(r.rows), static_cast<int32_t>(r.columns))
                    : NewZeroMatrix(static_cast<int32_t>(r.rows), static_cast<int32_t>(r.columns));
    }
    // A refused matrix does not end the reading: its record is passed whole and the next header
    // follows.
    if (m == nullptr) return Skip(file, length);
    std::vector<uint8_t> piece;
    for (uint64_t k = 0; k < count;) {
        // At most 4096 elements are read at a time, which for complex ones is 65536 bytes.
        const uint64_t n = std::min<uint64_t>(count - k, 4096);
        piece.resize(static_cast<size_t>(n * size));
        if (ReadFileBytes(file, piece.data(), static_cast<uint32_t>(piece.size())) != piece.size()) {
            FreeMatrixValue(&m);
            return false;
        }
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t* p = piece.data() + i * size;
            if (complex) ComplexElements(m)[k + i] = {F64At(p), F64At(p + 8)};
            else RealElements(m)[k + i] = F64At(p);
        }
        k += n;
    }
    // A record may be longer than its elements; the surplus is passed so that the next read starts
    // at a header.
    if (!Skip(file, length - count * size)) {
        FreeMatrixValue(&m);
        return false;
    }
    // The variable gets the matrix only once the whole record has been read; one from an earlier
    // elements record is freed first.
    FreeMatrixValue(&r.variable->matrix);
    r.variable->matrix = m;
    return true;
}

} // namespace

void WriteScriptVariables(FileRecord* file)
{
    std::vector<uint8_t> out;
    PutU32Record(out, kFileHeader, 0);
    WriteFileBytes(file, out.data(), static_cast<uint32_t>(out.size()));
    for (const ScriptVariable* v = FirstScriptVariable(); v != nullptr; v = NextScriptVariable(v))
        WriteVariable(file, v);
    out.clear();
    PutU32Record(out, kFileEnd, 0);
    WriteFileBytes(file, out.data(), static_cast<uint32_t>(out.size()));
}

void ReadScriptVariables(FileRecord* file)
{
    Reading r;
    for (;;) {
        uint8_t header[8];
        // A file that stops without its end record leaves the loop here.
        if (ReadFileBytes(file, header, 8) != 8) break;
        const uint32_t length = U32At(header);
        const uint32_t tag = U32At(header + 4);
        // With a tag out of range the length beside it means nothing either, so the reading ends
        // instead of skipping.
        if (tag < kFirstTag || tag > kLastTag) break;
        uint8_t field[16] = {};
        bool go = true;
        switch (tag) {
        case kFileHeader: go = ReadField(file, length, field, 4) >= 0; break;
        case kName: {
            // Closes a variable whose end record is missing, and must come before r.variable is
            // replaced, or the old one would never be settled.
            Settle(r);
            WCHAR name[kNameCapacity];
            go = ReadUnits(file, length, name);
            if (go) r.variable = AddScriptVariable(WideView(name));
            break;
        }
        case kText:
            if (r.variable == nullptr) go = Skip(file, length);
            else go = ReadUnits(file, length, r.variable->text);
            break;
        case kNumber:
        case kComplex:
        case kListItem:
        case kLinkedColumn:
        case kLinkedRow:
        case kKind: {
            // The capacity is the size each tag needs. A complex record of 12 bytes returns 12,
            // not 16, and the variable keeps the value it had.
            const int64_t got = ReadField(file, length, field, tag == kComplex ? 16 : tag == kNumber ? 8 : tag == kKind ? 1 : 4);
            go = got >= 0;
            if (!go || r.variable == nullptr) break;
            if (tag == kNumber && got == 8) r.variable->number = F64At(field);
            if (tag == kComplex && got == 16) {
                r.variable->complex = {F64At(field), F64At(field + 8)};
                r.complexRead = true;
            }
            if (tag == kKind && got == 1) r.storedKind = field[0];
            // The list item and the linked cell name rows and cells of
            // another session: they are not taken.
            break;
        }
        case kRows:
        case kColumns: {
            const int64_t got = ReadField(file, length, field, 4);
            go = got >= 0;
            // A short record counts as 0, which makes the element count 0 and the matrix refused.
            if (go) (tag == kRows ? r.rows : r.columns) = got == 4 ? U32At(field) : 0;
            break;
        }
        case kRealElements:
        case kComplexElements: go = ReadElements(file, length, tag == kComplexElements, r); break;
        case kVariableEnd:
            Settle(r);
            go = Skip(file, length);
            break;
        case kFileEnd:
            // Passes no more than the four data bytes the writer puts here, so the file is left
            // just behind the end record.
            Skip(file, std::min<uint32_t>(length, 4));
            go = false;
            break;
        // Unknown tags within the range are passed by their length; one without data ends the
        // reading.
        default: go = length != 0 && Skip(file, length); break;
        }
        if (!go) break;
    }
    // Settles the variable that was under way when the file broke off.
    Settle(r);
    if (FindScriptVariable(WideView(u"x")) == nullptr)
        SetScriptVariableNumber(FindOrAddScriptVariable(WideView(u"x")), 0.0);
}
