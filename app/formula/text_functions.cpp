/*
 * Implements the logic, text and conversion functions of formulas as handlers keyed by opcode page
 * and opcode byte. A handler starts with the reader on its opcode, has its arguments evaluated
 * onto the value stack, pops them last first and pushes one result. A failure marks the run as
 * failed and still pushes a value. Most functions of one argument share EvalTextFunction, while IF
 * and CATEGORIZE steer the reader and nested runs themselves. CATEGORIZE also compiles and runs
 * texts as formulas, with a depth count kept in globals across the recursion.
 * RegisterTextFunctions has to run before formulas can reach any of this.
 */
#include "app/formula/text_functions.h"

#include <cmath>

#include "app/base/bounded_strings.h"
#include "app/base/code_page.h"
#include "app/base/date_time.h"
#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/service_record.h"
#include "app/base/string_compare.h"
#include "app/formula/checked_math.h"
#include "app/formula/code_walk.h"
#include "app/formula/compile_error.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/listing_names.h"
#include "app/formula/math_error.h"
#include "app/formula/numeric_program.h"
#include "app/formula/model_parameters.h"
#include "app/formula/unit_conversion.h"
#include "app/formula/value_stack.h"
#include "support/calendar.h"
#include "support/encodings.h"
#include "textlib/unicode_text.h"

