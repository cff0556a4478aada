#include "app/formula/system_functions.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/date_time.h"
#include "app/base/environment.h"
#include "app/base/module_exit.h"
#include "app/base/number_format.h"
#include "app/base/program_folders.h"
#include "app/base/program_version.h"
#include "app/base/service_record.h"
#include "app/base/shell_folders.h"
#include "app/base/small_utilities.h"
#include "app/formula/builtin_variables.h"
#include "app/formula/code_reader.h"
#include "app/formula/formula_code.h"
#include "app/formula/formula_compiler.h"
#include "app/formula/formula_sheet.h"
#include "app/formula/machine_services.h"
#include "app/formula/math_error.h"
#include "app/formula/random_numbers.h"
#include "app/formula/value_stack.h"
#include "mathlib/complex.h"
#include "platform/core.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "support/file_io.h"
#include "support/system_utils.h"

namespace {

constinit ServiceRecord<SystemInfoServices> gServicesRecord;
constinit const SystemInfoServices& gServices = gServicesRecord.Get();

// The names SYS(2054) handed out; each file exists until the program ends.
std::vector<std::u16string>& TempFiles()
{
    static std::vector<std::u16string> files;
    return files;
}
bool gExitRegistered = false;

void PushTextOf(const char16_t* text, uint32_t capacity)
{
    PushText(WideView(text, capacity));
}

void PushAscii(const char* text)
{
    WCHAR wide[kVmTextCapacity];
    uint32_t n = 0;
    for (; text[n] != 0 && n < kVmTextCapacity - 1; ++n) wide[n] = static_cast<unsigned char>(text[n]);
    wide[n] = 0;
    PushTextOf(wide, kVmTextCapacity);
}

void PushCharacter(WCHAR c)
{
    const WCHAR text[2] = {c, 0};
    PushTextOf(text, 2);
}

void PushEmpty()
{
    PushText(WideView());
}

// The kernel's release as three numbers: "6.8.0-45-generic" gives 6.8.0.
// The system version the layer reports is the one the program's platform
// expects, not the kernel's.
void PushKernelRelease()
{
    DWORD major = 0, minor = 0, patch = 0;
    QvGetKernelRelease(&major, &minor, &patch);
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u", static_cast<unsigned>(major), static_cast<unsigned>(minor),
                  static_cast<unsigned>(patch));
    PushAscii(text);
}

// A platform answer of the form (size in units, buffer) into a text.
void PushSystemText(bool (*read)(WCHAR* buffer, DWORD size))
{
    WCHAR text[kVmTextCapacity] = {};
    if (!read(text, kVmTextCapacity)) text[0] = 0;
    text[kVmTextCapacity - 1] = 0;
    PushTextOf(text, kVmTextCapacity);
}

// The name the user's network connections are made under.
bool ReadUserName(WCHAR* buffer, DWORD size)
{
    return WNetGetUserW(nullptr, buffer, &size) == NO_ERROR;
}
bool ReadComputerName(WCHAR* buffer, DWORD size)
{
    return GetComputerNameW(buffer, &size) != FALSE;
}
bool ReadCurrentFolder(WCHAR* buffer, DWORD size)
{
    const DWORD n = GetCurrentDirectoryW(size, buffer);
    return n > 0 && n < size;
}
bool ReadTempFolder(WCHAR* buffer, DWORD size)
{
    const DWORD n = GetTempPathW(size, buffer);
    return n > 0 && n < size;
}

void PushSpecialFolder(int csidl)
{
    WCHAR text[kVmTextCapacity] = {};
    GetSpecialFolderPath(csidl, WideSpan(text, kVmTextCapacity));
    PushTextOf(text, kVmTextCapacity);
}

void PushScreenCapability(int index)
{
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        PushEmpty();
        return;
    }
    PushNumber(GetDeviceCaps(screen, index));
    ReleaseDC(nullptr, screen);
}

