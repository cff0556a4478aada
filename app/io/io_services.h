// What the readers and writers of foreign data files need from the frame
// above them: the text-file type dialog, the application record's note of
// the file the data came from, the document's title and the splash screen.
// The program's one wiring place fills the record at start-up. An import
// or export that needs an entry the record lacks fails with a message; an
// unset entry never answers for the user.
#pragma once

#include <cstdint>
#include <string>

#include "app/base/bounded_strings.h"

// The text-file kinds of the type dialog.
constexpr int32_t kTextFileSeparated = 1;
constexpr int32_t kTextFileFixedWidth = 2;

struct ImportExportServices {
    // Shows the text-file type dialog with the guessed kind and separator
    // (0: none); true with the user's choice when it ended with OK, false
    // with both unchanged otherwise.
    bool (*RunTextFileTypeDialog)(int32_t& kind, WCHAR& separator);
    // Notes the full path of the file the document's data now come from
    // (the application record keeps it with the document).
    void (*SetImportedFromFile)(WideView path);
    // The document's title, as an imported file names it.
    void (*SetDocumentTitle)(WideView title);
    // Closes the splash screen without waiting; unset, nothing is shown to
    // close.
    void (*CloseSplashScreen)();
    // --- the data window's look, for the SYLK export ---
    // The current colour scheme's number and text colour indexes (0..15),
    // the data window's font face and size and its row height.
    void (*GetDataWindowLook)(struct DataWindowLook& look);
    // The data window's five cell colours: numbers, texts, excluded rows,
    // formula results, dates and times.
    void (*GetCellColours)(COLORREF colours[5]);
    // The OpenDocument spreadsheet package the export starts from (every
    // member but content.xml); false when the resource is missing.
    bool (*GetOdsTemplate)(const uint8_t*& bytes, uint32_t& size);
    // The save-to-Word dialog over the owner: true on OK with the document
    // path and the dialog's choices.
    bool (*RunSaveToWordDialog)(HWND owner, WideSpan target, bool& append, bool& dateStamp, bool& portrait);
    // The page file into the Word document (ExportPageToWordDocument).
    bool (*ExportPageToWordDocument)(HWND owner, bool append, bool withDate, bool sectionBreakAfter,
                                     WideSpan wordPath, WideView pageFile, bool portrait);
};
// --- the data window's look, for the SYLK export ---
struct DataWindowLook {
    int32_t NumberColour = 0;
    int32_t TextColour = 9;
    std::u16string FontFace = u"Sans";
    // Points.
    int32_t FontSize = 10;
    double RowHeight = 12.75;
};
// The record's look; unset, the look above (the program's defaults).
void GetDataWindowLookForExport(DataWindowLook& look);
// The record's entries; unset, the colours are black, and the template
// and the Word roads answer false after the message that they are missing.
void GetCellColoursForExport(COLORREF colours[5]);
bool GetOdsTemplateForExport(const uint8_t*& bytes, uint32_t& size);
bool RunSaveToWordForExport(HWND owner, WideSpan target, bool& append, bool& dateStamp, bool& portrait);
bool ExportPageToWordForExport(HWND owner, bool append, bool withDate, WideSpan wordPath, WideView pageFile,
                               bool portrait);
void SetImportExportServices(const ImportExportServices& services);
bool IsImportExportServicesFilled();

// The entries as the readers call them. An unset entry shows the message
// that this import or export is not available and answers false.
bool AskTextFileType(int32_t& kind, WCHAR& separator);
bool NoteImportedFromFile(WideView path);
bool NoteDocumentTitle(WideView title);
void CloseSplashForImport();
// Whether an import can note where its data came from (and, withTitle,
// the document's title); false, after the message, when it cannot.
bool CanNoteImport(bool withTitle);

// The window the import's dialogs and messages are owned by: the main
// window of the dialog services (null while there is none).
HWND ImportOwnerWindow();
