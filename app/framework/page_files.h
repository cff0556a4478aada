// The pair of work files every HTML report is written into: a page
// (".html") and the style sheet it links (".css"), their names, the one
// page being written, its head and tail, the rule by which UTF-16 text
// reaches the byte page, the style sheet rule by rule, and the copy that
// turns a finished page into a self-contained saved page.
//
// Both files are made new and owner-only (0600) in the program's private
// work folder, exclusively: a name whose file is already there is never
// opened, another is taken. The module owns the current pair until a
// window takes it over (TakePageFiles); the window deletes both files when
// it closes. Every line end is a carriage return and a line feed.
//
// Text reaches the page code unit by code unit: a unit of 126 or less is
// the byte itself; a character above it is "&#", its code point in decimal
// and ";". A surrogate pair is one reference to the character it encodes
// (a browser shows two references to surrogates as two replacement marks);
// a surrogate without its partner is "&#65533;". Nothing else is escaped:
// that is the business of the report text writers.
//
// Every write routine does nothing when no page file is open, so a writer
// called with no page begun leaves no file behind.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "app/base/file_layer.h"
#include "platform/gdi.h"

// The module state of the page being written: one for the whole program.
struct PageWriterState {
    // None between pages.
    FileRecord* PageFile = nullptr;
    // The current pair; the empty text = none.
    WCHAR PagePath[kPathCapacity + 1] = {};
    WCHAR StylePath[kPathCapacity + 1] = {};
    // Byte positions in the page file: the style-sheet link element
    // [LinkStart, LinkEnd) and the footer block [FooterStart, FooterEnd);
    // FooterStart 0 = no footer.
    uint32_t LinkStart = 0;
    uint32_t LinkEnd = 0;
    uint32_t FooterStart = 0;
    uint32_t FooterEnd = 0;
};

// What the page files take from the frame above them: the report colours
// (normal text, results, warnings, table-heading background, table rules),
// the system window colour, the results font, and the report language's
// reading order and script. Filled once at start-up; an entry left empty
// answers black, white, 10-point Arial, left to right and a Latin script.
constexpr int32_t kReportColourNormal = 0;
constexpr int32_t kReportColourResult = 1;
constexpr int32_t kReportColourWarning = 2;
constexpr int32_t kReportColourHeading = 3;
constexpr int32_t kReportColourBorder = 4;
struct PageFileServices {
    COLORREF (*ReportColour)(int32_t index) = nullptr;
    COLORREF (*WindowColour)() = nullptr;
    // The results font as the options keep it, as a LOGFONT (negative
    // pixel height at the screen's resolution).
    void (*ResultsFont)(LOGFONTW& font) = nullptr;
    bool (*ReportRightToLeft)() = nullptr;
    // The report language is Chinese (either), Japanese or Korean.
    bool (*ReportIsCjk)() = nullptr;
};
void SetPageFileServices(const PageFileServices& services);
bool IsPageFileServicesFilled();

// The results font through the services (10-point Arial at the screen's
// resolution when none is lent).
void GetResultsFont(LOGFONTW& font);
bool ReportIsRightToLeft();

// Start-up: clears the state. Exit: closes the page file and deletes the
// current pair.
void InitPageFiles();
void FinishResultsModule();

// The state as it stands, for the windows that take a finished page over.
const PageWriterState& CurrentPageFiles();
// A window has copied the paths and positions: the paths are emptied, so
// the next report gets a new pair and this module never deletes the one
// the window now owns.
void TakePageFiles();
// A dialog report view gives its own pair back before it rewrites it.
void UsePageFileNames(WideView pagePath, WideView stylePath);

// Takes a new pair of names and makes both files, empty, exclusively and
// owner-only. False (both paths empty, nothing left behind) when no pair
// could be made.
bool MakePageFileNames();
// Closes the page file when one is open and deletes the files at the two
// paths that are not empty; the paths are kept.
void DiscardPageFiles();
// Starts a page: discards the current pair, takes new names when asked
// (else writes the current pair again), writes the style sheet and the
// head. False when either file cannot be made; nothing is open then and
// every writer stays silent. titleId 0 writes no printed title block; a
// margin of -1 writes no body margin.
bool WriteReportPageHead(bool tableRules, bool newNames, uint32_t titleId, WideView face, int32_t height,
                         int32_t margin);
// Writes "</body></html>" and closes the page file. False when any write
// of the page failed.
bool WritePageTail();
void MarkPageFooterStart();
void MarkPageFooterEnd();
bool IsPageFileOpen();
// The current byte position of the page file (0 with none).
uint32_t PageFilePosition();

void WritePageText(WideView text);
// The count units of the text, or those before its terminator: a narrow
// unit stands for the character of its value (0..255), as the literals of
// the report writers mean it.
void WritePageUnits(const WCHAR* units, uint32_t count);
void WritePageUnits(const char* units, uint32_t count);
void WritePageChar(WCHAR unit);
void WritePageInteger(int32_t value);
void WritePageLineEnd();
// Bytes as they stand (markup, UTF-8 texts).
void WritePageBytes(AnsiView bytes);

// Creates (overwrites) the style sheet at the path: the 50 rules. False
// when the file cannot be made or a write fails.
bool WriteReportStyleSheet(bool tableRules, WideView path, WideView face, int32_t height, int32_t margin);
// The style sheet with the results font, no table rules and no margin,
// as zero-terminated text cut to the buffer's capacity - 1: the bytes a
// style-sheet file of that font holds (no file is made for it). The number
// of bytes copied.
uint32_t BuildStyleSheetText(char* buffer, uint32_t capacity);
// "#RRGGBB" of a colour held as 0x00BBGGRR.
void WriteCssColour(FileRecord* file, COLORREF colour);
void FormatHexDigits(COLORREF colour, WideSpan destination);
// The size in points of a LOGFONT height at the device's vertical
// resolution (the screen's when dc is none): |height * 72 / dpi|, rounded
// as MulDiv rounds. The one conversion of the whole program.
int32_t FontHeightToPoints(int32_t height, HDC dc = nullptr);

// Copies the page file from its current position to its end into the
// output in blocks of at most 2,048 bytes, leaving out the footer block
// [footerStart, footerEnd) when footerStart is not 0. False when a block
// is written short.
bool CopyPageBody(FileRecord* page, FileRecord* output, uint32_t footerStart, uint32_t footerEnd);
// The whole saved page: the head up to the link, the Word marker when
// asked, the style sheet inlined (with the dialog view's four rules when
// asked), then the body without its footer. False when a write fails.
bool CopySavedPage(WideView pagePath, WideView stylePath, uint32_t linkStart, uint32_t linkEnd,
                   uint32_t footerStart, uint32_t footerEnd, FileRecord* output, bool word, bool dialog);

// Tests: where the names come from (a path without extension per call;
// null goes back to the system's unique names).
void SetPageNameSourceForTesting(void (*source)(WideSpan destination));
