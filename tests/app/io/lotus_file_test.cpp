// The Lotus worksheet reader and writer and the formula translator: WK1
// files built byte by byte by tests/app/io/data/lotus/make_lotus_fixtures.py
// from the public record layout, byte code built here, and the program's
// own exports read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/io/lotus_file.h"
#include "app/io/lotus_formula.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "app/worksheet/formula_cells.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/formula/machine_services.h"
#include "app/formula/text_functions.h"
#include "app/worksheet/worksheet_fixture.h"
#include "common/english_bundle.h"
#include "common/test_folder.h"
#include "common/utf8.h"
#include "platform/dialog.h"
#include "platform/dialog_testing.h"
#include "platform/testing.h"

namespace {

using worksheet_test::WorksheetTest;

std::string Fixture(const std::string& name) { return std::string(QV_TEST_DATA_DIR) + "/lotus/" + name; }

// Takes ints so that byte values can be written without casts; each is cut to its low 8 bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (const int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }

// Opcode 5 and a signed 16-bit number, low byte first. The detour over uint16_t gives negative
// numbers their two's complement bytes: -2 becomes 5, FE, FF.
std::vector<uint8_t> Integer(int16_t v)
{
    return Bytes({5, static_cast<uint16_t>(v) & 0xFF, static_cast<uint16_t>(v) >> 8});
}

// Opcode 1, then column and row, low byte first. A value with bit 0x8000 set is an offset from the
// cell holding the formula; without it, it is an absolute position.
std::vector<uint8_t> Reference(uint16_t column, uint16_t row)
{
    return Bytes({1, column & 0xFF, column >> 8, row & 0xFF, row >> 8});
}

// Translates as if the formula stood in A1 unless told otherwise. `ended` receives whether the end
// opcode was reached, which is separate from the text: a cut formula may still yield some.
std::u16string Translate(const std::vector<uint8_t>& code, int32_t column = 0, int32_t row = 1, bool* ended = nullptr)
{
    std::u16string text;
    const bool end = TranslateLotusFormula(code.data(), code.size(), column, row, false, text);
    if (ended) *ended = end;
    return text;
}

class LotusFormula : public WorksheetTest {};

TEST_F(LotusFormula, OperatorsAndReferencesBecomeInfixText)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> code;
        int32_t column, row;
        std::u16string expected;
    };
    // The empty code lists are filled below, piece by piece, by index; a case added in the middle
    // shifts the indexes of those after it.
    std::vector<Case> cases = {
        {"2*3", {}, 0, 1, u"2*3"},
        {"relative, offsets 0, in C5", {}, 2, 5, u"C5"},
        {"relative column -1 in C5", {}, 2, 5, u"B5"},
        {"absolute column 0, row 9", {}, 2, 5, u"$A$9"},
        {"absolute column 1, relative row offset 4 in row 0", {}, 0, 0, u"$B4"},
        {"every binary operator, NOT, AND and OR", {}, 0, 1, u"NOT(1+2-3*4/5^6=7<>8<=9>=10<11>12) AND -1 OR +2"},
        {"parentheses", {}, 0, 1, u"(1+2)*3"},
        {"SUM over a range", {}, 0, 1, u"SUM($A$1:$A$2)"},
        {"TODAY", Bytes({55, 3}), 0, 1, u"NOW()"},
        {"PI and TRUE without arguments", Bytes({38, 52, 9, 3}), 0, 1, u"PI+TRUE"},
        {"an empty pop", Bytes({3}), 0, 1, u""},
        {"CALL and an unlisted opcode add nothing", {}, 0, 1, u"9"},
    };
    // Operands come before their operator: push 2, push 3, then 11 joins the two as "2*3" and 3
    // ends the formula.
    Append(cases[0].code, Integer(2));
    Append(cases[0].code, Integer(3));
    Append(cases[0].code, Bytes({11, 3}));
    Append(cases[1].code, Reference(0x8000, 0x8000));
    cases[1].code.push_back(3);
    // Offsets are 14 bits wide, so 16383 stands for -1: from column C one to the left is B.
    // Treated as a plain positive offset it would point far to the right.
    Append(cases[2].code, Reference(0x8000 + 16383, 0x8000));
    cases[2].code.push_back(3);
    // Row 9 comes out as $9 and not as $10, because row 0 of the sheet is the heading row and row
    // 1 is the first numbered one.
    Append(cases[3].code, Reference(0, 9));
    cases[3].code.push_back(3);
    // Column and row carry their own marks, so a reference can mix them: absolute column 1 and row
    // offset 4 from row 0 give $B4.
    Append(cases[4].code, Reference(1, 0x8000 + 4));
    cases[4].code.push_back(3);
    for (int16_t i = 1; i <= 12; ++i) {
        Append(cases[5].code, Integer(i));
        // From the second number on, each push is followed by the next operator: i = 2 gives
        // opcode 9 (+), i = 12 gives 19 (>). That runs through all eleven binary operators from 9
        // to 19.
        if (i > 1) cases[5].code.push_back(static_cast<uint8_t>(9 + i - 2));
    }
    // 22 wraps all that is on the stack so far in NOT( ). The signs 8 (minus) and 23 (plus) apply
    // to the latest operand only, before 20 (AND) and 21 (OR) join the halves.
    cases[5].code.push_back(22);
    Append(cases[5].code, Integer(1));
    cases[5].code.push_back(8);
    cases[5].code.push_back(20);
    Append(cases[5].code, Integer(2));
    Append(cases[5].code, Bytes({23, 21, 3}));
    Append(cases[6].code, Integer(1));
    Append(cases[6].code, Integer(2));
    // 4 puts parentheses around the joined "1+2", so the multiplication that follows applies to
    // the sum.
    Append(cases[6].code, Bytes({9, 4}));
    Append(cases[6].code, Integer(3));
    Append(cases[6].code, Bytes({11, 3}));
    // Opcode 2 carries the two corners of a range as four 16-bit values. 80 takes a variable
    // number of arguments, so the byte after it, here 1, says how many to pop.
    Append(cases[7].code, Bytes({2, 0, 0, 1, 0, 0, 0, 2, 0, 80, 1, 3}));
    Append(cases[11].code, Bytes({114, 7, 200}));
    Append(cases[11].code, Integer(9));
    // The two bytes after the end opcode must not change the text or the result.
    Append(cases[11].code, Bytes({3, 0xEE, 0xEE}));
    UseLocale(u'.', u',', u',');
    for (const Case& c : cases) {
        bool ended = false;
        EXPECT_EQ(Translate(c.code, c.column, c.row, &ended), c.expected) << c.what;
        EXPECT_TRUE(ended) << c.what;
    }
}