void PushNewTempFile()
{
    WCHAR name[MAX_PATH] = {};
    if (GetTempFile(name) == 0) {
        PushEmpty();
        return;
    }
    if (!gExitRegistered) {
        RegisterModuleExit(DeleteSystemInfoTempFiles);
        gExitRegistered = true;
    }
    const WideView view(name, MAX_PATH);
    TempFiles().emplace_back(view.view());
    PushText(view);
}

void PushApplicationText(int32_t code)
{
    WCHAR text[kVmTextCapacity] = {};
    if (gServices.ApplicationText == nullptr ||
        !gServices.ApplicationText(code, WideSpan(text, kVmTextCapacity)))
        text[0] = 0;
    text[kVmTextCapacity - 1] = 0;
    PushTextOf(text, kVmTextCapacity);
}

void PushApplicationNumber(int32_t code)
{
    double number = 0.0;
    if (gServices.ApplicationNumber != nullptr && gServices.ApplicationNumber(code, number))
        PushNumber(number);
    else
        PushEmpty();
}

void PushUsedExtent(int32_t (*extent)(), int32_t add)
{
    if (extent == nullptr) PushEmpty();
    else PushNumber(static_cast<double>(extent()) + add);
}

void PushColumnLetters(int32_t column)
{
    WCHAR text[kVmTextCapacity] = {};
    if (column >= 0 && column < kSheetColumns) ColumnIndexToLetters(column, WideSpan(text, kVmTextCapacity));
    PushTextOf(text, kVmTextCapacity);
}

// --- the handlers ---------------------------------------------------------

void OpSystemInfo(FormulaContext& context)
{
    EvaluateArguments(context, 1);
    VmOperand argument;
    argument.Pop();
    int32_t code = 0;
    if (argument.kind == kVmNumber) code = IntegerPartOf(argument.number);
    else if (argument.kind == kVmText) code = FindBuiltinVariable(argument.Text());
    PushSystemInfo(context, code);
}

void OpSystemMetrics(FormulaContext& context)
{
    EvaluateArguments(context, 1);
    // The pop refuses anything but a number within the 32-bit range.
    const int32_t index = PopInteger();
    if (!context.Ok()) {
        PushNumber(0.0);
        return;
    }
    PushNumber(GetSystemMetrics(index));
}

// A column given as a number, a heading or letters; -1 for none.
int32_t ColumnOfOperand(const VmOperand& operand)
{
    if (operand.kind == kVmNumber) {
        if (!(std::fabs(operand.number) <= 2147483647.0)) return -1;
        return IntegerPartOf(operand.number);
    }
    if (operand.kind != kVmText) return -1;
    const WideView text = operand.Text();
    const auto byName = GetFormulaCompilerServices().FindColumnByName;
    if (byName != nullptr) {
        const int32_t column = byName(text);
        if (column >= 0) return column;
    }
    const uint32_t n = text.length();
    if (n == 0) return -1;
    for (uint32_t i = 0; i < n; ++i) {
        const WCHAR c = text.at(i);
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return -1;
    }
    return ColumnLettersToIndex(text);
}

// CELL( and CELLVALUE(: the column, then the row.
void OpCell(FormulaContext& context)
{
    const bool value = context.reader.PeekQuiet() == 171;
    EvaluateArguments(context, 2);
    const int32_t row = PopInteger();
    VmOperand columnOperand;
    columnOperand.Pop();
    const int32_t column = ColumnOfOperand(columnOperand);
    if (!context.Ok()) {
        PushNumber(0.0);
        return;
    }
    if (!IsValidCellPosition(column, row)) {
        SetMathError(kMathCellOutsideSheet);
        FailWithZero(context);
        return;
    }
    const auto cellText = GetFormulaMachineSheet().GetCellText;
    WCHAR text[kVmTextCapacity] = {};
    if (value) {
        double number = 0.0;
        const bool isNumber = FetchCellValue(context, column, row, number, WideSpan(text, kVmTextCapacity));
        if (!context.Ok()) {
            PushNumber(0.0);
            return;
        }
        if (isNumber) {
            PushNumber(number);
            return;
        }
    }
    if (cellText == nullptr) {
        FailWithZero(context);
        return;
    }
    text[0] = 0;
    cellText(column, row, WideSpan(text, kVmTextCapacity));
    text[kVmTextCapacity - 1] = 0;
    PushTextOf(text, kVmTextCapacity);
}

