// The properties of a worksheet column: display width, decimals, text
// style, data type, alignment, the expression last used to fill it, and a
// column formula that gives a value to every empty cell of the column in
// the used rows. A column without a record behaves as if it had the
// store's defaults.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"

// Column data types.
constexpr uint8_t kColumnGeneral = 0;
constexpr uint8_t kColumnText = 1;
constexpr uint8_t kColumnDate = 2;
constexpr uint8_t kColumnTime = 3;
constexpr uint8_t kColumnDateTime = 4;
// Alignment codes.
constexpr uint8_t kAlignRight = 0;
constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignCentre = 2;

constexpr int32_t kMaxShownColumnWidth = 80;

struct ColumnProperties {
    int16_t width;        // <= 0: the store's default
    int8_t decimals;      // negative (stored as 255): the store's default
    uint8_t style;        // bold, italic, underline at the AttributeWord's bits
    uint8_t dataType;
    uint8_t alignment;
    WCHAR* fillExpression; // owned, or nil
    uint32_t fillCapacity;
    uint8_t* formula;      // owned code, or nil
    uint16_t formulaLength;
};

bool EnsureColumnProperties(int32_t column);
void FreeColumnProperties(int32_t column);
// Frees a record and what it owns without touching the modified flags.
void DiscardColumnPropertiesRecord(ColumnProperties*& record);

void SetColumnWidth(int32_t column, int16_t width);
int32_t GetColumnWidth(int32_t column);
void SetColumnDecimals(int32_t column, int8_t decimals);
int8_t GetColumnDecimals(int32_t column);
void SetColumnFlags(int32_t column, uint8_t style);
bool GetColumnFlags(int32_t column, uint8_t& style);
void SetColumnType(int32_t column, uint8_t type);
uint8_t GetColumnType(int32_t column);
void SetColumnAlignment(int32_t column, uint8_t alignment);
uint8_t GetColumnAlignment(int32_t column);
void SetColumnFillFormula(int32_t column, WideView text);
void GetColumnFillFormula(int32_t column, WideSpan text);
void StoreColumnFormulaCode(int32_t column, const uint8_t* code, uint16_t length);
// code must hold kCellRecordCodeCapacity bytes.
bool GetColumnFormulaCode(int32_t column, uint8_t* code, uint16_t& length);
void SetColumnFormula(int32_t column, WideView text);
bool GetColumnFormulaText(int32_t column, WideSpan text);
bool HasColumnFormula(int32_t column);
