/*
 * Builds wider values from single-byte reads, so the bounds check in Byte covers them too, and
 * looks ahead for calls stored without arguments. The malformed mark is never cleared: once it is
 * set, further reads give zero without moving, so a caller may read a run of values and test the
 * mark once at the end.
 */
#include "app/formula/code_reader.h"

#include <bit>

#include "app/formula/formula_code.h"

FormulaCodeReader::FormulaCodeReader(const uint8_t* code, uint32_t capacity, uint32_t length)
    : code_(code), length_(length)
{
    if (code == nullptr || length > capacity) {
        malformed_ = true;
        length_ = 0;
    }
}

uint16_t FormulaCodeReader::Word()
{
    // Read in its own statement because C++ leaves the evaluation order of the operands of | open.
    // The bytes 34 12 (hex) give 0x1234.
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
}

uint16_t FormulaCodeReader::WordHighFirst()
{
    const uint16_t high = Byte();
    return static_cast<uint16_t>((high << 8) | Byte());
}

int32_t FormulaCodeReader::Int32()
{
    const uint32_t low = Word();
    return static_cast<int32_t>(low | (static_cast<uint32_t>(Word()) << 16));
}

double FormulaCodeReader::Real()
{
    uint64_t bits = 0;
    for (uint32_t i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(Byte()) << (8 * i);
    return std::bit_cast<double>(bits);
}

void FormulaCodeReader::Skip(uint32_t n)
{
    if (!Has(n)) {
        malformed_ = true;
        // Moving to the end makes AtEnd true, so loops that test it stop.
        position_ = length_;
        return;
    }
    position_ += n;
}

namespace {

bool IsSpacing(uint8_t token)
{
    return token == fc::kBlank || token == fc::kIdeographicBlank ||
           (token >= fc::kMarkPopDirectional && token <= fc::kMarkRightToLeft);
}

} // namespace

bool IsEmptyListCall(const FormulaCodeReader& reader)
{
    // The scan cannot run past the code: there PeekQuiet gives 0, which is no spacing token.
    uint32_t offset = 0;
    while (IsSpacing(reader.PeekQuiet(offset))) ++offset;
    if (reader.Position() + offset >= reader.Length()) return true;
    const uint8_t token = reader.PeekQuiet(offset);
    switch (token) {
    case fc::kEmpty:
    case fc::kEqual:
    case fc::kNotEqual:
    case fc::kLess:
    case fc::kGreater:
    case fc::kLessOrEqual:
    case fc::kGreaterOrEqual:
    case fc::kAnd:
    case fc::kOr:
    case fc::kAdd:
    case fc::kSubtract:
    case fc::kMultiply:
    case fc::kDivide:
    case fc::kPower:
    case fc::kElementProduct:
    case fc::kElementQuotient:
    case fc::kCloseBracket:
    case fc::kSeparator:
    case fc::kRangeColon:
    case fc::kCloseIndex:
    case fc::kMatrixEnd:
    case fc::kMatrixRow: return true;
    default: return false;
    }
}
