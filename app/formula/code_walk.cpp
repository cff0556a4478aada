/*
 * Parses formula code by recursive descent and reports tokens to a visitor as it goes. Expression
 * reads operands joined by operators, Operand reads one of them with its stored bytes, and
 * ArgumentList reads up to a closing token, coming back to Expression for the arguments. They
 * share the reader, whose malformed mark is the error path: once set, loops end, Emit falls silent
 * and the entry points return false. Tokens reported before that have already reached the visitor,
 * so its results count only after a true return.
 */
#include "app/formula/code_walk.h"

#include "app/formula/formula_code.h"
#include "app/formula/listing_names.h"

namespace {

// Brackets and calls nest by recursion; code deeper than this is not
// something the compiler writes, and it would only exhaust the stack.
constexpr uint32_t kMaxNesting = 300;

constexpr uint8_t kCodeInfo = 160;
constexpr uint8_t kCodeRowCall = 89;    // page 2
constexpr uint8_t kCodeColumnCall = 90; // page 2

bool IsSpacing(uint8_t t)
{
    return t == fc::kBlank || t == fc::kIdeographicBlank ||
           (t >= fc::kMarkPopDirectional && t <= fc::kMarkRightToLeft);
}

// The power operator is left out because Expression takes it in an inner loop of its own.
bool IsBinaryOperator(uint8_t t)
{
    return (t >= fc::kEqual && t <= fc::kOr) || t == fc::kAdd || t == fc::kSubtract ||
           t == fc::kMultiply || t == fc::kDivide || t == fc::kElementProduct ||
           t == fc::kElementQuotient;
}

class Walk {
public:
    Walk(FormulaCodeReader& reader, CodeVisitor& visitor) : r_(reader), v_(visitor) {}

    bool Top()
    {
        Expression();
        // The closing zero is looked at, not read. Peek also marks code that stops without one.
        if (!r_.Malformed() && r_.Peek() != fc::kEmpty) r_.MarkMalformed();
        return !r_.Malformed();
    }

    bool Span()
    {
        ArgumentList(nullptr, 1, 0, true);
        return !r_.Malformed();
    }

private:
    void Emit(TokenRole role, uint8_t code, uint32_t position, uint32_t operand = 0,
              uint32_t size = 0, uint8_t page = 1, const char16_t* name = nullptr,
              bool closed = false)
    {
        // Callers move over the operand first, so a token whose bytes run past the length is
        // dropped here and the visitor gets no position outside the code.
        if (r_.Malformed()) return;
        v_.Visit({role, code, page, position, operand, size, name, closed});
    }

    void Spacing()
    {
        while (!r_.Malformed() && IsSpacing(r_.PeekQuiet())) {
            const uint32_t at = r_.Position();
            Emit(TokenRole::Spacing, r_.Byte(), at);
        }
    }

    bool Enter()
    {
        // Expression and ArgumentList each take a level, so brackets cost one and calls two. With
        // the outermost expression as level 1, 299 nested brackets pass and the 300th fails. A
        // failed Enter needs no Leave, since the mark ends the walk for good.
        if (++depth_ > kMaxNesting) r_.MarkMalformed();
        return !r_.Malformed();
    }
    void Leave() { --depth_; }

    // Returns the position of the reference when the expression was that
    // one reference alone (a range end), else -1.
    int64_t Expression()
    {
        if (!Enter()) return -1;
        int64_t single = -1;
        // Counts signs and operators as well as operands, so 1 at the end means a single bare
        // operand. A lone A1 gives 1 and its position is returned; -A1 gives 2 and A1+B1 gives 3,
        // and both return -1.
        uint32_t operands = 0;
        for (;;) {
            const uint8_t t = r_.PeekQuiet();
            if (t == fc::kNegate || t == fc::kPlus) {
                ++operands;
                const uint32_t at = r_.Position();
                Emit(TokenRole::Sign, r_.Byte(), at);
            }
            single = Operand();
            ++operands;
            while (!r_.Malformed() && r_.PeekQuiet() == fc::kPower) {
                ++operands;
                const uint32_t at = r_.Position();
                Emit(TokenRole::Operator, r_.Byte(), at);
                Operand();
            }
            if (r_.Malformed()) break;
            const uint8_t next = r_.PeekQuiet();
            if (r_.AtEnd() || !IsBinaryOperator(next)) break;
            ++operands;
            const uint32_t at = r_.Position();
            Emit(TokenRole::Operator, r_.Byte(), at);
        }
        Leave();
        return operands == 1 ? single : -1;
    }

    void Index()
    {
        if (r_.Malformed() || r_.PeekQuiet() != fc::kOpenIndex) return;
        const uint32_t at = r_.Position();
        Emit(TokenRole::OpenIndex, r_.Byte(), at);
        ArgumentList(nullptr, 1, 0, false);
    }

    void NumberTail()
    {
        if (r_.Malformed() || r_.PeekQuiet() != fc::kImaginary) return;
        const uint32_t at = r_.Position();
        Emit(TokenRole::Imaginary, r_.Byte(), at);
    }

