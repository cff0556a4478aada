/*
 * Checks that compiled formula code can be turned back into text, mostly by a round trip: compile
 * a text, list the code, and compile the listing again to the same bytes. Code written by hand
 * covers forms that typing does not readily give, such as old operand codes, cut records and
 * malformed bytes, for which the listing is the text "+ERR". Code holds neither the separator nor
 * the decimal symbol, and relative references are held as offsets, so a listing depends on the
 * locale in use and on the cell it is made for. Both must therefore be chosen before List is
 * called.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/base/date_time.h"
#include "app/formula/function_names.h"
#include "listing_fixture.h"

namespace compiler_test {
namespace {

// Texts as typed (in the "." and "," locale) that list back as typed.
const char16_t* const kCanonical[] = {
    u"=1+2", u"1+2", u"2+3*4", u"(2+3)*4", u"1 + 2", u"= A1 +  2", u"1\u3000+2",
    u"\"ab\"", u"'it\"s'", u"2&*3&/4", u"1<>2", u"1<=2", u"1>=2", u"1<2", u"1>2", u"1=2",
    u"1 OR 0", u"1 AND 0", u"-3", u"+3", u"2^-3", u"2^3^2", u"12", u"40000", u"1.50", u"0.250",
    u"1.5E+3", u"2E-3", u"3i", u"2.5i", u"=A1", u"=$A$1", u"=A$1", u"=$XFD$1048575",
    u"=B2[1,2]", u"=SUM(A1:B3)", u"=SUM(A1)", u"SUM(Weight:Height)", u"Weight[2]",
    u"SIN(1)", u"ATAN2(1,2)", u"E()", u"PI()", u"EPS()", u"ROW", u"COLUMN", u"TRUE", u"FALSE",
    u"ROW()", u"=ROW()+1", u"(COLUMN())", u"ROW(5)", u"IF(1,2,3)", u"VPERCRANKR(1,2)",
    u"CBIND(1,2,3)", u"INDEX(M,1,2)", u"TRIMMEANLOW(1,2,A1:A3)", u"SVD(M,U,V)", u"EIG(M)",
    u"INFO(DECIMALSYMBOL)", u"INFO(PCNAME)", u"INFO(PATH)", u"INFO(1+2)", u"{1,2|3,4}", u"{Weight,Height}",
    u"{A1:A3}", u"SCRIPT{a=1;}", u"x[1,2]", u"x[,2]", u"f()", u"h(2)", u"g(1,2)",
    u"=AVERAGE(A1:A3)*2", u"=IF(A1>2,\"big\",'small')", u"=SUM(A1:A3,5,B1)/COUNT(A1:A3)",
    u"CONVERT(1,\"km\",\"mi\")", u"=VAVERAGE(Weight,Height>2)", u"ROW()*COLUMN()",
    u"=SUM(1, A1 : B3 ,2)", u"=COUNTS( A1:B3)", u"SVD(M, U , V)",
};

// Equality is exact, blanks included, so a text fits the table only in the spelling the listing
// itself uses; "=avg(A1:A3)" would come back as "=AVERAGE(A1:A3)" and fail.
TEST_F(ListingTest, TypedTextsListBackAsTypedInBothLocales)
{
  for (Locale locale : {Locale::Point, Locale::Comma}) {
    UseLocale(locale);
    for (const char16_t* typed : kCanonical) {
        const std::u16string text = Localise(typed, locale);
        SCOPED_TRACE(Narrow(text));
        const Compiled first = Compile(text);
        // ASSERT ends the whole test here, since listing the literal of a failed text would say
        // nothing about formulas.
        ASSERT_TRUE(first.ok);
        EXPECT_EQ(List(first.code), text);
        // Compiling the listing gives the same code again.
        EXPECT_EQ(Compile(List(first.code)).code, first.code);
    }
  }
}

// Listed for another cell, the text compiled in that cell gives the same
// code: relative references keep their offsets.
TEST_F(ListingTest, ListingForAnotherCellCompilesThereToTheSameCode)
{
    for (Locale locale : {Locale::Point, Locale::Comma}) {
        UseLocale(locale);
        for (const char16_t* typed : kCanonical) {
            const std::u16string text = Localise(typed, locale);
            SCOPED_TRACE(Narrow(text));
            const Compiled first = Compile(text, 0, 1, 2);
            ASSERT_TRUE(first.ok);
            // Compiled in B2 and listed for E7, "=A1" keeps its offsets -1 and -1 and reads "=D6";
            // compiling that in E7 gives -1 and -1 again. Compiling the listing in B2 instead
            // would change the offsets.
            const std::u16string there = List(first.code, 4, 7);
            EXPECT_EQ(Compile(there, 0, 4, 7).code, first.code);
        }
    }
}

// Every function name the compiler knows, called with as many arguments as
// it takes, lists in its fixed form and compiles back to the same code.
TEST_F(ListingTest, EveryFunctionNameRoundTrips)
{
    for (Locale locale : {Locale::Point, Locale::Comma}) {
        UseLocale(locale);
        const char16_t separator = locale == Locale::Point ? u',' : u';';
        for (const FunctionName& entry : FunctionNameTable) {
            // The code below can only complete a name with "A1" arguments and a closing bracket,
            // and these kinds are not written that way; "&X", for one, is an operand only in macro
            // mode.
            if (entry.Kind == Family::Macro || entry.Kind == Family::ScriptBlock ||
                entry.Kind == Family::VariableX)
                continue;
            // The table's text already contains the opening bracket where there is one, so only
            // arguments and the closing bracket are added.
            std::u16string text = entry.Text;
            int32_t arguments = 0;
            switch (entry.Kind) {
            case Family::Fixed: arguments = entry.First; break;
            case Family::RangeArguments:
                // Only the size of First counts, not its sign: First -2 with Second 1 gives 2 + 1
                // - 1 = 2 arguments.
                arguments = (entry.First < 0 ? -entry.First : entry.First) + entry.Second - 1;
                // These two also have a form with the matrix alone. Their further arguments must
                // be names of variables, so "A1" could not stand there.
                if (entry.Page == 2 && (entry.Code == kCodeEigen || entry.Code == kCodeSingularValues))
                    arguments = 1;
                break;
            case Family::List: arguments = entry.First; break;
            case Family::Aggregate: arguments = entry.First + 1; break;
            // Constants and matrix literals finish their text here and leave arguments at 0, so
            // the bracket step after the loop does not close them twice.
            case Family::Constant: text += u")"; break;
            case Family::MatrixLiteral: text += u"1}"; break;
            default: break;
            }
            for (int32_t i = 0; i < arguments; ++i) {
                if (i > 0) text += separator;
                text += u"A1";
            }
            // A list function without arguments still needs its bracket, as in "E()". Other kinds
            // with no arguments are either closed already or taken as they stand.
            if (arguments > 0 || (entry.Kind == Family::List && entry.First == 0)) text += u")";
            // "A1" is read as a cell reference only in a text that begins with "=", so this has to
            // come before compiling.
            text = u"=" + text;
            SCOPED_TRACE(Narrow(text));
            const Compiled first = Compile(text);
            ASSERT_TRUE(first.ok);
            const std::u16string listed = List(first.code);
            // An error listing would also fail the next check, but this one shows at once that
            // listing was the step that failed.
            EXPECT_NE(listed, u"+ERR");
            EXPECT_EQ(Compile(listed).code, first.code);
        }
    }
}

// Several spellings share one code, and the code does not record which was typed, so the listing
// has one fixed form for each: SYS( and INFO( both compile to 160 and list as INFO(.
TEST_F(ListingTest, OtherSpellingsListInTheFixedForm)
{
    EXPECT_EQ(List(Compile(u"=avg(A1:A3)").code), u"=AVERAGE(A1:A3)");
    EXPECT_EQ(List(Compile(u"=SYS(pcname)").code), u"=INFO(PCNAME)");
    EXPECT_EQ(List(Compile(u"rnd(1)").code), u"RAND(1)");
    EXPECT_EQ(List(Compile(u"1\u22122").code), u"1-2");
    EXPECT_EQ(List(Compile(u"1=<2").code), u"1<=2");
    // A plain number as the argument of INFO( is listed as the fact's name.
    EXPECT_EQ(List(Compile(u"INFO(12)").code), u"INFO(PATH)");
    UseLocale(Locale::Comma);
    // Typed with "," between arguments, listed with the separator now in use.
    UseLocale(Locale::Point);
    const Bytes code = Compile(u"=IF(1,2,3)").code;
    UseLocale(Locale::Comma);
    // The code has only 25 between arguments; which character that becomes is decided while
    // listing.
    EXPECT_EQ(List(code), u"=IF(1;2;3)");
}

TEST_F(ListingTest, RelativeReferencesFollowTheListedCell)
{
    // From C3, A1 is 2 columns and 2 rows back, and B$2 is 1 column back with row 2 fixed. For D4
    // that gives column 3 - 2 = 1 and row 4 - 2 = 2, so B2, and then C$2.
    const Bytes code = Compile(u"=A1+B$2", 0, 2, 3).code; // typed in C3
    EXPECT_EQ(List(code, 2, 3), u"=A1+B$2");
    EXPECT_EQ(List(code, 3, 4), u"=B2+C$2"); // listed for D4
    // Moved off the sheet: column 16384 or a negative row.
    EXPECT_EQ(List(Compile(u"=A1", 0, 2, 3).code, 2, 1), u"+ERR");
    // Row 0 is the heading row and a valid target: 2 - 2 = 0 lists as A0, while one row higher the
    // result is -1 and an error.
    EXPECT_EQ(List(Compile(u"=A1", 0, 2, 3).code, 2, 2), u"=A0");
    // Column 16383 is the last one, XFD, so an offset of 1 from there leaves the sheet.
    EXPECT_EQ(List(Code({30, Ref(0, 1, 0), 0}), 16383, 2), u"+ERR");
    EXPECT_EQ(List(Code({30, 206, I16(16384), 0})), u"+ERR");
    EXPECT_EQ(List(Code({30, 206, I16(2), 0})), u"=C");
}

struct ListingRow {
    const char* What;
    Bytes Code;
    int32_t Column;
    // Null means that the loop only lists the code; the result is compared after it, where the
    // expected text can be computed.
    const char16_t* Expected;
};

TEST_F(ListingTest, ListingCases)
{
    std::u16string text300(300, u'x');
    std::u16string text263(263, u'y');
    Bytes long300 = Code({250, Chars(text300), 0, 0});
    Bytes long263 = Code({250, Chars(text263), 0, 0});
    // Some rows show rules that are easy to break. A cut aggregate is given its closing bracket,
    // while a cut IF is not. The codes for ROW() and COLUMN() without argument may lack their own
    // 22, so in "(COLUMN())" the single 22 closes the outer bracket. Code 205 stores values with
    // 16384 added and 0x8000 marking absolute: 16384 - 1 means one back, which from B2 gives A1. A
    // column variable without a heading falls back to a cell: column 5 becomes F2.
    const ListingRow rows[] = {
        {"empty", {0}, 1, u""},
        {"no bytes", {}, 1, u""},
        {"blanks", Code({30, 20, Ref(0, -1, -1), 20, 10, 20, 20, Int(2), 0}), 1, u"= A1 +  2"},
        {"ideographic blank", Code({Int(1), 23, 10, Int(2), 0}), 1, u"1\u3000+2"},
        {"direction marks", Code({Int(1), 226, 227, 228, 10, Int(2), 0}), 1,
         u"1\u202C\u202D\u202E+2"},
        {"8-bit literal in formula", Code({201, 0xE9, 'a', 0, 0}), 1, u"\"\u00E9a\""},
        {"8-bit apostrophes", Code({202, 'a', 0, 0}), 1, u"'a'"},
        {"complex", Code({200, 1, Real(2.5), 239, 0}), 1, u"2.5i"},
        {"exponent", Code({209, 1, Real(1.5), I16(-3), 0}), 1, u"1.5E-3"},
        {"exponent zero", Code({209, 0, Real(2.0), I16(0), 0}), 1, u"2E+0"},
        {"int32", Code({203, I32(-40000), 0}), 1, u"-40000"},
        {"old real", Code({199, 2, Real(1.25), 0}), 1, u"1.25"},
        {"date column", Code({200, 0, Real(40000.0), 0}), 8, nullptr},
        {"bad date", Code({200, 0, Real(-5.0), 0}), 8, u"+ERR"},
        {"info name", Code({160, 204, I16(100), 22, 0}), 1, u"INFO(TICKCOUNT)"},
        {"info unnamed", Code({160, 204, I16(99), 22, 0}), 1, u"INFO(99)"},
        {"info expression", Code({160, Int(1), 10, Int(2), 22, 0}), 1, u"INFO(1+2)"},
        {"cut aggregate", Code({30, 60, 232, Ref(0, -1, -1), 0}), 1, u"=SUM(A1)"},
        {"cut IF", Code({30, 39, Int(1), 25, Int(2), 0}), 1, u"=IF(1,2"},
        {"cut second page aggregate", Code({220, 101, 233, Int(1), 0}), 1, u"MEDIAN(1)"},
        {"ROW()+1", Code({30, 220, 89, 10, Int(1), 0}), 1, u"=ROW()+1"},
        {"(COLUMN())", Code({21, 220, 90, 22, 0}), 1, u"(COLUMN())"},
        {"ROW() blank", Code({220, 89, 20, 10, 20, Int(1), 0}), 1, u"ROW() + 1"},
        {"ROW(+1)", Code({220, 89, 15, Int(1), 22, 0}), 1, u"ROW(+1)"},
        {"column variable without heading", Code({28, 204, I16(5), 22, 0}), 1, u"F2"},
        {"column variable index", Code({28, 204, I16(3), 22, 31, Int(2), 33, 0}), 1, u"Weight[2]"},
        {"old column number", Code({27, 0, I16(0), 0, 0, I16(3), 0, 0}), 1, u"Weight"},
        {"old column number error", Code({27, 0, I16(1), 0, 0, I16(3), 0, 0}), 1, u"+ERR"},
        {"old reference", Code({205, I16(16384 + 0x8000), I16(16384 + 0x8000 + 1), 0}), 1,
         u"=$A$1"},
        {"old reference relative", Code({205, I16(16384 - 1), I16(16384 - 1), 0}), 1, u"=A1"},
        {"short reference", Code({207, 3, I16(2), I16(7), 0}), 1, u"=$C$7"},
        {"script", Code({231, 0, 3, Chars(u"{a}"), 0}), 1, u"SCRIPT{a}"},
        {"UTF-16 text of 300 is cut", long300, 1, nullptr},
        {"UTF-16 text of 263 is whole", long263, 1, nullptr},
        {"literal stops at its zero", Code({250, Chars(u"ab"), 0, 0, Chars(u"cd"), 0, 0}), 1, u"ab"},
        {"8-bit literal text", Code({255, 'h', 'i', 0, 0}), 1, u"hi"},
    };
    for (const ListingRow& row : rows) {
        SCOPED_TRACE(row.What);
        const std::u16string got = List(row.Code, row.Column);
        if (row.Expected != nullptr) {
            EXPECT_EQ(got, row.Expected);
        }
    }
    // A literal text that is too long is cut to its first 263 characters, unlike a formula, which
    // becomes "+ERR".
    EXPECT_EQ(List(long300), text300.substr(0, 263));
    EXPECT_EQ(List(long263), text263);
    WCHAR date[64];
    FormatDate(40000.0, date);
    // The expected date comes from FormatDate, so the test holds whatever date format is in use.
    // The same code in column 1 lists as a plain number: the column decides, not the code.
    EXPECT_EQ(List(Code({200, 0, Real(40000.0), 0}), 8), std::u16string(WideView(date).view()));
    EXPECT_EQ(List(Code({200, 0, Real(40000.0), 0}), 1), u"40000");
}

TEST_F(ListingTest, HeadingsAreTextsOfTheirKind)
{
    EXPECT_EQ(List(Code({250, Chars(u"Weight"), 0, 0}), 1, 0), u"Weight");
    EXPECT_EQ(List(Code({254, 'a', 'b', 0}), 1, 0), u"ab");
    // In row 0 a text with code 221 lists without the quotation marks it would have in a formula.
    EXPECT_EQ(List(Code({221, Chars(u"q"), 0, 0}), 1, 0), u"q");
    EXPECT_EQ(List(Code({0}), 1, 0), u"");
}

TEST_F(ListingTest, ListingsLongerThanTheOutputAreErrors)
{
    // 131 times "1+" and "1": 263 characters fit, one more does not.
    std::u16string fits;
    for (int i = 0; i < 131; ++i) fits += u"1+";
    fits += u"1";
    Bytes code;
    for (int i = 0; i < 131; ++i) code = Code({code, Int(1), 10});
    EXPECT_EQ(List(Code({code, Int(1), 0})), fits);
    // 11 needs two digits where 1 needed one, which makes 264 characters.
    EXPECT_EQ(List(Code({code, Int(11), 0})), u"+ERR");
    // A small output: the error text, never a part of the formula.
    EXPECT_EQ(List(Compile(u"=1+2+3").code, 1, 2, 5), u"+ERR");
    // With room for 5, a literal is cut to 4 characters and the closing zero; part of a text is
    // acceptable, part of a formula would be a different formula.
    EXPECT_EQ(List(Code({250, Chars(u"abcdef"), 0, 0}), 1, 2, 5), u"abcd");
}

TEST_F(ListingTest, MalformedCodeListsAsError)
{
    // Each case goes wrong after a valid 30, so some of the text could already have been written;
    // the result must still be "+ERR" alone, without the part listed before the fault.
    const Bytes cases[] = {
        Code({30, 204, 1}),                     // operand past the length
        Code({30, Int(1), 10}),                 // no operand after the operator, no end
        Code({30, 99, 0}),                      // a code without a name
        Code({30, 220, 60 - 40, 0}),            // second page without a name
        Code({30, Int(1), 22, 0}),              // a closing bracket at the top
        Code({30, 221, 'a', 0}),                // text without its zero character
        Code({30, 29, I16(50), Chars(u"ab"), 0}), // name longer than the code
        Code({30, 28, 205, I16(1), 22, 0}),     // column group without its 204
    };
    for (const Bytes& code : cases) {
        SCOPED_TRACE(testing::PrintToString(code));
        EXPECT_EQ(List(code), u"+ERR");
    }
    // A length beyond the capacity.
    const Bytes code = Compile(u"=1+2").code;
    WCHAR out[kFormulaListingCapacity];
    // Called directly so that length and capacity can disagree. The length claims one byte more
    // than the vector holds, so it has to be refused by comparing the two numbers, not by reading
    // on.
    FormulaCodeToText(1, 2, static_cast<uint16_t>(code.size() + 1), code.data(),
                      static_cast<uint32_t>(code.size()), out);
    EXPECT_EQ(std::u16string(WideView(out).view()), u"+ERR");
}

} // namespace
} // namespace compiler_test