namespace {

using namespace text_code;

// Opcodes are unique only within their page: 39 is IF on the first page and the hexadecimal
// conversion on the second, so a bare opcode never identifies a function.
constexpr uint8_t kOpIf = 39;
constexpr uint8_t kOpAnd = 110;
constexpr uint8_t kOpOr = 111;
constexpr uint8_t kOpChar = 131;
constexpr uint8_t kOpCode = 144;
constexpr uint8_t kOpLength = 145;
constexpr uint8_t kOpValue = 146;
constexpr uint8_t kOpUpper = 148;
constexpr uint8_t kOpLower = 149;
constexpr uint8_t kOpLeft = 153;
constexpr uint8_t kOpRight = 157;
constexpr uint8_t kOpStr = 158;
constexpr uint8_t kOpConcat = 159;
constexpr uint8_t kOpRept = 161;
constexpr uint8_t kOpMid = 163;
constexpr uint8_t kOpReverse = 164;
constexpr uint8_t kOpProper = 165;
constexpr uint8_t kOpCategorize = 167;
// Second page.
constexpr uint8_t kOpDecToHex = 39;
constexpr uint8_t kOpHexToDec = 40;
constexpr uint8_t kOpAny = 88;
constexpr uint8_t kOpMd5 = 120;
constexpr uint8_t kOpRsHash = 121;
constexpr uint8_t kOpArabic = 125;
constexpr uint8_t kOpRoman = 126;
constexpr uint8_t kOpConvert = 127;
constexpr uint8_t kOpCodePointLength = 130;
constexpr uint8_t kOpAnsiChar = 189;
constexpr uint8_t kOpAnsiCode = 190;
constexpr uint8_t kOpParameterList = 223;

// The most units of a text value: the stack cuts every text there.
constexpr uint32_t kTextMax = kVmTextCapacity - 1;

constexpr int32_t kInt32Max = 2147483647;
// Written as a subtraction because 2147483648 does not fit an int32, so the minimum cannot be
// spelled as a negated literal of that type.
constexpr int32_t kInt32Min = -kInt32Max - 1;

// Constant initialisation puts both in place before any start-up code runs, so services set by
// another source file's initialiser are not overwritten later.
constinit ServiceRecord<TextFunctionServices> gServicesRecord;
constinit const TextFunctionServices& gServices = gServicesRecord.Get();

using TextBuffer = WCHAR[kVmTextCapacity];

// The span covers the whole capacity, terminator included; it says nothing about how long the text
// in it is.
WideSpan Span(TextBuffer& text)
{
    return WideSpan(text, kVmTextCapacity);
}
WideView View(const TextBuffer& text)
{
    // The second argument is the capacity. The length is found from the terminator, so a buffer
    // must be terminated before it is viewed.
    return WideView(text, kVmTextCapacity);
}

void FailWithNumber(FormulaContext& context)
{
    FailWithZero(context);
}

void FailWithText(FormulaContext& context)
{
    // The empty text keeps the stack balanced: whoever called for a value can pop one even after a
    // failure.
    context.Fail();
    PushText(WideView());
}

// trunc(x) as an int32 when it lies in [low, high]; NaN, the infinities and
// values outside give false. Every conversion of a formula's number to an
// integer here goes through this test first, so no double beyond the int32
// range is ever converted.
bool TruncatedInRange(double x, int32_t low, int32_t high, int32_t& n)
{
    // The limits lie one beyond the int32 range because truncation comes later: -2147483648.9
    // still becomes -2147483648. The negated form also turns NaN away, since both comparisons are
    // false for it.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return false;
    const int32_t t = static_cast<int32_t>(std::trunc(x));
    // The range applies to the truncated value, so with limits 0 and 255 both -0.5 and 255.9 pass,
    // as 0 and 255. On false, n keeps its old value.
    if (t < low || t > high) return false;
    n = t;
    return true;
}

// The operand's number, or its text when it is not a number (a matrix or a
// complex value has an empty text).
bool PopNumberOrText(double& number, TextBuffer& text)
{
    // Terminated first, so the text can be viewed even when the operand turns out to be a number.
    text[0] = 0;
    return PopNumberAndText(number, Span(text));
}

void PushNumberOrText(bool isNumber, double number, const TextBuffer& text)
{
    // Keeps the type the operand had: a number goes back as a number and is not formatted on the
    // way.
    if (isNumber) PushNumber(number);
    else PushText(View(text));
}

// --- the extent of an argument list -----------------------------------------

constexpr uint32_t kMaxArguments = 64;

// Where each argument of the call at the position begins and where its
// closing byte lies, found by walking the code's grammar: an argument that
// fails stops the evaluator in the middle of itself, and a caller that goes
// on (IF past the branch not taken) must know where the next one begins.
struct ArgumentBounds {
    // Positions of the first byte of each argument; only the first count entries are set.
    uint32_t starts[kMaxArguments];
    uint32_t count = 0;
    // Position of the closing byte itself, so going on behind the call means seeking to close + 1.
    uint32_t close = 0;
};

// Tracks nesting while the walker hands over tokens, so that only separators and the list end of
// the outer call count. In IF(a, MID(b, 1, 2), c) the separators inside MID arrive at depth 1 and
// are skipped, which leaves three arguments.
class ArgumentBoundsVisitor : public CodeVisitor {
public:
    explicit ArgumentBoundsVisitor(ArgumentBounds& bounds) : bounds_(bounds) {}
    // True only when a real closing byte was met and the arguments fitted the array; with anything
    // else the recorded bounds must not be used.
    bool Closed() const { return closed_ && !cut_ && !tooMany_; }
    void Visit(const CodeToken& token) override
    {
        // Tokens behind the call's own end belong to the surrounding formula and must not change
        // the result.
        if (closed_) return;
        switch (token.Role) {
        case TokenRole::Function:
            if (TakesArgumentList(token.Name)) ++depth_;
            break;
        case TokenRole::EmptyCall:
            // An empty call has no list end of its own, so it takes back the level its function
            // token opened. The test keeps the unsigned depth from wrapping.
            if (depth_ > 0) --depth_;
            break;
        case TokenRole::UserFunction:
        case TokenRole::OpenIndex: ++depth_; break;
        case TokenRole::ListEnd:
        case TokenRole::CutListEnd:
            // At depth 0 the list end is that of the call being measured; deeper ones only close a
            // nested list.
            if (depth_ == 0) {
                // A list cut by the end of the code has no closing byte.
                bounds_.close = token.Position;
                cut_ = token.Role == TokenRole::CutListEnd;
                closed_ = true;
            } else {
                --depth_;
            }
            break;
        case TokenRole::Separator:
            if (depth_ != 0) break;
            // A 65th argument is not stored, which keeps the write inside the array, but it makes
            // Closed() false.
            if (bounds_.count >= kMaxArguments) tooMany_ = true;
            else bounds_.starts[bounds_.count++] = token.Position + 1;
            break;
        default: break;
        }
    }

private:
    ArgumentBounds& bounds_;
    uint32_t depth_ = 0;
    bool closed_ = false;
    bool cut_ = false;
    bool tooMany_ = false;
};

// With the position on the opcode; the position is left where it was.
bool FindArgumentBounds(const FormulaContext& context, ArgumentBounds& bounds)
{
    // The walk moves a copy of the reader, so the caller's own position is untouched.
    FormulaCodeReader reader = context.reader;
    reader.Byte();
    if (reader.Malformed()) return false;
    // The first argument has no separator before it and is entered here; the visitor adds the
    // others.
    bounds.count = 1;
    bounds.starts[0] = reader.Position();
    ArgumentBoundsVisitor visitor(bounds);
    WalkArgumentSpan(reader, visitor);
    return visitor.Closed() && !reader.Malformed();
}

// Evaluates the expression at the position and drops its value, leaving
// the run's ok flag, its excluded flag and the maths error state as they
// were: an excluded cell in a branch not taken excludes nothing.
void EvaluateIgnoringFailure(FormulaContext& context)
{
    // Saved before the run because the expression may change all of them; a run that had already
    // failed stays failed afterwards.
    const bool ok = context.run.ok;
    const bool excluded = context.excluded;
    const int32_t code = GetMathErrorCode();
    const uint32_t depth = StackDepth();
    EvaluateExpression(context);
    // Drops whatever the expression left, whether that is one value or, after a failure, some
    // other number.
    SetStackDepth(depth);
    context.run.ok = ok;
    context.excluded = excluded;
    // Cleared only when no error stood before the expression; otherwise an earlier error would be
    // lost.
    if (code == 0) ClearMathError();
}

// --- nested runs of a built text --------------------------------------------

enum class NestedRun { Done, Refused, Excluded };

// A built text can build the same call again (a text that writes itself),
// and nothing else bounds that chain: past this many texts inside one
// another the calls fail, every one of the chain, so that none tries its
// other texts (each of which would start the chain again).
constexpr int32_t kMaxNestedTexts = 8;
// Number of built texts being executed right now; it is raised and lowered only around the
// execution in RunFormulaText.
int32_t gNestedTexts = 0;
// Set where the limit is hit and kept while the chain unwinds, so every level above learns that it
// must fail.
bool gTextsTooDeep = false;

// Compiles the text for the running cell into a buffer of its own and runs
// it on the stack above the caller's values: the stack top comes back as it
// was and the cells in evaluation stay those of the running evaluation, so
// a circle through the cell being computed is still seen. kind 0 with the
// text itself for a text that does not compile.
NestedRun RunFormulaText(FormulaContext& context, WideView formula, uint8_t& kind, double& number,
                         TextBuffer& text)
{
    // The outputs get defined values first, because the refused paths return without writing them.
    kind = 0;
    number = 0.0;
    text[0] = 0;
    uint8_t code[kFormulaCodeCapacity];
    uint16_t length = 0;
    // The compiler's recorded error belongs to whoever compiled last on
    // purpose; a text compiled here leaves it as it was.
    const CompileErrorState error = CompileError;
    // Column and row are those of the running cell, so the text is compiled as if it stood in that
    // cell.
    const bool compiled = CompileFormula(0, context.column, context.row, formula, code,
                                         kFormulaCodeCapacity, length);
    CompileError = error;
    if (!compiled) {
        // A text that does not compile is no failure: it comes back as Done with number 0 and its
        // own wording as the value.
        CopyString(Span(text), formula);
        text[kTextMax] = 0;
        return NestedRun::Done;
    }
    // The check lies between compiling and executing, so refused code never starts, and the caller
    // fails instead of taking the text as a plain value.
    if (!IsDataSafeCode(code, length)) return NestedRun::Refused;
    // Tested before the count goes up: eight texts may run inside one another, and the ninth is
    // refused.
    if (gNestedTexts >= kMaxNestedTexts) {
        gTextsTooDeep = true;
        return NestedRun::Refused;
    }
    bool excluded = false;
    ++gNestedTexts;
    kind = ExecuteFormulaCode(context.column, context.row, code, kFormulaCodeCapacity, length,
                              excluded, number, Span(text));
    --gNestedTexts;
    // Each level turns its own result into Refused once the flag is up, and the outermost, back at
    // count 0, clears it. The flag rises only while eight runs are active, so there is always an
    // outermost one to do so. Without the clearing, every later text would be refused.
    if (gTextsTooDeep) {
        if (gNestedTexts == 0) gTextsTooDeep = false;
        return NestedRun::Refused;
    }
    text[kTextMax] = 0;
    return excluded ? NestedRun::Excluded : NestedRun::Done;
}

// How the value of a run shows as text is all CATEGORIZE asks of vartext:
// the empty text, and the missing number, show as nothing.
bool ShowsAsEmpty(uint8_t kind, double number, const TextBuffer& text)
{
    // Only texts and numbers can be empty; a matrix, a complex value or a text that did not
    // compile counts as showing something.
    if (kind == kVmText) return text[0] == 0;
    if (kind != kVmNumber) return false;
    TextBuffer shown;
    shown[0] = 0;
    FormatReal(2, number, kAutomaticDecimals, Span(shown));
    return shown[0] == 0;
}

// --- texts of numbers -------------------------------------------------------

// A number as the current column shows it: as a date or time in those
// columns, else with the column's decimals.
void NumberAsColumnText(const FormulaContext& context, double number, TextBuffer& text)
{
    text[0] = 0;
    // The date routines report through this global, so it is raised before the call and read after
    // it; the default case lowers it to reach the number format below.
    DateResultOk = true;
    switch (context.columnType) {
    case kColumnTypeDate: FormatDate(number, Span(text)); break;
    case kColumnTypeTime: FormatTime(number, Span(text)); break;
    case kColumnTypeDateTime: FormatDateTime(number, Span(text)); break;
    default: DateResultOk = false; break;
    }
    // A number that is no date or time is written as a number.
    if (DateResultOk && text[0] != 0) return;
    int32_t decimals = kAutomaticDecimals;
    // Without the service, or with a negative column, there are no column settings to ask for and
    // the decimals stay automatic.
    if (gServices.GetColumnDecimals != nullptr && context.column >= 0)
        decimals = gServices.GetColumnDecimals(context.column);
    // A negative answer from the service also means automatic decimals.
    if (decimals < 0) decimals = kAutomaticDecimals;
    FormatReal(3, number, decimals, Span(text));
}

// The text routines of the text library write only a result that fits;
// title casing can lengthen a text, so the room is generous and the result
// is cut afterwards.
constexpr int32_t kUnicodeRoom = 3 * kVmTextCapacity;

void PushUnicodeResult(FormulaContext& context, int32_t (*routine)(LPCWSTR, INT, LPWSTR, INT),
                       const TextBuffer& text)
{
    WCHAR out[kUnicodeRoom];
    out[0] = 0;
    const int32_t length = routine(text, static_cast<INT>(View(text).length()), out, kUnicodeRoom);
    // A length equal to the room is refused too, because the terminator written at out[length]
    // would then fall outside the buffer.
    if (length < 0 || length >= kUnicodeRoom) {
        FailWithText(context);
        return;
    }
    out[length] = 0;
    PushText(WideView(out, kUnicodeRoom));
}

// --- the one-text functions -------------------------------------------------

void PushDecToHex(FormulaContext& context, double x)
{
    // The negated test rejects NaN together with negative numbers and those above 32 bits, so the
    // cast below stays defined.
    if (!(x >= 0.0 && x <= 4294967295.0)) {
        FailWithText(context);
        return;
    }
    WCHAR digits[9];
    FormatHex8(static_cast<uint32_t>(std::trunc(x)), WideSpan(digits, 9));
    // Leading zeros go in pairs, which keeps the number of digits even: 16 is formatted as
    // 00000010 and becomes 10, while 256 is 00000100 and becomes 0100.
    uint32_t start = 0;
    while (start < 8 && digits[start] == u'0' && digits[start + 1] == u'0') start += 2;
    PushText(WideView(digits + start, 9 - start));
}

// A number is first written out and its digits are then read as hexadecimal, so the number 10
// gives 16, just as the text "10" does.
void PushHexToDec(FormulaContext& context, bool isNumber, double number, TextBuffer& text)
{
    if (isNumber) FormatReal(0, number, kAutomaticDecimals, Span(text));
    const uint32_t length = View(text).length();
    // Eight hexadecimal digits are the most that fit 32 bits; an empty text fails as well.
    bool ok = length > 0 && length <= 8;
    const uint32_t value = ok ? HexToCardinal(View(text), ok) : 0;
    if (!ok) {
        FailWithNumber(context);
        return;
    }
    // The 32 bits are taken as a signed integer, so values from 80000000 up come out negative:
    // FFFFFFFF gives -1.
    PushInteger(static_cast<int32_t>(value));
}

// Gives the code point of the first character, joining a surrogate pair: D83D DE00 makes 0x10000 +
// 0x3D * 1024 + 0x200 = 128512. A lone surrogate gives its own unit value, an empty text 0.
void PushCodeOfFirst(const TextBuffer& text)
{
    const uint32_t high = text[0];
    // The second unit is read only when the first is not the terminator, since nothing behind the
    // terminator need have been written.
    const uint32_t low = high != 0 ? text[1] : 0;
    if (high >= 0xD800 && high <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
        PushInteger(static_cast<int32_t>(0x10000 + (high - 0xD800) * 1024 + (low - 0xDC00)));
        return;
    }
    PushInteger(static_cast<int32_t>(high));
}

void PushAnsiCode(FormulaContext& context, const TextBuffer& text)
{
    const uint32_t first = text[0];
    // A character made of a surrogate pair has no single byte to give, so it fails instead of
    // yielding the code of one half.
    if (first >= 0xD800 && first <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        FailWithNumber(context);
        return;
    }
    // The first character alone: its byte is all that is asked for.
    char bytes[8] = {};
    // The view is one unit long, so the rest of the text is not converted. The zeroed array makes
    // an empty text give 0.
    WideToAnsi(WideView(text, 1), AnsiSpan(bytes, sizeof bytes), '?');
    // The cast comes first because char may be signed; bytes from 128 up would otherwise become
    // negative codes.
    PushInteger(static_cast<uint8_t>(bytes[0]));
}

// Functions that fail when their argument is a number. The others pass a number through or write
// it out as text first.
bool NeedsText(uint8_t code)
{
    switch (code) {
    case kCode:
    case kLength:
    case kMd5:
    case kRsHash:
    case kArabic:
    case kCodePointLength:
    case kAnsiCode:
    case kParameterList: return true;
    default: return false;
    }
}

// Translates page and opcode into the code EvalTextFunction switches on; 255 marks an opcode that
// has none.
uint8_t TextCodeOf(bool secondPage, uint8_t opcode)
{
    if (!secondPage) {
        switch (opcode) {
        case kOpCode: return kCode;
        case kOpLength: return kLength;
        case kOpValue: return kValue;
        case kOpUpper: return kUpper;
        case kOpLower: return kLower;
        case kOpReverse: return kReverse;
        case kOpProper: return kProper;
        default: return 255;
        }
    }
    switch (opcode) {
    case kOpDecToHex: return kDecToHex;
    case kOpHexToDec: return kHexToDec;
    case kOpMd5: return kMd5;
    case kOpRsHash: return kRsHash;
    case kOpArabic: return kArabic;
    case kOpCodePointLength: return kCodePointLength;
    case kOpAnsiCode: return kAnsiCode;
    case kOpParameterList: return kParameterList;
    default: return 255;
    }
}

// One entry per registered opcode, which knows its page and its code.
template <bool SecondPage, uint8_t Opcode>
void TextFunctionEntry(FormulaContext& context)
{
    // Page and opcode are template arguments, so each instance is a plain function that takes only
    // the context, as registration requires.
    EvalTextFunction(context, TextCodeOf(SecondPage, Opcode));
}

} // namespace

