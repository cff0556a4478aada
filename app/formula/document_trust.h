// The open documents of the process and whether each may run its scripts.
//
// A SCRIPT{ block runs only in a document this program made, or one the
// user has chosen to trust: a document read from a file, or cells pasted
// from another process, could otherwise run any script the moment their
// cells are shown. Trust belongs to one document: making or trusting one
// never turns scripts on for another that is open beside it.
//
// Each document record holds its trust under an id; the formula machine asks
// for the document of the cell it evaluates (CellDocument) and that
// document's record answers. The sheet's own document is the one the
// worksheet holds now: a new document made here at start-up, trusted.
#pragma once

#include <cstdint>

using DocumentId = uint32_t;
// No document: never trusted.
constexpr DocumentId kNoDocument = 0;

enum class DocumentOrigin : uint8_t {
    MadeHere,          // a new document of this program: trusted
    ReadFromFile,      // untrusted until the user says so
    PastedFromElsewhere // cells from another process: untrusted likewise
};

// A record for a document that opens now; kNoDocument when no record could
// be made.
DocumentId OpenDocumentRecord(DocumentOrigin origin);
// The record goes; its id never names a document again.
void CloseDocumentRecord(DocumentId document);
// The user's answer to the question whether to trust the document.
void SetDocumentTrusted(DocumentId document, bool trusted);
// False for a document that is not open.
bool IsDocumentTrusted(DocumentId document);

// The document that the worksheet holds: the one its cells belong to.
DocumentId SheetDocument();
// The worksheet now holds this document (its earlier one is closed by
// whoever replaced it).
void SetSheetDocument(DocumentId document);
// Replaces the worksheet's document by a new one of the origin: the earlier
// record closes. Answers the new id.
DocumentId ReplaceSheetDocument(DocumentOrigin origin);

// Which open document a cell belongs to. Lent by a module above that holds
// more than the worksheet's one document; while it is empty every cell
// belongs to SheetDocument.
struct DocumentTrustServices {
    DocumentId (*GetCellDocument)(int32_t column, int32_t row);
};
void SetDocumentTrustServices(const DocumentTrustServices& services);
bool IsDocumentTrustServicesFilled();
DocumentId CellDocument(int32_t column, int32_t row);