// Arguments leave the stack last one first and have to be put back in the order written: pushing
// 1, 2, 3 and then 59 gives IF(1,2,3). The separator and the decimal symbol both come from the
// locale in force when the formula is translated.
TEST_F(LotusFormula, ArgumentsAreJoinedByTheListSeparatorFirstFirst)
{
    std::vector<uint8_t> ifCode, mod;
    for (int16_t i : {1, 2, 3}) Append(ifCode, Integer(i));
    Append(ifCode, Bytes({59, 3}));
    Append(mod, Integer(7));
    Append(mod, Integer(3));
    Append(mod, Bytes({47, 3}));
    // Opcode 0 is followed by the eight bytes of a double, which are copied as they lie in memory.
    std::vector<uint8_t> number = Bytes({0});
    const double half = 2.5;
    uint8_t raw[8];
    std::memcpy(raw, &half, 8);
    number.insert(number.end(), raw, raw + 8);
    number.push_back(3);
    UseLocale(u'.', u',', u',');
    EXPECT_EQ(Translate(ifCode), u"IF(1,2,3)");
    EXPECT_EQ(Translate(mod), u"REM(7,3)");
    EXPECT_EQ(Translate(number), u"2.5");
    // The same bytes as before; only the settings differ. With a comma as decimal symbol the list
    // separator must be another character, or "2,5" could be read as two arguments.
    UseLocale(u',', u'.', u';');
    EXPECT_EQ(Translate(ifCode), u"IF(1;2;3)");
    EXPECT_EQ(Translate(number), u"2,5");
}

// Damaged or extreme code must end in a bounded text or in a clear "not ended", without writing
// past the stack or reading past the bytes.
TEST_F(LotusFormula, LongStringsAndOverfullStacksAreBounded)
{
    // Opcode 6 opens a string that runs to a zero byte. It is 300 characters long, and 4 is added
    // to it afterwards, so the limit is tested on the string as well as on the result of joining.
    std::vector<uint8_t> code = Bytes({6});
    code.insert(code.end(), 300, 'x');
    code.push_back(0);
    Append(code, Integer(4));
    code.push_back(9);
    code.push_back(3);
    const std::u16string text = Translate(code);
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(text.size(), kLotusTextLimit) << "the joined text is cut as well";
    EXPECT_EQ(text.substr(0, 2), u"\"x");

    // Forty pushes without an operator. The stack takes 16, the pushes of 17 to 40 are ignored,
    // and the end returns the top entry, which is 16.
    std::vector<uint8_t> forty;
    for (int16_t i = 1; i <= 40; ++i) Append(forty, Integer(i));
    forty.push_back(3);
    EXPECT_EQ(Translate(forty), u"16") << "pushes past 16 are dropped";

    struct Cut {
        const char* what;
        std::vector<uint8_t> code;
    };
    // Each case stops where more bytes are needed: before the end opcode, inside an integer,
    // inside a string, and between a list function and its count.
    const Cut cuts[] = {
        {"no end", Bytes({5, 1, 0})},
        {"integer cut", Bytes({5, 1})},
        {"string without its zero byte", Bytes({6, 'a', 'b'})},
        {"list function without its count", Bytes({5, 1, 0, 80})},
        {"empty", {}},
    };
    for (const Cut& c : cuts) {
        // Starts as true, so the expected false can only have been written by the call.
        bool ended = true;
        Translate(c.code, 0, 1, &ended);
        EXPECT_FALSE(ended) << c.what;
    }
}

// Which translated functions the cell store compiles into the program's
// own functions and which it keeps as texts (the text without "=" is an
// expression only when it compiles).
TEST_F(LotusFormula, TheFunctionTableCoversTheListedOpcodes)
{
    int32_t arguments = 0;
    int32_t listed = 0;
    // 31 to 121 are 91 opcodes; one of them, 114, has no text, which leaves 90.
    for (int op = 31; op <= 121; ++op) {
        if (LotusFunctionText(static_cast<uint8_t>(op), arguments)) ++listed;
    }
    EXPECT_EQ(listed, 90) << "31 to 121 without CALL";
    EXPECT_EQ(LotusFunctionText(114, arguments), nullptr);
    EXPECT_EQ(std::u16string(LotusFunctionText(80, arguments)), u"SUM(");
    // -1 marks a function whose number of arguments is not fixed; the code then holds a count byte
    // after the opcode. Other functions return their fixed number, as REPLACE does below.
    EXPECT_EQ(arguments, -1);
    EXPECT_EQ(std::u16string(LotusFunctionText(106, arguments)), u"REPLACE(");
    EXPECT_EQ(arguments, 4);
}

// Each translated function on a small sheet (A1:A3 hold 2, 4 and 9, B1
// the text "abc"), entered as the reader enters it: which of them the
// cell store compiles into the program's own functions, with the value,
// and which it keeps as texts (a text that does not compile stays one).
// The values are R's: abs(-2), trunc(2.7), sqrt(9), log10(100), log(1),
// sin/cos/tan(0), atan2(1, 1), atan(1), asin(1), acos(1), exp(0),
// round(2.567, 2), sum/mean/length/min/max(c(2, 4, 9)), var(c(2, 4, 9))
// and sd(c(2, 4, 9)) (our VAR and STD are the sample ones, Lotus's the
// population ones). The date functions read the program's own day serials,
// 36,158 days after Lotus's: day, month and year of 36526 are those of
// as.Date("2000-01-01") - 36158, and DATEVAL of 1 January 2000 is 36526 +
// 36158.
class LotusFunctionCells : public WorksheetTest {
protected:
    // The evaluator has to be connected and given the sheet, because the cases compare computed
    // values and several of them read A1:A3.
    void SetUp() override
    {
        WorksheetTest::SetUp();
        ConnectFormulaMachine();
        SetFormulaMachineSheet(WorksheetMachineSheet());
        SetTextFunctionServices(WorksheetTextFunctionServices());
    }
    void TearDown() override
    {
        // Puts back the evaluator that knows constants only, so later tests do not depend on the
        // machine connected here.
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        WorksheetTest::TearDown();
    }
};

