#include "app/base/messages.h"

#include <algorithm>

#include "app/base/dialog_keyboard.h"
#include "app/base/file_error.h"
#include "app/base/number_format.h"
#include "app/base/service_record.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "lang/resource_ids.h"
#include "platform/dialog.h"

namespace {

constinit ServiceRecord<MessageSources> g_sourcesRecord;
constinit const MessageSources& g_sources = g_sourcesRecord.Get();

constexpr uint32_t kDefaultType = 0xFFFFFFFFu;

// What fills a row's template.
enum class Fill : uint8_t { None, RowLimits, OneValue, UsedColumns, UsedRows };

// One row of the table: a run of codes mapped one to one onto a run of
// string ids.
struct ErrorRow {
    uint32_t firstCode;
    uint32_t lastCode;
    uint32_t firstId;
    uint32_t type; // kDefaultType: by the code
    Fill fill;
    int32_t value; // for OneValue
};

constexpr uint32_t kWarnYesNoCancel = MB_ICONWARNING | MB_YESNOCANCEL;
constexpr uint32_t kWarnYesNo = MB_ICONWARNING | MB_YESNO;

constexpr ErrorRow kErrorMessageTable[] = {
    {0, 0, IDS_UNEXPECTED_ERROR, kDefaultType, Fill::None, 0},
    {1, 2, IDS_ERROR_1, kDefaultType, Fill::None, 0},
    {3, 3, IDS_WINDOW_NOT_CREATED, kDefaultType, Fill::None, 0},
    {4, 4, IDS_WINDOW_CLASS_NOT_REGISTERED, kDefaultType, Fill::None, 0},
    {5, 5, IDS_MESSAGE_5, MB_OK, Fill::None, 0},
    {7, 7, IDS_DATA_WINDOW_ACTION_FAILED, kDefaultType, Fill::None, 0},
    {8, 8, IDS_FILE_DAMAGED, kDefaultType, Fill::None, 0},
    {9, 9, IDS_ERROR_9, kDefaultType, Fill::None, 0},
    {10, 10, IDS_ERROR_10, kDefaultType, Fill::None, 0},
    {11, 11, IDS_NOTES_NOT_READ, kDefaultType, Fill::None, 0},
    {12, 12, IDS_DOCUMENT_DAMAGED_OR_NEWER, kDefaultType, Fill::None, 0},
    {20, 20, IDS_OUT_OF_MEMORY, kDefaultType, Fill::None, 0},
    {21, 21, IDS_NO_USABLE_DATA, kDefaultType, Fill::None, 0},
    {22, 22, IDS_TEXT_NOT_WRITTEN, kDefaultType, Fill::None, 0},
    {23, 23, IDS_CLEAR_VARIABLES_FIRST, kWarnYesNoCancel, Fill::None, 0},
    {24, 24, IDS_ERROR_24, kDefaultType, Fill::None, 0},
    {25, 25, IDS_QUESTION_25, kWarnYesNo, Fill::None, 0},
    {26, 26, IDS_ERROR_26, kDefaultType, Fill::None, 0},
    {28, 28, IDS_CHANGE_CANNOT_BE_UNDONE, kWarnYesNo, Fill::None, 0},
    {30, 30, IDS_ERROR_30, kDefaultType, Fill::None, 0},
    {36, 36, IDS_FILE_BEYOND_SHEET, MB_ICONWARNING, Fill::RowLimits, 0},
    {37, 37, IDS_SELECTION_UNSUITABLE, kDefaultType, Fill::None, 0},
    {38, 38, IDS_QUESTION_38, kWarnYesNoCancel, Fill::None, 0},
    {39, 39, IDS_QUESTION_39, kWarnYesNoCancel, Fill::None, 0},
    {40, 40, IDS_NO_ROOM_IN_SHEET, MB_ICONWARNING, Fill::RowLimits, 0},
    {101, 101, IDS_PRINTER_ERROR, kDefaultType, Fill::None, 0},
    {102, 102, IDS_PRINT_DISK_FULL, kDefaultType, Fill::None, 0},
    {103, 103, IDS_PRINT_OUT_OF_MEMORY, kDefaultType, Fill::None, 0},
    {105, 106, IDS_ERROR_105, kDefaultType, Fill::None, 0},
    {107, 107, IDS_SELECTION_SUMMARY_FAILED, kDefaultType, Fill::None, 0},
    {108, 108, IDS_ERROR_108, kDefaultType, Fill::None, 0},
    {109, 109, IDS_ERROR_109, kDefaultType, Fill::None, 0},
    {110, 110, IDS_ERROR_110, kDefaultType, Fill::None, 0},
    {201, 218, IDS_ERROR_201, kDefaultType, Fill::None, 0},
    {219, 219, IDS_ERROR_219, kDefaultType, Fill::None, 0},
    {220, 236, IDS_ERROR_220, kDefaultType, Fill::None, 0},
    {237, 237, IDS_ERROR_237, kDefaultType, Fill::None, 0},
    {238, 240, IDS_ERROR_238, kDefaultType, Fill::None, 0},
    {241, 248, IDS_ERROR_241, kDefaultType, Fill::None, 0},
    {249, 249, IDS_TEXT_WINDOW_READ_WRITE_FAILED, kDefaultType, Fill::None, 0},
    {250, 250, IDS_EXCEL_PROTECTED, kDefaultType, Fill::None, 0},
    {251, 251, IDS_ERROR_251, kDefaultType, Fill::None, 0},
    {252, 252, IDS_EXCEL_PART_UNREADABLE, kWarnYesNo, Fill::None, 0},
    {253, 253, IDS_ERROR_253, kDefaultType, Fill::None, 0},
    {254, 254, IDS_EXCEL_NOT_READ, kDefaultType, Fill::None, 0},
    {255, 255, IDS_ERROR_255, kDefaultType, Fill::None, 0},
    {256, 256, IDS_QUESTION_256, kWarnYesNo, Fill::None, 0},
    {257, 257, IDS_GRAPH_NOT_SAVED_OR_PRINTED, kDefaultType, Fill::None, 0},
    {258, 258, IDS_ERROR_258, kDefaultType, Fill::None, 0},
    {259, 259, IDS_TEXT_WINDOW_ACTION_FAILED, kDefaultType, Fill::None, 0},
    {260, 260, IDS_HELP_LINK_NOT_OPENED, kDefaultType, Fill::None, 0},
    {261, 261, IDS_ERROR_261, kDefaultType, Fill::None, 0},
    {262, 262, IDS_QUESTION_262, kWarnYesNoCancel, Fill::None, 0},
    {264, 266, IDS_ERROR_264, kDefaultType, Fill::None, 0},
    {267, 267, IDS_QUESTION_267_272, kWarnYesNoCancel, Fill::None, 0},
    {268, 269, IDS_ERROR_268, kDefaultType, Fill::None, 0},
    {272, 272, IDS_QUESTION_267_272, kWarnYesNo, Fill::None, 0},
    {273, 273, IDS_ERROR_273, kDefaultType, Fill::None, 0},
    {274, 274, IDS_ERROR_274, kDefaultType, Fill::None, 0},
    {275, 275, IDS_NOT_READ_BY_GROUPS, kDefaultType, Fill::None, 0},
    {276, 276, IDS_ERROR_276, kDefaultType, Fill::None, 0},
    {280, 284, IDS_SPSS_NOT_OPENED, kDefaultType, Fill::None, 0},
    {285, 285, IDS_ERROR_285, kDefaultType, Fill::None, 0},
    {286, 286, IDS_NOT_DIF_XLSX_OR_SYLK, kDefaultType, Fill::None, 0},
    {288, 288, IDS_SPSS_LIBRARY_NOT_LOADED, kDefaultType, Fill::None, 0},
    {289, 289, IDS_COLUMNS_LEFT_OUT, kDefaultType, Fill::OneValue, kSheetColumns},
    {290, 290, IDS_ROWS_LEFT_OUT, kDefaultType, Fill::OneValue, kSheetRows},
    {291, 291, IDS_REPORT_PAGE_NOT_MADE, kDefaultType, Fill::None, 0},
    {292, 292, IDS_TOO_MANY_COLUMNS_FOR_FILE_TYPE, kDefaultType, Fill::UsedColumns, 0},
    {293, 293, IDS_TOO_MANY_ROWS_FOR_FILE_TYPE, kDefaultType, Fill::UsedRows, 0},
    {294, 294, IDS_TOO_MANY_COLUMNS_FOR_OLD_FILE_TYPE, kDefaultType, Fill::UsedColumns, 0},
    {295, 295, IDS_TOO_MANY_ROWS_FOR_OLD_FILE_TYPE, kDefaultType, Fill::UsedRows, 0},
    {IDS_KEEP_CHANGED_OPTIONS_QUESTION, IDS_KEEP_CHANGED_OPTIONS_QUESTION,
     IDS_KEEP_CHANGED_OPTIONS_QUESTION, kWarnYesNoCancel, Fill::None, 0},
};

// The codes the program raises outside the table: each shows the
// interface string of its own id.
constexpr uint32_t kOwnTextCodes[] = {
    939,   2893,  2915,  2916,  2921,  2955,  2958,  2962,  2976,  9001,  9009,  9024,  20230, 20231,
    20232, 20234, 20425, 21318, 21319, 21386, 21387, 25201, 25202, 25203, 25204,
};

const ErrorRow* FindRow(uint32_t code)
{
    for (const ErrorRow& row : kErrorMessageTable) {
        if (code >= row.firstCode && code <= row.lastCode) return &row;
    }
    return nullptr;
}

// The template filled with the row's values; a used extent that no
// worksheet reports is left out of the text.
void FillTemplate(const ErrorRow& row, WideView format, WideSpan message)
{
    int32_t columns = 0;
    int32_t rows = 0;
    const bool extentKnown = g_sources.UsedWorksheetExtent != nullptr;
    if (extentKnown) g_sources.UsedWorksheetExtent(columns, rows);
    switch (row.fill) {
    case Fill::None: CopyString(message, format); break;
    case Fill::RowLimits: FormatWithTwoInts(message, format, kSheetColumns, kLastRow); break;
    case Fill::OneValue: FormatWithInt(message, format, row.value); break;
    case Fill::UsedColumns:
    case Fill::UsedRows:
        if (extentKnown) {
            FormatWithInt(message, format, row.fill == Fill::UsedColumns ? columns : rows);
        } else {
            FormatWithText(message, format, WideView(u""));
        }
        break;
    }
}

} // namespace

