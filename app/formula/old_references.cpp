#include "app/formula/old_references.h"

#include "app/formula/code_reader.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_listing.h"

namespace {

constexpr uint32_t kOldToCurrentBias = kReferenceBias - kOldReferenceBias;
constexpr uint32_t kMaxNesting = 300;

// The older dialect of formula code, walked to re-bias the references of
// aggregate arguments. Any token the dialect does not hold, a 205 outside
// an aggregate's arguments or a read past the length ends the walk with
// false: a reference left behind would point 384 cells off.
class OldWalk {
public:
    OldWalk(uint8_t* code, uint32_t capacity, uint32_t length)
        : code_(code), r_(code, capacity, length)
    {
    }

    bool Run()
    {
        if (r_.PeekQuiet() == fc::kFormulaWithEquals) r_.Byte();
        WalkOldExpression();
        if (ok_ && r_.Peek() != 0) ok_ = false;
        return ok_ && !r_.Malformed();
    }

    // Converts in place; only called after a dry walk succeeded.
    void SetConverting() { convert_ = true; }
    void Restart() { r_.Seek(0); }

private:
    bool Ok() const { return ok_ && !r_.Malformed(); }
    void Fail() { ok_ = false; }

    void WalkOldExpression()
    {
        if (++depth_ > kMaxNesting) return Fail();
        for (;;) {
            const uint8_t sign = r_.PeekQuiet();
            if (sign == fc::kNegate || sign == fc::kPlus) r_.Byte();
            WalkOldPrimary();
            while (Ok() && r_.PeekQuiet() == fc::kPower) {
                r_.Byte();
                WalkOldPrimary();
            }
            if (!Ok()) break;
            const uint8_t t = r_.PeekQuiet();
            if (r_.AtEnd()) break;
            if (t == fc::kMultiply || t == fc::kDivide || t == fc::kAdd || t == fc::kSubtract ||
                (t >= fc::kEqual && t <= fc::kOr)) {
                r_.Byte();
                continue;
            }
            break;
        }
        --depth_;
    }

    void SkipBlanks()
    {
        while (Ok() && r_.PeekQuiet() == fc::kBlank) r_.Byte();
    }

    void Expect(uint8_t token)
    {
        if (r_.Byte() != token) Fail();
    }

    // A call of n arguments: the code, each argument an expression after
    // its code or separator byte, then the closing bracket.
    void SkipOldCall(uint32_t arguments)
    {
        r_.Byte();
        for (uint32_t i = 0; i < arguments && Ok(); ++i) {
            if (i > 0) Expect(fc::kSeparator);
            WalkOldExpression();
        }
        if (Ok()) Expect(fc::kCloseBracket);
    }

    void WalkOldPrimary()
    {
        SkipBlanks();
        if (!Ok()) return;
        const uint8_t t = r_.Peek();
        if (r_.Malformed()) return;
        if (t == fc::kOpenBracket) {
            r_.Byte();
            WalkOldExpression();
            if (Ok()) Expect(fc::kCloseBracket);
        } else if (t == fc::kColumnVariable) {
            r_.Skip(5);
        } else if ((t >= 60 && t <= 72) || t == 80) {
            WalkOldAggregate();
        } else if (t == 39) {
            SkipOldCall(3);
        } else if (t == 56 || t == 57 || t == 59 || t == 100 || t == 153 || t == 157 || t == 158) {
            SkipOldCall(2);
        } else if ((t >= 40 && t <= 55) || t == 101 || t == 131 || t == 132 ||
                   (t >= 144 && t <= 147) || t == 160 || t == 168 || t == 169 ||
                   (t >= 185 && t <= 187) || t == 194) {
            SkipOldCall(1);
        } else if (t == 174 || t == 175 || t == 177 || t == 178 || (t >= 180 && t <= 183)) {
            r_.Byte();
        } else if (t == fc::kOldReal || t == fc::kReal) {
            r_.Skip(10);
        } else if (t == fc::kInteger32) {
            r_.Skip(5);
        } else if (t == fc::kInteger16 || t == fc::kOldColumnNumber) {
            r_.Skip(3);
        } else if (t == fc::kOldText8 || t == fc::kOldText8Apostrophes) {
            r_.Byte();
            while (Ok() && r_.Byte() != 0) {
            }
        } else {
            // A 205 here stands outside an aggregate; anything else the old
            // format does not hold.
            Fail();
        }
        SkipBlanks();
    }

    // Each argument a reference, a range of two, or an expression.
    void WalkOldAggregate()
    {
        r_.Byte();
        for (;;) {
            SkipBlanks();
            if (r_.PeekQuiet() == fc::kOldCellRef) WalkOldRange();
            else WalkOldExpression();
            SkipBlanks();
            if (!Ok()) return;
            if (r_.PeekQuiet() != fc::kSeparator) break;
            r_.Byte();
        }
        Expect(fc::kCloseBracket);
    }

    void WalkOldRange()
    {
        RebiasIfOldReference();
        if (Ok() && r_.PeekQuiet() == fc::kRangeColon) {
            r_.Byte();
            if (r_.PeekQuiet() != fc::kOldCellRef) return Fail();
            RebiasIfOldReference();
        }
    }

    void RebiasIfOldReference()
    {
        if (r_.PeekQuiet() != fc::kOldCellRef) return;
        const uint32_t at = r_.Position() + 1;
        r_.Skip(5);
        if (!Ok() || !convert_) return;
        // Absolute or relative, the stored value grows by 384 and bit 15
        // stays as it was.
        for (uint32_t word = 0; word < 2; ++word) {
            uint8_t* p = code_ + at + 2 * word;
            const uint32_t value = p[0] | (p[1] << 8);
            const uint32_t moved = ((value & 0x7FFF) + kOldToCurrentBias) & 0x7FFF;
            const uint32_t stored = moved | (value & 0x8000);
            p[0] = static_cast<uint8_t>(stored);
            p[1] = static_cast<uint8_t>(stored >> 8);
        }
    }

    uint8_t* code_;
    FormulaCodeReader r_;
    bool ok_ = true;
    bool convert_ = false;
    uint32_t depth_ = 0;
};

} // namespace

bool RelocateOldFormulaCode(int32_t /*column*/, int32_t /*row*/, uint8_t* code,
                            uint32_t codeCapacity, uint16_t length)
{
    if (code == nullptr || length == 0 || length > codeCapacity) return false;
    const uint8_t first = code[0];
    if (first == fc::kEmpty || first == fc::kLiteralText || first == fc::kOldLiteralText ||
        first == fc::kOldLiteralText8)
        return true;
    // Walked once dry, so a code refused half-way keeps every byte.
    OldWalk dry(code, codeCapacity, length);
    if (!dry.Run()) return false;
    OldWalk convert(code, codeCapacity, length);
    convert.SetConverting();
    return convert.Run();
}

void KeepOldFormulaAsText(int32_t column, int32_t row, uint8_t* code, uint32_t codeCapacity,
                          uint16_t& length)
{
    WCHAR text[kFormulaListingCapacity];
    OldFormulaCodeToText(column, row, length, code, codeCapacity, text);
    const WideView listed(text);
    uint32_t n = 0;
    auto put = [&](uint8_t b) {
        if (n < codeCapacity) code[n++] = b;
    };
    put(fc::kLiteralText);
    for (uint32_t i = 0; i < listed.length() && n + 4 <= codeCapacity; ++i) {
        put(static_cast<uint8_t>(listed.at(i)));
        put(static_cast<uint8_t>(listed.at(i) >> 8));
    }
    put(0);
    put(0);
    length = static_cast<uint16_t>(n);
}