// The same encoding as opcode 0 in a cell formula: the tag and the eight bytes of the double in
// memory order.
std::vector<uint8_t> Real(double v)
{
    std::vector<uint8_t> out = Bytes({0});
    uint8_t raw[8];
    std::memcpy(raw, &v, 8);
    out.insert(out.end(), raw, raw + 8);
    return out;
}

// Opcode 6, the bytes of the text and a closing zero. The text itself therefore cannot contain a
// zero byte.
std::vector<uint8_t> String(const char* text)
{
    std::vector<uint8_t> out = Bytes({6});
    for (const char* p = text; *p; ++p) out.push_back(static_cast<uint8_t>(*p));
    out.push_back(0);
    return out;
}

// For each opcode, builds the code, translates it, enters the text in a cell and compares three
// things: the text, whether the store compiled it, and the value it then gives.
TEST_F(LotusFunctionCells, WhichTranslatedFunctionsCompile)
{
    // Both corners are absolute, so the range reads $A$1:$A$3 whichever cell the formula is
    // translated for.
    const std::vector<uint8_t> range = Bytes({2, 0, 0, 1, 0, 0, 0, 3, 0}); // $A$1:$A$3
    const std::vector<uint8_t> a1 = Reference(0, 1);
    const std::vector<uint8_t> b1 = Reference(1, 1);
    struct Case {
        int opcode;
        std::vector<std::vector<uint8_t>> arguments;
        std::u16string text;
        bool compiles;
        double value; // NaN: no number (a text result or no formula)
    };
    const double none = std::nan("");
    // A marker rather than an expected value: such a case only has to give a finite number. It is
    // compared with ==, which is exact here because the cases hold this very constant.
    const double any = -1.5e300; // a number that changes from run to run
    // VAR shows the sample formula: the mean of 2, 4 and 9 is 5, the squares 9 + 1 + 16 make 26,
    // and 26 / 2 is 13. STD is its root. DAY, MONTH and YEAR of 36526 together give 2 January 1901
    // in the program's own count.
    const std::vector<Case> cases = {
        {31, {}, u"NA()", false, none},
        {32, {}, u"ERR()", false, none},
        {33, {Integer(-2)}, u"ABS(-2)", true, 2},
        {34, {Real(2.7)}, u"INT(2.7)", true, 2},
        {35, {Integer(9)}, u"SQRT(9)", true, 3},
        {36, {Integer(100)}, u"LOG(100)", true, 2},
        {37, {Integer(1)}, u"LN(1)", true, 0},
        {38, {}, u"PI", false, none},
        {39, {Integer(0)}, u"SIN(0)", true, 0},
        {40, {Integer(0)}, u"COS(0)", true, 1},
        {41, {Integer(0)}, u"TAN(0)", true, 0},
        {42, {Integer(1), Integer(1)}, u"ATAN2(1,1)", true, 0.7853981633974483},
        {43, {Integer(1)}, u"ATAN(1)", true, 0.7853981633974483},
        {44, {Integer(1)}, u"ASIN(1)", true, 1.570796326794897},
        {45, {Integer(1)}, u"ACOS(1)", true, 0},
        {46, {Integer(0)}, u"EXP(0)", true, 1},
        {47, {Integer(7), Integer(3)}, u"REM(7,3)", false, none},
        {48, {Integer(2), Integer(5), Integer(6), Integer(7)}, u"CHOOSE(2,5,6,7)", false, none},
        {49, {Integer(1)}, u"ISNA(1)", false, none},
        {50, {Integer(1)}, u"ISERR(1)", false, none},
        {51, {}, u"FALSE", true, 0},
        {52, {}, u"TRUE", true, 1},
        {53, {}, u"RAND(1)", true, any},
        {54, {Integer(100), Integer(1), Integer(1)}, u"DATE(100,1,1)", false, none},
        {55, {}, u"NOW()", true, any},
        {56, {Integer(1000), Real(0.1), Integer(2)}, u"PMT(1000,0.1,2)", false, none},
        {57, {Integer(100), Real(0.1), Integer(2)}, u"PV(100,0.1,2)", false, none},
        {58, {Integer(100), Real(0.1), Integer(2)}, u"FV(100,0.1,2)", false, none},
        {59, {Integer(1), Integer(2), Integer(3)}, u"IF(1,2,3)", true, 2},
        {60, {Real(36526)}, u"DAY(36526)", true, 2},
        {61, {Real(36526)}, u"MONTH(36526)", true, 1},
        {62, {Real(36526)}, u"YEAR(36526)", true, 1901},
        {63, {Real(2.567), Integer(2)}, u"ROUND(2.567,2)", true, 2.57},
        {64, {Integer(12), Integer(0), Integer(0)}, u"TIME(12,0,0)", false, none},
        {65, {Real(0.5)}, u"HOUR(0.5)", false, none},
        {66, {Real(0.5)}, u"MINUTE(0.5)", false, none},
        {67, {Real(0.5)}, u"SECOND(0.5)", false, none},
        {68, {Integer(1)}, u"ISNUMBER(1)", true, 1},
        {69, {Integer(1)}, u"ISSTRING(1)", true, 0},
        {70, {String("abc")}, u"LEN(\"abc\")", true, 3},
        {71, {String("12")}, u"VAL(\"12\")", true, 12},
        {72, {Real(2.5), Integer(1)}, u"STR(2.5,1)", true, none},
        {73, {String("abcde"), Integer(1), Integer(2)}, u"MID(\"abcde\",1,2)", true, none},
        {74, {Integer(65)}, u"CHAR(65)", true, none},
        {75, {String("A")}, u"CODE(\"A\")", true, 65},
        {76, {String("c"), String("abc"), Integer(0)}, u"POS(\"c\",\"abc\",0)", false, none},
        {77, {String("1-Jan-2000")}, u"DATEVAL(\"1-Jan-2000\")", true, 72684},
        {78, {String("12:00")}, u"TIMEVAL(\"12:00\")", true, 0.5},
        {79, {String("row")}, u"CELLPOINTER(\"row\")", false, none},
        {80, {range}, u"SUM($A$1:$A$3)", true, 15},
        {81, {range}, u"AVG($A$1:$A$3)", true, 5},
        {82, {range}, u"COUNT($A$1:$A$3)", true, 3},
        {83, {range}, u"MIN($A$1:$A$3)", true, 2},
        {84, {range}, u"MAX($A$1:$A$3)", true, 9},
        {85, {Integer(2), range, Integer(0)}, u"VLOOKUP(2,$A$1:$A$3,0)", false, none},
        {86, {Real(0.1), range}, u"NPV(0.1,$A$1:$A$3)", false, none},
        {87, {range}, u"VAR($A$1:$A$3)", true, 13},
        {88, {range}, u"STD($A$1:$A$3)", true, 3.605551275463989},
        {89, {Real(0.1), range}, u"IRR(0.1,$A$1:$A$3)", false, none},
        {90, {Integer(2), range, Integer(0)}, u"HLOOKUP(2,$A$1:$A$3,0)", false, none},
        {91, {range, Integer(0), range}, u"DSUM($A$1:$A$3,0,$A$1:$A$3)", false, none},
        {92, {range, Integer(0), range}, u"DAVG($A$1:$A$3,0,$A$1:$A$3)", false, none},
        {93, {range, Integer(0), range}, u"DCOUNT($A$1:$A$3,0,$A$1:$A$3)", false, none},
        {94, {range, Integer(0), range}, u"DMIN($A$1:$A$3,0,$A$1:$A$3)", false, none},
        {95, {range, Integer(0), range}, u"DMAX($A$1:$A$3,0,$A$1:$A$3)", false, none},
        {96, {range, Integer(0), range}, u"DVAR($A$1:$A$3,0,$A$1:$A$3)", false, none},
        {97, {range, Integer(0), range}, u"DSTD($A$1:$A$3,0,$A$1:$A$3)", false, none},
        {98, {range, Integer(0), Integer(1)}, u"INDEX($A$1:$A$3,0,1)", true, none},
        {99, {range}, u"COLS($A$1:$A$3)", false, none},
        {100, {range}, u"ROWS($A$1:$A$3)", false, none},
        {101, {String("ab"), Integer(2)}, u"REPT(\"ab\",2)", true, none},
        {102, {String("ab")}, u"UPPER(\"ab\")", true, none},
        {103, {String("AB")}, u"LOWER(\"AB\")", true, none},
        {104, {String("abc"), Integer(2)}, u"LEFT(\"abc\",2)", true, none},
        {105, {String("abc"), Integer(2)}, u"RIGHT(\"abc\",2)", true, none},
        {106, {String("abc"), Integer(0), Integer(1), String("x")}, u"REPLACE(\"abc\",0,1,\"x\")", false, none},
        {107, {String("ab cd")}, u"PROPER(\"ab cd\")", true, none},
        {108, {String("type"), a1}, u"CELL(\"type\",$A$1)", true, none},
        {109, {String(" a ")}, u"TRIM(\" a \")", false, none},
        {110, {String("a")}, u"CLEAN(\"a\")", false, none},
        {111, {b1}, u"S($B$1)", false, none},
        {112, {a1}, u"N($A$1)", false, none},
        {113, {String("a"), String("a")}, u"EXACT(\"a\",\"a\")", false, none},
        {115, {String("A1")}, u"@(\"A1\")", false, none},
        {116, {Integer(200), Integer(100), Integer(5)}, u"RATE(200,100,5)", false, none},
        {117, {Integer(100), Real(0.1), Integer(1000)}, u"TERM(100,0.1,1000)", false, none},
        {118, {Real(0.1), Integer(200), Integer(100)}, u"CTERM(0.1,200,100)", false, none},
        {119, {Integer(1000), Integer(100), Integer(5)}, u"SLN(1000,100,5)", false, none},
        {120, {Integer(1000), Integer(100), Integer(5), Integer(1)}, u"SYD(1000,100,5,1)", false, none},
        {121, {Integer(1000), Integer(100), Integer(5), Integer(1)}, u"DDB(1000,100,5,1)", false, none},
    };
    UseLocale(u'.', u',', u',');
    // Row 0 takes the headings, so the values 2, 4 and 9 fill A1:A3, the range that the cases use.
    Text(0, 0, u"x");
    Text(1, 0, u"y");
    Number(0, 1, 2.0);
    Number(0, 2, 4.0);
    Number(0, 3, 9.0);
    Text(1, 1, u"abc");
    int32_t compiled = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> code;
        for (const std::vector<uint8_t>& a : c.arguments) Append(code, a);
        code.push_back(static_cast<uint8_t>(c.opcode));
        int32_t count = 0;
        LotusFunctionText(static_cast<uint8_t>(c.opcode), count);
        // Only functions with a variable number of arguments have the count byte. Writing it after
        // the others would have it read as the next opcode.
        if (count < 0) code.push_back(static_cast<uint8_t>(c.arguments.size()));
        code.push_back(3);
        const std::u16string text = Translate(code, 3, 5);
        EXPECT_EQ(text, c.text) << c.opcode;
        // Entered without "=", as a typed text: the store makes a formula of it when it compiles
        // and otherwise keeps it as a text, which is the difference tested next.
        Text(3, 5, text);
        const std::vector<uint8_t> stored = CodeOf(3, 5);
        ASSERT_FALSE(stored.empty()) << c.opcode;
        const bool compiles = stored[0] != kTextConstant;
        compiled += compiles ? 1 : 0;
        const double value = Value(3, 5);
        EXPECT_EQ(compiles, c.compiles) << qvtest::Utf8(text);
        if (c.value == any) {
            EXPECT_TRUE(std::isfinite(value)) << qvtest::Utf8(text);
        } else if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(value)) << qvtest::Utf8(text) << " gives " << value;
        } else {
            // The tolerance grows with the expected value but does not fall below 1e-9, so
            // expected zeros can be compared too; for 72684 it is about 0.00007.
            EXPECT_NEAR(value, c.value, 1e-9 * std::max(1.0, std::fabs(c.value))) << qvtest::Utf8(text);
        }
        // Emptied for the next case, so that a failed entry cannot be mistaken for the formula of
        // the case before.
        ClearCell(3, 5);
    }
    EXPECT_EQ(compiled, 47);
}