void SetTextFunctionServices(const TextFunctionServices& services)
{
    gServicesRecord.Set(services);
}
const TextFunctionServices& GetTextFunctionServices() { return gServicesRecord.Get(); }
bool IsTextFunctionServicesFilled() { return gServicesRecord.IsFilled(); }

// --- logic ------------------------------------------------------------------

void EvalAndOr(FormulaContext& context)
{
    // The opcode has to be looked at before it is consumed, since AND and OR share this handler.
    const bool isAnd = context.reader.PeekQuiet() == kOpAnd;
    context.reader.Byte();
    int32_t result = isAnd ? 1 : 0;
    // There is no early exit once the result is settled: every argument is evaluated, so the
    // reader arrives at the closing bracket and a failure in a later argument still fails the
    // call.
    for (;;) {
        EvaluateExpression(context);
        const double x = PopNumber();
        if (!context.Ok()) break;
        // The two tests differ: AND takes any non-zero number as true, OR only exactly 1. So
        // AND(2, 1) gives 1, while OR(2, 0) gives 0.
        if (isAnd && x == 0.0) result = 0;
        if (!isAnd && x == 1.0) result = 1;
        if (!NextIs(context, fc::kSeparator)) break;
        context.reader.Byte();
    }
    if (!context.Ok() || !Expect(context, fc::kCloseBracket)) {
        FailWithNumber(context);
        return;
    }
    PushInteger(result);
}