// ROW( and COLUMN(: of the current cell, or of a cell reference.
void OpRowColumn(FormulaContext& context)
{
    FormulaCodeReader& r = context.reader;
    const bool wantRow = r.PeekQuiet() == 89;
    r.Byte();
    if (IsEmptyListCall(r)) {
        const int32_t column = context.column == 17000 ? 0 : context.column;
        PushNumber(wantRow ? context.row : column);
        return;
    }
    const uint32_t start = r.Position();
    int32_t column = 0, row = 0;
    const bool reference = ReadRefOrNumberArgument(context, column, row);
    if (!reference || r.Position() == start) {
        // A number literal was pushed; anything else is read to be dropped.
        if (reference) EvaluateExpression(context);
        VmOperand dropped;
        dropped.Pop();
        FailWithZero(context);
        return;
    }
    if (r.AtEnd() || r.PeekQuiet() != fc::kCloseBracket) context.Fail();
    else r.Byte();
    PushNumber(context.Ok() ? (wantRow ? row : column) : 0.0);
}

void OpValueTest(FormulaContext& context)
{
    const uint8_t op = context.reader.PeekQuiet();
    EvaluateArguments(context, 1);
    VmOperand x;
    x.Pop();
    bool result = false;
    if (op == 168) result = x.kind == kVmNumber;
    else if (op == 169) result = x.kind != kVmNumber;
    else result = x.Empty();
    PushNumber(result ? 1.0 : 0.0);
}

void OpComplexConstructor(FormulaContext& context)
{
    FormulaCodeReader& r = context.reader;
    const uint8_t op = r.PeekQuiet();
    if (op == 187) {
        r.Byte();
        ComplexNumber z;
        z.re = RandomUniform();
        z.im = RandomUniform();
        PushComplex(z);
        return;
    }
    EvaluateArguments(context, 2);
    const double second = PopNumber();
    const double first = PopNumber();
    if (!context.Ok()) {
        PushNumber(0.0);
        return;
    }
    ComplexNumber z{first, second};
    if (op == 184) {
        double w[2] = {0.0, 0.0};
        if (cPolar(first, second, w) == 0 || !std::isfinite(w[0]) || !std::isfinite(w[1])) {
            FailWithZero(context);
            return;
        }
        z = {w[0], w[1]};
    }
    PushComplex(z);
}

} // namespace

void SetSystemInfoServices(const SystemInfoServices& services) { gServicesRecord.Set(services); }
const SystemInfoServices& GetSystemInfoServices() { return gServicesRecord.Get(); }
bool IsSystemInfoServicesFilled() { return gServicesRecord.IsFilled(); }

