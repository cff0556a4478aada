// The Office library loader: makes the Office library "qvbridge64.dll"
// (workbooks, documents and presentations in the Office Open XML formats;
// see platform/office.h) usable on demand, binds its 16 entry points by
// name and tells the user when it cannot.
//
// The library is loaded only by its full path in the program folder, never
// by its bare name and never from a copy: a file of that name planted in
// the current or the work folder is never run. It is loaded at the first
// Office operation of a run and stays loaded until the program ends; a
// failed load (the library missing or lacking an entry point) leaves
// nothing loaded, so the next operation tries again.
//
// What the callers pass and rely on:
// - Texts to Excel2007WriteLabel are plain, as they are meant ("a<b",
//   "R&D"): the library escapes them itself. No caller passes entities.
// - OpenExcel2007File answers 0 when opened; any other value is an error
//   code, shown with the file name. CloseExcel2007File answers 0 when done;
//   when writing, any other value means the workbook was not written.
// - EnumCells answers 0 when done; 5 (no such sheet) is a file error.
// - The document calls answer non-zero when done; the Word and
//   presentation callers test that their entry point is bound.
#pragma once

#include <cstdint>

#include "app/base/bounded_strings.h"
#include "platform/office.h"
#include "lang/base_ids.h"

// Interface strings shown when the library cannot be loaded, each with one
// "%s" for its file name: the caller passes the one of its operation.
// IDS_OFFICE_EXCEL_IMPORT_FAILED, IDS_OFFICE_EXCEL_EXPORT_FAILED (also the
// reference-interval sheet), IDS_OFFICE_WORD_EXPORT_FAILED and
// IDS_OFFICE_POWERPOINT_EXPORT_FAILED of lang/resource_ids.h.

// The entry points, each null until the library is loaded and bound.
struct OfficeEntryPoints {
    GetLibVersionProc GetLibVersion;
    OpenExcel2007FileProc OpenExcel2007File;
    CloseExcel2007FileProc CloseExcel2007File;
    Excel2007WriteColumnWidthProc Excel2007WriteColumnWidth;
    Excel2007WriteLabelProc Excel2007WriteLabel;
    Excel2007WriteDoubleProc Excel2007WriteDouble;
    Excel2007WriteFormulaDoubleProc Excel2007WriteFormulaDouble;
    EnumWorksheetsProc EnumWorksheets;
    EnumCellsProc EnumCells;
    pptxReplaceImageProc pptxReplaceImage;
    docxCreateFromHTMLProc docxCreateFromHTML;
    docxAppendHTMLProc docxAppendHTML;
    docxInsertPictureProc docxInsertPicture;
    docxInsertSectionBreakProc docxInsertSectionBreak;
    docxSetPageOrientationProc docxSetPageOrientation;
    extractFileFromPackageProc extractFileFromPackage;
};
const OfficeEntryPoints& GetOfficeEntryPoints();

// True when the library is loaded and every entry point bound. Otherwise
// the interface string of the message id, filled with the library's file
// name, is shown as a warning over the main window (nothing when that
// string is empty). The library needs no outside run-time here, so there is
// no notice about one to show: showNotice is kept for the callers' sake.
bool EnsureOfficeLibraryLoaded(bool showNotice, uint32_t messageId);
// Loads the library of that file name from the program folder and binds
// the 16 entry points in order; true at once when it is loaded already.
// False, with nothing loaded, when the name holds a folder, the file cannot
// be loaded or an entry point is missing.
bool LoadOfficeLibrary(WideView fileName);
// Releases the library and unbinds every entry point; run at exit.
void FreeOfficeLibrary();
bool IsOfficeLibraryLoaded();

// The version the library answered when it was last bound, kept in the
// options record by the options file (0 until then).
uint32_t GetOfficeLibraryVersion();
void SetOfficeLibraryVersion(uint32_t version);

// Marks the library as not loaded and registers FreeOfficeLibrary.
void InitFileModule();
