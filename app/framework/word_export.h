// Report pages, notes and graph pictures into Word documents (.docx)
// through the Office library, loaded on demand: a page goes into a new
// document or at the end of an existing one, optionally under the date and
// time, and a change of page orientation starts a new section.
//
// The page text handed to the library is the page file's bytes (8-bit: the
// page files hold code units above 126 as character references; notes come
// as RTF). A library that lacks a function is never asked for it: creating,
// appending and pictures test for theirs first and answer false; without
// the section-break function the pages go in without a break.
#pragma once

#include <cstdint>
#include <string>

#include "app/base/bounded_strings.h"
#include "platform/types.h"

// Loads the Office library; the user is told when it cannot be used.
bool EnsureWordExport();
// The orientation of the last section written (true: portrait).
bool RememberedWordOrientation();
void SetRememberedWordOrientation(bool portrait);

// A new document of the page text; true when made, and the orientation is
// then remembered.
bool CreateWordDocumentFromHtml(WideView wordPath, bool withDate, const char* page, uint32_t length,
                                bool portrait);
bool AppendHtmlToWordDocument(WideView wordPath, bool withDate, const char* page, uint32_t length);
// A new section in that orientation when it differs from the remembered
// one.
void SetWordPageOrientation(WideView wordPath, bool portrait);
// The picture under its title (escaped, in a page of the report style
// sheet) at width x height pixels.
bool AddPictureToWordDocument(bool newDocument, WideView wordPath, WideView picture, WideView title,
                              int32_t width, int32_t height, bool withDate, bool portrait);
// The page file appended (append set and the document there) or as a new
// document; blocks hidden on screen are shown. Messages 21319 (append) and
// 21318 (create) when it failed. True when the page went in.
bool ExportPageToWordDocument(HWND owner, bool append, bool withDate, bool sectionBreakAfter,
                              WideSpan wordPath, WideView pageFile, bool portrait);

// The small page that carries a picture's title, for the tests and the
// picture export: the report style sheet and the escaped title.
void BuildPictureTitlePage(WideView title, std::string& page);