void EvalIf(FormulaContext& context)
{
    ArgumentBounds bounds;
    // The bounds are needed before anything runs, because a failing argument leaves the reader
    // somewhere inside itself. Any count other than three is treated as malformed code.
    if (!FindArgumentBounds(context, bounds) || bounds.count != 3) {
        context.reader.MarkMalformed();
        FailWithNumber(context);
        return;
    }
    context.reader.Seek(bounds.starts[0]);
    EvaluateExpression(context);
    const double condition = PopNumber();
    if (!context.Ok()) {
        // When the condition fails, neither branch is evaluated, yet the position still moves
        // behind the call so the surrounding formula can be read on.
        context.reader.Seek(bounds.close + 1);
        FailWithNumber(context);
        return;
    }
    // Only a value almost equal to 1 selects the first branch; 2 or -1 selects the second, like 0.
    const bool first = IsAlmostEqual(condition, 1.0);
    VmOperand chosen;
    // Both branches are evaluated in the order of the code, and the loop number is also the
    // argument's index in bounds. Only the chosen branch can fail the call or supply its value.
    for (uint32_t branch = 1; branch <= 2; ++branch) {
        context.reader.Seek(bounds.starts[branch]);
        if ((branch == 1) == first) {
            const uint32_t depth = StackDepth();
            EvaluateExpression(context);
            // A failed branch may have pushed nothing; popping then would take a value that
            // belongs to the caller.
            if (StackDepth() > depth) chosen.Pop();
            SetStackDepth(depth);
        } else {
            EvaluateIgnoringFailure(context);
        }
    }
    context.reader.Seek(bounds.close + 1);
    if (!context.Ok()) {
        FailWithNumber(context);
        return;
    }
    // The value goes through whole, matrices and complex values too.
    switch (chosen.kind) {
    case kVmNumber: PushNumber(chosen.number); break;
    case kVmMatrix: PushMatrix(chosen.TakeMatrix(), false); break;
    case kVmComplex: PushComplex(chosen.complex); break;
    default: PushText(chosen.Text()); break;
    }
}

