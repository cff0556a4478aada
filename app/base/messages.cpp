#include "app/base/messages.h"

#include <algorithm>

#include "app/base/dialog_keyboard.h"
#include "app/base/file_error.h"
#include "app/base/number_format.h"
#include "app/base/service_record.h"
#include "app/base/sorting.h"
#include "app/base/ui_strings.h"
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
    {0, 0, 815, kDefaultType, Fill::None, 0},
    {1, 2, 870, kDefaultType, Fill::None, 0},
    {3, 3, 874, kDefaultType, Fill::None, 0},
    {4, 4, 875, kDefaultType, Fill::None, 0},
    {5, 5, 876, MB_OK, Fill::None, 0},
    {7, 7, 817, kDefaultType, Fill::None, 0},
    {8, 8, 802, kDefaultType, Fill::None, 0},
    {9, 9, 888, kDefaultType, Fill::None, 0},
    {10, 10, 890, kDefaultType, Fill::None, 0},
    {11, 11, 940, kDefaultType, Fill::None, 0},
    {12, 12, 803, kDefaultType, Fill::None, 0},
    {20, 20, 806, kDefaultType, Fill::None, 0},
    {21, 21, 807, kDefaultType, Fill::None, 0},
    {22, 22, 808, kDefaultType, Fill::None, 0},
    {23, 23, 820, kWarnYesNoCancel, Fill::None, 0},
    {24, 24, 889, kDefaultType, Fill::None, 0},
    {25, 25, 805, kWarnYesNo, Fill::None, 0},
    {26, 26, 804, kDefaultType, Fill::None, 0},
    {28, 28, 816, kWarnYesNo, Fill::None, 0},
    {30, 30, 814, kDefaultType, Fill::None, 0},
    {36, 36, 809, MB_ICONWARNING, Fill::RowLimits, 0},
    {37, 37, 823, kDefaultType, Fill::None, 0},
    {38, 38, 872, kWarnYesNoCancel, Fill::None, 0},
    {39, 39, 873, kWarnYesNoCancel, Fill::None, 0},
    {40, 40, 919, MB_ICONWARNING, Fill::RowLimits, 0},
    {101, 101, 810, kDefaultType, Fill::None, 0},
    {102, 102, 811, kDefaultType, Fill::None, 0},
    {103, 103, 812, kDefaultType, Fill::None, 0},
    {105, 106, 821, kDefaultType, Fill::None, 0},
    {107, 107, 886, kDefaultType, Fill::None, 0},
    {108, 108, 887, kDefaultType, Fill::None, 0},
    {109, 109, 907, kDefaultType, Fill::None, 0},
    {110, 110, 941, kDefaultType, Fill::None, 0},
    {201, 218, 827, kDefaultType, Fill::None, 0},
    {219, 219, 933, kDefaultType, Fill::None, 0},
    {220, 236, 845, kDefaultType, Fill::None, 0},
    {237, 237, 891, kDefaultType, Fill::None, 0},
    {238, 240, 824, kDefaultType, Fill::None, 0},
    {241, 248, 862, kDefaultType, Fill::None, 0},
    {249, 249, 877, kDefaultType, Fill::None, 0},
    {250, 250, 878, kDefaultType, Fill::None, 0},
    {251, 251, 879, kDefaultType, Fill::None, 0},
    {252, 252, 880, kWarnYesNo, Fill::None, 0},
    {253, 253, 881, kDefaultType, Fill::None, 0},
    {254, 254, 882, kDefaultType, Fill::None, 0},
    {255, 255, 883, kDefaultType, Fill::None, 0},
    {256, 256, 884, kWarnYesNo, Fill::None, 0},
    {257, 257, 885, kDefaultType, Fill::None, 0},
    {258, 258, 892, kDefaultType, Fill::None, 0},
    {259, 259, 893, kDefaultType, Fill::None, 0},
    {260, 260, 897, kDefaultType, Fill::None, 0},
    {261, 261, 898, kDefaultType, Fill::None, 0},
    {262, 262, 899, kWarnYesNoCancel, Fill::None, 0},
    {264, 266, 902, kDefaultType, Fill::None, 0},
    {267, 267, 906, kWarnYesNoCancel, Fill::None, 0},
    {268, 269, 908, kDefaultType, Fill::None, 0},
    {272, 272, 906, kWarnYesNo, Fill::None, 0},
    {273, 273, 912, kDefaultType, Fill::None, 0},
    {274, 274, 934, kDefaultType, Fill::None, 0},
    {275, 275, 935, kDefaultType, Fill::None, 0},
    {276, 276, 936, kDefaultType, Fill::None, 0},
    {280, 284, 913, kDefaultType, Fill::None, 0},
    {285, 285, 918, kDefaultType, Fill::None, 0},
    {286, 286, 921, kDefaultType, Fill::None, 0},
    {288, 288, 932, kDefaultType, Fill::None, 0},
    {289, 289, 937, kDefaultType, Fill::OneValue, 16384},
    {290, 290, 938, kDefaultType, Fill::OneValue, 1048576},
    {291, 291, 2667, kDefaultType, Fill::None, 0},
    {292, 292, 9019, kDefaultType, Fill::UsedColumns, 0},
    {293, 293, 9020, kDefaultType, Fill::UsedRows, 0},
    {294, 294, 9021, kDefaultType, Fill::UsedColumns, 0},
    {295, 295, 9022, kDefaultType, Fill::UsedRows, 0},
    {2978, 2978, 2978, kWarnYesNoCancel, Fill::None, 0},
};

// The largest column and row counts of a worksheet.
constexpr int32_t kColumnLimit = 16384;
constexpr int32_t kRowLimit = 1048575;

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
    case Fill::RowLimits: FormatWithTwoInts(message, format, kColumnLimit, kRowLimit); break;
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
        LoadUiString(row->firstId + (code - row->firstCode), WideSpan(format));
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
    LoadUiString(943, WideSpan(format));
    FormatWithInt(WideSpan(message), WideView(format), number);
    ShowMessageBox(owner, WideView(message), MB_ICONWARNING | MB_OK);
}

int32_t AskQuestionWithName(HWND owner, WideView name, bool withCancel)
{
    WCHAR format[kMessageCapacity] = {};
    WCHAR message[kMessageCapacity] = {};
    LoadUiString(27006, WideSpan(format));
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
        LoadUiString(2848, WideSpan(format));
        FormatWithText(WideSpan(reason), WideView(format), errorText);
        AppendString(WideSpan(message), WideView(reason));
    }
    ShowMessageBox(owner, WideView(message), MB_ICONWARNING | MB_OK);
}

void ShowFileOpenError(HWND owner, WideView fileName)
{
    WCHAR reason[kMessageCapacity] = {};
    FormatLastFileError(WideSpan(reason));
    ShowFileErrorMessage(800, owner, WideView(reason), fileName);
}

void ShowFileCreateError(HWND owner, WideView fileName)
{
    WCHAR reason[kMessageCapacity] = {};
    FormatLastFileError(WideSpan(reason));
    ShowFileErrorMessage(920, owner, WideView(reason), fileName);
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
    AppendUiString(marker, 25151);
    AppendString(marker, WideView(u" "));
    const uint32_t length = marked.length();
    const uint32_t at = position < 0 ? 0 : std::min(static_cast<uint32_t>(position), length);
    InsertString(WideSpan(marked.data(), marked.capacity() ? marked.capacity() - 1 : 0), marker, at);
    if (marked.capacity()) marked.put(marked.capacity() - 1, 0);

    const uint32_t id = number >= 1 && number <= 21 ? 25151 + static_cast<uint32_t>(number) : 25158;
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