uint32_t ErrorMessageStringId(uint32_t code)
{
    const ErrorRow* row = code > 9000 ? nullptr : FindRow(code);
    return row ? row->firstId + (code - row->firstCode) : code;
}

void ForEachErrorMessageCode(void (*visit)(uint32_t code, void* context), void* context)
{
    for (const ErrorRow& row : kErrorMessageTable)
        for (uint32_t code = row.firstCode; code <= row.lastCode; ++code) visit(code, context);
    for (uint32_t code : kOwnTextCodes) visit(code, context);
}

void SetMessageSources(const MessageSources& sources) { g_sourcesRecord.Set(sources); }
const MessageSources& GetMessageSources() { return g_sourcesRecord.Get(); }
bool IsMessageSourcesFilled() { return g_sourcesRecord.IsFilled(); }

int32_t ShowErrorMessage(HWND owner, uint32_t code)
{
    SetCursorKind(0);
    uint32_t type = code <= 200 ? MB_ICONERROR : MB_ICONWARNING;
    WCHAR message[kMessageCapacity] = {};
    const ErrorRow* row = code > 9000 ? nullptr : FindRow(code);
    if (row) {
        if (row->type != kDefaultType) type = row->type;
        WCHAR format[kMessageCapacity] = {};
        LoadUiString(ErrorMessageStringId(code), WideSpan(format));
        FillTemplate(*row, WideView(format), WideSpan(message));
    } else {
        LoadUiString(code, WideSpan(message));
    }
    return ShowMessageBox(owner, WideView(message), type);
}

