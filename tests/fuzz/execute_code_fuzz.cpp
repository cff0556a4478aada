// Formula code as documents and the clipboard hand it over: any bytes run
// by the formula machine, with its whole function library, on a small fake
// sheet of numbers, texts, a matrix and a complex value must end, read
// nothing outside the record and leave the value stack where it was. A
// range may name the whole sheet: after a few thousand cells the fake user
// presses Esc, as a person would, and again after as many more (a code may
// run several whole-sheet walks, one after the other), so such an input
// ends quickly. A code the straight-line steps take is run both with them
// and by the evaluator alone, from the same state: the two must agree bit
// for bit, maths error state included.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/long_operation.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_evaluation.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/function_library.h"
#include "app/formula/machine_services.h"
#include "app/formula/math_error.h"
#include "app/formula/numeric_program.h"
#include "app/formula/system_functions.h"
#include "app/formula/value_stack.h"
#include "platform/core.h"
#include "platform/user.h"

namespace {

int gDepth = 0;
int gReads = 0;

// Counts a cell read; each read that passes a budget presses Esc.
void CountRead()
{
    if (++gReads % 20000 == 0) PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
}

uint8_t FakeCell(int32_t column, int32_t row, bool& excluded, double& value, WideSpan text)
{
    CountRead();
    excluded = column == 4 && row == 4;
    switch ((column + row) % 5) {
    case 0:
        value = column * 0.5 - row;
        return 1;
    case 1:
        CopyString(text, std::u16string_view(u"abc"));
        return 2;
    case 2: {
        FreeMatrixValue(&VmResultMatrix);
        VmResultMatrix = NewRealMatrixValue(2, 3, column + 1.0);
        return VmResultMatrix != nullptr ? 3 : 0;
    }
    case 3:
        VmResultComplex = {1.0, -2.0};
        return 4;
    default:
        // A cell whose own formula runs: the entry below nests.
        if (gDepth > 3) return 0;
        {
            ++gDepth;
            static const uint8_t code[] = {204, 2, 0, 12, 204, 3, 0};
            WCHAR inner[264];
            const bool ok = EvaluateNumber(row, sizeof code, code, sizeof code, value, WideSpan(inner, 264));
            --gDepth;
            return ok ? 1 : 0;
        }
    }
}
// The number cells of the fake sheet, read as a formula reads them.
bool FakePeek(int32_t column, int32_t row, double& value)
{
    if ((column + row) % 5 != 0 || (column == 4 && row == 4) || row == 0) return false;
    value = column * 0.5 - row;
    return true;
}
void FakePeekMany(int32_t column, int32_t firstRow, uint32_t count, double* values, uint8_t* numbers)
{
    for (uint32_t i = 0; i < count; ++i)
        numbers[i] = FakePeek(column, firstRow + static_cast<int32_t>(i), values[i]) ? 1 : 0;
}

struct Outcome {
    uint8_t kind;
    uint64_t bits;
    std::u16string text;
    bool ok;
    int32_t code;
    bool excluded;
    bool operator!=(const Outcome& o) const
    {
        return kind != o.kind || bits != o.bits || text != o.text || ok != o.ok || code != o.code ||
               excluded != o.excluded;
    }
};

Outcome RunBothWays(bool steps, int32_t column, int32_t row, const std::vector<uint8_t>& code, int start)
{
    EnableNumericPrograms(steps);
    ClearMathError();
    if (start == 1) SetMathError(kMathPowerFailed);
    bool excluded = false;
    double number = 0.0;
    WCHAR text[264] = {};
    const uint16_t length = static_cast<uint16_t>(code.size());
    Outcome o{};
    o.kind = ExecuteFormulaCode(column, row, code.data(), length, length, excluded, number, WideSpan(text, 264));
    std::memcpy(&o.bits, &number, sizeof number);
    if (o.kind != 1 && o.kind != 0) o.bits = 0;
    o.text = WideView(text, 264).view();
    o.ok = IsMathOk();
    o.code = GetMathErrorCode();
    o.excluded = excluded;
    EnableNumericPrograms(true);
    return o;
}

bool FakeRecalculate(int32_t, int32_t, double& value)
{
    CountRead();
    value = 1.0;
    return true;
}
void FakeText(int32_t, int32_t, WideSpan text) { text.terminate(0); }
int32_t FakeUsed() { return 9; }
int32_t FakeColumnType(int32_t column) { return column == 7 ? 1 : 0; }
void FakeHeading(int32_t, WideSpan heading) { heading.terminate(0); }
uint64_t FakeGeneration() { return 3; }

ScriptVariable gVariable{};
ScriptVariable* FakeFind(WideView name) { return name.length() == 1 ? &gVariable : nullptr; }
void FakeClear(ScriptVariable* v) { v->state = 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes 0-1 the column (low 4 bits used), 2 the row; the rest is the
    // code, in a record of exactly its size.
    if (size < 3) return 0;
    static bool ready = false;
    if (!ready) {
        InitFormulaMachineModule();
        RegisterFormulaFunctions();
        InitLongOperationModule();
        SetFormulaMachineSheet({FakeCell, FakeRecalculate, FakeText, FakeUsed, FakeUsed, FakePeek, FakePeekMany});
        SetFormulaSheetServices({FakeColumnType, FakeHeading, FakeGeneration});
        SetScriptVariableServices({FakeFind, FakeClear});
        gVariable.number = 2.0;
        gVariable.linkedColumn = kScriptVariableUnlinked;
        ready = true;
    }
    const int32_t column = static_cast<int32_t>(data[0] & 15) - 1;
    const int32_t row = data[2];
    std::vector<uint8_t> code(data + 3, data + size);
    if (code.size() > kFormulaCodeCapacity) code.resize(kFormulaCodeCapacity);
    const uint16_t length = static_cast<uint16_t>(code.size());
    const uint32_t before = StackDepth();
    bool excluded = false;
    double number = 0.0;
    WCHAR text[264];
    ClearMathError();
    const uint8_t kind = ExecuteFormulaCode(column, row, code.data(), length, length, excluded,
                                            number, WideSpan(text, 264));
    if (kind > 4 || StackDepth() != before) abort();
    EvaluateCondition(row, length, code.data(), length);
    if (StackDepth() != 0) abort();
    // Only a code the steps take: it calls nothing random and walks no
    // range, so both runs meet the same sheet.
    if (NumericProgramFor(code.data(), length, length).usable) {
        for (int start = 0; start < 2; ++start)
            if (RunBothWays(false, column, row, code, start) != RunBothWays(true, column, row, code, start)) abort();
    }
    MSG pending;
    while (PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) {
    }
    LongOperation.CancelRequested = false;
    gReads = 0;
    // SYS(2054) makes a file each time; the program's exit would delete them.
    DeleteSystemInfoTempFiles();
    return 0;
}
