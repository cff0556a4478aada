// Input-validation alerts over the support library's balloon.

#include "app/base/input_alerts.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <iterator>

#include "app/base/sheet_dimensions.h"
#include "app/base/text_fields.h"
#include "app/base/ui_strings.h"
#include "lang/base_ids.h"
#include "support/alert_window.h"
#include "textlib/unicode_text.h"

namespace {

const int32_t* g_interfaceLanguage = nullptr;

constexpr int32_t kEnglish = 1;
constexpr uint32_t kMaxLines = 32;

// Titles: an alert without its own anchor, an alert at a control, and a
// given text without an anchor.
constexpr uint32_t kTitleUnanchored = IDS_ALERT_TITLE_CHECK_INPUT;
constexpr uint32_t kTitleAtControl = IDS_ALERT_TITLE_CHECK_ENTRY;
constexpr uint32_t kTitleGivenText = IDS_ALERT_TITLE_NOTE;

// Runs of consecutive message numbers and the string id of the first.
struct MessageRun {
    int32_t first;
    int32_t last;
    uint32_t firstId;
};

constexpr MessageRun kMessageRuns[] = {
    {0, 0, IDS_UNEXPECTED_ERROR},
    {3, 5, IDS_WINDOW_NOT_CREATED},
    {7, 7, IDS_DATA_WINDOW_ACTION_FAILED},
    {8, 8, IDS_FILE_DAMAGED},
    {9, 9, IDS_ERROR_9},
    {11, 11, IDS_NOTES_NOT_READ},
    {12, 12, IDS_DOCUMENT_DAMAGED_OR_NEWER},
    {20, 22, IDS_OUT_OF_MEMORY},
    {23, 23, IDS_CLEAR_VARIABLES_FIRST},
    {24, 24, IDS_ERROR_24},
    {25, 25, IDS_QUESTION_25},
    {26, 26, IDS_ERROR_26},
    {28, 28, IDS_CHANGE_CANNOT_BE_UNDONE},
    {30, 30, IDS_ERROR_30},
    {36, 36, 0},
    {37, 37, IDS_SELECTION_UNSUITABLE},
    {38, 39, IDS_QUESTION_38},
    {40, 40, 0},
    {101, 103, IDS_PRINTER_ERROR},
    {105, 106, IDS_ERROR_105},
    {107, 108, IDS_SELECTION_SUMMARY_FAILED},
    {109, 109, IDS_ERROR_109},
    {110, 110, IDS_ERROR_110},
    {201, 218, IDS_ERROR_201},
    {219, 219, IDS_ERROR_219},
    {220, 236, IDS_ERROR_220},
    {237, 237, IDS_ERROR_237},
    {238, 240, IDS_ERROR_238},
    {241, 248, IDS_ERROR_241},
    {249, 257, IDS_TEXT_WINDOW_READ_WRITE_FAILED},
    {258, 259, IDS_ERROR_258},
    {260, 262, IDS_HELP_LINK_NOT_OPENED},
    {264, 266, IDS_ERROR_264},
    {267, 267, IDS_QUESTION_267_272},
    {268, 269, IDS_ERROR_268},
    {272, 272, IDS_QUESTION_267_272},
    {273, 273, IDS_ERROR_273},
    {274, 276, IDS_ERROR_274},
    {280, 285, IDS_SPSS_NOT_OPENED},
    {286, 286, IDS_NOT_DIF_XLSX_OR_SYLK},
    {288, 288, IDS_SPSS_LIBRARY_NOT_LOADED},
    {289, 290, IDS_COLUMNS_LEFT_OUT},
    {291, 291, IDS_REPORT_PAGE_NOT_MADE},
    {292, 292, IDS_SELECT_A_VARIABLE},
    {293, 300, IDS_ENTER_WHOLE_NUMBER},
    {301, 302, IDS_ENTRY_TOO_LONG},
};

int32_t InterfaceLanguage() { return g_interfaceLanguage ? *g_interfaceLanguage : kEnglish; }

// Chinese and Japanese lines hold 20 characters, Korean 25, others 40.
int32_t WrapWidth(int32_t language)
{
    switch (language) {
    case 2:
    case 3:
    case 8: return 20;
    case 9: return 25;
    default: return 40;
    }
}

// The white space a line break replaces. The wrap also counts non-spacing
// marks as trailing white; a mark belongs to the letter before it and stays.
bool IsReplacedByBreak(WCHAR c)
{
    return u_isUWhiteSpace(c) || u_charType(c) == U_CONTROL_CHAR;
}

void WrapAlertText(WideSpan text)
{
    TrimTrailingSpaces(text);
    const int32_t language = InterfaceLanguage();
    const uint32_t length = text.length();
    // One entry more than lines, cleared: a start of 0 after the first line
    // marks the end.
    INT starts[kMaxLines + 1] = {};
    INT white[kMaxLines + 1] = {};
    const INT lines = UCWrapString(text.data(), static_cast<INT>(length), starts, white, kMaxLines,
                                   WrapWidth(language), language);
    // From the back, so that the earlier starts stay where they are.
    for (INT i = std::min<INT>(lines, kMaxLines) - 1; i >= 1; --i) {
        if (starts[i] <= 0) continue;
        const uint32_t at = static_cast<uint32_t>(starts[i]);
        InsertString(text, WideView(u"\r"), at);
        uint32_t remove = 0;
        while (remove < static_cast<uint32_t>(white[i - 1]) && remove < at &&
               IsReplacedByBreak(text.at(at - 1 - remove)))
            ++remove;
        DeleteChars(text, at - remove, remove);
    }
}

HWND ShowAlertBalloon(HWND dialog, int32_t anchorId, int32_t focusId, WideView text, uint32_t titleId, bool titled,
                      uint32_t flags)
{
    WCHAR title[256] = {};
    if (titled) LoadUiString(titleId, title);
    FixedArray<WCHAR, kAlertTextCapacity> message;
    CopyString(message, text);
    return AlertWindowEx(dialog, anchorId, focusId, message.data(), title, flags);
}

// A negative anchor means the mouse cursor and no focus change; anchor 0
// the focus control. Answers the balloon flags: the plain box when the
// balloon does not point at the control that gets the focus.
uint32_t ResolveAnchor(int32_t& anchorId, int32_t& focusId)
{
    if (anchorId < 0) {
        anchorId = 0;
        focusId = 0;
    } else if (anchorId == 0) {
        anchorId = focusId;
    }
    return anchorId != focusId ? ALERT_PLAIN_BOX : 0;
}

} // namespace