void ShowOutOfMemoryError(HWND owner)
{
    ShowErrorMessage(owner, 20);
}

int32_t ShowUiStringMessage(HWND owner, uint32_t id, uint32_t flags)
{
    SetCursorKind(0);
    WCHAR message[kMessageCapacity] = {};
    LoadUiString(id, WideSpan(message));
    return ShowMessageBox(owner, WideView(message), flags);
}

void ShowWarningText(HWND owner, WideView text)
{
    ShowMessageBox(owner, text, MB_ICONWARNING | MB_OK);
}

void WarnWithNumber(HWND owner, int32_t number)
{
    WCHAR format[kMessageCapacity] = {};
    WCHAR message[kMessageCapacity] = {};
    LoadUiString(IDS_ONLY_FIRST_GROUPS, WideSpan(format));
    FormatWithInt(WideSpan(message), WideView(format), number);
    ShowMessageBox(owner, WideView(message), MB_ICONWARNING | MB_OK);
}

int32_t AskQuestionWithName(HWND owner, WideView name, bool withCancel)
{
    WCHAR format[kMessageCapacity] = {};
    WCHAR message[kMessageCapacity] = {};
    LoadUiString(IDS_SAVE_NAMED_CHANGES_QUESTION, WideSpan(format));
    FormatWithText(WideSpan(message), WideView(format), name);
    return ShowMessageBox(owner, WideView(message), MB_ICONWARNING | (withCancel ? MB_YESNOCANCEL : MB_YESNO));
}

