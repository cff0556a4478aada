#include "app/procedures/calculators/calculator_inputs.h"

#include <cmath>

#include "app/base/dialog_values.h"
#include "app/base/input_alerts.h"
#include "app/base/number_format.h"
#include "app/document/procedure_options.h"
#include "lang/resource_ids.h"

namespace {

CalculatorSettings g_settings{};

constexpr uint8_t kOneToNBit = 1;
constexpr uint8_t kOrientationBit = 2;

// The stream tags of the remembered block.
constexpr uint16_t kUsedTag = 4860;
constexpr uint16_t kKindTag = 4870;
constexpr uint16_t kTableTag = 4880;
constexpr uint16_t kFirstValueTag = 4890; // ValueA..ValueF and item 7044, every 10
constexpr uint16_t kItem7044Tag = 4950;
constexpr uint16_t kCountATag = 4961;
constexpr uint16_t kCountBTag = 4962;
constexpr uint16_t kKappaWeightsTag = 4970;
constexpr uint16_t kKappaWeightedTag = 4980;
constexpr uint16_t kNntTag = 4990;
constexpr uint16_t kTableOptionTag = 5000;
constexpr uint16_t kOneToNTag = 5010;

bool Bit(uint8_t bit) { return g_settings.calculatorValue && (*g_settings.calculatorValue & bit) != 0; }
void SetBit(uint8_t bit, bool on)
{
    if (!g_settings.calculatorValue) return;
    *g_settings.calculatorValue = static_cast<uint8_t>(on ? (*g_settings.calculatorValue | bit)
                                                          : (*g_settings.calculatorValue & ~bit));
}

bool Refuse(HWND dialog, int32_t item, int32_t alert)
{
    AlertDialogItem(dialog, item, alert, item);
    return false;
}

} // namespace

void SetCalculatorSettings(const CalculatorSettings& settings) { g_settings = settings; }

bool CalcNntOption() { return g_settings.numberNeededToTreat && *g_settings.numberNeededToTreat != 0; }
void SetCalcNntOption(bool on)
{
    if (g_settings.numberNeededToTreat) *g_settings.numberNeededToTreat = on ? 1 : 0;
}
bool CalcKappaWeightedOption() { return g_settings.kappaWeighted && *g_settings.kappaWeighted != 0; }
void SetCalcKappaWeightedOption(bool on)
{
    if (g_settings.kappaWeighted) *g_settings.kappaWeighted = on ? 1 : 0;
}
int32_t CalcKappaWeights() { return g_settings.kappaWeights ? *g_settings.kappaWeights : 0; }
void SetCalcKappaWeights(int32_t weights)
{
    if (g_settings.kappaWeights) *g_settings.kappaWeights = static_cast<uint16_t>(weights);
}
bool CalcOneToNOption() { return Bit(kOneToNBit); }
void SetCalcOneToNOption(bool on) { SetBit(kOneToNBit, on); }
bool CalcDiagnosticOrientation() { return Bit(kOrientationBit); }
void SetCalcDiagnosticOrientation(bool on) { SetBit(kOrientationBit, on); }

