// The program's messages to the user: error codes turned into texts through
// a fixed table, file errors that name the file and add the system's
// reason, questions with a name filled in, and the description of a formula
// that failed to compile.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"


// Codes 0 to 295 are the program's own, mapped by the table; any other
// code (and every code above 9000) is the id of its interface string.
int32_t ShowErrorMessage(HWND owner, uint32_t code);
void ShowOutOfMemoryError(HWND owner);
// The interface string a code shows.
uint32_t ErrorMessageStringId(uint32_t code);
// Every code the table maps, then every code the program raises that shows
// the string of its own id.
void ForEachErrorMessageCode(void (*visit)(uint32_t code, void* context), void* context);
int32_t ShowUiStringMessage(HWND owner, uint32_t id, uint32_t flags);
void ShowWarningText(HWND owner, WideView text);
// IDS_ONLY_FIRST_GROUPS with the number.
void WarnWithNumber(HWND owner, int32_t number);
// IDS_SAVE_NAMED_CHANGES_QUESTION with the name; Yes/No/Cancel with withCancel, else Yes/No.
int32_t AskQuestionWithName(HWND owner, WideView name, bool withCancel);
// The string of the id with the file name, followed, when errorText is not
// empty, by IDS_REASON_PARAGRAPH with errorText.
void ShowFileErrorMessage(uint32_t id, HWND owner, WideView errorText, WideView fileName);
// IDS_FILE_NOT_OPENED and IDS_FILE_NOT_CREATED with the file layer's last error.
void ShowFileOpenError(HWND owner, WideView fileName);
void ShowFileCreateError(HWND owner, WideView fileName);

// The two texts that describe an expression that failed to compile: the
// expression with a marker at the compiler's error position, and the text
// of its error number.
void FormatExpressionError(WideView expression, WideSpan marked, WideSpan description);

// What the formula compiler and the worksheet above this layer tell the
// messages: the compiler's last error (number and 0-based position) and
// the used extent of the worksheet (columns and rows in use). Filled by the
// program's wiring at start-up; without them (and while the record is
// empty) the error reads as number 0 at position 0 and the extents are left
// out of their messages.
struct MessageSources {
    void (*LastCompileError)(int32_t& number, int32_t& position);
    void (*UsedWorksheetExtent)(int32_t& columns, int32_t& rows);
};
void SetMessageSources(const MessageSources& sources);
const MessageSources& GetMessageSources();
bool IsMessageSourcesFilled();

void InitMessagesModule();
