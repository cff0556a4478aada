// What the readers and writers of foreign workbooks share: the list of the
// sheets a workbook holds and the dialog in which the user picks the one
// to read, the tests that tell a date or a time number format from its
// text, and the escaping of texts written into XML character data.
//
// A reader calls AllocateWorksheetList before it scans the file,
// AddWorksheetName once per sheet, AskWorksheet for the choice and
// FreeWorksheetList when it has finished (also when it stops early), so
// the list never outlives one import.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/user.h"

constexpr int32_t kWorksheetChoiceEntries = 256;
// A sheet name as the list keeps it, and the buffer AskWorksheet fills.
constexpr uint32_t kWorksheetNameCapacity = 262;
constexpr uint32_t kWorksheetNameLength = 261;
constexpr uint32_t kWorksheetAnswerCapacity = 263;
constexpr int32_t kWorksheetHelpId = 62;
constexpr int32_t kWorksheetDialogSlot = 41;

struct WorksheetChoiceEntry {
    WCHAR Name[kWorksheetNameCapacity];
    uint32_t Position;
};

struct WorksheetChoiceList {
    int32_t Count;
    int32_t Selected;
    WorksheetChoiceEntry Entries[kWorksheetChoiceEntries];
};

// True when an empty list now exists; false after the out-of-memory
// message.
bool AllocateWorksheetList();
void FreeWorksheetList();
// Appends an entry, the name cut at 261 characters; a full list (256
// entries) keeps the first 256 and answers false.
bool AddWorksheetName(WideView name, uint32_t position);
int32_t GetWorksheetCount();
// True with the name and position of the sheet to read: entry 0 at once
// when there is one, the user's choice when there are more; false when
// there is none or the user cancelled.
bool AskWorksheet(WideSpan name, uint32_t& position);
INT_PTR CALLBACK WorksheetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// A number format is a date format when its text contains, whatever the
// letter case, "YY", "DD", "M/D" or "MMM", and a time format when it
// contains "HH", "SS" or "H:M". The tests are independent; a reader asks
// the date test first.
bool IsDateFormatText(WideView format);
bool IsTimeFormatText(WideView format);
// The same for an 8-bit text in the system code page (at most 263
// characters are looked at).
bool IsDateFormatTextAnsi(AnsiView format);
bool IsTimeFormatTextAnsi(AnsiView format);

// Rewrites the text in place with "<", ">" and "&" as "&lt;", "&gt;" and
// "&amp;"; quotes stay. At most 1,023 characters of result and no more
// than the buffer holds, cut before an escape rather than inside one.
void WriteXmlEscapedText(WideSpan text);
