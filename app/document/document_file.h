// The document file: the handle through which its streams are written and
// read, and the main stream "QuorvelData": a start word, then records of a
// u16 data length and a u16 tag each, little-endian, ending with tag 999.
// A document file is a compound file of class DataFileClassId; the reader
// also takes a plain file that holds the main stream alone.
//
// A read is complete only when the main stream reached its end record and
// nothing was cut or refused on the way: every count, size and position of
// the file is bounded before it is used.
#pragma once

#include <cstdint>
#include <vector>

#include "app/base/bounded_strings.h"
#include "app/base/file_layer.h"
#include "platform/storage.h"

// The class id of the program's compound document files.
extern const GUID DataFileClassId;
extern const WCHAR DataFileClassIdText[39];

constexpr uint16_t kDocumentStartWord = 6326;
constexpr uint16_t kDocumentOldStartWord = 6325;
constexpr uint32_t kDocumentFormatVersion = 5;

// Zero when closed. In a compound file the stream is the main stream; a
// held file keeps the storage alone.
struct DocumentFileHandle {
    FileRecord* file;
    IStorage* storage;
    IStream* stream;
    uint8_t isCompound;
};

// What the catalogue knows of one record tag.
enum class DocumentRecordUse : uint8_t {
    Written,   // written by this program and read back
    OldOnly,   // only older files hold it; read, never written
};
struct DocumentRecordInfo {
    uint16_t tag;
    DocumentRecordUse use;
    // Data shorter than this ends the read as damaged; texts and code
    // blocks take any length up to their field.
    uint16_t minimumLength;
    // The last tag of a run of tags that share the entry; 0 for one tag.
    uint16_t lastTag = 0;
};
// The catalogue of every record the reader handles, by tag; nil for a tag
// it skips by its length.
const DocumentRecordInfo* FindDocumentRecord(uint16_t tag);

// The document's summary information, kept with the data.
struct DocumentSummary {
    WCHAR Author[264];
    WCHAR LastAuthor[264];
    WCHAR Comments[2048];
    WCHAR Title[264];
    WCHAR Subject[264];
    WCHAR Keywords[264];
    FILETIME Created;
    FILETIME Saved;
    FILETIME Printed;
};
extern DocumentSummary DocumentProperties;

// The document's file name as the rest of the program keeps it; the
// module's own text until the frame binds its field.
void BindDocumentFileName(WideSpan field);
WideSpan DocumentFileName();
// The path the data were last imported from and the case-selection
// expression as the frame keeps them; the module's own texts until the
// frame binds its fields.
void BindDocumentTexts(WideSpan importPath, WideSpan caseSelection);
WideSpan DocumentImportPath();
WideSpan DocumentCaseSelection();
// The frame window written as the writing instance (record 929).
void SetDocumentOwnerWindow(HWND frame);

// The program version of the file read last; true while a file is read.
extern int32_t DocumentProgramVersion;
extern bool DocumentLoading;
// Called by the readers of the variables stream and of the old variable
// records (main-stream tags 30, 31, 32 and 34) when they read one: the
// document then brings its own variables, and the reader does not build
// them from the header row after the read.
void NoteVariablesRead();
// Restart records of the file read last.
extern bool RestoredDataWindowFlag;
extern bool RestoredModifiedFlag;
// Whether a data window was open, for the restart copy's record 306.
extern bool DocumentDataWindowOpen;

void ClearDocumentFileHandle(DocumentFileHandle& handle);
// Closes the stream and the storage or the file. With commit the storage's
// changes become the file (true only when that commit succeeded);
// without, the file stays as it was before the handle was made.
bool CloseDocumentFileHandle(DocumentFileHandle& handle, bool commit);
// A new or reused compound file at path with the main stream made; the
// file on disk changes only at a committing close.
bool CreateDocumentStream(bool replace, WideView path, DocumentFileHandle& handle);
// Opens the main stream for reading, past its start word. Shows message 12
// for a compound file without the main stream or a plain file without the
// start word, and the file layer's error when it cannot be opened.
bool OpenDocumentStream(WideView path, DocumentFileHandle& handle);

struct CarriedStreams;
// Writes the main stream (with the restart records when restartCopy), the
// other streams (those without a writer from carried; null leaves them as
// a reused file holds them) and the summary information. False when any
// part failed to be written.
bool WriteDocumentBody(bool restartCopy, DocumentFileHandle& handle, const CarriedStreams* carried = nullptr);

struct DocumentReadMode {
    bool merge;           // only the header, cell and row records
    int32_t columnOffset; // added to every cell and row position
    int32_t rowOffset;
    bool undo;            // record every overwritten cell for undo
    bool headerOnly;      // stop behind the header records
};
struct DocumentHeader {
    WCHAR name[kPathCapacity + 1];
    uint64_t window;
    double date;
    uint32_t formatVersion;
};
enum class DocumentReadResult : uint8_t {
    Complete,
    Newer,      // a format version above this program's; nothing stored
    Damaged,    // cut, refused or out of memory: what was read stays
};
// Shows the newer-version notice, message 8 for a damaged file and
// message 36 for cells outside the sheet (not in a header-only read).
// oldCellsKept counts old formula code kept as text.
DocumentReadResult ReadDocumentBody(DocumentFileHandle& handle, const DocumentReadMode& mode,
                                    DocumentHeader& header, int32_t* oldCellsKept = nullptr);

// For tests: the nth write of a record fails (0: none).
void FailDocumentRecordWrite(uint32_t nth);
// For tests: the reader's messages are counted instead of shown, and the
// count since the last call.
void QuietDocumentMessages(bool quiet);
uint32_t QuietDocumentMessageCount();
// The codes of the error messages counted so (ShowDocumentError), in
// their order.
const std::vector<uint32_t>& QuietDocumentMessageCodes();
// The message of an error code (or interface string) of the document file.
void ShowDocumentError(uint32_t code);
// A document file that could not be written (string id with its name),
// with the reason: the storage result of the failure (0: the one the
// compound-file layer kept last), or the file's being read-only; counted
// instead while the document is read quietly.
void ShowDocumentWriteError(uint32_t id, WideView path, HRESULT failure = 0);
