#include "app/base/messages.h"

#include <algorithm>

#include "app/base/dialog_keyboard.h"
#include "app/base/file_error.h"
#include "app/base/number_format.h"
#include "app/base/service_record.h"
#include "app/base/sheet_dimensions.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "platform/dialog.h"
#include "platform/errors.h"
#include "platform/files.h"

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
    {kUnexpectedErrorMessage, kUnexpectedErrorMessage, IDS_UNEXPECTED_ERROR, kDefaultType, Fill::None, 0},
    {kProgramError1Message, kProgramError1Message + 1, IDS_ERROR_1, kDefaultType, Fill::None, 0},
    {kWindowNotCreatedMessage, kWindowNotCreatedMessage, IDS_WINDOW_NOT_CREATED, kDefaultType, Fill::None, 0},
    {kWindowClassNotRegisteredMessage, kWindowClassNotRegisteredMessage, IDS_WINDOW_CLASS_NOT_REGISTERED, kDefaultType, Fill::None, 0},
    {kProgramMessage5, kProgramMessage5, IDS_MESSAGE_5, MB_OK, Fill::None, 0},
    {kSearchTextNotFoundMessage, kSearchTextNotFoundMessage, IDS_DATA_WINDOW_ACTION_FAILED, kDefaultType, Fill::None, 0},
    {kFileDamagedMessage, kFileDamagedMessage, IDS_FILE_DAMAGED, kDefaultType, Fill::None, 0},
    {kProgramError9Message, kProgramError9Message, IDS_ERROR_9, kDefaultType, Fill::None, 0},
    {kProgramError10Message, kProgramError10Message, IDS_ERROR_10, kDefaultType, Fill::None, 0},
    {kNotesNotReadMessage, kNotesNotReadMessage, IDS_NOTES_NOT_READ, kDefaultType, Fill::None, 0},
    {kDocumentDamagedOrNewerMessage, kDocumentDamagedOrNewerMessage, IDS_DOCUMENT_DAMAGED_OR_NEWER, kDefaultType, Fill::None, 0},
    {kOutOfMemoryMessage, kOutOfMemoryMessage, IDS_OUT_OF_MEMORY, kDefaultType, Fill::None, 0},
    {kNoUsableDataMessage, kNoUsableDataMessage, IDS_NO_USABLE_DATA, kDefaultType, Fill::None, 0},
    {kNotWrittenMessage, kNotWrittenMessage, IDS_TEXT_NOT_WRITTEN, kDefaultType, Fill::None, 0},
    {kClearVariablesFirstQuestion, kClearVariablesFirstQuestion, IDS_CLEAR_VARIABLES_FIRST, kWarnYesNoCancel, Fill::None, 0},
    {kProgramError24Message, kProgramError24Message, IDS_ERROR_24, kDefaultType, Fill::None, 0},
    {kReplaceWordDocumentQuestion, kReplaceWordDocumentQuestion, IDS_QUESTION_25, kWarnYesNo, Fill::None, 0},
    {kProgramError26Message, kProgramError26Message, IDS_ERROR_26, kDefaultType, Fill::None, 0},
    {kSearchOtherColumnsQuestion, kSearchOtherColumnsQuestion, IDS_CHANGE_CANNOT_BE_UNDONE, kWarnYesNo, Fill::None, 0},
    {kProgramError30Message, kProgramError30Message, IDS_ERROR_30, kDefaultType, Fill::None, 0},
    {kBeyondSheetMessage, kBeyondSheetMessage, IDS_FILE_BEYOND_SHEET, MB_ICONWARNING, Fill::RowLimits, 0},
    {kSelectionUnsuitableMessage, kSelectionUnsuitableMessage, IDS_SELECTION_UNSUITABLE, kDefaultType, Fill::None, 0},
    {kTransposeAllQuestion, kTransposeAllQuestion, IDS_QUESTION_38, kWarnYesNoCancel, Fill::None, 0},
    {kTransposeBlockQuestion, kTransposeBlockQuestion, IDS_QUESTION_39, kWarnYesNoCancel, Fill::None, 0},
    {kNoRoomInSheetMessage, kNoRoomInSheetMessage, IDS_NO_ROOM_IN_SHEET, MB_ICONWARNING, Fill::RowLimits, 0},
    {kPrinterErrorMessage, kPrinterErrorMessage, IDS_PRINTER_ERROR, kDefaultType, Fill::None, 0},
    {kPrintDiskFullMessage, kPrintDiskFullMessage, IDS_PRINT_DISK_FULL, kDefaultType, Fill::None, 0},
    {kPrintOutOfMemoryMessage, kPrintOutOfMemoryMessage, IDS_PRINT_OUT_OF_MEMORY, kDefaultType, Fill::None, 0},
    {kProgramError105Message, kProgramError105Message + 1, IDS_ERROR_105, kDefaultType, Fill::None, 0},
    {kSelectionSummaryFailedMessage, kSelectionSummaryFailedMessage, IDS_SELECTION_SUMMARY_FAILED, kDefaultType, Fill::None, 0},
    {kProgramError108Message, kProgramError108Message, IDS_ERROR_108, kDefaultType, Fill::None, 0},
    {kProgramError109Message, kProgramError109Message, IDS_ERROR_109, kDefaultType, Fill::None, 0},
    {kProgramError110Message, kProgramError110Message, IDS_ERROR_110, kDefaultType, Fill::None, 0},
    {kProgramError201Message, kProgramError201Message + 17, IDS_ERROR_201, kDefaultType, Fill::None, 0},
    {kProgramError219Message, kProgramError219Message, IDS_ERROR_219, kDefaultType, Fill::None, 0},
    {kProgramError220Message, kProgramError220Message + 16, IDS_ERROR_220, kDefaultType, Fill::None, 0},
    {kProgramError237Message, kProgramError237Message, IDS_ERROR_237, kDefaultType, Fill::None, 0},
    {kEnterVariableMessage, kEnterVariableMessage + 2, IDS_ERROR_238, kDefaultType, Fill::None, 0},
    {kProgramError241Message, kProgramError241Message + 7, IDS_ERROR_241, kDefaultType, Fill::None, 0},
    {kTextWindowReadWriteMessage, kTextWindowReadWriteMessage, IDS_TEXT_WINDOW_READ_WRITE_FAILED, kDefaultType, Fill::None, 0},
    {kExcelProtectedMessage, kExcelProtectedMessage, IDS_EXCEL_PROTECTED, kDefaultType, Fill::None, 0},
    {kProgramError251Message, kProgramError251Message, IDS_ERROR_251, kDefaultType, Fill::None, 0},
    {kExcelPartUnreadableQuestion, kExcelPartUnreadableQuestion, IDS_EXCEL_PART_UNREADABLE, kWarnYesNo, Fill::None, 0},
    {kProgramError253Message, kProgramError253Message, IDS_ERROR_253, kDefaultType, Fill::None, 0},
    {kExcelNotReadMessage, kExcelNotReadMessage, IDS_EXCEL_NOT_READ, kDefaultType, Fill::None, 0},
    {kProgramError255Message, kProgramError255Message, IDS_ERROR_255, kDefaultType, Fill::None, 0},
    {kProgramQuestion256, kProgramQuestion256, IDS_QUESTION_256, kWarnYesNo, Fill::None, 0},
    {kGraphNotSavedOrPrintedMessage, kGraphNotSavedOrPrintedMessage, IDS_GRAPH_NOT_SAVED_OR_PRINTED, kDefaultType, Fill::None, 0},
    {kProgramError258Message, kProgramError258Message, IDS_ERROR_258, kDefaultType, Fill::None, 0},
    {kTextWindowActionFailedMessage, kTextWindowActionFailedMessage, IDS_TEXT_WINDOW_ACTION_FAILED, kDefaultType, Fill::None, 0},
    {kHelpLinkNotOpenedMessage, kHelpLinkNotOpenedMessage, IDS_HELP_LINK_NOT_OPENED, kDefaultType, Fill::None, 0},
    {kProgramError261Message, kProgramError261Message, IDS_ERROR_261, kDefaultType, Fill::None, 0},
    {kProgramQuestion262, kProgramQuestion262, IDS_QUESTION_262, kWarnYesNoCancel, Fill::None, 0},
    {kProgramError264Message, kProgramError264Message + 2, IDS_ERROR_264, kDefaultType, Fill::None, 0},
    {kProgramQuestion267, kProgramQuestion267, IDS_QUESTION_267_272, kWarnYesNoCancel, Fill::None, 0},
    {kProgramError268Message, kProgramError268Message + 1, IDS_ERROR_268, kDefaultType, Fill::None, 0},
    {kProgramQuestion272, kProgramQuestion272, IDS_QUESTION_267_272, kWarnYesNo, Fill::None, 0},
    {kProgramError273Message, kProgramError273Message, IDS_ERROR_273, kDefaultType, Fill::None, 0},
    {kProgramError274Message, kProgramError274Message, IDS_ERROR_274, kDefaultType, Fill::None, 0},
    {kNotReadByGroupsMessage, kNotReadByGroupsMessage, IDS_NOT_READ_BY_GROUPS, kDefaultType, Fill::None, 0},
    {kProgramError276Message, kProgramError276Message, IDS_ERROR_276, kDefaultType, Fill::None, 0},
    {kSpssTooManyFilesMessage, kSpssDamagedMessage, IDS_SPSS_NOT_OPENED, kDefaultType, Fill::None, 0},
    {kEnterStartValueMessage, kEnterStartValueMessage, IDS_ERROR_285, kDefaultType, Fill::None, 0},
    {kNotDifXlsxOrSylkMessage, kNotDifXlsxOrSylkMessage, IDS_NOT_DIF_XLSX_OR_SYLK, kDefaultType, Fill::None, 0},
    {kSpssNoVariablesMessage, kSpssNoVariablesMessage, IDS_SPSS_LIBRARY_NOT_LOADED, kDefaultType, Fill::None, 0},
    {kColumnsLeftOutMessage, kColumnsLeftOutMessage, IDS_COLUMNS_LEFT_OUT, kDefaultType, Fill::OneValue, kSheetColumns},
    {kRowsLeftOutMessage, kRowsLeftOutMessage, IDS_ROWS_LEFT_OUT, kDefaultType, Fill::OneValue, kSheetRows},
    {kReportPageNotMadeMessage, kReportPageNotMadeMessage, IDS_REPORT_PAGE_NOT_MADE, kDefaultType, Fill::None, 0},
    {kTooManyColumnsForFileMessage, kTooManyColumnsForFileMessage, IDS_TOO_MANY_COLUMNS_FOR_FILE_TYPE, kDefaultType, Fill::UsedColumns, 0},
    {kTooManyRowsForFileMessage, kTooManyRowsForFileMessage, IDS_TOO_MANY_ROWS_FOR_FILE_TYPE, kDefaultType, Fill::UsedRows, 0},
    {kTooManyColumnsForOldFileMessage, kTooManyColumnsForOldFileMessage, IDS_TOO_MANY_COLUMNS_FOR_OLD_FILE_TYPE, kDefaultType, Fill::UsedColumns, 0},
    {kTooManyRowsForOldFileMessage, kTooManyRowsForOldFileMessage, IDS_TOO_MANY_ROWS_FOR_OLD_FILE_TYPE, kDefaultType, Fill::UsedRows, 0},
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
    ShowErrorMessage(owner, kOutOfMemoryMessage);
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

void ShowFileWriteError(uint32_t id, HWND owner, WideView fileName, uint32_t systemError, WideView failureText)
{
    WCHAR reason[kMessageCapacity] = {};
    WCHAR path[kMessageCapacity] = {};
    CopyString(WideSpan(path), fileName);
    const DWORD attributes = GetFileAttributesW(path);
    const bool readOnlyFile = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                              (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (readOnlyFile || systemError == ERROR_ACCESS_DENIED || systemError == ERROR_WRITE_PROTECT) {
        LoadUiString(IDS_FILE_READ_ONLY, WideSpan(reason));
    } else if (systemError == ERROR_DISK_FULL || systemError == ERROR_HANDLE_DISK_FULL) {
        LoadUiString(IDS_DISK_FULL, WideSpan(reason));
    } else if (systemError != 0) {
        SetFileError(kSystemFileError, systemError);
        FormatLastFileError(WideSpan(reason));
    } else {
        CopyString(WideSpan(reason), failureText);
    }
    ShowFileErrorMessage(id, owner, WideView(reason), fileName);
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
