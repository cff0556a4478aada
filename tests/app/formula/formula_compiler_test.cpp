/*
 * Checks the formula compiler by comparing the bytes it produces with expected bytes, and on
 * failure the number and position left in the shared CompileError. Most cases are rows of one
 * table, which CheckGolden rewrites for a locale, compiles and compares; the tests after it cover
 * what needs its own setup, such as macro texts, the bracket option and texts at the length limit.
 * Locale, bracket option and macro texts are state outside the call to the compiler, so each has
 * to be set before the text that depends on it is compiled. A failed compilation still yields
 * code: the typed text kept as a literal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/formula/compiler_state.h"
#include "compiler_fixture.h"

namespace compiler_test {
namespace {

constexpr uint32_t kX = kCompileXMode;

// One text as the user types it (in the "." and "," locale) and what it
// compiles to. An empty code with an error expects the literal text.
struct GoldenRow {
    const char16_t* Text;
    uint32_t Mode;
    // Columns count from 0 and rows from 1, so the usual owner 1, 2 is cell B2. Row 0 is the
    // heading row, where the same text compiles to a heading literal instead of a formula.
    int32_t Column;
    int32_t Row;
    // Left empty in a row with an error, this stands for the literal of the localised text, which
    // CheckGolden builds itself.
    Bytes Expected;
    int32_t Error; // 0: compiles
    // Compared only when Error is not 0. Both locales expect the same value, so localising a text
    // must not shift the characters in front of the error.
    int32_t Position;
};

// Codes stay in typed order: "2+3*4" is Int(2), 10, Int(3), 12, Int(4), 0, and brackets only add
// 21 and 22, so precedence is not resolved here. A leading "=" becomes 30, a blank 20, and 0 ends
// the code. The first value in Ref tells which parts are absolute: from B2, "=A1" is Ref(0, -1,
// -1) with two offsets, "=A$1" is Ref(2, -1, 1) with a fixed row, and "=$A$1" is Ref(3, 0, 1). In
// SUM, 232 comes before a range and 233 before a single argument.
const GoldenRow kGolden[] = {
    // Records and the leading "=".
    {u"", 0, 1, 2, {0}, 0, 0},
    {u"=1+2", 0, 1, 2, Code({30, Int(1), 10, Int(2), 0}), 0, 0},
    {u"1+2", 0, 1, 2, Code({Int(1), 10, Int(2), 0}), 0, 0},
    {u"2+3*4", 0, 1, 2, Code({Int(2), 10, Int(3), 12, Int(4), 0}), 0, 0},
    {u"(2+3)*4", 0, 1, 2, Code({21, Int(2), 10, Int(3), 22, 12, Int(4), 0}), 0, 0},
    {u"1 + 2", 0, 1, 2, Code({Int(1), 20, 10, 20, Int(2), 0}), 0, 0},
    {u"1\u3000+2", 0, 1, 2, Code({Int(1), 23, 10, Int(2), 0}), 0, 0},
    {u"1\u202D+\u202E2", 0, 1, 2, Code({Int(1), 10, Int(2), 0}), 0, 0},
    {u"\"a\u202Cb\"", 0, 1, 2, Code({221, Chars(u"ab"), 0, 0, 0}), 0, 0},
    {u"'it\"s'", 0, 1, 2, Code({222, Chars(u"it\"s"), 0, 0, 0}), 0, 0},
    {u"\"open", 0, 1, 2, Code({221, Chars(u"open"), 0, 0, 0}), 0, 0},
    {u"2&*3&/4", 0, 1, 2, Code({Int(2), 34, Int(3), 35, Int(4), 0}), 0, 0},
    {u"1=<2=>3<>4><5<=6>=7<8>9=1", 0, 1, 2,
     Code({Int(1), 5, Int(2), 6, Int(3), 2, Int(4), 2, Int(5), 5, Int(6), 6, Int(7), 3, Int(8), 4,
           Int(9), 1, Int(1), 0}),
     0, 0},
    {u"1\u22122", 0, 1, 2, Code({Int(1), 11, Int(2), 0}), 0, 0},
    {u"A > 1 AND B < 2", 0, 1, 2,
     Code({Name(29, u"A"), 20, 4, 20, Int(1), 20, 7, 20, Name(29, u"B"), 20, 3, 20, Int(2), 0}),
     0, 0},
    {u"1 OR 0", 0, 1, 2, Code({Int(1), 20, 8, 20, Int(0), 0}), 0, 0},
    {u"--3", 0, 1, 2, Code({14, Int(-3), 0}), 0, 0},
    {u"+3", 0, 1, 2, Code({15, Int(3), 0}), 0, 0},
    {u"2^-3", 0, 1, 2, Code({Int(2), 17, Int(-3), 0}), 0, 0},
    {u"2^3^2", 0, 1, 2, Code({Int(2), 17, Int(3), 17, Int(2), 0}), 0, 0},
    // Numbers.
    {u"12", 0, 1, 2, Code({Int(12), 0}), 0, 0},
    {u"32766", 0, 1, 2, Code({Int(32766), 0}), 0, 0},
    {u"32767", 0, 1, 2, Code({203, I32(32767), 0}), 0, 0},
    {u"40000", 0, 1, 2, Code({203, I32(40000), 0}), 0, 0},
    {u"1.50", 0, 1, 2, Code({200, 2, Real(1.5), 0}), 0, 0},
    {u"0.250", 0, 1, 2, Code({200, 3, Real(0.25), 0}), 0, 0},
    {u".5", 0, 1, 2, Code({200, 1, Real(0.5), 0}), 0, 0},
    {u"1.5E3", 0, 1, 2, Code({209, 1, Real(1.5), I16(3), 0}), 0, 0},
    {u"1.5e3", 0, 1, 2, Code({209, 1, Real(1.5), I16(3), 0}), 0, 0},
    {u"1.5E+3", 0, 1, 2, Code({209, 1, Real(1.5), I16(3), 0}), 0, 0},
    {u"2E\u22123", 0, 1, 2, Code({209, 0, Real(2.0), I16(-3), 0}), 0, 0},
    {u"3i", 0, 1, 2, Code({Int(3), 239, 0}), 0, 0},
    {u"2.5i", 0, 1, 2, Code({200, 1, Real(2.5), 239, 0}), 0, 0},
    {u"2I", 0, 1, 2, {}, 21, 1},
    {u"1E99999", 0, 1, 2, {}, 21, 1},
    {u"1E400", 0, 1, 2, {}, 21, 1},
    // Cell references, owned by B2.
    {u"=A1", 0, 1, 2, Code({30, Ref(0, -1, -1), 0}), 0, 0},
    {u"=$A$1", 0, 1, 2, Code({30, Ref(3, 0, 1), 0}), 0, 0},
    {u"=A$1", 0, 1, 2, Code({30, Ref(2, -1, 1), 0}), 0, 0},
    {u"=a0", 0, 1, 2, Code({30, Ref(0, -1, -2), 0}), 0, 0},
    {u"=$XFD$1048575", 0, 1, 2, Code({30, Ref(3, 16383, 1048575), 0}), 0, 0},
    {u"=A1", 0, -1, -1, Code({30, Ref(0, 1, 1), 0}), 0, 0},
    {u"A1", 0, 1, 2, {}, 9, 2},
    {u"=XFE1", 0, 1, 2, {}, 9, 5},
    {u"=A1048576", 0, 1, 2, {}, 9, 9},
    {u"=A1B", 0, 1, 2, {}, 9, 4},
    {u"=B2[1,2]", 0, 1, 2, Code({30, Ref(0, 0, 0), 31, Int(1), 25, Int(2), 33, 0}), 0, 0},
    // Ranges and column variables.
    {u"=SUM(A1:B3)", 0, 1, 2, Code({30, 60, 232, Ref(0, -1, -1), 26, Ref(0, 0, 1), 22, 0}), 0, 0},
    {u"=SUM(A1)", 0, 1, 2, Code({30, 60, 233, Ref(0, -1, -1), 22, 0}), 0, 0},
    {u"SUM(Weight:Height)", 0, 1, 2,
     Code({60, 232, 28, 204, I16(3), 22, 26, 28, 204, I16(4), 22, 22, 0}), 0, 0},
    {u"Weight[2]", 0, 1, 2, Code({28, 204, I16(3), 22, 31, Int(2), 33, 0}), 0, 0},
    {u"=SUM(A1:)", 0, 1, 2, {}, 18, 8},
    {u"=SUM(A1:B)", 0, 1, 2, {}, 7, 8},
    {u"=SUM(A1:", 0, 1, 2, {}, 1, 8},
    // Function families.
    {u"sin(1)", 0, 1, 2, Code({44, 233, Int(1), 22, 0}), 0, 0},
    {u"SIN(1)", 0, 1, 2, Code({44, 233, Int(1), 22, 0}), 0, 0},
    {u"SIN (1)", 0, 1, 2, {}, 12, 4},
    {u"ATAN2(1,2)", 0, 1, 2, Code({220, 43, 233, Int(1), 25, 233, Int(2), 22, 0}), 0, 0},
    {u"EXP(1)", 0, 1, 2, Code({42, 233, Int(1), 22, 0}), 0, 0},
    {u"E()", 0, 1, 2, Code({220, 87, 0}), 0, 0},
    {u"PI()", 0, 1, 2, Code({182, 0}), 0, 0},
    {u"EPS()", 0, 1, 2, Code({220, 192, 22, 0}), 0, 0},
    {u"ROW", 0, 1, 2, Code({174, 0}), 0, 0},
    {u"COLUMN", 0, 1, 2, Code({175, 0}), 0, 0},
    {u"TRUE", 0, 1, 2, Code({180, 0}), 0, 0},
    {u"false", 0, 1, 2, Code({181, 0}), 0, 0},
    {u"ROW()", 0, 1, 2, Code({220, 89, 0}), 0, 0},
    {u"ROW(5)", 0, 1, 2, Code({220, 89, Int(5), 22, 0}), 0, 0},
    {u"IF(1,2,3)", 0, 1, 2, Code({39, Int(1), 25, Int(2), 25, Int(3), 22, 0}), 0, 0},
    {u"VPERCRANKR(1,2)", 0, 1, 2, Code({98, Int(1), 25, Int(2), 22, 0}), 0, 0},
    {u"VPERCRANKR(1,2,3)", 0, 1, 2, {}, 5, 14},
    {u"VPERCRANK(1,2,3)", 0, 1, 2, Code({97, Int(1), 25, Int(2), 25, Int(3), 22, 0}), 0, 0},
    {u"CBIND(1,2,3)", 0, 1, 2,
     Code({220, 171, 233, Int(1), 25, 233, Int(2), 25, 233, Int(3), 22, 0}), 0, 0},
    {u"CBIND(1)", 0, 1, 2, {}, 10, 7},
    {u"INDEX(M,1,2)", 0, 1, 2,
     Code({220, 139, 233, Name(29, u"M"), 25, Int(1), 25, Int(2), 22, 0}), 0, 0},
    {u"TRIMMEANLOW(1,2,A1:A3)", 0, 1, 2,
     Code({220, 95, Int(1), 25, Int(2), 25, 232, Ref(0, -1, -1), 26, Ref(0, -1, 1), 22, 0}), 0, 0},
    {u"SVD(M,U,V)", 0, 1, 2,
     Code({220, 179, 233, Name(29, u"M"), 25, Name(36, u"U"), 25, Name(36, u"V"), 22, 0}), 0, 0},
    {u"EIG(M)", 0, 1, 2, Code({220, 170, 233, Name(29, u"M"), 22, 0}), 0, 0},
    {u"SVD(M,U)", 0, 1, 2, {}, 2, 7},
    {u"SVD(M,1,V)", 0, 1, 2, {}, 16, 6},
    {u"SUM()", 0, 1, 2, {}, 10, 4},
    {u"SUM(", 0, 1, 2, {}, 10, 5},
    {u"PI(3)", 0, 1, 2, {}, 8, 3},
    {u"VSUM(1,2,3)", 0, 1, 2, {}, 5, 9},
    {u"VSUM(1,)", 0, 1, 2, {}, 4, 7},
    {u"VSUM(1,", 0, 1, 2, {}, 11, 8},
    {u"LEFT(1 2)", 0, 1, 2, {}, 2, 7},
    {u"LEFT(1,)", 0, 1, 2, {}, 17, 8},
    {u"AUC(1,2,3,4)", 0, 1, 2, {}, 4, 10},
    // SYS( and INFO( with the names of program facts.
    {u"SYS(DECIMALSYMBOL)", 0, 1, 2, Code({160, 204, I16(16), 22, 0}), 0, 0},
    {u"INFO(pcname)", 0, 1, 2, Code({160, 204, I16(14), 22, 0}), 0, 0},
    {u"SYS(TICKCOUNT)", 0, 1, 2, Code({160, 204, I16(11), 22, 0}), 0, 0},
    {u"SYS(12)", 0, 1, 2, Code({160, Int(12), 22, 0}), 0, 0},
    {u"SYS(NOSUCHNAME)", 0, 1, 2, {}, 18, 14},
    {u"SYS(WOW64)", 0, 1, 2, Code({160, Ref(0, 15959, 62), 22, 0}), 0, 0},
    // Matrix constants, script blocks, workspace variables, user functions.
    {u"{1,2|3,4}", 0, 1, 2,
     Code({220, 140, 233, Int(1), 25, 233, Int(2), 225, 233, Int(3), 25, 233, Int(4), 224, 0}), 0,
     0},
    {u"{Weight,Height}", 0, 1, 2,
     Code({220, 140, 28, 204, I16(3), 22, 25, 28, 204, I16(4), 22, 224, 0}), 0, 0},
    {u"{A1:A3}", 0, 1, 2, Code({220, 140, 232, Ref(0, -1, -1), 26, Ref(0, -1, 1), 224, 0}), 0, 0},
    {u"{}", 0, 1, 2, {}, 15, 1},
    {u"{1,2", 0, 1, 2, {}, 11, 5},
    {u"{1)", 0, 1, 2, {}, 15, 2},
    {u"SCRIPT{a=1;}", 0, 1, 2, Code({231, 0, 6, Chars(u"{a=1;}"), 0}), 0, 0},
    {u"SCRIPT{a={1}", 0, 1, 2, {}, 15, 6},
    {u"x[1,2]", 0, 1, 2, Code({Name(29, u"x"), 31, Int(1), 25, Int(2), 33, 0}), 0, 0},
    {u"x[,2]", 0, 1, 2, Code({Name(29, u"x"), 31, 25, Int(2), 33, 0}), 0, 0},
    {u"x[1", 0, 1, 2, Code({Name(29, u"x"), 31, Int(1), 0}), 0, 0},
    {u"f()", 0, 1, 2, Code({230, 0, I16(1), Chars(u"f"), 22, 0}), 0, 0},
    {u"h(2)", 0, 1, 2, Code({230, 1, I16(1), Chars(u"h"), Int(2), 22, 0}), 0, 0},
    {u"g(1,2)", 0, 1, 2, Code({230, 2, I16(1), Chars(u"g"), Int(1), 25, Int(2), 22, 0}), 0, 0},
    {u"g(1)", 0, 1, 2, {}, 4, 3},
    {u"f(1)", 0, 1, 2, {}, 5, 2},
    // X mode.
    {u"x^2+1", kX, 1, 2, Code({185, 17, Int(2), 10, Int(1), 0}), 0, 0},
    {u"xmax", kX, 1, 2, {}, 9, 4},
    // Names that begin like keywords, quotes, stray text.
    {u"TRUEVALUE", 0, 1, 2, {}, 9, 9},
    {u"1 ANDY", 0, 1, 2, {}, 9, 6},
    {u"2ndRun", 0, 1, 2, {}, 21, 1},
    {u"1E", 0, 1, 2, {}, 21, 1},
    {u"1.2.3", 0, 1, 2, {}, 21, 1},
    {u"'abc''d'", 0, 1, 2, {}, 9, 8},
    {u"1 2", 0, 1, 2, {}, 9, 3},
    {u"nosuchname", 0, 1, 2, {}, 9, 10},
    {u"=", 0, 1, 2, {}, 17, 2},
    {u"(1", 0, 1, 2, {}, 1, 2},
    {u")", 0, 1, 2, {}, 13, 0},
    {u"1+)", 0, 1, 2, {}, 17, 3},
    {u"1+\u00E9", 0, 1, 2, {}, 17, 3},
    // Headings, text, date and time columns.
    {u"'Weight (kg)", 0, 1, 0, Code({250, Chars(u"Weight__kg_"), 0, 0}), 0, 0},
    {u"'Weight (kg)", 3, 1, 0, Code({250, Chars(u"Weight__kg_"), 0, 0}), 0, 0},
    {u"\"a+b\"", 0, 1, 0, Code({250, Chars(u"a_b\""), 0, 0}), 0, 0},
    {u"=1+2", 0, 7, 2, Code({250, Chars(u"=1+2"), 0, 0}), 0, 0},
    {u"40000", 0, 8, 2, Code({200, 0, Real(40000.0), 0}), 0, 0},
    {u"40000", 0, 10, 2, Code({200, 9, Real(40000.0), 0}), 0, 0},
    {u"=1+2", 0, 8, 2, Code({30, Int(1), 10, Int(2), 0}), 0, 0},
    // Full-width brackets read as brackets by default.
    {u"SUM\uFF08A1:A3\uFF09", 0, 1, 2,
     Code({60, 232, Ref(0, -1, -1), 26, Ref(0, -1, 1), 22, 0}), 0, 0},
};

// Only the texts are rewritten for the locale; the caller must already have switched the compiler
// to the same one, or separators and decimal symbols will not match.
void CheckGolden(Locale locale)
{
    // The checks inside are EXPECT, not ASSERT, so one wrong row does not hide the results of the
    // rows after it.
    for (const GoldenRow& row : kGolden) {
        const std::u16string text = Localise(row.Text, locale);
        // Narrowing drops the high byte of characters such as U+3000. That only affects the label
        // shown with a failure, not what is compiled.
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        // The buffer starts out uninitialised, so nothing beyond the reported length may be looked
        // at.
        uint8_t code[kFormulaCodeCapacity];
        uint16_t length = 0;
        const bool ok = CompileFormula(row.Mode, row.Column, row.Row, WideView(std::u16string_view(text)),
                                       code, kFormulaCodeCapacity, length);
        // Comparing a vector of exactly the reported length also catches a surplus or lacking byte
        // at the end.
        const Bytes got(code, code + length);
        if (row.Error == 0) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(got, row.Expected);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_TRUE(CompileError.Failed);
        EXPECT_EQ(CompileError.Number, row.Error);
        EXPECT_EQ(CompileError.Position, row.Position);
        // The literal is built from the localised text, because that is what was handed to the
        // compiler; using row.Text would fail for texts whose separators were changed.
        EXPECT_EQ(got, row.Expected.empty() ? Literal(text) : row.Expected);
    }
}

TEST_F(CompilerTest, GoldenTableWithPointAndComma)
{
    UseLocale(Locale::Point);
    CheckGolden(Locale::Point);
}

// The expected bytes are the same as for the other locale: a typed "IF(1;2;3)" must give the same
// 25 between arguments as "IF(1,2,3)".
TEST_F(CompilerTest, GoldenTableWithCommaAndSemicolon)
{
    UseLocale(Locale::Comma);
    CheckGolden(Locale::Comma);
}

TEST_F(CompilerTest, DecimalSymbolDecidesWhatANumberIs)
{
    UseLocale(Locale::Comma);
    // The byte after 200 is the number of decimals typed, here 1; "1.50" in the table gives 2 with
    // the same kind of real.
    EXPECT_EQ(Compile(u"1,5").code, Code({200, 1, Real(1.5), 0}));
    EXPECT_FALSE(Compile(u"1.5").ok);
}

// Column 9 takes times, so "12:00" is not read as a range of two numbers but as half a day, stored
// as a real with 9 in the byte where other numbers keep their decimals.
TEST_F(CompilerTest, TimeColumnsTakeTheFractionOfADay)
{
    const Compiled noon = Compile(u"12:00", 0, 9, 2);
    ASSERT_TRUE(noon.ok);
    // 11 bytes are the code, the format byte, 8 bytes of double and the closing 0. ASSERT is
    // needed because the lines below index into the vector and copy from it.
    ASSERT_EQ(noon.code.size(), 11u);
    EXPECT_EQ(noon.code[0], 200);
    EXPECT_EQ(noon.code[1], 9);
    double value = 0;
    // The double begins at byte 2, which need not be aligned for a double, so it is copied out
    // instead of read through a cast pointer.
    std::memcpy(&value, noon.code.data() + 2, 8);
    // The tolerance of 1e-5 day is about 0.86 seconds.
    EXPECT_NEAR(value, 0.5, 1e-5);
    EXPECT_EQ(noon.code[10], 0);
}

// While the option is on, U+FF08 belongs to the name in front of it, so "SUM" is no longer
// followed by an opening bracket and no call is recognised. With the option off, the text must
// give exactly the bytes of its ASCII form.
TEST_F(CompilerTest, FullWidthBracketsAreNameCharactersWhenAccepted)
{
    UseFullWidthBracketOption(true);
    EXPECT_FALSE(Compile(u"SUM\uFF08A1:A3\uFF09").ok);
    UseFullWidthBracketOption(false);
    EXPECT_EQ(Compile(u"SUM\uFF08A1:A3\uFF09").code, Compile(u"SUM(A1:A3)").code);
}

// Code that would not fit the record is error 6, never a write past it; the
// failed text keeps every character, without the closing byte it has no
// room for.
TEST_F(CompilerTest, CodeThatWouldOverflowTheRecordIsError6)
{
    // Each part compiles to far more bytes than it has characters, so a text within the length
    // limit can still outgrow the record. The parts reach that point through plain references,
    // mixed operators and matrix constants.
    for (std::u16string_view part : {u"A1+", u"A1*B1-", u"{A1,B1}+"}) {
        // The text is filled to exactly 263 characters and ends in a number, so it is complete as
        // a formula and size is the only thing wrong. With "A1+", 87 repeats after "=" make 262
        // characters and a single "1" fills the rest.
        std::u16string text = u"=";
        while (text.size() + part.size() <= 263) text += part;
        while (text.size() < 263) text += u"1";
        SCOPED_TRACE(std::string(part.begin(), part.end()));
        const Compiled result = Compile(text);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(CompileError.Number, 6);
        // 529 is 1 byte for the code 250, 263 characters of 2 bytes each (526) and the 2 bytes of
        // the zero character; a closing byte would be the 530th.
        ASSERT_EQ(result.code.size(), 529u);
        EXPECT_EQ(result.code[0], 250);
        EXPECT_EQ(Bytes(result.code.begin() + 1, result.code.end()),
                  Code({Chars(text), 0, 0}));
    }
}

TEST_F(CompilerTest, OnlyThe263FirstCharactersAreRead)
{
    // The tail after the 263 digits would be an error if it were read, so success shows that
    // reading stopped. The digits stand for about 1.1E262, still within the range of a double,
    // which is why the code begins with 200 and not with an integer.
    std::u16string text(263, u'1');
    text += u")(junk";
    const Compiled result = Compile(text);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.code[0], 200);
}

TEST_F(CompilerTest, MacroTextsAreReadAsTyped)
{
    SetMacroText(MacroText::X, std::u16string_view(u"a+b"));
    // The macro is inserted as text, without brackets around it: "&X*2" with "a+b" reads as
    // "a+b*2", so the multiplication applies to b alone.
    EXPECT_EQ(Compile(u"&X*2", kCompileMacroMode).code,
              Code({Name(29, u"a"), 10, Name(29, u"b"), 12, Int(2), 0}));
    SetMacroText(MacroText::Filter, std::u16string_view(u"1"));
    SetMacroText(MacroText::Y, std::u16string_view(u"2"));
    // Macro names are matched without regard to case, as "&y" finds the text set for Y.
    EXPECT_EQ(Compile(u"&y-&FILTER", kCompileMacroMode).code, Code({Int(2), 11, Int(1), 0}));
    // Outside macro mode "&X" is no operand.
    EXPECT_FALSE(Compile(u"&X*2").ok);
}

// A macro text that names itself could be expanded without end. The inserted "&X" is therefore not
// expanded again and fails as an operand, and the literal kept is the typed "&X", not the expanded
// text.
TEST_F(CompilerTest, MacroTextIsInsertedOnce)
{
    SetMacroText(MacroText::X, std::u16string_view(u"&X+1"));
    const Compiled result = Compile(u"&X", kCompileMacroMode);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, Literal(u"&X"));
}

TEST_F(CompilerTest, MacroExpansionPast263CharactersIsError6)
{
    const std::u16string macro(250, u'1');
    SetMacroText(MacroText::X, std::u16string_view(macro));
    // The 30 typed characters lose the 2 of "&X" and gain 250, which makes 278. Up to the end of
    // the macro there are only 252, so it is the tail behind it that passes the limit of 263.
    const std::u16string text = u"1+&X" + std::u16string(13, u'+') + std::u16string(13, u'1');
    ASSERT_EQ(text.size(), 30u);
    const Compiled result = Compile(text, kCompileMacroMode);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(CompileError.Number, 6);
    // Position 2 is the place of "&" in the typed text; positions in the expanded text would mean
    // nothing to the user.
    EXPECT_EQ(CompileError.Position, 2);
    EXPECT_EQ(result.code, Literal(text));
}

TEST_F(CompilerTest, TheFirstErrorIsKept)
{
    // The error is shared state and the first one wins, so without clearing it an error left from
    // an earlier compilation would make both calls below have no effect.
    ClearCompileError();
    SetCompileError(4, 3);
    SetCompileError(9, 7);
    EXPECT_EQ(CompileError.Number, 4);
    EXPECT_EQ(CompileError.Position, 3);
    // A new compilation starts clean.
    EXPECT_TRUE(Compile(u"1").ok);
    EXPECT_FALSE(CompileError.Failed);
}

TEST_F(CompilerTest, NameEndingCharacters)
{
    for (char16_t c : std::u16string_view(u"\t #&()*+,-/:;<=>?[]^{|}\u3000\uFF08\uFF09"))
        EXPECT_TRUE(IsIdentifierTerminator(c)) << int(c);
    // Zero ends a name too, so a name at the very end of a text needs no special case. It is
    // checked apart because the view above leaves out the literal's closing zero.
    EXPECT_TRUE(IsIdentifierTerminator(0));
    for (char16_t c : std::u16string_view(u"aZ09.$_!%@\"'\u00E9\u4E00"))
        EXPECT_FALSE(IsIdentifierTerminator(c)) << int(c);
    // Only the full-width brackets change sides with the option, and the test must set it after
    // the checks above, which expect them to end a name.
    UseFullWidthBracketOption(true);
    EXPECT_FALSE(IsIdentifierTerminator(0xFF08));
    EXPECT_FALSE(IsIdentifierTerminator(0xFF09));
    EXPECT_TRUE(FullWidthBracketsAreNameCharacters());
}

} // namespace
} // namespace compiler_test
