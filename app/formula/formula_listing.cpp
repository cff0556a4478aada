#include "app/formula/formula_listing.h"

#include <bit>

#include "app/base/code_page.h"
#include "app/base/date_time.h"
#include "app/base/number_format.h"
#include "app/base/small_utilities.h"
#include "app/formula/builtin_variables.h"
#include "app/formula/code_walk.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/model_parameters.h"

namespace {

constexpr char16_t kError[] = u"+ERR";

bool InSheetColumn(int32_t column) { return column >= 0 && column <= kLastColumn; }
bool InSheetRow(int32_t row) { return row >= 0 && row <= kLastRow; }

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int32_t Int32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(Word(p)) | (static_cast<uint32_t>(Word(p + 2)) << 16));
}
double Real(const uint8_t* p)
{
    uint64_t bits = 0;
    for (uint32_t i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

// The text being listed: never more than the output holds; what would not
// fit marks the listing as too long.
class ListingText {
public:
    explicit ListingText(uint32_t room) : room_(room < kFormulaListingCapacity ? room : kFormulaListingCapacity) {}
    void Put(WCHAR c)
    {
        if (length_ + 1 >= room_) {
            tooLong_ = true;
            return;
        }
        text_[length_++] = c;
    }
    void Put(WideView text)
    {
        const uint32_t n = text.length();
        for (uint32_t i = 0; i < n; ++i) Put(text.at(i));
    }
    void Put(const char16_t* text)
    {
        for (; *text != 0; ++text) Put(*text);
    }
    bool Empty() const { return length_ == 0; }
    bool TooLong() const { return tooLong_; }
    void CopyTo(WideSpan output) const
    {
        for (uint32_t i = 0; i < length_; ++i) output.put(i, text_[i]);
        output.terminate(length_);
    }

private:
    WCHAR text_[kFormulaListingCapacity] = {};
    uint32_t room_;
    uint32_t length_ = 0;
    bool tooLong_ = false;
};

class Lister : public CodeVisitor {
public:
    Lister(int32_t column, int32_t row, const uint8_t* code, uint16_t bias, ListingText& out)
        : column_(column), row_(row), code_(code), bias_(bias), out_(out)
    {
    }

    bool Ok() const { return ok_; }

    void Visit(const CodeToken& t) override
    {
        const uint8_t* operand = code_ + t.Operand;
        switch (t.Role) {
        case TokenRole::Sign: out_.Put(t.Code == fc::kNegate ? u'-' : u'+'); break;
        case TokenRole::Operator: out_.Put(OperatorText(t.Code)); break;
        case TokenRole::Spacing: out_.Put(SpacingChar(t.Code)); break;
        case TokenRole::OpenBracket: out_.Put(u'('); break;
        case TokenRole::CloseBracket: out_.Put(u')'); break;
        case TokenRole::Number: Number(t.Code, operand); break;
        case TokenRole::Imaginary: out_.Put(u'i'); break;
        case TokenRole::Text8: {
            const WCHAR quote = t.Code == fc::kOldText8 ? u'"' : u'\'';
            out_.Put(quote);
            for (uint32_t i = 0; i < t.Size; ++i) out_.Put(static_cast<WCHAR>(operand[i]));
            out_.Put(quote);
            break;
        }
        case TokenRole::Text16: {
            const WCHAR quote = t.Code == fc::kTextDoubleQuoted ? u'"' : u'\'';
            out_.Put(quote);
            Characters(operand, t.Size);
            out_.Put(quote);
            break;
        }
        case TokenRole::OldReference: OldReference(operand); break;
        case TokenRole::Reference: Reference(t.Code, operand); break;
        case TokenRole::ColumnNumber: {
            const auto column = static_cast<int16_t>(Word(operand));
            if (!InSheetColumn(column)) ok_ = false;
            Letters(column);
            break;
        }
        case TokenRole::ColumnVariable: ColumnVariable(static_cast<int16_t>(Word(operand + 1))); break;
        case TokenRole::OldColumnNumber:
            if (Word(operand + 1) != 0) out_.Put(kError);
            else Heading(static_cast<int16_t>(Word(operand + 5)));
            break;
        case TokenRole::Name: Characters(operand, t.Size); break;
        case TokenRole::ModelParameter: {
            const ModelParameter* parameter = GetModelParameter(operand[0]);
            if (parameter == nullptr) ok_ = false;
            else out_.Put(WideView(parameter->Name));
            break;
        }
        case TokenRole::UserFunction:
            Characters(operand, t.Size);
            out_.Put(u'(');
            break;
        case TokenRole::ScriptBlock:
            out_.Put(u"SCRIPT");
            for (uint32_t i = 0; i < t.Size; ++i) {
                const WCHAR c = Word(operand + 2 * i);
                if (c == 0) break;
                out_.Put(c);
            }
            break;
        case TokenRole::Function: out_.Put(t.Name); break;
        case TokenRole::EmptyCall: out_.Put(u')'); break;
        case TokenRole::InfoName: {
            WCHAR name[kFormulaListingCapacity];
            BuiltinVariableText(static_cast<int16_t>(Word(operand)), name);
            out_.Put(WideView(name));
            break;
        }
        case TokenRole::OpenIndex: out_.Put(u'['); break;
        case TokenRole::Separator: out_.Put(Separator()); break;
        case TokenRole::RangeColon: out_.Put(u':'); break;
        case TokenRole::MatrixRow: out_.Put(u'|'); break;
        case TokenRole::ArgumentMark: break;
        case TokenRole::ListEnd:
            out_.Put(t.Code == fc::kMatrixEnd ? u'}' : t.Code == fc::kCloseIndex ? u']' : u')');
            break;
        case TokenRole::CutListEnd:
            if (t.ClosedAtCodeEnd) out_.Put(u')');
            break;
        }
    }

private:
    static const char16_t* OperatorText(uint8_t code)
    {
        switch (code) {
        case fc::kEqual: return u"=";
        case fc::kNotEqual: return u"<>";
        case fc::kLess: return u"<";
        case fc::kGreater: return u">";
        case fc::kLessOrEqual: return u"<=";
        case fc::kGreaterOrEqual: return u">=";
        case fc::kAnd: return u"AND";
        case fc::kOr: return u"OR";
        case fc::kAdd: return u"+";
        case fc::kSubtract: return u"-";
        case fc::kMultiply: return u"*";
        case fc::kDivide: return u"/";
        case fc::kPower: return u"^";
        case fc::kElementProduct: return u"&*";
        default: return u"&/";
        }
    }

    static WCHAR SpacingChar(uint8_t code)
    {
        switch (code) {
        case fc::kBlank: return u' ';
        case fc::kIdeographicBlank: return 0x3000;
        case fc::kMarkPopDirectional: return 0x202C;
        case fc::kMarkLeftToRight: return 0x202D;
        default: return 0x202E;
        }
    }

    static WCHAR Separator()
    {
        return NumberFormat.ListSeparator != 0 ? NumberFormat.ListSeparator : u',';
    }

    void Characters(const uint8_t* operand, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) out_.Put(static_cast<WCHAR>(Word(operand + 2 * i)));
    }

    void Number(uint8_t code, const uint8_t* operand)
    {
        WCHAR text[kFormulaListingCapacity];
        switch (code) {
        case fc::kInteger16: IntegerToText(static_cast<int16_t>(Word(operand)), text); break;
        case fc::kInteger32: IntegerToText(Int32(operand), text); break;
        case fc::kExponentReal: {
            FormatReal(0, Real(operand + 1), operand[0], text);
            out_.Put(WideView(text));
            const int32_t exponent = static_cast<int16_t>(Word(operand + 9));
            out_.Put(u'E');
            out_.Put(exponent < 0 ? u'-' : u'+');
            IntegerToText(exponent < 0 ? -exponent : exponent, text);
            break;
        }
        default: {
            const double value = Real(operand + 1);
            const int32_t type = column_ >= 0 ? GetFormulaSheetServices().GetColumnType(column_) : 0;
            if (type == 2 || type == 3 || type == 4) {
                DateResultOk = true;
                if (type == 2) FormatDate(value, text);
                else if (type == 3) FormatTime(value, text);
                else FormatDateTime(value, text);
                if (!DateResultOk) ok_ = false;
            } else {
                FormatReal(0, value, operand[0], text);
            }
            break;
        }
        }
        out_.Put(WideView(text));
    }

    void Letters(int32_t column)
    {
        WCHAR letters[16];
        ColumnIndexToLetters(column, letters);
        out_.Put(WideView(letters));
    }

    void Coordinates(int64_t column, bool columnAbsolute, int64_t row, bool rowAbsolute)
    {
        if (!InSheetColumn(static_cast<int32_t>(column)) || column != static_cast<int32_t>(column) ||
            !InSheetRow(static_cast<int32_t>(row)) || row != static_cast<int32_t>(row))
            ok_ = false;
        if (out_.Empty()) out_.Put(u'=');
        if (columnAbsolute) out_.Put(u'$');
        if (InSheetColumn(static_cast<int32_t>(column))) Letters(static_cast<int32_t>(column));
        if (rowAbsolute) out_.Put(u'$');
        WCHAR digits[16];
        IntegerToText(static_cast<int32_t>(row), digits);
        out_.Put(WideView(digits));
    }

    // Two 16-bit words, each the value plus the bias, bit 15 for an
    // absolute part; the sums wrap at 16 bits.
    int32_t OldPart(uint16_t word, int32_t base, bool& absolute) const
    {
        absolute = (word & 0x8000) != 0;
        uint16_t value = word & 0x7FFF;
        if (!absolute) value = static_cast<uint16_t>(value + base);
        return static_cast<int16_t>(static_cast<uint16_t>(value - bias_));
    }

    void OldReference(const uint8_t* operand)
    {
        bool columnAbsolute = false;
        bool rowAbsolute = false;
        const int32_t column = OldPart(Word(operand), column_, columnAbsolute);
        const int32_t row = OldPart(Word(operand + 2), row_, rowAbsolute);
        Coordinates(column, columnAbsolute, row, rowAbsolute);
    }

    void Reference(uint8_t code, const uint8_t* operand)
    {
        const uint8_t flags = operand[0];
        const int32_t storedColumn = static_cast<int16_t>(Word(operand + 1));
        const int32_t storedRow =
            code == fc::kCellRef ? Int32(operand + 3) : static_cast<int16_t>(Word(operand + 3));
        const bool columnAbsolute = (flags & 1) != 0;
        const bool rowAbsolute = (flags & 2) != 0;
        const int64_t column = columnAbsolute ? storedColumn : int64_t(storedColumn) + column_;
        const int64_t row = rowAbsolute ? storedRow : int64_t(storedRow) + (row_ < 0 ? 0 : row_);
        Coordinates(column, columnAbsolute, row, rowAbsolute);
    }

    void Heading(int32_t column)
    {
        if (!InSheetColumn(column)) {
            ok_ = false;
            return;
        }
        WCHAR heading[kFormulaListingCapacity] = {};
        GetFormulaSheetServices().GetColumnHeading(column, WideSpan(heading, kFormulaListingCapacity));
        out_.Put(WideView(heading));
    }

    void ColumnVariable(int32_t column)
    {
        if (!InSheetColumn(column)) {
            ok_ = false;
            return;
        }
        WCHAR heading[kFormulaListingCapacity] = {};
        GetFormulaSheetServices().GetColumnHeading(column, WideSpan(heading, kFormulaListingCapacity));
        if (heading[0] == 0) FormatCellName(column, row_, heading);
        out_.Put(WideView(heading));
    }

    int32_t column_;
    int32_t row_;
    const uint8_t* code_;
    uint16_t bias_;
    ListingText& out_;
    bool ok_ = true;
};

// UTF-16 text of the bytes after the marker: up to its zero character and
// at most what the output holds; a longer text is cut.
void ListWideText(const uint8_t* bytes, uint32_t count, WideSpan output)
{
    const uint32_t room = output.capacity() == 0 ? 0 : output.capacity() - 1;
    uint32_t n = 0;
    for (; n < count / 2 && n < room; ++n) {
        const WCHAR c = Word(bytes + 2 * n);
        if (c == 0) break;
        output.put(n, c);
    }
    output.terminate(n);
}

void ListAnsiText(const uint8_t* bytes, uint32_t count, WideSpan output)
{
    char cut[kFormulaCodeCapacity + 1] = {};
    const uint32_t room = output.capacity() == 0 ? 0 : output.capacity() - 1;
    uint32_t n = 0;
    for (; n < count && n < room && n < kFormulaCodeCapacity; ++n) {
        if (bytes[n] == 0) break;
        cut[n] = static_cast<char>(bytes[n]);
    }
    cut[n] = 0;
    AnsiToWide(AnsiView(cut, n + 1), output);
}

void ListCode(int32_t column, int32_t row, uint16_t length, const uint8_t* code,
              uint32_t codeCapacity, WideSpan output, uint16_t bias)
{
    output.terminate(0);
    if (length == 0) return;
    if (code == nullptr || length > codeCapacity) {
        CopyString(output, kError);
        return;
    }
    const uint8_t first = code[0];
    if (row == 0) {
        switch (first) {
        case fc::kLiteralText:
        case fc::kTextDoubleQuoted:
        case fc::kTextApostrophes: ListWideText(code + 1, length - 1u, output); return;
        case fc::kOldLiteralText:
        case fc::kOldLiteralText8:
        case fc::kOldText8:
        case fc::kOldText8Apostrophes: ListAnsiText(code + 1, length - 1u, output); return;
        default: ListAnsiText(code, length, output); return;
        }
    }
    switch (first) {
    case fc::kEmpty: return;
    case fc::kLiteralText: ListWideText(code + 1, length < 2 ? 0 : length - 2u, output); return;
    case fc::kOldLiteralText:
    case fc::kOldLiteralText8: ListAnsiText(code + 1, length < 2 ? 0 : length - 2u, output); return;
    default: break;
    }
    ListingText text(output.capacity());
    FormulaCodeReader reader(code, codeCapacity, length);
    if (first == fc::kFormulaWithEquals) {
        reader.Byte();
        text.Put(u'=');
    }
    Lister lister(column, row, code, bias, text);
    const bool walked = WalkFormulaCode(reader, lister);
    if (!walked || !lister.Ok() || text.TooLong()) CopyString(output, kError);
    else text.CopyTo(output);
}

} // namespace

void FormulaCodeToText(int32_t column, int32_t row, uint16_t length, const uint8_t* code,
                       uint32_t codeCapacity, WideSpan output)
{
    ListCode(column, row, length, code, codeCapacity, output, kReferenceBias);
}

void OldFormulaCodeToText(int32_t column, int32_t row, uint16_t length, const uint8_t* code,
                          uint32_t codeCapacity, WideSpan output)
{
    ListCode(column, row, length, code, codeCapacity, output, kOldReferenceBias);
}