class LotusFile : public WorksheetTest {
protected:
    // Lends the sheet to the compiler before anything is read, since imported formulas contain
    // cell references that have to compile.
    void SetUp() override
    {
        WorksheetTest::SetUp();
        LendSheetToCompiler();
        english_ = qvtest::LoadEnglishBundle();
        ASSERT_NE(english_, nullptr);
        SetUiStringLibrarySource(&english_);
        ImportExportServices services{};
        // Does nothing but must be there: an import is refused when no service can note the
        // source.
        services.SetImportedFromFile = [](WideView) {};
        SetImportExportServices(services);
        QvClearDialogAnswers();
        folder_ = qvtest::ConfigFolder() + "/lotus_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        qvtest::WriteFile(folder_ + "/.keep", "");
    }
    void TearDown() override
    {
        // Undoes what a test connected for its formulas before the sheet goes away.
        SetWorksheetEvaluator(ConstantOnlyEvaluator());
        QvFailFileCall(QV_FAULT_WRITEFILE, 0);
        QvFailFileCall(QV_FAULT_MOVEFILEEX, 0);
        // 0 returns to the default code page after a test that chose another one.
        QvSetAnsiCodePage(0);
        QvClearDialogAnswers();
        SetImportExportServices(ImportExportServices{});
        SetUiStringLibrarySource(nullptr);
        WorksheetTest::TearDown();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Takes a complete path, so that it serves the test folder and the committed fixtures alike.
    // The view points into paths_, and the 64 reserved places keep earlier strings from moving.
    WideView At(const std::string& path)
    {
        paths_.reserve(64);
        paths_.push_back(qvtest::Wide(path));
        return WideView(std::u16string_view(paths_.back()));
    }
    // Expected dates are made by the program's own formatter, so the comparison holds whatever
    // date format the settings ask for.
    static std::u16string DateText(double serial)
    {
        FixedString<64> text;
        FormatDate(serial, text);
        return std::u16string(text.view());
    }
    static std::u16string TimeText(double value)
    {
        FixedString<64> text;
        FormatTime(value, text);
        return std::u16string(text.view());
    }

    HMODULE english_ = nullptr;
    std::string folder_;
    std::vector<std::u16string> paths_;
};

// One prepared file with one or more cells for each special rule of the reader. The cells are
// checked by position, so a record read with the wrong length would also show up in the cells
// after it.
TEST_F(LotusFile, TheEdgeCasesOfTheRecords)
{
    ASSERT_TRUE(ImportLotusFile(At(Fixture("edge.wk1"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(Entered(0, 0), u"Total") << "the centred heading";
    EXPECT_EQ(Entered(1, 0), u"Name");
    EXPECT_EQ(Entered(2, 0), u"Value");
    EXPECT_EQ(Entered(0, 3), u"Total") << "the centred label";
    EXPECT_EQ(Entered(1, 1), u"Bob's") << "a label holding an apostrophe stays whole";
    EXPECT_EQ(Entered(2, 3), u"123");
    // Value gives NaN for a text, which shows the difference that the entered text "123" alone
    // would hide.
    EXPECT_TRUE(std::isnan(Value(2, 3))) << "a label that reads as a number stays a label";
    // 0x72: day number 36526 is 1 January 2000.
    EXPECT_EQ(Entered(0, 1), DateText(DateSerial(2000, 1, 1)));
    // Days 1, 60, 61: 1 January, 29 February (counted by Lotus, our 1
    // March would be a day early), 1 March 1900.
    EXPECT_EQ(Entered(0, 4), DateText(DateSerial(1900, 1, 1)));
    // Day 60 is a 29 February that 1900 did not have. It falls on the same date as day 61, so two
    // different day numbers give one result here.
    EXPECT_EQ(Entered(0, 5), DateText(DateSerial(1900, 3, 1)));
    EXPECT_EQ(Entered(0, 6), DateText(DateSerial(1900, 3, 1)));
    EXPECT_EQ(Entered(1, 3), TimeText(0.75));
    // 0x02 keeps the whole number, shown with 2 decimals; 0xFF and 0x71
    // with automatic decimals.
    EXPECT_EQ(Value(2, 1), 3.14159);
    EXPECT_EQ(Decimals(2, 1), 2);
    EXPECT_EQ(Value(2, 2), 3.14159);
    EXPECT_EQ(Value(0, 2), 1.23456789);
    EXPECT_EQ(Value(1, 2), -7.0);
    EXPECT_EQ(Decimals(1, 2), 0);
    // COLW1 1 and 50 are limited to 2 and 30; WINDOW1's default width 12
    // and default format 0x04.
    EXPECT_EQ(GetColumnWidth(0), 2);
    EXPECT_EQ(GetColumnWidth(1), 30);
    EXPECT_EQ(GetColumnWidth(2), 14);
    // Formulas compiled from their texts.
    const std::vector<uint8_t> code = CodeOf(2, 7);
    ASSERT_FALSE(code.empty());
    EXPECT_NE(code[0], kTextConstant) << "2*3 compiles";
    // The cell is entered without "=" and reads back in the same form, so the text alone does not
    // prove that it compiled; the code byte above does.
    EXPECT_EQ(Entered(2, 7), u"2*3");
    // A formula opening with a reference gets a "+" in front, without which
    // the cell store would read no reference at the first character and
    // keep the text.
    EXPECT_EQ(Entered(3, 7), u"+C4+$A$8");
    const std::vector<uint8_t> sum = CodeOf(3, 7);
    ASSERT_FALSE(sum.empty());
    EXPECT_NE(sum[0], kTextConstant) << "+C4+$A$8 compiles";
    EXPECT_EQ(Entered(4, 7), u"SUM($A$1:$A$2)");
    // The formula without its end keeps its cached value; CALL with
    // trailing bytes translates what it can; the records after each, and
    // after a record cut inside its cached value, land where they belong.
    EXPECT_EQ(Value(0, 8), 6.5);
    EXPECT_EQ(Value(1, 8), 42.0);
    EXPECT_EQ(Value(2, 8), 9.0);
    EXPECT_EQ(Value(3, 8), 43.0);
    EXPECT_TRUE(Entered(4, 8).empty());
    EXPECT_EQ(Value(0, 9), 44.0);
    // No record may have landed below the last intended row, which would happen if a damaged one
    // were taken for a cell position.
    EXPECT_EQ(LastUsedRow, 9);
}

// The list functions of lists.wk1 compile and give the values LibreOffice
// and ssconvert read from the same file (their committed csv); AVG is
// listed by its other name.
TEST_F(LotusFile, TheListFunctionsGiveThePeersValues)
{
    // The values are computed and not read from the file's cached results, so the formula machine
    // must be connected before the import.
    ConnectFormulaMachine();
    SetFormulaMachineSheet(WorksheetMachineSheet());
    ASSERT_TRUE(ImportLotusFile(At(Fixture("lists.wk1"))));
    const std::u16string texts[] = {u"SUM(A1:A5)",           u"AVERAGE($A$1:$A$5)", u"MIN($A$1:$A$5)",
                                    u"MAX($A$1:$A$5)",       u"COUNT($A$1:$A$5)",
                                    u"SUM($A$1:$A$2,$A$4,10)", u"MAX($A$1:$A$5)-MIN($A$1:$A$5)"};
    for (int32_t r = 1; r <= 7; ++r) EXPECT_EQ(Entered(1, r), texts[r - 1]) << r;
    for (const char* peer : {"lists_libreoffice.csv", "lists_ssconvert.csv"}) {
        const std::string csv = qvtest::ReadFile(Fixture(peer));
        std::vector<std::string> lines;
        size_t start = 0;
        // Only lines closed by a line end are taken. The count asserted next, a heading and seven
        // rows, would also catch a peer file that lost its last line end.
        for (size_t end; (end = csv.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(csv.substr(start, end - start));
        ASSERT_EQ(lines.size(), 8u) << peer;
        for (int32_t r = 1; r <= 7; ++r) {
            const std::string& line = lines[static_cast<size_t>(r)];
            // Reads the number after the first comma and stops at the first character that is not
            // part of it. The comparison is exact, since both sides compute the same doubles.
            const double expected = std::stod(line.substr(line.find(',') + 1));
            EXPECT_EQ(Value(1, r), expected) << peer << " row " << r;
        }
    }
}

// Builds a whole file in memory for each case: the opening record, the window record, one number
// and the end record. Each record starts with a two-byte type and a two-byte length, low byte
// first.
TEST_F(LotusFile, TheDefaultsOfWindowOne)
{
    struct Case {
        uint8_t format;
        int8_t decimals;
    } const cases[] = {{0x04, 4}, {0x0F, 10}};
    // 0x04 gives 4 decimals. 0x0F would be 15 and comes out as 10, so the reader limits what the
    // file asks for.
    for (const Case& c : cases) {
        std::vector<uint8_t> file = Bytes({0, 0, 2, 0, 4, 4, 7, 0, 32, 0});
        std::vector<uint8_t> window(32, 0);
        // Within the 32 bytes of the record, offset 4 holds the default format and offset 6 the
        // default column width; the rest stays zero.
        window[4] = c.format;
        window[6] = 12;
        Append(file, window);
        // Type 14 with 13 bytes: the format byte, column 0, row 1 and then the eight bytes of the
        // double, 5 + 8 in all.
        Append(file, Bytes({14, 0, 13, 0, 0xFF, 0, 0, 1, 0}));
        const double value = 1.0 / 3.0;
        uint8_t raw[8];
        std::memcpy(raw, &value, 8);
        file.insert(file.end(), raw, raw + 8);
        Append(file, Bytes({1, 0, 0, 0}));
        const std::string path = Path("window.wk1");
        qvtest::WriteFile(path, std::string(file.begin(), file.end()));
        ASSERT_TRUE(ImportLotusFile(At(path)));
        EXPECT_EQ(StoreDefaultDecimals, c.decimals) << int(c.format);
        EXPECT_EQ(StoreDefaultColumnWidth, 12);
    }
}

// A file that stops before its end record is refused as a whole, even though its records could be
// staged. The old cells stay because nothing reaches the sheet before the commit.
TEST_F(LotusFile, AFileWithoutItsEndChangesNothing)
{
    Text(0, 0, u"kept");
    Number(0, 1, 5.0);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    EXPECT_FALSE(ImportLotusFile(At(Fixture("no_eof.wk1"))));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the damaged-file message";
    EXPECT_EQ(Entered(0, 0), u"kept");
    EXPECT_EQ(Value(0, 1), 5.0);
}

// Every cut of the edge file is read within its bytes and refused.
TEST_F(LotusFile, CutFilesAreReadWithinTheirBytes)
{
    const std::string whole = qvtest::ReadFile(Fixture("edge.wk1"));
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        // Each cut gets a buffer of exactly its own length. A read beyond it then leaves the
        // allocation, where a memory checker can notice it, instead of hitting the remaining bytes
        // of the file.
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + ptrdiff_t(cut));
        ImportStage* stage = CreateImportStage();
        ASSERT_NE(stage, nullptr);
        bool complete = true;
        // The return value and `complete` say different things: staging worked, but the end record
        // was not found. The caller must look at both before it commits.
        EXPECT_TRUE(StageLotusImport(bytes.data(), bytes.size(), stage, complete));
        EXPECT_FALSE(complete) << cut;
        // The stage is not committed, so it has to be released here in every round.
        DiscardImportStage(stage);
    }
}

// The format counts a 29 February 1900, so its numbers are shifted by one from day 61 on. Days 60
// and 61 both give 1 March 1900.
TEST_F(LotusFile, DayNumbersBothWays)
{
    struct Case {
        double day;
        double serial;
    } const cases[] = {
        {1, DateSerial(1900, 1, 1)}, {59, DateSerial(1900, 2, 28)}, {60, DateSerial(1900, 3, 1)}, // the 29 February Lotus counts
        {61, DateSerial(1900, 3, 1)}, {36526, DateSerial(2000, 1, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LotusDayToSerial(c.day), c.serial) << c.day;
        double back = 0;
        ASSERT_TRUE(SerialToLotusDay(c.serial, back));
        // 1 March goes back to 61, so day 60 cannot return to itself and is left out of the way
        // back.
        if (c.day != 60) {
            EXPECT_EQ(back, c.day) << "day " << c.day;
        }
    }
    double day = 0;
    // Dates before 1 January 1900 have no day number; the function says so by returning false, and
    // the export then has to write something else.
    EXPECT_FALSE(SerialToLotusDay(DateSerial(1899, 12, 31), day));
}

// Compares the file byte for byte, so that a change in the order, the lengths or the format bytes
// of the records is noticed.
TEST_F(LotusFile, TheExportWritesTheRecordsInOrder)
{
    SetColumnAlignment(0, kAlignLeft);
    SetColumnAlignment(1, kAlignCentre);
    Text(0, 0, u"A");
    Text(1, 0, u"B");
    Text(2, 0, u"C");
    Number(0, 1, 2.0);
    const std::string path = Path("out.wk1");
    ASSERT_TRUE(ExportLotusFile(At(path)));
    const std::string bytes = qvtest::ReadFile(path);
    // The lengths are given with each piece because the literals contain zero bytes, at which a
    // plain string would end. After the opening record comes the used range, columns 0 to 2 and
    // rows 0 to 1, then three labels, one number and the end record. The sign before each label
    // follows its column: ' for left, ^ for centred and " where no alignment was set.
    const std::string expected = std::string("\x00\x00\x02\x00\x04\x04", 6) +
                                 std::string("\x06\x00\x08\x00\x00\x00\x00\x00\x02\x00\x01\x00", 12) +
                                 std::string("\x0F\x00\x08\x00\x00\x00\x00\x00\x00'A\x00", 12) +
                                 std::string("\x0F\x00\x08\x00\x00\x01\x00\x00\x00^B\x00", 12) +
                                 std::string("\x0F\x00\x08\x00\x00\x02\x00\x00\x00\"C\x00", 12) +
                                 std::string("\x0E\x00\x0D\x00\x71\x00\x00\x01\x00", 9) +
                                 std::string("\x00\x00\x00\x00\x00\x00\x00\x40", 8) +
                                 std::string("\x01\x00\x00\x00", 4);
    EXPECT_EQ(bytes, expected);
}

// Writes a sheet and reads it back, with values picked to lose something easily: long fractions,
// very small and very large numbers, a date the format cannot count, and a letter outside ASCII.
TEST_F(LotusFile, OurExportsReadBackTheSameCells)
{
    Text(0, 0, u"x");
    Text(1, 0, u"when");
    Text(2, 0, u"at");
    Text(3, 0, u"name");
    SetColumnType(1, kColumnDate);
    SetColumnType(2, kColumnTime);
    // Two decimals limit only the display. The values below are compared with == and must come
    // back with all their digits.
    SetColumnDecimals(0, 2);
    const double numbers[] = {3.14159, 0.1 + 0.2, 1e-12, 1e300, -2.5};
    for (int32_t r = 0; r < 5; ++r) Number(0, r + 1, numbers[r]);
    Number(1, 1, DateSerial(2000, 1, 1));
    Number(1, 2, DateSerial(1900, 1, 1));
    Number(1, 3, DateSerial(1850, 6, 1));
    Number(2, 1, 0.75);
    Text(3, 1, u"Zürich");
    const std::string path = Path("round.wk1");
    ASSERT_TRUE(ExportLotusFile(At(path)));
    // Empties the sheet first, so that cells found afterwards can only come from the file.
    ClearWorksheet(true);
    ASSERT_TRUE(ImportLotusFile(At(path)));
    for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(Value(0, r + 1), numbers[r]) << r;
    EXPECT_EQ(Decimals(0, 1), 2) << "the column's decimals";
    EXPECT_EQ(Entered(1, 1), DateText(DateSerial(2000, 1, 1)));
    EXPECT_EQ(Entered(1, 2), DateText(DateSerial(1900, 1, 1)));
    EXPECT_EQ(Entered(1, 3), DateText(DateSerial(1850, 6, 1))) << "before 1900: the display text";
    EXPECT_EQ(Entered(2, 1), TimeText(0.75));
    EXPECT_EQ(Entered(3, 1), u"Zürich");
    EXPECT_EQ(Entered(3, 0), u"name");
}

// One sheet written under "en-US" and "de-DE" number settings gives the
// same bytes, the committed own_sheet.wk1, which reads back to the same
// cells under either. LibreOffice and ssconvert read that file to the
// committed own_sheet_libreoffice.csv and own_sheet_ssconvert.csv (neither
// writes WK1 itself); their values are ours, dates and times as dates and
// times.
class OwnLotusFile : public LotusFile {
protected:
    // Static and free of settings of its own, so that the same sheet can be filled under either
    // locale.
    static void FillSheet()
    {
        Text(0, 0, u"name");
        Text(1, 0, u"weight");
        Text(2, 0, u"day");
        Text(3, 0, u"at");
        SetColumnType(2, kColumnDate);
        SetColumnType(3, kColumnTime);
        const std::u16string names[] = {u"Anna", u"Bob", u"Zürich"};
        for (int32_t r = 0; r < 3; ++r) {
            Text(0, r + 1, names[r]);
            Number(1, r + 1, kWeights[r]);
            Number(2, r + 1, kDays[r]);
            Number(3, r + 1, kTimes[r]);
        }
    }
    // 0.1 + 0.2 is not exactly 0.3 and -1e-12 would vanish under rounding, so either one shows
    // whether the number passed through a shortened text.
    static constexpr double kWeights[] = {72.5, 0.1 + 0.2, -1e-12};
    static constexpr double kTimes[] = {0.75, 0.5, 0.0};
    // 1 March 1900 is the first date after the extra day of the format, where a shift by one would
    // show first.
    inline static const double kDays[] = {DateSerial(2000, 1, 1), DateSerial(1900, 3, 1), DateSerial(2024, 2, 29)};
};

TEST_F(OwnLotusFile, IsTheCommittedFileAndReadsBackUnderEitherLocale)
{
    for (const WCHAR decimal : {u'.', u','}) {
        // A new store for each round, so the second locale does not start with column types or
        // defaults that the first round's import left.
        FreeWorksheetStore();
        InitWorksheetStore();
        UseLocale(decimal, decimal == u'.' ? u',' : u'.', decimal == u'.' ? u',' : u';');
        FillSheet();
        ASSERT_TRUE(ExportLotusFile(At(Path("own_sheet.wk1"))));
        // Compared with the committed file in both rounds. The decimal symbol of the user must not
        // reach the file, where numbers are stored in binary.
        EXPECT_EQ(qvtest::ReadFile(Path("own_sheet.wk1")), qvtest::ReadFile(Fixture("own_sheet.wk1")))
            << "decimal " << char(decimal);
        ClearWorksheet(true);
        // Reads the committed file and not the one just written, so the reader is tested even if
        // the writer's comparison failed.
        ASSERT_TRUE(ImportLotusFile(At(Fixture("own_sheet.wk1"))));
        for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(Value(1, r), kWeights[r - 1]) << "bit for bit, row " << r;
        EXPECT_EQ(Entered(0, 3), u"Zürich");
        for (int32_t r = 1; r <= 3; ++r) {
            EXPECT_EQ(Entered(2, r), DateText(kDays[r - 1])) << r;
            EXPECT_EQ(Entered(3, r), TimeText(kTimes[r - 1])) << r;
        }
    }
}

// Splits at each comma without regard to quotes, which is enough for files whose fields hold no
// commas. The part after the last comma is added after the loop, so "a," gives two fields, the
// second one empty. A last line without its line end is not read.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    const std::string csv = qvtest::ReadFile(path);
    size_t start = 0;
    for (size_t end; (end = csv.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> fields;
        const std::string line = csv.substr(start, end - start);
        size_t from = 0;
        for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
            fields.push_back(line.substr(from, comma - from));
        fields.push_back(line.substr(from));
        rows.push_back(fields);
    }
    return rows;
}

// The peers take the labels' bytes in a character set of their own, so the
// one label outside ASCII is left out; LibreOffice shows dates as
// MM/DD/YYYY and times as hh:mm:ss AM/PM, ssconvert dates as YYYY/MM/DD
// and the times as day fractions.
TEST_F(OwnLotusFile, PeersReadTheSheetWeWrote)
{
    struct Peer {
        const char* file;
        bool monthFirst;
        // Selects how the time column is read: true for a clock time with AM or PM, false for a
        // fraction of a day.
        bool clockTimes;
    } const peers[] = {{"own_sheet_libreoffice.csv", true, true}, {"own_sheet_ssconvert.csv", false, false}};
    for (const Peer& peer : peers) {
        const std::vector<std::vector<std::string>> rows = ReadCsv(Fixture(peer.file));
        ASSERT_EQ(rows.size(), 4u) << peer.file;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"name", "weight", "day", "at"})) << peer.file;
        EXPECT_EQ(rows[1][0], "Anna");
        EXPECT_EQ(rows[2][0], "Bob");
        for (size_t r = 1; r <= 3; ++r) {
            ASSERT_EQ(rows[r].size(), 4u) << peer.file;
            // A tolerance is needed because the peers print the number as decimal text, which may
            // drop the last digits.
            EXPECT_NEAR(std::stod(rows[r][1]), kWeights[r - 1], 1e-15) << peer.file << " row " << r;
            int a = 0, b = 0, c = 0;
            ASSERT_EQ(std::sscanf(rows[r][2].c_str(), "%d/%d/%d", &a, &b, &c), 3);
            // The three parts were read in the order in which they stand, so the year is c in a
            // month-first date and a in a year-first one.
            const double day = peer.monthFirst ? DateSerial(c, a, b) : DateSerial(a, b, c);
            EXPECT_EQ(day, kDays[r - 1]) << peer.file << " row " << r;
            double time = 0;
            if (peer.clockTimes) {
                int h = 0, m = 0, sec = 0;
                // Two characters of "AM" or "PM" and the closing zero, matching the %2s that fills
                // it.
                char half[3] = {};
                ASSERT_EQ(std::sscanf(rows[r][3].c_str(), "%d:%d:%d %2s", &h, &m, &sec, half), 4);
                // The hour is taken modulo 12 before the afternoon is added. 06:00:00 PM gives (6
                // + 12) / 24 = 0.75, 12:00:00 PM gives 12 / 24 = 0.5, and 12:00:00 AM gives 0
                // instead of 0.5.
                time = ((h % 12) + (half[0] == 'P' ? 12 : 0) + m / 60.0 + sec / 3600.0) / 24.0;
            } else {
                time = std::stod(rows[r][3]);
            }
            EXPECT_EQ(time, kTimes[r - 1]) << peer.file << " row " << r;
        }
    }
}

TEST_F(LotusFile, ASheetLargerThanTheFormatIsRefused)
{
    // Rows count from 0, so kLotusRows is the first row that the format has no place for; a single
    // cell there is enough to refuse the sheet.
    Number(0, kLotusRows, 1.0);
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    const std::string path = Path("big.wk1");
    EXPECT_FALSE(ExportLotusFile(At(path)));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u);
    EXPECT_EQ(qvtest::ReadFile(path), "");
    // Only the .keep file from SetUp may be left. This also rules out a temporary file, which
    // reading the target path alone would not show.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 1)
        << "no file made";
}

// The old file must survive a failure in either step, while the data is written and while the file
// is replaced.
TEST_F(LotusFile, AFailedWriteOrReplaceKeepsTheOldFile)
{
    Text(0, 0, u"x");
    Number(0, 1, 1.0);
    const std::string path = Path("old.wk1");
    qvtest::WriteFile(path, "the old file");
    for (const UINT call : {QV_FAULT_WRITEFILE, QV_FAULT_MOVEFILEEX}) {
        QvFailFileCall(call, 1);
        QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
        QvAnswerPress(IDOK);
        EXPECT_FALSE(ExportLotusFile(At(path)));
        // Switched off before the file is read back, so the fault is limited to the export itself.
        QvFailFileCall(call, 0);
        EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the failure was shown";
        EXPECT_EQ(qvtest::ReadFile(path), "the old file");
    }
}

// A character that the code page lacks does not stop the export: the file is written with "?" in
// its place, and a message tells the user that something was lost.
TEST_F(LotusFile, CharactersTheCodePageLacksAreCounted)
{
    ASSERT_TRUE(QvSetAnsiCodePage(28591)); // ISO 8859-1: no euro sign
    Text(0, 0, u"price");
    Text(0, 1, u"5 €");
    Text(0, 2, u"ü");
    QvAnswerDialog(QV_DIALOG_MESSAGE_BOX);
    QvAnswerPress(IDOK);
    const std::string path = Path("euro.wk1");
    ASSERT_TRUE(ExportLotusFile(At(path)));
    EXPECT_EQ(QvPendingDialogAnswers(), 0u) << "the export says cells lost characters";
    const std::string bytes = qvtest::ReadFile(path);
    // The length 5 takes in the label sign, the text "5 ?" and the closing zero, so the match
    // covers the whole label and not just part of one.
    EXPECT_NE(bytes.find(std::string("\"5 ?\0", 5)), std::string::npos);
    // ü exists in this code page as the single byte FC, so that cell is written without loss.
    EXPECT_NE(bytes.find(std::string("\"\xFC\0", 3)), std::string::npos);
}

TEST_F(LotusFile, TheDispatchOpensAWorksheet)
{
    // The table of file formats is shared by the whole program. It is copied before the module
    // enters its two functions and put back at the end, so other tests find it as it was.
    const DataFileFormats saved = GetDataFileFormats();
    InitLotusFileModule();
    EXPECT_EQ(GetDataFileFormats().ImportLotusFile, &ImportLotusFile);
    EXPECT_EQ(GetDataFileFormats().ExportLotusFile, &ExportLotusFile);
    SetDataFileFormats(saved);
}

} // namespace