// IF('s three argument starts and its closing byte, for the translation
// into steps.
bool FindIfArguments(const FormulaContext& context, uint32_t (&starts)[3], uint32_t& close)
{
    ArgumentBounds bounds;
    // Applies the same three-argument rule as EvalIf, so the translated and the evaluated form
    // agree on which calls are valid. On false, starts and close are not written.
    if (!FindArgumentBounds(context, bounds) || bounds.count != 3) return false;
    for (uint32_t i = 0; i < 3; ++i) starts[i] = bounds.starts[i];
    close = bounds.close;
    return true;
}

void EvalAny(FormulaContext& context)
{
    context.reader.Byte();
    EvaluateExpression(context);
    double x = 0.0;
    TextBuffer xText;
    const bool xIsNumber = PopNumberOrText(x, xText);
    // The separator is required, so a call with nothing to compare against fails.
    if (!context.Ok() || !Expect(context, fc::kSeparator)) {
        FailWithNumber(context);
        return;
    }
    bool found = false;
    for (;;) {
        EvaluateExpression(context);
        double c = 0.0;
        TextBuffer cText;
        const bool cIsNumber = PopNumberOrText(c, cText);
        if (!context.Ok()) break;
        // A number never matches a text, so 1 and "1" differ. Numbers compare with a tolerance,
        // texts without regard to case. After a match only the comparing stops; later arguments
        // are still evaluated and can still fail the call.
        if (!found && xIsNumber == cIsNumber)
            found = xIsNumber ? IsAlmostEqual(x, c) : StringsEqualNoCase(View(xText), View(cText));
        if (!NextIs(context, fc::kSeparator)) break;
        context.reader.Byte();
    }
    if (!context.Ok() || !Expect(context, fc::kCloseBracket)) {
        FailWithNumber(context);
        return;
    }
    PushInteger(found ? 1 : 0);
}

