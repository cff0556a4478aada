/*
 * Moves integers, reals, column letters and single characters between dialog fields and variables
 * by way of bounded text buffers. Setters format a value and pass the text to WriteItem; getters
 * fetch the text with ReadItem, convert it and answer whether it gave a value. Real fields have a
 * second route: text that is no number goes to the expression service, if one has been set, and
 * DecimalsTyped then gets a fixed precision.
 */
#include "app/base/dialog_values.h"

#include "app/base/number_format.h"
#include "app/base/number_parse.h"
#include "app/base/service_record.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/small_utilities.h"
#include "app/base/text_fields.h"
#include "platform/dialog.h"

int32_t DecimalsTyped = 0;

namespace {

constinit ServiceRecord<DialogValueServices> g_servicesRecord;
constinit const DialogValueServices& g_services = g_servicesRecord.Get();

// Column fields take this many characters; the letters of the last column
// are far fewer.
constexpr uint32_t kColumnTextCapacity = 16;
// Highest index a column field accepts: one past the sheet's last column,
// for fields that name the column after the data.
constexpr int32_t kHighestColumnField = kSheetColumns;
// Precision shown for the value of a formula typed into a field.
constexpr int32_t kFormulaDecimals = 4;
constexpr int32_t kFormulaRow = 0;

// The text is emptied first, so a failed read looks like an empty field. The capacity test keeps
// capacity() - 1 from naming a unit that does not exist.
void ReadItem(HWND dialog, int32_t item, WideSpan text)
{
    text.terminate(0);
    if (text.capacity() == 0) return;
    GetDlgItemTextW(dialog, item, text.data(), static_cast<int>(text.capacity()));
    text.terminate(text.capacity() - 1);
}

void WriteItem(HWND dialog, int32_t item, WideSpan text)
{
    text.terminate(text.capacity() - 1);
    SetDlgItemTextW(dialog, item, text.data());
}

// The missing value skips the formatting, and the empty text then clears the field. The kind goes
// on to FormatReal: 2 for general notation, 1 for exponents.
void SetReal(HWND dialog, int32_t item, double value, int32_t decimals, uint8_t kind)
{
    NameString text;
    if (value != kMissingReal) {
        FormatReal(kind, value, decimals, text);
        TrimTrailingZeros(text);
    }
    WriteItem(dialog, item, text);
}

bool IsColumnLetter(WCHAR c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

void SetDialogValueServices(const DialogValueServices& services) { g_servicesRecord.Set(services); }
bool IsDialogValueServicesFilled() { return g_servicesRecord.IsFilled(); }

void SetDialogItemInt(HWND dialog, int32_t item, int32_t value)
{
    NameString text;
    IntegerToText(value, text);
    WriteItem(dialog, item, text);
}

bool GetDialogItemInt(HWND dialog, int32_t item, int32_t& value)
{
    NameString text;
    ReadItem(dialog, item, text);
    // 0 is also a valid entry, so callers must go by the answer and not by the value.
    value = 0;
    if (text.length() == 0) return false;
    bool ok = false;
    const int32_t read = TextToInteger(text, ok);
    if (ok) value = read;
    return ok;
}

void SetDialogItemReal(HWND dialog, int32_t item, double value, int32_t decimals)
{
    SetReal(dialog, item, value, decimals, 2);
}

void SetDialogItemRealExponent(HWND dialog, int32_t item, double value, int32_t decimals)
{
    SetReal(dialog, item, value, decimals, 1);
}

bool GetDialogItemReal(HWND dialog, int32_t item, double& value)
{
    NameString text;
    ReadItem(dialog, item, text);
    value = kMissingReal;
    if (text.length() == 0) return false;
    bool ok = false;
    const double number = TextToReal(1, text, ok);
    if (ok) {
        value = number;
        // Counted from the text, because the number itself no longer tells 2.50 from 2.5.
        CountDecimals(text, DecimalsTyped);
        return true;
    }
    // Reached when the text is no plain number. The result is held apart, so value stays the
    // missing real if there is no service or the evaluation fails.
    double evaluated = 0;
    if (g_services.EvaluateExpressionText &&
        g_services.EvaluateExpressionText(text, kFormulaRow, evaluated)) {
        value = evaluated;
        DecimalsTyped = kFormulaDecimals;
        return true;
    }
    return false;
}

bool IsDialogItemEmpty(HWND dialog, int32_t item)
{
    NameString text;
    ReadItem(dialog, item, text);
    // Works on the local copy; the blanks in the field itself stay.
    CollapseSpaces(text);
    return text.length() == 0;
}

void SetDialogItemColumn(HWND dialog, int32_t item, int32_t column)
{
    FixedString<kColumnTextCapacity> text;
    ColumnIndexToLetters(column, text);
    WriteItem(dialog, item, text);
}

bool GetDialogItemColumn(HWND dialog, int32_t item, int32_t& column)
{
    FixedString<kColumnTextCapacity> text;
    ReadItem(dialog, item, text);
    const uint32_t length = text.length();
    column = 0;
    if (length == 0) return false;
    // The letter routine reads any character from "@" up as a digit ("["
    // would be column 26); a field names a column by its letters only.
    for (uint32_t i = 0; i < length; ++i)
        if (!IsColumnLetter(text.units[i])) return false;
    column = ColumnLettersToIndex(text);
    // A is 0 and XFD is 16383, so XFE (16384) still passes and XFF is refused. On a refusal here
    // column keeps the index that was read, while the earlier exits leave it 0.
    return column >= 0 && column <= kHighestColumnField;
}

void SetDialogItemChar(HWND dialog, int32_t item, WCHAR character)
{
    // Room for one unit and its terminator; a character of 0 clears the field.
    FixedString<2> text;
    text.units[0] = character;
    WriteItem(dialog, item, text);
}

bool GetDialogItemChar(HWND dialog, int32_t item, WCHAR& character)
{
    NameString text;
    ReadItem(dialog, item, text);
    // A leading blank counts as the character, and further text is ignored.
    character = text.units[0];
    return character != 0;
}