    void FixedOperand(TokenRole role, uint8_t code, uint32_t at, uint32_t size)
    {
        const uint32_t operand = r_.Position();
        r_.Skip(size);
        Emit(role, code, at, operand, size);
    }

    void Text8(uint8_t code, uint32_t at)
    {
        const uint32_t operand = r_.Position();
        while (!r_.Malformed() && r_.Byte() != 0) {
        }
        // The position is now past the zero, hence the minus 1: the text ab starting at 10 leaves
        // the position at 13, giving size 2. If the zero was not found the size means nothing, but
        // Emit then drops the token.
        Emit(TokenRole::Text8, code, at, operand, r_.Position() - operand - 1);
    }

    void Text16(uint8_t code, uint32_t at)
    {
        const uint32_t operand = r_.Position();
        while (!r_.Malformed() && r_.Word() != 0) {
        }
        Emit(TokenRole::Text16, code, at, operand, (r_.Position() - operand) / 2 - 1);
    }

    void Characters(TokenRole role, uint8_t code, uint32_t at, uint32_t count)
    {
        const uint32_t operand = r_.Position();
        // The count is in 16-bit units, so twice as many bytes are passed. Callers read the count
        // before this call, which leaves the position on the first character.
        r_.Skip(2 * count);
        Emit(role, code, at, operand, count);
    }

    // Returns the position of a reference operand, else -1.
    int64_t Operand()
    {
        Spacing();
        int64_t reference = -1;
        const uint32_t at = r_.Position();
        const uint8_t t = r_.Byte();
        if (r_.Malformed()) return -1;
        switch (t) {
        case fc::kOpenBracket: {
            Emit(TokenRole::OpenBracket, t, at);
            Expression();
            const uint32_t close = r_.Position();
            // The closing zero may stand in for the bracket and stays unread for the enclosing
            // level; other bytes are malformed. The reference inside is not handed on, so a
            // bracketed A1 cannot be a range end.
            const uint8_t c = r_.Peek();
            if (c == fc::kCloseBracket) Emit(TokenRole::CloseBracket, r_.Byte(), close);
            else if (c != fc::kEmpty) r_.MarkMalformed();
            break;
        }
        case fc::kOldReal:
        case fc::kReal: FixedOperand(TokenRole::Number, t, at, 9); NumberTail(); break;
        case fc::kInteger32: FixedOperand(TokenRole::Number, t, at, 4); NumberTail(); break;
        case fc::kInteger16: FixedOperand(TokenRole::Number, t, at, 2); NumberTail(); break;
        case fc::kExponentReal: FixedOperand(TokenRole::Number, t, at, 11); NumberTail(); break;
        case fc::kOldText8:
        case fc::kOldText8Apostrophes: Text8(t, at); break;
        case fc::kTextDoubleQuoted:
        case fc::kTextApostrophes: Text16(t, at); break;
        case fc::kOldCellRef:
            FixedOperand(TokenRole::OldReference, t, at, 4);
            reference = at;
            break;
        case fc::kCellRefShort:
        case fc::kCellRef:
            FixedOperand(TokenRole::Reference, t, at, t == fc::kCellRef ? 7 : 5);
            reference = at;
            if (r_.PeekQuiet() == fc::kOpenIndex) reference = -1;
            Index();
            break;
        case fc::kOldColumnNumber: FixedOperand(TokenRole::ColumnNumber, t, at, 2); break;
        case fc::kColumnVariable:
            // The 4 operand bytes are checked before they are passed: the integer token, its 2
            // bytes and the closing bracket at offset 3.
            if (r_.Peek() != fc::kInteger16 || r_.Peek(3) != fc::kCloseBracket) r_.MarkMalformed();
            FixedOperand(TokenRole::ColumnVariable, t, at, 4);
            Index();
            break;
        case 27: FixedOperand(TokenRole::OldColumnNumber, t, at, 8); break;
        case fc::kWorkspaceVariable:
        case fc::kOutputVariable:
            Characters(TokenRole::Name, t, at, r_.Word());
            Index();
            break;
        case fc::kModelParameter: FixedOperand(TokenRole::ModelParameter, t, at, 1); break;
        case fc::kUserFunction: {
            r_.Byte(); // parameter count
            Characters(TokenRole::UserFunction, t, at, r_.Word());
            ArgumentList(nullptr, 1, 0, false);
            break;
        }
        // This length is stored high byte first, unlike the name lengths above.
        case fc::kScriptBlock: Characters(TokenRole::ScriptBlock, t, at, r_.WordHighFirst()); break;
        case fc::kSecondPage: Function(2, r_.Byte(), at); break;
        // Bytes without a case are tried as first-page functions; Function marks the code
        // malformed if no name is listed for them.
        default: Function(1, t, at); break;
        }
        Spacing();
        return r_.Malformed() ? -1 : reference;
    }