void ShowFileErrorMessage(uint32_t id, HWND owner, WideView errorText, WideView fileName)
{
    WCHAR format[kMessageCapacity] = {};
    WCHAR message[kMessageCapacity] = {};
    LoadUiString(id, WideSpan(format));
    FormatWithText(WideSpan(message), WideView(format), fileName);
    if (errorText.length() > 0) {
        WCHAR reason[kMessageCapacity] = {};
        LoadUiString(IDS_REASON_PARAGRAPH, WideSpan(format));
        FormatWithText(WideSpan(reason), WideView(format), errorText);
        AppendString(WideSpan(message), WideView(reason));
    }
    ShowMessageBox(owner, WideView(message), MB_ICONWARNING | MB_OK);
}

void ShowFileOpenError(HWND owner, WideView fileName)
{
    WCHAR reason[kMessageCapacity] = {};
    FormatLastFileError(WideSpan(reason));
    ShowFileErrorMessage(IDS_FILE_NOT_OPENED, owner, WideView(reason), fileName);
}

void ShowFileCreateError(HWND owner, WideView fileName)
{
    WCHAR reason[kMessageCapacity] = {};
    FormatLastFileError(WideSpan(reason));
    ShowFileErrorMessage(IDS_FILE_NOT_CREATED, owner, WideView(reason), fileName);
}

void FormatExpressionError(WideView expression, WideSpan marked, WideSpan description)
{
    int32_t number = 0;
    int32_t position = 0;
    if (g_sources.LastCompileError) g_sources.LastCompileError(number, position);

    // The marker would be lost in a full buffer: keep its terminator.
    CopyString(WideSpan(marked.data(), marked.capacity() ? marked.capacity() - 1 : 0), expression);
    NameString marker;
    AppendString(marker, WideView(u" "));
    AppendUiString(marker, IDS_FORMULA_ERROR_MARKER);
    AppendString(marker, WideView(u" "));
    const uint32_t length = marked.length();
    const uint32_t at = position < 0 ? 0 : std::min(static_cast<uint32_t>(position), length);
    InsertString(WideSpan(marked.data(), marked.capacity() ? marked.capacity() - 1 : 0), marker,
                 at);
    if (marked.capacity()) marked.put(marked.capacity() - 1, 0);

    const uint32_t id = number >= 1 && number <= 21
                            ? IDS_FORMULA_ERROR_MARKER + static_cast<uint32_t>(number)
                            : IDS_FORMULA_NOT_VALID;
    if (number == 2 || number == 20) {
        // These two name the list separator; the translation's "%s" takes
        // it, and no interface string is ever used as a printf format.
        NameString format;
        LoadUiString(id, format);
        const WCHAR separator[2] = {NumberFormat.ListSeparator, 0};
        FormatWithText(description, format, WideView(separator));
    } else {
        LoadUiString(id, description);
    }
}

void InitMessagesModule()
{
}
