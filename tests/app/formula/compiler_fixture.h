// A compiler with a small fake worksheet and script around it, the two
// number locales, and the byte builders the expected code is written with.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/environment.h"
#include "app/base/number_format.h"
#include "app/formula/compiler_state.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/model_parameters.h"

namespace compiler_test {

using Bytes = std::vector<uint8_t>;

// One piece of expected code: a byte or a run of bytes.
struct Piece {
    Bytes bytes;
    Piece(int byte) : bytes{static_cast<uint8_t>(byte)} {}
    Piece(Bytes run) : bytes(std::move(run)) {}
};

inline Bytes Code(std::initializer_list<Piece> pieces)
{
    Bytes out;
    for (const Piece& p : pieces) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    return out;
}
inline Bytes I16(int32_t v) { return {uint8_t(v), uint8_t(uint32_t(v) >> 8)}; }
inline Bytes I32(int32_t v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
inline Bytes Real(double v)
{
    const auto bits = std::bit_cast<uint64_t>(v);
    Bytes out;
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
    return out;
}
inline Bytes Chars(std::u16string_view text)
{
    Bytes out;
    for (char16_t c : text) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}
// 204 and a 16-bit integer.
inline Bytes Int(int32_t v) { return Code({204, I16(v)}); }
// 208 and the packed reference.
inline Bytes Ref(int flags, int32_t column, int32_t row)
{
    return Code({208, flags, I16(column), I32(row)});
}
inline Bytes Name(int code, std::u16string_view name)
{
    return Code({code, I16(int32_t(name.size())), Chars(name)});
}
// The record of a text that failed: the literal text and a closing zero.
inline Bytes Literal(std::u16string_view text) { return Code({250, Chars(text), 0, 0, 0}); }

// "." with "," between arguments, or "," with ";": texts are written in the
// first and turned into the second.
enum class Locale { Point, Comma };
inline std::u16string Localise(std::u16string_view text, Locale locale)
{
    std::u16string out(text);
    if (locale == Locale::Comma)
        for (char16_t& c : out) c = c == u'.' ? u',' : c == u',' ? u';' : c;
    return out;
}

struct Compiled {
    bool ok;
    Bytes code;
};

class CompilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = NumberFormat;
        savedServices_ = GetFormulaCompilerServices();
        UseLocale(Locale::Point);
        UseFullWidthBracketOption(false);
        SetFormulaCompilerServices({FindScriptVariable, IsValidVariableName, FindUserFunction,
                                    FormulaX, GetColumnType, FindColumnByName, CleanHeadingName});
        ResetModelParameterTable();
        for (MacroText m : {MacroText::X, MacroText::Y, MacroText::Filter})
            SetMacroText(m, std::u16string_view());
    }
    void TearDown() override
    {
        NumberFormat = saved_;
        SetFormulaCompilerServices(savedServices_);
        UseFullWidthBracketOption(false);
    }

    // The ini option as the start-up step reads it.
    static void UseFullWidthBracketOption(bool on)
    {
        AcceptFullWidthBrackets = on;
        InitIdentifierTerminators();
    }

    static void UseLocale(Locale locale)
    {
        NumberFormat.DecimalSymbol = locale == Locale::Point ? u'.' : u',';
        NumberFormat.ListSeparator = locale == Locale::Point ? u',' : u';';
    }

    // Compiles in cell B2 unless told otherwise.
    static Compiled Compile(std::u16string_view text, uint32_t mode = 0, int32_t column = 1,
                            int32_t row = 2)
    {
        uint8_t code[kFormulaCodeCapacity + 16];
        for (uint8_t& b : code) b = 0xCC;
        uint16_t length = 0;
        const bool ok = CompileFormula(mode, column, row, WideView(text), code,
                                       kFormulaCodeCapacity, length);
        EXPECT_LE(length, kFormulaCodeCapacity);
        for (uint32_t i = kFormulaCodeCapacity; i < sizeof code; ++i) EXPECT_EQ(code[i], 0xCC);
        return {ok, Bytes(code, code + length)};
    }

    // Workspace variables A, B, M, U, V, a, b and x; user functions f (no
    // parameter), h (one) and g (two); columns Weight (3) and Height (4);
    // column 7 holds texts, 8 dates, 9 times, 10 dates with times.
    static bool FindScriptVariable(WideView name)
    {
        for (std::u16string_view known : {u"A", u"B", u"M", u"U", u"V", u"a", u"b", u"x"})
            if (name.view() == known) return true;
        return false;
    }
    static bool IsValidVariableName(WideView name)
    {
        if (name.length() == 0) return false;
        for (char16_t c : name.view())
            if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
        return true;
    }
    static bool FindUserFunction(WideView name, uint8_t& parameters)
    {
        const std::u16string_view n = name.view();
        if (n == u"f") parameters = 0;
        else if (n == u"h") parameters = 1;
        else if (n == u"g") parameters = 2;
        else return false;
        return true;
    }
    static double FormulaX() { return 0.0; }
    static int32_t GetColumnType(int32_t column)
    {
        return column >= 7 && column <= 10 ? column - 6 : 0;
    }
    static int32_t FindColumnByName(WideView name)
    {
        if (name.view() == u"Weight") return 3;
        if (name.view() == u"Height") return 4;
        return -1;
    }

private:
    NumberFormatSettings saved_{};
    FormulaCompilerServices savedServices_{};
};

} // namespace compiler_test