    void Function(uint8_t page, uint8_t code, uint32_t at)
    {
        if (r_.Malformed()) return;
        const char16_t* name = ListedFunctionName(page, code);
        if (name == nullptr) {
            r_.MarkMalformed();
            return;
        }
        Emit(TokenRole::Function, code, at, r_.Position(), 0, page, name);
        if (!TakesArgumentList(name)) return;
        // These two can be stored without a closing bracket. Reading a list here would take the
        // next bracket, which belongs to an enclosing level, so an empty call is reported and no
        // byte is read.
        if (page == 2 && (code == kCodeRowCall || code == kCodeColumnCall) && IsEmptyListCall(r_)) {
            Emit(TokenRole::EmptyCall, code, r_.Position(), 0, 0, page);
            return;
        }
        ArgumentList(name, page, code, false);
    }

    void ArgumentList(const char16_t* opener, uint8_t page, uint8_t code, bool span)
    {
        if (!Enter()) return;
        const bool info = opener != nullptr && page == 1 && code == kCodeInfo;
        const bool closed = opener != nullptr && IsClosedAtCodeEnd(page, code);
        // For A1:B1, A1 leaves its position in previous, the colon moves it to colonStart and sets
        // afterColon, and B1 then completes the pair for Range. In A1:B1:C1 the middle reference
        // serves both pairs, as it is previous again at the second colon.
        int64_t previous = -1; // a lone reference just before
        bool afterColon = false;
        int64_t colonStart = -1;
        while (!r_.Malformed()) {
            // Tested before Peek, which would mark the end of a span as malformed.
            if (span && r_.AtEnd()) break;
            const uint32_t at = r_.Position();
            const uint8_t t = r_.Peek();
            if (r_.Malformed()) break;
            // The zero is not consumed, so with nested open lists each one meets it and reports
            // its own cut end, innermost first, and Top still finds it.
            if (t == fc::kEmpty) {
                Emit(TokenRole::CutListEnd, t, at, 0, 0, page, opener, closed);
                break;
            }
            if (t == fc::kCloseBracket || t == fc::kMatrixEnd || t == fc::kCloseIndex) {
                r_.Byte();
                Emit(TokenRole::ListEnd, t, at);
                break;
            }
            if (t == fc::kSeparator || t == fc::kRangeColon || t == fc::kMatrixRow ||
                t == fc::kRangeArgument || t == fc::kExpressionArgument) {
                r_.Byte();
                Emit(t == fc::kSeparator    ? TokenRole::Separator
                     : t == fc::kRangeColon ? TokenRole::RangeColon
                     : t == fc::kMatrixRow  ? TokenRole::MatrixRow
                                            : TokenRole::ArgumentMark,
                     t, at);
                if (t == fc::kRangeColon) {
                    afterColon = previous >= 0;
                    colonStart = previous;
                } else if (t != fc::kRangeArgument && t != fc::kExpressionArgument) {
                    // A separator or matrix row breaks a pending range; an argument mark after the
                    // colon leaves it pending.
                    afterColon = false;
                }
                previous = -1;
                continue;
            }
            // An integer counts as the variable number only directly before the closing bracket, 3
            // bytes on. That bracket is left for the next pass, which ends the list.
            if (info && t == fc::kInteger16 && r_.PeekQuiet(3) == fc::kCloseBracket) {
                r_.Byte();
                FixedOperand(TokenRole::InfoName, t, at, 2);
                previous = -1;
                continue;
            }
            const int64_t single = Expression();
            // A pass that uses up no byte would repeat forever.
            if (!r_.Malformed() && r_.Position() == at) r_.MarkMalformed();
            if (afterColon && single >= 0 && !r_.Malformed())
                v_.Range(static_cast<uint32_t>(colonStart), static_cast<uint32_t>(single));
            afterColon = false;
            previous = single;
        }
        Leave();
    }

    FormulaCodeReader& r_;
    CodeVisitor& v_;
    uint32_t depth_ = 0;
};

// Finds calls of user functions and script blocks in compiled code.
class ScriptCallFinder : public CodeVisitor {
public:
    bool found = false;
    void Visit(const CodeToken& token) override
    {
        if (token.Role == TokenRole::UserFunction || token.Role == TokenRole::ScriptBlock)
            found = true;
    }
};

} // namespace

bool WalkFormulaCode(FormulaCodeReader& reader, CodeVisitor& visitor)
{
    return Walk(reader, visitor).Top();
}

bool WalkArgumentSpan(FormulaCodeReader& reader, CodeVisitor& visitor)
{
    return Walk(reader, visitor).Span();
}

bool IsDataSafeCode(const uint8_t* code, uint16_t length)
{
    if (length == 0) return true;
    const uint8_t first = code[0];
    if (first == fc::kEmpty || first == fc::kLiteralText || first == fc::kOldLiteralText8) return true;
    FormulaCodeReader reader(code, kFormulaCodeCapacity, length);
    if (first == fc::kFormulaWithEquals) reader.Byte();
    ScriptCallFinder finder;
    // Unreadable code gets the same answer as a script call, as the walk may have stopped before
    // reaching one.
    if (!WalkFormulaCode(reader, finder)) return false;
    return !finder.found;
}