void ForEachAlertMessageNumber(void (*visit)(int32_t number, void* context), void* context)
{
    for (const MessageRun& run : kMessageRuns)
        for (int32_t number = run.first; number <= run.last; ++number) visit(number, context);
}

uint32_t AlertMessageStringId(int32_t messageNumber)
{
    for (const MessageRun& run : kMessageRuns)
        if (messageNumber >= run.first && messageNumber <= run.last)
            return run.firstId == 0 ? 0 : run.firstId + static_cast<uint32_t>(messageNumber - run.first);
    return static_cast<uint32_t>(messageNumber);
}

void LoadAlertText(uint32_t id, WideSpan text, bool wrap)
{
    LoadUiString(id, text);
    if (text.length() == 0) return;
    if (id == IDS_TOO_MANY_ROWS || id == IDS_TOO_MANY_REPLICATIONS) {
        NameString format;
        CopyString(format, text);
        NameString filled;
        FormatWithInt(filled, format, kLastRow);
        CopyString(text, filled);
    }
    if (wrap) WrapAlertText(text);
}

HWND ShowDialogAlert(HWND dialog, int32_t focusId, int32_t messageNumber, int32_t anchorId, uint32_t flags,
                     bool wrap)
{
    const uint32_t id = AlertMessageStringId(messageNumber);
    if (id == 0) return nullptr;
    FixedArray<WCHAR, kAlertTextCapacity> text;
    LoadAlertText(id, text, wrap);
    if (text.view().empty()) return nullptr;
    const uint32_t titleId = anchorId == 0 ? kTitleUnanchored : kTitleAtControl;
    return ShowAlertBalloon(dialog, anchorId, focusId, text, titleId, anchorId != -1, flags);
}

HWND AlertDialogItem(HWND dialog, int32_t focusId, int32_t messageNumber, int32_t anchorId)
{
    const uint32_t flags = ResolveAnchor(anchorId, focusId);
    return ShowDialogAlert(dialog, focusId, messageNumber, anchorId, flags, false);
}

HWND AlertDialogItemEx(HWND dialog, int32_t focusId, int32_t messageNumber, int32_t anchorId)
{
    if (anchorId == 0) anchorId = focusId;
    return ShowDialogAlert(dialog, focusId, messageNumber, anchorId, ALERT_PLAIN_BOX, anchorId == -1);
}

HWND AlertDialogItemWithText(HWND dialog, int32_t focusId, WideView text, int32_t unused, int32_t anchorId)
{
    (void)unused;
    const uint32_t flags = ResolveAnchor(anchorId, focusId);
    return ShowAlertBalloon(dialog, anchorId, focusId, text, anchorId == 0 ? kTitleGivenText : kTitleAtControl, true,
                            flags);
}

void SetInterfaceLanguageSource(const int32_t* code)
{
    g_interfaceLanguage = code;
}