// Takes a variable's text, then pairs of condition and value, then an optional default. With
// "AGE", "<20", "young", "old" it runs AGE<20 and gives "young" when that is 1, otherwise "old",
// or an empty text when AGE itself shows as nothing.
void EvalCategorize(FormulaContext& context)
{
    context.reader.Byte();
    EvaluateExpression(context);
    TextBuffer variable;
    variable[0] = 0;
    PopText(Span(variable));
    if (!context.Ok() || !Expect(context, fc::kSeparator)) {
        FailWithText(context);
        return;
    }
    uint8_t kind = 0;
    double number = 0.0;
    TextBuffer shown;
    // The variable is run once on its own, only to learn whether it is empty; that decides below
    // whether the default applies.
    NestedRun run = RunFormulaText(context, View(variable), kind, number, shown);
    const bool empty = run == NestedRun::Done && ShowsAsEmpty(kind, number, shown);

    bool matched = false;
    bool resultIsNumber = false;
    double result = 0.0;
    TextBuffer resultText;
    resultText[0] = 0;
    bool haveDefault = false;
    bool defaultIsNumber = false;
    double defaultNumber = 0.0;
    TextBuffer defaultText;
    defaultText[0] = 0;
    for (;;) {
        // Also covers the first run: if the variable alone was refused or excluded, no pair is
        // evaluated at all.
        if (run != NestedRun::Done || !context.Ok()) break;
        EvaluateExpression(context);
        // Whether a separator follows tells a condition from the default, so this is tested before
        // the value is popped.
        if (!NextIs(context, fc::kSeparator)) {
            // The last argument without a partner.
            haveDefault = true;
            defaultIsNumber = PopNumberOrText(defaultNumber, defaultText);
            break;
        }
        context.reader.Byte();
        EvaluateExpression(context);
        double value = 0.0;
        TextBuffer valueText;
        // The value lies above its condition on the stack, so it has to be popped first.
        const bool valueIsNumber = PopNumberOrText(value, valueText);
        TextBuffer condition;
        condition[0] = 0;
        PopText(Span(condition));
        if (!context.Ok()) break;
        // The first match wins. Later pairs are evaluated to move the reader on, but their
        // conditions are no longer run.
        if (!matched) {
            // "AGE" and "<20" make "AGE<20"; a text too long for the
            // compiler would be read cut, and a cut comparison is another
            // comparison, so it fails instead.
            const uint32_t a = View(variable).length(), b = View(condition).length();
            if (a + b > kFormulaTextMax) {
                context.Fail();
                break;
            }
            WCHAR formula[kFormulaTextMax + 1];
            WideSpan built(formula, kFormulaTextMax + 1);
            CopyString(built, View(variable));
            AppendString(built, View(condition));
            uint8_t testKind = 0;
            double test = 0.0;
            TextBuffer testText;
            run = RunFormulaText(context, WideView(formula, kFormulaTextMax + 1), testKind, test, testText);
            // A condition that does not compile comes back as Done with number 0, so it simply
            // does not match.
            if (run == NestedRun::Done && testKind == kVmNumber && IsAlmostEqual(test, 1.0)) {
                matched = true;
                resultIsNumber = valueIsNumber;
                result = value;
                CopyString(Span(resultText), View(valueText));
            }
        }
        if (!NextIs(context, fc::kSeparator)) break;
        context.reader.Byte();
    }
    if (run == NestedRun::Excluded) {
        // As a direct reference to an excluded cell does.
        context.excluded = true;
        SetMathError(kMathCellExcluded);
        context.Fail();
    } else if (run == NestedRun::Refused) {
        context.Fail();
    }
    if (!context.Ok() || !Expect(context, fc::kCloseBracket)) {
        FailWithText(context);
        return;
    }
    // A match counts even for an empty variable; emptiness only suppresses the default.
    if (matched) PushNumberOrText(resultIsNumber, result, resultText);
    else if (empty || !haveDefault) PushText(WideView());
    else PushNumberOrText(defaultIsNumber, defaultNumber, defaultText);
}

// --- conversions ------------------------------------------------------------

void EvalConvert(FormulaContext& context)
{
    EvaluateArguments(context, 3);
    TextBuffer to, from;
    to[0] = from[0] = 0;
    // The call reads number, source unit, target unit, so the target is on top of the stack.
    PopText(Span(to));
    PopText(Span(from));
    const double x = PopNumber();
    if (!context.Ok()) {
        FailWithNumber(context);
        return;
    }
    bool ok = false;
    const double y = ConvertUnit(x, View(from), View(to), ok);
    if (!ok) {
        FailWithNumber(context);
        return;
    }
    PushNumber(y);
}

void EvalStr(FormulaContext& context)
{
    EvaluateArguments(context, 2);
    const double d = PopNumber();
    const double x = PopNumber();
    int32_t decimals = 0;
    // The decimals are truncated and must fit 16 bits, so 2.9 means two decimals.
    if (!context.Ok() || !TruncatedInRange(d, -32768, 32767, decimals)) {
        FailWithText(context);
        return;
    }
    TextBuffer text;
    text[0] = 0;
    FormatReal(2, x, decimals, Span(text));
    PushText(View(text));
}

void EvalCharDateTime(FormulaContext& context)
{
    // Read before EvaluateArguments moves past the opcode; both character functions come through
    // here.
    const bool ansi = context.reader.PeekQuiet() == kOpAnsiChar;
    EvaluateArguments(context, 1);
    const double n = PopNumber();
    if (!context.Ok()) {
        FailWithText(context);
        return;
    }
    int32_t k = 0;
    if (ansi) {
        if (!TruncatedInRange(n, 0, 255, k)) {
            context.Fail();
            // This failure leaves the number 0, while the other failures in this function leave an
            // empty text.
            PushInteger(0);
            return;
        }
        const char byte[2] = {static_cast<char>(k), 0};
        TextBuffer text;
        text[0] = 0;
        AnsiToWide(AnsiView(byte, 2), Span(text));
        PushText(View(text));
        return;
    }
    if (!TruncatedInRange(n, kInt32Min, kInt32Max, k)) {
        FailWithText(context);
        return;
    }
    WCHAR text[3] = {0, 0, 0};
    // Code points beyond 16 bits are split into a surrogate pair: 128512 is 0x1F600, less 0x10000
    // is 0xF600, which gives D83D and DE00. The array has room for the pair and a terminator.
    if (k >= 0x10000 && k <= 0x10FFFF) {
        text[0] = static_cast<WCHAR>(0xD800 + ((k - 0x10000) >> 10));
        text[1] = static_cast<WCHAR>(0xDC00 + ((k - 0x10000) & 0x3FF));
    } else {
        // Any other number keeps only its low 16 bits: 65 gives A, and -1 gives the unit FFFF.
        text[0] = static_cast<WCHAR>(static_cast<uint32_t>(k) & 0xFFFF);
    }
    PushText(WideView(text, 3));
}

