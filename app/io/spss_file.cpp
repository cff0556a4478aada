/*
 * Reads SPSS data files into the worksheet and writes the worksheet out as one, through the SPSS
 * I/O library in UTF-8. Import lists the file's variables, lets the user choose, puts dictionary
 * and cases into an import stage and commits that stage after the file is closed. Export first
 * settles the type and byte width of each column, then writes the dictionary, commits the header,
 * fetches the variable handles and writes the cases. That order is needed, because the header
 * fixes names, types and widths before a case can be written. Two tables and a pair of conversion
 * functions map formats and values between the two sides.
 */
#include "app/io/spss_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/base/code_page.h"
#include "app/base/long_operation.h"
#include "app/base/messages.h"
#include "app/base/number_format.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/small_utilities.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "app/document/variables_list.h"
#include "app/io/field_selection.h"
#include "app/io/import_stage.h"
#include "app/io/io_services.h"
#include "app/worksheet/cell_access.h"
#include "app/worksheet/cell_evaluator.h"
#include "app/worksheet/column_properties.h"
#include "app/worksheet/file_dispatch.h"
#include "app/worksheet/worksheet_store.h"
#include "lang/io_ids.h"
#include "platform/errors.h"
#include "platform/spssio.h"

// Each row gives a print format, the column type it becomes and a column width to force. A width
// of 0 leaves the width that the file itself gives. Formats not listed here fall back to a general
// column in SpssImportFormatOf.
const SpssImportFormat kSpssImportFormats[] = {
    {SPSS_FMT_A, kColumnText, 0},         {SPSS_FMT_AHEX, kColumnText, 0},
    {SPSS_FMT_DATE, kColumnDate, 11},     {SPSS_FMT_ADATE, kColumnDate, 11},
    {SPSS_FMT_JDATE, kColumnDate, 11},    {SPSS_FMT_MOYR, kColumnDate, 11},
    {SPSS_FMT_QYR, kColumnDate, 11},      {SPSS_FMT_WKYR, kColumnDate, 11},
    {SPSS_FMT_EDATE, kColumnDate, 11},    {SPSS_FMT_SDATE, kColumnDate, 11},
    {SPSS_FMT_TIME, kColumnTime, 6},      {SPSS_FMT_DATETIME, kColumnDateTime, 18},
    // A duration of days and hours: a date-and-time column would show it
    // as a day of 1801, so it stays a number of days.
    {SPSS_FMT_DTIME, kColumnGeneral, 0},
};
const uint32_t kSpssImportFormatCount = sizeof(kSpssImportFormats) / sizeof(kSpssImportFormats[0]);

// WriteDictionary indexes this table directly by column type, so the rows must stay in the numeric
// order of the column type constants. ExportSpssFile turns a type above kColumnDateTime into
// kColumnGeneral before the table is used.
const SpssExportFormat kSpssExportFormats[5] = {
    {kColumnGeneral, SPSS_FMT_F, 0}, {kColumnText, SPSS_FMT_A, 1},        {kColumnDate, SPSS_FMT_EDATE, 0},
    {kColumnTime, SPSS_FMT_TIME, 0}, {kColumnDateTime, SPSS_FMT_DATETIME, 0},
};

