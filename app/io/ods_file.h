// OpenDocument spreadsheets (.ods), read and written with the program's
// own parts: the package through the support library's zip calls, the
// content through the event-driven XML reader (app/base/xml_reader.h).
//
// Import: the member content.xml goes to a file of the private temporary
// folder (deleted on every path), a plain scan of it lists the tables
// (names with their entity and character references resolved, at most
// 256), the user picks one, and the XML reader reads that table into the
// import stage: table row r and column c (repetitions expanded) become
// worksheet row r and column c, so the first row gives the headings.
// The column advances by the cell's repetition at the end of every
// table:table-cell and table:covered-table-cell; a cell's text is its
// paragraphs joined by line breaks (spans and links as shown, text:s as its
// spaces, text:tab a tab, text:line-break a line break; annotations are
// left out). A float cell below the first row takes its office:value (read
// in the C locale); other cells their text; date and time cells stay texts.
// Repetitions are clamped to the sheet (cells beyond it counted once for
// the out-of-range message), empty repeated cells and rows cost nothing,
// and a table that would stage more than kMostOdsCells cells is refused
// with the out-of-memory message. Nothing reaches the document unless the
// chosen table was read whole; a malformed content.xml shows the reader's
// error and changes nothing.
//
// Export: one table "Sheet1" with the data window's cell colours as
// automatic styles; numbers as float cells whose office:value is the
// shortest C-locale text that reads back to the same double; numbers of
// date, time and date-and-time columns as date or time cells (ISO 8601)
// with date and time data styles; texts with their spaces, tabs and line
// breaks kept (text:s, text:tab, one text:p per line) and the control
// characters XML cannot hold left out. The package (the template, then
// content.xml) is made beside the target and replaces it only when whole;
// the content is the same bytes in every locale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/base/xml_reader.h"

// The most cells one table may stage: a staged cell takes 24 bytes and the
// staging array may double while it grows, so this keeps a whole table's
// stage under about 2 GB, as the worksheet that takes it must be.
constexpr uint64_t kMostOdsCells = 40000000;
// The largest content.xml an import takes, inflated: the reader's file
// positions are 32-bit. A larger one is refused with the out-of-memory
// message before it is written out.
constexpr uint64_t kLargestOdsContent = 0x7FFFFFFF;

bool ImportOdsFile(WideView path);
// The XML reader's callback while the chosen table is read.
bool HandleOdsXmlEvent(uint32_t userValue, uint32_t event, XmlNode* node);
bool ExportOdsFile(WideView path);
void InitOdsFileModule();

// Inner routines, open to the tests and the fuzz target.
// The content of an export as it is written into the package.
std::string MakeOdsContent();
// The tables of a content.xml in memory: name (UTF-8, references
// resolved) and byte offset of each table element, at most 256.
struct OdsTableEntry {
    std::string Name;
    uint32_t Offset;
};
void ScanOdsTables(const char* bytes, size_t size, std::vector<OdsTableEntry>& tables);
// The office:date-value (kinds 2 and 4) or office:time-value (kind 3) of
// a value of a date, time or date-and-time column; false for a value that
// is no day.
bool OdsDateValue(uint8_t columnType, double value, std::string& text);
// Reads the first table of the content.xml file into a stage that is then
// discarded, refusing more than mostCells cells: for the fuzz target.
// Answers the reader's status.
int32_t ReadOdsContentForCheck(WideView contentPath, uint64_t mostCells);
// For the tests: a smaller bound on content.xml (0 goes back to
// kLargestOdsContent).
void SetLargestOdsContentForTests(uint64_t bytes);