void EvalTextFunction(FormulaContext& context, uint8_t code)
{
    // These two read the opcode here and use the one-argument evaluation; for the others
    // EvaluateArguments takes the opcode itself, so it must not be consumed beforehand.
    const bool byColumnType = code == kReverse || code == kProper;
    if (byColumnType) {
        context.reader.Byte();
        EvaluateOneArgument(context);
    } else {
        EvaluateArguments(context, 1);
    }
    // Handled apart because it wants a plain number, while the codes below accept an operand of
    // either type.
    if (code == kDecToHex) {
        const double x = PopNumber();
        if (!context.Ok()) {
            FailWithText(context);
            return;
        }
        PushDecToHex(context, x);
        return;
    }
    double number = 0.0;
    TextBuffer text;
    const bool isNumber = PopNumberOrText(number, text);
    // Decides only which placeholder a failure leaves, so that the result keeps the type the
    // function normally gives.
    const bool resultIsText = code == kUpper || code == kLower || code == kReverse ||
                              code == kProper || code == kMd5 || code == kParameterList;
    if (!context.Ok() || (isNumber && NeedsText(code))) {
        if (resultIsText) FailWithText(context);
        else FailWithNumber(context);
        return;
    }
    switch (code) {
    case kCode: PushCodeOfFirst(text); break;
    // Counts UTF-16 units, so a character made of a surrogate pair counts as two.
    case kLength: PushInteger(static_cast<int32_t>(View(text).length())); break;
    case kCodePointLength:
        PushInteger(UCStringLength(text, static_cast<INT>(View(text).length())));
        break;
    case kValue: {
        if (isNumber) {
            PushNumber(number);
            break;
        }
        bool ok = false;
        const double x = TextToReal(1, View(text), ok);
        if (!ok) FailWithNumber(context);
        else PushNumber(x);
        break;
    }
    case kUpper:
    case kLower:
        // A number has no case and goes back unchanged, still as a number.
        if (isNumber) {
            PushNumber(number);
            break;
        }
        if (code == kUpper) UpperString(Span(text));
        else LowerString(Span(text));
        PushText(View(text));
        break;
    case kReverse:
    case kProper:
        // The digits to be reversed or title-cased are those the column would show, so in a date
        // column it is the written date that is processed.
        if (isNumber) NumberAsColumnText(context, number, text);
        PushUnicodeResult(context, code == kReverse ? UCReverseString : UCTitleString, text);
        break;
    case kHexToDec: PushHexToDec(context, isNumber, number, text); break;
    case kMd5: {
        // Room for the 32 hexadecimal digits of an MD5 digest and a terminator.
        WCHAR digest[33] = {};
        md5(text, digest);
        PushText(WideView(digest, 33));
        break;
    }
    case kRsHash:
        PushNumber(static_cast<double>(RSHash(text, static_cast<INT>(View(text).length()))));
        break;
    case kArabic: {
        INT value = 0;
        // The empty text is tested first and fails without a call to the library; a zero return
        // means the text was not accepted as a numeral.
        if (text[0] == 0 || RomanToArabic(text, &value) == 0) FailWithNumber(context);
        else PushInteger(value);
        break;
    }
    case kAnsiCode: PushAnsiCode(context, text); break;
    case kParameterList: {
        TextBuffer names;
        names[0] = 0;
        ListModelParameterNames(View(text), Span(names));
        names[kTextMax] = 0;
        PushText(View(names));
        break;
    }
    default: FailWithNumber(context); break;
    }
}

// --- texts ------------------------------------------------------------------

void EvalLeftRightRept(FormulaContext& context)
{
    const uint8_t op = context.reader.PeekQuiet();
    EvaluateArguments(context, 2);
    const double n = PopNumber();
    TextBuffer text;
    text[0] = 0;
    PopText(Span(text));
    int32_t whole = 0;
    // The sign is dropped, so a count of -3 works like 3, and a fraction is cut off.
    if (!context.Ok() || !TruncatedInRange(std::fabs(n), 0, kInt32Max, whole)) {
        FailWithText(context);
        return;
    }
    // The count is taken modulo 256: 256 becomes 0 and gives an empty text, 300 becomes 44.
    const uint32_t count = static_cast<uint32_t>(whole) % 256u;
    const uint32_t length = View(text).length();
    TextBuffer result;
    result[0] = 0;
    if (op == kOpLeft) {
        ExtractSubstring(Span(result), View(text), 0, count);
    } else if (op == kOpRight) {
        // With a count above the length, length - count would wrap around as an unsigned number,
        // so the whole text is copied instead.
        if (count >= length) CopyString(Span(result), View(text));
        else ExtractSubstring(Span(result), View(text), length - count, count);
    } else {
        // An empty text skips the loop, since repeating it adds nothing.
        for (uint32_t i = 0; i < count && length > 0; ++i) {
            AppendString(Span(result), View(text));
            result[kTextMax] = 0;
            // Once the buffer is full, further repeats could not change the result.
            if (View(result).length() >= kTextMax) break;
        }
    }
    if (count == 0) result[0] = 0;
    result[kTextMax] = 0;
    PushText(View(result));
}

void EvalMid(FormulaContext& context)
{
    EvaluateArguments(context, 3);
    const double count = PopNumber();
    const double start = PopNumber();
    TextBuffer text;
    text[0] = 0;
    PopText(Span(text));
    int32_t s = 0, c = 0;
    // The start counts from 1 and becomes an offset from 0 below: start 2 and count 3 on "abcdef"
    // take offset 1 and give "bcd". Unlike in EvalLeftRightRept, the count is not reduced modulo
    // 256.
    if (!context.Ok() || !TruncatedInRange(start, 1, kInt32Max, s) ||
        !TruncatedInRange(count, 0, kInt32Max, c)) {
        FailWithText(context);
        return;
    }
    TextBuffer result;
    result[0] = 0;
    ExtractSubstring(Span(result), View(text), static_cast<uint32_t>(s - 1), static_cast<uint32_t>(c));
    result[kTextMax] = 0;
    PushText(View(result));
}

