// The program's messages to the user: error codes turned into texts through
// a fixed table, file errors that name the file and add the system's
// reason, questions with a name filled in, and the description of a formula
// that failed to compile.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "lang/base_ids.h"

// The program's own message codes: each is a row of the message table
// (messages.cpp), which gives it its interface string, its icon or
// buttons and what fills the text. Every module names a code here, never
// by its number.
enum MessageCode : uint32_t {
    kUnexpectedErrorMessage = 0,
    kProgramError1Message = 1, // and 2
    kWindowNotCreatedMessage = 3,
    kWindowClassNotRegisteredMessage = 4,
    kProgramMessage5 = 5,
    kSearchTextNotFoundMessage = 7,
    kFileDamagedMessage = 8,      // a reader met bytes it could not take
    kProgramError9Message = 9,
    kProgramError10Message = 10,
    kNotesNotReadMessage = 11,
    kDocumentDamagedOrNewerMessage = 12,
    kOutOfMemoryMessage = 20,
    kNoUsableDataMessage = 21,
    kNotWrittenMessage = 22,      // a file or text that could not be written
    kClearVariablesFirstQuestion = 23,
    kProgramError24Message = 24,
    kReplaceWordDocumentQuestion = 25,
    kProgramError26Message = 26,
    kSearchOtherColumnsQuestion = 28,
    kProgramError30Message = 30,
    kBeyondSheetMessage = 36,     // the data that fell outside the sheet were left out
    kSelectionUnsuitableMessage = 37,
    kTransposeAllQuestion = 38,
    kTransposeBlockQuestion = 39,
    kNoRoomInSheetMessage = 40,
    kPrinterErrorMessage = 101,
    kPrintDiskFullMessage = 102,
    kPrintOutOfMemoryMessage = 103,
    kProgramError105Message = 105, // and 106
    kSelectionSummaryFailedMessage = 107,
    kProgramError108Message = 108,
    kProgramError109Message = 109,
    kProgramError110Message = 110,
    kProgramError201Message = 201, // to 218
    kProgramError219Message = 219,
    kProgramError220Message = 220, // to 236
    kProgramError237Message = 237,
    kEnterVariableMessage = 238,   // to 240
    kProgramError241Message = 241, // to 248
    kTextWindowReadWriteMessage = 249,
    kExcelProtectedMessage = 250,
    kProgramError251Message = 251,
    kExcelPartUnreadableQuestion = 252,
    kProgramError253Message = 253,
    kExcelNotReadMessage = 254,
    kProgramError255Message = 255,
    kProgramQuestion256 = 256,
    kGraphNotSavedOrPrintedMessage = 257,
    kProgramError258Message = 258,
    kTextWindowActionFailedMessage = 259,
    kHelpLinkNotOpenedMessage = 260,
    kProgramError261Message = 261,
    kProgramQuestion262 = 262,
    kProgramError264Message = 264, // to 266
    kProgramQuestion267 = 267,     // and 272
    kProgramError268Message = 268, // and 269
    kProgramQuestion272 = 272,
    kProgramError273Message = 273,
    kProgramError274Message = 274,
    kNotReadByGroupsMessage = 275,
    kProgramError276Message = 276,
    kSpssTooManyFilesMessage = 280,
    kSpssNotOpenedMessage = 281,
    kSpssOutOfMemoryMessage = 282,
    kSpssNotReadMessage = 283,
    kSpssDamagedMessage = 284,
    kEnterStartValueMessage = 285,
    kNotDifXlsxOrSylkMessage = 286,
    kSpssNoVariablesMessage = 288,
    kColumnsLeftOutMessage = 289,
    kRowsLeftOutMessage = 290,
    kReportPageNotMadeMessage = 291,
    kTooManyColumnsForFileMessage = 292,
    kTooManyRowsForFileMessage = 293,
    kTooManyColumnsForOldFileMessage = 294,
    kTooManyRowsForOldFileMessage = 295,
};

// Codes 0 to 295 are the program's own (MessageCode), mapped by the table;
// any other code (and every code above 9000) is the id of its interface
// string.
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
// A file that could not be written, named by the string of the id with its
// name, and why: IDS_FILE_READ_ONLY when the file is read-only or writing
// was denied, IDS_DISK_FULL for a full disk, otherwise the system's words
// for the error (systemError, 0 for none) or the words of the layer that
// failed (failureText).
void ShowFileWriteError(uint32_t id, HWND owner, WideView fileName, uint32_t systemError,
                        WideView failureText = WideView());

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