void PushSystemInfo(FormulaContext& context, int32_t code)
{
    const FormulaMachineSheet& sheet = GetFormulaMachineSheet();
    switch (code) {
    case -1: PushNumber(2.0); break;
    case 1:
    case 10: PushTextOf(ProgramVersionText, 16); break;
    case 2:
    case 20: PushKernelRelease(); break;
    case 4:
    case 40: PushSystemText(ReadUserName); break;
    case 5:
    case 50: PushNumber(64.0); break;
    case 6:
    case 60: PushNumber(IsWow64Proc()); break;
    // There is no .NET Framework on this system.
    case 7:
    case 70: PushNumber(0.0); break;
    case 11:
    case 100: PushNumber(static_cast<double>(GetTickCount())); break;
    case 12: PushSystemText(ReadCurrentFolder); break;
    case 13: {
        WCHAR folder[kVmTextCapacity] = {};
        GetProgramFolder(WideSpan(folder, kVmTextCapacity));
        PushTextOf(folder, kVmTextCapacity);
        break;
    }
    case 14: PushSystemText(ReadComputerName); break;
    case 15: PushSystemText(ReadTempFolder); break;
    case 16: PushCharacter(NumberFormat.DecimalSymbol); break;
    case 17: PushCharacter(NumberFormat.ListSeparator); break;
    case 1031: PushNumber(ProgramVersionNumber); break;
    case 1055: PushNumber(IsDebuggerPresent() ? 1.0 : 0.0); break;
    case 1070: PushNumber(RunningUnderWine ? 1.0 : 0.0); break;
    case 1071: PushTextOf(WineVersion, 32); break;
    case 1100: PushNumber(GetTodaySerial()); break;
    case 1160: PushNumber(kSheetColumns); break;
    case 1170: PushNumber(kSheetRows); break;
    case 1200: PushUsedExtent(sheet.LastUsedColumn, 1); break;
    case 1210: PushUsedExtent(sheet.LastUsedRow, 0); break;
    case 1220: PushColumnLetters(context.column); break;
    case 1320: PushNumber(kNameCapacity); break;
    case 1330: PushNumber(kPathCapacity); break;
    case 1642: PushCharacter(NumberFormat.ThousandsSeparator); break;
    case 1064:
    case 1810:
    case 1820:
    case 1830:
    case 1840:
    case 1880:
    case 1890:
    case 1900:
    case 1960:
    case 1970:
    case 1975:
    case 1980:
    case 1990:
    case 2000: PushApplicationText(code); break;
    case 1048:
    case 1066:
    case 1080:
    case 2520:
    case 2530: PushApplicationNumber(code); break;
    case 2054: PushNewTempFile(); break;
    case 2280: {
        const auto generation = GetFormulaSheetServices().GetChangeGeneration;
        if (generation == nullptr) PushEmpty();
        else PushNumber(static_cast<double>(generation()));
        break;
    }
    case 2290: PushNumber(CellsInEvaluationCount); break;
    case 2300: PushNumber(StackNodeCount()); break;
    case 2620: PushScreenCapability(BITSPIXEL); break;
    case 3000: PushScreenCapability(HORZRES); break;
    case 3001: PushScreenCapability(HORZSIZE); break;
    case 3002: PushScreenCapability(VERTRES); break;
    case 3003: PushScreenCapability(VERTSIZE); break;
    case 3560: PushNumber(65535.0); break;
    case 3570: PushNumber(4294967295.0); break;
    case 3572: PushNumber(2147483647.0); break;
    case 3573: PushNumber(std::sqrt(DBL_MAX)); break;
    case 3580: PushNumber(255.0); break;
    case 3590:
    case 3600: PushNumber(8.0); break;
    case 3595: PushNumber(2.0); break;
    case 4000: PushSpecialFolder(26); break;
    case 4001: PushSpecialFolder(40); break;
    case 4002: PushSpecialFolder(5); break;
    case 4010: PushSpecialFolder(20); break;
    default: PushEmpty(); break;
    }
}

void DeleteSystemInfoTempFiles()
{
    for (const std::u16string& name : TempFiles()) DeleteFileW(name.c_str());
    TempFiles().clear();
    // Once the exit steps have run the list no longer holds this one; a
    // file made after that registers it again.
    gExitRegistered = false;
}

uint32_t SystemInfoTempFileCount()
{
    return static_cast<uint32_t>(TempFiles().size());
}

void RegisterSystemFunctions()
{
    RegisterFormulaOperation(false, 160, OpSystemInfo);
    RegisterFormulaOperation(false, 122, OpSystemMetrics);
    RegisterFormulaOperation(false, 162, OpCell);
    RegisterFormulaOperation(false, 171, OpCell);
    for (uint8_t op : {uint8_t(168), uint8_t(169), uint8_t(170)})
        RegisterFormulaOperation(false, op, OpValueTest);
    RegisterFormulaOperation(true, 89, OpRowColumn);
    RegisterFormulaOperation(true, 90, OpRowColumn);
    for (uint8_t op : {uint8_t(180), uint8_t(184), uint8_t(187)})
        RegisterFormulaOperation(true, op, OpComplexConstructor);
}
