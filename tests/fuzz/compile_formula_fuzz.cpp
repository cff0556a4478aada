// Formula text as users type it, in cells, scripts and models: any UTF-16
// text, mode, owning cell and locale must compile or fail with a code and a
// position, never write past the 529-byte record, and a failed text must
// be kept as its literal.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/environment.h"
#include "app/base/number_format.h"
#include "app/formula/compiler_state.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/model_parameters.h"

namespace {

bool FakeScriptVariable(WideView name) { return name.view() == u"a" || name.view() == u"M"; }
bool FakeValidName(WideView name) { return name.length() > 0 && name.at(0) >= u'A'; }
bool FakeUserFunction(WideView name, uint8_t& parameters)
{
    parameters = static_cast<uint8_t>(name.length() % 3);
    return name.view() == u"f" || name.view() == u"gg" || name.view() == u"hhh";
}
double FakeX() { return 0.0; }
int32_t FakeColumnType(int32_t column) { return column >= 0 ? column % 5 : 0; }
int32_t FakeColumnByName(WideView name) { return name.view() == u"Weight" ? 3 : -1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) return 0;
    // Byte 0: mode (bits 0-2), the comma locale (bit 3), full-width
    // brackets as name characters (bit 4). Bytes 1 and 2: the owning
    // column and row, offset so that -1 (no cell) and the heading row occur.
    const uint32_t mode = data[0] & 7u;
    NumberFormat = (data[0] & 8) ? NumberFormatSettings{u',', 0, u';'}
                                 : NumberFormatSettings{u'.', 0, u','};
    AcceptFullWidthBrackets = (data[0] & 16) != 0;
    InitIdentifierTerminators();
    const int32_t column = static_cast<int32_t>(data[1]) - 1;
    const int32_t row = static_cast<int32_t>(data[2]) - 1;
    SetFormulaCompilerServices({FakeScriptVariable, FakeValidName, FakeUserFunction, FakeX,
                                FakeColumnType, FakeColumnByName, CleanHeadingName});

    const size_t units = (size - 3) / 2;
    std::vector<WCHAR> text(units + 1, 0);
    if (units) memcpy(text.data(), data + 3, units * 2);
    const WideView view(text.data(), static_cast<uint32_t>(units));
    // The text is its own macro, so that expansion meets macros in macros.
    SetMacroText(MacroText::X, view);
    SetMacroText(MacroText::Y, std::u16string_view(u"&Y+&X"));
    ResetModelParameterTable();

    std::vector<uint8_t> code(kFormulaCodeCapacity);
    uint16_t length = 0;
    const bool ok = CompileFormula(mode, column, row, view, code.data(), kFormulaCodeCapacity, length);
    if (length == 0 || length > kFormulaCodeCapacity) abort();
    if (ok && CompileError.Failed) abort();
    if (!ok) {
        if (!CompileError.Failed || CompileError.Number < 1 || CompileError.Number > 21) abort();
        if (code[0] != fc::kLiteralText) abort();
    }
    if (ModelParameterCount() > static_cast<int32_t>(kModelParameterSlots)) abort();
    return 0;
}