namespace {

constexpr int32_t kImportingStatus = 13;
constexpr int32_t kExportingStatus = 4;
constexpr CursorKind kHourglassCursor = 2;
constexpr double kSecondsPerDay = 86400.0;
// The layer's day count of our day serial 0.
constexpr double kSerialDayOffset = 79701.0;
// Counted in UTF-8 bytes, not characters, as the library measures names; a name of accented
// letters reaches the limit with fewer characters.
constexpr size_t kMaxNameBytes = SPSS_MAX_VARNAME - 1;
// Applied to variable labels and value labels alike on export, after their conversion to UTF-8.
constexpr size_t kMaxLabelBytes = 120;
// Labels of values and variables as the worksheet keeps them.
constexpr uint32_t kLabelUnits = 260;
// Renaming with "_" and a number gives up after this many tries.
constexpr int32_t kMaxRenameTries = 10000;

// Messages of the program's own table.

const char* const kReservedWords[] = {"ALL", "NE", "EQ", "TO", "LE", "LT", "BY",
                                      "OR",  "GT", "AND", "NOT", "GE", "WITH"};

// Returns an empty string when the conversion fails, which NameVariable treats as a name it cannot
// use.
std::string ToUtf8(std::u16string_view text)
{
    const WideView view(text);
    // One byte more than the text needs, for the closing zero that the strlen below relies on. The
    // string is then shortened to the bytes before that zero.
    std::string out(Utf8SizeOf(view) + 1, '\0');
    if (!WideToUtf8(view, AnsiSpan(out.data(), static_cast<uint32_t>(out.size())))) return {};
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Takes UTF-8 bytes with an explicit length, so the input needs no closing zero. The buffer is
// sized first with room for a zero, and the result ends at the first zero written.
std::u16string ToWide(const char* text, size_t length)
{
    const AnsiView view(text, static_cast<uint32_t>(length));
    std::u16string out(Utf16SizeOfUtf8(view) + 1, u'\0');
    Utf8ToWide(view, WideSpan(out.data(), static_cast<uint32_t>(out.size())));
    out.resize(std::char_traits<char16_t>::length(out.c_str()));
    return out;
}

std::u16string ToWide(const char* text) { return ToWide(text, std::strlen(text)); }

// Cut to at most max bytes, never inside a character.
void CutUtf8(std::string& text, size_t max)
{
    if (text.size() <= max) return;
    // text[end] is the first byte to be dropped. While it is a continuation byte the cut would
    // split a character, so it moves back to that character's lead byte. Example: "aé" is 61 C3
    // A9; with max 2 the byte at 2 is A9, the cut moves to 1 and "a" remains.
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

void TrimTrailing(std::u16string& text)
{
    while (!text.empty() && text.back() == u' ') text.pop_back();
}

std::u16string Letters(int32_t column)
{
    FixedString<8> letters;
    ColumnIndexToLetters(column, letters);
    return std::u16string(letters.view());
}

// Every open code but 0 fails: the layer's codes keep their messages and
// any other is a damaged or foreign file.
} // namespace

// Serves the import; ExportSpssFile chooses its messages itself, since a failed write also reports
// the system's reason.
uint32_t SpssOpenMessage(int code)
{
    switch (code) {
    case SPSS_TOO_MANY_FILES: return kSpssTooManyFilesMessage;
    case SPSS_OPEN_FAILED: return kSpssNotOpenedMessage;
    case SPSS_NO_MEMORY: return kSpssOutOfMemoryMessage;
    case SPSS_READ_FAILED: return kSpssNotReadMessage;
    default: return kSpssDamagedMessage;
    }
}

namespace {

// True for the formats that count whole days. TIME, DTIME and DATETIME map to other column types
// and are converted separately in SpssValueToCell.
bool IsDateFormat(int32_t formatType)
{
    const SpssImportFormat format = SpssImportFormatOf(formatType);
    return format.columnType == kColumnDate;
}

// Closes the file on every early return of the import. Whoever closes the handle by hand must set
// it back to -1, or it would be closed a second time here.
struct ReadFile {
    int handle = -1;
    ~ReadFile()
    {
        if (handle >= 0) spssCloseRead(handle);
    }
};

// The entry holds a raw pointer into name, so it is set only once the vector is complete and must
// be set again if the string changes or moves.
struct SpssVariable {
    std::u16string name;
    ImportColumnEntry entry;
};

// The values a variable declares missing: up to three discrete values, or
// a range with at most one value beside it; for a string variable up to
// three texts (without their trailing blanks).
struct UserMissing {
    // The library's own code: 0 to 3 is the number of discrete values, while the two range codes
    // lie outside that span. For a range, values[0] and values[1] are its ends and values[2] is
    // the single value beside it.
    int format = SPSS_NO_MISSVAL;
    double values[3] = {0, 0, 0};
    std::string texts[3];

    bool IsRange() const { return format == SPSS_MISS_RANGE || format == SPSS_MISS_RANGEANDVAL; }
    // A plain range has no discrete values, and a range with a value has one, kept in values[2].
    // Example: the range 90 to 99 with 0 beside it is stored as {90, 99, 0}, so the count is 1 and
    // Discrete(0) gives 0.
    int DiscreteCount() const { return format == SPSS_MISS_RANGEANDVAL ? 1 : IsRange() ? 0 : std::clamp(format, 0, 3); }
    double Discrete(int k) const { return format == SPSS_MISS_RANGEANDVAL ? values[2] : values[k]; }
    bool Holds(double value) const
    {
        // Both ends belong to the range. With 90 to 99 and 0 declared, 90, 95 and 99 match here
        // and 0 matches in the loop below.
        if (IsRange() && value >= values[0] && value <= values[1]) return true;
        for (int k = 0; k < DiscreteCount(); ++k) {
            if (value == Discrete(k)) return true;
        }
        return false;
    }
    // Compares exact bytes, so the caller must strip trailing blanks first, as was done for the
    // stored texts.
    bool Holds(std::string_view text) const
    {
        for (int k = 0; k < DiscreteCount(); ++k) {
            if (text == texts[k]) return true;
        }
        return false;
    }
};

// String values come from the library padded with blanks to a fixed width; without this a declared
// "NA" would not equal a cell's trimmed "NA".
std::string WithoutTrailingBlanks(const char* text)
{
    std::string out(text);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// If the library refuses the request, the result keeps SPSS_NO_MISSVAL and so matches no value.
// The numeric and the string form need different library calls, hence the flag.
UserMissing ReadUserMissing(int handle, const char* name, bool numeric)
{
    UserMissing missing;
    int format = SPSS_NO_MISSVAL;
    if (numeric) {
        double v[3] = {0, 0, 0};
        if (spssGetVarNMissingValues(handle, name, &format, &v[0], &v[1], &v[2]) != SPSS_OK) return missing;
        missing.format = format;
        for (int k = 0; k < 3; ++k) missing.values[k] = v[k];
        return missing;
    }
    // A string missing value holds at most 8 bytes and its zero.
    char texts[3][9] = {};
    if (spssGetVarCMissingValues(handle, name, &format, texts[0], texts[1], texts[2]) != SPSS_OK) return missing;
    // Strings have no ranges, so the code is forced into 0 to 3 and IsRange stays false for them.
    missing.format = std::clamp(format, 0, 3);
    for (int k = 0; k < 3; ++k) missing.texts[k] = WithoutTrailingBlanks(texts[k]);
    return missing;
}

// A discrete missing value without a label of its own is labelled as
// missing, so that the document keeps what the file declared about it;
// its cells are left empty. A range has no place in the document beyond
// the labels of the values inside it.
bool StageMissingLabels(ImportStage* stage, WideView name, const UserMissing& missing, bool numeric,
                        const std::vector<double>& labelledValues, const std::vector<std::u16string>& labelledTexts)
{
    NameString label;
    LoadUiString(IDS_SPSS_MISSING_VALUE_LABEL, label);
    // Example: with 8 and 9 declared missing and 9 already labelled "Refused" in the file, only 8
    // receives the general label. The label given in the file is kept.
    for (int k = 0; k < missing.DiscreteCount(); ++k) {
        if (numeric) {
            const double value = missing.Discrete(k);
            if (std::find(labelledValues.begin(), labelledValues.end(), value) != labelledValues.end()) continue;
            if (!StageValueLabel(stage, name, value, WideView(), label)) return false;
        } else {
            const std::u16string text = ToWide(missing.texts[k].c_str());
            if (text.empty()) continue; // a blank code cannot be told from an empty cell
            if (std::find(labelledTexts.begin(), labelledTexts.end(), text) != labelledTexts.end()) continue;
            // kTextCodeValue in place of a number marks a label that belongs to a text; the text
            // itself is passed beside it.
            if (!StageValueLabel(stage, name, kTextCodeValue, WideView(std::u16string_view(text)), label)) return false;
        }
    }
    return true;
}

// The dictionary of the chosen variables and every case into the stage;
// false when the stage ran out of memory.
bool StageVariables(int handle, long cases, std::vector<SpssVariable>& variables, const uint64_t* selection,
                    ImportStage* stage)
{
    // columns, missing and chosen run in parallel: index j is the stage column, and chosen[j] is
    // the position in variables. If variables 0, 3 and 5 are chosen, they become columns 0, 1 and
    // 2 without gaps.
    std::vector<int32_t> columns;
    std::vector<SpssImportFormat> formats;
    std::vector<UserMissing> missing;
    std::vector<size_t> chosen;
    for (size_t k = 0; k < variables.size(); ++k) {
        if (IsImportColumnSelected(selection, static_cast<int32_t>(k))) chosen.push_back(k);
    }
    for (size_t j = 0; j < chosen.size(); ++j) {
        SpssVariable& variable = variables[chosen[j]];
        ImportColumnEntry& entry = variable.entry;
        const int32_t column = static_cast<int32_t>(j);
        const WideView name(std::u16string_view(variable.name));
        // Row 0 of the stage holds the column heading, so the cases start at row 1.
        if (!StageImportedText(stage, column, 0, name)) return false;
        double varHandle = 0;
        if (spssGetVarHandle(handle, entry.sourceName, &varHandle) == SPSS_OK) entry.variableHandle = varHandle;
        double* values = nullptr;
        char** labels = nullptr;
        int count = 0;
        bool ok = true;
        std::vector<double> labelledValues;
        std::vector<std::u16string> labelledTexts;
        // Numeric and string value labels have separate calls, and the library refuses the one
        // that does not fit the variable. Both are tried, and the two lists remember which values
        // have a label of their own.
        if (spssGetVarNValueLabels(handle, entry.sourceName, &values, &labels, &count) == SPSS_OK) {
            for (int i = 0; i < count && ok; ++i) {
                std::u16string label = ToWide(labels[i]);
                if (label.size() > kLabelUnits) label.resize(kLabelUnits);
                ok = StageValueLabel(stage, name, values[i], WideView(), WideView(std::u16string_view(label)));
                labelledValues.push_back(values[i]);
            }
            // The library allocated these arrays and must free them. That is why the loop ends
            // through ok when staging fails, instead of returning at once.
            spssFreeVarNValueLabels(values, labels, count);
        }
        char** texts = nullptr;
        if (ok && spssGetVarCValueLabels(handle, entry.sourceName, &texts, &labels, &count) == SPSS_OK) {
            for (int i = 0; i < count && ok; ++i) {
                std::u16string text = ToWide(texts[i]);
                TrimTrailing(text);
                std::u16string label = ToWide(labels[i]);
                if (label.size() > kLabelUnits) label.resize(kLabelUnits);
                // A blank code cannot be told from an empty cell.
                if (text.empty()) continue;
                ok = StageValueLabel(stage, name, kTextCodeValue, WideView(std::u16string_view(text)),
                                     WideView(std::u16string_view(label)));
                labelledTexts.push_back(text);
            }
            spssFreeVarCValueLabels(texts, labels, count);
        }
        const bool numeric = entry.flagTypeOrLength == SPSS_NUMERIC;
        // Added for every chosen variable, even one without missing values, because the case loop
        // looks it up by the same index j.
        missing.push_back(ReadUserMissing(handle, entry.sourceName, numeric));
        ok = ok && StageMissingLabels(stage, name, missing.back(), numeric, labelledValues, labelledTexts);
        if (!ok) return false;
        int alignment = 0;
        if (spssGetVarAlignment(handle, entry.sourceName, &alignment) == SPSS_OK) {
            const uint8_t ours = alignment == SPSS_ALIGN_LEFT    ? kAlignLeft
                                 : alignment == SPSS_ALIGN_RIGHT ? kAlignRight
                                                                 : kAlignCentre;
            if (!StageColumnAlignment(stage, column, ours)) return false;
        }
        int width = 0;
        // The file's own width comes first; a format with a width of its own, such as 11 for
        // dates, stages that afterwards.
        if (spssGetVarColumnWidth(handle, entry.sourceName, &width) == SPSS_OK && width > 0) {
            if (!StageColumnWidth(stage, column, static_cast<int16_t>(std::min(width, kMaxShownColumnWidth))))
                return false;
        }
        int type = 0;
        int decimals = 0;
        int formatWidth = 0;
        // No table row matches -1, so this is a general column without a width. It stays in force
        // when the print format cannot be read.
        SpssImportFormat format = SpssImportFormatOf(-1);
        if (spssGetVarPrintFormat(handle, entry.sourceName, &type, &decimals, &formatWidth) == SPSS_OK) {
            entry.formatType = type;
            format = SpssImportFormatOf(type);
            // Clamped to 0 to 15 before the narrowing to int8_t.
            if (!StageColumnDecimals(stage, column, static_cast<int8_t>(std::clamp(decimals, 0, 15))) ||
                !StageColumnType(stage, column, format.columnType)) {
                return false;
            }
            if (format.width > 0 && !StageColumnWidth(stage, column, format.width)) return false;
        }
        // A string column is text whatever its format says.
        if (entry.flagTypeOrLength != SPSS_NUMERIC && format.columnType != kColumnText) {
            format.columnType = kColumnText;
            if (!StageColumnType(stage, column, kColumnText)) return false;
        }
        char label[SPSS_MAX_VARLABEL + 1] = {};
        if (spssGetVarLabel(handle, entry.sourceName, label) == SPSS_OK && label[0] != 0) {
            const std::u16string wide = ToWide(label);
            if (!StageVariableLabel(stage, name, WideView(std::u16string_view(wide)))) return false;
        }
        columns.push_back(column);
        PollThrottleStep();
    }

    // The library's system-missing number, compared with each numeric value so that such cells
    // stay empty.
    const double sysmis = spssSysmisVal();
    std::vector<char> text;
    // Cases are counted from 1, which matches the sheet row directly, as row 0 holds the headings.
    for (long c = 1; c <= cases; ++c) {
        // A case that cannot be read ends the loop; the cases before it stay in the stage.
        if (spssReadCaseRecord(handle) != SPSS_OK) break;
        // Cases below kSheetRows go to the row of their own number. Case kSheetRows is staged one
        // row past the last, which lets the stage note the overflow, and the check at the end of
        // the loop then stops. The comparison is made in long, before the cast to int32_t.
        const int32_t row = c < kSheetRows ? static_cast<int32_t>(c) : kSheetRows;
        for (size_t j = 0; j < chosen.size(); ++j) {
            const ImportColumnEntry& entry = variables[chosen[j]].entry;
            if (entry.flagTypeOrLength == SPSS_NUMERIC) {
                double value = 0;
                // Values the file declares missing are left out, as the
                // programs that write such files leave them out of every
                // statistic.
                if (spssGetValueNumeric(handle, entry.variableHandle, &value) != SPSS_OK || value == sysmis ||
                    !std::isfinite(value) || missing[j].Holds(value)) {
                    continue;
                }
                if (!StageNumber(stage, columns[j], row, SpssValueToCell(entry.formatType, value), -1)) return false;
            } else {
                // For a string variable flagTypeOrLength is its length in bytes; the extra byte
                // takes the closing zero. The one buffer is reused for all string cells.
                text.resize(static_cast<size_t>(entry.flagTypeOrLength) + 1);
                if (spssGetValueChar(handle, entry.variableHandle, text.data(), static_cast<int>(text.size())) !=
                    SPSS_OK) {
                    continue;
                }
                size_t length = std::strlen(text.data());
                while (length > 0 && text[length - 1] == ' ') --length;
                // A text of blanks only, or one declared missing, leaves the cell empty. The
                // length already excludes trailing blanks, as Holds requires.
                if (length == 0 || missing[j].Holds(std::string_view(text.data(), length))) continue;
                if (!StageImportedTextUtf8(stage, columns[j], row,
                                           AnsiView(text.data(), static_cast<uint32_t>(length)))) {
                    return false;
                }
            }
        }
        PollThrottleStep();
        // The stage has noted the cells past the last row for message 36;
        // the further cases could only be dropped too.
        if (row >= kSheetRows) break;
    }
    return true;
}

} // namespace

// A linear search of the small table; an unlisted format yields a general column with width 0,
// never an error.
SpssImportFormat SpssImportFormatOf(int32_t formatType)
{
    for (uint32_t i = 0; i < kSpssImportFormatCount; ++i) {
        if (kSpssImportFormats[i].formatType == formatType) return kSpssImportFormats[i];
    }
    return {formatType, kColumnGeneral, 0};
}

// SPSS keeps dates and times as seconds. Durations become days: 45000 seconds, which is 12:30,
// gives 0.5208. Dates lose their time of day and move to the sheet's day count: 6886166400 / 86400
// is 79701, which gives serial 0. A DATETIME half a day later gives 0.5, while a date format still
// gives 0.
double SpssValueToCell(int32_t formatType, double value)
{
    if (formatType == SPSS_FMT_TIME || formatType == SPSS_FMT_DTIME) return value / kSecondsPerDay;
    if (IsDateFormat(formatType)) return std::floor(value / kSecondsPerDay) - kSerialDayOffset;
    if (formatType == SPSS_FMT_DATETIME) return value / kSecondsPerDay - kSerialDayOffset;
    return value;
}

// The reverse of SpssValueToCell, chosen by column type because the sheet does not keep the
// original SPSS format. Serial 0 in a date column gives 79701 * 86400 = 6886166400 seconds, and a
// time of 0.5 gives 43200. Missing values must be filtered out before the call, as WriteCases
// does.
double SpssValueFromCell(uint8_t columnType, double value)
{
    // Whole milliseconds: a time of 12:30 kept as a fraction of a day
    // would otherwise read back as 12:29:59.999.
    const auto seconds = [](double days) { return std::round(days * kSecondsPerDay * 1000.0) / 1000.0; };
    switch (columnType) {
    case kColumnDate: return (std::floor(value) + kSerialDayOffset) * kSecondsPerDay;
    case kColumnTime: return seconds(value);
    case kColumnDateTime: return seconds(value + kSerialDayOffset);
    default: return value;
    }
}

bool ImportSpssFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    // Set before the file is opened, since the path, the names and the texts all pass through as
    // UTF-8 from here on.
    spssSetInterfaceEncoding(SPSS_ENCODING_UTF8);
    const std::string name = ToUtf8(path.view());
    ReadFile file;
    int handle = -1;
    const int code = spssOpenReadU8(name.c_str(), &handle);
    if (code != SPSS_OK) {
        ShowErrorMessage(owner, SpssOpenMessage(code));
        return false;
    }
    // Handed over only after a successful open, so the destructor has nothing to close when the
    // open failed.
    file.handle = handle;
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    long cases = 0;
    int count = 0;
    if (spssGetNumberofCases(handle, &cases) != SPSS_OK || spssGetNumberofVariables(handle, &count) != SPSS_OK) {
        SetCursorKind(cursor);
        ShowErrorMessage(owner, kSpssDamagedMessage);
        return false;
    }
    if (count <= 0) {
        SetCursorKind(cursor);
        ShowErrorMessage(owner, kSpssNoVariablesMessage);
        return false;
    }
    std::vector<SpssVariable> variables;
    try {
        // Variables past the selection set cannot be chosen: they are not
        // listed.
        variables.reserve(static_cast<size_t>(std::min(count, kImportSelectionBits)));
        for (int index = 0; index < count && static_cast<int32_t>(variables.size()) < kImportSelectionBits;
             ++index) {
            char varName[SPSS_MAX_VARNAME + 1] = {};
            int type = 0;
            // A variable whose details cannot be read is skipped. From here on a variable is known
            // by its position in this vector, which may differ from its index in the file; the
            // selection bits use that position too.
            if (spssGetVarInfo(handle, index, varName, &type) != SPSS_OK) continue;
            SpssVariable& variable = variables.emplace_back();
            variable.name = ToWide(varName);
            std::memset(&variable.entry, 0, sizeof(variable.entry));
            // The name is kept in the library's own bytes as well, because later calls look the
            // variable up by it. sourceName must have room for the whole varName array.
            std::memcpy(variable.entry.sourceName, varName, sizeof(varName));
            variable.entry.flagTypeOrLength = type;
            // The plain number format stands until StageVariables reads the real one;
            // SpssValueToCell passes values of this format through unchanged.
            variable.entry.formatType = SPSS_FMT_F;
            if ((index & 63) == 0) PollThrottleStep();
        }
    } catch (const std::bad_alloc&) {
        SetCursorKind(cursor);
        ShowOutOfMemoryError(owner);
        return false;
    }
    std::vector<ImportColumnEntry> entries(variables.size());
    for (size_t k = 0; k < variables.size(); ++k) {
        // Done after the loop, when no string can move any more. The copies in entries point into
        // the strings of variables, which therefore must outlive the selection dialog.
        variables[k].entry.name = variables[k].name.data();
        variables[k].entry.nameLength = static_cast<int32_t>(variables[k].name.size());
        entries[k] = variables[k].entry;
    }
    // The normal cursor returns before the dialog opens; a second hourglass follows once the
    // choice is made.
    SetCursorKind(cursor);
    uint64_t selection[kImportSelectionWords] = {};
    if (!AskImportVariables(entries.data(), count, static_cast<int32_t>(entries.size()), selection)) return false;
    bool any = false;
    for (const uint64_t word : selection) any = any || word != 0;
    // A confirmed dialog with no variable chosen ends like a cancelled one, before a stage is
    // created.
    if (!any) return false;

    ImportStage* stage = CreateImportStage();
    if (!stage) return false;
    BeginLongOperation(kImportingStatus, false);
    const CursorKind before = SetCursorKind(kHourglassCursor);
    const bool staged = StageVariables(handle, cases, variables, selection, stage);
    // Reading is finished whether staging succeeded or not, so the file is released before the
    // commit. Setting the handle to -1 keeps the destructor from closing it again.
    spssCloseRead(handle);
    file.handle = -1;
    SetCursorKind(before);
    EndLongOperation();
    if (!staged) {
        // A partly filled stage is thrown away, so the commit receives only a stage that was
        // filled without error.
        DiscardImportStage(stage);
        return false;
    }
    return CommitImportStage(stage, path);
}

// A column with the letters AB gets "V@AB". Distinct columns have distinct letters, so default
// names do not clash with each other, though a heading may already have taken one.
void MakeSpssDefaultName(int32_t column, WideSpan name)
{
    const std::u16string text = u"V@" + Letters(column);
    CopyString(name, WideView(std::u16string_view(text)));
}

// Ignores the case of ASCII letters by raising the name's letters only, so the words in the table
// must stay in capitals. "with" matches WITH; "Total" does not match TO, as the lengths must
// agree.
bool IsSpssReservedWord(WideView name)
{
    const std::u16string_view text = name.view();
    for (const char* word : kReservedWords) {
        const size_t length = std::strlen(word);
        if (text.size() != length) continue;
        bool same = true;
        for (size_t i = 0; i < length && same; ++i) {
            char16_t c = text[i];
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
            same = c == static_cast<char16_t>(word[i]);
        }
        if (same) return true;
    }
    return false;
}

// Leading blanks are dropped, and a heading that does not start with a capital A to Z gets "V_" in
// front: "2020" becomes "V_2020", "age" becomes "V_age" and "Age" stays. A blank heading gives the
// default name. Other characters are not checked here; NameVariable reacts when the library
// refuses them.
void SpssNameOfHeading(int32_t column, WideView heading, WideSpan name)
{
    std::u16string_view text = heading.view();
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    if (text.empty()) {
        MakeSpssDefaultName(column, name);
        return;
    }
    std::u16string out;
    if (text.front() < u'A' || text.front() > u'Z') out = u"V_";
    out += text;
    CopyString(name, WideView(std::u16string_view(out)));
}

namespace {

// An export that ends early abandons its file through this destructor. After spssCloseWrite the
// handle must be -1, so that a closed file is not abandoned.
struct WriteFile {
    int handle = -1;
    ~WriteFile()
    {
        if (handle >= 0) spssAbandonWrite(handle);
    }
};

// Its position in the vector is the sheet column. name is the one the library finally accepted,
// and handle can be used only after the header is committed.
struct ExportColumn {
    std::string name;
    double handle = 0;
    uint8_t type = kColumnGeneral;
    // Bytes of the longest text of a text column.
    int32_t textWidth = 1;
};

// Whether the cell holds a text: a number, or an empty cell without a
// column formula, is told from the store without evaluating it.
bool HoldsText(int32_t column, int32_t row, bool columnFormula)
{
    double number = 0;
    uint8_t decimals = 0;
    // The cheap checks come first because this runs for many cells. With a column formula an empty
    // cell may still show a text, so it has to be evaluated.
    if (ReadCellNumber(column, row, number, decimals)) return false;
    if (!columnFormula && IsCellEmpty(column, row)) return false;
    NameString text;
    bool excluded = false;
    bool fromColumnFormula = false;
    double value = kMissingReal;
    const uint8_t result = EvaluateCell(false, true, column, row, excluded, fromColumnFormula, value, text);
    return result == kResultText && text.length() > 0;
}

// A column of numbers, dates or times that holds a text goes out as a
// string variable, its numbers as the texts the column shows: a numeric
// variable could keep such a text only as missing, and a column of texts
// (what most imports give a text column) would arrive empty.
void FindTextColumns(std::vector<ExportColumn>& columns)
{
    // Columns in which no text has been found yet. A column leaves the list at its first text, and
    // the scan ends early when the list is empty.
    std::vector<int32_t> open;
    std::vector<uint8_t> formula(columns.size(), 0);
    for (int32_t c = 0; c < static_cast<int32_t>(columns.size()); ++c) {
        if (columns[c].type == kColumnText) continue;
        open.push_back(c);
        formula[c] = HasColumnFormula(c) ? 1 : 0;
    }
    for (int32_t row = 1; row <= LastUsedRow && !open.empty(); ++row) {
        // Rows left out of the export do not count: a text in such a row does not turn its column
        // into strings.
        if (!RowPassesExportSelection(row)) continue;
        for (size_t k = 0; k < open.size();) {
            const int32_t c = open[k];
            if (HoldsText(c, row, formula[c] != 0)) {
                columns[c].type = kColumnText;
                // k stays where it is, because the next column moves into this place. With {0, 2,
                // 3} and a text in column 2, the list becomes {0, 3} and k already points at 3.
                open.erase(open.begin() + static_cast<ptrdiff_t>(k));
            } else {
                ++k;
            }
        }
        PollThrottleStep();
    }
}

// The text of a cell as used for headings (row 0), for measuring text columns and for writing
// them. Measuring and writing must both use it, or a text could be longer than the width declared
// for it.
std::u16string CellText(int32_t column, int32_t row, uint8_t& result, double& value)
{
    NameString text;
    bool excluded = false;
    bool fromColumnFormula = false;
    value = kMissingReal;
    result = EvaluateCell(true, true, column, row, excluded, fromColumnFormula, value, text);
    return std::u16string(text.view());
}

// The name with "@" and the column's letters, cut so that it stays a name.
std::string WithLetters(const std::string& name, int32_t column)
{
    const std::string letters = ToUtf8(Letters(column));
    std::string out = name;
    // Makes room for "@" and the letters before they are added, so the result stays within
    // kMaxNameBytes. For the letters AB the name is cut to three bytes below the limit.
    CutUtf8(out, kMaxNameBytes - letters.size() - 1);
    return out + "@" + letters;
}

// Names the variable of the column and gives its label: the library's
// answers decide the renaming; false when no name is taken.
bool NameVariable(int handle, int32_t column, int32_t variableType, const std::u16string& heading, std::string& name,
                  std::string& label)
{
    NameString wide;
    SpssNameOfHeading(column, WideView(std::u16string_view(heading)), wide);
    name = ToUtf8(wide.view());
    // An empty or overlong name is not offered to the library; the default name takes its place
    // and the full heading survives as the label.
    if (name.empty() || name.size() > kMaxNameBytes) {
        MakeSpssDefaultName(column, wide);
        name = ToUtf8(wide.view());
        label = ToUtf8(heading);
    } else if (!heading.empty() && wide.view() == std::u16string_view(heading)) {
        FixedString<kLabelUnits + 4> stored;
        // The stored label is looked up only when the heading serves unchanged as the name. In the
        // cases where the name is replaced, the heading itself becomes the label.
        if (GetVariableOrFilterLabel(kVariablesList, false, WideView(std::u16string_view(heading)), stored)) {
            label = ToUtf8(stored.view());
        }
    }
    int code = spssSetVarName(handle, name.c_str(), variableType);
    // A second column headed "Sales", with the letter D, becomes "Sales@D" and keeps "Sales" as
    // its label.
    if (code == SPSS_DUPLICATE_VAR) {
        label = ToUtf8(heading);
        name = WithLetters(name, column);
        code = spssSetVarName(handle, name.c_str(), variableType);
    } else if (code == SPSS_BAD_VARNAME) {
        label = ToUtf8(heading);
        // A reserved word stays recognisable: "ALL" in the column with the letter B becomes
        // "ALL@B". Any other refused name contains something the library does not accept, so
        // letters added to it would not help and the default name is used.
        if (IsSpssReservedWord(wide)) {
            name = WithLetters(name, column);
        } else {
            MakeSpssDefaultName(column, wide);
            name = ToUtf8(wide.view());
        }
        code = spssSetVarName(handle, name.c_str(), variableType);
    }
    // A name refused again: the column's default name, then with a number
    // until one is free.
    if (code == SPSS_DUPLICATE_VAR || code == SPSS_BAD_VARNAME) {
        MakeSpssDefaultName(column, wide);
        const std::string base = ToUtf8(wide.view());
        name = base;
        code = spssSetVarName(handle, name.c_str(), variableType);
        // Tries "V@D_1", "V@D_2" and so on. Only a duplicate or bad name leads to another try; any
        // other error ends the loop at once and makes the function return false.
        for (int32_t n = 1; n <= kMaxRenameTries && (code == SPSS_DUPLICATE_VAR || code == SPSS_BAD_VARNAME); ++n) {
            name = base + "_" + std::to_string(n);
            code = spssSetVarName(handle, name.c_str(), variableType);
        }
    }
    return code == SPSS_OK;
}

bool WriteDictionary(int handle, std::vector<ExportColumn>& columns)
{
    for (int32_t c = 0; c < static_cast<int32_t>(columns.size()); ++c) {
        ExportColumn& column = columns[c];
        uint8_t result = 0;
        double value = 0;
        std::u16string heading = CellText(c, 0, result, value);
        size_t lead = 0;
        while (lead < heading.size() && heading[lead] == u' ') ++lead;
        // Without its leading blanks the heading can equal the name built from it, which the label
        // lookup in NameVariable depends on, and it can be found in the variables list below.
        heading.erase(0, lead);
        const SpssExportFormat& format = kSpssExportFormats[column.type];
        // The library takes one number for both: SPSS_NUMERIC for a number, or the length in bytes
        // for a string. The text widths must therefore be final before this point.
        const int32_t variableType = column.type == kColumnText ? column.textWidth : SPSS_NUMERIC;
        std::string label;
        if (!NameVariable(handle, c, variableType, heading, column.name, label)) return false;
        CutUtf8(label, kMaxLabelBytes);
        if (!label.empty()) spssSetVarLabel(handle, column.name.c_str(), label.c_str());
        const int32_t width = GetColumnWidth(c);
        // Dates, times and texts take no decimals: other programs refuse a
        // TIME or DATETIME format that has them.
        int32_t decimals = format.formatType == SPSS_FMT_F ? GetColumnDecimals(c) : 0;
        // A negative number of decimals is not valid in a format, so 2 is used instead.
        if (decimals < 0) decimals = 2;
        // The format of a string must be as wide as the variable itself; for the other types the
        // column width serves, but at least 1.
        const int32_t formatWidth = column.type == kColumnText ? column.textWidth : std::max(width, 1);
        spssSetVarPrintFormat(handle, column.name.c_str(), format.formatType, decimals, formatWidth);
        spssSetVarWriteFormat(handle, column.name.c_str(), format.formatType, decimals, formatWidth);
        if (width > 0) spssSetVarColumnWidth(handle, column.name.c_str(), width);
        const uint8_t alignment = GetColumnAlignment(c);
        spssSetVarAlignment(handle, column.name.c_str(),
                            alignment == kAlignLeft    ? SPSS_ALIGN_LEFT
                            : alignment == kAlignRight ? SPSS_ALIGN_RIGHT
                                                       : SPSS_ALIGN_CENTER);
        // The value labels are those of the column's variable: its heading.
        ListEntry* entry = heading.empty() ? nullptr : FindVariable(WideView(std::u16string_view(heading)));
        if (entry) {
            bool first = true;
            double code = 0;
            NameString text;
            FixedString<kLabelUnits + 4> valueLabel;
            while (NextValueLabel(entry, first, code, text, valueLabel)) {
                std::string labelBytes = ToUtf8(valueLabel.view());
                CutUtf8(labelBytes, kMaxLabelBytes);
                if (column.type == kColumnText) {
                    const std::string textBytes = ToUtf8(text.view());
                    spssSetVarCValueLabel(handle, column.name.c_str(), textBytes.c_str(), labelBytes.c_str());
                } else if (code != kTextCodeValue && code != -kTextCodeValue) {
                    spssSetVarNValueLabel(handle, column.name.c_str(), code, labelBytes.c_str());
                }
            }
        }
        PollThrottleStep();
    }
    return true;
}

bool WriteCases(int handle, const std::vector<ExportColumn>& columns)
{
    const double sysmis = spssSysmisVal();
    for (int32_t row = 1; row <= LastUsedRow; ++row) {
        // The same row test as in FindTextColumns and in the measuring of widths; all three must
        // agree, or a row could bring a text that was not allowed for.
        if (!RowPassesExportSelection(row)) continue;
        for (int32_t c = 0; c < static_cast<int32_t>(columns.size()); ++c) {
            const ExportColumn& column = columns[c];
            uint8_t result = 0;
            double value = 0;
            if (column.type == kColumnText) {
                const std::string text = ToUtf8(CellText(c, row, result, value));
                if (spssSetValueChar(handle, column.handle, text.c_str()) != SPSS_OK) return false;
                continue;
            }
            NameString text;
            bool excluded = false;
            bool fromColumnFormula = false;
            value = kMissingReal;
            result = EvaluateCell(false, true, c, row, excluded, fromColumnFormula, value, text);
            // Empty cells, texts, infinities and both signs of kMissingReal go out as the
            // system-missing value, so no internal marker reaches the file as a real number.
            const bool number = result == kResultNumber && std::isfinite(value) && value != kMissingReal &&
                                value != -kMissingReal;
            const double out = number ? SpssValueFromCell(column.type, value) : sysmis;
            if (spssSetValueNumeric(handle, column.handle, out) != SPSS_OK) return false;
        }
        // The case is written once every column has its value. The first failure ends the export,
        // and the caller then reads the system's error.
        if (spssCommitCaseRecord(handle) != SPSS_OK) return false;
        PollThrottleStep();
    }
    return true;
}

} // namespace

bool ExportSpssFile(WideView path)
{
    const HWND owner = ImportOwnerWindow();
    // Must run first: the number of columns and each row loop of the export depend on
    // LastUsedColumn and LastUsedRow.
    UpdateUsedExtent();
    std::vector<ExportColumn> columns;
    try {
        // Column indexes start at 0, so a last column of 4 gives five entries; a last column of -1
        // gives none.
        columns.resize(static_cast<size_t>(std::max(LastUsedColumn + 1, 0)));
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryError(owner);
        return false;
    }
    spssSetInterfaceEncoding(SPSS_ENCODING_UTF8);
    const std::string name = ToUtf8(path.view());
    WriteFile file;
    const int code = spssOpenWriteU8(name.c_str(), &file.handle);
    if (code != SPSS_OK) {
        // Read at once, before another call can replace the system's error.
        const DWORD reason = GetLastError();
        // The open wrote directly into file.handle, so it is reset here to keep the destructor
        // from abandoning a file that was not opened.
        file.handle = -1;
        if (code == SPSS_TOO_MANY_FILES) ShowErrorMessage(owner, IDS_MESSAGE_20230);
        else if (code == SPSS_NO_MEMORY) ShowErrorMessage(owner, IDS_MESSAGE_20232);
        else ShowFileWriteError(IDS_MESSAGE_20231, owner, path, reason);
        return false;
    }
    const CursorKind cursor = SetCursorKind(kHourglassCursor);
    BeginLongOperation(kExportingStatus, false);
    spssSetCompression(file.handle, 1);
    for (int32_t c = 0; c < static_cast<int32_t>(columns.size()); ++c) {
        const uint8_t type = GetColumnType(c);
        // Keeps the type within the five rows of kSpssExportFormats, which it will index.
        columns[c].type = type <= kColumnDateTime ? type : kColumnGeneral;
    }
    // Must come before the widths are measured, as it can turn further columns into text columns.
    FindTextColumns(columns);
    // The width of each text column: its longest exported text, so that no
    // text is cut.
    for (int32_t c = 0; c < static_cast<int32_t>(columns.size()); ++c) {
        if (columns[c].type != kColumnText) continue;
        for (int32_t row = 1; row <= LastUsedRow; ++row) {
            if (!RowPassesExportSelection(row)) continue;
            uint8_t result = 0;
            double value = 0;
            // Measured in UTF-8 bytes, since that is the unit of an SPSS string width: "é" counts
            // as 2. A column without any text keeps the width of 1.
            const size_t bytes = ToUtf8(CellText(c, row, result, value)).size();
            columns[c].textWidth = std::max(columns[c].textWidth, static_cast<int32_t>(bytes));
        }
        // The library's upper limit for the length of a string variable.
        columns[c].textWidth = std::min(columns[c].textWidth, SPSS_MAX_LONGSTRING);
    }
    bool ok = WriteDictionary(file.handle, columns) && spssCommitHeader(file.handle) == SPSS_OK;
    // Variable handles for writing exist only once the header is committed. They spare WriteCases
    // a lookup by name for each cell.
    for (size_t c = 0; ok && c < columns.size(); ++c) {
        ok = spssGetVarHandle(file.handle, columns[c].name.c_str(), &columns[c].handle) == SPSS_OK;
    }
    ok = ok && WriteCases(file.handle, columns);
    // The library leaves the system's error of a write that failed.
    const DWORD writeReason = ok ? 0 : GetLastError();
    EndLongOperation();
    SetCursorKind(cursor);
    if (!ok) {
        ShowFileWriteError(IDS_MESSAGE_20231, owner, path, writeReason);
        return false;
    }
    // Closing can still fail, for example when the disk is full as the last data is written, so
    // its result decides whether the export succeeded.
    const int closed = spssCloseWrite(file.handle);
    const DWORD closeReason = GetLastError();
    file.handle = -1;
    if (closed != SPSS_OK) {
        ShowFileWriteError(IDS_MESSAGE_20231, owner, path, closeReason);
        return false;
    }
    return true;
}

// Fetches the current table, sets the two SPSS entries and stores it again, so handlers registered
// for other formats are kept.
void InitSpssFileModule()
{
    DataFileFormats formats = GetDataFileFormats();
    formats.ImportSpssFile = ImportSpssFile;
    formats.ExportSpssFile = ExportSpssFile;
    SetDataFileFormats(formats);
}
