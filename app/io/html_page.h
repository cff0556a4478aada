// The worksheet as one HTML page: a table of the used area, the headings
// in header cells, each cell styled as the data window shows it (bold,
// italic, underline, alignment, the colour of its kind). The page serves
// the .htm/.html export and the data window's Save to Word command, which
// hands a scratch page to the Word export.
//
// The page is UTF-8 and says so first in its head. The data window's font
// face goes into the style sheet only when it holds nothing but letters,
// digits, blanks and hyphens; any other face is left out (the generic
// families stay), so a face name from a document can never end the style
// element. Cell texts are escaped ("&", "<", ">"), an empty one shows as
// "&nbsp;".
#pragma once

#include <cstdint>
#include <string>

#include "app/base/bounded_strings.h"
#include "lang/worksheet_ids.h"

struct FileRecord;

// Writes the page to the open file (an empty title writes no heading);
// false when a write failed.
bool WriteWorksheetHtml(FileRecord* file, WideView title);
// The page as text, for the tests.
std::string MakeWorksheetHtml(WideView title);
// Saves the page at the path, replacing a file there only when the whole
// page was written; false after the message otherwise.
bool ExportHtmlFile(WideView path);
// The data window's Save to Word: the save-to-Word dialog, then the page
// (titled with UI string IDS_UNNAMED_DOCUMENT) into the chosen document.
void SendWorksheetToWord();
// Inner routine: the face name as the style sheet may hold it, or the
// empty text.
std::u16string SafeFontFace(std::u16string_view face);
void InitHtmlPageModule();