void EvalConcat(FormulaContext& context)
{
    context.reader.Byte();
    TextBuffer joined;
    joined[0] = 0;
    for (;;) {
        EvaluateExpression(context);
        double number = 0.0;
        TextBuffer piece;
        const bool isNumber = PopNumberOrText(number, piece);
        if (!context.Ok()) break;
        // A number is written into the same buffer, so the append below treats both kinds of piece
        // alike.
        if (isNumber) FormatRealGrouped(number, kAutomaticDecimals, true, false, Span(piece));
        AppendString(Span(joined), View(piece));
        // Terminating after each append keeps the joined text viewable and cut at the most units a
        // value can hold.
        joined[kTextMax] = 0;
        if (!NextIs(context, fc::kSeparator)) break;
        context.reader.Byte();
    }
    // A failed piece ends the list; the text joined so far stays the value.
    if (context.Ok()) Expect(context, fc::kCloseBracket);
    PushText(View(joined));
}

void EvalRoman(FormulaContext& context)
{
    const int32_t n = EvaluateArgumentList(context);
    double form = 0.0;
    // Arguments beyond the second are popped one at a time to clear the stack down to the real
    // ones, and their presence fails the call.
    for (int32_t i = n; i > 2; --i) {
        PopNumber();
        context.Fail();
    }
    // The form is optional and stays 0 when it is not given.
    if (n == 2) form = PopNumber();
    const double value = PopNumber();
    int32_t v = 0, f = 0;
    if (!context.Ok() || !TruncatedInRange(value, 0, 3999, v) || !TruncatedInRange(form, 0, 4, f)) {
        FailWithText(context);
        return;
    }
    // The longest numeral up to 3999 is 3888, MMMDCCCLXXXVIII, with 15 letters; the last place is
    // for the terminator.
    WCHAR numeral[16] = {};
    if (ArabicToRoman(v, f, numeral) == 0) {
        FailWithText(context);
        return;
    }
    PushText(WideView(numeral, 16));
}

void RegisterTextFunctions()
{
    // The flag is the opcode's page, false for the first and true for the second; it must match
    // the page given to TextFunctionEntry, or the wrong code is looked up.
    RegisterFormulaOperation(false, kOpIf, EvalIf);
    // IF is registered a second time for the translation into numeric steps, which needs
    // FindIfArguments to locate the branches.
    RegisterNumericIf(kOpIf, EvalIf, FindIfArguments);
    RegisterFormulaOperation(false, kOpAnd, EvalAndOr);
    RegisterFormulaOperation(false, kOpOr, EvalAndOr);
    RegisterFormulaOperation(false, kOpChar, EvalCharDateTime);
    RegisterFormulaOperation(false, kOpCode, TextFunctionEntry<false, kOpCode>);
    RegisterFormulaOperation(false, kOpLength, TextFunctionEntry<false, kOpLength>);
    RegisterFormulaOperation(false, kOpValue, TextFunctionEntry<false, kOpValue>);
    RegisterFormulaOperation(false, kOpUpper, TextFunctionEntry<false, kOpUpper>);
    RegisterFormulaOperation(false, kOpLower, TextFunctionEntry<false, kOpLower>);
    RegisterFormulaOperation(false, kOpLeft, EvalLeftRightRept);
    RegisterFormulaOperation(false, kOpRight, EvalLeftRightRept);
    RegisterFormulaOperation(false, kOpStr, EvalStr);
    RegisterFormulaOperation(false, kOpConcat, EvalConcat);
    RegisterFormulaOperation(false, kOpRept, EvalLeftRightRept);
    RegisterFormulaOperation(false, kOpMid, EvalMid);
    RegisterFormulaOperation(false, kOpReverse, TextFunctionEntry<false, kOpReverse>);
    RegisterFormulaOperation(false, kOpProper, TextFunctionEntry<false, kOpProper>);
    RegisterFormulaOperation(false, kOpCategorize, EvalCategorize);
    RegisterFormulaOperation(true, kOpDecToHex, TextFunctionEntry<true, kOpDecToHex>);
    RegisterFormulaOperation(true, kOpHexToDec, TextFunctionEntry<true, kOpHexToDec>);
    RegisterFormulaOperation(true, kOpAny, EvalAny);
    RegisterFormulaOperation(true, kOpMd5, TextFunctionEntry<true, kOpMd5>);
    RegisterFormulaOperation(true, kOpRsHash, TextFunctionEntry<true, kOpRsHash>);
    RegisterFormulaOperation(true, kOpArabic, TextFunctionEntry<true, kOpArabic>);
    RegisterFormulaOperation(true, kOpRoman, EvalRoman);
    RegisterFormulaOperation(true, kOpConvert, EvalConvert);
    RegisterFormulaOperation(true, kOpCodePointLength, TextFunctionEntry<true, kOpCodePointLength>);
    RegisterFormulaOperation(true, kOpAnsiChar, EvalCharDateTime);
    RegisterFormulaOperation(true, kOpAnsiCode, TextFunctionEntry<true, kOpAnsiCode>);
    RegisterFormulaOperation(true, kOpParameterList, TextFunctionEntry<true, kOpParameterList>);
}