int32_t IntegerPartOfSize(double n)
{
    if (std::isnan(n)) return 0;
    if (n >= 2147483647.0) return 2147483647;
    if (n <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(n);
}

bool InputsPassChecks(HWND dialog, std::initializer_list<InputCheck> checks)
{
    for (const InputCheck& check : checks) {
        if (!check.bad) continue;
        AlertDialogItem(dialog, check.item, check.alert, check.item);
        return false;
    }
    return true;
}

bool ReadCalculatorReal(HWND dialog, int32_t item, int32_t alert, double& value, int32_t& decimals)
{
    decimals = 0;
    if (!GetDialogItemReal(dialog, item, value) || !std::isfinite(value) || std::fabs(value) >= kMissingReal) {
        value = kMissingReal;
        return Refuse(dialog, item, alert);
    }
    decimals = DecimalsTyped;
    return true;
}

bool ReadCalculatorCount(HWND dialog, int32_t item, int32_t& count)
{
    count = kMissingInteger;
    if (IsDialogItemEmpty(dialog, item)) return Refuse(dialog, item, 232);
    double value = 0.0;
    if (!GetDialogItemReal(dialog, item, value) || !std::isfinite(value) || std::fabs(value) >= kMissingReal)
        return Refuse(dialog, item, 240);
    if (value < 0.0) return Refuse(dialog, item, 236);
    if (value != std::floor(value)) return Refuse(dialog, item, 237);
    // Converting a count beyond the 32-bit range would be undefined.
    if (value > 2147483647.0) return Refuse(dialog, item, IDS_CALC_COUNT_TOO_LARGE);
    count = static_cast<int32_t>(value);
    return true;
}

bool ReadCalculatorCountTable(HWND dialog, const int32_t* items, int32_t cells, int32_t* counts)
{
    int64_t total = 0;
    for (int32_t i = 0; i < cells; ++i) {
        if (!ReadCalculatorCount(dialog, items[i], counts[i])) return false;
        total += counts[i];
        if (total > 2147483647) return Refuse(dialog, items[i], IDS_CALC_COUNT_TOO_LARGE);
    }
    return true;
}

bool ReadCalculatorTableCell(HWND dialog, int32_t item, double& value)
{
    if (!GetDialogItemReal(dialog, item, value) || !std::isfinite(value) || value < 0.0 ||
        value != std::floor(value) || value >= 2147483647.0) {
        value = kMissingReal;
        return Refuse(dialog, item, 258);
    }
    return true;
}

RememberedCalculatorInputs ReadRememberedCalculatorInputs()
{
    const uint8_t* record = ProcedureOptions;
    RememberedCalculatorInputs r{};
    r.used = GetOptionByte(record, kUsedTag);
    r.kind = GetOptionInt(record, kKindTag);
    for (int32_t i = 0; i < 6; ++i) r.values[i] = GetOptionReal(record, static_cast<uint16_t>(kFirstValueTag + 10 * i));
    r.item7044 = GetOptionReal(record, kItem7044Tag);
    r.countA = GetOptionInt(record, kCountATag);
    r.countB = GetOptionInt(record, kCountBTag);
    r.kappaWeights = GetOptionInt(record, kKappaWeightsTag);
    r.kappaWeighted = GetOptionByte(record, kKappaWeightedTag);
    r.numberNeededToTreat = GetOptionByte(record, kNntTag);
    r.tableOption = GetOptionByte(record, kTableOptionTag);
    r.oneToN = GetOptionByte(record, kOneToNTag);
    return r;
}

void WriteRememberedCalculatorInputs(const RememberedCalculatorInputs& r)
{
    uint8_t* record = ProcedureOptions;
    SetOptionByte(record, kUsedTag, r.used);
    SetOptionInt(record, kKindTag, r.kind);
    for (int32_t i = 0; i < 6; ++i) SetOptionReal(record, static_cast<uint16_t>(kFirstValueTag + 10 * i), r.values[i]);
    SetOptionReal(record, kItem7044Tag, r.item7044);
    SetOptionInt(record, kCountATag, r.countA);
    SetOptionInt(record, kCountBTag, r.countB);
    SetOptionInt(record, kKappaWeightsTag, r.kappaWeights);
    SetOptionByte(record, kKappaWeightedTag, r.kappaWeighted);
    SetOptionByte(record, kNntTag, r.numberNeededToTreat);
    SetOptionByte(record, kTableOptionTag, r.tableOption);
    SetOptionByte(record, kOneToNTag, r.oneToN);
}

double RememberedTableCell(int32_t row, int32_t column)
{
    if (row < 0 || row >= kRememberedTableRows || column < 0 || column >= kRememberedTableColumns) return kMissingReal;
    return GetOptionReal(ProcedureOptions, kTableTag, static_cast<uint32_t>(row * kRememberedTableColumns + column));
}

void SetRememberedTableCell(int32_t row, int32_t column, double value)
{
    if (row < 0 || row >= kRememberedTableRows || column < 0 || column >= kRememberedTableColumns) return;
    SetOptionReal(ProcedureOptions, kTableTag, value, static_cast<uint32_t>(row * kRememberedTableColumns + column));
}

void RememberTypedTable(HWND dialog, int32_t firstItem, int32_t rows, int32_t columns, int32_t itemsPerRow)
{
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            double value = kMissingReal;
            if (!GetDialogItemReal(dialog, firstItem + r * itemsPerRow + c, value) || !std::isfinite(value))
                value = kMissingReal;
            SetRememberedTableCell(r, c, value);
        }
}
