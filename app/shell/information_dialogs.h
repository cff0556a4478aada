// The information dialogs: the about box, the document properties, the
// notice that a data file needs a newer program, the citation text and the
// notice that Office files need a missing run-time. One procedure serves
// all five; the opener sets the mode it shows. Each is modal, opens where
// it was last closed (one position slot per mode) and takes its template
// and texts from the interface-language library.
#pragma once

#include "app/base/bounded_strings.h"
#include "platform/dialog.h"

#include <cstdint>

// Which dialog the procedure is showing.
enum InformationDialogMode : int32_t
{
    kAboutBoxMode = 1,
    kDocumentPropertiesMode = 2,
    kNewerFormatNoticeMode = 7,
    kCitationMode = 11,
    kRuntimeNoticeMode = 13,
};

constexpr int32_t kAboutBoxHelpId = 3;
constexpr int32_t kDocumentPropertiesHelpId = 83;

// The longest texts the document properties take, in characters: each
// leaves room for the terminator in the document's summary record.
constexpr int32_t kPropertyTitleLimit = 263;
constexpr int32_t kPropertySubjectLimit = 263;
constexpr int32_t kPropertyKeywordsLimit = 260;
constexpr int32_t kPropertyCommentsLimit = 2047;

// The module's state, shared with the text file type and spreadsheet
// dialogs (which keep their own fields beside these).
struct InformationDialogsState
{
    int32_t textFileKind;
    int32_t mode;
    // Set when a dialog opens; cleared when a property edit first takes
    // the focus, which then leaves its text unselected.
    uint8_t firstFocusPending;
    // Cleared when a dialog opens; set by any change of a property edit.
    uint8_t propertiesChanged;
    WCHAR separator;
};
// Static, so it exists from the start and cannot fail to.
extern InformationDialogsState InformationDialogs;

// Module start and end: the record back to its starting values; the end
// has nothing to give back.
void InitInformationDialogsModule();
void FreeInformationDialogsModule();

// The about box, owned by the given window (menu command and system menu).
void ShowAboutBox(HWND owner);
// The document's summary properties; the title, subject, keywords and
// comments are kept on OK, and the document is marked modified only when
// one of them was edited. The worksheet's used extent is brought up to
// date first.
void ShowDocumentProperties();
// A data file was written in a format newer than this program reads.
void ShowNewerFormatNotice();
// How to cite the program, with its version and the year of its build.
void ShowCitationDialog();
// Office files need a run-time that is not installed.
void ShowDotNetRequiredNotice();

// The citation from its format: the first "%s" becomes the short version,
// the first "%i" the build year; any other placeholder or per cent sign
// stays as it stands (the format is never handed to printf).
void FormatCitation(WideSpan destination, WideView format);

INT_PTR CALLBACK InformationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
